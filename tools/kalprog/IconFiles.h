#pragma once
// Icon pixels from ICO and BMP files, and pictures of any size from BMP files, in the runtime
// palette.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t IconSide = 32;
constexpr int32_t IconPixelCount = IconSide * IconSide;

// 32 rows of 32 palette indexes, the bottom row first.
using IconPixels = std::array<uint8_t, IconPixelCount>;

// A picture in palette indexes, the bottom row first.
struct PicturePixels {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
  bool operator==(const PicturePixels&) const = default;
};

// The palette index of a colour-table entry or pixel {blue, green, red, reserved}: the key
// colours (reserved 0) give 0 and 1, any other colour its colour-cube cell.
uint8_t PaletteIndexOfQuad(const uint8_t* quad);

// A BMP of any size: uncompressed, 1, 4, 8, 24 or 32 bits, bottom-up or top-down. Colours equal
// to the two key colours give 0 and 1, any other the colour cube's index. False with a message
// when the file cannot be taken.
bool DecodeBmpFile(const std::vector<uint8_t>& bytes, PicturePixels& picture, std::string& error);

// An ICO or a BMP, told apart by their first bytes. ICO: the image the engine takes (the last
// 32 x 32 256-colour one, else the first 32 x 32 16-colour one, else a 16 x 16 one doubled), its
// AND mask making pixels transparent. BMP: a 32 x 32 one as DecodeBmpFile reads it. Colours as
// there. False with a message when the file cannot be taken.
bool DecodeIconFile(const std::vector<uint8_t>& bytes, IconPixels& pixels, std::string& error);
