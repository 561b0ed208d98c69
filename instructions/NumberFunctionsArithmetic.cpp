#include <cmath>
#include <limits>

#include "instructions/NumberFunctions.h"
#include "runtime/Code.h"
#include "runtime/Operands.h"

// fmod is the complete partial remainder; infinities and NaN give NaN rather than a remainder
// that no finite loop reaches.
double FlooredModulo(double a, double b) {
  if (!std::isfinite(a) || !std::isfinite(b)) return std::numeric_limits<double>::quiet_NaN();
  if (b == 0) return 0;
  if (b < 0) return -FlooredModulo(-a, -b);
  if (a < 0) {
    // Rounded to a double before the compare: b - tiny is b, which lies outside [0, b).
    volatile double r = b - std::fmod(-a, b);
    return r == b ? 0 : r;
  }
  return std::fmod(a, b);
}

double DivideStep(double a, double c) {
  if (a == c) return 1.0;
  volatile double quotient = a / c;
  return quotient;
}

// The n-operand instructions: param1 more operands follow the first, each intermediate result
// rounded to a double.
#define NUMBER_CHAIN(name, step)             \
  double name() {                            \
    int32_t more = CurrentParam1();          \
    volatile double value = RunNumber();     \
    for (; more > 0; --more) {               \
      double next = RunNumber();             \
      value = step;                          \
    }                                        \
    return value;                            \
  }

NUMBER_CHAIN(AddNumbers, value + next)
NUMBER_CHAIN(SubtractNumbers, value - next)
NUMBER_CHAIN(MultiplyNumbers, value * next)
NUMBER_CHAIN(DivideNumbers, DivideStep(value, next))
NUMBER_CHAIN(ModuloNumbers, FlooredModulo(value, next))
NUMBER_CHAIN(PowerNumbers, std::pow(value, next))

#define BITS_CHAIN(name, op)                 \
  double name() {                            \
    int32_t more = CurrentParam1();          \
    uint32_t bits = EvalUInt32();            \
    for (; more > 0; --more) bits op EvalUInt32(); \
    return bits;                             \
  }

BITS_CHAIN(AndBits, &=)
BITS_CHAIN(OrBits, |=)
BITS_CHAIN(XorBits, ^=)

double NegateNumber() { return -RunNumber(); }
double ReciprocalNumber() { return DivideStep(1.0, RunNumber()); }
double OperandNumber() { return RunNumber(); }
double OperandBits() { return EvalUInt32(); }
