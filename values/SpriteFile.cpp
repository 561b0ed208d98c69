/*
 * Reads and writes sprite files. Load decodes and checks the header, reads the palette, has
 * ReadPixelData fetch all pictures as one run of bytes, and only then replaces the sprite's block
 * and fills its pictures. Save goes the other way: it fits every picture to the size of the first,
 * packs the run and writes header, palette and stream in one call. Both work through the shared
 * ReadPosition, WritePosition and FileErrorFlag, and Load relies on the palette translation being
 * built before the pictures are filled.
 */
#include "values/SpriteFile.h"

#include <windows.h>

#include <cstring>

#include "runtime/Palette.h"
#include "values/BinaryFile.h"
#include "values/Memory.h"
#include "values/PackCodec.h"
#include "values/Sprite.h"

namespace {

// The header's values after decoding, not an image of its bytes: the file stores sizes, colour
// count and packing in 16 bits, so DecodeHeader widens them one by one.
struct SpriteFileHeader {
  int32_t phases;
  int32_t directions;
  int32_t restingPhases;
  int32_t width;
  int32_t height;
  int32_t phaseDelay;
  int32_t layer;
  double stepsPerTile;
  int32_t colourCount;
  int32_t packing;
};

constexpr uint8_t Magic[4] = {'K', 'S', 'P', 'R'};

// Copies instead of casting the pointer, since a byte buffer promises no alignment; the double at
// offset 28 is not on a multiple of 8. The caller must make sure that offset + sizeof(T) lies
// inside the buffer.
template <class T>
T Field(const uint8_t* bytes, int32_t offset) {
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

template <class T>
void PutField(uint8_t* bytes, int32_t offset, T value) {
  std::memcpy(bytes + offset, &value, sizeof value);
}

SpriteFileHeader DecodeHeader(const uint8_t* bytes) {
  SpriteFileHeader h;
  h.phases = Field<int32_t>(bytes, 4);
  h.directions = Field<int32_t>(bytes, 8);
  h.restingPhases = Field<int32_t>(bytes, 12);
  h.width = Field<uint16_t>(bytes, 16);
  h.height = Field<uint16_t>(bytes, 18);
  h.phaseDelay = Field<int32_t>(bytes, 20);
  h.layer = Field<int32_t>(bytes, 24);
  h.stepsPerTile = Field<double>(bytes, 28);
  // Read as signed, so a stored count of 32768 or more turns negative and fails the range check.
  h.colourCount = Field<int16_t>(bytes, 36);
  h.packing = Field<int16_t>(bytes, 38);
  return h;
}

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// Besides the single ranges, the walking phases are limited: 1500 phases with 400 resting leave
// 1100, above 1024, and are refused. The upper limit on colourCount also keeps Load's palette read
// within its 256 entries.
bool IsValidHeader(const uint8_t* bytes, const SpriteFileHeader& h) {
  return std::memcmp(bytes, Magic, sizeof Magic) == 0 && InRange(h.phases, 1, SpriteFileMaxPhases) &&
         InRange(h.directions, 1, SpriteFileMaxDirections) &&
         InRange(h.restingPhases, 1, SpriteFileMaxRestingPhases) && h.restingPhases <= h.phases &&
         h.phases - h.restingPhases <= SpriteFileMaxRestingPhases && InRange(h.width, 1, SpriteFileMaxSide) &&
         InRange(h.height, 1, SpriteFileMaxSide) && InRange(h.phaseDelay, 0, SpriteFileMaxDelay) &&
         h.stepsPerTile >= 0.0 && h.stepsPerTile <= SpriteFileMaxStepsPerTile &&  // NaN fails
         InRange(h.colourCount, SpriteFileMinColours, SpriteFileMaxColours) && h.packing <= 1;
}

// True when the read file holds the n >= 1 bytes from `position` on. ReadPosition is kept.
bool FileHolds(int64_t position, int64_t n) {
  // Reading just the last byte proves the whole range: 500 bytes from position 1000 are held if
  // the byte at 1499 can be read.
  const int64_t last = position + n - 1;
  if (n < 1 || position < 0 || last >= INT32_MAX) return false;
  const int32_t saved = ReadPosition;
  ReadPosition = static_cast<int32_t>(last);
  uint8_t probe;
  const bool held = BinaryFile::ReadBlock(&probe, 1) == 1;
  ReadPosition = saved;
  return held;
}

// The palette of a bitmap header as BuildPaletteTranslation reads it.
struct ImportedPalette {
  BITMAPINFOHEADER header;
  RGBQUAD colours[256];
};

// The pixel data of every picture, or null (FileErrorFlag is the caller's) when the file cannot
// hold what the header promises: a packed byte count below 1, beyond the file, or too small for
// the pixels; raw pixels beyond the file.
uint8_t* ReadPixelData(const SpriteFileHeader& h, int64_t total) {
  // Raw data: the header check has let through only 1 and lower values. The file is probed before
  // the allocation, so a false size in the header costs no memory.
  if (h.packing != 1) {
    if (!FileHolds(ReadPosition, total)) return nullptr;
    auto* pixels = static_cast<uint8_t*>(AllocMemory(static_cast<int32_t>(total)));
    BinaryFile::ReadBlock(pixels, static_cast<int32_t>(total));
    return pixels;
  }
  const auto streamLength = static_cast<int32_t>(BinaryFile::ReadDword());
  // A stream of 100 bytes can give at most 3000, so a header that promises 4000 pixels is refused
  // before anything is allocated. The constant is 64 bits wide, which keeps the product from
  // overflowing.
  if (streamLength < 1 || total > streamLength * PackedMaxBytesPerStreamByte ||
      !FileHolds(ReadPosition, streamLength))
    return nullptr;
  auto* stream = static_cast<uint8_t*>(AllocMemory(streamLength));
  BinaryFile::ReadBlock(stream, streamLength);
  auto* pixels = static_cast<uint8_t*>(AllocMemory(static_cast<int32_t>(total)));
  PackCodec::Decompress(pixels, total, stream, streamLength, h.width);
  FreeMemory(stream);
  return pixels;
}

// Refuses a damaged file: nothing changed but the flag.
bool Refuse(int32_t start) {
  ReadPosition = start;
  FileErrorFlag = 1;
  return false;
}

// The picture's pixels in a width x height frame, both aligned at the bottom-left pixel; what the
// picture does not reach is transparent.
void CopyFitted(uint8_t* frame, int32_t width, int32_t height, const PictureBlock* picture) {
  // A 6 x 2 picture in a 4 x 4 frame gives its first 4 columns in the 2 bottom rows; the 2 rows
  // above keep the zeros of the memset.
  const int32_t rows = height < picture->height ? height : picture->height;
  const int32_t columns = width < picture->width ? width : picture->width;
  std::memset(frame, 0, static_cast<size_t>(static_cast<int64_t>(width) * height));
  for (int32_t y = 0; y < rows; ++y)
    std::memcpy(frame + static_cast<int64_t>(y) * width, picture->pixels + static_cast<int64_t>(y) * picture->width,
                static_cast<size_t>(columns));
}

}  // namespace

bool Sprite::Load() {
  const int32_t start = ReadPosition;
  uint8_t head[SpriteFileHeaderSize];
  BinaryFile::ReadBlock(head, SpriteFileHeaderSize);
  const SpriteFileHeader h = DecodeHeader(head);
  if (!IsValidHeader(head, h)) return Refuse(start);

  ImportedPalette palette{};
  palette.header.biSize = sizeof palette.header;
  palette.header.biBitCount = 8;
  palette.header.biClrUsed = static_cast<DWORD>(h.colourCount);
  BinaryFile::ReadBlock(palette.colours, 4 * h.colourCount);
  // The runtime's own colours replace what the file holds at these indexes before the translation
  // is built. The shadow entry is replaced only when the file has at least 224 colours.
  palette.colours[TransparentIndex] = RuntimePalette.colours[TransparentIndex];
  if (h.colourCount >= SpriteFileSavedColours) palette.colours[ShadowIndex] = RuntimePalette.colours[ShadowIndex];

  const int64_t frame = static_cast<int64_t>(h.width) * h.height;
  // At the header's limits this is 2^11 x 2^10 x 2^30 = 2^51, which fits in 64 bits, so the test
  // below sees the true size.
  const int64_t total = static_cast<int64_t>(h.phases) * h.directions * frame;
  if (total > INT32_MAX) return Refuse(start);
  uint8_t* pixels = ReadPixelData(h, total);
  if (!pixels) return Refuse(start);

  BuildPaletteTranslation(reinterpret_cast<const BITMAPINFO*>(&palette));
  // Every refusal lies above this line, so a damaged file never costs the old block. The new block
  // is this sprite's alone, so the fields and pictures set below do not reach sprites that shared
  // the old one.
  Recreate(h.phases, h.directions);
  block->restingPhases = h.restingPhases;
  block->phaseDelay = h.phaseDelay;
  block->layer = h.layer;
  block->stepsPerTile = h.stepsPerTile;
  const int64_t pictures = SpritePictureCount(block);
  for (int64_t k = 0; k < pictures; ++k) {
    block->pictures[k].Recreate(h.width, h.height);
    // With 32 x 48 pictures a frame is 1536 bytes, so picture 5 starts at byte 7680.
    block->pictures[k].FillFromBytes(pixels + k * frame);
  }
  FreeMemory(pixels);
  return true;
}

void Sprite::Save() {
  SpriteBlock* own = block;
  // The header has room for one size only, so the first picture decides it for all; larger ones
  // are cut and smaller ones padded by CopyFitted.
  own->pictures[0].Unpack();
  const int32_t width = own->pictures[0].block->width;
  const int32_t height = own->pictures[0].block->height;
  const int64_t frame = static_cast<int64_t>(width) * height;
  const int64_t pictures = SpritePictureCount(own);
  const int64_t total = pictures * frame;
  const int64_t capacity = PackCodec::MaxPackedSize(total);
  // Checked against the worst packed size before any allocation, because the int32 casts below
  // depend on it. On failure nothing is written.
  if (total > INT32_MAX || capacity < 1 || SpriteFileSavedHeadSize + capacity > INT32_MAX) {
    FileErrorFlag = 1;
    return;
  }
  auto* data = static_cast<uint8_t*>(AllocMemory(static_cast<int32_t>(total)));
  for (int64_t k = 0; k < pictures; ++k) {
    own->pictures[k].Unpack();
    CopyFitted(data + k * frame, width, height, own->pictures[k].block);
  }

  auto* file = static_cast<uint8_t*>(AllocMemory(static_cast<int32_t>(SpriteFileSavedHeadSize + capacity)));
  std::memcpy(file, Magic, sizeof Magic);
  PutField<int32_t>(file, 4, own->phases);
  PutField<int32_t>(file, 8, own->directions);
  PutField<int32_t>(file, 12, own->restingPhases);
  PutField<uint16_t>(file, 16, static_cast<uint16_t>(width));
  PutField<uint16_t>(file, 18, static_cast<uint16_t>(height));
  PutField<int32_t>(file, 20, own->phaseDelay);
  PutField<int32_t>(file, 24, own->layer);
  PutField<double>(file, 28, own->stepsPerTile);
  PutField<int16_t>(file, 36, SpriteFileSavedColours);
  PutField<int16_t>(file, 38, 1);
  std::memcpy(file + SpriteFileHeaderSize, RuntimePalette.colours, 4 * SpriteFileSavedColours);
  // The row length must be the width stored at offset 16, since ReadPixelData passes that one to
  // Decompress.
  const int64_t streamLength =
      PackCodec::Compress(file + SpriteFileSavedHeadSize, capacity, data, total, width);
  // The stream's length is known only now. It goes into the last 4 bytes of the 40 + 896 + 4 = 940
  // byte head, at offset 936.
  PutField<int32_t>(file, SpriteFileSavedHeadSize - 4, static_cast<int32_t>(streamLength));
  // Writes only the part in use: a stream of 500 bytes makes a file of 1440, however large the
  // capacity was.
  BinaryFile::WriteBlock(file, static_cast<int32_t>(SpriteFileSavedHeadSize + streamLength));
  FreeMemory(file);
  FreeMemory(data);
}
