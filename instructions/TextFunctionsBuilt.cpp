/*
 * Each function evaluates its operands by running the code items that follow, so the order of the
 * EvalInt and text evaluations must match the order of the slots. Some evaluate a text straight
 * into the out-value and edit it there. Others hold the source in a temporary operand and write
 * only the wanted piece to the out-value.
 */
#include <cstdint>

#include "instructions/TextFunctions.h"
#include "runtime/Code.h"
#include "runtime/Operands.h"
#include "runtime/OutValues.h"
#include "values/NumberText.h"
#include "values/Text.h"

void ConcatenateTexts(Text& out) {
  // Read before an operand runs: RunText moves ExecPointer, after which CurrentParam1 would refer
  // to another item. Three operands give 2 here.
  int32_t more = CurrentParam1();
  RunText(out);
  for (; more > 0; --more) {
    OperandValue<Text> next;
    out.Append(next.value);
  }
}

void OperandText(Text& out) { RunText(out); }

void TextLeftPart(Text& out) {
  int32_t count = EvalInt();
  RunText(out);
  out.Delete(count, MaxTextLength);
}

// length - position in 64 bits: a position near INT32_MIN still means the whole text.
void TextFromPosition(Text& out) {
  int32_t position = EvalInt();
  OperandValue<Text> text;
  int64_t count = static_cast<int64_t>(text.value.block->length) - position;
  out.Release();
  text.value.Right(out, count > MaxTextLength ? MaxTextLength : static_cast<int32_t>(count));
}

void TextMiddlePart(Text& out) {
  int32_t position = EvalInt();
  int32_t count = EvalInt();
  OperandValue<Text> text;
  out.Release();
  text.value.Mid(out, position, count);
}

void TextLineOf(Text& out) {
  int32_t line = EvalInt();
  OperandValue<Text> text;
  out.Release();
  text.value.GetLine(out, line);
}

void TextBlockOf(Text& out) {
  int32_t line1 = EvalInt();
  int32_t column1 = EvalInt();
  int32_t line2 = EvalInt();
  int32_t column2 = EvalInt();
  OperandValue<Text> text;
  out.Release();
  text.value.GetBlock(out, line1, column1, line2, column2);
}

void LowerCaseText(Text& out) {
  RunText(out);
  out.MakeLower();
}

void UpperCaseText(Text& out) {
  RunText(out);
  out.MakeUpper();
}

void NumberAsText(Text& out) {
  volatile double x = RunNumber();
  NumberToText(out, x);
}

void TwoDigitsText(Text& out) {
  int32_t value = EvalInt();
  // Clamped before the narrowing to int8_t: 200 becomes 99, where a bare cast would give -56;
  // every negative value becomes -1.
  out.AppendTwoDigits(static_cast<int8_t>(value < 0 ? -1 : value > 99 ? 99 : value));
}

void HexadecimalText(Text& out) { out.AssignHex8(EvalUInt32()); }

// Only the low byte is kept, so 321 gives 'A' (65).
void CharacterText(Text& out) { out.AssignChar(static_cast<char>(EvalInt())); }
