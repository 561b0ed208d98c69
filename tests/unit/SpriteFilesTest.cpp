/*
 * Checks that sprites survive a trip through their file format and that the loader refuses bad
 * input. Tests save sprites with a known pixel pattern to one temporary file and load the bytes
 * back, or feed the loader bytes that were built by hand, patched, cut short or mutated. File
 * names, positions and the error flag are global, so the fixture resets them before a save or load
 * and leaves the outcome for the test to read. A refused load has to set FileErrorFlag to 1 and
 * leave ReadPosition and the sprite's block as they were.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "tests/unit/TestFiles.h"
#include "runtime/Palette.h"
#include "values/BinaryFile.h"
#include "values/PackCodec.h"
#include "values/Sprite.h"
#include "values/SpriteFile.h"

namespace {

// Tests fill this by position, so the field order matters: {4, 2, 2, 16, 8, 110, -5, 3.5} means 4
// phases, 2 directions, 2 resting phases, 16 x 8 pixels, delay 110, layer -5 and 3.5 steps per
// tile.
struct SpriteShape {
  int32_t phases, directions, resting, width, height, delay, layer;
  double steps;
};

// Pixel i of picture k: every runtime palette index shows up, the keys included.
uint8_t PatternPixel(int64_t k, int64_t i) { return static_cast<uint8_t>((i * 7 + k * 31 + (i >> 4)) % 224); }

// The picture number k shifts the pattern by 31, so swapped pictures show up in a comparison:
// pixel 0 is 0 in picture 0 and 31 in picture 1.
void FillPicture(Picture& picture, int32_t width, int32_t height, int64_t k) {
  picture.Recreate(width, height);
  const int64_t n = static_cast<int64_t>(width) * height;
  for (int64_t i = 0; i < n; ++i) picture.block->pixels[i] = PatternPixel(k, i);
}

// InitSize has to come first because it supplies the block that the other lines write to. The
// caller releases the sprite.
void MakeSprite(Sprite& sprite, const SpriteShape& shape) {
  sprite.InitSize(shape.phases, shape.directions);
  SpriteBlock* block = sprite.block;
  block->restingPhases = shape.resting;
  block->phaseDelay = shape.delay;
  block->layer = shape.layer;
  block->stepsPerTile = shape.steps;
  for (int64_t k = 0; k < SpritePictureCount(block); ++k) FillPicture(block->pictures[k], shape.width, shape.height, k);
}

// Copies bytes instead of casting the pointer because fields need not be aligned: the double at
// offset 28 is not on a multiple of 8. The caller keeps at + sizeof value within the buffer.
template <class T>
void Put(Bytes& bytes, size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}
template <class T>
T Get(const Bytes& bytes, size_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// A file of the format by hand: raw or packed pixels of `pixels`, palette `colours`.
Bytes BuildFile(const SpriteShape& shape, const Bytes& palette, const Bytes& pixels, bool packed) {
  // The fields below fill bytes 0 to 39 and the palette follows them. With 4 bytes a colour, the
  // 224 colours of a saved file end at 40 + 896 = 936, which is where the tests find the packed
  // byte count.
  Bytes file(SpriteFileHeaderSize + palette.size(), 0);
  std::memcpy(file.data(), "KSPR", 4);
  std::copy(palette.begin(), palette.end(), file.begin() + SpriteFileHeaderSize);
  Put<int32_t>(file, 4, shape.phases);
  Put<int32_t>(file, 8, shape.directions);
  Put<int32_t>(file, 12, shape.resting);
  Put<uint16_t>(file, 16, static_cast<uint16_t>(shape.width));
  Put<uint16_t>(file, 18, static_cast<uint16_t>(shape.height));
  Put<int32_t>(file, 20, shape.delay);
  Put<int32_t>(file, 24, shape.layer);
  Put<double>(file, 28, shape.steps);
  Put<int16_t>(file, 36, static_cast<int16_t>(palette.size() / 4));
  Put<int16_t>(file, 38, packed ? 1 : 0);
  // Raw pixels follow the palette directly, without a byte count in front; only the packed form
  // carries one.
  if (!packed) {
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
  }
  // The buffer is sized for the worst case, so only the first n bytes that Compress reports go
  // into the file.
  Bytes stream(static_cast<size_t>(PackCodec::MaxPackedSize(static_cast<int64_t>(pixels.size()))));
  int64_t n = PackCodec::Compress(stream.data(), static_cast<int64_t>(stream.size()), pixels.data(),
                                  static_cast<int64_t>(pixels.size()), shape.width);
  Bytes count(4);
  Put<int32_t>(count, 0, static_cast<int32_t>(n));
  file.insert(file.end(), count.begin(), count.end());
  file.insert(file.end(), stream.begin(), stream.begin() + n);
  return file;
}

// All tests share one path and the global file state, so a test must finish one save or load
// before it starts the next.
class SpriteFiles : public testing::Test {
 protected:
  // Loading translates file colours to runtime palette indices, so the palette has to exist before
  // the first test runs.
  static void SetUpTestSuite() { ASSERT_TRUE(InitPalette()); }

  // GetTempPathA ends its result with a backslash, so the name can be appended directly. The
  // process id keeps test runs in parallel processes from sharing a file.
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    path = std::string(temp) + "kalvo-spr-" + std::to_string(GetCurrentProcessId()) + ".spr";
    ResetFiles();
  }
  void TearDown() override {
    // Closes the handles first, since Windows can refuse to delete a file that is still open.
    ResetFiles();
    DeleteFileA(path.c_str());
  }
  // Leaves the error flag at 0, so a 1 seen after a save or load was set by that call.
  static void ResetFiles() {
    BinaryFile::CloseAll();
    ReadFileName.SetEmpty();
    WriteFileName.SetEmpty();
    ReadPosition = 0;
    WritePosition = 0;
    FileErrorFlag = 0;
  }
  Bytes SaveToFile(Sprite& sprite) {
    ResetFiles();
    // An older, longer file would otherwise leave its tail behind the new data and spoil the size
    // checks.
    DeleteFileA(path.c_str());
    WriteFileName.AssignChars(path.c_str());
    sprite.Save();
    // Closing comes before the read so that the whole file is on hand. The error flag is not reset
    // here, so a test can still check it.
    BinaryFile::CloseAll();
    return ReadWholeFile(path);
  }
  // Loads the bytes placed behind `lead` filler bytes, from ReadPosition = lead.
  bool LoadFrom(const Bytes& bytes, Sprite& sprite, int32_t lead = 0) {
    ResetFiles();
    // A loader that started at byte 0 instead of ReadPosition would meet filler where the magic
    // belongs.
    Bytes file(static_cast<size_t>(lead), 0x5A);
    file.insert(file.end(), bytes.begin(), bytes.end());
    WriteWholeFile(path, file);
    ReadFileName.AssignChars(path.c_str());
    ReadPosition = lead;
    bool loaded = sprite.Load();
    BinaryFile::CloseAll();
    return loaded;
  }
  std::string path;
};

// The counts and sizes use ASSERT because the loop and memcmp below rely on them: with fewer
// pictures or pixels in b they would read past its end. A failed ASSERT leaves this helper only,
// not the calling test.
void ExpectSameBlock(const SpriteBlock* a, const SpriteBlock* b) {
  ASSERT_EQ(a->phases, b->phases);
  ASSERT_EQ(a->directions, b->directions);
  EXPECT_EQ(a->restingPhases, b->restingPhases);
  EXPECT_EQ(a->phaseDelay, b->phaseDelay);
  EXPECT_EQ(a->layer, b->layer);
  EXPECT_EQ(a->stepsPerTile, b->stepsPerTile);
  for (int64_t k = 0; k < SpritePictureCount(a); ++k) {
    const PictureBlock* p = a->pictures[k].block;
    const PictureBlock* q = b->pictures[k].block;
    ASSERT_EQ(p->width, q->width) << "picture " << k;
    ASSERT_EQ(p->height, q->height) << "picture " << k;
    ASSERT_EQ(std::memcmp(p->pixels, q->pixels, static_cast<size_t>(PixelCount(p))), 0) << "picture " << k;
  }
}

}  // namespace

TEST_F(SpriteFiles, SavedSpritesReadBackIdentically) {
  // The shapes sit on the edges of the format: a single pixel, odd widths, the longest delay of
  // 3600000, the top speed of 1000000, extreme layers, and 1025 phases with 1 resting, which makes
  // 1024 walking phases.
  const SpriteShape shapes[] = {
      {1, 1, 1, 1, 1, 0, 0, 0.0},           {4, 2, 2, 16, 8, 110, -5, 3.5},
      {3, 4, 1, 33, 7, 55, 1000, 8.0},      {2, 1, 2, 300, 2, 3600000, INT32_MIN, 1000000.0},
      {1025, 1, 1, 2, 1, 1, INT32_MAX, 0.25}, {5, 3, 5, 32, 32, 22, 7, 1e-9},
  };
  for (const SpriteShape& shape : shapes) {
    SCOPED_TRACE(testing::Message() << shape.phases << "x" << shape.directions << " " << shape.width << "x"
                                    << shape.height);
    Sprite original;
    MakeSprite(original, shape);
    Bytes file = SaveToFile(original);
    // Guards the reads at fixed offsets below, which would run past the end of a shorter file.
    ASSERT_GE(file.size(), static_cast<size_t>(SpriteFileSavedHeadSize));
    EXPECT_EQ(std::memcmp(file.data(), "KSPR", 4), 0);
    EXPECT_EQ(Get<int16_t>(file, 36), 224);
    EXPECT_EQ(Get<int16_t>(file, 38), 1);
    EXPECT_EQ(file.size(), SpriteFileSavedHeadSize + static_cast<size_t>(Get<int32_t>(file, 936)));
    EXPECT_EQ(FileErrorFlag, 0);

    Sprite loaded;
    loaded.InitDefault();
    ASSERT_TRUE(LoadFrom(file, loaded, 3));
    EXPECT_EQ(FileErrorFlag, 0);
    // The position ends right behind the sprite, so further data in the same file could be read
    // from there.
    EXPECT_EQ(ReadPosition, 3 + static_cast<int32_t>(file.size()));
    ExpectSameBlock(original.block, loaded.block);
    loaded.Release();
    original.Release();
  }
}

// Load replaces the block only; position, phase, direction, visibility and a pending request
// belong to the variable. The values set here differ from a fresh sprite's, such as requestedPhase
// 0 instead of -1, so a reset would be noticed.
TEST_F(SpriteFiles, LoadKeepsTheVariableState) {
  Sprite original;
  MakeSprite(original, {2, 2, 1, 4, 4, 55, 3, 8.0});
  Bytes file = SaveToFile(original);
  Sprite target;
  target.InitDefault();
  target.currentX = 2.5;
  target.pixelX = 80;
  target.phase = 1;
  target.direction = 1;
  target.visible = 1;
  target.requestedPhase = 0;
  ASSERT_TRUE(LoadFrom(file, target));
  EXPECT_EQ(target.currentX, 2.5);
  EXPECT_EQ(target.pixelX, 80);
  EXPECT_EQ(target.phase, 1);
  EXPECT_EQ(target.direction, 1);
  EXPECT_EQ(target.visible, 1);
  EXPECT_EQ(target.requestedPhase, 0);
  EXPECT_EQ(target.block->phases, 2);
  target.Release();
  original.Release();
}

TEST_F(SpriteFiles, PicturesOfOtherSizesAreFittedToTheFirst) {
  Sprite original;
  MakeSprite(original, {2, 1, 1, 4, 3, 55, 0, 8.0});
  FillPicture(original.block->pictures[1], 2, 5, 9);  // narrower and taller than the first
  Bytes file = SaveToFile(original);
  Sprite loaded;
  loaded.InitDefault();
  ASSERT_TRUE(LoadFrom(file, loaded));
  const PictureBlock* fitted = loaded.block->pictures[1].block;
  ASSERT_EQ(fitted->width, 4);
  ASSERT_EQ(fitted->height, 3);
  // The header holds one width and height, so the 2 x 5 picture is cropped and padded to 4 x 3.
  // Columns 0 and 1 keep their pixels, columns 2 and 3 become 0, and rows 3 and 4 are dropped.
  // Pixel (1, 2) comes from source index 2 * 2 + 1 = 5.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(fitted->pixels[y * 4 + x], x < 2 ? PatternPixel(9, y * 2 + x) : 0) << x << "," << y;
  loaded.Release();
  original.Release();
}

TEST_F(SpriteFiles, PaletteKeysFollowTheColourCount) {
  struct Case {
    int32_t colours;
    uint8_t colourOneIndex;  // what pixel value 1 becomes
  };
  // A 16-colour file keeps its colour 1 (pure green); from 224 colours on it is the shadow.
  const uint8_t green = ColourCubeIndex(0, 255, 0);
  // 223 and 224 stand on both sides of the limit where index 1 changes its meaning.
  const Case cases[] = {{16, green}, {223, green}, {224, ShadowIndex}, {256, ShadowIndex}};
  for (const Case& c : cases) {
    // Each colour takes 4 bytes in the order blue, green, red and a fourth that stays 0 here, so
    // colour 2 has its red at byte 8 + 2.
    Bytes palette(static_cast<size_t>(4 * c.colours), 0);
    palette[0] = 255;  // colour 0: blue, replaced by the transparent key
    palette[4 + 1] = 255;  // colour 1: green
    palette[8 + 2] = 255;  // colour 2: red
    const SpriteShape shape{1, 1, 1, 3, 1, 55, 0, 8.0};
    // Raw and packed pixels must go through the same colour translation.
    for (bool packed : {false, true}) {
      Sprite sprite;
      sprite.InitDefault();
      ASSERT_TRUE(LoadFrom(BuildFile(shape, palette, {0, 1, 2}, packed), sprite)) << c.colours;
      const uint8_t* pixels = sprite.block->pictures[0].block->pixels;
      EXPECT_EQ(pixels[0], TransparentIndex) << c.colours;
      EXPECT_EQ(pixels[1], c.colourOneIndex) << c.colours;
      EXPECT_EQ(pixels[2], ColourCubeIndex(255, 0, 0)) << c.colours;
      sprite.Release();
    }
  }
}

// Each entry spoils one field of a valid file, so a refusal can be traced to that field. The
// values lie just outside a limit where there is one, such as 5 resting phases on a 4-phase
// sprite.
TEST_F(SpriteFiles, DamagedHeadersAndCountsAreRefused) {
  Sprite original;
  MakeSprite(original, {4, 2, 2, 8, 8, 55, 0, 8.0});
  const Bytes valid = SaveToFile(original);
  struct Damage {
    const char* what;
    size_t at;
    int32_t size;  // 2, 4 or 8 (a double)
    double value;
  };
  const Damage damages[] = {
      {"magic", 0, 4, 0x5250534C},
      {"resting above phases", 12, 4, 5},
      {"no resting phase", 12, 4, 0},
      {"no directions", 8, 4, 0},
      {"too many directions", 8, 4, 1025},
      {"no phases", 4, 4, 0},
      {"too many phases", 4, 4, 2049},
      {"zero width", 16, 2, 0},
      {"width above 32768", 16, 2, 32769},
      {"zero height", 18, 2, 0},
      {"negative delay", 20, 4, -1},
      {"delay above an hour", 20, 4, 3600001},
      {"negative speed", 28, 8, -0.5},
      {"speed above a million", 28, 8, 1000000.5},
      {"speed NaN", 28, 8, NAN},
      {"nine colours", 36, 2, 9},
      {"257 colours", 36, 2, 257},
      {"packing 2", 38, 2, 2},
      {"byte count negative", 936, 4, -1},
      {"byte count zero", 936, 4, 0},
      {"byte count beyond the file", 936, 4, 0x7FFFFFF0},
      {"byte count one beyond the file", 936, 4, -2},  // filled in below
      {"byte count too small for the pixels", 936, 4, 2},
  };
  for (const Damage& d : damages) {
    Bytes file = valid;
    double value = d.value;
    // The packed length depends on the pixels, so this value is worked out from the file: its size
    // less the head is the true count, and one more asks for a byte that is not there.
    if (std::strcmp(d.what, "byte count one beyond the file") == 0)
      value = static_cast<double>(file.size() - SpriteFileSavedHeadSize + 1);
    // Goes through int32_t because 32769 does not fit int16_t and converting such a double
    // directly is undefined. The low 16 bits are kept, and read as unsigned they are 32769 again.
    if (d.size == 2) Put<int16_t>(file, d.at, static_cast<int16_t>(static_cast<int32_t>(value)));
    if (d.size == 4) Put<int32_t>(file, d.at, static_cast<int32_t>(value));
    if (d.size == 8) Put<double>(file, d.at, value);
    Sprite sprite;
    sprite.InitDefault();
    EXPECT_FALSE(LoadFrom(file, sprite, 5)) << d.what;
    EXPECT_EQ(FileErrorFlag, 1) << d.what;
    EXPECT_EQ(ReadPosition, 5) << d.what;
    EXPECT_EQ(sprite.block, &DefaultSpriteBlock) << d.what;
    sprite.Release();
  }
  // More walking phases than 1024.
  Bytes palette(4 * 16, 0);
  Sprite sprite;
  sprite.InitDefault();
  // The pixel data matches the phase count in both files, so only the phase limit can decide: 1026
  // - 1 = 1025 walking phases are refused and 1024 load. The refused load leaves the sprite on its
  // default block, so it can be used again.
  EXPECT_FALSE(LoadFrom(BuildFile({1026, 1, 1, 1, 1, 0, 0, 0.0}, palette, Bytes(1026, 3), false), sprite));
  EXPECT_TRUE(LoadFrom(BuildFile({1025, 1, 1, 1, 1, 0, 0, 0.0}, palette, Bytes(1025, 3), false), sprite));
  sprite.Release();
  original.Release();
}

TEST_F(SpriteFiles, ShortFilesAreRefused) {
  Sprite original;
  MakeSprite(original, {1, 1, 1, 4, 4, 55, 0, 8.0});
  const Bytes valid = SaveToFile(original);
  Bytes palette(4 * 16, 0);
  const Bytes raw = BuildFile({1, 1, 1, 4, 4, 55, 0, 8.0}, palette, Bytes(16, 2), false);
  for (const Bytes* whole : {&valid, &raw}) {
    // The cuts fall at an empty file, inside the header, one byte before its end, right after it
    // with no palette, and one byte short of the whole.
    for (size_t length : {size_t{0}, size_t{12}, size_t{39}, size_t{40}, whole->size() - 1}) {
      Bytes file(whole->begin(), whole->begin() + length);
      Sprite sprite;
      sprite.InitDefault();
      EXPECT_FALSE(LoadFrom(file, sprite, 2)) << length;
      EXPECT_EQ(FileErrorFlag, 1) << length;
      EXPECT_EQ(ReadPosition, 2) << length;
      EXPECT_EQ(sprite.block, &DefaultSpriteBlock) << length;
      sprite.Release();
    }
  }
  original.Release();
}

// Many mutations of valid files: each load either refuses (flag set, nothing changed) or gives
// a block within the format's ranges. None may crash or run away.
TEST_F(SpriteFiles, MutatedFilesNeverCrash) {
  Sprite a, b;
  MakeSprite(a, {3, 2, 2, 12, 9, 55, 0, 8.0});
  MakeSprite(b, {1, 1, 1, 40, 3, 0, 0, 0.0});
  const Bytes seeds[] = {SaveToFile(a), SaveToFile(b),
                         BuildFile({2, 2, 1, 5, 5, 55, 0, 8.0}, Bytes(4 * 20, 7), Bytes(100, 9), false)};
  // A fixed seed repeats the same edits on each run, so the round number in a failure message is
  // enough to reproduce it.
  uint32_t state = 12345;
  auto next = [&state]() {
    state = state * 1103515245u + 12345u;
    // Drops the low 8 bits, which repeat after short periods in a generator of this kind.
    return state >> 8;
  };
  int32_t refused = 0;
  for (int32_t round = 0; round < 400; ++round) {
    Bytes file = seeds[round % 3];
    const uint32_t edits = 1 + next() % 6;
    for (uint32_t e = 0; e < edits; ++e) {
      // Kinds 0 to 3, half of the edits on average, aim at the first 48 bytes; the others aim
      // anywhere, and kind 7 cuts the file instead.
      uint32_t kind = next() % 8;
      size_t at = next() % (kind < 4 ? 48 : file.size());  // the header most often
      // The new length is at least 1, so the modulo by file.size() never divides by zero. The
      // bound check below matters after a cut, when an offset up to 47 may lie past the end.
      if (kind == 7 && file.size() > 1) file.resize(1 + next() % file.size());
      else if (at < file.size()) file[at] = static_cast<uint8_t>(next());
    }
    Sprite sprite;
    sprite.InitDefault();
    bool loaded = LoadFrom(file, sprite, 1);
    if (!loaded) {
      ++refused;
      ASSERT_EQ(FileErrorFlag, 1) << round;
      ASSERT_EQ(ReadPosition, 1) << round;
      ASSERT_EQ(sprite.block, &DefaultSpriteBlock) << round;
    } else {
      // Changed pixels or colours can still make a valid file, so a successful load is fine as
      // long as the block keeps to the ranges.
      const SpriteBlock* block = sprite.block;
      ASSERT_TRUE(block->phases >= 1 && block->phases <= 2048) << round;
      ASSERT_TRUE(block->restingPhases >= 1 && block->restingPhases <= block->phases) << round;
      ASSERT_TRUE(block->stepsPerTile >= 0 && block->stepsPerTile <= 1000000.0) << round;
      ASSERT_LE(ReadPosition, 1 + static_cast<int32_t>(file.size())) << round;
    }
    sprite.Release();
  }
  // Without any refusal the branch above would have checked nothing.
  EXPECT_GT(refused, 0);
  a.Release();
  b.Release();
}

TEST(SpriteValue, BlocksChangeAndTheStateStays) {
  Sprite a, b;
  MakeSprite(a, {3, 2, 1, 2, 2, 55, 0, 8.0});
  b.InitSize(0, -4);  // sizes below 1 become 1
  EXPECT_EQ(b.block->phases, 1);
  EXPECT_EQ(b.block->directions, 1);
  EXPECT_EQ(b.block->restingPhases, 1);
  EXPECT_EQ(b.block->phaseDelay, 55);
  EXPECT_EQ(b.block->layer, 1000);
  EXPECT_EQ(b.block->stepsPerTile, 8.0);
  EXPECT_EQ(b.requestedPhase, -1);
  EXPECT_EQ(b.statusValue, -1.0);
  b.currentX = 4.5;
  b.pixelX = 144;
  b.phase = 2;
  b.direction = 1;
  // Shares a's block instead of copying it, so both sprites point to the same one and its count
  // rises to 2. The position, phase and direction of b stay.
  b.AssignBlock(a);
  EXPECT_EQ(b.block, a.block);
  EXPECT_EQ(a.block->count, 2);
  EXPECT_EQ(b.currentX, 4.5);
  EXPECT_EQ(b.pixelX, 144);
  EXPECT_EQ(b.phase, 2);
  EXPECT_EQ(b.direction, 1);
  // Phase 2 of direction 1 is picture 2 + 3 x 1.
  EXPECT_EQ(&b.GetCurrentPicture(), &a.block->pictures[5]);
  b.phase = 3;  // outside the block: the first picture
  EXPECT_EQ(&b.GetCurrentPicture(), &a.block->pictures[0]);
  // Gives b a block of its own with 2 x 2 = 4 pictures and drops its share of a's block, whose
  // count returns to 1.
  b.Recreate(2, 2);
  EXPECT_EQ(a.block->count, 1);
  EXPECT_EQ(SpritePictureCount(b.block), 4);
  EXPECT_EQ(b.currentX, 4.5);
  b.SetDefault();
  EXPECT_EQ(b.block, &DefaultSpriteBlock);
  b.Release();
  a.Release();
}
