// Pixel operations on a 1024 x 768 picture: filtered resize, smoothed rotation, brightness, and
// the true-colour to palette conversion against a bare colour-cube lookup over the same bytes.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "bench/BenchClock.h"
#include "runtime/Fpu.h"
#include "runtime/Palette.h"
#include "runtime/Startup.h"
#include "values/Map.h"
#include "values/Memory.h"
#include "values/Picture.h"
#include "values/Sprite.h"
#include "values/Text.h"

namespace {

constexpr int32_t Width = 1024;
constexpr int32_t Height = 768;

volatile uint32_t Sink;  // keeps results observable

// Colour bands with shaded discs and a transparent, a shadow corner: every kind of pixel.
void MakeScene(Picture& picture) {
  picture.InitSize(Width, Height);
  for (int32_t y = 0; y < Height; ++y)
    for (int32_t x = 0; x < Width; ++x) {
      // The band term steps by 6 up to 204 and the diagonal term adds 0 to 5, so the background
      // stays within 2 to 211.
      uint8_t v = static_cast<uint8_t>(2 + 6 * ((x / 40 + y / 90) % 35) + (x + y) / 60 % 6);
      const int32_t dx = x % 128 - 64, dy = y % 128 - 64;
      // One disc of radius 30 in the middle of each 128-pixel cell, using 212 to 223, just above
      // the background's range.
      if (dx * dx + dy * dy < 900) v = static_cast<uint8_t>(212 + (dx * dx + dy * dy) / 80);
      // The corners are set last so that they override bands and discs alike.
      if (x < 100 && y < 100) v = 0;
      if (x > Width - 100 && y < 100) v = 1;
      picture.block->pixels[y * Width + x] = v;
    }
}

// Milliseconds of the best of `runs` runs of op on a fresh copy of the scene each time.
template <class Op>
double BestMilliseconds(const Picture& scene, int runs, Op op) {
  // Starts above any real time, so the first run always replaces it.
  double best = 1e30;
  for (int run = 0; run < runs; ++run) {
    Picture p;
    // The share is turned into a private copy before the clock starts. The copying is therefore
    // not timed, and op can't alter the scene that the next run begins from.
    ShareValue(p, scene);
    p.MakeUnique();
    const double start = BenchSeconds();
    op(p);
    const double took = BenchSeconds() - start;
    // The block is looked up again through p because op may have changed the size; it has to be
    // read before the release.
    Sink = Sink + p.block->pixels[0] + static_cast<uint32_t>(p.block->width);
    p.Release();
    if (took < best) best = took;
  }
  return best * 1000.0;
}

}  // namespace

int main() {
  if (!InitMemory()) return 253;
  SetFpuExtendedPrecision();
  InitGlobalObjects();
  if (!InitPalette()) return 251;

  Picture scene;
  MakeScene(scene);
  std::printf("pictures: %dx%d scene\n", Width, Height);
  std::printf("pictures: resize to 2048x1536 filtered, dithered %8.1f ms\n",
              BestMilliseconds(scene, 3, [](Picture& p) { p.Resize(2 * Width, 2 * Height, true, true); }));
  std::printf("pictures: resize to 2048x1536 nearest            %8.1f ms\n",
              BestMilliseconds(scene, 3, [](Picture& p) { p.Resize(2 * Width, 2 * Height, false, false); }));
  std::printf("pictures: rotate by 0.3 rad smoothed, dithered   %8.1f ms\n",
              BestMilliseconds(scene, 3, [](Picture& p) { p.Rotate(0.3, true, true); }));
  std::printf("pictures: rotate by 0.3 rad nearest              %8.1f ms\n",
              BestMilliseconds(scene, 3, [](Picture& p) { p.Rotate(0.3, false, false); }));
  std::printf("pictures: brightness 1.4 by palette remap        %8.1f ms\n",
              BestMilliseconds(scene, 5, [](Picture& p) { p.SetBrightness(1.4, false); }));
  std::printf("pictures: brightness 1.4 through colour          %8.1f ms\n",
              BestMilliseconds(scene, 3, [](Picture& p) { p.SetBrightness(1.4, true); }));

  // True colour to palette: the 5-byte form of the scene, brightened so that colours fall
  // between palette entries.
  Picture work;
  // The lookup loop below writes straight into work's pixels, so work needs its own block or the
  // scene would change with it.
  ShareValue(work, scene);
  work.MakeUnique();
  // Five bytes per pixel, in a separate buffer that this function frees at the end.
  uint8_t* colours = work.ToRgbaShadow();
  const int64_t pixels = int64_t{Width} * Height;
  // Changes the three colour bytes and leaves the other two of each pixel as they are. The result
  // can't overflow a byte: 0 becomes 13 and 255 becomes 223 + 13 = 236.
  for (int64_t i = 0; i < pixels; ++i)
    for (int c = 0; c < 3; ++c) colours[i * 5 + c] = static_cast<uint8_t>(colours[i * 5 + c] * 7 / 8 + 13);
  // Rates count the five-byte input, about 3.93 MB per conversion, not the one-byte output.
  const double megabytes = static_cast<double>(pixels * RgbaShadowPixelSize) / 1e6;
  const int runs = 10;
  // Slot 0 is the bare lookup, slot 1 the conversion without dithering, slot 2 the one with it.
  double best[3] = {1e30, 1e30, 1e30};
  for (int run = 0; run < runs; ++run) {
    double start = BenchSeconds();
    uint8_t* out = work.block->pixels;
    const uint8_t* in = colours;
    // Looks at the colour bytes only, passed in reverse order of storage, and ignores the other
    // two bytes. That makes it the bound the real conversion is compared with.
    for (int64_t i = 0; i < pixels; ++i, in += 5) out[i] = ColourCube[ColourCubeOffset(in[2], in[1], in[0])];
    best[0] = std::fmin(best[0], BenchSeconds() - start);
    Sink = Sink + out[pixels / 2];
    for (int dither = 0; dither < 2; ++dither) {
      // All three variants take turns within each run, so a slow spell of the machine does not
      // fall on one variant alone, and the best time of each is kept.
      start = BenchSeconds();
      work.FromRgbaShadow(colours, dither != 0);
      best[1 + dither] = std::fmin(best[1 + dither], BenchSeconds() - start);
      Sink = Sink + work.block->pixels[pixels / 2];
    }
  }
  std::printf("pictures: to palette, bare cube lookup (limit)   %8.1f MB/s\n", megabytes / best[0]);
  std::printf("pictures: to palette, FromRgbaShadow             %8.1f MB/s\n", megabytes / best[1]);
  std::printf("pictures: to palette, FromRgbaShadow dithered    %8.1f MB/s\n", megabytes / best[2]);
  FreeMemory(colours);
  work.Release();
  scene.Release();
  return 0;
}
