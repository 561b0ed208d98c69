#include "runtime/Operands.h"

#include <cmath>

#include "runtime/Code.h"
#include "runtime/Palette.h"
#include "values/Stores.h"

SYSTEMTIME SystemTimeBuffer;

namespace {

constexpr double TwoPi = 6.283185307179586;
constexpr double EightPi = 4 * TwoPi;
constexpr double Pi = 3.141592653589793;

// An integral double inside int32 converts exactly; anything else is the indefinite value.
int32_t IntegralToInt(double r) {
  return r >= -2147483648.0 && r <= 2147483647.0 ? static_cast<int32_t>(r) : INT32_MIN;
}

// The product x * factor rounded to a double, then to the nearest integer.
int32_t RoundProduct(double x, double factor) {
  volatile double product = x * factor;
  return RoundToInt(product);
}

}  // namespace

// nearbyint rounds in the FPU's mode: to nearest, ties to even.
int32_t RoundToInt(double x) { return IntegralToInt(std::nearbyint(x)); }
int32_t TruncToInt(double x) { return IntegralToInt(std::trunc(x)); }
int32_t CeilToInt(double x) { return IntegralToInt(std::ceil(x)); }
int32_t FloorToInt(double x) { return IntegralToInt(std::floor(x)); }

int64_t RoundToInt64(double x) {
  double r = std::nearbyint(x);
  // -2^63 is exact; 2^63 is the first value above int64.
  return r >= -9223372036854775808.0 && r < 9223372036854775808.0 ? static_cast<int64_t>(r) : INT64_MIN;
}

int32_t EvalInt() { return RoundToInt(RunNumber()); }
uint32_t EvalUInt32() { return static_cast<uint32_t>(static_cast<uint64_t>(RoundToInt64(RunNumber()))); }
int64_t EvalInt64() { return RoundToInt64(RunNumber()); }
int32_t EvalPixels() { return RoundProduct(RunNumber(), 32); }
int32_t EvalMilliseconds() { return RoundProduct(RunNumber(), 1000); }
int32_t EvalTimes64() { return RoundProduct(RunNumber(), 64); }
int32_t EvalTicks() { return RoundProduct(RunNumber(), TicksPerSecond); }

// Above 255 (however far) gives 255; below 0 and NaN give 0.
uint8_t ColourByteOf(double x) {
  volatile double product = x * 255;
  if (product > 255) return 255;
  int32_t r = RoundToInt(product);
  return r < 0 ? 0 : static_cast<uint8_t>(r);
}

uint8_t EvalColourByte() { return ColourByteOf(RunNumber()); }

int64_t EvalFileTimeSpan() {
  volatile double product = RunNumber() * 10000000.0;
  int64_t span = RoundToInt64(product);
  return span < 0 ? 0 : span;
}

void EvalSystemTime() {
  int64_t span = EvalFileTimeSpan();
  FILETIME time = {static_cast<DWORD>(span), static_cast<DWORD>(span >> 32)};
  if (!FileTimeToSystemTime(&time, &SystemTimeBuffer)) SystemTimeBuffer = {};  // never the last value
}

int64_t EvalUtcFileTime() {
  int64_t span = EvalFileTimeSpan();
  FILETIME local = {static_cast<DWORD>(span), static_cast<DWORD>(span >> 32)};
  FILETIME utc = {};
  if (!LocalFileTimeToFileTime(&local, &utc)) utc = {};
  return static_cast<int64_t>(static_cast<uint64_t>(utc.dwHighDateTime) << 32 | utc.dwLowDateTime);
}

uint8_t PaletteIndexOf(uint32_t colour) {
  if (colour >= 0x80000000u) return 0;
  if (colour >= 0x60000000u) return 1;
  return ColourCubeIndex(static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                         static_cast<uint8_t>(colour >> 16));
}

uint8_t EvalPaletteIndex() { return PaletteIndexOf(EvalUInt32()); }

// Within 8 pi the angle is shifted by whole turns; beyond, it is reduced and snapped to the
// nearest half degree when within 0.01 of one.
double NormalizeAngle(double x) {
  volatile double angle = x;
  if (angle >= 0 && angle < TwoPi) return angle;
  if (angle >= TwoPi && angle < EightPi) {
    while (angle >= TwoPi) angle = angle - TwoPi;
    return angle;
  }
  if (angle < 0 && angle > -EightPi) {
    while (angle < 0) angle = angle + TwoPi;
    return angle;
  }
  if (std::isnan(x)) return x;
  if (angle >= EightPi) {
    angle = std::fmod(x, TwoPi);
  } else {
    angle = TwoPi - std::fmod(-x, TwoPi);
    if (angle == TwoPi) angle = 0;
  }
  volatile double halfDegrees = angle * 360 / Pi;
  double nearest = std::nearbyint(halfDegrees);
  if (std::fabs(halfDegrees - nearest) <= 0.01) {
    angle = nearest * Pi / 360;
    if (angle >= TwoPi) angle = angle - TwoPi;
  }
  return angle;
}

double EvalAngle() { return NormalizeAngle(RunNumber()); }

namespace {

// The main map is the play area.
bool InsideMainMap(int32_t x, int32_t y) {
  const MapBlock* map = MapStore.Get(0)->block;
  return static_cast<uint32_t>(x) < static_cast<uint32_t>(map->width) &&
         static_cast<uint32_t>(y) < static_cast<uint32_t>(map->height);
}

bool CellUnderSprite(int32_t sprite, int32_t& x, int32_t& y) {
  const Sprite& s = SpriteStore.items[sprite];  // the loader makes sprites 0 and 1 at least
  x = RoundToInt(s.targetX);
  y = RoundToInt(s.targetY);
  return InsideMainMap(x, y);
}

MapCell* CellPtrUnderSprite(int32_t sprite) {
  int32_t x, y;
  if (!CellUnderSprite(sprite, x, y)) return nullptr;
  MapBlock* map = MapStore.Get(0)->block;
  return &map->cells[x + y * map->width];
}

// The neighbour in the direction the sprite faces, in sixteen sectors (y grows upward).
bool CellAheadOfSprite(int32_t sprite, int32_t& x, int32_t& y) {
  CellUnderSprite(sprite, x, y);
  const Sprite& s = SpriteStore.items[sprite];  // the loader makes sprites 0 and 1 at least
  int32_t sector = static_cast<int32_t>(static_cast<int64_t>(s.direction) * 16 / s.block->directions);
  if (sector == 0 || (sector >= 1 && sector <= 3) || (sector >= 13 && sector <= 15)) ++x;
  if (sector >= 5 && sector <= 11) --x;
  if (sector >= 1 && sector <= 7) ++y;
  if (sector >= 9 && sector <= 15) --y;
  return InsideMainMap(x, y);
}

}  // namespace

bool GetCellUnderSprite0(int32_t& x, int32_t& y) { return CellUnderSprite(0, x, y); }
bool GetCellUnderSprite1(int32_t& x, int32_t& y) { return CellUnderSprite(1, x, y); }
MapCell* GetCellPtrUnderSprite0() { return CellPtrUnderSprite(0); }
MapCell* GetCellPtrUnderSprite1() { return CellPtrUnderSprite(1); }
bool GetCellAheadOfSprite0(int32_t& x, int32_t& y) { return CellAheadOfSprite(0, x, y); }
bool GetCellAheadOfSprite1(int32_t& x, int32_t& y) { return CellAheadOfSprite(1, x, y); }
