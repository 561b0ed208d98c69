#pragma once
#include <windows.h>

#include <cstdint>

#include "values/Map.h"

// Conversions of any double to an integer; NaN and results outside int32 give -2147483648.
int32_t RoundToInt(double x);  // to nearest, ties to even
int32_t TruncToInt(double x);  // toward zero
int32_t CeilToInt(double x);   // toward +infinity
int32_t FloorToInt(double x);  // toward -infinity
// To nearest, ties to even, into int64; NaN and results outside int64 give INT64_MIN.
int64_t RoundToInt64(double x);

// Seconds to ticks.
constexpr double TicksPerSecond = 18.20648;

// Number operands taken by the instructions: each evaluates the next item as a number and
// converts it. A product is rounded to a double before it is rounded to an integer.
int32_t EvalInt();
uint32_t EvalUInt32();          // RoundToInt64, low 32 bits
int64_t EvalInt64();
int32_t EvalPixels();           // tiles x 32
int32_t EvalMilliseconds();     // seconds x 1000
int32_t EvalTimes64();
int32_t EvalTicks();            // seconds x TicksPerSecond
uint8_t EvalColourByte();       // x 255, clamped to 0..255
int64_t EvalFileTimeSpan();     // seconds x 10,000,000 in 100-ns units; negative gives 0
void EvalSystemTime();          // the span as a file time into SystemTimeBuffer
int64_t EvalUtcFileTime();      // the span as a local file time, converted to UTC
uint8_t EvalPaletteIndex();     // a colour number: 0 transparent, 1 shadow, else the colour cube's
double EvalAngle();             // radians in [0, 2 pi); NaN stays NaN

// The conversions the helpers apply to an operand's value.
uint8_t ColourByteOf(double x);
uint8_t PaletteIndexOf(uint32_t colour);
double NormalizeAngle(double x);

extern SYSTEMTIME SystemTimeBuffer;

// Map-0 cells under and ahead of the built-in characters (sprite variables 0 and 1), from the
// sprite's target position rounded; false, or null, outside the main map.
bool GetCellUnderSprite0(int32_t& x, int32_t& y);
bool GetCellUnderSprite1(int32_t& x, int32_t& y);
MapCell* GetCellPtrUnderSprite0();
MapCell* GetCellPtrUnderSprite1();
bool GetCellAheadOfSprite0(int32_t& x, int32_t& y);
bool GetCellAheadOfSprite1(int32_t& x, int32_t& y);
