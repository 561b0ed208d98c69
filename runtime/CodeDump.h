#pragma once
#include <cstdint>

#include "runtime/Code.h"
#include "values/Text.h"

// A readable listing of compiled code, for tests and debugging: one line per item,
// "index name param1 param2 skip"; a number constant shows its value instead of its params.

// The name of an instruction the compiler emits, null for any other.
const char* FindInstructionName(Instruction instruction);

// Appends the lines of items first .. end - 1 of CodeArray.
void DumpCode(int32_t first, int32_t end, Text& out);
