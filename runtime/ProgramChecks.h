#pragma once
#include <cstdint>

// Damage checks of the embedded program, made once before anything is loaded. A block that
// passes can be read by LoadProgram without a read outside it and without a store that cannot
// fit in memory; one that fails ends start-up with 251.

// Bytes of store entries that the global lists' copies may take in all, and that the values of
// one call frame may take.
constexpr int64_t MaxListValueBytes = 64 << 20;

// The block lies inside one section of the module's mapped image.
bool CheckProgramLocation(const uint8_t* module, const uint8_t* block, uint64_t size);

// One pass over the block: the header's data offset (at least 528, inside the block); every
// section size and count non-negative and the sections inside the block; every record and string
// inside its section; GLOBAL, LOCAL and PROGRAM exactly count x 32 bytes whose flags close inside
// the array; sides of maps (>= 1) and pictures (1..32768); sprites with 1..2048 phases,
// 1..1024 directions and at least one resting phase; sounds with 1 or 2 channels, a rate, 8 or
// 16 bits for PCM and a whole format record inside the data otherwise; list sizes within
// MaxListValueBytes.
bool CheckProgramBlock(const uint8_t* block, uint64_t size);
