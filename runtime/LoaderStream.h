#pragma once
#include <cstdint>

// Decoder of the compressed stream of the resource "LOADER": 16-bit control words (bits taken
// least significant first) mixed with plain bytes, literals and matches of length 2..279 reaching
// back up to 8191 bytes.

constexpr int32_t LoaderHeaderSize = 6;       // bytes before the stream in the resource
constexpr int32_t LoaderMinMatch = 2;
constexpr int32_t LoaderMaxMatch = 279;
constexpr int32_t LoaderMaxShortMatch = 24;   // longest length coded without a length byte
constexpr int32_t LoaderLongMatchBase = 25;   // a length byte adds to this
constexpr int32_t LoaderMaxDistance = 8191;
constexpr int32_t LoaderMaxPairDistance = 255; // length-2 matches carry no high distance part
constexpr uint8_t LoaderEndByte = 255;         // length byte of the end code

struct LoaderUnpackResult {
  int64_t written;   // bytes written to the destination
  int64_t consumed;  // bytes of the source read
  bool endCode;      // stopped at the end code
};

// Decodes src into dest. Stops at the end code, when the input runs out, when a literal finds the
// output full, or at a match that reaches before the start of the output. Never touches memory
// outside either buffer; bytes not written keep their contents.
LoaderUnpackResult UnpackLoader(uint8_t* dest, int64_t destSize, const uint8_t* src, int64_t srcSize);
