#pragma once
#include <cstdint>

#include "runtime/Code.h"

// Inside a chain over the operands of a list: once the result is decided with `more` operands
// left, jump over them by the skip of the next operand's first item.
inline void SkipRemainingOperands(int32_t more) {
  if (more > 0) ExecPointer += ExecPointer->skip;
}
