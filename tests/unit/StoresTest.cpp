/*
 * Exercises the growable lists of plain values and of counted texts, and the global stores built
 * from them. Tests push, resize, copy and drop elements, then compare contents, capacity and the
 * owner counts inside the text blocks. Scope helpers free lists and texts, so an owner count that
 * does not return to its starting value shows a lost or extra release. Sizes past the 32-bit limit
 * are tried in a child process, because they end the program.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "tests/unit/OutOfMemoryStop.h"
#include "values/GrowableArray.h"
#include "values/Memory.h"
#include "values/Stores.h"
#include "values/Text.h"
#include "values/ValueList.h"

namespace {

// A list constructed empty and freed at the end of its scope.
template <class List>
struct Scoped : List {
  Scoped() { this->Init(); }
  ~Scoped() {
    // Lists with a FreeAll must release their elements as well as the memory; the others are freed
    // with Free. The choice is made at compile time, so a call the list lacks is not compiled.
    if constexpr (requires(List& l) { l.FreeAll(); })
      this->FreeAll();
    else
      this->Free();
  }
};

struct OwnedText : Text {
  // Length -1 takes the bytes up to the terminating zero.
  explicit OwnedText(const char* string) { InitChars(string, -1); }
  // Gives back only this owner's reference; lists that share the block keep theirs.
  ~OwnedText() { Release(); }
};

std::string Bytes(const Text* text) { return std::string(text->block->bytes, text->block->length); }

// The allocation behind a list holds at least its capacity.
template <class List>
void ExpectBufferHoldsCapacity(const List& list) {
  ASSERT_NE(list.items, nullptr);
  // Both factors are widened first, as capacity times element size can pass 32 bits.
  EXPECT_GE(static_cast<int64_t>(MemoryBlockSize(list.items)),
            static_cast<int64_t>(list.capacity) * static_cast<int64_t>(sizeof(*list.items)));
}

// Capacity after the first append and after one append beyond the first capacity.
struct Growth {
  int32_t first;
  int32_t doubled;
};

// Appends once to learn the first capacity, then until count is one more than it. That last append
// forces exactly one growth, for example at the 1025th integer when the first capacity is 1024.
template <class List, class Append>
Growth GrowthOf(Append append) {
  Scoped<List> list;
  EXPECT_EQ(list.items, nullptr);
  append(list);
  Growth growth{list.capacity, 0};
  while (list.count <= growth.first) append(list);
  growth.doubled = list.capacity;
  ExpectBufferHoldsCapacity(list);
  return growth;
}


}  // namespace

// ---- Growth ----

TEST(GrowableArrayGrowth, FirstCapacityIsFourKilobytesThenDoubles) {
  struct Case {
    const char* name;
    Growth growth;
    int32_t first;
  };
  // 4096 bytes divided by the element size: 1024 integers of 4 bytes, 512 numbers of 8, 4096 logic
  // values of 1.
  const Case cases[] = {
      {"IntList", GrowthOf<IntList>([](IntList& l) { l.Push(l.count); }), 1024},
      {"BoolList", GrowthOf<BoolList>([](BoolList& l) { l.Push(1); }), 4096},
      {"NumberList", GrowthOf<NumberList>([](NumberList& l) { l.Push(0.5); }), 512},
      {"ListDescriptorList", GrowthOf<ListDescriptorList>([](ListDescriptorList& l) { l.AddDefault(); }), 256},
      {"TextList", GrowthOf<TextList>([](TextList& l) { l.AddEmpty(); }), 1024},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.growth.first, c.first) << c.name;
    EXPECT_EQ(c.growth.doubled, 2 * c.first) << c.name;
  }
}

TEST(GrowableArrayGrowth, ElementsSurviveEveryMove) {
  Scoped<IntList> list;
  // Push returns the new index. The capacity goes 1024, 2048, 4096, 8192, 16384, so the elements
  // have to survive four growths.
  for (int32_t i = 0; i < 10000; ++i) EXPECT_EQ(list.Push(i * 3), i);
  EXPECT_EQ(list.capacity, 16384);
  for (int32_t i = 0; i < 10000; ++i) ASSERT_EQ(list.items[i], i * 3) << i;
  ExpectBufferHoldsCapacity(list);
}

TEST(GrowableArrayGrowth, SetCountLeavesSpareRoundedToTheUnit) {
  struct Case {
    const char* name;
    std::function<void(int32_t)> setCount;
    std::function<int32_t()> capacity;
    std::vector<std::pair<int32_t, int32_t>> countAndCapacity;  // applied in order
  };
  Scoped<IntList> ints;
  Scoped<BoolList> bools;
  Scoped<NumberList> numbers;
  // A new capacity is the count plus two units, rounded down to a whole unit, where the unit is
  // 1024, or 4096 for BoolList: 2049 + 2048 = 4097 gives 4096, and 5000 + 2048 = 7048 gives 6144.
  // A count that fits changes nothing, and a smaller one does not shrink the buffer.
  const Case cases[] = {
      {"IntList", [&](int32_t n) { ints.SetCount(n); }, [&] { return ints.capacity; },
       {{1, 2048}, {2048, 2048}, {5, 2048}, {2049, 4096}, {5000, 6144}}},
      {"BoolList", [&](int32_t n) { bools.SetCount(n); }, [&] { return bools.capacity; },
       {{1, 8192}, {8192, 8192}, {8193, 16384}, {0, 16384}}},
      {"NumberList", [&](int32_t n) { numbers.SetCount(n); }, [&] { return numbers.capacity; },
       {{1, 2048}, {3071, 4096}, {10, 4096}}},
  };
  for (const Case& c : cases) {
    for (auto [n, capacity] : c.countAndCapacity) {
      c.setCount(n);
      EXPECT_EQ(c.capacity(), capacity) << c.name << " SetCount " << n;
    }
  }
  EXPECT_EQ(ints.count, 5000);
  EXPECT_EQ(bools.count, 0);
  EXPECT_EQ(numbers.count, 10);
  ExpectBufferHoldsCapacity(ints);
  ExpectBufferHoldsCapacity(bools);
  ExpectBufferHoldsCapacity(numbers);
}

TEST(GrowableArrayGrowth, SetCountKeepsElementsAndInitSizedFills) {
  Scoped<IntList> ints;
  // Fills the first capacity exactly, so that SetCount (3000) has to grow a full list.
  for (int32_t i = 0; i < 1024; ++i) ints.Push(i);
  ints.SetCount(3000);
  for (int32_t i = 0; i < 1024; ++i) ASSERT_EQ(ints.items[i], i);

  IntList sizedInts;
  // InitSized uses the same rounding as SetCount and fills with -1, or with 0 for BoolList. These
  // lists are not scoped, so each must be freed by hand.
  sizedInts.InitSized(3);
  EXPECT_EQ(sizedInts.count, 3);
  EXPECT_EQ(sizedInts.capacity, 2048);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(sizedInts.items[i], -1);
  sizedInts.Fill(7);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(sizedInts.items[i], 7);
  sizedInts.Free();
  EXPECT_EQ(sizedInts.items, nullptr);
  EXPECT_EQ(sizedInts.capacity, 0);

  BoolList sizedBools;
  sizedBools.InitSized(5000);
  EXPECT_EQ(sizedBools.capacity, 12288);
  for (int32_t i = 0; i < 5000; ++i) ASSERT_EQ(sizedBools.items[i], 0);
  sizedBools.Free();
}

TEST(GrowableArrayDeathTest, SizesBeyondInt32StopOutOfMemory) {
  struct Case {
    const char* name;
    std::function<void()> grow;
  };
  // Doubling is tested on a list whose fields claim a large capacity: the stop must come
  // before any allocation.
  const Case cases[] = {
      {"IntList doubling past 2 GB",
       [] {
         IntList list;
         list.Init();
         list.Push(1);
         // Claims 2^29 elements while the real buffer stays small. Doubled to 2^30 at 4 bytes
         // each, the size is 2^32, which would wrap to 0 in 32 bits and pass for a tiny request.
         list.count = list.capacity = 1 << 29;
         list.Push(2);
       }},
      {"NumberList doubling past 2 GB",
       [] {
         NumberList list;
         list.Init();
         list.Push(1);
         list.count = list.capacity = 1 << 28;
         list.Push(2);
       }},
      {"IntList SetCount (INT32_MAX)",
       [] {
         IntList list;
         list.Init();
         // Adding the spare of 2048 already overflows int32_t here, before any multiplication.
         list.SetCount(INT32_MAX);
       }},
      {"BoolList SetCount near INT32_MAX",
       [] {
         BoolList list;
         list.Init();
         list.SetCount(INT32_MAX - 4096);
       }},
      {"NumberList SetCount of 2.4 GB",
       [] {
         NumberList list;
         list.Init();
         // 300000000 x 8 = 2400000000 bytes, above INT32_MAX at 2147483647, though the count
         // itself fits.
         list.SetCount(300000000);
       }},
      {"NumberList AddCopiesOf of 2.4 GB",
       [] {
         NumberList list;
         list.Init();
         list.Push(1);
         list.AddCopiesOf(0, 300000000);
       }},
      {"BoolList AddCopiesOf past INT32_MAX elements",
       [] {
         BoolList list;
         list.Init();
         list.Push(1);
         // The one element present plus INT32_MAX copies overflows the count itself, even at one
         // byte each.
         list.AddCopiesOf(0, INT32_MAX);
       }},
      {"TextList AddCopiesOf of 2.4 GB",
       [] {
         TextList list;
         list.Init();
         list.AddEmpty();
         list.AddCopiesOf(0, 600000000);
       }},
      {"TextList AddCopiesOf past INT32_MAX elements",
       [] {
         TextList list;
         list.Init();
         list.AddEmpty();
         list.AddCopiesOf(0, INT32_MAX);
       }},
  };
  for (const Case& c : cases) {
    // The statement runs in a child process, so the lists need no freeing and their faked fields
    // never reach the other tests. Exit code 253 tells the out-of-memory stop from a crash.
    EXPECT_EXIT(
        {
          WatchForOutOfMemoryBox();
          c.grow();
        },
        testing::ExitedWithCode(253), "")
        << c.name;
  }
}

// ---- Plain lists ----

TEST(PlainList, InsertAtClampsAndRemoveAtIgnoresOutside) {
  struct Case {
    const char* name;
    std::function<void(IntList&)> change;
    std::vector<int32_t> expected;
  };
  // Insert positions are clamped to 0..count, while removal ignores a position outside 0..count -
  // 1. DropLast takes at most what is there and ignores a negative number.
  const Case cases[] = {
      {"InsertAt (99) appends", [](IntList& l) { l.InsertAt(99, 9); }, {10, 11, 12, 9}},
      {"InsertAt (3) appends", [](IntList& l) { l.InsertAt(3, 9); }, {10, 11, 12, 9}},
      {"InsertAt (-5) goes first", [](IntList& l) { l.InsertAt(-5, 9); }, {9, 10, 11, 12}},
      {"InsertAt (1)", [](IntList& l) { l.InsertAt(1, 9); }, {10, 9, 11, 12}},
      {"RemoveAt (0)", [](IntList& l) { l.RemoveAt(0); }, {11, 12}},
      {"RemoveAt (2)", [](IntList& l) { l.RemoveAt(2); }, {10, 11}},
      {"RemoveAt (3) outside", [](IntList& l) { l.RemoveAt(3); }, {10, 11, 12}},
      {"RemoveAt (-1) outside", [](IntList& l) { l.RemoveAt(-1); }, {10, 11, 12}},
      {"RemoveAt (INT32_MIN) outside", [](IntList& l) { l.RemoveAt(INT32_MIN); }, {10, 11, 12}},
      {"DropLast (2)", [](IntList& l) { l.DropLast(2); }, {10}},
      {"DropLast (10)", [](IntList& l) { l.DropLast(10); }, {}},
      {"DropLast (-1)", [](IntList& l) { l.DropLast(-1); }, {10, 11, 12}},
  };
  for (const Case& c : cases) {
    Scoped<IntList> list;
    for (int32_t v : {10, 11, 12}) list.Push(v);
    c.change(list);
    EXPECT_EQ(std::vector<int32_t>(list.items, list.items + list.count), c.expected) << c.name;
  }
}

TEST(PlainList, InsertAtAcrossGrowthKeepsEveryElement) {
  Scoped<NumberList> list;
  // 512 is the full first capacity, so the insertion must grow the buffer and shift the tail in
  // one call.
  for (int32_t i = 0; i < 512; ++i) list.Push(i);
  list.InsertAt(100, -1.0);
  ASSERT_EQ(list.count, 513);
  EXPECT_EQ(list.capacity, 2048);  // through SetCount: (513 + 2048) rounded down to 1024s
  for (int32_t i = 0; i < 513; ++i)
    ASSERT_EQ(list.items[i], i < 100 ? i : i == 100 ? -1.0 : i - 1) << i;
}

TEST(PlainList, ReadsAndCopiesOutsideGiveTheStandBy) {
  Scoped<NumberList> numbers;
  EXPECT_EQ(numbers.Get(0), 0.0);
  numbers.Push(2.5);
  numbers.Push(-4.0);
  EXPECT_EQ(numbers.Get(1), -4.0);
  for (int32_t i : {-1, 2, INT32_MIN, INT32_MAX}) EXPECT_EQ(numbers.Get(i), 0.0) << i;

  // Copies of an index equal to the old count, or negative, are the stand-by value.
  EXPECT_EQ(numbers.AddCopyOf(0), 2);
  // The old count is also the index of the slot being added, so an unguarded copy would read the
  // new slot itself before it is set.
  EXPECT_EQ(numbers.AddCopyOf(numbers.count), 3);
  EXPECT_EQ(numbers.AddCopyOf(-1), 4);
  EXPECT_EQ(numbers.AddCopiesOf(1, 0), 5);  // n = 0 appends one
  EXPECT_EQ(numbers.AddCopiesOf(numbers.count, -3), 6);
  EXPECT_EQ(std::vector<double>(numbers.items, numbers.items + numbers.count),
            (std::vector<double>{2.5, -4.0, 2.5, 0.0, 0.0, -4.0, 0.0}));

  Scoped<BoolList> bools;
  bools.Push(1);
  bools.AddCopyOf(0);
  bools.AddCopyOf(2);
  bools.AddCopiesOf(0, 3);
  bools.AddCopiesOf(-1, 2);
  EXPECT_EQ(std::vector<int>(bools.items, bools.items + bools.count),
            (std::vector<int>{1, 1, 0, 1, 1, 1, 0, 0}));
}

TEST(PlainList, AddCopiesOfTheLastElementAcrossGrowth) {
  Scoped<NumberList> list;
  for (int32_t i = 0; i < 511; ++i) list.Push(i);
  list.Push(7.25);
  // The source element sits in the buffer that growth replaces, so its value has to survive the
  // move. Capacity doubles until 1512 fits, 512, 1024, 2048; the SetCount rule would give 3072.
  EXPECT_EQ(list.AddCopiesOf(511, 1000), 512);
  EXPECT_EQ(list.count, 1512);
  EXPECT_EQ(list.capacity, 2048);
  for (int32_t i = 511; i < list.count; ++i) ASSERT_EQ(list.items[i], 7.25) << i;
  ExpectBufferHoldsCapacity(list);
}

TEST(PlainList, ListDescriptorsDefaultAndCopy) {
  Scoped<ListDescriptorList> lists;
  EXPECT_EQ(lists.AddDefault(), 0);
  lists.items[0] = {4, 10, -1};
  EXPECT_EQ(lists.AddCopyOf(0), 1);
  EXPECT_EQ(lists.AddCopyOf(2), 2);   // the old count: default
  EXPECT_EQ(lists.AddCopyOf(-1), 3);
  EXPECT_EQ(lists.AddCopiesOf(0, 300), 4);  // across the first growth from 256
  // The default descriptor is index 0, size 1, step 0, and both positions outside the list give
  // it.
  const ListDescriptor expected[] = {{4, 10, -1}, {4, 10, -1}, {0, 1, 0}, {0, 1, 0}};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(lists.items[i].currentIndex, expected[i].currentIndex) << i;
    EXPECT_EQ(lists.items[i].size, expected[i].size) << i;
    EXPECT_EQ(lists.items[i].step, expected[i].step) << i;
  }
  EXPECT_EQ(lists.count, 304);
  EXPECT_EQ(lists.capacity, 512);
  EXPECT_EQ(lists.items[303].size, 10);
  EXPECT_EQ(lists.Get(304).size, 1);
}

// ---- Lists of values ----

TEST(TextListTest, ReadsAndWritesOutsideTouchNothing) {
  Scoped<TextList> list;
  // A position outside gives the address of the one shared EmptyText, so the result can be read
  // without a null check.
  EXPECT_EQ(list.Get(0), &EmptyText);
  OwnedText a("alpha");
  list.AddShared(a);
  EXPECT_EQ(list.Get(0)->block, a.block);
  EXPECT_EQ(list.Get(list.count), &EmptyText);
  EXPECT_EQ(list.Get(-1), &EmptyText);
  EXPECT_EQ(list.Get(INT32_MIN), &EmptyText);

  int32_t emptyCount = EmptyTextBlock.count;
  list.SetItem(1, a);
  list.SetItem(-1, a);
  // One owner is the local text, the other is element 0; the two writes outside add none.
  EXPECT_EQ(a.block->count, 2);
  EXPECT_EQ(EmptyTextBlock.count, emptyCount);
  EXPECT_EQ(list.count, 1);
}

TEST(TextListTest, SharingCounts) {
  OwnedText a("alpha");
  OwnedText b("beta");
  // A baseline, because other holders of the shared empty block may exist already.
  int32_t emptyCount = EmptyTextBlock.count;
  {
    Scoped<TextList> list;
    EXPECT_EQ(list.AddShared(a), 0);
    EXPECT_EQ(list.AddEmpty(), 1);
    EXPECT_EQ(a.block->count, 2);
    EXPECT_EQ(EmptyTextBlock.count, emptyCount + 1);

    // AddCopyOf shares element i; i = old count or -1 gives the empty text.
    EXPECT_EQ(list.AddCopyOf(0), 2);
    EXPECT_EQ(list.AddCopyOf(list.count), 3);
    EXPECT_EQ(list.AddCopyOf(-1), 4);
    EXPECT_EQ(a.block->count, 3);
    // Elements 1, 3 and 4 hold the empty text.
    EXPECT_EQ(EmptyTextBlock.count, emptyCount + 3);

    // SetItem assigns: the old block loses one owner, the new one gains one.
    list.SetItem(0, b);
    EXPECT_EQ(a.block->count, 2);
    EXPECT_EQ(b.block->count, 2);
    // Assigning the text already held must leave the count at 2, so gain and loss have to cancel
    // out.
    list.SetItem(0, b);
    EXPECT_EQ(b.block->count, 2);

    EXPECT_EQ(list.AddCopiesOf(2, 0), 5);  // n = 0 appends one
    EXPECT_EQ(a.block->count, 3);
    EXPECT_EQ(Bytes(list.Get(5)), "alpha");
    EXPECT_EQ(Bytes(list.Get(3)), "");
  }
  EXPECT_EQ(a.block->count, 1);
  EXPECT_EQ(b.block->count, 1);
  EXPECT_EQ(EmptyTextBlock.count, emptyCount);
}

TEST(TextListTest, AddCopiesOfTheLastElementAcrossGrowth) {
  Scoped<TextList> list;
  for (int32_t i = 0; i < 1023; ++i) list.AddEmpty();
  Text last;
  last.InitChars("last", -1);
  list.AddShared(last);
  last.Release();  // the list holds the only reference
  TextBlock* block = list.items[1023].block;
  ASSERT_EQ(list.count, list.capacity);

  // With no outside owner, releasing the old element before sharing it would free the block. One
  // original plus five copies give 6 owners.
  EXPECT_EQ(list.AddCopiesOf(1023, 5), 1024);
  EXPECT_EQ(list.capacity, 2048);
  EXPECT_EQ(block->count, 6);
  for (int32_t i = 1023; i < 1029; ++i) {
    EXPECT_EQ(list.items[i].block, block) << i;
    EXPECT_EQ(Bytes(list.Get(i)), "last") << i;
  }
  ExpectBufferHoldsCapacity(list);
}

TEST(TextListTest, DropLastReleasesFromTheEndAndNeverBelowEmpty) {
  OwnedText texts[] = {OwnedText("a"), OwnedText("b"), OwnedText("c"), OwnedText("d")};
  Scoped<TextList> list;
  for (const Text& t : texts) list.AddShared(t);

  list.DropLast(-3);
  EXPECT_EQ(list.count, 4);
  list.DropLast(1);
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ(texts[3].block->count, 1);
  EXPECT_EQ(texts[2].block->count, 2);

  list.AddShared(texts[3]);
  list.DropLast(10);
  EXPECT_EQ(list.count, 0);
  for (const Text& t : texts) EXPECT_EQ(t.block->count, 1) << Bytes(&t);
  EXPECT_NE(list.items, nullptr);  // the items stay for the next appends

  // The scope's own FreeAll runs again at the end, so a second call on an emptied list must be
  // harmless.
  list.FreeAll();
  EXPECT_EQ(list.items, nullptr);
  EXPECT_EQ(list.capacity, 0);
}

// ---- Stores ----

TEST(StoresTest, FreeStoresReleasesEveryElementAndLeavesThemEmpty) {
  OwnedText kept("kept");
  TextStore.AddShared(kept);
  TextStore.AddCopiesOf(TextStore.count - 1, 3);
  NumberStore.Push(1.5);
  BoolStore.Push(1);
  ListStore.AddDefault();
  // One for the local text, one for the shared element and three for its copies.
  EXPECT_EQ(kept.block->count, 5);

  FreeStores();
  EXPECT_EQ(kept.block->count, 1);
  EXPECT_EQ(TextStore.items, nullptr);
  EXPECT_EQ(TextStore.count, 0);
  EXPECT_EQ(NumberStore.items, nullptr);
  EXPECT_EQ(NumberStore.count, 0);
  EXPECT_EQ(BoolStore.items, nullptr);
  EXPECT_EQ(BoolStore.count, 0);
  EXPECT_EQ(ListStore.items, nullptr);
  EXPECT_EQ(ListStore.count, 0);

  InitStores();
  EXPECT_EQ(NumberStore.Push(2.0), 0);
  EXPECT_EQ(TextStore.AddEmpty(), 0);
  // Leaves the stores initialised and empty for the tests that follow.
  FreeStores();
  InitStores();
}
