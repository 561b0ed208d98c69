#pragma once
#include <cmath>
#include <cstdint>

// Conversions of the pixel operations from double to integer, defined for every input. Values
// pass through a volatile double first, so that an 80-bit temporary rounds as a double would.

// x rounded to the nearest integer, halves to even; NaN and infinities pass through.
inline double RoundHalfEven(double x) {
  volatile double value = x;
  const double floored = std::floor(value);
  const double rest = value - floored;  // exact for every double
  if (rest > 0.5) return floored + 1.0;
  if (rest == 0.5) {
    const double half = floored * 0.5;
    return half == std::floor(half) ? floored : floored + 1.0;
  }
  return floored;
}

// Rounded half to even, then limited to lo..hi; NaN gives lo.
inline int32_t RoundClamped(double x, int32_t lo, int32_t hi) {
  const double rounded = RoundHalfEven(x);
  if (!(rounded >= lo)) return lo;
  if (rounded > hi) return hi;
  return static_cast<int32_t>(rounded);
}

// Rounded half to even into 0..255; NaN gives 0. The filters' fast path: no library call.
inline uint8_t RoundToByte(double x) {
  volatile double value = x;
  const double v = value;
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  const int32_t whole = static_cast<int32_t>(v);  // 0..254: truncation is floor here
  const double rest = v - whole;
  return static_cast<uint8_t>(whole + (rest > 0.5 || (rest == 0.5 && (whole & 1) != 0)));
}

// Truncated toward zero, then limited to lo..hi; NaN gives lo.
inline int32_t TruncClamped(double x, int32_t lo, int32_t hi) {
  volatile double value = x;
  const double truncated = std::trunc(value);
  if (!(truncated >= lo)) return lo;
  if (truncated > hi) return hi;
  return static_cast<int32_t>(truncated);
}
