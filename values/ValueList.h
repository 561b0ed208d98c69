#pragma once
#include <cstdint>

#include "values/GrowableArray.h"
#include "values/RefBlock.h"
#include "values/Text.h"

// One list of value handles serves every value type. ValueList<V, StandBy> needs of V a `block`
// pointer whose block starts with the int32 count, `Release()` and `Assign(const V&)`; StandBy is
// the global value that reads outside the list give and whose block every element made "out of
// range" shares (the empty value, or the type's default value). Elements are held by index.
//
// A type with no operations of its own takes the list as it is:
//   using MusicList = ValueList<Music, EmptyMusic>;
// A type with extras derives and adds them, keeping the struct trivially constructible; a
// derived name hides every generic overload of that name, so bring those back with `using`:
//   struct IconList : ValueList<Icon, EmptyIcon> {
//     using ValueList<Icon, EmptyIcon>::AddShared;
//     int32_t AddBlank();
//     int32_t AddShared(IconBlock* block);
//   };
// The extras append through AppendSlot() and construct items[index] themselves.
template <class V, const V& StandBy>
struct ValueList : GrowableArray<V> {
  using GrowableArray<V>::items;
  using GrowableArray<V>::count;

  // Elements own their blocks: FreeAll and DropLast release them.
  void Free() = delete;

  void FreeAll() {
    DropLast(count);
    GrowableArray<V>::Free();
  }

  // n clamped to 0..count; the count drops first, then the dropped elements are released from
  // the last down.
  void DropLast(int32_t n) {
    int32_t end = count;
    count -= this->ClampedDrop(n);
    for (int32_t k = end - 1; k >= count; --k) items[k].Release();
  }

  // Element i, or StandBy outside the list. The address is valid until the next append.
  const V* Get(int32_t i) const { return this->Contains(i) ? &items[i] : &StandBy; }

  // Writes outside the list do nothing.
  void SetItem(int32_t i, const V& value) {
    if (this->Contains(i)) items[i].Assign(value);
  }

  // Appends a handle sharing value's block; returns its index.
  int32_t AddShared(const V& value) {
    int32_t at = this->AppendSlot();
    ShareValue(items[at], value);
    return at;
  }

  int32_t AddEmpty() { return AddShared(StandBy); }

  // Appends a handle sharing element i (of the count before the append), or StandBy's block.
  int32_t AddCopyOf(int32_t i) {
    int32_t at = this->AppendSlot();
    ShareValue(items[at], static_cast<uint32_t>(i) < static_cast<uint32_t>(at) ? items[i] : StandBy);
    return at;
  }

  // Appends n handles (at least one) as AddCopyOf (i) makes them; element i's block is taken
  // before the items move. Returns the index of the first.
  int32_t AddCopiesOf(int32_t i, int32_t n) {
    V source;
    ShareValue(source, *Get(i));
    int32_t first = this->AppendSlots(n < 1 ? 1 : n);
    for (int32_t k = first; k < count; ++k) ShareValue(items[k], source);
    source.Release();
    return first;
  }
};

using TextList = ValueList<Text, EmptyText>;
