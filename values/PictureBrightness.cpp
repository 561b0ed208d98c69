// Brightness: colours scaled by a factor.
#include <cmath>

#include "runtime/Palette.h"
#include "values/Memory.h"
#include "values/Picture.h"
#include "values/PictureRounding.h"

namespace {

constexpr double MaxBrightnessFactor = 1000.0;

inline uint8_t ScaledComponent(double factor, int component) {
  // The volatile store cuts the product to a plain double, so extra x87 precision cannot change
  // how it rounds.
  volatile double scaled = factor * component;
  return static_cast<uint8_t>(RoundClamped(scaled, 0, 255));
}

}  // namespace

void Picture::SetBrightness(double factor, bool throughColour) {
  double f = std::fabs(factor);
  if (std::isnan(f)) return;
  if (f > MaxBrightnessFactor) f = MaxBrightnessFactor;
  if (f == 1.0) return;

  if (throughColour) {
    uint8_t scale[256];
    // With a factor of 1.5, 100 becomes 150 and 200 is held at 255 instead of reaching 300.
    for (int i = 0; i < 256; ++i) scale[i] = ScaledComponent(f, i);
    uint8_t* buffer = ToRgbaShadow();
    const int64_t count = PixelCount(block);
    uint8_t* pixel = buffer;
    // The transparency and shadow bytes are left as they are, so those pixels come back as the
    // same two indexes.
    for (int64_t i = 0; i < count; ++i, pixel += RgbaShadowPixelSize) {
      pixel[RgbaBlue] = scale[pixel[RgbaBlue]];
      pixel[RgbaGreen] = scale[pixel[RgbaGreen]];
      pixel[RgbaRed] = scale[pixel[RgbaRed]];
    }
    FromRgbaShadow(buffer, true);
    FreeMemory(buffer);
    return;
  }

  uint8_t remap[256];
  // These two indexes are markers rather than colours and must not go through the colour cube.
  remap[TransparentIndex] = TransparentIndex;
  remap[ShadowIndex] = ShadowIndex;
  for (int i = FirstColourIndex; i < PaletteColourCount; ++i) {
    const RGBQUAD& colour = RuntimePalette.colours[i];
    remap[i] = ColourCubeIndex(ScaledComponent(f, colour.rgbRed), ScaledComponent(f, colour.rgbGreen),
                               ScaledComponent(f, colour.rgbBlue));
  }
  // Fills the rest of the table, since RemapPixels looks up whatever byte a pixel holds.
  for (int i = PaletteColourCount; i < 256; ++i) remap[i] = BlackIndex;
  RemapPixels(remap);
}
