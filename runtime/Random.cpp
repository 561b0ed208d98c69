/*
 * Steps one shared 32-bit seed, wrapping modulo 2^32, and divides it by 2^32, so 1 is never
 * reached.
 */
#include "runtime/Random.h"

uint32_t RandomSeed = 0;

uint32_t SeedFromTime(uint16_t minute, uint16_t second, uint16_t milliseconds, uint16_t day) {
  uint32_t seed = (2567u * minute + 137u * second + milliseconds) * 486875u;
  return seed - day * 1331825386u;
}

double NextRandom() {
  RandomSeed = RandomSeed * 214013u + 2531011u;
  return RandomSeed / 4294967296.0;
}
