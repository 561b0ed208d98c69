/*
 * Serves the engine's memory requests by size and takes blocks back by address. AllocMemory picks
 * the smallest size class that fits; its pool unlinks a free block, first committing a page or
 * reserving a region if it must, and the heap steps in when that fails. FreeMemory and
 * ReallocMemory find the owner from the pointer alone: RegionMap tells pool from heap, and the
 * page's descriptor names the pool. One empty page per class and one empty region are kept for
 * reuse. InitMemory must succeed first, and nothing here takes a lock, so calls must not overlap.
 */
#include "values/Memory.h"

#include <windows.h>

#include <cstring>

#include "runtime/Language.h"
#include "runtime/Startup.h"

// Blocks up to 4096 bytes come from ten size-class pools whose pages lie in 1 MB regions
// reserved at fixed addresses; larger blocks come from a private heap. Page 0 of a region is
// its header: slot 0 holds the count of committed block pages, slot k the descriptor of page k.

namespace {

constexpr uintptr_t RegionSize = 1 << 20;
constexpr uintptr_t PageSize = 4096;
constexpr int32_t PagesPerRegion = 256;
// A region's number is its base address in megabytes, so the bases run from 8 MB to 1926 MB.
constexpr int32_t FirstRegionNumber = 8;
constexpr int32_t EndRegionNumber = 1927;  // one past the last region number
constexpr int32_t RegionNumberCount = EndRegionNumber - FirstRegionNumber;
constexpr int32_t LargestPoolBlock = 4096;
constexpr int32_t SizeClassCount = 10;

// The links lie inside the free block itself, so a block needs at least 8 bytes, the smallest
// class.
struct FreeBlock {
  FreeBlock* next;
  FreeBlock* previous;
};

struct SizeClassPool;

struct PageDescriptor {
  PageDescriptor* next;      // next unused descriptor in FreePageList
  PageDescriptor* previous;
  SizeClassPool* pool;       // owner while the page is committed
  int32_t used;              // blocks of the page handed out
};
static_assert(sizeof(PageDescriptor) == 16, "a descriptor fills one 16-byte header slot");

// One free list runs through all pages of the class. It is doubly linked so that the blocks of a
// single page can be taken out of its middle.
struct SizeClassPool {
  FreeBlock* freeHead;
  PageDescriptor* sparePage;  // the one page of this class with no block in use, or null
  int32_t blockSize;

  void* TakeBlock();
  void ReturnBlock(void* block);
  bool CommitPage();
  void DecommitSparePage();
};

HANDLE MemoryHeap;
uint8_t* RegionMap;  // one byte per megabyte: non-zero for a pool region
// Sizes must ascend, because AllocMemory takes the first that is large enough, and be powers of
// two, because LiveBlockDescriptor masks with blockSize - 1.
constinit SizeClassPool SizeClassTable[SizeClassCount] = {
    {nullptr, nullptr, 8},   {nullptr, nullptr, 16},  {nullptr, nullptr, 32},   {nullptr, nullptr, 64},
    {nullptr, nullptr, 128}, {nullptr, nullptr, 256}, {nullptr, nullptr, 512},  {nullptr, nullptr, 1024},
    {nullptr, nullptr, 2048}, {nullptr, nullptr, 4096},
};
PageDescriptor* FreePageList;
uintptr_t SpareRegion;  // base of the region with no committed block page, or 0
int32_t NextRegionIndex = FirstRegionNumber;

uintptr_t RegionBase(uintptr_t address) { return address & ~(RegionSize - 1); }

int32_t& CommittedPages(uintptr_t region) { return *reinterpret_cast<int32_t*>(region); }

// The page number within the region selects the 16-byte slot: an address 0x3010 bytes into a
// region lies in page 3, whose descriptor is 0x30 bytes into the header.
PageDescriptor* DescriptorOf(uintptr_t address) {
  return reinterpret_cast<PageDescriptor*>(RegionBase(address) + 16 * ((address >> 12) & 255));
}

// The inverse of DescriptorOf: the descriptor at offset 0x30 is slot 3 and stands for the page at
// offset 0x3000.
uintptr_t PageOf(const PageDescriptor* descriptor) {
  uintptr_t d = reinterpret_cast<uintptr_t>(descriptor);
  return RegionBase(d) + PageSize * ((d & (RegionSize - 1)) / 16);
}

PageDescriptor* FirstDescriptor(uintptr_t region) { return reinterpret_cast<PageDescriptor*>(region) + 1; }

bool IsPoolAddress(uintptr_t address) { return RegionMap[address >> 20] != 0; }

// The descriptor of a pool pointer when it points at the start of a block in use, else null.
PageDescriptor* LiveBlockDescriptor(uintptr_t address) {
  PageDescriptor* descriptor = DescriptorOf(address);
  // Tested before pool is read, which is still null in the descriptor of a page that was never
  // committed.
  if (descriptor->used <= 0) return nullptr;
  if (address & static_cast<uintptr_t>(descriptor->pool->blockSize - 1)) return nullptr;
  return descriptor;
}

void UnlinkFreePage(PageDescriptor* descriptor) {
  if (descriptor->previous) descriptor->previous->next = descriptor->next;
  else FreePageList = descriptor->next;
  if (descriptor->next) descriptor->next->previous = descriptor->previous;
}

void PushFreePage(PageDescriptor* descriptor) {
  descriptor->previous = nullptr;
  descriptor->next = FreePageList;
  if (FreePageList) FreePageList->previous = descriptor;
  FreePageList = descriptor;
}

// Reserves one region, commits its header page and puts its 255 block pages at the front of
// FreePageList. Callers come here only with that list empty, so no earlier spare region can be
// overwritten.
bool ReserveRegion() {
  // Each number is tried at most once per call, going on from where the last search ended and
  // wrapping from 1926 to 8.
  for (int32_t attempt = 0; attempt < RegionNumberCount; ++attempt) {
    int32_t number = NextRegionIndex;
    NextRegionIndex = number + 1 == EndRegionNumber ? FirstRegionNumber : number + 1;
    if (RegionMap[number]) continue;
    void* wanted = reinterpret_cast<void*>(static_cast<uintptr_t>(number) * RegionSize);
    // The address range may already be taken by something else in the process, so a refusal just
    // moves on to the next number.
    if (!VirtualAlloc(wanted, RegionSize, MEM_RESERVE, PAGE_NOACCESS)) continue;
    if (!VirtualAlloc(wanted, PageSize, MEM_COMMIT, PAGE_READWRITE)) {
      VirtualFree(wanted, 0, MEM_RELEASE);
      return false;
    }
    uintptr_t region = reinterpret_cast<uintptr_t>(wanted);
    RegionMap[number] = 1;
    SpareRegion = region;
    CommittedPages(region) = 0;
    PageDescriptor* first = FirstDescriptor(region);
    PageDescriptor* last = first + (PagesPerRegion - 2);
    for (PageDescriptor* d = first; d <= last; ++d) {
      d->previous = d == first ? nullptr : d - 1;
      d->next = d == last ? FreePageList : d + 1;
    }
    if (FreePageList) FreePageList->previous = last;
    FreePageList = first;
    return true;
  }
  return false;
}

// Valid only while every block page of the region is uncommitted, so that all 255 descriptors are
// in FreePageList.
void ReleaseSpareRegion() {
  if (!SpareRegion) return;
  uintptr_t region = SpareRegion;
  SpareRegion = 0;
  PageDescriptor* first = FirstDescriptor(region);
  // The descriptors lie in the header page, so they must leave the list before that page is
  // decommitted.
  for (PageDescriptor* d = first; d < first + (PagesPerRegion - 1); ++d) UnlinkFreePage(d);
  RegionMap[region >> 20] = 0;
  VirtualFree(reinterpret_cast<void*>(region), PageSize, MEM_DECOMMIT);
  VirtualFree(reinterpret_cast<void*>(region), 0, MEM_RELEASE);
}

void* SizeClassPool::TakeBlock() {
  if (!freeHead && !CommitPage()) return nullptr;
  FreeBlock* block = freeHead;
  PageDescriptor* descriptor = DescriptorOf(reinterpret_cast<uintptr_t>(block));
  ++descriptor->used;
  // The page now has a block in use. Left as the spare, it would be decommitted under its owner
  // when another page empties.
  if (descriptor == sparePage) sparePage = nullptr;
  freeHead = block->next;
  if (freeHead) freeHead->previous = nullptr;
  return block;
}

void SizeClassPool::ReturnBlock(void* memory) {
  FreeBlock* block = static_cast<FreeBlock*>(memory);
  block->previous = nullptr;
  block->next = freeHead;
  if (freeHead) freeHead->previous = block;
  freeHead = block;
  PageDescriptor* descriptor = DescriptorOf(reinterpret_cast<uintptr_t>(block));
  if (--descriptor->used == 0) {
    // The page that emptied earlier goes back to the system and the new one takes its place, so at
    // most one empty page per class stays committed.
    if (sparePage) DecommitSparePage();
    sparePage = descriptor;
  }
}

// Called with an empty free list, which means the class has no spare page that the assignment at
// the end could lose.
bool SizeClassPool::CommitPage() {
  if (!FreePageList && !ReserveRegion()) return false;
  PageDescriptor* descriptor = FreePageList;
  uintptr_t page = PageOf(descriptor);
  // Committed before any count or list changes, so a failure leaves the page available for a later
  // attempt.
  if (!VirtualAlloc(reinterpret_cast<void*>(page), PageSize, MEM_COMMIT, PAGE_READWRITE)) return false;
  uintptr_t region = RegionBase(page);
  ++CommittedPages(region);
  if (SpareRegion == region) SpareRegion = 0;
  FreePageList = descriptor->next;
  if (FreePageList) FreePageList->previous = nullptr;

  // From 512 blocks in the 8-byte class down to a single one in the 4096-byte class.
  int32_t count = static_cast<int32_t>(PageSize) / blockSize;
  FreeBlock* previous = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    FreeBlock* block = reinterpret_cast<FreeBlock*>(page + static_cast<uintptr_t>(i) * blockSize);
    block->previous = previous;
    if (previous) previous->next = block;
    previous = block;
  }
  previous->next = freeHead;
  if (freeHead) freeHead->previous = previous;
  freeHead = reinterpret_cast<FreeBlock*>(page);

  descriptor->pool = this;
  descriptor->used = 0;
  sparePage = descriptor;
  return true;
}

void SizeClassPool::DecommitSparePage() {
  PageDescriptor* descriptor = sparePage;
  if (!descriptor) return;
  sparePage = nullptr;
  uintptr_t page = PageOf(descriptor);
  int32_t count = static_cast<int32_t>(PageSize) / blockSize;
  // With no block in use, every block of the page is in the free list. Each must be unlinked while
  // the page is still readable, since the links lie in it.
  for (int32_t i = 0; i < count; ++i) {
    FreeBlock* block = reinterpret_cast<FreeBlock*>(page + static_cast<uintptr_t>(i) * blockSize);
    if (block->previous) block->previous->next = block->next;
    else freeHead = block->next;
    if (block->next) block->next->previous = block->previous;
  }
  VirtualFree(reinterpret_cast<void*>(page), PageSize, MEM_DECOMMIT);
  PushFreePage(descriptor);
  uintptr_t region = RegionBase(page);
  if (--CommittedPages(region) == 0) {
    // The region that was spare until now is released first, then this one takes its place, so at
    // most one empty region stays reserved.
    ReleaseSpareRegion();
    SpareRegion = region;
  }
}

// Heap sizes are multiples of 256. Rounded in 64 bits: the largest int32 request rounds to 2 GB,
// which a heap refuses, so it cannot wrap to a small block.
SIZE_T HeapSizeFor(int32_t size) {
  uint64_t rounded = (static_cast<uint64_t>(size) + 255) & ~static_cast<uint64_t>(255);
  return static_cast<SIZE_T>(rounded);
}
static_assert(((static_cast<uint64_t>(INT32_MAX) + 255) & ~static_cast<uint64_t>(255)) <= SIZE_MAX,
              "every rounded request fits the heap's size type");

void* HeapBlock(int32_t size) {
  void* block = HeapAlloc(MemoryHeap, 0, HeapSizeFor(size));
  if (!block) StopOutOfMemory();
  return block;
}

}  // namespace

bool MemoryReady = false;

bool InitMemory() {
  if (MemoryHeap) return true;
  MemoryHeap = HeapCreate(HEAP_NO_SERIALIZE, 4096, 0);
  if (!MemoryHeap) return false;
  // 4096 entries of one megabyte cover the whole 32-bit address space, so a heap pointer can index
  // the map as well.
  RegionMap = static_cast<uint8_t*>(HeapAlloc(MemoryHeap, HEAP_ZERO_MEMORY, 4096));
  if (!RegionMap) return false;
  MemoryReady = ReserveRegion();
  return MemoryReady;
}

void ShutdownMemory() {
  MemoryReady = false;
  if (MemoryHeap) {
    // This also frees RegionMap and every large block, so no block may be passed to FreeMemory
    // afterwards.
    HeapDestroy(MemoryHeap);
    MemoryHeap = nullptr;
  }
}

void* AllocMemory(int32_t size) {
  // Zero and negative sizes still get a distinct block, from the 8-byte class.
  if (size <= 0) size = 1;
  if (size <= LargestPoolBlock) {
    SizeClassPool* pool = SizeClassTable;
    while (pool->blockSize < size) ++pool;
    // A request for 100 bytes takes a 128-byte block. If no page can be had, the heap serves it,
    // so a small block is not always a pool block.
    if (void* block = pool->TakeBlock()) return block;
  }
  return HeapBlock(size);
}

void FreeMemory(void* block) {
  if (!block) return;
  uintptr_t address = reinterpret_cast<uintptr_t>(block);
  if (!IsPoolAddress(address)) {
    HeapFree(MemoryHeap, 0, block);
    return;
  }
  // A pool pointer that LiveBlockDescriptor rejects is ignored.
  if (PageDescriptor* descriptor = LiveBlockDescriptor(address)) descriptor->pool->ReturnBlock(block);
}

void* ReallocMemory(void* block, int32_t size) {
  if (!block) return size <= 0 ? nullptr : AllocMemory(size);
  if (size <= 0) {
    FreeMemory(block);
    return nullptr;
  }
  uintptr_t address = reinterpret_cast<uintptr_t>(block);
  if (IsPoolAddress(address)) {
    PageDescriptor* descriptor = LiveBlockDescriptor(address);
    if (!descriptor) return nullptr;
    int32_t blockSize = descriptor->pool->blockSize;
    // A block stays in place while more than a quarter of it is used: a 256-byte block serves 65
    // to 256 bytes, and 64 moves it. The 8-byte class has no smaller one to move to, so it keeps
    // sizes 1 and 2 too.
    if ((blockSize == 8 && size <= 8) || (blockSize / 4 < size && size <= blockSize)) return block;
    void* moved = AllocMemory(size);
    // Copied before ReturnBlock, which overwrites the first bytes of the old block with list
    // links.
    memcpy(moved, block, static_cast<size_t>(size < blockSize ? size : blockSize));
    descriptor->pool->ReturnBlock(block);
    return moved;
  }
  // A heap block returns to the pools only at 2048 bytes or less, so sizes from 2049 to 4096 stay
  // in the heap here although AllocMemory would use a pool.
  if (size > 2048) {
    void* resized = HeapReAlloc(MemoryHeap, 0, block, HeapSizeFor(size));
    if (!resized) StopOutOfMemory();
    return resized;
  }
  SIZE_T oldSize = HeapSize(MemoryHeap, 0, block);
  if (oldSize == static_cast<SIZE_T>(-1)) StopOutOfMemory();
  void* moved = AllocMemory(size);
  // The old block can be the smaller one: a request that fell back to the heap may hold only 256
  // bytes and now grow to 1000.
  memcpy(moved, block, static_cast<size_t>(size) < oldSize ? static_cast<size_t>(size) : oldSize);
  HeapFree(MemoryHeap, 0, block);
  return moved;
}

// Callers use their result without another test, so this must not return.
void StopOutOfMemory() {
  const MessageTexts* texts = LanguageTable[LanguageIndex].texts;
  MessageBoxA(nullptr, texts->outOfMemoryMessage, texts->outOfMemoryCaption, MB_OK | MB_ICONERROR);
  ExitRuntime(253);
}

int32_t MemoryBlockSize(const void* block) {
  uintptr_t address = reinterpret_cast<uintptr_t>(block);
  if (IsPoolAddress(address)) {
    const PageDescriptor* descriptor = LiveBlockDescriptor(address);
    return descriptor ? descriptor->pool->blockSize : 0;
  }
  SIZE_T size = HeapSize(MemoryHeap, 0, block);
  return size == static_cast<SIZE_T>(-1) ? 0 : static_cast<int32_t>(size);
}

bool IsPoolBlock(const void* block) { return IsPoolAddress(reinterpret_cast<uintptr_t>(block)); }

namespace {

DWORD PageState(uintptr_t page) {
  MEMORY_BASIC_INFORMATION info;
  // 0 equals none of the page states, so a failed query fails the comparisons of the checks.
  if (!VirtualQuery(reinterpret_cast<void*>(page), &info, sizeof info)) return 0;
  return info.State;
}

bool IsSizeClassPool(const SizeClassPool* pool) {
  return pool >= SizeClassTable && pool < SizeClassTable + SizeClassCount;
}

// The checks below index per-page tables by region number x 256 + page number: `unused` marks
// the pages whose descriptors are in FreePageList, `freeCounts` counts free blocks per page.

size_t PageIndex(uintptr_t address) { return (address >> 20) * PagesPerRegion + ((address >> 12) & 255); }

// Fills `unused` for the later checks. The limit and the duplicate test end the walk on a circular
// list, and each address is tested before the descriptor is read.
bool CheckFreePageList(uint8_t* unused) {
  const PageDescriptor* previous = nullptr;
  int64_t limit = static_cast<int64_t>(EndRegionNumber) * PagesPerRegion;
  for (const PageDescriptor* d = FreePageList; d; previous = d, d = d->next) {
    uintptr_t address = reinterpret_cast<uintptr_t>(d);
    uintptr_t slot = (address & (RegionSize - 1)) / 16;
    if (--limit < 0 || !IsPoolAddress(address) || address % 16 || slot == 0 || slot >= PagesPerRegion) return false;
    if (d->previous != previous) return false;
    size_t index = PageIndex(PageOf(d));
    if (unused[index]) return false;
    unused[index] = 1;
    if (PageState(PageOf(d)) != MEM_RESERVE) return false;
  }
  return true;
}

bool CheckFreeBlocks(const SizeClassPool& pool, const uint8_t* unused, uint16_t* freeCounts) {
  const FreeBlock* previous = nullptr;
  int64_t limit = static_cast<int64_t>(EndRegionNumber) * PagesPerRegion * (PageSize / 8);
  for (const FreeBlock* block = pool.freeHead; block; previous = block, block = block->next) {
    uintptr_t address = reinterpret_cast<uintptr_t>(block);
    size_t index = PageIndex(address);
    // A page marked unused is not committed, so it must be ruled out before the block's links are
    // read.
    if (--limit < 0 || !IsPoolAddress(address) || ((address >> 12) & 255) == 0 || unused[index]) return false;
    if (DescriptorOf(address)->pool != &pool || address & static_cast<uintptr_t>(pool.blockSize - 1)) return false;
    if (block->previous != previous) return false;
    ++freeCounts[index];
  }
  return true;
}

bool CheckRegions(const uint8_t* unused, const uint16_t* freeCounts) {
  for (int32_t number = 0; number < EndRegionNumber; ++number) {
    if (!RegionMap[number]) continue;
    uintptr_t region = static_cast<uintptr_t>(number) * RegionSize;
    if (number < FirstRegionNumber || PageState(region) != MEM_COMMIT) return false;
    int32_t committed = 0;
    for (int32_t k = 1; k < PagesPerRegion; ++k) {
      size_t index = static_cast<size_t>(number) * PagesPerRegion + k;
      if (unused[index]) continue;
      ++committed;
      const PageDescriptor* d = FirstDescriptor(region) + (k - 1);
      if (!IsSizeClassPool(d->pool) || PageState(PageOf(d)) != MEM_COMMIT) return false;
      int32_t blocks = static_cast<int32_t>(PageSize) / d->pool->blockSize;
      // Used and free blocks must fill the page: with 64-byte blocks, 10 in use need 54 in the
      // free list.
      if (d->used < 0 || d->used + freeCounts[index] != blocks) return false;
      if ((d->used == 0) != (d->pool->sparePage == d)) return false;
    }
    if (committed != CommittedPages(region)) return false;
    if ((committed == 0) != (SpareRegion == region)) return false;
  }
  return !SpareRegion || RegionMap[SpareRegion >> 20];
}

}  // namespace

bool CheckMemoryPools() {
  size_t pages = static_cast<size_t>(EndRegionNumber) * PagesPerRegion;
  // Taken straight from the heap, so the check does not alter the pools it examines. If either
  // table cannot be had, the result is false.
  uint8_t* unused = static_cast<uint8_t*>(HeapAlloc(MemoryHeap, HEAP_ZERO_MEMORY, pages));
  uint16_t* freeCounts = static_cast<uint16_t*>(HeapAlloc(MemoryHeap, HEAP_ZERO_MEMORY, pages * 2));
  bool sound = unused && freeCounts && CheckFreePageList(unused);
  for (const SizeClassPool& pool : SizeClassTable) {
    sound = sound && CheckFreeBlocks(pool, unused, freeCounts);
    uintptr_t spare = reinterpret_cast<uintptr_t>(pool.sparePage);
    if (spare && sound && (!IsPoolAddress(spare) || unused[PageIndex(PageOf(pool.sparePage))] ||
                           pool.sparePage->pool != &pool || pool.sparePage->used != 0))
      sound = false;
  }
  sound = sound && CheckRegions(unused, freeCounts);
  if (unused) HeapFree(MemoryHeap, 0, unused);
  if (freeCounts) HeapFree(MemoryHeap, 0, freeCounts);
  return sound;
}
