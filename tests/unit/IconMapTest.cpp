/*
 * Checks icon and map values with their lists, the reading and writing of ICO files, and the icon
 * and cursor handles made from icons. Values share blocks by reference count, so many tests
 * compare counts to find a reference lost or kept too long. The ICO tests build files in memory,
 * write them to the temp folder and load them through the global read file name and position.
 * Pixels are one palette index each in 32 x 32 blocks with the bottom row first, and the ICO tests
 * need InitPalette to have run.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/unit/TestFiles.h"
#include "runtime/Palette.h"
#include "values/BinaryFile.h"
#include "values/Icon.h"
#include "values/Map.h"
#include "values/PackCodec.h"
#include "values/Stores.h"

namespace {

// Runtime palette indexes of colours an imported palette can hold exactly.
constexpr uint8_t Red = 2, Yellow = 56, Green = 80, Blue = 134, White = 212, Black = 223;
// RGBQUAD stores blue, green, red and a reserved byte in that order, so red is {0, 0, 255, 0}.
const RGBQUAD RedQuad = {0, 0, 255, 0}, YellowQuad = {0, 255, 255, 0}, GreenQuad = {0, 255, 0, 0},
              BlueQuad = {255, 0, 0, 0}, WhiteQuad = {255, 255, 255, 0}, BlackQuad = {0, 0, 0, 0};

std::string TempPath(const char* name) {
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  // GetTempPathA returns a path that ends in a backslash, so the name follows directly.
  return std::string(folder) + name;
}

// The engine's read file becomes `path`, read from `position` on.
void ReadFrom(const std::string& path, int32_t position) {
  // Open files are closed before the name changes, since the name is assigned here without
  // SetReadFileName.
  BinaryFile::CloseAll();
  ReadFileName.AssignChars(path.c_str());
  ReadPosition = position;
  FileErrorFlag = 0;
}

void WriteTo(const std::string& path) {
  BinaryFile::CloseAll();
  // An old file is removed first; otherwise bytes behind the new end could stay and spoil the size
  // comparison.
  DeleteFileA(path.c_str());
  WriteFileName.AssignChars(path.c_str());
  WritePosition = 0;
  FileErrorFlag = 0;
}

// Stores the low byte first, as ICO files do. The buffer must already reach past `at + 1`, for
// nothing here grows it.
void PutWord(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutDword(Bytes& b, size_t at, uint32_t v) {
  PutWord(b, at, v);
  PutWord(b, at + 2, v >> 16);
}

// One image of an ICO file: palette indexes of the file (rows bottom-up) and the AND mask.
struct IcoImage {
  // A multiple of 8, so that a mask row of side / 8 bytes covers every column.
  uint8_t side;         // width and height in the directory
  uint8_t colourCount;  // 0 (256 colours) or 16
  // May hold fewer colours than the bit count allows; the remaining entries stay zero, which is
  // black.
  std::vector<RGBQUAD> colours;
  Bytes indexes;        // side x side
  // True sets the AND mask bit of the pixel, in the same order as `indexes`.
  std::vector<bool> masked;

  // Every index is 0 and the palette has the one colour, so a loaded icon shows by its fill which
  // image was read. Tests change single fields afterwards.
  static IcoImage Solid(uint8_t side, uint8_t colourCount, RGBQUAD colour) {
    IcoImage image{side, colourCount, {colour}, Bytes(side * side, 0), std::vector<bool>(side * side, false)};
    return image;
  }
  // Any count other than 0 gives 4 bits, so an image marked as 2 colours differs from a 16-colour
  // one only in its directory entry.
  int BitCount() const { return colourCount == 0 ? 8 : 4; }
  // Bitmap rows of the pixels and of the mask, each padded to 4 bytes.
  size_t PixelRowBytes() const { return (side * BitCount() / 8 + 3) & ~3u; }
  // A mask row of 16 pixels needs 2 bytes and takes 4; one of 48 pixels needs 6 and takes 8.
  size_t MaskRowBytes() const { return (side / 8 + 3) & ~3u; }
  // Header, full palette, pixels and mask. A 32 x 32 image has 40 + 64 + 512 + 128 = 744 bytes
  // with 16 colours and 40 + 1024 + 1024 + 128 = 2216 with 256.
  size_t Size() const {
    return 40 + (size_t{1} << BitCount()) * 4 + side * PixelRowBytes() + side * MaskRowBytes();
  }

  void AppendTo(Bytes& file) const {
    size_t at = file.size();
    // The new part is zero filled, which the code below relies on: it skips fields that are 0 and
    // combines pixels and mask bits with OR.
    file.resize(at + Size(), 0);
    PutDword(file, at, 40);
    PutDword(file, at + 4, side);
    // The bitmap header of an icon counts the rows of the pixels and of the mask together, hence
    // twice the side.
    PutDword(file, at + 8, 2u * side);
    PutWord(file, at + 12, 1);
    PutWord(file, at + 14, static_cast<uint32_t>(BitCount()));
    PutDword(file, at + 32, static_cast<uint32_t>(colours.size()));  // colours used: ignored by the reader
    size_t palette = at + 40;
    for (size_t i = 0; i < colours.size(); ++i) std::memcpy(&file[palette + 4 * i], &colours[i], 4);
    // The pixels start behind the full palette, however few colours were given.
    size_t pixels = palette + (size_t{1} << BitCount()) * 4;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        uint8_t v = indexes[y * side + x];
        uint8_t& byte = file[pixels + y * PixelRowBytes() + (BitCount() == 8 ? x : x / 2)];
        // With 4 bits, an even column goes to the high half of the byte and an odd one to the low
        // half: indexes 1 and 2 make 0x12.
        byte |= BitCount() == 8 ? v : x & 1 ? v : static_cast<uint8_t>(v << 4);
      }
    size_t mask = pixels + side * PixelRowBytes();
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        if (masked[y * side + x]) file[mask + y * MaskRowBytes() + x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));
  }
};

// An ICO file of the images in directory order, the images stored one after the other.
Bytes MakeIco(const std::vector<IcoImage>& images) {
  // A head of 6 bytes and one directory entry of 16 bytes for each image.
  Bytes file(6 + 16 * images.size(), 0);
  PutWord(file, 2, 1);
  PutWord(file, 4, static_cast<uint32_t>(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    size_t entry = 6 + 16 * i;
    file[entry] = images[i].side;
    file[entry + 1] = images[i].side;
    file[entry + 2] = images[i].colourCount;
    PutWord(file, entry + 4, 1);
    PutWord(file, entry + 6, static_cast<uint32_t>(images[i].BitCount()));
    PutDword(file, entry + 8, static_cast<uint32_t>(images[i].Size()));
    // The present file size is where the image will start, so this must run before AppendTo grows
    // the file. With two images the first offset is 6 + 2 * 16 = 38.
    PutDword(file, entry + 12, static_cast<uint32_t>(file.size()));
    images[i].AppendTo(file);
  }
  return file;
}

Bytes Filled(uint8_t value) { return Bytes(IconPixelCount, value); }

Bytes PixelsOf(Icon& icon) {
  // The block may still hold a packed stream, so it is unpacked before its pixels are copied.
  icon.Unpack();
  return Bytes(icon.block->pixels, icon.block->pixels + IconPixelCount);
}

// An icon with a block of its own holding `pixels`.
void InitWithPixels(Icon& icon, const Bytes& pixels) {
  icon.InitEmpty();
  // InitEmpty shares EmptyIconBlock; writing pixels without detaching first would change every
  // empty icon.
  icon.DetachBlank();
  std::memcpy(icon.block->pixels, pixels.data(), IconPixelCount);
}

// Keeps the palette for the whole suite and gives each test an empty icon. Files are closed before
// the temp file is deleted.
class IconFiles : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(InitPalette()); }
  static void TearDownTestSuite() {
    BinaryFile::CloseAll();
    DeletePalette();
  }
  void SetUp() override { icon.InitEmpty(); }
  void TearDown() override {
    icon.Release();
    BinaryFile::CloseAll();
    DeleteFileA(path.c_str());
  }

  // Writes `prefix` junk bytes, the file and `suffix` junk bytes, and reads an icon at the file.
  void Load(const Bytes& ico, size_t prefix = 0, size_t suffix = 0) {
    // Different junk before and behind the file shows a reader that counts offsets from the start
    // of the file instead of from the read position, or that runs past the images.
    Bytes file(prefix + ico.size() + suffix, 0x5A);
    std::fill_n(file.begin(), prefix, 0xA5);
    std::copy(ico.begin(), ico.end(), file.begin() + static_cast<ptrdiff_t>(prefix));
    BinaryFile::CloseAll();
    WriteWholeFile(path, file);
    ReadFrom(path, static_cast<int32_t>(prefix));
    icon.LoadIco();
  }

  std::string path = TempPath("kalvo-icon-test.ico");
  Icon icon;
};

}  // namespace

// ---- Values, sharing and lists ----

TEST(IconValue, SharingCountsAndEmptyBlock) {
  // Other values may hold the empty block too, so the test compares with the count at its start
  // and not with a fixed number.
  const int32_t emptyCount = EmptyIconBlock.count;
  Icon a, b;
  a.InitEmpty();
  EXPECT_EQ(a.block, &EmptyIconBlock);
  EXPECT_EQ(PixelsOf(a), Filled(0));
  InitWithPixels(b, Filled(Red));
  EXPECT_EQ(b.block->count, 1);
  // Only `a` still refers to the empty block, since `b` left it when it was detached.
  EXPECT_EQ(EmptyIconBlock.count, emptyCount + 1);

  a.Assign(b);
  EXPECT_EQ(a.block, b.block);
  EXPECT_EQ(b.block->count, 2);
  EXPECT_EQ(EmptyIconBlock.count, emptyCount);
  a.Assign(b);  // already shared: nothing changes
  EXPECT_EQ(b.block->count, 2);

  // DetachBlank leaves a shared block to its other owner, and keeps a unique one.
  a.DetachBlank();
  EXPECT_NE(a.block, b.block);
  EXPECT_EQ(a.block->count, 1);
  EXPECT_EQ(b.block->count, 1);
  EXPECT_EQ(PixelsOf(b), Filled(Red));
  IconBlock* own = a.block;
  a.DetachBlank();
  EXPECT_EQ(a.block, own);

  a.SetEmpty();
  EXPECT_EQ(a.block, &EmptyIconBlock);
  a.Release();
  b.Release();
  EXPECT_EQ(EmptyIconBlock.count, emptyCount);
}

TEST(IconValue, IconListReadsAndAppends) {
  IconList list;
  list.Init();
  // Any index outside the list reads as the shared empty icon; the list is still empty here, so
  // even 0 is outside.
  EXPECT_EQ(list.Get(0), &EmptyIcon);
  EXPECT_EQ(list.AddBlank(), 0);
  IconBlock* blank = list.items[0].block;
  EXPECT_EQ(blank->count, 1);
  EXPECT_EQ(blank->state, BlockStateUnpacked);
  EXPECT_EQ(list.Get(-1), &EmptyIcon);
  EXPECT_EQ(list.Get(1), &EmptyIcon);

  EXPECT_EQ(list.AddShared(blank), 1);
  EXPECT_EQ(list.AddCopyOf(0), 2);
  EXPECT_EQ(list.AddCopyOf(3), 3);  // the new slot itself: the empty icon
  // Items 0, 1 and 2 each hold one reference.
  EXPECT_EQ(blank->count, 3);
  EXPECT_EQ(list.items[3].block, &EmptyIconBlock);
  list.FreeAll();
  EXPECT_EQ(list.count, 0);
}

// A loader block: {int32 size, packed stream} records in the program section.
TEST(IconValue, UnpackLoaderRecords) {
  Bytes pixels(IconPixelCount);
  // Every seventh pixel depends on its row and the rest are 212, so the stream has both runs and
  // changes to decode.
  for (int i = 0; i < IconPixelCount; ++i) pixels[i] = static_cast<uint8_t>(i % 7 == 0 ? 2 + i / 32 : 212);
  // Sized for the worst case, so Compress has room for its result.
  Bytes stream(static_cast<size_t>(PackCodec::MaxPackedSize(IconPixelCount)));
  const int32_t packed = static_cast<int32_t>(
      PackCodec::Compress(stream.data(), static_cast<int64_t>(stream.size()), pixels.data(), IconPixelCount, IconSide));
  ASSERT_GT(packed, 0);

  struct Case {
    const char* why;
    int32_t sizeField;
    bool intact;  // the whole stream decodes
  } cases[] = {
      {"exact size", packed, true},
      {"size far beyond the stream", INT32_MAX, true},
      {"negative size", -5, false},
      {"zero size", 0, false},
      {"half the stream", packed / 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The record is longer than the packed bytes and zero behind them; it also has to live until
    // the block is unpacked from it.
    Bytes record(4 + stream.size(), 0);
    std::memcpy(record.data(), &c.sizeField, 4);
    std::memcpy(record.data() + 4, stream.data(), static_cast<size_t>(packed));

    IconList list;
    list.Init();
    list.AddShared(NewPackedIconBlock(record.data()));
    Icon copy;
    ShareValue(copy, list.items[0]);
    IconBlock* block = copy.block;
    // A packed block carries LoaderRefBias on top of its real owners, here the list and `copy`.
    // Unpacking takes the bias off and leaves 2.
    EXPECT_EQ(block->count, LoaderRefBias + 2);
    EXPECT_EQ(block->state, BlockStatePacked);

    Bytes got = PixelsOf(copy);
    EXPECT_EQ(block->count, 2);
    EXPECT_EQ(block->state, BlockStateUnpacked);
    // After unpacking, the pixels lie in memory apart from the record.
    EXPECT_NE(block->pixels, record.data() + 4);
    // A size of 0 or less leaves a blank icon. For half a stream the pixels are left open, and
    // only state and counts are checked.
    if (c.intact) {
      EXPECT_EQ(got, pixels);
    } else if (c.sizeField <= 0) {
      EXPECT_EQ(got, Filled(0));
    }
    copy.Unpack();  // only once
    EXPECT_EQ(block->count, 2);
    copy.Release();
    list.FreeAll();  // the last owner frees the block
  }
}

// Each side is raised to 1 on its own, so -5 x 4 becomes 1 x 4. Every cell holds one reference to
// the empty icon: a 3 x 2 map raises its count by 6, and Release gives all of them back.
TEST(MapValue, SizesBelowOneBecomeOne) {
  struct Case {
    int32_t width, height, wantWidth, wantHeight;
  } cases[] = {{3, 2, 3, 2}, {0, -3, 1, 1}, {-5, 4, 1, 4}, {INT32_MIN, 1, 1, 1}};
  for (const Case& c : cases) {
    const int32_t emptyCount = EmptyIconBlock.count;
    Map map;
    map.InitSize(c.width, c.height);
    EXPECT_EQ(map.block->width, c.wantWidth) << c.width << " x " << c.height;
    EXPECT_EQ(map.block->height, c.wantHeight) << c.width << " x " << c.height;
    EXPECT_EQ(map.block->count, 1);
    for (int32_t i = 0; i < c.wantWidth * c.wantHeight; ++i) {
      EXPECT_EQ(map.block->cells[i].icon.block, &EmptyIconBlock);
      EXPECT_EQ(map.block->cells[i].parameter, 0);
    }
    EXPECT_EQ(EmptyIconBlock.count, emptyCount + c.wantWidth * c.wantHeight);
    map.Release();
    EXPECT_EQ(EmptyIconBlock.count, emptyCount);
  }
}

TEST(MapValue, ChangingASharedMapLeavesTheOtherUnchanged) {
  Icon red;
  InitWithPixels(red, Filled(Red));
  Map a, b;
  a.InitSize(2, 2);
  a.block->cells[3].icon.Assign(red);
  a.block->cells[3].parameter = 7;
  // `b` needs a valid block before Assign, which replaces it.
  b.InitDefault();
  b.Assign(a);
  EXPECT_EQ(a.block->count, 2);

  MapBlock* old = a.block;
  // MakeUnique copies the block because `a` still shares it; `a` keeps the old one with a count of
  // 1.
  b.MakeUnique();
  ASSERT_NE(b.block, old);
  EXPECT_EQ(old->count, 1);
  EXPECT_EQ(b.block->count, 1);
  EXPECT_EQ(b.block->width, 2);
  EXPECT_EQ(b.block->height, 2);
  EXPECT_EQ(b.block->cells[3].icon.block, red.block);  // the copy shares the cells' icons
  EXPECT_EQ(b.block->cells[3].parameter, 7);
  // `red` itself, the cell in `a` and the cell in `b`.
  EXPECT_EQ(red.block->count, 3);

  b.block->cells[3].icon.SetEmpty();
  b.block->cells[3].parameter = 9;
  b.block->cells[0].parameter = 1;
  EXPECT_EQ(a.block->cells[3].icon.block, red.block);
  EXPECT_EQ(a.block->cells[3].parameter, 7);
  EXPECT_EQ(a.block->cells[0].parameter, 0);
  // Emptying the cell in `b` gave back one reference, and `a` still has its own.
  EXPECT_EQ(red.block->count, 2);

  MapBlock* unique = b.block;
  // A block with a single owner is kept, so pointers to it stay valid.
  b.MakeUnique();
  EXPECT_EQ(b.block, unique);
  b.Recreate(1, 3);
  EXPECT_EQ(b.block->height, 3);
  a.Release();
  b.Release();
  EXPECT_EQ(red.block->count, 1);
  red.Release();
}

TEST(MapValue, DefaultMapAndFillWithFirstIcon) {
  // The default map is shared by the whole program, so only the change from this count is checked.
  const int32_t defaultCount = DefaultMapBlock.count;
  Map map;
  map.InitDefault();
  EXPECT_EQ(map.block, &DefaultMapBlock);
  EXPECT_EQ(DefaultMapBlock.width, 1);
  EXPECT_EQ(DefaultMapBlock.height, 1);
  EXPECT_EQ(DefaultMapBlock.cells[0].icon.block, &EmptyIconBlock);

  // The default map is shared, so filling it makes a map of its own.
  ASSERT_EQ(IconStore.count, 0);
  map.FillWithFirstIcon();
  EXPECT_NE(map.block, &DefaultMapBlock);
  EXPECT_EQ(DefaultMapBlock.count, defaultCount);
  EXPECT_EQ(map.block->cells[0].icon.block, &EmptyIconBlock);
  map.Release();

  // From here on the store has a first icon, and new maps are filled with it.
  IconStore.AddBlank();
  std::memset(IconStore.items[0].block->pixels, Blue, IconPixelCount);
  IconBlock* first = IconStore.items[0].block;
  MapList maps;
  maps.Init();
  // An index outside the list gives a reference to the default map.
  EXPECT_EQ(maps.AddCopyOf(-1), 0);
  EXPECT_EQ(maps.items[0].block, &DefaultMapBlock);
  EXPECT_EQ(maps.AddNew(3, 0), 1);
  const MapBlock* made = maps.Get(1)->block;
  EXPECT_EQ(made->width, 3);
  EXPECT_EQ(made->height, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(made->cells[i].icon.block, first);
  // One reference from the store and one from each of the three cells; the height 0 was raised to
  // 1.
  EXPECT_EQ(first->count, 4);
  EXPECT_EQ(maps.Get(2), &DefaultMap);
  maps.FreeAll();
  EXPECT_EQ(first->count, 1);
  EXPECT_EQ(DefaultMapBlock.count, defaultCount);
  // The store is global, and this test itself requires it to be empty at its start.
  IconStore.FreeAll();
}

// ---- ICO files ----

TEST_F(IconFiles, ChoosesTheImage) {
  IcoImage red16 = IcoImage::Solid(32, 16, RedQuad);
  IcoImage blue256 = IcoImage::Solid(32, 0, BlueQuad);
  IcoImage green256 = IcoImage::Solid(32, 0, GreenQuad);
  IcoImage yellow16 = IcoImage::Solid(32, 16, YellowQuad);
  IcoImage white16x16 = IcoImage::Solid(16, 16, WhiteQuad);
  IcoImage black16x16 = IcoImage::Solid(16, 0, BlackQuad);
  IcoImage large = IcoImage::Solid(48, 0, GreenQuad);
  IcoImage twoColours = IcoImage::Solid(32, 2, GreenQuad);
  struct Case {
    const char* why;
    std::vector<IcoImage> images;
    uint8_t want;
  } cases[] = {
      {"16 then 256 colours", {red16, blue256}, Blue},
      {"256 then 16 colours", {blue256, red16}, Blue},
      {"the last 256-colour image", {blue256, red16, green256}, Green},
      {"the first 16-colour image", {red16, yellow16}, Red},
      {"32 x 32 before 16 x 16", {black16x16, red16}, Red},
      {"only 16 x 16, doubled", {white16x16}, White},
      {"the last 16 x 16 256-colour image", {white16x16, black16x16, large}, Black},
      {"other sizes and colour counts skipped", {large, twoColours, white16x16}, White},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Load(MakeIco(c.images));
    EXPECT_EQ(FileErrorFlag, 0);
    EXPECT_EQ(PixelsOf(icon), Filled(c.want));
  }
}

TEST_F(IconFiles, PixelLayoutMaskAndDoubling) {
  // 32 x 32, 4 bits: high nibble first, rows bottom-up; the mask clears pixels, leftmost bit first.
  IcoImage four = IcoImage::Solid(32, 16, WhiteQuad);
  four.colours = {WhiteQuad, RedQuad, BlueQuad};
  // Pixels 0 and 1 share the first byte, so swapped halves would exchange red and blue.
  four.indexes[0] = 1;
  four.indexes[1] = 2;
  four.indexes[31 * 32 + 31] = 1;
  four.masked[2] = true;
  four.masked[31 * 32 + 8] = true;
  Load(MakeIco({four}));
  Bytes want = Filled(White);
  want[0] = Red, want[1] = Blue, want[31 * 32 + 31] = Red, want[2] = 0, want[31 * 32 + 8] = 0;
  EXPECT_EQ(PixelsOf(icon), want);

  // 32 x 32, 8 bits, every source index; the key colours of transparency and shadow keep theirs.
  IcoImage eight = IcoImage::Solid(32, 0, BlackQuad);
  // Index 3 has no colour in this list, so the file holds zeros there and the pixel becomes Black.
  eight.colours = {RuntimePalette.colours[0], RuntimePalette.colours[1], GreenQuad};
  for (int i = 0; i < IconPixelCount; ++i) eight.indexes[i] = static_cast<uint8_t>(i % 4);
  Load(MakeIco({eight}));
  const uint8_t byIndex[4] = {0, 1, Green, Black};
  for (int i = 0; i < IconPixelCount; ++i) want[i] = byIndex[i % 4];
  EXPECT_EQ(PixelsOf(icon), want);

  // 16 x 16: every pixel a 2 x 2 block; the mask is not applied.
  for (uint8_t colourCount : {uint8_t{16}, uint8_t{0}}) {
    IcoImage small = IcoImage::Solid(16, colourCount, WhiteQuad);
    small.colours = {WhiteQuad, RedQuad};
    small.indexes[2 * 16 + 1] = 1;  // column 1 of the third row from the bottom
    // With every mask bit set, applying the mask would clear the whole icon.
    small.masked.assign(256, true);
    Load(MakeIco({small}));
    want = Filled(White);
    // Column 1 of source row 2 covers columns 2 and 3 of rows 4 and 5.
    for (int y : {4, 5})
      for (int x : {2, 3}) want[y * 32 + x] = Red;
    EXPECT_EQ(PixelsOf(icon), want) << int{colourCount} << " colours";
  }
}

TEST_F(IconFiles, ReadPositionEndsBehindTheImageThatEndsLast) {
  // The chosen 256-colour image lies first in the file; the 16-colour one ends last.
  IcoImage red16 = IcoImage::Solid(32, 16, RedQuad);
  IcoImage blue256 = IcoImage::Solid(32, 0, BlueQuad);
  Bytes ico = MakeIco({red16, blue256});
  // Swap the stored order of the images by moving the 16-colour one behind the other.
  Bytes swapped(ico.begin(), ico.begin() + 38);
  // Blue now takes the 2216 bytes from 38 on and red follows at 2254, so the directory offsets
  // below are changed to match.
  blue256.AppendTo(swapped);
  red16.AppendTo(swapped);
  PutDword(swapped, 6 + 12, static_cast<uint32_t>(38 + blue256.Size()));
  PutDword(swapped, 22 + 12, 38);
  for (const Bytes& file : {ico, swapped}) {
    // The 100 bytes behind the images must stay unread: both files have 38 + 744 + 2216 = 2998
    // bytes, and the position ends at 11 + 2998 = 3009.
    Load(file, 11, 100);
    EXPECT_EQ(FileErrorFlag, 0);
    EXPECT_EQ(PixelsOf(icon), Filled(Blue));
    EXPECT_EQ(ReadPosition, static_cast<int32_t>(11 + file.size()));
  }
}

TEST_F(IconFiles, RefusedFilesLeaveIconAndPosition) {
  // A 32 x 32 16-colour image at 38, then a 16 x 16 one that ends the file.
  const Bytes valid = MakeIco({IcoImage::Solid(32, 16, RedQuad), IcoImage::Solid(16, 16, BlueQuad)});
  struct Case {
    const char* why;
    // Makes one change to a copy of `valid`. Several changes damage only the second entry, which
    // is not the chosen one, so the range of every entry counts. A size of 0xFFFFFFF0 plus offset
    // 38 would wrap to 22 in 32 bits and seem to lie inside the file.
    void (*change)(Bytes& file);
  } cases[] = {
      {"reserved not 0", [](Bytes& f) { f[0] = 1; }},
      {"type 2: a cursor file", [](Bytes& f) { f[2] = 2; }},
      {"type 0", [](Bytes& f) { f[2] = 0; }},
      {"count 0", [](Bytes& f) { f[4] = 0; }},
      {"count 256", [](Bytes& f) { PutWord(f, 4, 256); }},
      {"no 32 x 32 or 16 x 16 image", [](Bytes& f) { f[6] = f[7] = 48, f[22] = 24; }},
      {"only 2-colour images", [](Bytes& f) { f[8] = f[24] = 2; }},
      {"the file ends in the head", [](Bytes& f) { f.resize(3); }},
      {"the file ends in the directory", [](Bytes& f) { f.resize(30); }},
      {"the file ends in the chosen image", [](Bytes& f) { f.resize(138); }},
      {"the file ends in the other image", [](Bytes& f) { f.pop_back(); }},
      {"an offset beyond the file", [](Bytes& f) { PutDword(f, 22 + 12, 0x10000); }},
      {"a size beyond the file", [](Bytes& f) { PutDword(f, 22 + 8, 0x10000); }},
      {"offset and size pass 32 bits", [](Bytes& f) { PutDword(f, 6 + 8, 0xFFFFFFF0u); }},
      {"an end beyond the file positions", [](Bytes& f) { PutDword(f, 22 + 12, 0x7FFFFFF0u); }},
      {"the chosen entry too small for its image",
       [](Bytes& f) { PutDword(f, 6 + 8, static_cast<uint32_t>(IcoImage::Solid(32, 16, RedQuad).Size() - 1)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Bytes file = valid;
    c.change(file);
    // Before every file, the icon is a valid one of its own.
    Load(MakeIco({IcoImage::Solid(32, 0, GreenQuad)}));
    ASSERT_EQ(FileErrorFlag, 0);
    // The block's address is kept as well as its pixels, so a refused file may not even replace
    // the block by an equal one.
    IconBlock* before = icon.block;
    Load(file, 5);
    EXPECT_EQ(FileErrorFlag, 1);
    EXPECT_EQ(ReadPosition, 5);
    EXPECT_EQ(icon.block, before);
    EXPECT_EQ(PixelsOf(icon), Filled(Green));
  }
}

TEST_F(IconFiles, SavedFileLayoutAndRoundTrip) {
  Bytes pixels(IconPixelCount);
  // Uses every index from 0 to 223, so each of these colours must survive the way back.
  for (int i = 0; i < IconPixelCount; ++i) pixels[i] = static_cast<uint8_t>(i % 224);
  Icon saved;
  InitWithPixels(saved, pixels);
  WriteTo(path);
  saved.SaveIco();
  BinaryFile::CloseAll();
  const Bytes file = ReadWholeFile(path);
  ASSERT_EQ(file.size(), static_cast<size_t>(IcoFileSize));

  // Fields are read low byte first. Bytes 0 to 5 are the head, 6 to 21 the only entry, 22 to 61
  // the bitmap header, and the palette starts at 62.
  struct Field {
    size_t at, size;
    uint32_t value;
  } fields[] = {{0, 2, 0},     {2, 2, 1},    {4, 2, 1},     {6, 1, 32},  {7, 1, 32},  {8, 1, 0},
                {9, 1, 0},     {10, 2, 0},   {12, 2, 0},    {14, 4, 2216}, {18, 4, 22}, {22, 4, 40},
                {26, 4, 32},   {30, 4, 64},  {34, 2, 1},    {36, 2, 8},  {38, 4, 0},  {42, 4, 1024},
                {46, 4, 0},    {58, 4, 0},   {62, 4, 0}};
  for (const Field& f : fields) {
    uint32_t value = 0;
    for (size_t k = 0; k < f.size; ++k) value |= static_cast<uint32_t>(file[f.at + k]) << (8 * k);
    EXPECT_EQ(value, f.value) << "offset " << f.at;
  }
  // Palette entry 0 is written as black, as the last field above checks; only the 255 entries from
  // 1 on are copied from the runtime palette, 1020 bytes.
  EXPECT_EQ(0, std::memcmp(&file[66], &RuntimePalette.colours[1], 1020));
  // Pixels start at 62 + 1024 = 1086 and the mask at 1086 + 1024 = 2110. Index 0 is stored as a
  // set mask bit.
  EXPECT_EQ(0, std::memcmp(&file[1086], pixels.data(), IconPixelCount));
  for (int i = 0; i < IconPixelCount; ++i)
    EXPECT_EQ((file[2110 + i / 8] >> (7 - i % 8)) & 1, pixels[i] == 0 ? 1 : 0) << "mask bit " << i;

  // Read back: 0 through the mask, 1 as the shadow colour, every colour as itself.
  ReadFrom(path, 0);
  icon.LoadIco();
  EXPECT_EQ(FileErrorFlag, 0);
  EXPECT_EQ(PixelsOf(icon), pixels);
  EXPECT_EQ(ReadPosition, IcoFileSize);

  // The temporary file holds the same bytes and takes the name's reference.
  std::string tempPath = TempPath("kalvo-icon-temp.ico");
  Text name;
  name.InitChars(tempPath.c_str(), -1);
  Text kept;
  ShareValue(kept, name);
  EXPECT_TRUE(saved.WriteTempIco(name));
  // Only `kept` still holds the text, so `name` is not released here but gets a new value below.
  EXPECT_EQ(kept.block->count, 1);
  EXPECT_EQ(ReadWholeFile(tempPath), file);
  DeleteFileA(tempPath.c_str());
  kept.Release();

  name.InitChars("Z:\\no-such-folder-kalvo\\x.ico", -1);
  EXPECT_FALSE(saved.WriteTempIco(name));
  saved.Release();
}

TEST_F(IconFiles, FuzzedFilesAreRefusedOrRead) {
  IcoImage mixed = IcoImage::Solid(32, 16, RedQuad);
  mixed.colours = {RedQuad, BlueQuad, GreenQuad};
  for (int i = 0; i < IconPixelCount; ++i) mixed.indexes[i] = static_cast<uint8_t>(i % 3);
  const Bytes valid = MakeIco({mixed, IcoImage::Solid(16, 0, BlueQuad), IcoImage::Solid(32, 0, WhiteQuad)});
  uint32_t seed = 12345;
  // The fixed seed repeats the same files on every run. The low 8 bits are dropped because in such
  // a generator they repeat after few steps.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  int read = 0, refused = 0;
  for (int round = 0; round < 1500; ++round) {
    Bytes file = valid;
    const int mutations = 1 + next() % 6;
    for (int m = 0; m < mutations; ++m) {
      // The head and three entries take 54 bytes, so a limit of 70 also reaches the start of the
      // first bitmap header.
      const size_t limit = next() % 4 == 0 ? file.size() : 70;  // the head and directory more often
      // An earlier mutation may have cut the file below the limit.
      const size_t at = next() % std::min(limit, file.size());
      switch (next() % 4) {
        case 0: file[at] = static_cast<uint8_t>(next()); break;
        case 1: file[at] ^= static_cast<uint8_t>(1 << (next() % 8)); break;
        case 2: file[at] = next() % 2 ? 0xFF : 0; break;
        // Cuts the file but keeps at least one byte, so the remainder above never divides by 0.
        default: file.resize(at + 1); break;
      }
    }
    Icon before;
    InitWithPixels(before, Filled(Yellow));
    // The icon shares its block with `before`, so a successful load has to bring a new block, and
    // a refused one must leave the shared block in place.
    icon.Assign(before);
    Load(file, 3);
    if (FileErrorFlag) {
      ++refused;
      EXPECT_EQ(ReadPosition, 3) << "round " << round;
      EXPECT_EQ(icon.block, before.block) << "round " << round;
    } else {
      ++read;
      EXPECT_NE(icon.block, before.block) << "round " << round;
      EXPECT_EQ(icon.block->count, 1);
      EXPECT_GT(ReadPosition, 3);
      // Whatever the damaged directory says, the position may not pass the end of the file.
      EXPECT_LE(ReadPosition, static_cast<int32_t>(3 + file.size()));
    }
    before.Release();
  }
  // Both outcomes must occur, or half of the checks above would never have run.
  EXPECT_GT(read, 0);
  EXPECT_GT(refused, 0);
}

// ---- Platform handles ----

TEST(IconHandles, IconHandleIsMadeOnceAndFreedWithTheBlock) {
  ASSERT_TRUE(InitPalette());
  Icon icon;
  Bytes pixels = Filled(Red);
  // One transparent pixel, so the mask has a bit to carry.
  pixels[0] = 0;
  InitWithPixels(icon, pixels);
  HICON handle = icon.GetIconHandle();
  ASSERT_NE(handle, nullptr);
  // The handle is kept with the block, so a second call returns the same one and the test must not
  // destroy it.
  EXPECT_EQ(icon.GetIconHandle(), handle);
  ICONINFO info;
  ASSERT_TRUE(GetIconInfo(handle, &info));
  EXPECT_TRUE(info.fIcon);
  BITMAP colour;
  ASSERT_TRUE(GetObjectA(info.hbmColor, sizeof colour, &colour));
  EXPECT_EQ(colour.bmWidth, 32);
  // GetIconInfo makes new bitmaps for its caller, who has to delete them.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  icon.Release();
  DeletePalette();
}

namespace {

struct CursorBits {
  POINT hotSpot;
  bool andBits[32][32];  // [plane row from the top][column]
  bool xorBits[32][32];
};

// Reads back the hot spot and both planes of a monochrome cursor, and deletes the bitmaps that
// GetIconInfo hands out.
CursorBits ReadCursor(HICON cursor) {
  CursorBits bits{};
  ICONINFO info;
  EXPECT_TRUE(GetIconInfo(cursor, &info));
  bits.hotSpot = {static_cast<LONG>(info.xHotspot), static_cast<LONG>(info.yHotspot)};
  // Each plane has 32 rows of 4 bytes, 128 in all, so the XOR plane starts at byte 128.
  uint8_t planes[256] = {};  // monochrome: the AND plane above the XOR plane, 4 bytes a row
  EXPECT_EQ(GetBitmapBits(info.hbmMask, sizeof planes, planes), 256);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // The leftmost pixel is the highest bit: column 0 is shifted down by 7 and column 7 by 0.
      bits.andBits[y][x] = planes[y * 4 + x / 8] >> (7 - x % 8) & 1;
      bits.xorBits[y][x] = planes[128 + y * 4 + x / 8] >> (7 - x % 8) & 1;
    }
  // A monochrome cursor has no colour bitmap, so this handle may be null.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return bits;
}

}  // namespace

// The hot spot is the last pixel in storage order with an index from 50 to 211, and the middle
// (16, 16) if there is none. Rows are stored from the bottom, so offset 31 * 32 + 5 is x 5, y 0,
// and offset 9 is x 9, y 31.
TEST(IconHandles, CursorHotSpot) {
  struct Case {
    const char* why;
    std::vector<std::pair<int, uint8_t>> marks;  // pixel offset (rows bottom-up), index
    LONG x, y;
  } cases[] = {
      {"one mark in column 5 of the top row", {{31 * 32 + 5, 100}}, 5, 0},
      {"no index of 50..211", {{0, 49}, {40, 212}, {77, 1}}, 16, 16},
      {"the last in scan order: the top row wins", {{31 * 32 + 7, 50}, {3, 211}}, 7, 0},
      {"the last of the bottom row", {{3, 60}, {9, 60}}, 9, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Icon icon;
    Bytes pixels = Filled(0);
    for (auto [at, index] : c.marks) pixels[at] = index;
    InitWithPixels(icon, pixels);
    HICON cursor = icon.GetCursorHandle();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(icon.GetCursorHandle(), cursor);
    CursorBits bits = ReadCursor(cursor);
    EXPECT_EQ(bits.hotSpot.x, c.x);
    EXPECT_EQ(bits.hotSpot.y, c.y);
    icon.Release();
  }
}

// Windows combines the bits so that AND 1 with XOR 0 leaves the screen, 1 with 1 inverts it, 0
// with 1 gives white and 0 with 0 black. Most of the indexes lie on both sides of a change of
// class, such as 62 and 63 or 127 and 128.
TEST(IconHandles, CursorPixelClasses) {
  struct Case {
    uint8_t index;
    bool andBit, xorBit;
  } cases[] = {
      {0, 1, 0},   {1, 1, 1},   {62, 1, 1},   {63, 0, 1},  {64, 0, 1},  {65, 0, 0},  {67, 0, 0},
      {68, 0, 1},  {125, 0, 0}, {127, 0, 0},  {128, 1, 0}, {211, 1, 0}, {212, 0, 1}, {217, 0, 1},
      {218, 0, 0}, {223, 0, 0}, {255, 0, 0},
  };
  Icon icon;
  Bytes pixels = Filled(0);
  int column = 0;
  // Each case has a column of its own in the last stored row, which is row 0 of the planes.
  for (const Case& c : cases) pixels[31 * 32 + column++] = c.index;  // the top row
  InitWithPixels(icon, pixels);
  CursorBits bits = ReadCursor(icon.GetCursorHandle());
  column = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(bits.andBits[0][column], c.andBit) << "index " << int{c.index};
    EXPECT_EQ(bits.xorBits[0][column], c.xorBit) << "index " << int{c.index};
    ++column;
  }
  EXPECT_TRUE(bits.andBits[31][0]);  // the rest transparent
  EXPECT_FALSE(bits.xorBits[31][0]);
  icon.Release();
}

// ---- ICO files of other tools (run by tests/e2e/test_ico.py, which makes the files) ----

namespace {

// The folder of the tool-made files, or empty when the end-to-end test did not start us.
std::string ToolFileFolder() {
  const char* folder = std::getenv("KALVO_ICO_FOLDER");
  // getenv gives null for a variable that is not set, and a string cannot be made from null.
  return folder ? folder : "";
}

}  // namespace

// Every NAME.ico of the folder reads as the palette indexes in NAME.idx (1024 bytes, rows
// bottom-up).
TEST_F(IconFiles, ToolMadeFilesGiveTheirPaletteIndexes) {
  const std::string folder = ToolFileFolder();
  if (folder.empty()) GTEST_SKIP() << "run by tests/e2e/test_ico.py";
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*.ico").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  int files = 0;
  // FindFirstFileA has already delivered the first name, so the loop body runs before
  // FindNextFileA.
  do {
    std::string name = found.cFileName;
    // WriteFileForOtherTools puts this file into the same folder, and it has no .idx beside it.
    // `continue` still goes through the loop condition, so the search moves on.
    if (name == "engine.ico") continue;
    SCOPED_TRACE(name);
    // Cuts the four characters of ".ico" off the name.
    Bytes want = ReadWholeFile(folder + "\\" + name.substr(0, name.size() - 4) + ".idx");
    ASSERT_EQ(want.size(), static_cast<size_t>(IconPixelCount));
    ReadFrom(folder + "\\" + name, 0);
    icon.LoadIco();
    EXPECT_EQ(FileErrorFlag, 0);
    EXPECT_EQ(PixelsOf(icon), want);
    ++files;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  // A folder without tool-made files must not pass as a success.
  EXPECT_GT(files, 0);
}

// Writes engine.ico for the other tools, and engine.txt: one line "x,y,#RRGGBBAA" per pixel,
// y from the top as image tools count.
TEST_F(IconFiles, WriteFileForOtherTools) {
  const std::string folder = ToolFileFolder();
  if (folder.empty()) GTEST_SKIP() << "run by tests/e2e/test_ico.py";
  Bytes pixels(IconPixelCount);
  // Diagonal stripes, where row plus column is a multiple of 12, are transparent; the other pixels
  // get multiples of 7 below 224, a few of which are 0 as well.
  for (int i = 0; i < IconPixelCount; ++i) pixels[i] = static_cast<uint8_t>((i / 32 + i % 32) % 12 == 0 ? 0 : (i * 7) % 224);
  Icon saved;
  InitWithPixels(saved, pixels);
  WriteTo(folder + "\\engine.ico");
  saved.SaveIco();
  // Closing finishes engine.ico before another program opens it.
  BinaryFile::CloseAll();
  EXPECT_EQ(FileErrorFlag, 0);
  saved.Release();

  std::string lines;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Turns the row around: y 0, the top row in the text, is the last stored row, 31.
      const uint8_t index = pixels[(31 - y) * 32 + x];
      const RGBQUAD& q = RuntimePalette.colours[index];
      char line[40];
      // Index 0 is written as #00000000, fully transparent without a colour; every other index has
      // its palette colour and alpha 255.
      std::snprintf(line, sizeof line, "%d,%d,#%02X%02X%02X%02X\n", x, y, index ? q.rgbRed : 0,
                    index ? q.rgbGreen : 0, index ? q.rgbBlue : 0, index ? 255 : 0);
      lines += line;
    }
  WriteWholeFile(folder + "\\engine.txt", Bytes(lines.begin(), lines.end()));
}
