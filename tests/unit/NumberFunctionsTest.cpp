/*
 * Runs single number instructions of the interpreter and compares what they return. Eval and
 * EvalText write a tiny program into the global CodeArray, the instruction first and its operands
 * behind it, point ExecPointer at the start and call RunNumber. Afterwards ExecPointer must stand
 * at the end of the code, which shows that the instruction consumed its operands and no more.
 * Results are mostly compared bit for bit; trigonometry allows one unit in the last place.
 * CodeArray, ExecPointer and RandomSeed are shared state, so the tests cannot run side by side in
 * one process.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "instructions/NumberFunctions.h"
#include "runtime/Code.h"
#include "runtime/Palette.h"
#include "runtime/Random.h"
#include "values/Text.h"

namespace {

const double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Runs `f` over number-constant operands laid out as the compiler lays out a list (param1 =
// operands - 1); checks that it consumed exactly its operands.
double Eval(Instruction f, const std::vector<double>& operands) {
  // Drops the code of the previous call, so that the program starts at item 0 again.
  TruncateCode(0);
  // Three operands give param1 = 2, and an empty list gives -1, as for RandomNumber.
  EmitInstruction(f, static_cast<int32_t>(operands.size()) - 1, -1);
  for (double x : operands) EmitNumberConstant(x);
  // Set only after everything has been emitted, because emitting may move the array.
  ExecPointer = CodeArray.items;
  double result = RunNumber();
  // An instruction that reads one operand too few or too many would make whatever follows it in a
  // real program start at the wrong place.
  EXPECT_EQ(ExecPointer, CodeArray.items + CodeArray.count);
  return result;
}

// Equal bit for bit, except that every NaN matches every NaN.
void ExpectSame(double expected, double actual, const char* what) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << what << " gave " << actual;
  } else {
    // Comparing the bytes tells -0.0 from 0.0, which == would treat as equal.
    EXPECT_EQ(std::memcmp(&expected, &actual, sizeof(double)), 0) << what << ": " << expected << " vs " << actual;
  }
}

uint64_t Bits(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// Distance in units in the last place, for results of the same sign.
int64_t UlpDistance(double a, double b) {
  // For doubles of one sign, neighbouring values have neighbouring bit patterns, so the difference
  // of the integers counts the steps between them.
  int64_t x = static_cast<int64_t>(Bits(a)), y = static_cast<int64_t>(Bits(b));
  return x > y ? x - y : y - x;
}

struct Case {
  const char* what;
  Instruction f;
  std::vector<double> operands;
  double expected;
};

TEST(NumberFunctions, ArithmeticOverOperands) {
  // Chains run from left to right: 2 ^ 3 ^ 2 is 8 ^ 2 = 64. Dividing equal operands gives 1, even
  // for 0 / 0 and inf / inf, but NaN is not equal to itself and stays NaN. Bit operations give an
  // unsigned 32-bit result, so -1 xor 1 is 4294967294.
  const Case cases[] = {
      {"2 + 3 + 4", AddNumbers, {2, 3, 4}, 9},
      {"10 - 2 - 3", SubtractNumbers, {10, 2, 3}, 5},
      {"- 4", NegateNumber, {4}, -4},
      {"2 * 3 * 4", MultiplyNumbers, {2, 3, 4}, 24},
      {"8 / 2 / 2", DivideNumbers, {8, 2, 2}, 2},
      {"1 / 4", ReciprocalNumber, {4}, 0.25},
      {"1 / 0", ReciprocalNumber, {0}, Inf},
      {"0 / 0", DivideNumbers, {0, 0}, 1},
      {"5 / 5", DivideNumbers, {5, 5}, 1},
      {"inf / inf", DivideNumbers, {Inf, Inf}, 1},
      {"1 / 0 chain", DivideNumbers, {1, 0}, Inf},
      {"-1 / 0", DivideNumbers, {-1, 0}, -Inf},
      {"NaN / NaN", DivideNumbers, {NaN, NaN}, NaN},
      {"2 ^ 3 ^ 2", PowerNumbers, {2, 3, 2}, 64},
      {"-8 ^ 0.5", PowerNumbers, {-8, 0.5}, NaN},
      {"7 mod 3 mod 2", ModuloNumbers, {7, 3, 2}, 1},
      {"and", AndBits, {0xF0F0, 0xFF00, 4294967295.0}, 0xF000},
      {"or", OrBits, {1, 2, 4}, 7},
      {"xor", XorBits, {-1, 1}, 4294967294.0},
      {"one operand as bits", OperandBits, {-1}, 4294967295.0},
  };
  for (const Case& c : cases) ExpectSame(c.expected, Eval(c.f, c.operands), c.what);
}

TEST(NumberFunctions, EachIntermediateIsADouble) {
  // In extended precision 1e16 + 1 + 1 would keep both ones.
  ExpectSame(1e16, Eval(AddNumbers, {1e16, 1, 1}), "1e16 + 1 + 1");
  // 1e308 * 10 overflows to infinity and the factor 0.1 cannot bring it back. With a wider
  // intermediate the result would be near 1e308.
  ExpectSame(Inf, Eval(MultiplyNumbers, {1e308, 10, 0.1}), "overflow in the middle");
  ExpectSame(1e16, Eval(DivideNumbers, {1e16 + 2, 1, 1}) - 2, "division keeps its value");
}

TEST(NumberFunctions, FlooredModulo) {
  // The result takes the sign of the divisor: -7 mod 3 is 2 and 7 mod -3 is -2. A divisor of 0
  // gives 0 unless the other operand is NaN, and an infinite operand on either side gives NaN.
  const struct {
    double a, b, expected;
  } cases[] = {
      {7, 3, 1},     {-7, 3, 2},     {7, -3, -2},    {-7, -3, -1},   {-6, 3, 0},    {5, 0, 0},
      {-5, 0, 0},    {5.5, 2, 1.5},  {-0.5, 1, 0.5}, {1e300, 3, std::fmod(1e300, 3.0)},
      {-1e-17, 3, 0},   // 3 - 1e-17 rounds to 3: not inside [0, 3)
      {1e-17, -3, 0},
      {NaN, 3, NaN}, {3, NaN, NaN}, {Inf, 3, NaN}, {-Inf, 3, NaN}, {3, Inf, NaN}, {NaN, 0, NaN},
  };
  for (const auto& c : cases) {
    double r = FlooredModulo(c.a, c.b);
    // NaN equals nothing, so EXPECT_EQ would fail even on the right result.
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(r)) << c.a << " mod " << c.b;
      continue;
    }
    EXPECT_EQ(r, c.expected) << c.a << " mod " << c.b;
    // Besides the value, the half-open range is checked: r may equal 0 but not the divisor. That
    // is the rule the tiny operands such as -1e-17 put to the test.
    if (c.b > 0) {
      EXPECT_TRUE(r >= 0 && r < c.b) << c.a << " mod " << c.b;
    } else if (c.b < 0) {
      EXPECT_TRUE(r <= 0 && r > c.b) << c.a << " mod " << c.b;
    }
  }
}

TEST(NumberFunctions, FunctionsOfOneOperand) {
  const double Pi = 3.141592653589793;
  // The integer part keeps the low 32 bits of the truncated value and reads them as signed: 3 *
  // 2^30 becomes 3221225472 - 4294967296 = -1073741824, and 2^32 + 5 becomes 5. The fraction is
  // the operand minus that integer part, hence 4294967296 for 3 * 2^30. Rotation works on 32 bits,
  // so bit 31 moves round to bit 0.
  const Case cases[] = {
      {"inc", IncrementNumber, {2.5}, 3.5},
      {"dec", DecrementNumber, {2.5}, 1.5},
      {"cot 0", CotangentNumber, {0}, Inf},
      {"arccot 0", ArccotangentNumber, {0}, Pi / 2},
      {"arccot 1", ArccotangentNumber, {1}, std::atan(1.0)},
      {"arcsin 2", ArcsineNumber, {2}, NaN},
      {"arccos -1", ArccosineNumber, {-1}, Pi},
      {"arctan inf", ArctangentNumber, {Inf}, Pi / 2},
      {"integer -2.7", IntegerPartNumber, {-2.7}, -2},
      {"integer 3 * 2^30", IntegerPartNumber, {3 * 1073741824.0}, -1073741824.0},
      {"integer 2^32 + 5", IntegerPartNumber, {4294967301.0}, 5},
      {"integer 1e19", IntegerPartNumber, {1e19}, 0},
      {"integer -2^63", IntegerPartNumber, {-9223372036854775808.0}, 0},
      {"integer NaN", IntegerPartNumber, {NaN}, 0},
      {"frac -2.7", FractionNumber, {-2.7}, -2.7 + 2},
      {"frac 3 * 2^30", FractionNumber, {3 * 1073741824.0}, 4294967296.0},
      {"frac NaN", FractionNumber, {NaN}, NaN},
      {"abs", AbsoluteNumber, {-3}, 3},
      {"sqrt -1", SquareRootNumber, {-1}, NaN},
      {"sqrt 2", SquareRootNumber, {2}, std::sqrt(2.0)},
      {"sqr", SquareNumber, {-3}, 9},
      {"sqr overflow", SquareNumber, {1e200}, Inf},
      {"deg to rad", DegreesToRadians, {180}, Pi},
      {"rad to deg", RadiansToDegrees, {Pi}, 180},
      {"log 1000", CommonLogarithm, {1000}, 3},
      {"log 0", CommonLogarithm, {0}, -Inf},
      {"ln -1", NaturalLogarithm, {-1}, NaN},
      {"exp 0", ExponentialNumber, {0}, 1},
      {"exp 1000", ExponentialNumber, {1000}, Inf},
      {"not 0", NotBits, {0}, 4294967295.0},
      {"rol 2^31", RotateBitsLeft, {2147483648.0}, 1},
      {"ror 2^31", RotateBitsRight, {2147483648.0}, 1073741824.0},
      {"ror 1", RotateBitsRight, {1}, 2147483648.0},
      {"rol -1", RotateBitsLeft, {-1}, 4294967295.0},
  };
  for (const Case& c : cases) ExpectSame(c.expected, Eval(c.f, c.operands), c.what);
}

struct NumberPalette : testing::Test {
  // Runs once before the tests that use this fixture. They read PaletteColourTable or
  // FactorialTable, while the plain NumberFunctions tests do without it.
  static void SetUpTestSuite() { ASSERT_TRUE(InitPalette()); }
};

TEST(NumberFunctions, TrigonometryReducesExactly) {
  // Values of a correctly rounded library.
  const struct {
    double x, sin, cos, tan;
  } cases[] = {
      {1e+22, -0.8522008497671888, 0.523214785395139, -1.6287782256068988},
      {1e+300, -0.8178819121159085, -0.5753861119575491, 1.4214488238747245},
      {10000000000.0, -0.4875060250875107, 0.873119622676856, -0.5583496378112418},
      {100.0, -0.5063656411097588, 0.8623188722876839, -0.5872139151569291},
      {3.0, 0.1411200080598672, -0.9899924966004454, -0.1425465430742778},
      {-7.5, -0.9379999767747389, 0.3466353178350258, -2.706013866772691},
      {1.7976931348623157e+308, 0.004961954789184062, -0.9999876894265599, -0.004962015874444895},
      {1.152921504606847e+18, -0.8306492176372546, -0.5567960822766417, 1.4918373962705977},
      {100000.0, 0.03574879797201651, -0.9993608074382124, -0.035771662952898776},
      {710.0, 6.0288706691585265e-05, 0.999999998182636, 6.0288706801151796e-05},
  };
  for (const auto& c : cases) {
    // Operands as large as 1e300 span a huge number of turns, so the reduction must work with far
    // more digits of pi than a double holds; a rounded pi would leave nothing of the result.
    EXPECT_LE(UlpDistance(Eval(SineNumber, {c.x}), c.sin), 1) << "sin " << c.x;
    EXPECT_LE(UlpDistance(Eval(CosineNumber, {c.x}), c.cos), 1) << "cos " << c.x;
    EXPECT_LE(UlpDistance(Eval(TangentNumber, {c.x}), c.tan), 1) << "tan " << c.x;
  }
  ExpectSame(-0.8522008497671888, Eval(SineNumber, {1e22}), "sin 1e22");
  ExpectSame(0.0, Eval(SineNumber, {0.0}), "sin 0");
  // The sign of zero has to survive, and ExpectSame would notice its loss.
  ExpectSame(-0.0, Eval(SineNumber, {-0.0}), "sin -0");
  ExpectSame(NaN, Eval(SineNumber, {Inf}), "sin inf");
  ExpectSame(NaN, Eval(CosineNumber, {-Inf}), "cos -inf");
  ExpectSame(NaN, Eval(TangentNumber, {NaN}), "tan NaN");
  // Across the quadrants: sin^2 + cos^2 stays 1 and the signs follow the angle.
  for (double x = -20; x <= 20; x += 0.37) {
    // The step of 0.37 is no fraction of a quarter turn, so the angles land at ever different
    // places in each quadrant. A wrong quadrant would swap or negate the results, which the
    // comparison with the standard library shows.
    double s = Eval(SineNumber, {x}), c = Eval(CosineNumber, {x});
    EXPECT_NEAR(s * s + c * c, 1.0, 1e-15) << x;
    EXPECT_NEAR(s, std::sin(x), 1e-15) << x;
    EXPECT_NEAR(c, std::cos(x), 1e-15) << x;
  }
}

TEST_F(NumberPalette, Factorial) {
  // The operand is rounded to an integer first, so 4.6 counts as 5. Zero gives 0, not 1. A
  // negative operand multiplies negative numbers: -3 gives -6 and -4 gives 24. Above 170 the
  // result is infinity; below -170 it is minus infinity for odd and even operands alike, as -171
  // and -2^31 show.
  const struct {
    double x, expected;
  } cases[] = {
      {0, 0},           {1, 1},          {5, 120},        {4.6, 120},      {2.5, 2},  // half to even
      {170, FactorialTable[170]},        {171, Inf},      {200, Inf},      {-3, -6},  {-4, 24},
      {-170, FactorialTable[170]},       {-171, -Inf},    {-1e10, -Inf},
      {1e10, -Inf},  // beyond int32 the operand reads as -2^31
      {NaN, -Inf},
  };
  for (const auto& c : cases) ExpectSame(c.expected, Eval(FactorialNumber, {c.x}), "factorial");
  EXPECT_TRUE(std::isfinite(FactorialTable[170]));
  // The table is compared with itself above, so this anchors its last value to the known 170!,
  // with a tolerance of about one part in 10^14.
  EXPECT_NEAR(FactorialTable[170], 7.257415615307994e306, 1e293);
}

TEST(NumberFunctions, RandomFollowsTheGenerator) {
  // The generator is a global, so it is set to a known state and followed by hand below.
  RandomSeed = 12345;
  double first = Eval(RandomNumber, {});
  // The unsigned arithmetic wraps at 2^32, just as the generator must, and the seed divided by
  // 2^32 is the result.
  uint32_t seed = 12345u * 214013u + 2531011u;
  EXPECT_EQ(first, seed / 4294967296.0);
  double second = Eval(RandomTimesNumber, {10});
  // RandomTimesNumber also advances the generator by exactly one step.
  seed = seed * 214013u + 2531011u;
  EXPECT_EQ(second, seed / 4294967296.0 * 10);
  RandomSeed = 3887973612u;  // the next seed is the largest the generator gives
  double last = Eval(RandomNumber, {});
  EXPECT_EQ(RandomSeed, 0xFFFFFFFFu);
  // The largest seed gives 4294967295 / 4294967296, still below 1. Rounding to a narrower type
  // would give 1 and break the range.
  EXPECT_LT(last, 1.0);
  for (int i = 0; i < 1000; ++i) {
    double r = Eval(RandomNumber, {});
    EXPECT_TRUE(r >= 0 && r < 1) << r;
  }
}


TEST_F(NumberPalette, SynthesisWithAlpha) {
  // Components are limited to 0 to 1 and scaled to 255, with NaN counting as 0. Red goes into the
  // lowest byte. The top byte holds 255 minus the scaled alpha, so alpha 1 leaves it 0, and alpha
  // 0.5 gives 255 - 128 = 0x7F.
  const struct {
    std::vector<double> rgba;
    double expected;
  } cases[] = {
      {{1, 0, 0, 1}, 255},
      {{1, 0, 0, 0}, 4278190335.0},
      {{0, 1, 0.5, 1}, 0x80FF00},  // 127.5 rounds to even
      {{2, -1, NaN, 0.5}, 0x7F0000FFu},  // alpha byte 127.5 rounds to 128,
      {{0, 0, 0, 1}, 0},
  };
  for (const auto& c : cases) ExpectSame(c.expected, Eval(SynthColourNumber, c.rgba), "color_synth");
}

TEST_F(NumberPalette, Shades) {
  // The cast through uint32_t keeps colours with the top bit set from turning into negative
  // numbers.
  auto colour = [](int index) { return static_cast<double>(static_cast<uint32_t>(PaletteColourTable[index])); };
  // The level is a fraction of the number of shades in the colour's group. Entries 2 to 7 form a
  // group of six from bright to dark, so 0.5 means level 3, which is entry 5, whichever shade was
  // passed in. Greys have eleven, from 212 down to 222. A level above 1 gives the brightest; 0,
  // negative levels and NaN give 0.
  const struct {
    double colour, level, expected;
  } cases[] = {
      {colour(2), 0, 0},
      {colour(2), 1, colour(2)},              // brightest of its group
      {colour(5), 1, colour(2)},
      {colour(5), 1.0 / 6, colour(7)},        // level 1: darkest
      {colour(7), 0.5, colour(5)},
      {colour(5), 5, colour(2)},
      {colour(5), -1, 0},
      {colour(5), NaN, 0},
      {colour(218), 1, colour(212)},          // any grey: white
      {colour(218), 1.0 / 11, colour(222)},
      {4278190080.0, 1, colour(212)},         // transparent counts as black, a grey
      {0x70000000, 1, colour(212)},           // shadow as well
  };
  for (const auto& c : cases) ExpectSame(c.expected, Eval(ColourShadeNumber, {c.colour, c.level}), "shade");
}

// Text operands: param1 indexes this table.
const char* const TextOperands[] = {"", "hello world", "lo", "line\r\nline\r\n", "12.5e1", "\xE9t\xE9", "x"};
// Acts as a text operand: when the instruction under test evaluates it, it looks up its own param1
// in the table.
void TestText(Text& out) { out.AssignChars(TextOperands[CurrentParam1()]); }

double EvalText(Instruction f, const std::vector<int32_t>& texts) {
  TruncateCode(0);
  // The instruction is emitted without parameters, and each text follows as a TestText instruction
  // carrying its table index.
  EmitInstructionBare(f);
  for (int32_t t : texts) EmitInstructionP1(TestText, t);
  ExecPointer = CodeArray.items;
  double result = RunNumber();
  EXPECT_EQ(ExecPointer, CodeArray.items + CodeArray.count);
  return result;
}

TEST(NumberFunctions, Texts) {
  // The find cases pass the sought text first: "lo" in "hello world" is at position 3, counted
  // from 0. An absent text gives -1 and an empty one 0. The first code of a character above 127
  // must be positive, 0xE9 and not a sign-extended value.
  const struct {
    const char* what;
    Instruction f;
    std::vector<int32_t> texts;
    double expected;
  } cases[] = {
      {"length", TextLengthNumber, {1}, 11},
      {"length empty", TextLengthNumber, {0}, 0},
      {"value", TextValueNumber, {4}, 125},
      {"find", TextFindNumber, {2, 1}, 3},
      {"find absent", TextFindNumber, {6, 1}, -1},
      {"find empty", TextFindNumber, {0, 1}, 0},
      {"find in empty", TextFindNumber, {2, 0}, -1},
      {"code", TextFirstCodeNumber, {5}, 0xE9},
      {"code empty", TextFirstCodeNumber, {0}, 0},
  };
  for (const auto& c : cases) ExpectSame(c.expected, EvalText(c.f, c.texts), c.what);
  Text lines;
  lines.InitEmpty();
  lines.AssignChars(TextOperands[3]);
  // The expected number comes from CountLines itself, so this checks that the instruction agrees
  // with Text and does not fix how a trailing line break is counted.
  ExpectSame(lines.CountLines(), EvalText(TextLineCountNumber, {3}), "lines");
  lines.Release();
}

TEST(NumberFunctions, Constants) {
  const struct {
    int32_t code;
    double value;
  } cases[] = {
      {113, 0},     {349, 0},  {98, M_PI},          {117, M_PI},         {114, M_PI / 4},     {115, M_PI / 2},
      {116, 3 * M_PI / 4},     {118, 5 * M_PI / 4}, {119, 3 * M_PI / 2}, {120, 7 * M_PI / 4}, {633, 2 * M_PI},
      {105, M_E},   {634, 1.0 / 32},    {635, -1},  {737, 4294967295.0}, {350, 92},           {351, 161},
      {352, 163},   {353, 165},
  };
  for (const auto& c : cases) {
    // Starting from NaN exposes a lookup that reports success without writing the value, since no
    // expected constant is NaN.
    double value = NaN;
    ASSERT_TRUE(FindElementConstant(c.code, value)) << c.code;
    ExpectSame(c.value, value, "constant");
  }
  double unused;
  // For codes that are no constants only the return value counts; the output variable is not
  // looked at.
  EXPECT_FALSE(FindElementConstant(39, unused));
  EXPECT_FALSE(FindElementConstant(16, unused));
}

}  // namespace
