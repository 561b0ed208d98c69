#pragma once
#include <cstdint>
#include <cstring>

#include "values/Memory.h"

// The one shape of every variable-length collection: items, count, capacity. Trivially
// constructible; Init constructs. Appending grows by doubling from FirstCapacity elements through
// ReallocMemory, so an element's address is valid only until the next append; hold indexes.
// Sizes are worked out in 64 bits: a capacity whose byte size does not fit in int32 is the
// out-of-memory stop, never a short buffer.
template <class T, int32_t FirstCapacity = 4096 / sizeof(T)>
struct GrowableArray {
  T* items;          // null while the capacity is 0
  int32_t count;     // elements in use
  int32_t capacity;  // elements allocated

  void Init() {
    items = nullptr;
    count = 0;
    capacity = 0;
  }

  // For lists of plain elements; lists of values release their elements first.
  void Free() {
    items = static_cast<T*>(ReallocMemory(items, 0));
    count = 0;
    capacity = 0;
  }

  // For lists of plain elements: n clamped to 0..count.
  void DropLast(int32_t n) { count -= ClampedDrop(n); }

  // Unsigned comparison: a negative index is outside.
  bool Contains(int32_t i) const { return static_cast<uint32_t>(i) < static_cast<uint32_t>(count); }

  // Appends n >= 1 uninitialised elements, growing by doubling as repeated single appends would;
  // returns the index of the first.
  int32_t AppendSlots(int64_t n) {
    int64_t needed = count + n;
    if (needed > INT32_MAX) StopOutOfMemory();
    if (needed > capacity) {
      int64_t grown = capacity == 0 ? FirstCapacity : capacity;
      while (grown < needed) grown *= 2;
      Reallocate(grown);
    }
    int32_t first = count;
    count = static_cast<int32_t>(needed);
    return first;
  }

  int32_t AppendSlot() { return AppendSlots(1); }

 protected:
  int32_t ClampedDrop(int32_t n) const { return n < 0 ? 0 : n > count ? count : n; }

  void Reallocate(int64_t newCapacity) {
    int64_t bytes = newCapacity * static_cast<int64_t>(sizeof(T));
    if (bytes > INT32_MAX) StopOutOfMemory();
    items = static_cast<T*>(ReallocMemory(items, static_cast<int32_t>(bytes)));
    capacity = static_cast<int32_t>(newCapacity);
  }
};

// What a kind of plain list fixes: its element, first capacity, the value that reads and copies
// outside the list give, and for the kinds that have SetCount its capacity rule: when the
// capacity is below n it becomes (n + SetCountSpare) rounded down to a multiple of SetCountUnit.
struct IntListKind {
  using Element = int32_t;
  static constexpr int32_t FirstCapacity = 1024;
  static constexpr int64_t SetCountSpare = 2048;
  static constexpr int64_t SetCountUnit = 1024;
  static constexpr Element SizedValue = -1;  // what InitSized fills in
  static constexpr Element StandBy() { return 0; }
};

struct BoolListKind {
  using Element = uint8_t;  // logic value 0 or 1
  static constexpr int32_t FirstCapacity = 4096;
  static constexpr int64_t SetCountSpare = 8192;
  static constexpr int64_t SetCountUnit = 4096;
  static constexpr Element SizedValue = 0;
  static constexpr Element StandBy() { return 0; }
};

struct NumberListKind {
  using Element = double;
  static constexpr int32_t FirstCapacity = 512;
  static constexpr int64_t SetCountSpare = 2048;
  static constexpr int64_t SetCountUnit = 1024;
  static constexpr Element StandBy() { return 0.0; }
};

// One program list (array variable).
struct ListDescriptor {
  int32_t currentIndex;
  int32_t size;  // number of elements
  int32_t step;  // automatic index step
};

struct ListDescriptorKind {
  using Element = ListDescriptor;
  static constexpr int32_t FirstCapacity = 256;
  static constexpr Element StandBy() { return {0, 1, 0}; }
};

// A list of plain elements (bytes copied, nothing owned). Operations a kind has no rule for
// (SetCount of ListDescriptorList) do not compile for it.
template <class Kind>
struct PlainList : GrowableArray<typename Kind::Element, Kind::FirstCapacity> {
  using T = typename Kind::Element;
  using GrowableArray<T, Kind::FirstCapacity>::items;
  using GrowableArray<T, Kind::FirstCapacity>::count;
  using GrowableArray<T, Kind::FirstCapacity>::capacity;

  // Constructs the list with n elements of the kind's SizedValue.
  void InitSized(int32_t n) {
    this->Init();
    SetCount(n);
    Fill(Kind::SizedValue);
  }

  // The count becomes n; new elements are not initialised.
  void SetCount(int32_t n) {
    if (capacity < n) {
      int64_t spare = static_cast<int64_t>(n) + Kind::SetCountSpare;
      this->Reallocate(spare - spare % Kind::SetCountUnit);
    }
    count = n;
  }

  void Fill(T value) {
    for (int32_t i = 0; i < count; ++i) items[i] = value;
  }

  // The element i or the stand-by value outside the list.
  T Get(int32_t i) const { return this->Contains(i) ? items[i] : Kind::StandBy(); }

  int32_t Push(T value) {
    int32_t at = this->AppendSlot();
    items[at] = value;
    return at;
  }

  int32_t AddDefault() { return Push(Kind::StandBy()); }

  // Appends a copy of element i (of the count before the append), or the stand-by value.
  int32_t AddCopyOf(int32_t i) { return Push(Get(i)); }

  // Appends n copies (at least one) of element i or of the stand-by value; returns the first index.
  int32_t AddCopiesOf(int32_t i, int32_t n) {
    T value = Get(i);
    int32_t first = this->AppendSlots(n < 1 ? 1 : n);
    for (int32_t k = first; k < count; ++k) items[k] = value;
    return first;
  }

  // i clamped to 0..count; elements from i move up one.
  void InsertAt(int32_t i, T value) {
    int32_t at = i < 0 ? 0 : i > count ? count : i;
    SetCount(count + 1);
    std::memmove(items + at + 1, items + at, static_cast<size_t>(count - 1 - at) * sizeof(T));
    items[at] = value;
  }

  // Nothing unless i is inside; elements behind i move down one.
  void RemoveAt(int32_t i) {
    if (!this->Contains(i)) return;
    --count;
    std::memmove(items + i, items + i + 1, static_cast<size_t>(count - i) * sizeof(T));
  }
};

using IntList = PlainList<IntListKind>;
using BoolList = PlainList<BoolListKind>;
using NumberList = PlainList<NumberListKind>;
using ListDescriptorList = PlainList<ListDescriptorKind>;
