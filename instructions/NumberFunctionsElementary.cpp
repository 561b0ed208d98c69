/*
 * Implements the one-operand number functions, the random numbers and the bit operations on single
 * values. Each instruction runs its operand first and then computes, so a random draw comes after
 * any that the operand makes itself.
 */
#include <cmath>

#include "instructions/NumberFunctions.h"
#include "runtime/Code.h"
#include "runtime/Operands.h"
#include "runtime/Palette.h"
#include "runtime/Random.h"

// Values beyond 32 bits wrap: 4294967301 gives 5 and 3000000000 gives -1294967296. The sign is
// kept by truncation, so -1.5 gives -1.
int32_t IntegerPartOf(double x) {
  double truncated = std::trunc(x);
  // -2^63 is exact; 2^63 is the first value above int64; NaN fails both.
  if (!(truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0)) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(truncated))));
}

// Arguments past the table's end use its last entry. Negative ones take the entry of -n, negated
// for odd n: -3 gives minus entry 3, -4 gives entry 4. The range check comes before -n is formed,
// so the smallest int32 is never negated.
double FactorialOf(int32_t n) {
  constexpr int32_t Last = FactorialCount - 1;
  if (n >= 0) return FactorialTable[n <= Last ? n : Last];
  if (n < -(Last - 1)) return -FactorialTable[Last];
  return (n & 1) ? -FactorialTable[-n] : FactorialTable[-n];
}

// Each result is rounded to a double where a product or quotient could keep extra precision.
#define ONE_OPERAND(name, expression) \
  double name() {                     \
    double x = RunNumber();           \
    volatile double result = expression; \
    return result;                    \
  }

ONE_OPERAND(IncrementNumber, x + 1)
ONE_OPERAND(DecrementNumber, x - 1)
ONE_OPERAND(SineNumber, ReducedSin(x))
ONE_OPERAND(CosineNumber, ReducedCos(x))
ONE_OPERAND(TangentNumber, ReducedTan(x))
ONE_OPERAND(CotangentNumber, 1 / ReducedTan(x))
ONE_OPERAND(ArcsineNumber, std::asin(x))
ONE_OPERAND(ArccosineNumber, std::acos(x))
ONE_OPERAND(ArctangentNumber, std::atan(x))
ONE_OPERAND(ArccotangentNumber, std::atan(1 / x))
ONE_OPERAND(IntegerPartNumber, IntegerPartOf(x))
ONE_OPERAND(FractionNumber, x - IntegerPartOf(x))
ONE_OPERAND(AbsoluteNumber, std::fabs(x))
ONE_OPERAND(SquareRootNumber, std::sqrt(x))
ONE_OPERAND(SquareNumber, x * x)
ONE_OPERAND(RandomTimesNumber, NextRandom() * x)
ONE_OPERAND(DegreesToRadians, x * 0.017453292519943295)
ONE_OPERAND(RadiansToDegrees, x * 57.29577951308232)
ONE_OPERAND(CommonLogarithm, std::log10(x))
ONE_OPERAND(NaturalLogarithm, std::log(x))
ONE_OPERAND(ExponentialNumber, std::exp(x))

double FactorialNumber() { return FactorialOf(EvalInt()); }
double RandomNumber() { return NextRandom(); }

// The complement is taken in unsigned 32 bits, so 0 gives 4294967295 and not -1.
double NotBits() { return ~EvalUInt32(); }

double RotateBitsLeft() {
  uint32_t bits = EvalUInt32();
  return bits << 1 | bits >> 31;
}

// Bit 0 comes back in as bit 31: 1 gives 2147483648.
double RotateBitsRight() {
  uint32_t bits = EvalUInt32();
  return bits >> 1 | bits << 31;
}
