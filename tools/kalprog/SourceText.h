#pragma once
// Lines and tokens of the text form, and the quoting of program texts.
#include <cstdint>
#include <string>
#include <vector>

// A string's characters; a byte written as \xHH is kept as RawByteUnit + the byte.
constexpr uint32_t RawByteUnit = 0x110000;

struct SourceToken {
  enum Kind { Word, String, Open, Close } kind = Word;
  std::string word;    // Word: its text; String: the word written directly before the quote (cs: name= $)
  std::u32string units;  // String: its characters
};

struct SourceLine {
  int number = 0;
  int indent = 0;
  std::vector<SourceToken> tokens;
  std::vector<SourceLine> children;  // the lines indented below it
};

// Splits a source into lines nested by indentation; comments (# to the end of the line) and
// blank lines dropped. False with the line number and a message on a malformed line.
bool ParseSourceLines(const std::string& text, std::vector<SourceLine>& lines, int& errorLine, std::string& error);

// The bytes of a string in a code page; false with a message when a character has no byte.
bool EncodeUnits(const std::u32string& units, int32_t codePage, std::string& bytes, std::string& error);

// A program text as a quoted string: characters of the code page as UTF-8, escapes otherwise.
std::string QuoteText(const std::string& bytes, int32_t codePage);
