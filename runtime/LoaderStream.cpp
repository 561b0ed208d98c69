/*
 * Unpacks an LZ-style stream in which flag bits choose between literal bytes and copies of earlier
 * output. Control words and plain bytes share one read position, so the order of Bit and Byte
 * calls is part of the format: fetching a word earlier or later would shift every byte after it.
 */
#include "runtime/LoaderStream.h"

namespace {

struct StreamReader {
  const uint8_t* src;
  int64_t size;
  int64_t pos;
  uint32_t bits;  // remaining control bits above a marker bit; 0 when a new word is due

  bool Byte(uint8_t& out) {
    if (pos >= size) return false;
    out = src[pos++];
    return true;
  }

  bool Bit(uint32_t& out) {
    out = bits & 1;
    bits >>= 1;
    // Once only the marker is left, the shift gives 0 and the bit just taken was the marker
    // itself, so a new word replaces it.
    if (bits != 0) return true;
    if (size - pos < 2) return false;
    uint32_t word = src[pos] | static_cast<uint32_t>(src[pos + 1]) << 8;
    pos += 2;
    out = word & 1;
    bits = word >> 1 | 0x8000;
    return true;
  }

  // A bit of the length code: running out of input reads as 0.
  uint32_t LengthBit() {
    uint32_t bit;
    return Bit(bit) ? bit : 0;
  }
};

// The length code n (2..25).
uint32_t ReadLengthCode(StreamReader& in) {
  uint32_t n = 2 + in.LengthBit();
  while (in.LengthBit()) {
    // Tested before the addition, so the code ends without a closing 0 bit at 24 or 25.
    bool last = n >= 22;
    n += 2;
    if (last) break;
  }
  return n;
}

// The high part of the distance (0..31) of a match longer than 2.
bool ReadDistanceHigh(StreamReader& in, uint32_t& d) {
  uint32_t bit;
  if (!in.Bit(bit)) return false;
  if (bit) {
    d = 0;
    return true;
  }
  uint32_t v = 0;
  for (int i = 0; i < 3; ++i) {
    if (!in.Bit(bit)) return false;
    v = v << 1 | bit;
  }
  if (v <= 1) {
    d = v + 1;
    return true;
  }
  if (!in.Bit(bit)) return false;
  // Each step widens the value by a bit and subtracts the codes already used: bits 0, 011, 0 give
  // v = 3, then 2 * 3 + 0 - 1 = 5.
  v = 2 * v + bit - 1;
  if (v <= 6) {
    d = v;
    return true;
  }
  if (!in.Bit(bit)) return false;
  v = 2 * v + bit - 7;
  if (v <= 13) {
    d = v;
    return true;
  }
  if (!in.Bit(bit)) return false;
  d = 2 * v + bit - 14;
  return true;
}

}  // namespace

LoaderUnpackResult UnpackLoader(uint8_t* dest, int64_t destSize, const uint8_t* src, int64_t srcSize) {
  StreamReader in = {src, srcSize < 0 ? 0 : srcSize, 0, 0};
  int64_t out = 0;
  bool endCode = false;
  for (;;) {
    uint32_t bit;
    if (!in.Bit(bit)) break;
    if (bit == 0) {
      uint8_t literal;
      if (out >= destSize || !in.Byte(literal)) break;
      dest[out++] = literal;
      continue;
    }
    uint32_t n = ReadLengthCode(in);
    uint32_t length;
    if (n < 7) {
      length = n;
    } else if (n == 7) {
      uint8_t x;
      if (!in.Byte(x)) break;
      if (x == LoaderEndByte) {
        endCode = true;
        break;
      }
      length = x + LoaderLongMatchBase;
    } else {
      // 7 is the escape to a length byte, so codes 8..25 stand for lengths 7..24.
      length = n - 1;
    }
    uint32_t high = 0;
    if (length != 2 && !ReadDistanceHigh(in, high)) break;
    uint8_t low;
    if (!in.Byte(low)) break;
    int64_t from = out - static_cast<int64_t>(high << 8 | low);
    if (from < 0) break;
    // Copies forward one byte at a time because source and target may overlap: distance 1 repeats
    // the last byte. A full output cuts the match short.
    for (uint32_t i = 0; i < length && out < destSize; ++i) dest[out++] = dest[from++];
  }
  return {out, in.pos, endCode};
}
