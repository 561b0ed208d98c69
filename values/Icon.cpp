/*
 * Creates, shares and frees the counted blocks behind Icon values. A block starts either unpacked,
 * owning a pixel buffer, or packed, pointing into a record it does not own until Unpack. Release
 * relies on that state to decide what to free, so state and pixels have to change together.
 */
#include "values/Icon.h"

#include <windows.h>

#include <cstring>

#include "values/Memory.h"
#include "values/PackedPixels.h"

namespace {

uint8_t EmptyIconPixels[IconPixelCount];

}  // namespace

// The starting count of 1 belongs to no Icon, so matched sharing and releasing never brings it to
// 0.
IconBlock EmptyIconBlock = {1, BlockStateUnpacked, nullptr, nullptr, EmptyIconPixels};
Icon EmptyIcon;

void InitIconGlobals() {
  std::memset(EmptyIconPixels, 0, sizeof EmptyIconPixels);
  EmptyIconBlock.pixels = EmptyIconPixels;
  EmptyIcon.InitEmpty();
}

namespace {

// A block of its own, count 1, no handles, pixels uninitialised.
IconBlock* NewIconBlock() {
  auto* block = static_cast<IconBlock*>(AllocMemory(sizeof(IconBlock)));
  block->count = 1;
  block->state = BlockStateUnpacked;
  block->iconHandle = nullptr;
  block->cursorHandle = nullptr;
  block->pixels = static_cast<uint8_t*>(AllocMemory(IconPixelCount));
  return block;
}

}  // namespace

IconBlock* NewPackedIconBlock(const uint8_t* record) {
  auto* block = static_cast<IconBlock*>(AllocMemory(sizeof(IconBlock)));
  block->count = LoaderRefBias;
  block->state = BlockStatePacked;
  block->iconHandle = nullptr;
  block->cursorHandle = nullptr;
  block->pixels = const_cast<uint8_t*>(record);  // only read while packed
  return block;
}

// ---- Value handling ----

void Icon::InitEmpty() { ShareBlock(*this, &EmptyIconBlock); }

void Icon::Release() {
  IconBlock* own = block;
  if (--own->count != 0) return;
  if (own->iconHandle) DestroyIcon(own->iconHandle);
  if (own->cursorHandle) DestroyCursor(own->cursorHandle);
  // While packed, pixels points into the loader's record, which is not this block's to free.
  if (own->state == BlockStateUnpacked) FreeMemory(own->pixels);
  FreeMemory(own);
}

void Icon::SetEmpty() {
  Release();
  InitEmpty();
}

void Icon::Assign(const Icon& other) { AssignValue(*this, other); }

void Icon::Unpack() { UnpackBlockPixels(block, IconPixelCount, IconSide); }

void Icon::DetachBlank() {
  if (block->count == 1) return;
  // The count was at least 2, so another owner remains and nothing has to be freed.
  --block->count;
  block = NewIconBlock();
}

int32_t IconList::AddBlank() {
  int32_t at = AppendSlot();
  items[at].block = NewIconBlock();
  return at;
}

int32_t IconList::AddShared(IconBlock* shared) {
  int32_t at = AppendSlot();
  ShareBlock(items[at], shared);
  return at;
}
