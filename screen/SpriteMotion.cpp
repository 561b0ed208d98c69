#include "screen/SpriteMotion.h"

#include "values/Stores.h"

void MoveSprites() {}

void AnimateSprites() {}

void SetSpriteVisible(int32_t index, bool visible) {
  if (SpriteStore.Contains(index)) SpriteStore.items[index].visible = visible ? 1 : 0;
}

void SetSpriteDefinition(int32_t index, const Sprite& value) {
  if (!SpriteStore.Contains(index)) return;
  Sprite& sprite = SpriteStore.items[index];
  if (sprite.block == value.block) return;
  AssignValue(sprite, value);
  if (sprite.phase >= sprite.block->phases) sprite.phase = 0;
}
