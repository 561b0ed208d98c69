/*
 * Converts single words of the text form to integers, double bit patterns and section numbers, and
 * doubles back to text. Reals travel as 64-bit patterns, so FormatRealBits can test its own output
 * by reading it back with ParseRealBits. The parsers accept a word only when it is used up to its
 * end.
 */
#include "tools/kalprog/SourceValues.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/ProgramFormat.h"

bool ParseInteger(const std::string& word, int64_t& value) {
  // Needed because strtoll on an empty word stops at the terminator, which the test below would
  // take for success.
  if (word.empty()) return false;
  // strtoll sets errno on overflow but does not clear it, so an older error would otherwise reject
  // a good number.
  errno = 0;
  char* end = nullptr;
  value = std::strtoll(word.c_str(), &end, 0);
  return errno == 0 && *end == '\0';
}

bool ParseRealBits(const std::string& word, uint64_t& bits) {
  if (word.rfind("bits:", 0) == 0) {
    if (word.size() == 5) return false;
    char* end = nullptr;
    errno = 0;
    bits = std::strtoull(word.c_str() + 5, &end, 16);
    return errno == 0 && *end == '\0';
  }
  if (word.empty()) return false;
  char* end = nullptr;
  // errno is not consulted here, so an out-of-range number is taken as strtod returns it: 1e999
  // becomes infinity.
  double value = std::strtod(word.c_str(), &end);
  if (*end != '\0') return false;
  std::memcpy(&bits, &value, 8);
  return true;
}

std::string FormatRealBits(uint64_t bits) {
  double value = 0;
  std::memcpy(&value, &bits, 8);
  char buffer[40];
  // Tries one digit more each time; 17 are enough for any finite double. 0.1 succeeds at the first
  // try, and 100 comes out as 1e+02. Comparing bits rather than values keeps the sign of -0 and
  // sends a NaN whose pattern does not read back to the bits: form.
  for (int precision = 1; precision <= 17; precision++) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    uint64_t back = 0;
    if (ParseRealBits(buffer, back) && back == bits) return buffer;
  }
  std::snprintf(buffer, sizeof buffer, "bits:%016llx", static_cast<unsigned long long>(bits));
  return buffer;
}

bool IsNumberLiteral(const std::string& word) {
  size_t at = 0;
  auto digits = [&]() {
    size_t start = at;
    while (at < word.size() && word[at] >= '0' && word[at] <= '9') at++;
    return at - start;
  };
  if (at < word.size() && word[at] == '-') at++;
  size_t whole = digits();
  size_t fraction = 0;
  if (at < word.size() && word[at] == '.') {
    at++;
    fraction = digits();
  }
  // Digits on one side of the point are enough: 5. and .5 pass, while a lone - or . does not.
  if (whole + fraction == 0) return false;
  if (at < word.size() && (word[at] == 'E' || word[at] == 'e')) {
    at++;
    if (at < word.size() && word[at] == '-') at++;
    if (digits() == 0) return false;
  }
  return at == word.size();
}

bool IsPlainName(const std::string& name) {
  // The cast matters: isalpha is undefined for negative values, which a plain char above 0x7F can
  // have.
  if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

bool ParseSectionWord(const std::string& word, int32_t& section) {
  int64_t number = 0;
  // A number is tried first and is not held to the known sections, only to 32 bits.
  if (ParseInteger(word, number)) {
    section = static_cast<int32_t>(number);
    return number >= INT32_MIN && number <= INT32_MAX;
  }
  for (int32_t k = 0; k < ProgramSectionCount; k++) {
    std::string name(ProgramSectionNames[k]);
    // The table pads its names with spaces, so they are trimmed before the exact, case-sensitive
    // comparison.
    name.erase(name.find_last_not_of(' ') + 1);
    if (word == name) {
      section = k;
      return true;
    }
  }
  return false;
}

int32_t VariableDataSection(int32_t code) {
  switch (code) {
    case 43: return SectionReal;
    case 63: return SectionBool;
    case 51: return SectionText;
    case 44: return SectionPicture;
    case 246: return SectionBackground;
    case 45: return SectionSound;
    case 46: return SectionMusic;
    case 48: return SectionMap;
    case 49: return SectionSprite;
    default: return -1;
  }
}
