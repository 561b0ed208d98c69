#pragma once
#include <cstdint>

#include "values/GrowableArray.h"
#include "values/Sprite.h"

// The list of sprite variables. Every append makes a record with fresh state; copies share only
// the block. Elements own their block references: FreeAll and DropLast release them.
struct SpriteList : GrowableArray<Sprite, 1024> {
  void Free() = delete;

  void FreeAll();
  // n clamped to 0..count; the count drops first, then the dropped records are released from
  // the last down.
  void DropLast(int32_t n);

  // Each returns the index of the (first) new record.
  int32_t AddDefault();
  int32_t AddSharingBlock(const Sprite& sprite);
  // Shares the block of record i (of the count before the append), or DefaultSpriteBlock.
  int32_t AddCopyOf(int32_t i);
  // n records (at least one) as AddCopyOf (i) makes them.
  int32_t AddCopiesOf(int32_t i, int32_t n);
};
