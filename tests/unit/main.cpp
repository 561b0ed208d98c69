#include <gtest/gtest.h>

#include "runtime/Fpu.h"
#include "values/BinaryFile.h"
#include "values/Memory.h"
#include "values/Stores.h"
#include "values/Text.h"

// The engine's services the tests rely on are brought up as start-up would.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!InitMemory()) return 253;
  SetFpuExtendedPrecision();
  InitTextGlobals();
  InitIconMapGlobals();
  InitMediaGlobals();
  InitFileGlobals();
  InitStores();
  return RUN_ALL_TESTS();
}
