/*
 * Turns a number operand into ProgramExitCode: 2.5 becomes 3, while 0.4, negative values and NaN
 * become 0.
 */
#include "instructions/SystemCommands.h"

#include "runtime/Code.h"
#include "runtime/Startup.h"

uint32_t ExitCodeFromNumber(double x) {
  volatile double shifted = x + 0.5;
  if (!(shifted >= 1.0)) return 0;  // below 1, and NaN
  if (shifted >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(static_cast<int64_t>(shifted));
}

void SetReturnCode() { ProgramExitCode = ExitCodeFromNumber(RunNumber()); }
