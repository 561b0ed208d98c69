#include "instructions/LogicFunctions.h"
#include "instructions/LogicFunctionsChains.h"
#include "runtime/Code.h"

namespace {

// Stops at the first operand whose bit 0 is `decisive` and gives it; otherwise the other value.
uint8_t ShortCircuit(uint8_t decisive) {
  for (int32_t more = CurrentParam1(); more >= 0; --more) {
    if ((RunLogic() & 1) == decisive) {
      SkipRemainingOperands(more);
      return decisive;
    }
  }
  return decisive ^ 1;
}

}  // namespace

uint8_t AndLogic() { return ShortCircuit(0); }
uint8_t OrLogic() { return ShortCircuit(1); }

uint8_t XorLogic() {
  uint8_t odd = 0;
  for (int32_t more = CurrentParam1(); more >= 0; --more) odd ^= RunLogic() & 1;
  return odd;
}

uint8_t NotLogic() { return RunLogic() ^ 1; }
uint8_t OperandLogic() { return RunLogic(); }
