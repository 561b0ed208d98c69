#pragma once
#include <cstdint>

extern uint32_t RandomSeed;

// Seed from the local time, as start-up takes it.
uint32_t SeedFromTime(uint16_t minute, uint16_t second, uint16_t milliseconds, uint16_t day);

// Next number of the linear congruential generator, in [0, 1).
double NextRandom();
