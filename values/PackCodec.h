#pragma once
#include <cstdint>

// The engine's lossless packer for 8-bit pixel data. A stream is a sequence of groups: a 16-bit
// little-endian code word, then the literal bytes whose codes lie in that word. Codes are read
// from the least significant bit upward and may continue into the next word:
//   0            literal: the next stream byte
//   1 0 0        the byte at p - 1            1 1 0        the byte at p - r
//   1 0 1 k(3)   k = 1: the byte at p - 2; otherwise k (0 means 22) copies of the byte at p - 1
//   1 1 1 k(3)   k = 1: the byte at p - r + 1; otherwise k (0 means 22) bytes each from p - r
// with p the output position and r the row length. A row length above n or below 2 means n.
namespace PackCodec {

// Inputs above this size are refused: their worst-case stream size would not fit in ptrdiff_t.
constexpr int64_t MaxInputSize = INTPTR_MAX / 9 * 8;

// Capacity that always holds the packed stream of n bytes; 0 when n < 1 or n > MaxInputSize.
int64_t MaxPackedSize(int64_t n);

// Packs n bytes of rows of length r into output; returns the stream's byte count, or 0 when
// n < 1, n > MaxInputSize or the stream would exceed outputCapacity.
int64_t Compress(uint8_t* output, int64_t outputCapacity, const uint8_t* input, int64_t n, int64_t r);

// Unpacks exactly n bytes (none when n < 1 or n > INTPTR_MAX) from a stream of streamLength
// bytes. Reads and writes stay inside both buffers: when the stream ends early or a code refers
// before the output's start, decoding stops and the rest of the output is 0; the result is then
// false.
bool Decompress(uint8_t* output, int64_t n, const uint8_t* stream, int64_t streamLength, int64_t r);

}  // namespace PackCodec
