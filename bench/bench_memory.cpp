// Small-block allocation: the engine's allocator against the C runtime's malloc/free.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "bench/BenchClock.h"
#include "values/Memory.h"

namespace {

volatile uintptr_t Sink;  // keeps the blocks observable so no allocation is optimised away

struct Allocator {
  void* (*alloc)(int32_t size);
  void (*free)(void* block);
};

void* EngineAlloc(int32_t size) { return AllocMemory(size); }
void EngineFree(void* block) { FreeMemory(block); }
void* CrtAlloc(int32_t size) { return malloc(static_cast<size_t>(size)); }
void CrtFree(void* block) { free(block); }

const Allocator Engine = {EngineAlloc, EngineFree};
const Allocator Crt = {CrtAlloc, CrtFree};

void Touch(void* block) {
  *static_cast<volatile uint8_t*>(block) = 1;
  Sink = Sink + reinterpret_cast<uintptr_t>(block);
}

// Alloc/free pairs per second of one request size, freed at once.
double PairsAtOnce(const Allocator& a, int32_t size, int32_t pairs) {
  double start = BenchSeconds();
  for (int32_t i = 0; i < pairs; ++i) {
    void* block = a.alloc(size);
    Touch(block);
    a.free(block);
  }
  return pairs / (BenchSeconds() - start);
}

// Pairs per second when 1000 blocks are taken before they are freed in the same order.
double PairsInBatches(const Allocator& a, int32_t size, int32_t rounds) {
  static void* blocks[1000];
  double start = BenchSeconds();
  for (int32_t round = 0; round < rounds; ++round) {
    for (void*& block : blocks) {
      block = a.alloc(size);
      Touch(block);
    }
    for (void* block : blocks) a.free(block);
  }
  return 1000.0 * rounds / (BenchSeconds() - start);
}

// Pairs per second of a program-like mix: 4096 live blocks, each step replaces a random one
// with a block of a random size (mostly small, now and then up to 4 KB).
constexpr int32_t MixSteps = 1 << 20;
int32_t MixSizes[MixSteps];
int32_t MixSlots[MixSteps];

void PrepareMix() {
  uint32_t seed = 12345;
  for (int32_t i = 0; i < MixSteps; ++i) {
    seed = seed * 214013 + 2531011;
    uint32_t r = seed >> 8;
    MixSizes[i] = r % 8 == 0 ? 1 + static_cast<int32_t>(r >> 3) % 4096 : 1 + static_cast<int32_t>(r >> 3) % 200;
    seed = seed * 214013 + 2531011;
    MixSlots[i] = static_cast<int32_t>(seed >> 20);  // 0..4095
  }
}

double MixedPairs(const Allocator& a) {
  static void* live[4096];
  for (void*& block : live) block = a.alloc(16);
  double start = BenchSeconds();
  for (int32_t i = 0; i < MixSteps; ++i) {
    void*& block = live[MixSlots[i]];
    a.free(block);
    block = a.alloc(MixSizes[i]);
    Touch(block);
  }
  double rate = MixSteps / (BenchSeconds() - start);
  for (void* block : live) a.free(block);
  return rate;
}

void PrintRow(const char* pattern, double engine, double crt) {
  printf("%-26s %12.2f %12.2f %8.2fx\n", pattern, engine / 1e6, crt / 1e6, engine / crt);
}

}  // namespace

int main() {
  if (!InitMemory()) return 253;
  PrepareMix();
  printf("Memory: alloc/free pairs, millions per second\n");
  printf("%-26s %12s %12s %9s\n", "pattern", "engine", "crt", "ratio");
  char label[64];
  for (int32_t size : {8, 64, 256, 1024, 4096}) {
    snprintf(label, sizeof label, "at once, %d bytes", static_cast<int>(size));
    PrintRow(label, PairsAtOnce(Engine, size, 2000000), PairsAtOnce(Crt, size, 2000000));
    snprintf(label, sizeof label, "batches of 1000, %d bytes", static_cast<int>(size));
    PrintRow(label, PairsInBatches(Engine, size, 300), PairsInBatches(Crt, size, 300));
  }
  PrintRow("mixed 1..4096 bytes", MixedPairs(Engine), MixedPairs(Crt));
  return 0;
}
