#pragma once
// Lines and tokens of the text form, the quoting of program texts, and bytes as hex digits.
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

// The value of a hex digit, -1 for any other character.
int HexDigitValue(char c);

// Bytes as hex digits, two per byte, lower case.
std::string HexBytes(const uint8_t* bytes, size_t count);

// Appends lines of at most 32 bytes in hex, each after `prefix`.
void AppendHexLines(const std::vector<uint8_t>& bytes, const std::string& prefix, std::string& out);

// Appends the bytes of a word of hex digits; false when its length is odd or a character is no
// hex digit (nothing appended then).
bool ParseHexBytes(const std::string& word, std::vector<uint8_t>& bytes);

// The characters of a string as UTF-8, a \xHH byte as it stands (file names of the host).
std::string UnitsToUtf8(const std::u32string& units);

// A program text as a quoted string: characters of the code page as UTF-8, escapes otherwise.
std::string QuoteText(const std::string& bytes, int32_t codePage);
