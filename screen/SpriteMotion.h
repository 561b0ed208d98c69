#pragma once
#include <cstdint>

struct Sprite;

// Movement and animation of the sprite variables of SpriteStore, held by index.

// Each tick (unless paused): one step of every moving sprite, then of every animated one.
void MoveSprites();
void AnimateSprites();

// Shows or hides sprite variable `index`.
void SetSpriteVisible(int32_t index, bool visible);
// Sprite variable `index` takes the block of `value` and keeps its own state.
void SetSpriteDefinition(int32_t index, const Sprite& value);
