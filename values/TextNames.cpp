// Texts as file names and as unique names.
#include <cstring>

#include "values/Text.h"

namespace {

// Backslash and colon pass, so drive and folder parts survive; bytes from 128 up pass too.
bool IsFileNameForbidden(uint8_t c) { return c < 32 || (c != 0 && std::strchr("\"*/<>?|", c)); }

bool IsNumberSuffix(char c) { return c == '\t' || c == ' ' || (c >= '0' && c <= '9'); }

}  // namespace

int32_t Text::StripFileNameChars(int32_t cursor) {
  MakeUnique();
  char* bytes = block->bytes;
  int32_t kept = 0;
  int32_t removedBeforeCursor = 0;
  // Compacts in place, as kept never gets ahead of position. With "a*b" and cursor 2, the text
  // becomes "ab" and the returned cursor is 1.
  for (int32_t position = 0; position < block->length; ++position) {
    if (IsFileNameForbidden(static_cast<uint8_t>(bytes[position]))) {
      if (position < cursor) ++removedBeforeCursor;
    } else {
      bytes[kept++] = bytes[position];
    }
  }
  SetLength(kept);
  return cursor - removedBeforeCursor;
}

// "Level 12" with number 3 becomes "Level 3"; "42" with number 1 loses all its bytes and becomes
// "#".
void Text::MakeNumberedName(int32_t number) {
  MakeUnique();
  int32_t length = block->length;
  while (length > 0 && IsNumberSuffix(block->bytes[length - 1])) --length;
  SetLength(length);
  if (length == 0) Assign(NumberSignText);
  if (number < 2) return;

  Text digits;
  digits.InitEmpty();
  digits.AssignInt(number);
  AppendChar(' ');
  Append(digits);
  digits.Release();
}
