/*
 * Checks the date and time instructions by running them as small programs and comparing the
 * results with a calendar calculation made here from integers alone. A test clears CodeArray,
 * emits an instruction and its number operands, points ExecPointer at the first item and calls
 * RunNumber or RunText; the pointer must then stand at the end of the code, which proves that the
 * operands were consumed. Time values are doubles counting seconds from 1601-01-01, while file
 * times are 64-bit counts of 100 ns. The two case tables feed both building and taking apart, and
 * the clock test resets the shared globals it changes.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "instructions/DateTime.h"
#include "runtime/Code.h"
#include "runtime/Operands.h"
#include "values/Text.h"

namespace {

// Days from 1601-01-01 of a proleptic Gregorian date, computed independently of the system.
int64_t DaysFrom1601(int64_t year, int64_t month, int64_t day) {
  // January and February count as the last months of the previous year, so a leap day falls at the
  // end of the shifted year and needs no special case below.
  year -= month <= 2;
  int64_t era = year / 400;
  int64_t yoe = year - era * 400;
  // Months run from March as 0 to February as 11, and (153 * m + 2) / 5 gives the days before
  // month m. For January m is 10 and the result 306, so 1601-01-01 has era 4, year of era 0 and 4
  // * 146097 + 306 = 584694, which the last line brings to 0.
  int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 584694;  // 584694: 1601-01-01 counted from 0000-03-01
}

int64_t ReferenceFileTime(int64_t year, int64_t month, int64_t day, int64_t hour, int64_t minute, int64_t second,
                          int64_t millisecond) {
  // The sum stays in integers, so the reference has no rounding of its own. One day gives 86400000
  // ms, hence 864000000000 units of 100 ns.
  int64_t ms = (((DaysFrom1601(year, month, day) * 24 + hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
  return ms * 10000;
}

double RunTimeNumber(Instruction f, double operand) {
  // Earlier code is dropped, so the instruction stands at index 0 and its operand directly after
  // it, where the instruction reads it.
  TruncateCode(0);
  EmitInstructionBare(f);
  EmitNumberConstant(operand);
  ExecPointer = CodeArray.items;
  double result = RunNumber();
  // Catches an instruction that reads too few or too many items, even when its result happens to
  // be right.
  EXPECT_EQ(ExecPointer, CodeArray.items + CodeArray.count);
  return result;
}

std::string RunTimeText(void (*f)(Text&), double operand) {
  TruncateCode(0);
  EmitInstructionBare(f);
  EmitNumberConstant(operand);
  ExecPointer = CodeArray.items;
  Text out;
  out.InitEmpty();
  RunText(out);
  EXPECT_EQ(ExecPointer, CodeArray.items + CodeArray.count);
  // The bytes are copied by length before Release gives the block up; reading them after it would
  // use a block this text no longer holds.
  std::string result(out.block->bytes, out.block->length);
  out.Release();
  return result;
}

double Build(const std::vector<double>& slots) {
  TruncateCode(0);
  EmitInstructionBare(BuildTimeValue);
  // The slots follow the instruction in the order year, month, day, hour, minute, second,
  // millisecond, and seven are expected.
  for (double x : slots) EmitNumberConstant(x);
  ExecPointer = CodeArray.items;
  double result = RunNumber();
  EXPECT_EQ(ExecPointer, CodeArray.items + CodeArray.count);
  return result;
}

struct PartsCase {
  int32_t year, month, day, hour, minute, second, millisecond;  // as given
  int32_t y, m, d, h, mi, s, ms;                                // after clamping; y 0: the result is 0
};

// Fields are clamped one by one before the date is formed: month 13 becomes 12, day 40 becomes 31,
// hour -4 becomes 0. A day of 31 then stands for the last day of a shorter month, so 31 April
// gives the 30th, but 30 February is no date and gives 0.
const PartsCase BuildCases[] = {
    {1601, 1, 1, 0, 0, 0, 0, 1601, 1, 1, 0, 0, 0, 0},
    {1600, 2, 29, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 1600 gives 1601, which has no 29 February
    {1600, 2, 31, 12, 0, 0, 0, 1601, 2, 28, 12, 0, 0, 0},  // day 31: the last day of February 1601
    {1900, 2, 28, 23, 59, 59, 999, 1900, 2, 28, 23, 59, 59, 999},
    {1900, 2, 29, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},        // 1900 is no leap year
    {1900, 2, 31, 0, 0, 0, 0, 1900, 2, 28, 0, 0, 0, 0},
    {2000, 2, 29, 0, 0, 0, 0, 2000, 2, 29, 0, 0, 0, 0},    // 2000 is
    {2000, 2, 31, 6, 0, 0, 0, 2000, 2, 29, 6, 0, 0, 0},
    {2000, 2, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {2023, 2, 31, 0, 0, 0, 0, 2023, 2, 28, 0, 0, 0, 0},
    {2023, 2, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {2024, 2, 29, 23, 59, 59, 999, 2024, 2, 29, 23, 59, 59, 999},
    {2024, 4, 31, 1, 2, 3, 4, 2024, 4, 30, 1, 2, 3, 4},
    {2024, 12, 31, 23, 59, 59, 999, 2024, 12, 31, 23, 59, 59, 999},
    {2024, 13, 40, -4, 75, -1, 5000, 2024, 12, 31, 0, 59, 0, 999},
    {2024, 0, 0, 24, -1, 60, -1, 2024, 1, 1, 23, 0, 59, 0},
    {2024, 3, 5, 7, 8, 9, 10, 2024, 3, 5, 7, 8, 9, 10},
    {9999, 12, 31, 23, 59, 59, 999, 9999, 12, 31, 23, 59, 59, 999},
    {12000, 6, 31, 0, 0, 0, 0, 9999, 6, 30, 0, 0, 0, 0},
};

TEST(DateTime, BuildsTimeValuesFromClampedParts) {
  for (const PartsCase& c : BuildCases) {
    double value = TimeValueOfParts(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond);
    // A failed date and 1601-01-01 at midnight both have file time 0, so the result alone does not
    // tell them apart.
    int64_t expected = c.y ? ReferenceFileTime(c.y, c.m, c.d, c.h, c.mi, c.s, c.ms) : 0;
    EXPECT_EQ(PartsFileTimeOf(value), expected) << c.year << "-" << c.month << "-" << c.day;
    // Near the year 9999 neighbouring doubles lie about 0.00003 s apart, so the tolerance allows a
    // few steps of rounding while still finding an error of one millisecond.
    EXPECT_NEAR(value, expected * 1e-7, 1e-4) << c.year << "-" << c.month << "-" << c.day;
    double built = Build({double(c.year), double(c.month), double(c.day), double(c.hour), double(c.minute),
                          double(c.second), double(c.millisecond)});
    EXPECT_EQ(built, value);
  }
  EXPECT_EQ(Build({1601, 1, 1, 0, 0, 0, 0}), 0.0);  // the defaults of every slot
  // The half in 2.5 goes to the even 2; rounding up would select March and give another value.
  // 30.6 becomes 31, which in February 2023 means the 28th.
  EXPECT_EQ(Build({2023.4, 2.5, 30.6, 0, 0, 0, 0}), TimeValueOfParts(2023, 2, 31, 0, 0, 0, 0));  // rounded
}

TEST(DateTime, PartsOfTimeValues) {
  for (const PartsCase& c : BuildCases) {
    // Rows without a valid date give the value 0, whose parts are those of 1601-01-01 and not the
    // zeros in the table.
    if (!c.y) continue;
    double value = TimeValueOfParts(c.y, c.m, c.d, c.h, c.mi, c.s, c.ms);
    // Sunday is 0. Day 0 gives 1, and day 6, 1601-01-07, gives 7 % 7 = 0.
    int32_t weekday = static_cast<int32_t>((DaysFrom1601(c.y, c.m, c.d) + 1) % 7);  // 1601-01-01 was a Monday
    EXPECT_EQ(RunTimeNumber(TimeYear, value), c.y);
    EXPECT_EQ(RunTimeNumber(TimeMonth, value), c.m);
    EXPECT_EQ(RunTimeNumber(TimeDay, value), c.d);
    EXPECT_EQ(RunTimeNumber(TimeWeekday, value), weekday) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(RunTimeNumber(TimeHour, value), c.h);
    EXPECT_EQ(RunTimeNumber(TimeMinute, value), c.mi);
    EXPECT_EQ(RunTimeNumber(TimeSecond, value), c.s);
    EXPECT_EQ(RunTimeNumber(TimeMillisecond, value), c.ms);
  }
  // A weekday written out by hand, so that an error shared with the formula above would still
  // show.
  double value = TimeValueOfParts(2024, 3, 5, 7, 8, 9, 10);
  EXPECT_EQ(RunTimeNumber(TimeWeekday, value), 2);  // a Tuesday
}

TEST(DateTime, WholeMillisecondsSurviveTheDouble) {
  // Times built from parts give their parts back, though the double is a little short of the
  // millisecond for about a quarter of them.
  uint32_t state = 12345;
  for (int32_t i = 0; i < 4000; ++i) {
    // Unsigned overflow wraps by definition, and with the fixed seed each run tests the same
    // dates.
    state = state * 1664525u + 1013904223u;
    int32_t year = 1601 + static_cast<int32_t>(state % 8399);
    state = state * 1664525u + 1013904223u;
    int32_t day = 1 + static_cast<int32_t>(state % 28);
    // Higher bits are used here because the low bits of such a generator repeat after short
    // periods.
    int32_t millisecond = static_cast<int32_t>((state >> 8) % 1000);
    int32_t second = static_cast<int32_t>((state >> 18) % 60);
    double value = TimeValueOfParts(year, 12, day, 23, 59, second, millisecond);
    // Dividing by 10000 compares whole milliseconds and leaves smaller differences out.
    ASSERT_EQ(PartsFileTimeOf(value) / 10000, ReferenceFileTime(year, 12, day, 23, 59, second, millisecond) / 10000)
        << year << " " << day << " " << second << "." << millisecond;
    ASSERT_EQ(RunTimeNumber(TimeMillisecond, value), millisecond);
  }
  // A value between milliseconds keeps its millisecond: only a shortfall within the double's
  // spacing is taken up.
  double start = TimeValueOfParts(2024, 3, 5, 7, 8, 9, 10);
  // In 2024 doubles lie about 0.000002 s apart. Adding 0.9 ms stays inside millisecond 10, while
  // 0.00001 s below it is several steps short, too far to be taken up, and gives 9.
  EXPECT_EQ(RunTimeNumber(TimeMillisecond, start + 0.0009), 10);
  EXPECT_EQ(RunTimeNumber(TimeMillisecond, start - 0.00001), 9);
  EXPECT_EQ(RunTimeNumber(TimeMillisecond, 0.0099999), 9);
}

TEST(DateTime, NegativeAndUnconvertibleTimesGiveDefinedParts) {
  // Negative values, NaN and values beyond the 64-bit file time are taken as 0: 1601-01-01.
  for (double x : {-1.0, -1e300, 1e300, __builtin_nan("")}) {
    EXPECT_EQ(RunTimeNumber(TimeYear, x), 1601) << x;
    EXPECT_EQ(RunTimeNumber(TimeMonth, x), 1) << x;
    EXPECT_EQ(RunTimeNumber(TimeDay, x), 1) << x;
    EXPECT_EQ(RunTimeNumber(TimeWeekday, x), 1) << x;
    EXPECT_EQ(RunTimeText(YearMonthDayText, x), "1601-01-01") << x;
  }
  // A file time the system cannot convert zeroes every part rather than keeping the last ones.
  TimePartsOfFileTime(ReferenceFileTime(2024, 2, 29, 13, 14, 15, 16));
  // Without this check the comparison with zero below could pass on a buffer that had not been
  // filled.
  ASSERT_EQ(SystemTimeBuffer.wYear, 2024);
  TimePartsOfFileTime(-1);
  SYSTEMTIME zero = {};
  EXPECT_EQ(std::memcmp(&SystemTimeBuffer, &zero, sizeof zero), 0);
}

struct TextCase {
  int32_t year, month, day, hour, minute, second;
  const char* dmy;
  const char* mdy;
  const char* ymd;
  const char* hms;
  const char* twelve;
};

// The leading day, month or hour is padded with a blank, later fields with a zero, and the
// year-first date uses zeros throughout. In the twelve-hour text 0:30 becomes 12:30 with a, 12:00
// stays 12 with p, and 19 becomes 7 with p.
const TextCase TextCases[] = {
    {2024, 3, 5, 7, 8, 9, " 5.03.2024", " 3/05/2024", "2024-03-05", " 7:08:09", " 7:08:09a"},
    {2024, 3, 5, 19, 8, 9, " 5.03.2024", " 3/05/2024", "2024-03-05", "19:08:09", " 7:08:09p"},
    {2024, 3, 5, 0, 30, 0, " 5.03.2024", " 3/05/2024", "2024-03-05", " 0:30:00", "12:30:00a"},
    {2024, 3, 5, 12, 0, 0, " 5.03.2024", " 3/05/2024", "2024-03-05", "12:00:00", "12:00:00p"},
    {2024, 3, 5, 11, 59, 59, " 5.03.2024", " 3/05/2024", "2024-03-05", "11:59:59", "11:59:59a"},
    {2024, 12, 31, 23, 59, 59, "31.12.2024", "12/31/2024", "2024-12-31", "23:59:59", "11:59:59p"},
    {2000, 2, 29, 10, 0, 1, "29.02.2000", " 2/29/2000", "2000-02-29", "10:00:01", "10:00:01a"},
    {1601, 1, 1, 0, 0, 0, " 1.01.1601", " 1/01/1601", "1601-01-01", " 0:00:00", "12:00:00a"},
};

TEST(DateTime, DateAndTimeTexts) {
  for (const TextCase& c : TextCases) {
    double value = TimeValueOfParts(c.year, c.month, c.day, c.hour, c.minute, c.second, 0);
    EXPECT_EQ(RunTimeText(DayMonthYearText, value), c.dmy);
    EXPECT_EQ(RunTimeText(MonthDayYearText, value), c.mdy);
    EXPECT_EQ(RunTimeText(YearMonthDayText, value), c.ymd);
    EXPECT_EQ(RunTimeText(HourMinuteSecondText, value), c.hms);
    EXPECT_EQ(RunTimeText(TwelveHourText, value), c.twelve);
  }
  // Years beyond 9999 are written as 9999.
  double distant = FileTimeSeconds(ReferenceFileTime(20000, 1, 1, 0, 0, 0, 0));
  EXPECT_EQ(RunTimeText(YearMonthDayText, distant), "9999-01-01");
  EXPECT_EQ(RunTimeNumber(TimeYear, distant), 20000);
}

TEST(DateTime, MillisecondClockGrowsAcrossItsWrap) {
  PreciseWrapOffset = 0;
  LastPreciseTime = 0;
  struct Step {
    uint32_t milliseconds;
    double expected;
  };
  const double wrap = 4294967.296;
  // The order matters, since each step builds on the reading before it. A repeated 1000 adds
  // nothing, the fall from 4294967295 to 5 adds one wrap of 2^32 ms, and the fall to 0 adds a
  // second.
  const Step steps[] = {
      {1000, 1.0},
      {1000, 1.0},
      {4294967295u, 4294967.295},
      {5, wrap + 0.005},
      {4294967295u, wrap + 4294967.295},
      {0, 2 * wrap},
      {100, 2 * wrap + 0.1},
  };
  for (const Step& s : steps) EXPECT_DOUBLE_EQ(MillisecondClockTime(s.milliseconds), s.expected) << s.milliseconds;
  PreciseWrapOffset = 0;
  LastPreciseTime = 0;
}

TEST(DateTime, ClocksRunForward) {
  double previous = PreciseTime();
  for (int32_t i = 0; i < 1000; ++i) {
    double now = PreciseTime();
    // Equal readings are allowed, because two calls can fall within one step of the clock.
    ASSERT_GE(now, previous);
    previous = now;
  }
  double start = PreciseTime();
  Sleep(50);
  double elapsed = PreciseTime() - start;
  // Sleep may end a little early by the system's tick or much later on a busy machine, hence the
  // wide bounds.
  EXPECT_GT(elapsed, 0.03);
  EXPECT_LT(elapsed, 5.0);

  TruncateCode(0);
  EmitInstructionBare(CurrentLocalTime);
  ExecPointer = CodeArray.items;
  double now = RunNumber();
  SYSTEMTIME local;
  GetLocalTime(&local);
  double expected = FileTimeSeconds(ReferenceFileTime(local.wYear, local.wMonth, local.wDay, local.wHour,
                                                      local.wMinute, local.wSecond, local.wMilliseconds));
  // The two clock readings are taken one after the other, so they may differ slightly.
  EXPECT_NEAR(now, expected, 2.0);
  EXPECT_GT(RunTimeNumber(TimeYear, now), 2020);
}

TEST(DateTime, UniversalAndLocalTimeAreInverse) {
  // Away from daylight-saving changes the two conversions undo each other, and the zone offset
  // is a whole number of quarter hours.
  for (double value : {TimeValueOfParts(2024, 1, 15, 12, 0, 0, 0), TimeValueOfParts(2000, 7, 1, 3, 4, 5, 0)}) {
    double utc = RunTimeNumber(LocalToUniversalTime, value);
    EXPECT_EQ(RunTimeNumber(UniversalToLocalTime, utc), value);
    double offset = utc - value;
    // A whole quotient equals its truncation for either sign: an offset of -20700 s, 5:45 hours,
    // gives exactly -23.
    EXPECT_EQ(offset / 900, static_cast<int64_t>(offset / 900)) << offset;
    EXPECT_LT(offset < 0 ? -offset : offset, 15 * 3600.0);
  }
  EXPECT_EQ(RunTimeNumber(UniversalToLocalTime, -5), RunTimeNumber(UniversalToLocalTime, 0));
}

}  // namespace
