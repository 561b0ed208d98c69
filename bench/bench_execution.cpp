// Cost of one pass of an empty `repeat`, with and without a tick timer running: the loop's
// bookkeeping, including the check for due timer messages every 50 passes.
#include <windows.h>

#include <cstdio>

#include "bench/BenchClock.h"
#include "runtime/Code.h"
#include "runtime/ControlFlow.h"
#include "runtime/Fpu.h"
#include "runtime/Startup.h"
#include "values/Memory.h"

namespace {

double NanosecondsPerPass(double passes) {
  TruncateCode(0);
  EmitInstruction(ExecRepeat, 0, -1);
  EmitNumberConstant(passes);
  int32_t body = EmitInstructionBare(DoNothing);
  CodeArray.items[body].skip = 1;
  double start = BenchSeconds();
  ExecPointer = CodeArray.items;
  RunCommand();
  return (BenchSeconds() - start) * 1e9 / passes;
}

}  // namespace

int main() {
  if (!InitMemory()) return 253;
  SetFpuExtendedPrecision();
  std::printf("empty repeat, no timer: %.2f ns per pass\n", NanosecondsPerPass(2e7));
  UINT_PTR timer = SetTimer(nullptr, 0, static_cast<UINT>(TimerInterval), nullptr);
  std::printf("empty repeat, %d ms timer: %.2f ns per pass\n", TimerInterval, NanosecondsPerPass(2e7));
  KillTimer(nullptr, timer);
  return 0;
}
