#include "instructions/LogicFunctions.h"
#include "instructions/LogicFunctionsChains.h"
#include "runtime/Code.h"

// Each operand is rounded to a double before it is compared. C++ comparisons give the IEEE
// results for NaN.
namespace {

inline double NextOperand() {
  volatile double x = RunNumber();
  return x;
}

// `=`: every later operand against the first.
template <class Holds>
uint8_t AgainstFirst(Holds holds) {
  int32_t more = CurrentParam1();
  double first = NextOperand();
  for (; more > 0; --more) {
    if (!holds(first, NextOperand())) {
      SkipRemainingOperands(more - 1);
      return 0;
    }
  }
  return 1;
}

// The ordering chains and `<>`: each operand against the one before it.
template <class Holds>
uint8_t AgainstPrevious(Holds holds) {
  int32_t more = CurrentParam1();
  double previous = NextOperand();
  for (; more > 0; --more) {
    double next = NextOperand();
    if (!holds(previous, next)) {
      SkipRemainingOperands(more - 1);
      return 0;
    }
    previous = next;
  }
  return 1;
}

}  // namespace

uint8_t EqualNumbers() { return AgainstFirst([](double a, double b) { return a == b; }); }
uint8_t DifferentNumbers() { return AgainstPrevious([](double a, double b) { return a != b; }); }
uint8_t DescendingOrEqualNumbers() { return AgainstPrevious([](double a, double b) { return a >= b; }); }
uint8_t AscendingOrEqualNumbers() { return AgainstPrevious([](double a, double b) { return a <= b; }); }
uint8_t DescendingNumbers() { return AgainstPrevious([](double a, double b) { return a > b; }); }
uint8_t AscendingNumbers() { return AgainstPrevious([](double a, double b) { return a < b; }); }

uint8_t NumberIsZero() { return NextOperand() == 0; }
uint8_t NumberIsNotZero() { return NextOperand() != 0; }
uint8_t NumberIsNotNegative() { return NextOperand() >= 0; }
uint8_t NumberIsNotPositive() { return NextOperand() <= 0; }
uint8_t NumberIsPositive() { return NextOperand() > 0; }
uint8_t NumberIsNegative() { return NextOperand() < 0; }
