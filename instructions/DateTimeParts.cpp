/*
 * Splits time values into calendar parts, builds time values from parts and formats dates and
 * times as text. Reading goes from the operand through PartsFileTimeOf to TimePartsOfFileTime,
 * which fills the shared SystemTimeBuffer. The part and text functions refill that buffer before
 * they read it, so its contents last only until the next such call. Building takes the opposite
 * way, through a local SYSTEMTIME, and leaves the buffer alone.
 */
#include <windows.h>

#include <cmath>

#include "instructions/DateTime.h"
#include "runtime/Code.h"
#include "runtime/Operands.h"
#include "values/NumberText.h"
#include "values/Text.h"

namespace {

constexpr int64_t FileTimePerMillisecond = 10000;

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

// The month must already be 1 to 12, because it indexes the table directly. 1900 has 28 days in
// February and 2000 has 29, by the century rule.
int32_t DaysInMonth(int32_t year, int32_t month) {
  static const int8_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// SystemTimeToFileTime, refusing days beyond the month's end (some systems accept 29 February in
// every year).
bool ConvertParts(const SYSTEMTIME& parts, FILETIME& time) {
  if (parts.wDay > DaysInMonth(parts.wYear, parts.wMonth)) return false;
  return SystemTimeToFileTime(&parts, &time);
}

// The operand's parts into SystemTimeBuffer.
void EvalTimeParts() { TimePartsOfFileTime(PartsFileTimeOf(RunNumber())); }

}  // namespace

int64_t PartsFileTimeOf(double seconds) {
  // Storing through volatile fixes the product at double precision, so the spacing measured from
  // it below matches the value that was rounded.
  volatile double product = seconds * 10000000.0;
  int64_t span = RoundToInt64(product);
  if (span <= 0) return 0;
  // A time value built from whole milliseconds can come back a few 100-ns units short of them:
  // the double's spacing (and that of the product) bounds how far it can be off.
  volatile double tolerance = (std::nextafter(seconds, INFINITY) - seconds) * 10000000.0 +
                              (std::nextafter(product, INFINITY) - product);
  // Distance up to the next whole millisecond, in 100-ns units. A span already on a millisecond
  // gives the full 10000, which the next test excludes.
  int64_t shortfall = FileTimePerMillisecond - span % FileTimePerMillisecond;
  // For seconds near 1.3e10 the tolerance is about 35 units: a remainder of 9990 is 10 short and
  // moves up, while 9900 is 100 short and stays. Without this step the millisecond part could read
  // one too low. The last condition keeps the addition from overflowing.
  if (shortfall < FileTimePerMillisecond && shortfall <= tolerance && span <= INT64_MAX - shortfall) span += shortfall;
  return span;
}

void TimePartsOfFileTime(int64_t fileTime) {
  FILETIME time = {static_cast<DWORD>(fileTime), static_cast<DWORD>(static_cast<uint64_t>(fileTime) >> 32)};
  // Clearing on failure keeps the parts of an earlier time from being read as the result.
  if (!FileTimeToSystemTime(&time, &SystemTimeBuffer)) SystemTimeBuffer = SYSTEMTIME{};
}

double TimeValueOfParts(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                        int32_t second, int32_t millisecond) {
  SYSTEMTIME parts = {};
  // 1601 is the first year a FILETIME can express. Clamping comes before ConvertParts because
  // DaysInMonth needs a valid month.
  parts.wYear = static_cast<WORD>(Clamp(year, 1601, 9999));
  parts.wMonth = static_cast<WORD>(Clamp(month, 1, 12));
  // Days above 31 become 31 and so also get the month-end treatment below.
  parts.wDay = static_cast<WORD>(Clamp(day, 1, 31));
  parts.wHour = static_cast<WORD>(Clamp(hour, 0, 23));
  parts.wMinute = static_cast<WORD>(Clamp(minute, 0, 59));
  parts.wSecond = static_cast<WORD>(Clamp(second, 0, 59));
  parts.wMilliseconds = static_cast<WORD>(Clamp(millisecond, 0, 999));
  FILETIME time = {};
  bool converted = ConvertParts(parts, time);
  // Day 31 stands for the last day of a shorter month.
  if (parts.wDay == 31) {
    // 31 April is refused and becomes 30 April; 31 February 2023 steps through 30 and 29 to 28.
    // Day 30 in February does not enter this loop and ends as 0. Every month has a day 28, so
    // going lower could not help.
    while (!converted && parts.wDay > 28) {
      parts.wDay--;
      converted = ConvertParts(parts, time);
    }
  }
  // The same 0 is also the valid value of 1601-01-01 00:00, so callers cannot tell the two apart
  // by the result.
  if (!converted) return 0;
  return FileTimeSeconds(static_cast<int64_t>(static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime));
}

double BuildTimeValue() {
  // Separate statements fix the order in which the operands are taken; as call arguments their
  // evaluation order would be unspecified.
  int32_t year = EvalInt();
  int32_t month = EvalInt();
  int32_t day = EvalInt();
  int32_t hour = EvalInt();
  int32_t minute = EvalInt();
  int32_t second = EvalInt();
  int32_t millisecond = EvalInt();
  return TimeValueOfParts(year, month, day, hour, minute, second, millisecond);
}

// The operand is evaluated anew by each part function, so reading several parts of one time
// evaluates it once per part.
double TimeYear() {
  EvalTimeParts();
  return SystemTimeBuffer.wYear;
}

double TimeMonth() {
  EvalTimeParts();
  return SystemTimeBuffer.wMonth;
}

double TimeDay() {
  EvalTimeParts();
  return SystemTimeBuffer.wDay;
}

double TimeWeekday() {
  EvalTimeParts();
  // Windows derives the weekday while converting the file time, so no calendar arithmetic is
  // needed.
  return SystemTimeBuffer.wDayOfWeek;
}

double TimeHour() {
  EvalTimeParts();
  return SystemTimeBuffer.wHour;
}

double TimeMinute() {
  EvalTimeParts();
  return SystemTimeBuffer.wMinute;
}

double TimeSecond() {
  EvalTimeParts();
  return SystemTimeBuffer.wSecond;
}

double TimeMillisecond() {
  EvalTimeParts();
  return SystemTimeBuffer.wMilliseconds;
}

void DayMonthYearText(Text& out) {
  EvalTimeParts();
  out.AppendTwoDigitsSpaced(static_cast<int8_t>(SystemTimeBuffer.wDay));
  out.AppendChar('.');
  out.AppendTwoDigits(static_cast<int8_t>(SystemTimeBuffer.wMonth));
  out.AppendChar('.');
  // The cast keeps the year intact, since SYSTEMTIME years end at 30827, below the int16 limit.
  out.AppendFourDigits(static_cast<int16_t>(SystemTimeBuffer.wYear));
}

void MonthDayYearText(Text& out) {
  EvalTimeParts();
  out.AppendTwoDigitsSpaced(static_cast<int8_t>(SystemTimeBuffer.wMonth));
  out.AppendChar('/');
  out.AppendTwoDigits(static_cast<int8_t>(SystemTimeBuffer.wDay));
  out.AppendChar('/');
  out.AppendFourDigits(static_cast<int16_t>(SystemTimeBuffer.wYear));
}

void YearMonthDayText(Text& out) {
  EvalTimeParts();
  out.AppendFourDigits(static_cast<int16_t>(SystemTimeBuffer.wYear));
  out.AppendChar('-');
  out.AppendTwoDigits(static_cast<int8_t>(SystemTimeBuffer.wMonth));
  out.AppendChar('-');
  out.AppendTwoDigits(static_cast<int8_t>(SystemTimeBuffer.wDay));
}

void HourMinuteSecondText(Text& out) {
  EvalTimeParts();
  out.AppendTwoDigitsSpaced(static_cast<int8_t>(SystemTimeBuffer.wHour));
  out.AppendChar(':');
  out.AppendTwoDigits(static_cast<int8_t>(SystemTimeBuffer.wMinute));
  out.AppendChar(':');
  out.AppendTwoDigits(static_cast<int8_t>(SystemTimeBuffer.wSecond));
}

void TwelveHourText(Text& out) {
  EvalTimeParts();
  // Hours 0 and 12 both leave remainder 0 and are shown as 12: hour 0 gives "12:..a", hour 12
  // gives "12:..p" and hour 13 gives " 1:..p".
  int32_t hour = SystemTimeBuffer.wHour % 12;
  out.AppendTwoDigitsSpaced(static_cast<int8_t>(hour == 0 ? 12 : hour));
  out.AppendChar(':');
  out.AppendTwoDigits(static_cast<int8_t>(SystemTimeBuffer.wMinute));
  out.AppendChar(':');
  out.AppendTwoDigits(static_cast<int8_t>(SystemTimeBuffer.wSecond));
  out.AppendChar(SystemTimeBuffer.wHour < 12 ? 'a' : 'p');
}
