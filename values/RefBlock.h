#pragma once
#include <cstdint>
#include <type_traits>

// Every value (Text and the media values) is one pointer `block` to a block whose first field is
// an int32 reference count. Sharing is the same for every block type.

// The loader's blocks start with this count, so releases never free data that lies in the
// program section; a block drops the bias when its packed pixels are unpacked into its own memory.
constexpr int32_t LoaderRefBias = 0x40000000;

// States of blocks with pixels (icons, pictures).
constexpr int32_t BlockStateUnpacked = 3;  // the pixels are a buffer of the block's own
constexpr int32_t BlockStatePacked = 4;    // the pixels are an {int32 size, packed stream} record

// Construct `out` pointing at `block`, count + 1.
template <class Value, class Block>
inline void ShareBlock(Value& out, Block* block) {
  out.block = block;
  ++block->count;
}

// Construct `out` sharing the block of `source` (the type is taken from `out`).
template <class Value>
inline void ShareValue(Value& out, const std::type_identity_t<Value>& source) {
  ShareBlock(out, source.block);
}

// Make `target` share the block of `source`. The source's count rises before the target's own
// block is released, so assigning a value to itself or to a sharer is harmless.
template <class Value>
inline void AssignValue(Value& target, const std::type_identity_t<Value>& source) {
  if (target.block == source.block) return;
  auto* shared = source.block;
  ++shared->count;
  target.Release();
  target.block = shared;
}
