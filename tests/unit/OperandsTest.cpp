/*
 * Checks how numeric operands turn into the integers, times, colours, angles and map cells that
 * the runtime works with. The conversion functions are called directly, while the Eval helpers run
 * on a code array holding a single number constant. The cell lookups read the global map and
 * sprite stores, so their test rebuilds those before and after. Results reach the tests as return
 * values, through reference arguments or in a global time buffer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "runtime/Code.h"
#include "runtime/Operands.h"
#include "runtime/Palette.h"
#include "values/Stores.h"

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::nan("");
constexpr double Pi = 3.141592653589793;

TEST(Operands, IntegerConversions) {
  // Rounding takes halves to the even neighbour: 2.5 gives 2 and 3.5 gives 4. A result that
  // doesn't fit, and NaN, give INT32_MIN. The rounded result counts and not the input:
  // 2147483647.4 still rounds and truncates to INT32_MAX, but its ceiling is 2147483648 and no
  // longer fits.
  const struct {
    double x;
    int32_t round, trunc, ceil, floor;
  } cases[] = {
      {2.5, 2, 2, 3, 2},
      {3.5, 4, 3, 4, 3},
      {-2.5, -2, -2, -2, -3},
      {-0.5, 0, 0, 0, -1},
      {2147483647.0, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {2147483647.4, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX},
      {2147483647.5, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX},
      {-2147483648.0, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
      {-2147483648.5, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
      {-2147483648.7, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
      {3e9, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
      {Inf, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
      {-Inf, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
      {NaN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundToInt(c.x), c.round) << c.x;
    EXPECT_EQ(TruncToInt(c.x), c.trunc) << c.x;
    EXPECT_EQ(CeilToInt(c.x), c.ceil) << c.x;
    EXPECT_EQ(FloorToInt(c.x), c.floor) << c.x;
  }
}

// Runs one helper on a number-constant operand.
template <class F>
auto EvalOf(double x, F helper) {
  // Old code is cleared first, so the constant is item 0. The check after the call makes sure the
  // helper moved ExecPointer past exactly one item, since a wrong step would make later operands
  // read from the wrong place.
  TruncateCode(0);
  EmitNumberConstant(x);
  ExecPointer = CodeArray.items;
  auto result = helper();
  EXPECT_EQ(ExecPointer, CodeArray.items + 1);
  return result;
}

TEST(Operands, ScaledHelpers) {
  // Each lambda widens its result to int64_t, so signed and unsigned helpers fit one table.
  // Scaling comes before rounding: 0.0025 s is 2.5 ms and goes to the even 2, and 2.5 s gives 46
  // ticks although 1 s gives 18. EvalUInt32 keeps the low 32 bits, so 4294967295.5 rounds to 2^32
  // and yields 0. Colours clamp to 0..255 instead, with NaN as 0.
  const struct {
    const char* name;
    int64_t (*eval)(double);
    double x;
    int64_t expected;
  } cases[] = {
      {"int", [](double x) -> int64_t { return EvalOf(x, EvalInt); }, 2.5, 2},
      {"int", [](double x) -> int64_t { return EvalOf(x, EvalInt); }, 3e9, INT32_MIN},
      {"uint32", [](double x) -> int64_t { return EvalOf(x, EvalUInt32); }, -1, 0xFFFFFFFF},
      {"uint32", [](double x) -> int64_t { return EvalOf(x, EvalUInt32); }, 4294967296.0, 0},
      {"uint32", [](double x) -> int64_t { return EvalOf(x, EvalUInt32); }, 4294967295.5, 0},
      {"uint32", [](double x) -> int64_t { return EvalOf(x, EvalUInt32); }, NaN, 0},
      {"int64", [](double x) -> int64_t { return EvalOf(x, EvalInt64); }, 1e15 + 0.5, 1000000000000000},
      {"int64", [](double x) -> int64_t { return EvalOf(x, EvalInt64); }, 1e19, INT64_MIN},
      {"pixels", [](double x) -> int64_t { return EvalOf(x, EvalPixels); }, 1.5, 48},
      {"pixels", [](double x) -> int64_t { return EvalOf(x, EvalPixels); }, 1.0 / 64, 0},  // 0.5 to even
      {"milliseconds", [](double x) -> int64_t { return EvalOf(x, EvalMilliseconds); }, 0.0025, 2},
      {"times64", [](double x) -> int64_t { return EvalOf(x, EvalTimes64); }, -0.5, -32},
      {"ticks", [](double x) -> int64_t { return EvalOf(x, EvalTicks); }, 1, 18},
      {"ticks", [](double x) -> int64_t { return EvalOf(x, EvalTicks); }, 0.02, 0},
      {"ticks", [](double x) -> int64_t { return EvalOf(x, EvalTicks); }, 2.5, 46},
      {"colour", [](double x) -> int64_t { return EvalOf(x, EvalColourByte); }, 0.5, 128},
      {"colour", [](double x) -> int64_t { return EvalOf(x, EvalColourByte); }, 1.2, 255},
      {"colour", [](double x) -> int64_t { return EvalOf(x, EvalColourByte); }, 1e30, 255},
      {"colour", [](double x) -> int64_t { return EvalOf(x, EvalColourByte); }, -0.1, 0},
      {"colour", [](double x) -> int64_t { return EvalOf(x, EvalColourByte); }, NaN, 0},
      {"file time span", [](double x) -> int64_t { return EvalOf(x, EvalFileTimeSpan); }, 1.5, 15000000},
      {"file time span", [](double x) -> int64_t { return EvalOf(x, EvalFileTimeSpan); }, -1, 0},
      {"file time span", [](double x) -> int64_t { return EvalOf(x, EvalFileTimeSpan); }, NaN, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.eval(c.x), c.expected) << c.name << " " << c.x;
}

TEST(Operands, SystemTimeFromSeconds) {
  // 1601-01-02 03:04:05.006
  EvalOf(86400 + 3 * 3600 + 4 * 60 + 5.006, [] { EvalSystemTime(); return 0; });
  // The result arrives in a global. The lambda above returns 0 because EvalOf keeps the result in
  // a variable, which can't be void.
  EXPECT_EQ(SystemTimeBuffer.wYear, 1601);
  EXPECT_EQ(SystemTimeBuffer.wDay, 2);
  EXPECT_EQ(SystemTimeBuffer.wHour, 3);
  EXPECT_EQ(SystemTimeBuffer.wMinute, 4);
  EXPECT_EQ(SystemTimeBuffer.wSecond, 5);
  EXPECT_EQ(SystemTimeBuffer.wMilliseconds, 6);
}

TEST(Operands, PaletteIndexes) {
  ASSERT_TRUE(InitPalette());
  // The low byte is the first cube argument: 0x12345678 maps to (0x78, 0x56, 0x34). The cube ends
  // at 0x5FFFFFFF; the values tested from 0x60000000 give index 1, and those from 0x80000000, like
  // -1, give 0.
  const struct {
    double colour;
    int32_t index;
  } cases[] = {
      {-1, 0},
      {4278190080.0, 0},  // 0xFF000000
      {2147483648.0, 0},
      {1879048192.0, 1},  // 0x70000000
      {1610612736.0, 1},  // 0x60000000
      {16711680.0, ColourCubeIndex(0, 0, 255)},
      {1610612735.0, ColourCubeIndex(255, 255, 255)},  // 0x5FFFFFFF: the top byte is ignored
      {0x12345678, ColourCubeIndex(0x78, 0x56, 0x34)},
  };
  for (const auto& c : cases) EXPECT_EQ(EvalOf(c.colour, EvalPaletteIndex), c.index) << c.colour;
  // The table takes its expected values from ColourCubeIndex itself, so this confirms that the
  // function tells its first and third arguments apart.
  EXPECT_NE(ColourCubeIndex(0, 0, 255), ColourCubeIndex(255, 0, 0));
}

TEST(Operands, Angles) {
  // Angles are folded into 0 up to, but not including, 2 pi. At 100 pi an excess of 0.00001 is
  // dropped while 0.01 is kept.
  const struct {
    double x;
    double expected;
  } cases[] = {
      {0, 0},
      {-Pi / 2, 3 * Pi / 2},
      {7 * Pi, Pi},
      {2 * Pi, 0},
      {-2 * Pi, 0},
      {8 * Pi - 1e-9, 2 * Pi - 1e-9},
      {100 * Pi + 0.00001, 0},
      {100 * Pi + 0.01, 0.01},
      {-100 * Pi - 0.00001, 0},                     // 2 pi - tiny snaps to a whole turn
      {-100 * Pi - Pi / 2, 3 * Pi / 2},
      {1000 * Pi + Pi / 360 + 0.00001, Pi / 360},   // half a degree
  };
  for (const auto& c : cases) {
    double angle = EvalOf(c.x, EvalAngle);
    EXPECT_NEAR(angle, c.expected, 1e-9) << c.x;
    // The tolerance above would let through 2 pi itself or a tiny negative angle, so the range is
    // checked separately.
    EXPECT_GE(angle, 0) << c.x;
    EXPECT_LT(angle, 2 * Pi) << c.x;
  }
  for (double x : {NaN, Inf, -Inf}) EXPECT_TRUE(std::isnan(EvalOf(x, EvalAngle))) << x;
}

TEST(Operands, CellsUnderAndAheadOfTheBuiltInCharacters) {
  FreeStores();
  InitStores();
  // Five columns by four rows, so a cell sits at x + y * 5.
  MapStore.AddNew(5, 4);
  SpriteStore.AddDefault();
  SpriteStore.AddDefault();
  Sprite& hero = SpriteStore.items[0];
  // The heading is direction / directions of a full turn, split into 16 sectors: 1 of 8 is sector
  // 2, 3 of 4 is sector 12. Positions round to the nearest cell, halves to even, so (1.4, 2.5) is
  // cell (1, 2). North raises y.
  const struct {
    double x, y;
    int32_t direction, directions;
    bool under;
    int32_t cellX, cellY;
    bool ahead;
    int32_t aheadX, aheadY;
  } cases[] = {
      {1.4, 2.5, 0, 4, true, 1, 2, true, 2, 2},    // east: sector 0
      {1, 1, 1, 8, true, 1, 1, true, 2, 2},        // north-east: sector 2
      {1, 1, 1, 4, true, 1, 1, true, 1, 2},        // north: sector 4
      {1, 1, 3, 4, true, 1, 1, true, 1, 0},        // south: sector 12
      {4, 3, 0, 4, true, 4, 3, false, 5, 3},       // east edge
      {-0.6, 0, 2, 4, false, -1, 0, false, -2, 0},  // outside, facing west
      {0, 4, 0, 1, false, 0, 4, false, 1, 4},
  };
  for (const auto& c : cases) {
    hero.targetX = c.x;
    hero.targetY = c.y;
    hero.direction = c.direction;
    hero.block->directions = c.directions;
    // The 99s would show up if a lookup failed without writing its coordinates; they must be set
    // even when the cell is off the map.
    int32_t x = 99, y = 99;
    EXPECT_EQ(GetCellUnderSprite0(x, y), c.under) << c.x << "," << c.y;
    EXPECT_EQ(x, c.cellX);
    EXPECT_EQ(y, c.cellY);
    MapCell* cell = GetCellPtrUnderSprite0();
    EXPECT_EQ(cell, c.under ? &MapStore.items[0].block->cells[c.cellX + c.cellY * 5] : nullptr);
    EXPECT_EQ(GetCellAheadOfSprite0(x, y), c.ahead) << c.x << "," << c.y << " d" << c.direction;
    EXPECT_EQ(x, c.aheadX);
    EXPECT_EQ(y, c.aheadY);
  }
  hero.block->directions = 1;  // the default block is shared
  // The second sprite keeps its other defaults, so it stands in row 0 facing east, and the cell
  // ahead is x = 4.
  SpriteStore.items[1].targetX = 3;
  int32_t x, y;
  EXPECT_TRUE(GetCellUnderSprite1(x, y));
  EXPECT_EQ(x, 3);
  EXPECT_TRUE(GetCellAheadOfSprite1(x, y));
  EXPECT_EQ(x, 4);
  EXPECT_EQ(GetCellPtrUnderSprite1(), &MapStore.items[0].block->cells[3]);
  // The stores are global, so later tests get them empty again.
  FreeStores();
  InitStores();
}

}  // namespace
