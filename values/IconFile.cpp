#include <windows.h>

#include <cstring>

#include "runtime/Palette.h"
#include "values/BinaryFile.h"
#include "values/Icon.h"

// ICO files: the engine reads 32 x 32 and 16 x 16 images of 16 or 256 colours and writes one
// 32 x 32 image of 256 colours.

namespace {

constexpr int32_t IcoHeadSize = 6;
constexpr int32_t IcoEntrySize = 16;
constexpr int32_t MaxIcoEntries = 255;
constexpr int32_t BitmapHeaderSize = 40;
constexpr int32_t MaskRowBytes = IconSide / 8;
// The largest image read: a 256-colour 32 x 32 image with its mask.
constexpr int32_t MaxIcoImageSize = BitmapHeaderSize + 256 * 4 + IconPixelCount + IconSide * MaskRowBytes;

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Dword(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

void PutWord(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutDword(uint8_t* p, uint32_t v) {
  PutWord(p, v);
  PutWord(p + 2, v >> 16);
}

// Reads exactly n bytes at ReadPosition; false when the file ends first (or cannot be read).
bool ReadExactly(void* buffer, int32_t n) { return BinaryFile::ReadBlock(buffer, n) == n; }

// The directory entry chosen among those of one size: the last 256-colour one, otherwise the
// first 16-colour one; -1 when there is none.
int32_t ChooseEntry(const uint8_t* directory, int32_t count, uint8_t side) {
  int32_t chosen = -1;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* entry = directory + i * IcoEntrySize;
    if (entry[0] != side || entry[1] != side) continue;
    if (entry[2] == 0 || (entry[2] == 16 && chosen < 0)) chosen = i;
  }
  return chosen;
}

struct IcoImage {
  int32_t side;       // 32 or 16
  int32_t bitCount;   // 8 or 4
  int32_t headerSize; // bitmap header and colour table
  int32_t pixelSize;
  int32_t maskSize;
};

IcoImage DescribeImage(const uint8_t* entry) {
  IcoImage image;
  image.side = entry[0];
  image.bitCount = entry[2] == 0 ? 8 : 4;
  image.headerSize = BitmapHeaderSize + (1 << image.bitCount) * 4;
  image.pixelSize = image.side * image.side * image.bitCount / 8;
  image.maskSize = image.side * image.side / 8;
  return image;
}

// Translates the read image into 32 x 32 runtime palette indexes, rows kept bottom-up.
void ConvertImage(const IcoImage& image, uint8_t* data, uint8_t* pixels) {
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(data);
  header->biClrUsed = 0;
  header->biBitCount = static_cast<WORD>(image.bitCount);
  BuildPaletteTranslation(reinterpret_cast<const BITMAPINFO*>(data));

  const uint8_t* source = data + image.headerSize;
  const int32_t rowBytes = image.side * image.bitCount / 8;
  const int32_t scale = IconSide / image.side;  // 1, or 2 for a 16 x 16 image
  for (int32_t y = 0; y < image.side; ++y) {
    const uint8_t* row = source + y * rowBytes;
    for (int32_t x = 0; x < image.side; ++x) {
      uint8_t index = image.bitCount == 8 ? row[x] : (x & 1 ? row[x / 2] & 15 : row[x / 2] >> 4);
      uint8_t value = PaletteTranslation[index];
      for (int32_t dy = 0; dy < scale; ++dy)
        for (int32_t dx = 0; dx < scale; ++dx) pixels[(y * scale + dy) * IconSide + x * scale + dx] = value;
    }
  }
  if (image.side != IconSide) return;
  const uint8_t* mask = source + image.pixelSize;
  for (int32_t y = 0; y < IconSide; ++y)
    for (int32_t x = 0; x < IconSide; ++x)
      if (mask[y * MaskRowBytes + x / 8] & (0x80 >> (x & 7))) pixels[y * IconSide + x] = 0;
}

// Reads the directory and the chosen image into 32 x 32 pixels; false when the file is refused.
// Every entry is checked against the file before the image is read, and the chosen entry must
// hold the bytes read; on success ReadPosition stands behind the image that ends last.
bool ReadIco(int32_t start, uint8_t* pixels) {
  uint8_t head[IcoHeadSize];
  if (!ReadExactly(head, IcoHeadSize)) return false;
  const int32_t count = Word(head + 4);
  if (Word(head) != 0 || Word(head + 2) != 1 || count < 1 || count > MaxIcoEntries) return false;

  uint8_t directory[MaxIcoEntries * IcoEntrySize];
  if (!ReadExactly(directory, count * IcoEntrySize)) return false;
  int64_t end = static_cast<int64_t>(start) + IcoHeadSize;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* entry = directory + i * IcoEntrySize;
    int64_t entryEnd = static_cast<int64_t>(start) + Dword(entry + 12) + Dword(entry + 8);
    if (entryEnd > end) end = entryEnd;
  }
  int32_t chosen = ChooseEntry(directory, count, 32);
  if (chosen < 0) chosen = ChooseEntry(directory, count, 16);
  if (chosen < 0 || end > INT32_MAX) return false;

  // The file must reach the end of every entry.
  uint8_t last;
  ReadPosition = static_cast<int32_t>(end - 1);
  if (!ReadExactly(&last, 1)) return false;

  const uint8_t* entry = directory + chosen * IcoEntrySize;
  const IcoImage image = DescribeImage(entry);
  const int32_t imageSize = image.headerSize + image.pixelSize + image.maskSize;
  if (Dword(entry + 8) < static_cast<uint32_t>(imageSize)) return false;
  alignas(BITMAPINFOHEADER) uint8_t data[MaxIcoImageSize];
  ReadPosition = static_cast<int32_t>(static_cast<int64_t>(start) + Dword(entry + 12));
  if (!ReadExactly(data, imageSize)) return false;

  ConvertImage(image, data, pixels);
  ReadPosition = static_cast<int32_t>(end);
  return true;
}

// The ICO file of a 32 x 32 256-colour image over the runtime palette. Colour 0 is black:
// transparency is the mask's, set exactly where the pixel is 0.
void BuildIcoFile(const uint8_t* pixels, uint8_t* file) {
  constexpr int32_t ImageOffset = IcoHeadSize + IcoEntrySize;
  constexpr int32_t ColoursOffset = ImageOffset + BitmapHeaderSize;
  constexpr int32_t PixelsOffset = ColoursOffset + 256 * 4;
  constexpr int32_t MaskOffset = PixelsOffset + IconPixelCount;
  static_assert(MaskOffset + IconSide * MaskRowBytes == IcoFileSize);

  std::memset(file, 0, IcoFileSize);
  PutWord(file + 2, 1);   // type: icon
  PutWord(file + 4, 1);   // one image
  file[6] = IconSide;
  file[7] = IconSide;
  PutDword(file + 14, IcoFileSize - ImageOffset);
  PutDword(file + 18, ImageOffset);

  uint8_t* header = file + ImageOffset;
  PutDword(header, BitmapHeaderSize);
  PutDword(header + 4, IconSide);
  PutDword(header + 8, 2 * IconSide);  // image and mask
  PutWord(header + 12, 1);
  PutWord(header + 14, 8);
  PutDword(header + 20, IconPixelCount);
  std::memcpy(file + ColoursOffset + 4, &RuntimePalette.colours[1], 255 * 4);
  std::memcpy(file + PixelsOffset, pixels, IconPixelCount);
  for (int32_t i = 0; i < IconPixelCount; ++i)
    if (pixels[i] == 0) file[MaskOffset + i / 8] |= static_cast<uint8_t>(0x80 >> (i & 7));
}

}  // namespace

void Icon::LoadIco() {
  const int32_t start = ReadPosition;
  uint8_t pixels[IconPixelCount];
  if (!ReadIco(start, pixels)) {
    ReadPosition = start;
    FileErrorFlag = 1;
    return;
  }
  Icon loaded;
  loaded.InitEmpty();
  loaded.DetachBlank();
  std::memcpy(loaded.block->pixels, pixels, IconPixelCount);
  Release();
  block = loaded.block;
}

void Icon::SaveIco() {
  Unpack();
  uint8_t file[IcoFileSize];
  BuildIcoFile(block->pixels, file);
  BinaryFile::WriteBlock(file, IcoFileSize);
}

bool Icon::WriteTempIco(Text& name) {
  Unpack();
  uint8_t file[IcoFileSize];
  BuildIcoFile(block->pixels, file);
  bool written = false;
  HANDLE handle = CreateFileA(name.block->bytes, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    DWORD done = 0;
    written = WriteFile(handle, file, IcoFileSize, &done, nullptr) && done == IcoFileSize;
    CloseHandle(handle);
    if (!written) DeleteFileA(name.block->bytes);
  }
  name.Release();
  return written;
}
