#pragma once
#include <type_traits>

// Every value (Text and the media values) is one pointer `block` to a block whose first field is
// an int32 reference count. Sharing is the same for every block type.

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
