#pragma once
#include <cstdint>

#include "values/Text.h"

// Runs a command line. When no program of that name starts, a two-byte "X:" changes the drive,
// "cd" followed by a blank, a tab, '.' or '\' changes the directory, and anything else goes to the
// command shell. Returns the exit code when waiting (without pumping messages), else 0; 1 with
// FileErrorFlag set when nothing could be run or the change failed. An empty command does nothing.
int32_t RunCommandLine(const Text& command, bool wait);
