#pragma once
#include <cstdint>

struct Text;

// Text functions: global texts, texts built from operands and the words of the command line.
// Each fills the out-value its caller constructed empty; the n-operand form takes param1 =
// operands - 1. Positions and counts are bytes, clamped into the text.

// Global texts.
void NewLineValue(Text& out);  // CR LF
void CommandLineValue(Text& out);
void ExePathValue(Text& out);

// Built from operands.
void ConcatenateTexts(Text& out);
void OperandText(Text& out);   // the one operand as it is
void TextLeftPart(Text& out);  // slots: count, text
void TextFromPosition(Text& out);  // slots: position, text
void TextMiddlePart(Text& out);    // slots: position, count, text
void TextLineOf(Text& out);        // slots: line, text
void TextBlockOf(Text& out);       // slots: line 1, column 1, line 2, column 2, text
void LowerCaseText(Text& out);
void UpperCaseText(Text& out);
void NumberAsText(Text& out);
void TwoDigitsText(Text& out);
void HexadecimalText(Text& out);
void CharacterText(Text& out);
void CommandLineWordText(Text& out);

// Word `n` of a command line: separators are bytes 1..32 outside double quotes; in the word
// found, every double quote is removed except that two in a row leave one. Negative n and
// words beyond the last give the empty text.
void CommandLineWord(Text& out, const Text& commandLine, int32_t n);
