#include "values/Memory.h"

#include <windows.h>

#include "runtime/Language.h"
#include "runtime/Startup.h"

// Interim allocator on the private heap; the pooled manager replaces it.

bool MemoryReady = false;
static HANDLE MemoryHeap = nullptr;

bool InitMemory() {
  if (MemoryHeap) return true;
  MemoryHeap = HeapCreate(HEAP_NO_SERIALIZE, 4096, 0);
  MemoryReady = MemoryHeap != nullptr;
  return MemoryReady;
}

void ShutdownMemory() {
  MemoryReady = false;
  if (MemoryHeap) {
    HeapDestroy(MemoryHeap);
    MemoryHeap = nullptr;
  }
}

void* AllocMemory(int32_t size) {
  if (size <= 0) size = 1;
  void* block = HeapAlloc(MemoryHeap, 0, static_cast<SIZE_T>(size));
  if (!block) StopOutOfMemory();
  return block;
}

void FreeMemory(void* block) {
  if (block) HeapFree(MemoryHeap, 0, block);
}

void* ReallocMemory(void* block, int32_t size) {
  if (!block) return size <= 0 ? nullptr : AllocMemory(size);
  if (size <= 0) {
    FreeMemory(block);
    return nullptr;
  }
  void* moved = HeapReAlloc(MemoryHeap, 0, block, static_cast<SIZE_T>(size));
  if (!moved) StopOutOfMemory();
  return moved;
}

void StopOutOfMemory() {
  const MessageTexts* texts = LanguageTable[LanguageIndex].texts;
  MessageBoxA(nullptr, texts->outOfMemoryMessage, texts->outOfMemoryCaption, MB_OK | MB_ICONERROR);
  ExitRuntime(253);
}
