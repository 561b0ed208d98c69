#pragma once
#include <cstdint>
#include <cstring>

#include "runtime/ProgramFormat.h"

// Little-endian words of the program block, read where they lie: records follow each other
// without alignment.

inline int32_t ReadBlockInt32(const uint8_t* at) {
  int32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

inline uint16_t ReadBlockUint16(const uint8_t* at) {
  uint16_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// Header fields, from the start of the block.
constexpr int32_t HeaderDataOffsetField = 8;

// One directory entry: bytes and entries of a section, and its four extra words.
struct SectionEntry {
  int32_t size;
  int32_t count;
  int32_t extra[4];
};

inline SectionEntry ReadSectionEntry(const uint8_t* block, int32_t section) {
  const uint8_t* at = block + ProgramHeaderSize + section * SectionEntrySize;
  SectionEntry entry;
  entry.size = ReadBlockInt32(at);
  entry.count = ReadBlockInt32(at + 4);
  for (int32_t k = 0; k < 4; ++k) entry.extra[k] = ReadBlockInt32(at + 16 + 4 * k);
  return entry;
}

// Fixed heads of the variable-length records, before their data.
constexpr int32_t TextLanguageHeadSize = 8;   // language identifier, code page
constexpr int32_t LengthWordSize = 4;         // a string, an icon record, a music record
constexpr int32_t MapHeadSize = 8;            // width, height
constexpr int32_t MapCellSize = 8;            // icon index, cell parameter
constexpr int32_t BackgroundHeadSize = 12;    // width, height, packed size
constexpr int32_t SpriteHeadSize = 32;
constexpr int32_t SoundHeadSize = 12;         // data size, rate, format tag, channels, bits
