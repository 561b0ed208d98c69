#pragma once
#include <cstdint>

// Sprite files, little-endian: a 40-byte header, the palette as c colours {blue, green, red,
// reserved}, then the pixels of every picture in block order (item p + phases x d), each width x
// height palette indexes, rows bottom-up. Packed files hold an int32 byte count and one
// PackCodec stream of the whole sequence with row length = width; raw files the bytes.
//
// Header: 0 "KSPR"; 4 phases int32; 8 directions int32; 12 resting phases int32; 16 width uint16;
// 18 height uint16; 20 phase delay int32 (ms); 24 layer int32; 28 steps per tile double;
// 36 colour count int16; 38 packing int16 (1 packed, 0 or below raw).

constexpr int32_t SpriteFileHeaderSize = 40;
constexpr int32_t SpriteFileMaxPhases = 2048;
constexpr int32_t SpriteFileMaxDirections = 1024;
constexpr int32_t SpriteFileMaxRestingPhases = 1024;  // also the most walking phases
constexpr int32_t SpriteFileMaxSide = 32768;
constexpr int32_t SpriteFileMaxDelay = 3600000;
constexpr double SpriteFileMaxStepsPerTile = 1000000.0;
constexpr int32_t SpriteFileMinColours = 10;
constexpr int32_t SpriteFileMaxColours = 256;
// What the engine writes: the runtime palette's 224 colours, packed.
constexpr int32_t SpriteFileSavedColours = 224;
constexpr int32_t SpriteFileSavedHeadSize = SpriteFileHeaderSize + 4 * SpriteFileSavedColours + 4;
// A PackCodec stream gives at most 22 bytes per 6 code bits; no stream of n bytes decodes to
// more than this many bytes per stream byte.
constexpr int64_t PackedMaxBytesPerStreamByte = 30;
