/*
 * Runs the Picture operations on small generated pictures and compares sizes, pixels and block
 * sharing with values worked out by hand. The fixture builds the palette once, and hands out
 * pictures that it releases after each test. Pixels are palette indexes stored bottom row first,
 * with 0 for transparent and 1 for shadow; filtering, dithering and some brightness changes go
 * through a form of five bytes per pixel. The last test writes inputs and results to a folder,
 * where a separate model can compare them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "runtime/Palette.h"
#include "tests/unit/TestFiles.h"
#include "values/Icon.h"
#include "values/Map.h"
#include "values/Memory.h"
#include "values/PackCodec.h"
#include "values/Picture.h"

namespace {

constexpr double Pi = 3.14159265358979323846;
// Palette indexes, not colour values: Grey115 is entry 218, whose red, green and blue are each
// 115.
constexpr uint8_t Red = 2, White = 212, Grey115 = 218, Grey92 = 219, Black = 223;

// Make, Filled and Shared return references to pictures that the fixture owns, so a test must not
// release them itself. Pictures and icons that a test declares as locals are outside made_ and
// need their own Release.
class PictureOps : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(InitPalette()); }
  static void TearDownTestSuite() { DeletePalette(); }
  void TearDown() override {
    for (Picture& p : made_) p.Release();
  }

  // A picture owned by the test, released at its end.
  Picture& Make(int32_t width, int32_t height, const std::function<uint8_t(int32_t x, int32_t y)>& pixel) {
    made_.emplace_back();
    Picture& p = made_.back();
    // InitSize limits the sides, but the loops below use the sides as asked for. Callers must
    // therefore pass sides from 1 to 32768, or the loops would not match the block.
    p.InitSize(width, height);
    // The generator is called row by row from the bottom, x running fastest. Generators that carry
    // a seed depend on this order.
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) p.block->pixels[y * width + x] = pixel(x, y);
    return p;
  }
  Picture& Filled(int32_t width, int32_t height, uint8_t index) {
    return Make(width, height, [index](int32_t, int32_t) { return index; });
  }
  Picture& Shared(const Picture& source) {
    made_.emplace_back();
    // Adds a second holder to the source's block and copies no pixels, which is the starting state
    // for the copy-on-write checks.
    ShareValue(made_.back(), source);
    return made_.back();
  }

 private:
  // Adding at the end of a deque leaves its elements where they are. In a vector, growth would
  // invalidate the Picture references that tests still hold, as well as the source passed to
  // Shared.
  std::deque<Picture> made_;  // stable references
};

// Returns a copy, so a result taken before an operation can be compared with the pixels after it.
// It reads the block's pixels directly and so needs an unpacked block.
Bytes PixelsOf(const Picture& p) { return Bytes(p.block->pixels, p.block->pixels + PixelCount(p.block)); }
uint8_t At(const Picture& p, int32_t x, int32_t y) { return p.block->pixels[y * p.block->width + x]; }

int64_t CountOf(const Picture& p, uint8_t index) {
  int64_t n = 0;
  for (uint8_t v : PixelsOf(p)) n += v == index;
  return n;
}

// A 5-byte buffer owned by the vector, for ResampleRgbaShadow (which frees its input).
uint8_t* EngineCopy(const Bytes& rgbaShadow) {
  auto* buffer = static_cast<uint8_t*>(AllocMemory(static_cast<int32_t>(rgbaShadow.size())));
  std::memcpy(buffer, rgbaShadow.data(), rgbaShadow.size());
  return buffer;
}

// Takes over the buffer: copies its pixels out, then frees it. The first factor is widened to
// size_t so that the product is not computed in 32 bits.
Bytes Taken(uint8_t* buffer, int32_t width, int32_t height) {
  Bytes out(buffer, buffer + static_cast<size_t>(width) * height * RgbaShadowPixelSize);
  FreeMemory(buffer);
  return out;
}

}  // namespace

// ---- Blocks ----

TEST_F(PictureOps, NewBlocksClampTheirSides) {
  // Each side is limited to 1 to 32768 on its own. The oversized cases keep the other side at 2,
  // so the largest block has just 65536 pixels.
  const struct {
    int32_t width, height, wantWidth, wantHeight;
  } cases[] = {{0, 0, 1, 1}, {-5, 3, 1, 3}, {40000, 2, 32768, 2}, {2, INT32_MAX, 2, 32768}, {7, 9, 7, 9}};
  for (const auto& c : cases) {
    Picture p;
    p.InitSize(c.width, c.height);
    EXPECT_EQ(p.block->width, c.wantWidth) << c.width;
    EXPECT_EQ(p.block->height, c.wantHeight) << c.height;
    EXPECT_EQ(p.block->count, 1);
    EXPECT_EQ(p.block->state, BlockStateUnpacked);
    // A new block has one holder, no texture slot and no texel buffers.
    EXPECT_EQ(p.block->textureSlot, -1);
    for (uint8_t* texels : p.block->texels) EXPECT_EQ(texels, nullptr);
    p.Release();
  }
}

TEST_F(PictureOps, MakeUniqueCopiesOnlyASharedBlock) {
  Picture& p = Make(3, 2, [](int32_t x, int32_t y) { return static_cast<uint8_t>(10 + x + 3 * y); });
  PictureBlock* own = p.block;
  p.MakeUnique();
  EXPECT_EQ(p.block, own);

  Picture& copy = Shared(p);
  copy.MakeUnique();
  EXPECT_NE(copy.block, own);
  // The copy has given up its hold on the first block, so both blocks end with one holder.
  EXPECT_EQ(own->count, 1);
  EXPECT_EQ(copy.block->count, 1);
  EXPECT_EQ(PixelsOf(copy), PixelsOf(p));
}

TEST_F(PictureOps, AssignBlockShares) {
  Picture& p = Filled(2, 2, Red);
  Picture& other = Filled(1, 1, White);
  PictureBlock* own = other.block;
  p.AssignBlock(own);
  EXPECT_EQ(p.block, own);
  EXPECT_EQ(own->count, 2);
  // Assigning the block that the picture already holds must leave the count at 2: a count of 3
  // would keep the block from ever being freed, and a count of 1 would free it too early.
  p.AssignBlock(own);
  EXPECT_EQ(own->count, 2);
}

TEST_F(PictureOps, MakeUniqueOfALoaderPictureUnpacksIt) {
  const Bytes pixels = {5, 5, 6, 7, 7, 7};
  Bytes stream(static_cast<size_t>(PackCodec::MaxPackedSize(6)));
  const int32_t length = static_cast<int32_t>(PackCodec::Compress(stream.data(), static_cast<int64_t>(stream.size()),
                                                                  pixels.data(), 6, 3));
  // A packed record is the stream's length in four bytes followed by the stream itself.
  Bytes record(4);
  std::memcpy(record.data(), &length, 4);
  record.insert(record.end(), stream.begin(), stream.begin() + length);
  Picture loaded, p;
  loaded.InitPacked(3, 2, record.data());
  ShareValue(p, loaded);
  // Mirroring needs both unpacked pixels and a block of its own. Row 5 5 6 becomes 6 5 5, while
  // row 7 7 7 looks the same either way.
  p.MirrorHorizontal();
  EXPECT_EQ(PixelsOf(p), (Bytes{6, 5, 5, 7, 7, 7}));
  // PixelsOf reads the pixels directly, so this also requires the block that loaded still holds to
  // have been unpacked, not just the copy made for p.
  EXPECT_EQ(PixelsOf(loaded), pixels);
  EXPECT_EQ(loaded.block->count, 1);
  p.Release();
  loaded.Release();
}

TEST_F(PictureOps, FillFromBytesTranslatesAndLeavesASharedBlockAlone) {
  // PaletteTranslation is global, so the test puts the old table back before its checks; otherwise
  // later tests would translate through the reversed one.
  uint8_t saved[256];
  std::memcpy(saved, PaletteTranslation, sizeof saved);
  // A reversed table makes a missed translation visible: byte 100 must become 155.
  for (int i = 0; i < 256; ++i) PaletteTranslation[i] = static_cast<uint8_t>(255 - i);
  Picture& p = Filled(2, 2, Red);
  Picture& copy = Shared(p);
  const uint8_t bytes[4] = {0, 1, 100, 255};
  copy.FillFromBytes(bytes);
  std::memcpy(PaletteTranslation, saved, sizeof saved);
  EXPECT_EQ(PixelsOf(copy), (Bytes{255, 254, 155, 0}));
  EXPECT_EQ(PixelsOf(p), Bytes(4, Red));
}

// Every mutator leaves the other holders of a shared block as they were.
TEST_F(PictureOps, MutatorsCopyOnWrite) {
  // Each entry gets the shared picture and a mask that most of them ignore. Brightness and
  // rotation appear twice because their arguments choose different paths, and each path has to
  // detach the block itself.
  const std::pair<const char*, std::function<void(Picture&, Picture&)>> mutators[] = {
      {"ApplyMask", [](Picture& p, Picture& mask) { p.ApplyMask(mask); }},
      {"SwapColours", [](Picture& p, Picture&) { p.SwapColours(Red, 30); }},
      {"ReplaceColour", [](Picture& p, Picture&) { p.ReplaceColour(Red, 30); }},
      {"MirrorHorizontal", [](Picture& p, Picture&) { p.MirrorHorizontal(); }},
      {"MirrorVertical", [](Picture& p, Picture&) { p.MirrorVertical(); }},
      {"SetBrightness", [](Picture& p, Picture&) { p.SetBrightness(0.5, false); }},
      {"SetBrightness through colour", [](Picture& p, Picture&) { p.SetBrightness(0.5, true); }},
      {"Rotate half", [](Picture& p, Picture&) { p.Rotate(Pi, false, false); }},
      {"Rotate", [](Picture& p, Picture&) { p.Rotate(0.5, true, true); }},
      {"Resize", [](Picture& p, Picture&) { p.Resize(3, 3, false, false); }},
      {"FromRgbaShadow", [](Picture& p, Picture&) {
         Bytes white(static_cast<size_t>(PixelCount(p.block)) * RgbaShadowPixelSize, 255);
         // Clears the fourth and fifth byte of each pixel, transparency and shadow, which leaves
         // opaque white.
         for (size_t i = 0; i < white.size(); i += RgbaShadowPixelSize) white[i + 3] = white[i + 4] = 0;
         p.FromRgbaShadow(white.data(), false);
       }},
  };
  for (const auto& [name, mutate] : mutators) {
    // The diagonal is transparent and column 0 is otherwise Red, so both the mask and the colour
    // changes find pixels to work on.
    Picture& original = Make(4, 3, [](int32_t x, int32_t y) { return static_cast<uint8_t>(x == y ? 0 : Red + x); });
    const Bytes before = PixelsOf(original);
    Picture& p = Shared(original);
    Picture& mask = Make(2, 2, [](int32_t x, int32_t) { return static_cast<uint8_t>(x); });
    mutate(p, mask);
    // The changed picture must have moved to a new block, which leaves the original as the sole
    // holder of the old one with its pixels intact.
    EXPECT_NE(p.block, original.block) << name;
    EXPECT_EQ(original.block->count, 1) << name;
    EXPECT_EQ(PixelsOf(original), before) << name;
  }
}

// ---- Masks, colours, icons ----

TEST_F(PictureOps, AOnePixelMaskKeepsOnlyTheBottomLeftPixel) {
  Picture& p = Filled(5, 4, Red);
  Picture& mask = Filled(1, 1, White);
  p.ApplyMask(mask);
  Bytes want(20, 0);
  // Pixels outside the mask's area become transparent; the mask is neither repeated nor stretched.
  // Index 0 of the array is the bottom left pixel.
  want[0] = Red;
  EXPECT_EQ(PixelsOf(p), want);
}

TEST_F(PictureOps, AMaskMayBeThePictureItself) {
  Picture& p = Make(3, 1, [](int32_t x, int32_t) { return static_cast<uint8_t>(x == 1 ? 0 : Red); });
  // Target and mask are the same object here, so the operation must still read correct mask values
  // while it writes.
  p.ApplyMask(p);
  EXPECT_EQ(PixelsOf(p), (Bytes{Red, 0, Red}));
}

TEST_F(PictureOps, IconPicturesComeFromPackedIconsToo) {
  Bytes pixels(IconPixelCount);
  // Taking the remainder by 224 keeps the values within the palette entries that carry colours,
  // and includes 0 and 1.
  for (int i = 0; i < IconPixelCount; ++i) pixels[i] = static_cast<uint8_t>(i % 224);
  Bytes stream(static_cast<size_t>(PackCodec::MaxPackedSize(IconPixelCount)));
  const int32_t length = static_cast<int32_t>(
      PackCodec::Compress(stream.data(), static_cast<int64_t>(stream.size()), pixels.data(), IconPixelCount, IconSide));
  Bytes record(4);
  std::memcpy(record.data(), &length, 4);
  record.insert(record.end(), stream.begin(), stream.begin() + length);
  Icon icon;
  ShareBlock(icon, NewPackedIconBlock(record.data()));
  Picture& p = Filled(2, 2, Red);
  // The 2 x 2 picture is replaced as a whole: it takes the icon's 32 x 32 size, and the packed
  // icon has to be unpacked on the way.
  p.SetFromIcon(icon);
  EXPECT_EQ(p.block->width, 32);
  EXPECT_EQ(p.block->height, 32);
  EXPECT_EQ(PixelsOf(p), pixels);
  icon.Release();
}

// A map wider than the largest picture gives a picture of whole cells, cut at 32768 pixels.
TEST_F(PictureOps, AMapPictureIsCutAtTheLargestSide) {
  Map map;
  // 1025 cells of 32 pixels would be 32800 wide. The limit of 32768 is exactly 1024 cells, so cell
  // 1023 is the last one shown and cell 1024 falls outside.
  map.InitSize(1025, 1);
  map.block->cells[1023].icon.DetachBlank();
  std::memset(map.block->cells[1023].icon.block->pixels, Red, IconPixelCount);
  map.block->cells[1024].icon.DetachBlank();
  std::memset(map.block->cells[1024].icon.block->pixels, White, IconPixelCount);
  Picture& p = Filled(1, 1, Black);
  p.SetFromMap(map);
  EXPECT_EQ(p.block->width, 32768);
  EXPECT_EQ(p.block->height, 32);
  EXPECT_EQ(At(p, 32767, 31), Red);
  // Column 32735 is the last of cell 1022, which was left blank; Red here would mean that cell
  // 1023 starts too early or that its icon was shared with its neighbours.
  EXPECT_EQ(At(p, 32735, 0), 0);
  EXPECT_EQ(CountOf(p, White), 0);
  map.Release();
}

// ---- The 5-byte colour form ----

TEST_F(PictureOps, EveryPaletteColourSurvivesTheColourForm) {
  for (bool dither : {false, true}) {
    // 16 x 14 gives 224 pixels, each holding its own position as its index, so the colour of index
    // n starts at byte 5 x n.
    Picture& p = Make(16, 14, [](int32_t x, int32_t y) { return static_cast<uint8_t>(y * 16 + x); });
    uint8_t* colours = p.ToRgbaShadow();
    // The five bytes are blue, green, red, transparency and shadow. Indexes 0 and 1 become full
    // transparency and full shadow over black, not the colours that their palette entries hold.
    const uint8_t transparent[5] = {0, 0, 0, 255, 0}, shadow[5] = {0, 0, 0, 0, 255};
    EXPECT_EQ(std::memcmp(colours, transparent, 5), 0);
    EXPECT_EQ(std::memcmp(colours + 5, shadow, 5), 0);
    const RGBQUAD& grey = RuntimePalette.colours[217];
    const uint8_t grey139[5] = {grey.rgbBlue, grey.rgbGreen, grey.rgbRed, 0, 0};
    EXPECT_EQ(std::memcmp(colours + 5 * 217, grey139, 5), 0);
    const Bytes before = PixelsOf(p);
    // Dithering must not disturb exact palette colours, since they leave no error to pass on.
    // FromRgbaShadow leaves its input to the caller, unlike ResampleRgbaShadow, hence the
    // FreeMemory below.
    p.FromRgbaShadow(colours, dither);
    FreeMemory(colours);
    EXPECT_EQ(PixelsOf(p), before) << "dither " << dither;
  }
}

TEST_F(PictureOps, TransparencyAndShadowThresholds) {
  // Transparency above 128 gives 0 whatever the shadow is. Otherwise transparency and shadow are
  // added, and a sum above 128 gives 1: 64 + 65 = 129 is shadow, while 64 + 64 = 128 keeps the
  // colour.
  const struct {
    uint8_t transparency, shadow, want;
  } cases[] = {{255, 0, 0}, {129, 0, 0}, {129, 200, 0}, {128, 0, White}, {64, 65, 1},
               {64, 64, White}, {0, 129, 1}, {0, 128, White}};
  for (bool dither : {false, true}) {
    for (const auto& c : cases) {
      Picture& p = Filled(1, 1, Red);
      const uint8_t pixel[5] = {255, 255, 255, c.transparency, c.shadow};
      p.FromRgbaShadow(pixel, dither);
      EXPECT_EQ(At(p, 0, 0), c.want) << int(c.transparency) << "/" << int(c.shadow) << " dither " << dither;
    }
  }
}

// Greys 100 and 95 lie between palette greys 92 and 115; corrected colours 103 and below go to
// 92, 104 and above to 115.
TEST_F(PictureOps, ErrorDiffusion) {
  // The stored error is the chosen grey minus the source grey before correction: source 100 is
  // corrected to 105 and becomes 115, which stores 115 - 100 = 15, not 10. The next pixel is
  // corrected by five eighths of the summed errors with the sign turned: -8 gives +5, and 7 gives
  // -4, after 4.375 is cut. Rounding instead of cutting would turn 102 into 104 in the second case
  // and pick Grey115.
  const struct {
    const char* what;
    int32_t width, height;
    std::vector<int> greys;  // -1 transparent
    Bytes want;
  } cases[] = {
      // 92 leaves error -8: the next 100 is corrected by +5 to 105.
      {"from the left", 2, 1, {100, 100}, {Grey92, Grey115}},
      // Error -3 corrects by -15 / 8, truncated toward zero to +1: 102 becomes 103.
      {"truncated toward zero", 2, 1, {95, 102}, {Grey92, Grey92}},
      // Row 1 sees -8 above and +15 above right (sum 7, corrected by -4), then -8 left, +15
      // above and the zero slot on the right.
      {"from above and above right", 2, 2, {100, 100, 100, 100}, {Grey92, Grey115, Grey92, Grey92}},
      {"transparent stores no error", 2, 1, {-1, 100}, {0, Grey92}},
  };
  for (const auto& c : cases) {
    Picture& p = Filled(c.width, c.height, Red);
    Bytes colours;
    for (int g : c.greys) {
      const uint8_t v = static_cast<uint8_t>(g < 0 ? 0 : g);
      // A negative grey stands for a transparent pixel: black with 255 in the fourth byte.
      colours.insert(colours.end(), {v, v, v, static_cast<uint8_t>(g < 0 ? 255 : 0), 0});
    }
    p.FromRgbaShadow(colours.data(), true);
    EXPECT_EQ(PixelsOf(p), c.want) << c.what;
  }
}

TEST_F(PictureOps, DitheringKeepsTheMeanColour) {
  Bytes colours;
  for (int i = 0; i < 64 * 64; ++i) colours.insert(colours.end(), {100, 150, 200, 0, 0});
  double error[2];
  for (bool dither : {false, true}) {
    Picture& p = Filled(64, 64, Red);
    p.FromRgbaShadow(colours.data(), dither);
    double sum[3] = {};
    for (uint8_t v : PixelsOf(p)) {
      sum[0] += RuntimePalette.colours[v].rgbBlue;
      sum[1] += RuntimePalette.colours[v].rgbGreen;
      sum[2] += RuntimePalette.colours[v].rgbRed;
    }
    // Indexed by the dither flag, so error[0] is the plain result, where one colour gives the same
    // index throughout, and error[1] the dithered one. 4096 is the 64 x 64 pixel count.
    error[dither] = std::fabs(sum[0] / 4096 - 100) + std::fabs(sum[1] / 4096 - 150) + std::fabs(sum[2] / 4096 - 200);
  }
  EXPECT_LT(error[1], error[0] / 2) << error[1] << " vs " << error[0];
}

// ---- Resizing ----

TEST_F(PictureOps, ResamplingKeepsAUniformColourAndGivesTheAskedSize) {
  // The sizes cover growing, shrinking, single-pixel sides and one side left unchanged. A uniform
  // colour must come back exactly, even at the borders, where part of the filter's window lies
  // outside the source.
  const struct {
    int32_t width, height, newWidth, newHeight;
  } cases[] = {{7, 5, 13, 3}, {40, 40, 3, 3}, {1, 1, 9, 9}, {9, 9, 1, 1}, {300, 2, 1, 7}, {5, 5, 5, 12}};
  for (const auto& c : cases) {
    const Bytes colours = [&] {
      Bytes b;
      for (int i = 0; i < c.width * c.height; ++i) b.insert(b.end(), {40, 90, 210, 0, 0});
      return b;
    }();
    // ResampleRgbaShadow frees the buffer from EngineCopy, and Taken frees the one it returns, so
    // neither is released here.
    const Bytes out = Taken(ResampleRgbaShadow(EngineCopy(colours), c.width, c.height, c.newWidth, c.newHeight),
                            c.newWidth, c.newHeight);
    ASSERT_EQ(out.size(), static_cast<size_t>(c.newWidth) * c.newHeight * 5);
    for (size_t i = 0; i < out.size(); i += 5) {
      ASSERT_EQ(Bytes(out.begin() + i, out.begin() + i + 5), (Bytes{40, 90, 210, 0, 0}))
          << c.width << "x" << c.height << " -> " << c.newWidth << "x" << c.newHeight << " at " << i / 5;
    }
  }
}

// The filter reproduces a ramp away from the borders; output i samples source position i / s.
TEST_F(PictureOps, ResamplingFollowsARampAtTheRightPositions) {
  const struct {
    int32_t width, newWidth;
    // The values must stay within a byte along the whole ramp; the highest is 20 + 6 x 29 = 194.
    double start, step;  // source value start + step x position
  } cases[] = {{10, 20, 10, 20}, {40, 10, 10, 4}, {30, 45, 20, 6}};
  for (const auto& c : cases) {
    Bytes colours;
    for (int x = 0; x < c.width; ++x) {
      const auto v = static_cast<uint8_t>(c.start + c.step * x);
      colours.insert(colours.end(), {v, v, v, 0, 0});
    }
    // The same ramp in columns exercises the vertical pass.
    for (bool columns : {false, true}) {
      const int32_t w = columns ? 1 : c.width, h = columns ? c.width : 1;
      const int32_t w2 = columns ? 1 : c.newWidth, h2 = columns ? c.newWidth : 1;
      const Bytes out = Taken(ResampleRgbaShadow(EngineCopy(colours), w, h, w2, h2), w2, h2);
      const double scale = static_cast<double>(c.newWidth) / c.width;
      // The filter reaches two source pixels to each side, and further when shrinking: from 40 to
      // 10 the scale is 0.25 and the reach 8.
      const double reach = scale < 1 ? 2 / scale : 2;
      for (int i = 0; i < c.newWidth; ++i) {
        const double u = i / scale;
        // Closer to a border than the reach, the window runs past the source and the ramp need not
        // hold. From 40 to 10, output 2 sits at source position 8, the first one checked, and must
        // be near 10 + 4 x 8 = 42.
        if (u < reach || u > c.width - 1 - reach) continue;
        EXPECT_NEAR(out[i * 5], c.start + c.step * u, 1.0) << c.width << " -> " << c.newWidth << " at " << i;
      }
    }
  }
}

TEST_F(PictureOps, ResizingWithoutFilterRepeatsNearestPixels) {
  // The source position is the new position times the old size over the new size, rounded down.
  // From 3 to 7 pixels, output 2 reads 6 / 7, position 0, and output 3 reads 9 / 7, position 1.
  const struct {
    int32_t width, height, newWidth, newHeight;
    Bytes pixels, want;
  } cases[] = {
      {2, 2, 4, 4, {2, 3, 4, 5}, {2, 2, 3, 3, 2, 2, 3, 3, 4, 4, 5, 5, 4, 4, 5, 5}},
      {3, 1, 7, 1, {2, 3, 4}, {2, 2, 2, 3, 3, 4, 4}},
      {5, 1, 2, 1, {2, 3, 4, 5, 6}, {2, 4}},
      {1, 3, 1, 2, {2, 3, 4}, {2, 3}},
  };
  for (const auto& c : cases) {
    Picture& p = Make(c.width, c.height, [&](int32_t x, int32_t y) { return c.pixels[y * c.width + x]; });
    p.Resize(c.newWidth, c.newHeight, false, false);
    EXPECT_EQ(p.block->width, c.newWidth);
    EXPECT_EQ(p.block->height, c.newHeight);
    EXPECT_EQ(PixelsOf(p), c.want) << c.width << "x" << c.height << " -> " << c.newWidth << "x" << c.newHeight;
  }
}

TEST_F(PictureOps, ResizedSidesStayWithinTheLimits) {
  // Zero and negative sides become 1 and large ones 32768. Each large side is paired with a side
  // that ends up as 1, which keeps the results small.
  const struct {
    int32_t width, height, wantWidth, wantHeight;
    bool filtered;
  } cases[] = {{0, -3, 1, 1, false}, {0, -3, 1, 1, true}, {40000, 1, 32768, 1, false}, {1, 1, 1, 1, true},
               {INT32_MIN, INT32_MAX, 1, 32768, false}};
  for (const auto& c : cases) {
    Picture& p = Make(30, 20, [](int32_t x, int32_t y) { return static_cast<uint8_t>(Red + (x + y) % 50); });
    p.Resize(c.width, c.height, c.filtered, true);
    EXPECT_EQ(p.block->width, c.wantWidth) << c.width;
    EXPECT_EQ(p.block->height, c.wantHeight) << c.height;
  }
}

// Left half transparent, right half shadow over a colour band: filtering blends only near the
// seams.
TEST_F(PictureOps, FilteredResizeKeepsTransparentAndShadowAreas) {
  for (bool dither : {false, true}) {
    Picture& p = Make(20, 10, [](int32_t x, int32_t y) { return static_cast<uint8_t>(x < 10 ? 0 : y < 5 ? 1 : Red); });
    p.Resize(40, 25, true, dither);
    ASSERT_EQ(p.block->width, 40);
    ASSERT_EQ(p.block->height, 25);
    // The upright seam lies at output column 20, and two source pixels of filter reach are four
    // output pixels, so columns below 16 and from 24 on are unmixed. Rows are scaled by 2.5: row 7
    // reads source row 2.8 and row 15 reads row 6, each at least two rows from the nearest row
    // across the seam between 4 and 5.
    for (int32_t y = 0; y < 25; ++y) {
      for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(At(p, x, y), 0) << x << "," << y;
      if (y < 8) {
        for (int32_t x = 24; x < 40; ++x) ASSERT_EQ(At(p, x, y), 1) << x << "," << y;
      }
      if (y > 14) {
        for (int32_t x = 24; x < 38; ++x) ASSERT_EQ(At(p, x, y), Red) << x << "," << y;
      }
    }
  }
}

// ---- Brightness ----

TEST_F(PictureOps, BrightnessFactorsActAsTheirLimitedMagnitude) {
  // Column 0 holds indexes 0 to 7, so transparent and shadow pixels take part; the other columns
  // reach up to 2 + 7 x 29 + 7 = 212.
  const auto source = [](int32_t x, int32_t y) { return static_cast<uint8_t>(x == 0 ? y : Red + 7 * x + y); };
  for (bool colour : {false, true}) {
    const struct {
      // The sign of a factor is dropped and its size capped at 1000, so both members of a pair
      // must give identical pixels.
      double factor, sameAs;
    } pairs[] = {{-2, 2}, {5000, 1000}, {-0.25, 0.25}, {-1e300, 1000}};
    for (const auto& c : pairs) {
      Picture& a = Make(30, 8, source);
      Picture& b = Make(30, 8, source);
      a.SetBrightness(c.factor, colour);
      b.SetBrightness(c.sameAs, colour);
      EXPECT_EQ(PixelsOf(a), PixelsOf(b)) << c.factor << " colour " << colour;
    }
    for (double unchanged : {1.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
      Picture& p = Make(30, 8, source);
      PictureBlock* own = p.block;
      const Bytes before = PixelsOf(p);
      Picture& copy = Shared(p);
      copy.SetBrightness(unchanged, colour);
      // A factor that changes nothing must return before the block is detached, so the copy still
      // shares it.
      EXPECT_EQ(copy.block, own) << unchanged;
      EXPECT_EQ(PixelsOf(copy), before) << unchanged;
    }
  }
}

TEST_F(PictureOps, BrightnessScalesColoursAndKeepsTransparencyAndShadow) {
  // Products are rounded, capped at 255 and matched to the nearest palette colour: 1000 x 92 ends
  // as White, while black stays black. Rounding matters for half of white: 128 is nearer to grey
  // 139, but 127 would lie 12 away from both 139 and 115.
  const struct {
    double factor;
    uint8_t index, want;
  } cases[] = {
      {0.0, Red, Black},       {0.0, White, Black},
      {2.0, Grey115, 213},     // 230 -> grey 231
      {0.5, White, 217},       // 127.5 rounds to 128 -> grey 139 (nearer than 115)
      {1000.0, Grey92, White}, {1000.0, Black, Black},
  };
  for (bool colour : {false, true}) {
    for (const auto& c : cases) {
      // The first two pixels are transparent and shadow, and must keep their indexes even at
      // factor 0, which turns the third one black.
      Picture& p = Make(3, 1, [&](int32_t x, int32_t) { return static_cast<uint8_t>(x == 0 ? 0 : x == 1 ? 1 : c.index); });
      p.SetBrightness(c.factor, colour);
      EXPECT_EQ(PixelsOf(p), (Bytes{0, 1, c.want})) << c.factor << " x " << int(c.index) << " colour " << colour;
    }
  }
}

// Through the colour form with dithering, a large area keeps the scaled mean colour.
TEST_F(PictureOps, BrightnessThroughColourKeepsTheMean) {
  Picture& p = Filled(50, 50, 22);  // base colour 3 (255, 166, 158) darkened to (175, 114, 108)
  p.SetBrightness(1.3, true);
  double red = 0, green = 0, blue = 0;
  for (uint8_t v : PixelsOf(p)) {
    red += RuntimePalette.colours[v].rgbRed;
    green += RuntimePalette.colours[v].rgbGreen;
    blue += RuntimePalette.colours[v].rgbBlue;
  }
  const RGBQUAD& c = RuntimePalette.colours[22];
  // The wanted means are 1.3 x 175 = 227.5, rounded to 228, then 148 and 140. 2500 is the 50 x 50
  // pixel count.
  EXPECT_NEAR(red / 2500, std::fmin(255, std::round(1.3 * c.rgbRed)), 4);
  EXPECT_NEAR(green / 2500, std::round(1.3 * c.rgbGreen), 4);
  EXPECT_NEAR(blue / 2500, std::round(1.3 * c.rgbBlue), 4);
}

// ---- Rotation ----

TEST_F(PictureOps, AnglesOfWholeTurnsAndUndefinedAnglesChangeNothing) {
  // Angles within 5e-5 of a whole turn count as no turn, and NaN and the infinities are ignored.
  // The block pointer must stay the same too, so no copy is made.
  const double angles[] = {0.0, 2 * Pi, -8 * Pi, 4 * Pi, -2 * Pi, 5e-5, -5e-5, 2 * Pi - 5e-5, 256 * Pi,
                           std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  for (double angle : angles) {
    for (bool smooth : {false, true}) {
      Picture& p = Make(5, 3, [](int32_t x, int32_t y) { return static_cast<uint8_t>(Red + x + 5 * y); });
      PictureBlock* own = p.block;
      const Bytes before = PixelsOf(p);
      p.Rotate(angle, smooth, true);
      EXPECT_EQ(p.block, own) << angle;
      EXPECT_EQ(PixelsOf(p), before) << angle;
    }
  }
}

TEST_F(PictureOps, QuarterAndHalfTurnsAreExact) {
  // 3 x 2, bottom row 2 3 4, top row 5 6 7.
  const struct {
    double angle;
    int32_t width, height;
    Bytes want;  // bottom-up
  } cases[] = {
      {Pi / 2, 2, 3, {5, 2, 6, 3, 7, 4}},           // the right column 4 7 becomes the top row 7 4
      {Pi / 2 + 5e-5, 2, 3, {5, 2, 6, 3, 7, 4}},
      {-3 * Pi / 2, 2, 3, {5, 2, 6, 3, 7, 4}},
      {3 * Pi / 2, 2, 3, {4, 7, 3, 6, 2, 5}},       // clockwise: the left column 2 5 becomes the top row
      {-Pi / 2, 2, 3, {4, 7, 3, 6, 2, 5}},
      {Pi, 3, 2, {7, 6, 5, 4, 3, 2}},
      {-Pi - 5e-5, 3, 2, {7, 6, 5, 4, 3, 2}},
  };
  for (const auto& c : cases) {
    Picture& p = Make(3, 2, [](int32_t x, int32_t y) { return static_cast<uint8_t>(2 + x + 3 * y); });
    // Smoothing and dithering are both on, yet the pixels must be moved unchanged: angles this
    // close to a quarter or half turn may not go through the filter. A half turn simply reverses
    // the pixel array.
    p.Rotate(c.angle, true, true);
    EXPECT_EQ(p.block->width, c.width) << c.angle;
    EXPECT_EQ(p.block->height, c.height) << c.angle;
    EXPECT_EQ(PixelsOf(p), c.want) << c.angle;
  }
}

TEST_F(PictureOps, FreeTurnSizes) {
  // A side is the turned rectangle's extent plus 0.4, rounded to the nearest whole number: 22.46
  // gives 22 and 15.86 gives 16. Only the magnitudes of sine and cosine count, so the mirrored
  // angles share one size, and a further quarter turn swaps width and height. The smooth path
  // turns a doubled picture and halves the result.
  const struct {
    int32_t width, height;
    double angle;
    bool smooth;
    int32_t wantWidth, wantHeight;
  } cases[] = {
      {10, 10, Pi / 4, false, 15, 15},   // r = 14.14: 14.14 cos 0 + 0.4
      {10, 10, Pi / 4, true, 15, 15},    // 20 x 20 gives 29 x 29, halved rounding up
      {10, 10, Pi / 4 - 8 * Pi, false, 15, 15},
      {20, 10, 0.3, false, 22, 16},      // 20 cos 0.3 + 10 sin 0.3 + 0.4 = 22.46; 20 sin 0.3 + 10 cos 0.3 + 0.4 = 15.86
      {20, 10, Pi - 0.3, false, 22, 16},
      {20, 10, Pi + 0.3, false, 22, 16},
      {20, 10, 2 * Pi - 0.3, false, 22, 16},
      {20, 10, Pi / 2 + 0.3, false, 16, 22},
      {1, 1, 1.0, false, 2, 2},          // 1.41 cos(1 - pi/4) + 0.4 = 1.78
  };
  for (const auto& c : cases) {
    Picture& p = Filled(c.width, c.height, Red);
    p.Rotate(c.angle, c.smooth, true);
    EXPECT_EQ(p.block->width, c.wantWidth) << c.width << "x" << c.height << " by " << c.angle;
    EXPECT_EQ(p.block->height, c.wantHeight) << c.width << "x" << c.height << " by " << c.angle;
  }
}

// Huge angles give a defined size and finish.
TEST_F(PictureOps, HugeAnglesFinish) {
  // Taking off one turn at a time would never end here: 1e300 minus 2 pi is still 1e300 in a
  // double. The diagonal of 12 x 7 is about 13.9, which bounds both sides whatever angle remains.
  for (double angle : {1e300, -1e300, 1e18, -1e18, -1e9 - 0.5}) {
    Picture& p = Filled(12, 7, Red);
    p.Rotate(angle, false, false);
    EXPECT_GE(p.block->width, 1) << angle;
    EXPECT_LE(p.block->width, 15) << angle;
    EXPECT_GE(p.block->height, 1) << angle;
    EXPECT_LE(p.block->height, 15) << angle;
  }
}

// A marked square turns about the centre counter-clockwise; the corners outside the source are
// transparent and the inside keeps its colour.
TEST_F(PictureOps, FreeTurnMovesPixelsAboutTheCentre) {
  // The angles fall in all four quadrants and avoid quarter turns, so the corners of the result
  // lie outside the turned source.
  for (double angle : {Pi / 6, 1.0, 2.5, 4.0, 5.5}) {
    // The mark is a 3 x 3 square centred on (32, 20), which is 12 pixels to the right of the
    // centre (20, 20).
    Picture& p = Make(41, 41, [](int32_t x, int32_t y) {
      return static_cast<uint8_t>(std::abs(x - 32) <= 1 && std::abs(y - 20) <= 1 ? White : Red);
    });
    p.Rotate(angle, false, false);
    const int32_t w = p.block->width, h = p.block->height;
    EXPECT_EQ(At(p, 0, 0), 0);
    EXPECT_EQ(At(p, w - 1, h - 1), 0);
    EXPECT_EQ(At(p, w / 2, h / 2), Red);
    double sumX = 0, sumY = 0;
    int marked = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (At(p, x, y) == White) {
          sumX += x;
          sumY += y;
          ++marked;
        }
    // Picking nearest pixels may drop or repeat some of the nine marked ones, so the test asks for
    // at least six and compares their mean position. As rows run upwards, a positive sine moves
    // the mark up, which makes the turn counter-clockwise.
    ASSERT_GE(marked, 6) << angle;
    EXPECT_NEAR(sumX / marked, w / 2 + 12 * std::cos(angle), 0.5) << angle;
    EXPECT_NEAR(sumY / marked, h / 2 + 12 * std::sin(angle), 0.5) << angle;
  }
}

TEST_F(PictureOps, SmoothTurnKeepsColourShadowAndTransparency) {
  Picture& p = Make(30, 30, [](int32_t x, int32_t) { return static_cast<uint8_t>(x < 15 ? 1 : Red); });
  p.Rotate(0.4, true, true);
  const int32_t w = p.block->width, h = p.block->height;
  EXPECT_EQ(At(p, 0, 0), 0);
  EXPECT_EQ(At(p, w - 1, 0), 0);
  // Inside, away from the seam: shadow on the left of the centre, red on the right.
  EXPECT_EQ(At(p, w / 2 - 6, h / 2), 1);
  // The seam passes through the centre, tilted by 0.4. A point 6 pixels to the side is therefore 6
  // x cos 0.4 = 5.5 pixels from it, far enough to stay unblended.
  EXPECT_EQ(At(p, w / 2 + 6, h / 2), Red);
}

// ---- Results for the end-to-end model (tests/e2e/test_picture_ops.py) ----

namespace {

void Append32(Bytes& out, int32_t v) {
  // Writes the low byte first, whatever the byte order of the machine.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// int32 width, int32 height, the pixels bottom-up.
Bytes PictureFile(const Picture& p) {
  Bytes out;
  Append32(out, p.block->width);
  Append32(out, p.block->height);
  const Bytes pixels = PixelsOf(p);
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

// Pixels of many values, zeros among them, from a small generator.
uint8_t Scrambled(uint32_t& seed, bool withZeros) {
  // The seed belongs to the caller and advances on each call, wrapping at 32 bits, so the order of
  // calls decides the contents. The value comes from bits 16 to 23 because the lowest bits of such
  // a generator repeat quickly.
  seed = seed * 1103515245u + 12345u;
  const uint32_t v = (seed >> 16) % 256;
  if (withZeros && v % 5 == 0) return 0;
  // Multiples of 3 are folded into 0 to 7, which makes small indexes frequent. A 0 can therefore
  // appear without withZeros too: 24 is a multiple of 3, and 24 % 8 = 0.
  return static_cast<uint8_t>(v % 3 == 0 ? v % 8 : v);
}

}  // namespace

// Writes NAME.in (and NAME.mask, NAME.icon, NAME.map), NAME.out and cases.txt ("NAME op a b"
// per line) into the folder KALVO_PICTURE_FOLDER names.
TEST_F(PictureOps, WriteResultsForTheModel) {
  const char* folderName = std::getenv("KALVO_PICTURE_FOLDER");
  // Without the folder there is nowhere to write, so an ordinary run skips this test.
  if (!folderName) GTEST_SKIP() << "run by tests/e2e/test_picture_ops.py";
  const std::string folder = std::string(folderName) + "\\";
  std::string manifest;
  // One seed feeds all the cases in turn, so adding or moving a case changes the input pixels of
  // those after it.
  uint32_t seed = 7;
  int number = 0;
  // Gives the case the next number, adds its line to the manifest and writes the result. It
  // returns the path without an extension, so that the caller can store the inputs beside it under
  // the same name.
  const auto writeCase = [&](const char* op, int a, int b, const Picture& result) {
    const std::string name = "case" + std::to_string(number++);
    manifest += name + " " + op + " " + std::to_string(a) + " " + std::to_string(b) + "\n";
    WriteWholeFile(folder + name + ".out", PictureFile(result));
    return folder + name;
  };
  const auto scrambled = [&](int32_t w, int32_t h) -> Picture& {
    return Make(w, h, [&](int32_t, int32_t) { return Scrambled(seed, true); });
  };

  const int32_t sizes[][2] = {{1, 1}, {5, 3}, {4, 6}, {7, 1}, {1, 8}, {32, 32}};
  for (const auto& size : sizes) {
    for (const char* op : {"mirror_h", "mirror_v"}) {
      Picture& p = scrambled(size[0], size[1]);
      // The input is saved before the operation, which changes p in place.
      const Bytes input = PictureFile(p);
      // Character 7 is the last one of mirror_h and mirror_v and tells them apart.
      if (op[7] == 'h') p.MirrorHorizontal(); else p.MirrorVertical();
      WriteWholeFile(writeCase(op, 0, 0, p) + ".in", input);
    }
  }
  // Against the 6 x 5 picture the masks are smaller, equal, larger, and larger in just one
  // direction.
  const int32_t masks[][2] = {{1, 1}, {3, 2}, {6, 5}, {9, 8}, {2, 9}, {9, 1}};
  for (const auto& size : masks) {
    Picture& p = Make(6, 5, [&](int32_t, int32_t) { return Scrambled(seed, false); });
    Picture& mask = scrambled(size[0], size[1]);
    const Bytes input = PictureFile(p);
    p.ApplyMask(mask);
    const std::string name = writeCase("mask", 0, 0, p);
    WriteWholeFile(name + ".in", input);
    WriteWholeFile(name + ".mask", PictureFile(mask));
  }
  // The pairs include 0 on either side, two equal colours, and 255, which lies beyond the
  // palette's 224 colours.
  const int colourPairs[][2] = {{0, 5}, {5, 0}, {3, 3}, {2, 200}, {255, 7}, {100, 101}};
  for (const auto& pair : colourPairs) {
    for (const char* op : {"swap", "replace"}) {
      Picture& p = Make(9, 7, [&](int32_t, int32_t) { return Scrambled(seed, true); });
      const Bytes input = PictureFile(p);
      if (op[0] == 's')
        p.SwapColours(static_cast<uint8_t>(pair[0]), static_cast<uint8_t>(pair[1]));
      else
        p.ReplaceColour(static_cast<uint8_t>(pair[0]), static_cast<uint8_t>(pair[1]));
      WriteWholeFile(writeCase(op, pair[0], pair[1], p) + ".in", input);
    }
  }
  // Icons of the map: cell i filled from its own generator; some cells keep the empty icon.
  const auto iconPixels = [&](Icon& icon) {
    // The icon needs pixels of its own before they are written. The returned copy is what goes
    // into the input file.
    icon.DetachBlank();
    for (int i = 0; i < IconPixelCount; ++i) icon.block->pixels[i] = Scrambled(seed, true);
    return Bytes(icon.block->pixels, icon.block->pixels + IconPixelCount);
  };
  {
    Icon icon;
    icon.InitEmpty();
    const Bytes pixels = iconPixels(icon);
    Picture& p = Filled(3, 3, Red);
    p.SetFromIcon(icon);
    WriteWholeFile(writeCase("icon", 0, 0, p) + ".icon", pixels);
    icon.Release();
  }
  const int32_t maps[][2] = {{1, 1}, {3, 2}, {2, 3}};
  for (const auto& size : maps) {
    Map map;
    map.InitSize(size[0], size[1]);
    Bytes file;
    Append32(file, size[0]);
    Append32(file, size[1]);
    for (int32_t i = 0; i < size[0] * size[1]; ++i) {
      // Cell 3 of the two larger maps keeps its empty icon, which the file records as zeros; no
      // pixels are drawn for it, so the seed does not advance.
      const Bytes pixels = i % 4 == 3 ? Bytes(IconPixelCount, 0) : iconPixels(map.block->cells[i].icon);
      file.insert(file.end(), pixels.begin(), pixels.end());
    }
    Picture& p = Filled(2, 2, Red);
    p.SetFromMap(map);
    WriteWholeFile(writeCase("map", 0, 0, p) + ".map", file);
    map.Release();
  }
  // The manifest comes last, once the files that it names have been written.
  WriteWholeFile(folder + "cases.txt", Bytes(manifest.begin(), manifest.end()));
}
