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

// Queries for the allocator's tests.
// Size of a live block: its class size for a pool block, the heap's size otherwise;
// 0 for a pool pointer that is not the start of a block in use.
int32_t MemoryBlockSize(const void* block);
bool IsPoolBlock(const void* block);
// Walks every region, page descriptor and free list; false when a pool invariant is broken.
bool CheckMemoryPools();
