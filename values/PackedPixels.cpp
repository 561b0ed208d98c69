#include "values/PackedPixels.h"

#include <cstring>

#include "values/Memory.h"
#include "values/PackCodec.h"

uint8_t* UnpackPixelRecord(const uint8_t* record, int64_t size, int64_t rowLength) {
  if (size > INT32_MAX) StopOutOfMemory();
  int32_t streamLength;
  std::memcpy(&streamLength, record, sizeof streamLength);
  // The decoder stops after `size` bytes, so a stream size larger than the true one reads no
  // further; a negative size is an empty stream (transparent pixels).
  auto* pixels = static_cast<uint8_t*>(AllocMemory(static_cast<int32_t>(size)));
  PackCodec::Decompress(pixels, size, record + sizeof streamLength, streamLength < 0 ? 0 : streamLength, rowLength);
  return pixels;
}
