// Between palette pixels and the 5-byte colour form.
#include <cstring>

#include "runtime/Palette.h"
#include "values/Memory.h"
#include "values/Picture.h"

// Works out the 5-byte form of all 256 indexes once, so that each pixel costs one small copy.
// Unpack comes first because packed bytes are not indexes.
uint8_t* Picture::ToRgbaShadow() {
  Unpack();
  uint8_t forms[256][RgbaShadowPixelSize];
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD& colour = RuntimePalette.colours[i];
    forms[i][RgbaBlue] = colour.rgbBlue;
    forms[i][RgbaGreen] = colour.rgbGreen;
    forms[i][RgbaRed] = colour.rgbRed;
    forms[i][RgbaTransparency] = 0;
    forms[i][RgbaShadow] = 0;
  }
  // Whatever colours the palette holds at these two indexes are dropped, so a filter that blends
  // neighbours mixes in black there.
  std::memset(forms[TransparentIndex], 0, RgbaShadowPixelSize);
  forms[TransparentIndex][RgbaTransparency] = 255;
  std::memset(forms[ShadowIndex], 0, RgbaShadowPixelSize);
  forms[ShadowIndex][RgbaShadow] = 255;

  uint8_t* buffer = AllocRgbaShadow(block->width, block->height);
  const uint8_t* pixels = block->pixels;
  const int64_t count = PixelCount(block);
  uint8_t* out = buffer;
  for (int64_t i = 0; i < count; ++i, out += RgbaShadowPixelSize)
    std::memcpy(out, forms[pixels[i]], RgbaShadowPixelSize);
  return buffer;
}

namespace {

// 0 or 1 for a transparent or shadow pixel, else -1.
inline int KeyIndex(const uint8_t* pixel) {
  if (pixel[RgbaTransparency] > 128) return TransparentIndex;
  // The sum is an int and cannot wrap at 255. Transparency 100 with shadow 40 gives 140, a shadow
  // pixel; 100 with 20 gives 120, a colour.
  if (pixel[RgbaTransparency] + pixel[RgbaShadow] > 128) return ShadowIndex;
  return -1;
}

inline uint8_t ClampComponent(int32_t value) {
  return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

void ConvertPlain(uint8_t* pixels, const uint8_t* source, int64_t count) {
  for (int64_t i = 0; i < count; ++i, source += RgbaShadowPixelSize) {
    const int key = KeyIndex(source);
    pixels[i] = key >= 0 ? static_cast<uint8_t>(key)
                         : ColourCubeIndex(source[RgbaRed], source[RgbaGreen], source[RgbaBlue]);
  }
}

// Error diffusion: the error row holds blue, green and red per column with a zero slot on each
// side; slot x + 1 is column x. Left of a pixel is this row's new error, at and right of it the
// previous row's.
void ConvertDithered(uint8_t* pixels, const uint8_t* source, int32_t width, int32_t height) {
  // The largest side, 32768, gives 98310 slots or 393240 bytes, well within int32_t.
  const int32_t slots = (width + 2) * 3;
  auto* errors = static_cast<int32_t*>(AllocMemory(slots * static_cast<int32_t>(sizeof(int32_t))));
  std::memset(errors, 0, static_cast<size_t>(slots) * sizeof(int32_t));
  for (int32_t y = 0; y < height; ++y) {
    // Skips the left zero slot. The loop never writes either side slot, so the first and last
    // columns read zeros beyond the edge.
    int32_t* error = errors + 3;
    for (int32_t x = 0; x < width; ++x, ++pixels, source += RgbaShadowPixelSize, error += 3) {
      const int key = KeyIndex(source);
      if (key >= 0) {
        *pixels = static_cast<uint8_t>(key);
        // Clearing the error stops colour errors from spreading across transparent and shadow
        // pixels.
        error[0] = error[1] = error[2] = 0;
        continue;
      }
      uint8_t corrected[3];
      // Errors are result minus source, hence the subtraction. With 8 from the left, 16 from above
      // and 0 from above right, 24 * 5 / 8 = 15, so a source of 100 is looked up as 85. The index
      // c works for both arrays because blue, green and red are bytes 0 to 2.
      for (int c = 0; c < 3; ++c)
        corrected[c] = ClampComponent(source[c] - (error[c - 3] + error[c] + error[c + 3]) * 5 / 8);
      const uint8_t index = ColourCubeIndex(corrected[RgbaRed], corrected[RgbaGreen], corrected[RgbaBlue]);
      *pixels = index;
      const RGBQUAD& colour = RuntimePalette.colours[index];
      // Measured from the source byte, not the corrected one, so the stored error stays within
      // -255..255 and does not build up along a row.
      error[RgbaBlue] = colour.rgbBlue - source[RgbaBlue];
      error[RgbaGreen] = colour.rgbGreen - source[RgbaGreen];
      error[RgbaRed] = colour.rgbRed - source[RgbaRed];
    }
  }
  FreeMemory(errors);
}

}  // namespace

void Picture::FromRgbaShadow(const uint8_t* rgbaShadow, bool dither) {
  // The old pixels can be dropped because both converters write the whole block. The size stays
  // the same, and the buffer must match it.
  DetachBlank();
  if (dither)
    ConvertDithered(block->pixels, rgbaShadow, block->width, block->height);
  else
    ConvertPlain(block->pixels, rgbaShadow, PixelCount(block));
}
