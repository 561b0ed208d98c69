/*
 * Reads the system clocks and converts between FILETIME counts and seconds held in a double.
 * PreciseTime prefers the performance counter and falls back to MillisecondClockTime, which keeps
 * its state in PreciseWrapOffset and LastPreciseTime. The calendar functions go through FILETIME,
 * and those that convert here return 0 when Windows refuses the conversion.
 */
#include <windows.h>
#include <mmsystem.h>

#include "instructions/DateTime.h"
#include "runtime/Code.h"
#include "runtime/Operands.h"

double PreciseWrapOffset = 0;
double LastPreciseTime = 0;

namespace {

bool CounterTried = false;
bool CounterUsable = false;
double CounterFrequency = 0;

int64_t FileTimeValue(const FILETIME& time) {
  return static_cast<int64_t>(static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime);
}

FILETIME FileTimeOf(int64_t value) {
  return {static_cast<DWORD>(value), static_cast<DWORD>(static_cast<uint64_t>(value) >> 32)};
}

}  // namespace

double FileTimeSeconds(int64_t fileTime) {
  // The volatile store rounds the product to a 64-bit double even where registers carry extra
  // precision.
  volatile double seconds = static_cast<double>(fileTime) * 1e-7;
  return seconds;
}

double MillisecondClockTime(uint32_t milliseconds) {
  // One wrap of the 32-bit millisecond clock, in seconds.
  const double wrap = 4294967296.0 * 0.001;
  volatile double t = milliseconds * 0.001 + PreciseWrapOffset;
  // After a reading of 4294967.0 s, a clock restarted at 500 ms gives 0.5, so one wrap of
  // 4294967.296 is added and the result is 4294967.796.
  while (t < LastPreciseTime) {
    PreciseWrapOffset = PreciseWrapOffset + wrap;
    t = milliseconds * 0.001 + PreciseWrapOffset;
  }
  LastPreciseTime = t;
  return t;
}

double PreciseTime() {
  // The frequency is queried once, since it stays fixed while the system runs.
  if (!CounterTried) {
    CounterTried = true;
    LARGE_INTEGER frequency;
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 1000) {
      CounterUsable = true;
      CounterFrequency = static_cast<double>(frequency.QuadPart);
    }
  }
  if (CounterUsable) {
    LARGE_INTEGER counter;
    if (QueryPerformanceCounter(&counter)) {
      volatile double seconds = static_cast<double>(counter.QuadPart) / CounterFrequency;
      return seconds;
    }
  }
  return MillisecondClockTime(timeGetTime());
}

double PreciseTimeNumber() { return PreciseTime(); }

double CurrentLocalTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  FILETIME time = {};
  if (!SystemTimeToFileTime(&now, &time)) return 0;
  return FileTimeSeconds(FileTimeValue(time));
}

void SetLocalClock() {
  TimePartsOfFileTime(PartsFileTimeOf(RunNumber()));
  SetLocalTime(&SystemTimeBuffer);
}

double LocalToUniversalTime() { return FileTimeSeconds(EvalUtcFileTime()); }

double UniversalToLocalTime() {
  FILETIME utc = FileTimeOf(EvalFileTimeSpan());
  FILETIME local = {};
  // Windows applies the current daylight-saving setting here, not the one in force on the
  // converted date.
  if (!FileTimeToLocalFileTime(&utc, &local)) return 0;
  return FileTimeSeconds(FileTimeValue(local));
}
