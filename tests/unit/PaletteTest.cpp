/*
 * Checks the tables that InitPalette builds against fixed values: colours, the GDI palette, colour
 * numbers, shades, factorials and the cube that maps a colour to an index. The cube is also
 * compared with the packed resource and with a fresh computation. The last tests feed made-up
 * bitmap headers to BuildPaletteTranslation and read the result from the global
 * PaletteTranslation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/LoaderStream.h"
#include "runtime/Palette.h"

namespace {

// The tables are built once for the whole suite and shared by its tests, so a test must not change
// the palette or the cube. PaletteTranslation is the exception: the tests that read it fill it
// first.
class Palette : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(InitPalette()); }
  static void TearDownTestSuite() { DeletePalette(); }
};

struct Rgb { int red, green, blue; };

// Takes the colour as red, green, blue, whereas RGBQUAD stores blue first; the fields are
// therefore compared by name.
void ExpectEntry(int index, Rgb c) {
  const RGBQUAD& q = RuntimePalette.colours[index];
  EXPECT_EQ(q.rgbRed, c.red) << "entry " << index;
  EXPECT_EQ(q.rgbGreen, c.green) << "entry " << index;
  EXPECT_EQ(q.rgbBlue, c.blue) << "entry " << index;
  EXPECT_EQ(q.rgbReserved, 0) << "entry " << index;
}

// A bitmap header with a colour table of 256 entries, all white.
struct ImportedBitmap {
  BITMAPINFOHEADER header;
  RGBQUAD colours[256];

  ImportedBitmap(uint16_t bitCount, uint32_t coloursUsed) : header{}, colours{} {
    header.biSize = sizeof header;
    header.biBitCount = bitCount;
    header.biClrUsed = coloursUsed;
    for (RGBQUAD& q : colours) q = {255, 255, 255, 0};
  }
  // The cast relies on the colours following the header directly, as in a BITMAPINFO with a full
  // table, so no member may be put before or between them.
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

}  // namespace

TEST_F(Palette, HeaderAndColours) {
  const BITMAPINFOHEADER& h = RuntimePalette.header;
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 32);
  EXPECT_EQ(h.biHeight, 32);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 8);
  EXPECT_EQ(h.biCompression, static_cast<DWORD>(BI_RGB));
  EXPECT_EQ(h.biClrUsed, 0u);
  EXPECT_EQ(h.biClrImportant, 224u);

  ExpectEntry(0, {149, 34, 140});
  ExpectEntry(1, {97, 30, 111});
  ExpectEntry(2, {255, 0, 0});
  // Base colour 3 and its five shades at 216, 176, 132, 88 and 44 / 256, truncated.
  const Rgb shades[6] = {{255, 166, 158}, {215, 140, 133}, {175, 114, 108},
                         {131, 85, 81},   {87, 57, 54},    {43, 28, 27}};
  // Base colours take six entries each from index 2 on, so number 3 starts at 2 + 3 x 6 = 20. Its
  // first shade has red 255 x 216 / 256 = 215.2, cut to 215.
  for (int s = 0; s < 6; ++s) ExpectEntry(20 + s, shades[s]);
  ExpectEntry(206, {255, 186, 210});
  // Twelve even steps from white to black, cut to whole numbers: step 1 is 255 x 10 / 11 = 231.8,
  // stored as 231.
  const int greys[12] = {255, 231, 208, 185, 162, 139, 115, 92, 69, 46, 23, 0};
  for (int k = 0; k < 12; ++k) ExpectEntry(212 + k, {greys[k], greys[k], greys[k]});
  for (int i = 224; i < 256; ++i) ExpectEntry(i, {0, 0, 0});
}

TEST_F(Palette, HandleHoldsThePaletteColours) {
  ASSERT_NE(PaletteHandle, nullptr);
  PALETTEENTRY entries[256] = {};
  // 256 entries are asked for but the GDI palette has 224, the same number as biClrImportant; the
  // black entries from 224 on are not part of it.
  ASSERT_EQ(GetPaletteEntries(PaletteHandle, 0, 256, entries), 224u);
  for (int i = 0; i < 224; ++i) {
    const RGBQUAD& q = RuntimePalette.colours[i];
    EXPECT_TRUE(entries[i].peRed == q.rgbRed && entries[i].peGreen == q.rgbGreen &&
                entries[i].peBlue == q.rgbBlue && entries[i].peFlags == 0)
        << "entry " << i;
  }
}

TEST_F(Palette, ColourTableHoldsColourNumbers) {
  struct Case { int index; uint32_t number; };
  // A colour number holds red in its low byte, then green, then blue: entry 21 is (215, 140, 133),
  // or D7, 8C, 85 in hexadecimal, giving 0x00858CD7. Entries 0 and 1 carry a mark in the top byte
  // instead of their colour.
  const Case cases[] = {{0, 0xFF000000u}, {1, 0x70000000u}, {2, 0x000000FFu}, {21, 0x00858CD7u},
                        {134, 0x00FF0000u}, {212, 0x00FFFFFFu}, {223, 0}, {224, 0}, {255, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<uint32_t>(PaletteColourTable[c.index]), c.number) << "index " << c.index;
}

TEST_F(Palette, ShadeTableDarkens) {
  struct Case { int index, darker; };
  // Inside a group of six, the darker entry is the next one, and the last of a group goes to
  // black: 6 gives 7, 7 gives 223. Greys move two steps and stop at black, so 212 gives 214 but
  // 222 gives 223. Entries 0, 1 and those from 224 on give black as well.
  const Case cases[] = {{0, 223},   {1, 223},   {2, 3},     {6, 7},     {7, 223},   {8, 9},
                        {13, 223},  {205, 223}, {210, 211}, {211, 223}, {212, 214}, {217, 219},
                        {221, 223}, {222, 223}, {223, 223}, {224, 223}, {255, 223}};
  for (const Case& c : cases) EXPECT_EQ(ShadeTable[c.index], c.darker) << "index " << c.index;
}

TEST_F(Palette, FactorialTable) {
  // Entry 0 holds 0, unlike the mathematical 0! = 1. 170! is the largest factorial a double can
  // hold, so entry 171 is infinity; entry 170 is compared by ratio because its rounding error is
  // huge in absolute terms.
  EXPECT_EQ(FactorialTable[0], 0.0);
  EXPECT_EQ(FactorialTable[1], 1.0);
  EXPECT_EQ(FactorialTable[10], 3628800.0);
  EXPECT_EQ(FactorialTable[20], 2432902008176640000.0);
  EXPECT_TRUE(std::isfinite(FactorialTable[170]));
  EXPECT_NEAR(FactorialTable[170] / 7.257415615307994e306, 1.0, 1e-14);
  EXPECT_TRUE(std::isinf(FactorialTable[171]) && FactorialTable[171] > 0);
}

TEST_F(Palette, CubeMapsColoursToNearestIndex) {
  struct Case { Rgb colour; int index; };
  const Case cases[] = {{{255, 0, 0}, 2},     {{0, 255, 0}, 80},     {{0, 0, 255}, 134},
                        {{255, 255, 255}, 212}, {{0, 0, 0}, 223},    {{139, 139, 139}, 217},
                        {{215, 140, 133}, 21}};
  for (const Case& c : cases)
    EXPECT_EQ(ColourCubeIndex(c.colour.red, c.colour.green, c.colour.blue), c.index)
        << c.colour.red << "," << c.colour.green << "," << c.colour.blue;
  // This is the colour of entry 0, yet the cube must answer with another index: entries 0 and 1
  // are never results, and neither are the unused ones from 224 on.
  int keyColour = ColourCubeIndex(149, 34, 140);
  EXPECT_GE(keyColour, 2);
  EXPECT_LT(keyColour, 212);
  for (int32_t i = 0; i < ColourCubeSize; ++i)
    ASSERT_TRUE(ColourCube[i] >= 2 && ColourCube[i] < 224) << "cell " << i << " holds " << int(ColourCube[i]);
}

TEST_F(Palette, ResourceStreamDecodesToTheCubeRule) {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(ColourCubeResourceId), "LOADER");
  ASSERT_NE(found, nullptr);
  const uint8_t* data = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found)));
  // The resource begins with a header that is not part of the packed stream, so its size is taken
  // off here and its bytes are skipped in the call below.
  int64_t streamSize = static_cast<int64_t>(SizeofResource(nullptr, found)) - LoaderHeaderSize;
  ASSERT_GT(streamSize, 0);
  std::vector<uint8_t> decoded(ColourCubeSize);
  LoaderUnpackResult r = UnpackLoader(decoded.data(), ColourCubeSize, data + LoaderHeaderSize, streamSize);
  EXPECT_EQ(r.written, ColourCubeSize);
  EXPECT_TRUE(r.endCode);
  EXPECT_EQ(r.consumed, streamSize) << "input left after the end code";

  std::vector<uint8_t> expected(ColourCubeSize);
  // Comparing both the decoded resource and the start-up cube with the same computed cube shows
  // which of the two has drifted.
  ComputeColourCube(expected.data());
  EXPECT_TRUE(decoded == expected);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), ColourCube)) << "start-up cube differs";
}

TEST_F(Palette, TranslationOfSixteenColourBitmap) {
  ImportedBitmap bitmap(4, 0);
  bitmap.colours[0] = RuntimePalette.colours[0];
  bitmap.colours[1] = RuntimePalette.colours[1];
  bitmap.colours[2] = {140, 34, 149, 1};  // the key colour with another fourth byte
  bitmap.colours[3] = {0, 0, 255, 0};
  bitmap.colours[15] = {0, 0, 0, 0};
  bitmap.colours[16] = {0, 0, 255, 0};  // beyond the count
  // 0x55 is 85, a value none of the checks below expect, so an entry that BuildPaletteTranslation
  // leaves unwritten shows up.
  std::fill(PaletteTranslation, PaletteTranslation + 256, 0x55);
  BuildPaletteTranslation(bitmap.Info());
  EXPECT_EQ(PaletteTranslation[0], 0);
  EXPECT_EQ(PaletteTranslation[1], 1);
  // An exact match with entry 0 or 1 keeps that index, but the differing fourth byte spoils the
  // match here, so the colour goes through the cube like an ordinary one.
  EXPECT_EQ(PaletteTranslation[2], ColourCubeIndex(149, 34, 140));
  EXPECT_EQ(PaletteTranslation[3], 2);
  for (int i = 4; i < 15; ++i) EXPECT_EQ(PaletteTranslation[i], 212) << i;
  EXPECT_EQ(PaletteTranslation[15], 223);
  // Four bits give 16 colours, so entry 16 becomes black although its table colour is red.
  for (int i = 16; i < 256; ++i) EXPECT_EQ(PaletteTranslation[i], 223) << i;
}

TEST_F(Palette, TranslationCountComesFromColoursUsedFirst) {
  struct Case { uint16_t bitCount; uint32_t coloursUsed; int translated; };
  // A colours-used field other than 0 wins over the bit count, even 256 for a 1-bit bitmap. When
  // it is 0 the count is 2 to the power of the bit count: 2 for one bit, 256 for eight.
  const Case cases[] = {{8, 3, 3}, {1, 256, 256}, {1, 0, 2}, {8, 0, 256}};
  for (const Case& c : cases) {
    ImportedBitmap bitmap(c.bitCount, c.coloursUsed);
    std::fill(PaletteTranslation, PaletteTranslation + 256, 0x55);
    BuildPaletteTranslation(bitmap.Info());
    for (int i = 0; i < 256; ++i)
      ASSERT_EQ(PaletteTranslation[i], i < c.translated ? 212 : 223)
          << "bit count " << c.bitCount << " colours used " << c.coloursUsed << " entry " << i;
  }
}

TEST_F(Palette, TranslationCountOutsideRangeChangesNothing) {
  struct Case { uint16_t bitCount; uint32_t coloursUsed; };
  // Counts above 256 are refused before anything is written: 257 directly, 9 bits through 2^9 =
  // 512. 0xFFFFFFFF would be -1 as a signed number and must not pass as a small count.
  const Case cases[] = {{8, 257}, {16, 0}, {24, 0}, {32, 0}, {9, 0}, {8, 0xFFFFFFFFu}};
  for (const Case& c : cases) {
    ImportedBitmap bitmap(c.bitCount, c.coloursUsed);
    std::fill(PaletteTranslation, PaletteTranslation + 256, 0x55);
    BuildPaletteTranslation(bitmap.Info());
    for (int i = 0; i < 256; ++i)
      ASSERT_EQ(PaletteTranslation[i], 0x55)
          << "bit count " << c.bitCount << " colours used " << c.coloursUsed;
  }
}
