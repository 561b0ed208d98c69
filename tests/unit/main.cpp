#include <gtest/gtest.h>

#include "runtime/Fpu.h"
#include "runtime/Startup.h"
#include "values/Memory.h"

// The engine's services the tests rely on are brought up as start-up would.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!InitMemory()) return 253;
  SetFpuExtendedPrecision();
  InitGlobalObjects();
  return RUN_ALL_TESTS();
}
