#pragma once
#include <cstdint>

#include "values/RefBlock.h"

// Decodes a loader record {int32 stream size, packed stream} into a new buffer of `size` pixels
// in rows of rowLength. A size that does not fit in one allocation is the out-of-memory stop.
uint8_t* UnpackPixelRecord(const uint8_t* record, int64_t size, int64_t rowLength);

// A packed loader block (icon or picture) takes its pixels into a buffer of its own and drops
// LoaderRefBias from its count; an unpacked block is left alone.
template <class Block>
void UnpackBlockPixels(Block* block, int64_t size, int64_t rowLength) {
  if (block->state != BlockStatePacked) return;
  block->pixels = UnpackPixelRecord(block->pixels, size, rowLength);
  block->count -= LoaderRefBias;
  block->state = BlockStateUnpacked;
}
