#pragma once
#include <cstdint>

struct Text;

// Date and time. A time value is a double: seconds since 1601-01-01 00:00, normally local time
// (a FILETIME in 100-ns units x 1e-7). The part functions and the date texts read the parts
// through SystemTimeBuffer.

// The engine's precise clock in seconds: the performance counter when it is usable, else the
// millisecond clock made monotonic across its wrap.
double PreciseTime();
// One reading of the millisecond clock folded into the monotonic fallback: grows WrapOffset by
// whole wraps while the result would fall below LastPreciseTime.
double MillisecondClockTime(uint32_t milliseconds);
extern double PreciseWrapOffset;
extern double LastPreciseTime;

// Rules shared by the instructions and their tests.
double FileTimeSeconds(int64_t fileTime);  // x 1e-7
// The time value of clamped parts; day 31 falls back to the last day of a shorter month; 0 when
// the parts name no day.
double TimeValueOfParts(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                        int32_t second, int32_t millisecond);
// Fills SystemTimeBuffer with the parts of a file time; all parts 0 when it cannot be converted.
void TimePartsOfFileTime(int64_t fileTime);
// The file time of a time value as the parts read it: negative values give 0, and a value whose
// double cannot tell it from the next whole millisecond is taken as that millisecond.
int64_t PartsFileTimeOf(double seconds);

// Instructions.
double CurrentLocalTime();
void SetLocalClock();  // the operand's parts to the system clock
double LocalToUniversalTime();
double UniversalToLocalTime();
double BuildTimeValue();  // slots: year, month, day, hour, minute, second, millisecond
double TimeYear();
double TimeMonth();
double TimeDay();
double TimeWeekday();  // 0 Sunday .. 6
double TimeHour();
double TimeMinute();
double TimeSecond();
double TimeMillisecond();
void DayMonthYearText(Text& out);      // " 5.03.2024"
void MonthDayYearText(Text& out);      // " 3/05/2024"
void YearMonthDayText(Text& out);      // "2024-03-05"
void HourMinuteSecondText(Text& out);  // " 7:08:09"
void TwelveHourText(Text& out);        // " 7:08:09p"
double PreciseTimeNumber();
