/*
 * Adds records by reserving slots first and constructing them in place afterwards, with any source
 * block pointer read before the reservation can move the items.
 */
#include "values/SpriteList.h"

void SpriteList::FreeAll() {
  DropLast(count);
  GrowableArray::Free();
}

void SpriteList::DropLast(int32_t n) {
  int32_t end = count;
  count -= ClampedDrop(n);
  for (int32_t k = end - 1; k >= count; --k) items[k].Release();
}

int32_t SpriteList::AddDefault() {
  int32_t at = AppendSlot();
  items[at].InitDefault();
  return at;
}

int32_t SpriteList::AddSharingBlock(const Sprite& sprite) {
  SpriteBlock* shared = sprite.block;  // read before the items may move
  int32_t at = AppendSlot();
  items[at].InitFromBlock(shared);
  return at;
}

int32_t SpriteList::AddCopyOf(int32_t i) { return AddCopiesOf(i, 1); }

int32_t SpriteList::AddCopiesOf(int32_t i, int32_t n) {
  // i is tested against the count before the append, so an i equal to the first new index gets the
  // default block.
  SpriteBlock* shared = Contains(i) ? items[i].block : &DefaultSpriteBlock;
  int32_t first = AppendSlots(n < 1 ? 1 : n);
  for (int32_t k = first; k < count; ++k) items[k].InitFromBlock(shared);
  return first;
}
