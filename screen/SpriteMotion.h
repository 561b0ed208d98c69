#pragma once
#include <cstdint>

#include "values/GrowableArray.h"

struct Sprite;

// Movement and animation of the sprite variables of SpriteStore, held by index. Positions are
// in tiles with y up; a sprite's pixel position is its current position x 32, rounded and
// saturated to int32 (NaN gives 0), the bottom-left corner of its picture.

// The visible sprites in the order they were shown; the sprites with a move in progress; the
// sprites whose resting phases cycle (visible, standing, 2 or more resting phases).
extern IntList VisibleSprites;
extern IntList MovingSprites;
extern IntList AnimatedSprites;

// What the sprites tell the compositor. Each hook may be null (no screen); the compositor sets
// them when it starts.
struct SpriteScreenHooks {
  // The tiles under the pixel rectangle (x1, y1)..(x2, y2), y up, are drawn again.
  void (*markPixelRectDirty)(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // The sprite joins the draw order of the next refresh (nothing when it is queued already).
  void (*sortForDrawing)(int32_t sprite);
  // A released sprite whose queued byte is set leaves the draw order.
  void (*dropFromDrawOrder)(int32_t sprite);
};
extern SpriteScreenHooks SpriteScreen;

// Each tick (unless paused): one step of every moving sprite, then of every animated one.
void MoveSprites();
void AnimateSprites();

// One tick counts as 55 ms: a phase of `delay` ms lasts (delay + 22) / 55 ticks.
int32_t PhaseTicks(int32_t delay);
// The direction index of an angle on a block of `directions` directions: the nearest multiple of
// 2 pi / directions of the angle reduced modulo 2 pi, as an index 0..directions - 1. A NaN or
// infinite angle gives `fallback`.
int32_t QuantiseAngle(double angle, int32_t directions, int32_t fallback);

// Starts a move to (x, y) in tiles; a hidden sprite jumps there.
void SetSpriteTarget(int32_t index, double x, double y);
// Turns to the angle's direction (radians).
void SetSpriteDirection(int32_t index, double angle);
// Shows or hides sprite variable `index`.
void SetSpriteVisible(int32_t index, bool visible);
// Sprite variable `index` takes the block of `value` and keeps its own state.
void SetSpriteDefinition(int32_t index, const Sprite& value);
void StartSpriteAnimation(int32_t index);
void EndSpriteAnimation(int32_t index);
// When visible: the tiles under its picture are drawn again.
void MarkSpriteDirty(int32_t index);
// The phase the sprite will show next.
int32_t ComputeNextSpritePhase(int32_t index);

// Before sprite variables from `first` on are released: each is hidden and leaves every list and
// the draw order, so that no list keeps the index of a released sprite.
void ReleaseSpriteVariables(int32_t first);
