#pragma once
#include <cstdint>

// The embedded program as the location words give it.
extern const uint8_t* ProgramBlock;
extern uint32_t ProgramBlockSize;
extern bool ScrambledTexts;

enum class ProgramMagic { Plain, Scrambled, Bad };

// Magic test of a block: "KAL" 1 plain, "REL" 1 scrambled texts; under 500 bytes is bad.
ProgramMagic TestProgramMagic(const uint8_t* block, uint64_t size);

// Finds the block through the location words; false when the words point outside the image.
bool LocateProgramBlock();
