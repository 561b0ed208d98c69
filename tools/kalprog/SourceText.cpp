/*
 * Turns source text into a tree of tokenized lines, and converts strings and bytes between their
 * written and stored forms. ParseSourceLines cuts the text at newlines and measures each indent,
 * then TokenizeLine splits the rest into words, parentheses and strings. String characters stay
 * 32-bit units until EncodeUnits maps them to bytes of a code page or UnitsToUtf8 writes them as
 * UTF-8. QuoteText goes the other way, from stored bytes to a literal, with escapes that
 * TokenizeLine reads back. No state is kept between calls.
 */
#include "tools/kalprog/SourceText.h"

#include <algorithm>
#include <cstdio>

#include "tools/kalprog/CodePages.h"

namespace {

// Reads one UTF-8 character at `at`; 0 when malformed.
int ReadUtf8(const std::string& s, size_t at, uint32_t& c) {
  uint8_t b = static_cast<uint8_t>(s[at]);
  // The high bits of the lead byte give the length; a stray continuation byte gives 0. Testing the
  // size here lets the loop below index without a further check.
  int length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 0 || at + length > s.size()) return 0;
  // The shift leaves the payload bits of the lead byte: 0x1F for length 2, 0x0F for 3, 0x07 for 4.
  // For C3 A9 the lead yields 3, and 3 << 6 | 0x29 is U+00E9.
  c = length == 1 ? b : b & (0x7F >> length);
  for (int i = 1; i < length; i++) {
    uint8_t next = static_cast<uint8_t>(s[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    c = c << 6 | (next & 0x3F);
  }
  return length;
}

void AppendUtf8(uint32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Appends the tokens found from `at` on. A # begins a comment only where a token could begin, so
// a#b is one word. A carriage return counts as space, so lines ending in CR LF parse like those
// ending in LF.
bool TokenizeLine(const std::string& line, size_t at, std::vector<SourceToken>& tokens, std::string& error) {
  while (at < line.size()) {
    char c = line[at];
    if (IsSpace(c)) {
      at++;
      continue;
    }
    if (c == '#') break;
    SourceToken token;
    if (c == '(' || c == ')') {
      token.kind = c == '(' ? SourceToken::Open : SourceToken::Close;
      tokens.push_back(token);
      at++;
      continue;
    }
    // A word that runs straight into a quote becomes part of the string token: name="A" gives one
    // String with the word name= and the unit A. Without a quote the token keeps its default kind,
    // Word.
    while (at < line.size() && !IsSpace(line[at]) && line[at] != '(' && line[at] != ')' && line[at] != '"')
      token.word += line[at++];
    if (at < line.size() && line[at] == '"') {
      token.kind = SourceToken::String;
      at++;
      for (;;) {
        if (at >= line.size()) {
          error = "string not closed";
          return false;
        }
        char d = line[at];
        if (d == '"') {
          at++;
          break;
        }
        if (d == '\\') {
          // A backslash that ends the line reads as '\0' here and so falls into the unknown-escape
          // error.
          char e = at + 1 < line.size() ? line[at + 1] : '\0';
          at += 2;
          switch (e) {
            case '"': token.units += U'"'; break;
            case '\\': token.units += U'\\'; break;
            case 'n': token.units += U'\n'; break;
            case 'r': token.units += U'\r'; break;
            case 't': token.units += U'\t'; break;
            case 'x': {
              int high = at < line.size() ? HexDigitValue(line[at]) : -1;
              int low = at + 1 < line.size() ? HexDigitValue(line[at + 1]) : -1;
              if (high < 0 || low < 0) {
                error = "\\x needs two hex digits";
                return false;
              }
              // The offset marks the unit as a finished byte, which EncodeUnits stores without
              // consulting the code page: \x41 becomes 0x110041.
              token.units += static_cast<char32_t>(RawByteUnit + (high << 4 | low));
              at += 2;
              break;
            }
            default: error = "unknown escape in string"; return false;
          }
          continue;
        }
        uint32_t u = 0;
        int length = ReadUtf8(line, at, u);
        if (length == 0) {
          error = "malformed UTF-8";
          return false;
        }
        token.units += static_cast<char32_t>(u);
        at += length;
      }
      // `at` is now behind the closing quote. A parenthesis or a comment may follow directly, but
      // "a""b" and "a"b are refused.
      if (at < line.size() && !IsSpace(line[at]) && line[at] != ')' && line[at] != '(' && line[at] != '#') {
        error = "space expected after a string";
        return false;
      }
    }
    tokens.push_back(std::move(token));
  }
  return true;
}

}  // namespace

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string HexBytes(const uint8_t* bytes, size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * count);
  for (size_t i = 0; i < count; i++) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// 40 bytes give two lines, of 64 and 16 digits; an empty vector adds nothing.
void AppendHexLines(const std::vector<uint8_t>& bytes, const std::string& prefix, std::string& out) {
  for (size_t at = 0; at < bytes.size(); at += 32)
    out += prefix + HexBytes(bytes.data() + at, std::min<size_t>(32, bytes.size() - at)) + "\n";
}

bool ParseHexBytes(const std::string& word, std::vector<uint8_t>& bytes) {
  if (word.size() % 2) return false;
  // Marks where this call began, so that a bad digit halfway takes back its own bytes and leaves
  // the caller's earlier ones.
  const size_t start = bytes.size();
  for (size_t i = 0; i < word.size(); i += 2) {
    const int high = HexDigitValue(word[i]);
    const int low = HexDigitValue(word[i + 1]);
    if (high < 0 || low < 0) {
      bytes.resize(start);
      return false;
    }
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return true;
}

bool ParseSourceLines(const std::string& text, std::vector<SourceLine>& lines, int& errorLine, std::string& error) {
  // One open nesting level: the indent of a line and the list that receives the lines below it.
  struct Open {
    int indent;
    std::vector<SourceLine>* children;
  };
  // The bottom entry stands for the whole source. Its indent of -1 is below any real one, so the
  // pop loop further down never empties the stack.
  std::vector<Open> stack = {{-1, &lines}};
  size_t at = 0;
  for (int number = 1; at < text.size() || number == 1; number++) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') indent++;
    // Tested before the line is tokenized, so a tab in the indent is refused even on a blank or
    // comment line.
    if (indent < line.size() && line[indent] == '\t') {
      errorLine = number;
      error = "indent with spaces, not tabs";
      return false;
    }
    SourceLine parsed;
    parsed.number = number;
    parsed.indent = static_cast<int>(indent);
    if (!TokenizeLine(line, indent, parsed.tokens, error)) {
      errorLine = number;
      return false;
    }
    if (parsed.tokens.empty()) {
      if (end >= text.size()) break;
      continue;
    }
    while (stack.back().indent >= parsed.indent) stack.pop_back();
    // The popping above must come before the push_back below: growing this list can move its
    // elements, and by now the stack holds no pointer into them.
    std::vector<SourceLine>* siblings = stack.back().children;
    // The first sibling sets the indent for the rest. With indents 0, 4, 2 the third line pops the
    // second, lands beside it and fails because 2 is not 4.
    if (!siblings->empty() && stack.size() > 1 && parsed.indent != siblings->front().indent) {
      errorLine = number;
      error = "indentation does not match the lines above";
      return false;
    }
    // Catches an indented first line; once a line at indent 0 is stored, deeper lines find it on
    // the stack.
    if (stack.size() == 1 && parsed.indent != 0) {
      errorLine = number;
      error = "indentation does not match the lines above";
      return false;
    }
    siblings->push_back(std::move(parsed));
    stack.push_back({siblings->back().indent, &siblings->back().children});
    if (end >= text.size()) break;
  }
  return true;
}

// On failure `bytes` keeps what was appended before the offending character.
bool EncodeUnits(const std::u32string& units, int32_t codePage, std::string& bytes, std::string& error) {
  for (char32_t u : units) {
    uint8_t byte = 0;
    if (u >= RawByteUnit) {
      byte = static_cast<uint8_t>(u - RawByteUnit);
    } else if (!EncodeCodePoint(u, codePage, byte)) {
      char buffer[112];
      std::snprintf(buffer, sizeof buffer, "character U+%04X has no byte in code page %d (write it as \\xHH)",
                    static_cast<unsigned>(u), static_cast<int>(codePage));
      error = buffer;
      return false;
    }
    bytes += static_cast<char>(byte);
  }
  return true;
}

std::string UnitsToUtf8(const std::u32string& units) {
  std::string out;
  for (char32_t u : units) {
    if (u >= RawByteUnit) out += static_cast<char>(u - RawByteUnit);
    else AppendUtf8(u, out);
  }
  return out;
}

// Decoded characters below U+00A0 are written as \xHH, which keeps control characters out of the
// text: byte 0x7F becomes \x7F.
std::string QuoteText(const std::string& bytes, int32_t codePage) {
  std::string out = "\"";
  for (char ch : bytes) {
    uint8_t b = static_cast<uint8_t>(ch);
    uint32_t c = 0;
    if (b == '"') out += "\\\"";
    else if (b == '\\') out += "\\\\";
    else if (b == '\n') out += "\\n";
    else if (b == '\r') out += "\\r";
    else if (b == '\t') out += "\\t";
    else if (b >= 0x20 && b < 0x7F) out += static_cast<char>(b);
    else if (DecodeCodePageByte(b, codePage, c) && c >= 0xA0) AppendUtf8(c, out);
    else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", b);
      out += buffer;
    }
  }
  return out + "\"";
}
