#pragma once
#include <windows.h>

// Seconds of the high-resolution counter, rounded to a double.
inline double BenchSeconds() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  volatile double seconds = static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
  return seconds;
}
