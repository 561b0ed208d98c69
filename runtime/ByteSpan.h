#pragma once
#include <cstdint>

#include "values/Text.h"

// A view of a run of bytes, for the utilities that trim and cut commands and paths without
// copying them.
struct ByteSpan {
  const char* bytes;
  int32_t length;

  static ByteSpan Of(const Text& text) { return {text.block->bytes, text.block->length}; }

  // Drops leading bytes 1..32.
  void TrimLeft() {
    while (length > 0 && bytes[0] != 0 && static_cast<uint8_t>(bytes[0]) <= 32) {
      ++bytes;
      --length;
    }
  }
  // Drops trailing bytes 0..32.
  void TrimRight() {
    while (length > 0 && static_cast<uint8_t>(bytes[length - 1]) <= 32) --length;
  }
  bool EndsWith(char c) const { return length > 0 && bytes[length - 1] == c; }
};
