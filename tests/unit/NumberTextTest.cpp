/*
 * Checks the conversions between numbers and text in both directions: double to text, text to
 * floating point, text to a saturating int32, and the fixed-width digit formatters. Tables pair
 * inputs with exact expected strings or values, and one test formats random doubles and reads the
 * text back. The helpers at the top manage the counted text blocks, build long inputs and make
 * doubles from raw bits. The decimal separator is global state, so the tests share a fixture that
 * restores it.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "runtime/Language.h"
#include "values/NumberText.h"
#include "values/RefBlock.h"
#include "values/Text.h"

namespace {

// The length comes from the block and not from a terminator, so a stray zero byte inside the text
// shows up as a mismatch.
std::string Bytes(const Text& text) { return std::string(text.block->bytes, text.block->length); }

// Releases its block at scope end, also when a failed ASSERT leaves the test early.
struct OwnedText : Text {
  explicit OwnedText(const char* bytes = "") { InitChars(bytes, -1); }
  ~OwnedText() { Release(); }
};

// Starting from "old" shows that NumberToText replaces the contents instead of appending. The
// terminator must sit just past the counted length.
std::string FormatNumber(double x) {
  OwnedText out("old");
  NumberToText(out, x);
  EXPECT_EQ(out.block->bytes[out.block->length], 0);
  return Bytes(out);
}

// The result as a caller stores it.
double Stored(long double value) {
  // The volatile store forces a real double, so no extended precision or range survives in a
  // register. A long double of 1e511 becomes infinity here.
  volatile double stored = static_cast<double>(value);
  return stored;
}

// prefix, then `count` copies of `c`, then suffix.
std::string Repeated(const char* prefix, int32_t count, char c, const char* suffix = "") {
  std::string text = prefix;
  text.append(count, c);
  return text.append(suffix);
}

// Copying the bytes reaches NaN payloads and denormals without breaking the aliasing rules, as a
// pointer cast would.
double FromBits(uint64_t bits) {
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

constexpr double Infinity = std::numeric_limits<double>::infinity();

// Every test leaves the English separator behind.
class NumberTextTest : public testing::Test {
 protected:
  // Runs after a failed ASSERT too, so a read-back loop that stops while the separator is ','
  // can't disturb the next test.
  void TearDown() override { DecimalSeparator = '.'; }
};

// ---- NumberToText ----

TEST_F(NumberTextTest, TextFormsInBothSeparators) {
  struct Case {
    double x;
    const char* english;
    const char* other;
  };
  // Plain notation holds from 0.001 up to 15 integer digits: 999999999999999 is written out, while
  // 1e15 and 0.000999 take an exponent. Trailing zeros are dropped. For 1e15 + 2 the 15th digit is
  // worth 10, so the 2 is 0.2 of a unit and vanishes, leaving "1e15"; 1234567890123456 leaves 0.6
  // of a unit and rounds up to end in 346.
  const Case cases[] = {
      {0.0, "0", "0"},
      {-0.0, "0", "0"},
      {1.0, "1", "1"},
      {-2.5, "-2.5", "-2,5"},
      {0.5, "0.5", "0,5"},
      {2.5, "2.5", "2,5"},
      {1e-5, "1e-5", "1e-5"},
      {0.1, "0.1", "0,1"},
      {0.1 + 0.2, "0.3", "0,3"},
      {0.001, "0.001", "0,001"},
      {-0.001, "-0.001", "-0,001"},
      {0.00123, "0.00123", "0,00123"},
      {0.000999, "9.99e-4", "9,99e-4"},
      {0.0001, "1e-4", "1e-4"},
      {0.000123, "1.23e-4", "1,23e-4"},
      {100.0, "100", "100"},
      {-123.25, "-123.25", "-123,25"},
      {12345678.9, "12345678.9", "12345678,9"},
      {-4294967296.0, "-4294967296", "-4294967296"},
      {1e14, "100000000000000", "100000000000000"},
      {123456789012345.0, "123456789012345", "123456789012345"},
      {999999999999999.0, "999999999999999", "999999999999999"},
      {1e15, "1e15", "1e15"},
      {1e15 + 2, "1e15", "1e15"},
      {1234567890123456.0, "1.23456789012346e15", "1,23456789012346e15"},
      {1e16, "1e16", "1e16"},  // 10^-16 is stored below its value: h lands just under 1
      {9223372036854775808.0, "9.22337203685478e18", "9,22337203685478e18"},
      {6.02214076e23, "6.02214076e23", "6,02214076e23"},
      {1.0 / 3, "0.333333333333333", "0,333333333333333"},
      {2.0 / 3, "0.666666666666667", "0,666666666666667"},
      {1.5e-7, "1.5e-7", "1,5e-7"},
      {1e100, "1e100", "1e100"},
      {1e300, "1e300", "1e300"},
      {1e-100, "1e-100", "1e-100"},
      {1e-256, "1e-256", "1e-256"},
      {1e-257, "1e-257", "1e-257"},
      {1e-300, "1e-300", "1e-300"},
      {DBL_MAX, "1.79769313486232e308", "1,79769313486232e308"},
      {DBL_MIN, "2.2250738585072e-308", "2,2250738585072e-308"},
      {FromBits(0x000FFFFFFFFFFFFFu), "2.2250738585072e-308", "2,2250738585072e-308"},  // largest denormal
      {FromBits(1), "4.94065645841247e-324", "4,94065645841247e-324"},                   // smallest denormal
      {FromBits(2), "9.88131291682493e-324", "9,88131291682493e-324"},
      {FromBits(3), "1.48219693752374e-323", "1,48219693752374e-323"},
      // The 15th digit rounds up from 0.4 of its unit: remainders 0.39968 and 0.42188.
      {FromBits(0x3FF0000000000012u), "1", "1"},
      {FromBits(0x3FF0000000000013u), "1.00000000000001", "1,00000000000001"},
      {123456789012345.375, "123456789012345", "123456789012345"},
      {123456789012345.40625, "123456789012346", "123456789012346"},
      {100000000000000.4, "100000000000001", "100000000000001"},
      {999999999999999.4, "1e15", "1e15"},  // the carry moves into the exponent
      {9.999999999999995, "10", "10"},
      {0.00099999999999999, "9.9999999999999e-4", "9,9999999999999e-4"},
      {Infinity, "1#INF", "1#INF"},
      {-Infinity, "-1#INF", "-1#INF"},
      {std::numeric_limits<double>::quiet_NaN(), "0", "0"},
      {FromBits(0xFFF8000000000000u), "0", "0"},  // negative quiet NaN
      {FromBits(0x7FF0000000000001u), "0", "0"},  // signalling NaN
  };
  // '.' must be set again on each pass, because the pass before ended with ','.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    DecimalSeparator = '.';
    EXPECT_EQ(FormatNumber(c.x), c.english);
    DecimalSeparator = ',';
    EXPECT_EQ(FormatNumber(c.x), c.other);
  }
}

TEST_F(NumberTextTest, NumberToTextReplacesASharedBlock) {
  OwnedText original("kept");
  // A marker: a block that copied its fields from this one would carry the 7 along, but the result
  // has to show -1.
  original.block->sourceIndex = 7;
  Text out;
  ShareValue(out, original);
  // Both texts hold one block at this point. The write must detach out, so that each block ends
  // with a count of 1 and the original keeps its bytes.
  NumberToText(out, 42);
  EXPECT_EQ(Bytes(out), "42");
  EXPECT_EQ(out.block->count, 1);
  EXPECT_EQ(out.block->sourceIndex, -1);
  EXPECT_EQ(Bytes(original), "kept");
  EXPECT_EQ(original.block->count, 1);
  out.Release();
}

// Random bit patterns over the whole range, in both separators. The text keeps 15 significant
// digits and rounds the last one up from 0.4 of its unit, so it is at most 0.6 unit below the
// number: 6e-15 relative to a leading digit of 1. Scaling by the stored powers (each off by up
// to 2^-54) adds at most 5e-16 when writing and again when reading.
TEST_F(NumberTextTest, TextsReadBackWithinFifteenDigits) {
  // The sum of the parts above: 6e-15 for the rounded digit plus 5e-16 for each of the two
  // scalings.
  constexpr long double Tolerance = 7e-15L;
  // The fixed seed, with a sequence the standard prescribes, makes a failure repeat with the same
  // numbers.
  std::mt19937_64 random(20240611);
  int32_t checked = 0;
  for (int32_t i = 0; i < 40000; ++i) {
    double x = FromBits(random());
    // Patterns with all exponent bits set are infinities or NaNs, about 1 in 2048, so roughly 20
    // of the 40000 drop out. Zero would make the relative error divide by zero.
    if (!std::isfinite(x) || x == 0) continue;
    DecimalSeparator = (i & 1) ? ',' : '.';
    std::string text = FormatNumber(x);
    long double back = TextToNumber(text.c_str());
    long double error = std::fabs(back - static_cast<long double>(x)) / std::fabs(static_cast<long double>(x));
    ASSERT_LE(error, Tolerance) << text << " from " << x;
    ++checked;
  }
  EXPECT_GT(checked, 39000);
}

// ---- TextToNumber ----

TEST_F(NumberTextTest, TextToNumberForms) {
  struct Case {
    const char* text;
    double expected;
  };
  // Two minus signs cancel, in the exponent as well: "1e+-+-3" is 1000. Reading stops at the first
  // character that doesn't fit, so "1.5.5" gives 1.5 and "1e" gives 1. A sign before $ or % has no
  // effect: "-$FF" is 255. For the infinity mark the value decides and not the spelling: "1e0#INF"
  // is infinite, "1e5#INF" stays 100000. After a hex number the mark is ignored.
  const Case cases[] = {
      {"  +-12.5e1", -125},
      {"1,5", 1.5},
      {".5", 0.5},
      {"\t-7.25 e -2", -0.0725},
      {"123.456", 123.456},
      {"3.14159265358979", 3.14159265358979},
      {"0.333333333333333", 0.333333333333333},
      {"1.5.5", 1.5},
      {"2.5E+3", 2500},
      {"1e", 1},
      {"1 e 2", 100},
      {"1e+-+-3", 1000},
      {"1e - 3", 0.001},
      {"1e-300", 1e-300},
      {"1e22", 1e22},
      {"1e23", 1e23},
      {"9.999999999999999e307", 1e308},
      {"4.94065645841247e-324", FromBits(1)},
      {"2.2250738585072e-308", 2.2250738585072e-308},
      {"5e0000000000000000000002", 500},
      {"--5", 5},
      {"- - 5", 5},
      {"\t 42xyz", 42},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"+", 0},
      {".", 0},
      {"e5", 0},
      {"-$FF", 255},
      {"$ \tff", 255},
      {"$1A2b", 0x1A2B},
      {"$FFFFFFFF", 4294967295.0},
      {"$G1", 0},
      {"$", 0},
      {"$1#INF", 1},
      {"%1012", 5},
      {"-%11", 3},
      {"% 101", 5},
      {"%", 0},
      // Infinity texts: after a value of exactly 0 or 1, whatever the sign.
      {"1#INF", Infinity},
      {"1.#INF", Infinity},
      {"1.0#INF", Infinity},
      {"#INF", Infinity},
      {"-#INF", Infinity},
      {"-1#INF", Infinity},
      {"0#INF", Infinity},
      {"1 #INF", Infinity},
      {"1e0#INF", Infinity},
      {"2#INF", 2},
      {"1.5#INF", 1.5},
      {"1e5#INF", 100000},
      {"#inf", 0},
      {"1#IN", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The expected values are doubles, so the result is narrowed first; extra precision in 123.456
    // would break an exact comparison.
    EXPECT_EQ(Stored(TextToNumber(c.text)), c.expected);
  }
}

TEST_F(NumberTextTest, ExponentsSaturateAt511) {
  // 1e511 lies outside double but inside the extended range, so Top is finite and Bottom non-zero
  // until they are stored as double. This needs a long double wider than double.
  const long double Top = TextToNumber("1e511");
  EXPECT_TRUE(std::isfinite(Top));
  EXPECT_GT(Top, 1e510L);
  EXPECT_LT(Top, 1e512L);
  EXPECT_EQ(Stored(Top), Infinity);
  const long double Bottom = TextToNumber("1e-511");
  EXPECT_GT(Bottom, 0);
  EXPECT_LT(Bottom, 1e-510L);
  EXPECT_EQ(Stored(Bottom), 0);

  const std::string hundredDigits = Repeated("1", 99, '0');
  // Exponents beyond int32 must not wrap: 2^32 would read as 0, 2^31 as negative.
  const char* const large[] = {"1e512", "1e999", "1e2147483648", "1e4294967296", "1e99999999999999999999"};
  for (const char* text : large) EXPECT_EQ(TextToNumber(text), Top) << text;
  EXPECT_EQ(TextToNumber(("1e" + hundredDigits).c_str()), Top);
  // 4294967297 is 2^32 + 1, so an exponent that wrapped would read as -1 and give 0.1.
  const char* const small[] = {"1e-999", "1e-2147483648", "1e-4294967297"};
  for (const char* text : small) EXPECT_EQ(TextToNumber(text), Bottom) << text;
  EXPECT_EQ(TextToNumber(("1e-" + hundredDigits).c_str()), Bottom);
  // The clamped power is finite, so a zero mantissa stays 0; zero times infinity would be NaN.
  EXPECT_EQ(TextToNumber("0e999"), 0);
}

TEST_F(NumberTextTest, LongMantissas) {
  struct Case {
    std::string text;
    double expected;
  };
  // Leading zeros carry no weight, so 10000 of them before 123 still give 123. "0." with 299 zeros
  // puts the 1 in the 300th place, hence 1e-300; with 10000 zeros it falls below the smallest
  // double. 10000 nines with e-999 still stand for about 10^9001, far beyond double.
  const Case cases[] = {
      {Repeated("1", 10000, '0'), Infinity},  // beyond the extended range
      {Repeated("", 10000, '9', "e-999"), Infinity},
      {Repeated("$", 10000, 'F'), Infinity},
      {Repeated("", 10000, '0', "123"), 123},
      {Repeated("1.", 10000, '0'), 1},
      {Repeated("1.", 10000, '0', "#INF"), Infinity},
      {Repeated("0.", 10000, '0', "1"), 0},
      {Repeated("0.", 299, '0', "1"), 1e-300},
      {Repeated("-2.", 10000, '5'), -2.5555555555555554},
      {"123456789012345678901234567890", 1.2345678901234568e29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 24));
    EXPECT_EQ(Stored(TextToNumber(c.text.c_str())), c.expected);
  }
}

// ---- TextToInt ----

TEST_F(NumberTextTest, TextToIntSaturates) {
  struct Case {
    const char* text;
    int32_t expected;
  };
  // 2147483646 and -2147483647 must come through unchanged, which shows that the clamp doesn't set
  // in early. Fractions and exponents are not read: "12.9" gives 12 and "1e5" gives 1.
  const Case cases[] = {
      {"-2147483648", INT32_MIN},
      {"-99999999999", INT32_MIN},
      {"-4294967296", INT32_MIN},
      {"2147483648", INT32_MAX},
      {"2147483647", INT32_MAX},
      {"2147483646", 2147483646},
      {"-2147483647", -2147483647},
      {"2147483649", INT32_MAX},   // above 2^31 after the last digit
      {"2147483650", INT32_MAX},   // above 214748364 before the last digit
      {"4294967296", INT32_MAX},   // 2^32 must not wrap to 0
      {"4294967295", INT32_MAX},
      {"21474836470000000000", INT32_MAX},
      {"--7", 7},
      {"+-+-3", 3},
      {" \t+42", 42},
      {"- 3", -3},
      {"12ab", 12},
      {"12.9", 12},
      {"1e5", 1},
      {"-0", 0},
      {"", 0},
      {"-", 0},
      {"x12", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToInt(c.text), c.expected) << c.text;
  // The clamp must hold while thousands more digits arrive, and leading zeros must not count
  // towards it.
  EXPECT_EQ(TextToInt(Repeated("", 10000, '9').c_str()), INT32_MAX);
  EXPECT_EQ(TextToInt(Repeated("-", 10000, '9').c_str()), INT32_MIN);
  EXPECT_EQ(TextToInt(Repeated("", 10000, '0', "17").c_str()), 17);
}

// ---- Integer formatters ----

TEST_F(NumberTextTest, AssignIntAndHex8) {
  // INT32_MIN has no positive counterpart in int32, so a plain negation before taking digits would
  // overflow.
  const std::pair<int32_t, const char*> decimals[] = {
      {0, "0"}, {7, "7"}, {-7, "-7"}, {1000000, "1000000"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"}};
  for (const auto& [value, expected] : decimals) {
    OwnedText t("old");
    t.AssignInt(value);
    EXPECT_EQ(Bytes(t), expected);
  }
  const std::pair<uint32_t, const char*> hexes[] = {
      {255, "000000FF"}, {0, "00000000"}, {0xDEADBEEF, "DEADBEEF"}, {0xFFFFFFFF, "FFFFFFFF"}, {0x0123ABCD, "0123ABCD"}};
  for (const auto& [value, expected] : hexes) {
    OwnedText t("old");
    t.AssignHex8(value);
    EXPECT_EQ(Bytes(t), expected);
  }

  OwnedText original("kept");
  Text shared;
  ShareValue(shared, original);
  shared.AssignInt(-12);
  EXPECT_EQ(Bytes(shared), "-12");
  EXPECT_EQ(Bytes(original), "kept");
  EXPECT_EQ(original.block->count, 1);
  shared.Release();
}

TEST_F(NumberTextTest, DigitAppenders) {
  struct Case {
    int32_t value;
    const char* two;     // AppendTwoDigits
    const char* spaced;  // AppendTwoDigitsSpaced
  };
  // Values are clamped to 0..99: 120 gives "99" and -3 gives "00". The spaced form writes a blank
  // in place of a leading zero. The leading "t" in the texts below shows that digits are appended.
  const Case twoDigits[] = {
      {7, "07", " 7"}, {0, "00", " 0"}, {10, "10", "10"}, {99, "99", "99"}, {100, "99", "99"},
      {120, "99", "99"}, {127, "99", "99"}, {-3, "00", " 0"}, {-128, "00", " 0"},
  };
  for (const Case& c : twoDigits) {
    SCOPED_TRACE(c.value);
    OwnedText two("t");
    two.AppendTwoDigits(static_cast<int8_t>(c.value));
    EXPECT_EQ(Bytes(two), std::string("t") + c.two);
    OwnedText spaced("t");
    spaced.AppendTwoDigitsSpaced(static_cast<int8_t>(c.value));
    EXPECT_EQ(Bytes(spaced), std::string("t") + c.spaced);
  }
  // The same clamp with the range 0..9999, padded with zeros: 5 gives "0005" and 10000 gives
  // "9999".
  const std::pair<int32_t, const char*> fourDigits[] = {
      {2024, "2024"}, {5, "0005"}, {199, "0199"}, {1900, "1900"}, {0, "0000"}, {9999, "9999"},
      {10000, "9999"}, {32767, "9999"}, {-1, "0000"}, {-32768, "0000"}};
  for (const auto& [value, expected] : fourDigits) {
    OwnedText t("");
    t.AppendFourDigits(static_cast<int16_t>(value));
    EXPECT_EQ(Bytes(t), expected) << value;
  }
}

}  // namespace
