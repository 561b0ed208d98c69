/*
 * Tests the memory allocator from the outside: size classes, resizing, bad pointers, and when
 * pages and regions go back to the system. Requests up to 4096 bytes come from pools with
 * power-of-two classes, kept in 4 KB pages inside 1 MB regions, while larger ones come from the
 * heap. The tests fill blocks with a seeded pattern and look for it after a resize, ask
 * VirtualQuery for the state of a page, and let CheckMemoryPools judge the pools. The pools are
 * shared by the process, so the page and region tests first gather whole pages or regions of their
 * own.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "tests/unit/OutOfMemoryStop.h"
#include "values/Memory.h"

namespace {

constexpr uintptr_t MB = 1 << 20;

// Without the last term the pattern would repeat every 256 bytes, because 256 * 7 is a multiple of
// 256. With it, seed 1 gives 131 at byte 0 and 132 at byte 256, so content shifted by 256 bytes is
// noticed.
uint8_t PatternByte(uint32_t seed, int32_t i) { return static_cast<uint8_t>(seed * 131 + i * 7 + (i >> 8)); }

void Fill(void* block, int32_t size, uint32_t seed) {
  uint8_t* bytes = static_cast<uint8_t*>(block);
  for (int32_t i = 0; i < size; ++i) bytes[i] = PatternByte(seed, i);
}

// Index of the first byte that differs from the pattern, or -1.
int32_t FirstMismatch(const void* block, int32_t size, uint32_t seed) {
  const uint8_t* bytes = static_cast<const uint8_t*>(block);
  for (int32_t i = 0; i < size; ++i)
    if (bytes[i] != PatternByte(seed, i)) return i;
  return -1;
}

// The record starts zeroed, so a failed query returns 0, which equals none of the MEM_ states
// compared below.
DWORD PageState(uintptr_t address) {
  MEMORY_BASIC_INFORMATION info{};
  VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof info);
  return info.State;
}

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }
// Clearing the low 12 bits gives the start of the 4 KB page, and RegionOf clears the low 20 bits
// for the 1 MB region. Both rely on pages and regions being aligned to their size.
uintptr_t PageOf(const void* p) { return Address(p) & ~uintptr_t{4095}; }
uintptr_t RegionOf(const void* p) { return Address(p) & ~(MB - 1); }

}  // namespace

TEST(MemoryAlloc, SmallSizesTakeTheirClassLargeOnesTheHeapInSteps256) {
  struct Case { int32_t size; bool pool; int32_t blockSize; };
  // Sizes below 1 get the smallest class of 8. Up to 4096 a size goes to the next power of two,
  // beyond that to the next multiple of 256: 4097 becomes 17 * 256 = 4352 and 10000 becomes 40 *
  // 256 = 10240.
  const Case cases[] = {
      {0, true, 8},       {-5, true, 8},      {1, true, 8},       {8, true, 8},       {9, true, 16},
      {100, true, 128},   {128, true, 128},   {129, true, 256},   {2049, true, 4096}, {4096, true, 4096},
      {4097, false, 4352}, {10000, false, 10240}, {65536, false, 65536},
  };
  for (const Case& c : cases) {
    void* block = AllocMemory(c.size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(IsPoolBlock(block), c.pool) << c.size;
    EXPECT_EQ(MemoryBlockSize(block), c.blockSize) << c.size;
    if (c.pool) {
      // Pool blocks are aligned to their own class size, which lets an address be checked for
      // being a block start.
      EXPECT_EQ(Address(block) % c.blockSize, 0u) << c.size;
      EXPECT_GE(RegionOf(block), 8 * MB) << c.size;
      EXPECT_LT(RegionOf(block), 1927 * MB) << c.size;
    }
    Fill(block, c.blockSize, 1);  // the whole block is usable
    EXPECT_EQ(FirstMismatch(block, c.blockSize, 1), -1);
    FreeMemory(block);
  }
  EXPECT_TRUE(CheckMemoryPools());
}

TEST(MemoryAlloc, FreedBlocksAreReusedLastFreedFirst) {
  // 48, 40 and 64 bytes share the 64-byte class. Since b is freed last it is handed out first,
  // then a.
  void* a = AllocMemory(48);
  void* b = AllocMemory(48);
  FreeMemory(a);
  FreeMemory(b);
  EXPECT_EQ(AllocMemory(40), b);
  EXPECT_EQ(AllocMemory(64), a);
  FreeMemory(a);
  FreeMemory(b);
}

TEST(MemoryRealloc, StaysInItsClassOrMovesKeepingContent) {
  enum Where { Same, Moved, Heap };
  struct Case { int32_t from; int32_t to; Where where; int32_t blockSize; };
  // A pool block stays where it is while the new size is above a quarter of its class and fits in
  // it: 128 keeps 33 but gives up 32. The 8-byte class has no smaller one to move to. A heap block
  // resized to 3000 stays on the heap as 3072 bytes, though a new request of that size would come
  // from a pool; at 2048 it moves into one.
  const Case cases[] = {
      {128, 100, Same, 128},    {128, 33, Same, 128},     {128, 128, Same, 128},
      {128, 32, Moved, 32},     {128, 129, Moved, 256},   {128, 5000, Heap, 5120},
      {8, 1, Same, 8},          {8, 2, Same, 8},          {8, 5, Same, 8},          {8, 9, Moved, 16},
      {16, 5, Same, 16},        {16, 4, Moved, 8},        {4096, 1025, Same, 4096}, {4096, 1024, Moved, 1024},
      {4096, 4097, Heap, 4352}, {10000, 3000, Heap, 3072}, {10000, 20000, Heap, 20224},
      {10000, 2048, Moved, 2048}, {10000, 2000, Moved, 2048}, {5000, 1, Moved, 8},
  };
  for (const Case& c : cases) {
    void* block = AllocMemory(c.from);
    Fill(block, c.from, 7);
    void* result = ReallocMemory(block, c.to);
    ASSERT_NE(result, nullptr);
    // Whether the heap resizes in place is its own affair, so the address is checked only for
    // results from a pool.
    if (c.where != Heap) {
      EXPECT_EQ(result == block, c.where == Same) << c.from << " -> " << c.to;
    }
    EXPECT_EQ(IsPoolBlock(result), c.where != Heap) << c.from << " -> " << c.to;
    EXPECT_EQ(MemoryBlockSize(result), c.blockSize) << c.from << " -> " << c.to;
    // Only the bytes that exist both before and after the resize have to survive.
    EXPECT_EQ(FirstMismatch(result, std::min(c.from, c.to), 7), -1) << c.from << " -> " << c.to;
    FreeMemory(result);
  }
  EXPECT_TRUE(CheckMemoryPools());
}

TEST(MemoryRealloc, NullPointersAndEmptySizes) {
  // With no block and no size there is nothing to allocate, so the result is null. That differs
  // from AllocMemory(0), which returns an 8-byte block.
  EXPECT_EQ(ReallocMemory(nullptr, 0), nullptr);
  EXPECT_EQ(ReallocMemory(nullptr, -3), nullptr);
  void* fresh = ReallocMemory(nullptr, 20);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(MemoryBlockSize(fresh), 32);

  // Resizing to nothing frees: the class hands the same block out next.
  EXPECT_EQ(ReallocMemory(fresh, 0), nullptr);
  EXPECT_EQ(AllocMemory(30), fresh);
  FreeMemory(fresh);

  void* large = AllocMemory(9000);
  EXPECT_EQ(ReallocMemory(large, -1), nullptr);
  EXPECT_TRUE(CheckMemoryPools());
}

TEST(MemoryFree, IgnoresNullAndPointersThatAreNoLiveBlock) {
  FreeMemory(nullptr);
  char* block = static_cast<char*>(AllocMemory(64));
  Fill(block, 64, 3);
  // Neither address is the start of a block, so both calls must leave the block in use. Had one
  // been accepted, the next 64-byte request could have handed out memory that still has an owner.
  FreeMemory(block + 8);
  FreeMemory(block + 63);
  EXPECT_EQ(ReallocMemory(block + 8, 16), nullptr);
  EXPECT_EQ(MemoryBlockSize(block), 64) << "the block is still in use";
  EXPECT_EQ(FirstMismatch(block, 64, 3), -1);
  void* other = AllocMemory(64);
  EXPECT_NE(other, block);

  // The region header and a block of a page with nothing in use.
  FreeMemory(reinterpret_cast<void*>(RegionOf(block)));
  FreeMemory(reinterpret_cast<void*>(RegionOf(block) + 16));
  EXPECT_EQ(ReallocMemory(reinterpret_cast<void*>(RegionOf(block)), 8), nullptr);
  FreeMemory(other);
  FreeMemory(block);
  EXPECT_TRUE(CheckMemoryPools());
}

// Blocks of one class until two of its pages are wholly ours; the others stay allocated in `rest`.
struct OwnedPages {
  std::vector<void*> first, second, rest;
};

OwnedPages TakeTwoWholePages(int32_t blockSize) {
  // 512 blocks of 8 bytes fit in a page, 16 of 256 bytes and one of 4096.
  const size_t perPage = 4096 / blockSize;
  std::map<uintptr_t, std::vector<void*>> byPage;
  std::vector<uintptr_t> whole;
  // A page counts as ours once we hold as many blocks as fit in it, because then nobody else can
  // have one there. Pages partly used by others never reach that number. The guard ends the loop
  // if two such pages do not turn up.
  for (int guard = 0; whole.size() < 2 && guard < 100000; ++guard) {
    void* block = AllocMemory(blockSize);
    std::vector<void*>& page = byPage[PageOf(block)];
    page.push_back(block);
    if (page.size() == perPage) whole.push_back(PageOf(block));
  }
  OwnedPages owned;
  // The map goes by address, while first and second follow the order in which the pages filled up.
  // Within a page the blocks keep their order of allocation, which the reuse check in the next
  // test needs.
  for (auto& [page, blocks] : byPage) {
    std::vector<void*>* target = &owned.rest;
    if (whole.size() > 0 && page == whole[0]) target = &owned.first;
    if (whole.size() > 1 && page == whole[1]) target = &owned.second;
    target->insert(target->end(), blocks.begin(), blocks.end());
  }
  return owned;
}

TEST(MemoryPages, AnEmptyPageStaysAsSpareUntilASecondOneEmpties) {
  for (int32_t blockSize : {8, 256, 4096}) {
    OwnedPages owned = TakeTwoWholePages(blockSize);
    ASSERT_EQ(owned.first.size(), size_t(4096 / blockSize)) << blockSize;
    ASSERT_EQ(owned.second.size(), size_t(4096 / blockSize)) << blockSize;
    uintptr_t firstPage = PageOf(owned.first[0]), secondPage = PageOf(owned.second[0]);

    // Emptying the first page leaves it committed as the spare of its class. When the second
    // empties it takes over that place, and the first is decommitted but stays reserved.
    for (void* block : owned.first) FreeMemory(block);
    EXPECT_EQ(PageState(firstPage), DWORD(MEM_COMMIT)) << blockSize;
    EXPECT_TRUE(CheckMemoryPools()) << blockSize;

    for (void* block : owned.second) FreeMemory(block);
    EXPECT_EQ(PageState(firstPage), DWORD(MEM_RESERVE)) << blockSize;
    EXPECT_EQ(PageState(secondPage), DWORD(MEM_COMMIT)) << blockSize;
    // The page of this block can no longer be read, so its size must be answered without touching
    // it. The answer for such an address is 0.
    EXPECT_EQ(MemoryBlockSize(owned.first[0]), 0) << blockSize;
    EXPECT_TRUE(CheckMemoryPools()) << blockSize;

    // The spare page serves the next request of its class, last-freed block first.
    void* again = AllocMemory(blockSize);
    EXPECT_EQ(again, owned.second.back()) << blockSize;
    FreeMemory(again);
    // The remaining blocks are held until now because emptying one of their pages earlier would
    // have taken over the place of the spare.
    for (void* block : owned.rest) FreeMemory(block);
    EXPECT_TRUE(CheckMemoryPools()) << blockSize;
  }
}

TEST(MemoryRegions, AnEmptyRegionStaysReservedUntilASecondOneEmpties) {
  // One 4096-byte block per page: gather two regions whose 255 block pages are all ours.
  std::map<uintptr_t, std::vector<void*>> byRegion;
  std::vector<uintptr_t> whole;
  // A region has 256 pages of 4 KB and the first holds its header, so 255 blocks make it wholly
  // ours. The guard bounds the search at 3000 blocks, about 12 MB.
  for (int guard = 0; whole.size() < 2 && guard < 3000; ++guard) {
    void* block = AllocMemory(4096);
    std::vector<void*>& region = byRegion[RegionOf(block)];
    region.push_back(block);
    if (region.size() == 255) whole.push_back(RegionOf(block));
  }
  ASSERT_EQ(whole.size(), 2u);
  // Both regions are full, so this block has to lie in another one. Freeing it later makes its
  // page the spare, which is how the last page of the second region is pushed out.
  void* elsewhere = AllocMemory(4096);
  ASSERT_NE(RegionOf(elsewhere), whole[0]);
  ASSERT_NE(RegionOf(elsewhere), whole[1]);
  const uintptr_t first = whole[0], second = whole[1];

  // Each free empties one page and decommits the one emptied before it. After the loop only the
  // page of the last block is still committed, so the first block's page is already back to
  // reserved.
  for (void* block : byRegion[first]) FreeMemory(block);
  EXPECT_EQ(PageState(PageOf(byRegion[first][0])), DWORD(MEM_RESERVE));
  FreeMemory(byRegion[second][0]);  // decommits the first region's last page
  EXPECT_EQ(PageState(first), DWORD(MEM_COMMIT)) << "the header stays";
  EXPECT_TRUE(IsPoolBlock(reinterpret_cast<void*>(first + 4096)));
  for (int32_t page = 1; page < 256; ++page) ASSERT_EQ(PageState(first + 4096 * page), DWORD(MEM_RESERVE));
  EXPECT_TRUE(CheckMemoryPools());

  for (void* block : byRegion[second]) FreeMemory(block);  // the first one again is ignored
  FreeMemory(elsewhere);  // decommits the second region's last page: the first is released
  EXPECT_EQ(PageState(first), DWORD(MEM_FREE));
  EXPECT_FALSE(IsPoolBlock(reinterpret_cast<void*>(first + 4096)));
  EXPECT_EQ(PageState(second), DWORD(MEM_COMMIT));
  EXPECT_EQ(PageState(second + 4096), DWORD(MEM_RESERVE));
  EXPECT_TRUE(CheckMemoryPools());

  // Blocks in other regions were only taken on the way. Those of the two whole regions are left
  // out because they have been freed above.
  for (auto& [region, blocks] : byRegion)
    if (region != first && region != second)
      for (void* block : blocks) FreeMemory(block);
  EXPECT_TRUE(CheckMemoryPools());
}

// Random allocations, resizes and frees against a model of every live block's size and fill.
TEST(MemoryStress, RandomTrafficKeepsContentsApartAndPoolsSound) {
  // A null block marks an unused slot. Otherwise size is the number of bytes filled with the
  // pattern of seed.
  struct Live { void* block; int32_t size; uint32_t seed; };
  std::vector<Live> slots(1500, Live{nullptr, 0, 0});
  // The fixed seed makes the traffic the same on each run, so a failing step number can be reached
  // again.
  std::mt19937 random(20240611);
  uint32_t nextSeed = 1;

  // Most sizes are small, as 57 in 100 are at most 64. The band up to 4200 crosses the limit of
  // 4096 between pool and heap, and 3 in 100 are zero or negative.
  auto randomSize = [&]() -> int32_t {
    uint32_t kind = random() % 100;
    if (kind < 3) return -static_cast<int32_t>(random() % 3);  // 0, -1, -2
    if (kind < 60) return 1 + random() % 64;
    if (kind < 85) return 1 + random() % 600;
    if (kind < 96) return 1 + random() % 4200;
    return 1 + random() % 20000;
  };
  // After sorting by start address it is enough to compare neighbours to find an overlap. The
  // spans use the full block size, not the requested one. A failed ASSERT only leaves the lambda,
  // so the callers wrap it in ASSERT_NO_FATAL_FAILURE.
  auto checkAll = [&]() {
    std::vector<std::pair<uintptr_t, uintptr_t>> spans;
    for (const Live& live : slots) {
      if (!live.block) continue;
      ASSERT_EQ(FirstMismatch(live.block, live.size, live.seed), -1);
      int32_t blockSize = MemoryBlockSize(live.block);
      ASSERT_GE(blockSize, live.size);
      spans.push_back({Address(live.block), Address(live.block) + blockSize});
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i) ASSERT_LE(spans[i - 1].second, spans[i].first);
    ASSERT_TRUE(CheckMemoryPools());
  };

  for (int step = 0; step < 150000; ++step) {
    Live& live = slots[random() % slots.size()];
    int32_t size = randomSize();
    // AllocMemory returns a block even for sizes below 1, and the model then fills and checks a
    // single byte of it.
    int32_t stored = std::max(size, int32_t{1});
    uint32_t operation = random() % 3;
    if (!live.block) {
      live.block = operation == 0 ? ReallocMemory(nullptr, size) : AllocMemory(size);
      if (operation == 0 && size <= 0) {
        ASSERT_EQ(live.block, nullptr);
        continue;
      }
      ASSERT_NE(live.block, nullptr);
      ASSERT_EQ(IsPoolBlock(live.block), stored <= 4096) << stored;
      live.size = stored;
    } else if (operation == 0) {
      ASSERT_EQ(FirstMismatch(live.block, live.size, live.seed), -1) << "step " << step;
      FreeMemory(live.block);
      live.block = nullptr;
      continue;
    } else {
      // Read before the resize, since the old block may be gone afterwards. For heap blocks it is
      // 0, which skips the check on moving.
      int32_t oldClass = IsPoolBlock(live.block) ? MemoryBlockSize(live.block) : 0;
      void* moved = ReallocMemory(live.block, size);
      if (size <= 0) {
        ASSERT_EQ(moved, nullptr);
        live.block = nullptr;
        continue;
      }
      ASSERT_NE(moved, nullptr);
      ASSERT_EQ(FirstMismatch(moved, std::min(live.size, size), live.seed), -1) << "step " << step;
      if (oldClass) {
        // The same rule as in the resize table. Class 128 keeps sizes 33 to 128; class 8 needs its
        // own clause because the quarter rule alone would send sizes 1 and 2 away.
        bool stays = (oldClass == 8 && size <= 8) || (oldClass / 4 < size && size <= oldClass);
        ASSERT_EQ(moved == live.block, stays) << oldClass << " -> " << size;
      }
      live.block = moved;
      live.size = size;
    }
    // A new seed after each allocation or resize gives old and new content different patterns, so
    // stale bytes are noticed.
    live.seed = nextSeed++;
    Fill(live.block, live.size, live.seed);
    if (step % 15000 == 0) {
      ASSERT_NO_FATAL_FAILURE(checkAll()) << "step " << step;
    }
  }
  ASSERT_NO_FATAL_FAILURE(checkAll());
  for (Live& live : slots) FreeMemory(live.block);
  EXPECT_TRUE(CheckMemoryPools());
}


TEST(MemoryDeathTest, RequestsBeyondTheAddressSpaceStopWithAMessageAndCode253) {
  // Each statement runs in a child process that must end with code 253. Rounding either size up to
  // a multiple of 256 gives 2^31, which is past int32_t. The second case goes through the resize
  // of an existing heap block.
  EXPECT_EXIT(
      {
        WatchForOutOfMemoryBox();
        AllocMemory(INT32_MAX);
      },
      testing::ExitedWithCode(253), "");
  EXPECT_EXIT(
      {
        WatchForOutOfMemoryBox();
        ReallocMemory(AllocMemory(5000), INT32_MAX - 100);
      },
      testing::ExitedWithCode(253), "");
}
