#pragma once
#include <cstdint>

// `return_code` (number operand): the program's exit code := the operand rounded half up,
// clamped to 0..4294967295; NaN gives 0.
void SetReturnCode();

// The exit code of a number x by the rule of SetReturnCode.
uint32_t ExitCodeFromNumber(double x);
