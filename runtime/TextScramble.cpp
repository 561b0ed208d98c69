/*
 * Converts text bytes in place between plain and stored form; position counts from each string's
 * start, so a string must be converted whole.
 */
#include "runtime/TextScramble.h"

namespace {

uint8_t KeyAt(int64_t position) { return static_cast<uint8_t>(0x6B + 0x3D * position); }

}  // namespace

void ScrambleTextBytes(uint8_t* bytes, int64_t length) {
  for (int64_t i = 0; i < length; i++) {
    uint8_t b = bytes[i];
    bytes[i] = static_cast<uint8_t>(((b << 3) | (b >> 5)) ^ KeyAt(i));
  }
}

void UnscrambleTextBytes(uint8_t* bytes, int64_t length) {
  for (int64_t i = 0; i < length; i++) {
    // Undoes the steps in reverse order: key first, then the rotation.
    uint8_t b = static_cast<uint8_t>(bytes[i] ^ KeyAt(i));
    bytes[i] = static_cast<uint8_t>((b >> 3) | (b << 5));
  }
}
