#pragma once
#include <cstdint>

// The engine's allocator: size-class pools for blocks up to 4096 bytes, a private heap beyond.
// Allocation never returns null: exhaustion ends the engine with exit code 253.

extern bool MemoryReady;

bool InitMemory();
void ShutdownMemory();
void* AllocMemory(int32_t size);
void FreeMemory(void* block);
void* ReallocMemory(void* block, int32_t size);
[[noreturn]] void StopOutOfMemory();
