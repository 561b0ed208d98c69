#pragma once
#include <cstdint>

// Where the embedded program lies: written by the program tool, read at start-up.
struct ProgramLocationWords {
  char tag[8];
  uint32_t offset;  // from the module base
  uint32_t size;    // bytes
};
extern "C" const volatile ProgramLocationWords ProgramLocation;
