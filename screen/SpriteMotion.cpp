/*
 * Moves and animates sprites by counting ticks. SetSpriteTarget turns a move into a direction, a
 * step count and an offset per step and puts the sprite in MovingSprites; MoveSprites takes the
 * steps, lands the sprite exactly on its target and hands it to AnimatedSprites if it has resting
 * phases to cycle. Phases below restingPhases are for standing, the ones from there on for moving.
 * The visible, moving and animated bytes go with the three lists and must change with them. A
 * sprite is marked dirty at its old place before it moves, then queued for drawing at the new one.
 */
#include "screen/SpriteMotion.h"

#include <cmath>

#include "runtime/Operands.h"
#include "values/Stores.h"

IntList VisibleSprites;
IntList MovingSprites;
IntList AnimatedSprites;
SpriteScreenHooks SpriteScreen;

namespace {

constexpr double TwoPi = 6.283185307179586476925286766559;

// A double to int32 by rounding to nearest, saturated at the int32 range; NaN gives 0.
int32_t SaturatedRound(double value) {
  // NaN is the one value unequal to itself; it would pass both range tests below and reach
  // RoundToInt.
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return RoundToInt(value);
}

int32_t PixelOf(double tiles) {
  // The volatile store forces the product to a 64-bit double, so that extra register precision
  // cannot change the rounding.
  volatile double scaled = tiles * 32.0;
  return SaturatedRound(scaled);
}

int32_t Saturated(int64_t value) {
  return static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : value);
}

Sprite& SpriteAt(int32_t index) { return SpriteStore.items[index]; }

bool IsValidPhase(const Sprite& s, int32_t phase) { return phase >= 0 && phase < s.block->phases; }

// A pending request becomes the phase; true when one did.
bool TakeRequestedPhase(Sprite& s) {
  // With no request the value is -1, which is not valid. A request too large for the block stays
  // pending and can be taken once a block with enough phases is assigned.
  if (!IsValidPhase(s, s.requestedPhase)) return false;
  s.phase = s.requestedPhase;
  s.requestedPhase = -1;
  return true;
}

void RemoveAll(IntList& list, int32_t value) {
  int32_t kept = 0;
  for (int32_t k = 0; k < list.count; ++k)
    if (list.items[k] != value) list.items[kept++] = list.items[k];
  list.count = kept;
}

void RemoveLast(IntList& list, int32_t value) {
  for (int32_t k = list.count - 1; k >= 0; --k) {
    if (list.items[k] == value) {
      list.RemoveAt(k);
      return;
    }
  }
}

void RemoveFrom(IntList& list, int32_t first) {
  int32_t kept = 0;
  for (int32_t k = 0; k < list.count; ++k)
    if (list.items[k] < first) list.items[kept++] = list.items[k];
  list.count = kept;
}

void SortForDrawing(int32_t index) {
  if (SpriteScreen.sortForDrawing) SpriteScreen.sortForDrawing(index);
}

void PlaceAt(Sprite& s, double x, double y) {
  // The exact tile position is kept beside the rounded pixels, so rounding does not build up over
  // many steps. 1.5 tiles give pixel 48.
  s.currentX = x;
  s.currentY = y;
  s.pixelX = PixelOf(x);
  s.pixelY = PixelOf(y);
}

// A move in progress ends where it was going.
void FinishMove(int32_t index) {
  Sprite& s = SpriteAt(index);
  PlaceAt(s, s.targetX, s.targetY);
  s.stepsLeft = -1;
  if (!s.moving) return;
  s.moving = 0;
  RemoveAll(MovingSprites, index);
}

// The number of steps of a distance, saturated: NaN and negative distances give 0.
int32_t StepCount(double steps) {
  // Written as a negated test so that NaN ends here as well.
  if (!(steps > 0.0)) return 0;
  return SaturatedRound(steps);
}

}  // namespace

// Widening first keeps delay + 22 from overflowing. 100 ms give 122 / 55 = 2 ticks, 33 ms give 1
// and 32 ms give 0; with 0 or 1 the callers act on every tick.
int32_t PhaseTicks(int32_t delay) { return Saturated((static_cast<int64_t>(delay) + 22) / 55); }

int32_t QuantiseAngle(double angle, int32_t directions, int32_t fallback) {
  if (directions < 1 || !std::isfinite(angle)) return fallback;
  volatile double units = std::fmod(angle, TwoPi) / (TwoPi / directions);
  const double nearest = std::nearbyint(units);
  // Rounding can reach a full turn, which this wraps to 0. fmod keeps the sign, so negative angles
  // need the addition below: with 4 directions, -pi/2 gives -1 and then 3.
  double index = std::fmod(nearest, static_cast<double>(directions));
  if (index < 0) index += directions;
  return static_cast<int32_t>(index);
}

void MarkSpriteDirty(int32_t index) {
  if (!SpriteStore.Contains(index)) return;
  const Sprite& s = SpriteAt(index);
  if (!s.visible || !SpriteScreen.markPixelRectDirty) return;
  // The size is taken from picture 0 whatever the phase or direction. The position is the current
  // one, so callers must mark before they move or hide the sprite.
  const PictureBlock* picture = s.block->pictures[0].block;
  SpriteScreen.markPixelRectDirty(s.pixelX, s.pixelY, Saturated(static_cast<int64_t>(s.pixelX) + picture->width),
                                  Saturated(static_cast<int64_t>(s.pixelY) + picture->height));
}

void StartSpriteAnimation(int32_t index) {
  if (!SpriteStore.Contains(index)) return;
  Sprite& s = SpriteAt(index);
  // Only a standing sprite cycles its resting phases.
  if (s.animated || s.moving || s.block->restingPhases < 2) return;
  s.animated = 1;
  AnimatedSprites.Push(index);
  // A countdown still running is kept; otherwise the present phase gets its full time.
  if (s.tickCountdown <= 0) s.tickCountdown = PhaseTicks(s.block->phaseDelay);
}

void EndSpriteAnimation(int32_t index) {
  if (!SpriteStore.Contains(index)) return;
  // An arrival queues the sprite before its animated byte is set: the entries go either way.
  SpriteAt(index).animated = 0;
  RemoveAll(AnimatedSprites, index);
}

void SetSpriteTarget(int32_t index, double x, double y) {
  if (!SpriteStore.Contains(index)) return;
  Sprite& s = SpriteAt(index);
  s.targetX = x;
  s.targetY = y;
  const int32_t px = PixelOf(x);
  const int32_t py = PixelOf(y);
  if (!s.visible) {
    PlaceAt(s, x, y);
    return;
  }
  // The test is in pixels: a target within the same pixel starts no move and ends one in progress.
  if (px == s.pixelX && py == s.pixelY) {
    MarkSpriteDirty(index);
    FinishMove(index);
    if (s.block->restingPhases == 1) s.phase = 0;
    SortForDrawing(index);
    StartSpriteAnimation(index);
    return;
  }
  EndSpriteAnimation(index);
  const double dx = x - s.currentX;
  const double dy = y - s.currentY;
  const SpriteBlock* block = s.block;
  // When the difference is not finite, the sprite keeps its direction.
  s.direction = QuantiseAngle(std::atan2(dy, dx), block->directions, s.direction);
  s.directionAngle = TwoPi / block->directions * s.direction;
  if (!s.moving) {
    s.moving = 1;
    // The first step comes on the next MoveSprites. A sprite already moving skips this, so a new
    // target does not disturb its rhythm.
    s.tickCountdown = 1;
    MovingSprites.Push(index);
  }
  // MoveSprites increments the phase first, so starting one below shows the first moving phase:
  // with 2 resting phases of 6, phase 1 becomes 2.
  if (s.phase < block->restingPhases && block->phases > block->restingPhases) s.phase = block->restingPhases - 1;
  // With 4 steps per tile, a move of (3, 4) is 5 tiles and 20 steps, with stepX 0.15 and stepY
  // 0.2.
  int32_t steps = StepCount(block->stepsPerTile * std::sqrt(dx * dx + dy * dy));
  if (steps == 0) {
    // Zero steps per tile means a jump to the target. A distance merely too short, such as 0.1
    // tile x 4 = 0.4, still gets one step, which also keeps the divisions below from dividing by
    // 0.
    if (block->stepsPerTile == 0.0) {
      MarkSpriteDirty(index);
      FinishMove(index);
      SortForDrawing(index);
      StartSpriteAnimation(index);
      return;
    }
    steps = 1;
  }
  s.stepsLeft = steps;
  s.stepX = dx / steps;
  s.stepY = dy / steps;
}

void MoveSprites() {
  // Going backwards lets RemoveAt drop the current entry without skipping one.
  for (int32_t k = MovingSprites.count - 1; k >= 0; --k) {
    const int32_t index = MovingSprites.items[k];
    Sprite& s = SpriteAt(index);
    if (--s.tickCountdown >= 1) continue;
    MarkSpriteDirty(index);
    const SpriteBlock* block = s.block;
    // The arrival is a turn of its own after the last step: stepsLeft 1 takes a step at 0 and
    // lands at -1. Setting the target itself removes the error of the added steps.
    if (--s.stepsLeft < 0) {
      PlaceAt(s, s.targetX, s.targetY);
      if (!TakeRequestedPhase(s)) {
        // A moving phase is mapped to a resting one: with 2 resting phases, 5 becomes 3 and then
        // (3 + 1) % 2 = 0.
        if (s.phase >= block->restingPhases) s.phase -= block->restingPhases;
        s.phase = (s.phase + 1) % block->restingPhases;
      }
      // The animated byte stays 0 here, which tells AnimateSprites to start a fresh countdown
      // first.
      if (block->restingPhases >= 2) AnimatedSprites.Push(index);
      MovingSprites.RemoveAt(k);
      s.moving = 0;
    } else {
      PlaceAt(s, s.currentX + s.stepX, s.currentY + s.stepY);
      s.tickCountdown = PhaseTicks(block->phaseDelay);
      // The phase advances only if no request was taken. With 2 resting phases of 6 it runs 2, 3,
      // 4, 5, 2; a block without moving phases wraps to 0.
      if (!TakeRequestedPhase(s) && ++s.phase >= block->phases)
        s.phase = block->phases > block->restingPhases ? block->restingPhases : 0;
    }
    SortForDrawing(index);
  }
}

void AnimateSprites() {
  for (int32_t k = AnimatedSprites.count - 1; k >= 0; --k) {
    const int32_t index = AnimatedSprites.items[k];
    Sprite& s = SpriteAt(index);
    const int32_t ticks = PhaseTicks(s.block->phaseDelay);
    if (!s.animated) {
      s.animated = 1;
      s.tickCountdown = ticks;
      continue;
    }
    if (--s.tickCountdown >= 1) continue;
    MarkSpriteDirty(index);
    if (!TakeRequestedPhase(s)) s.phase = (s.phase + 1) % s.block->restingPhases;
    s.tickCountdown = ticks;
  }
}

void SetSpriteDirection(int32_t index, double angle) {
  if (!SpriteStore.Contains(index)) return;
  Sprite& s = SpriteAt(index);
  const int32_t directions = s.block->directions;
  const int32_t direction = QuantiseAngle(angle, directions, s.direction);
  // A NaN or infinite angle also ends here, because the fallback is the present direction.
  if (direction == s.direction) return;
  s.direction = direction;
  s.directionAngle = TwoPi / directions * direction;
  MarkSpriteDirty(index);
}

void SetSpriteVisible(int32_t index, bool visible) {
  if (!SpriteStore.Contains(index)) return;
  Sprite& s = SpriteAt(index);
  if ((s.visible != 0) == visible) return;
  if (visible) {
    s.visible = 1;
    VisibleSprites.Push(index);
    StartSpriteAnimation(index);
    MarkSpriteDirty(index);
    return;
  }
  // MarkSpriteDirty ignores hidden sprites, so this must come before the byte is cleared; when
  // showing, it comes after the byte is set.
  MarkSpriteDirty(index);
  s.visible = 0;
  RemoveLast(VisibleSprites, index);
  EndSpriteAnimation(index);
  // A sprite hidden on its way jumps to its target.
  if (s.moving) FinishMove(index);
  if (s.phase >= s.block->restingPhases) s.phase %= s.block->restingPhases;
}

void SetSpriteDefinition(int32_t index, const Sprite& value) {
  if (!SpriteStore.Contains(index)) return;
  Sprite& s = SpriteAt(index);
  if (s.block == value.block) return;
  const int32_t oldResting = s.block->restingPhases;
  const SpriteBlock* next = value.block;
  if (s.visible) {
    if (oldResting > 1 && next->restingPhases == 1) EndSpriteAnimation(index);
    MarkSpriteDirty(index);
  }
  if (s.phase >= oldResting) {
    // A moving phase keeps its place among the moving ones: phase 4 with 2 resting phases becomes
    // 5 with 3. If the new block has only 5 phases, it restarts at 3.
    s.phase += next->restingPhases - oldResting;
    if (s.phase >= next->phases) s.phase = next->restingPhases;
  } else if (s.phase >= next->restingPhases) {
    s.phase = 0;
  }
  s.AssignBlock(value);
  // Catches a new block without moving phases, where restingPhases is itself out of range.
  if (s.phase >= s.block->phases) s.phase = 0;
  // The angle is fitted to the new number of directions: direction 2 of 4 is pi, which becomes 4
  // of 8.
  SetSpriteDirection(index, s.directionAngle);
  if (s.visible) StartSpriteAnimation(index);
}

int32_t ComputeNextSpritePhase(int32_t index) {
  if (!SpriteStore.Contains(index)) return 0;
  const Sprite& s = SpriteAt(index);
  // The rules here repeat those of MoveSprites and AnimateSprites without changing the sprite, so
  // a change there has to be made here too.
  if (IsValidPhase(s, s.requestedPhase)) return s.requestedPhase;
  const int32_t resting = s.block->restingPhases;
  if (!s.moving) return resting >= 2 ? (s.phase + 1) % resting : s.phase;
  if (s.stepsLeft <= 0) return s.phase < resting ? (s.phase + 1) % resting : (s.phase - resting + 1) % resting;
  if (s.phase + 1 < s.block->phases) return s.phase + 1;
  return s.block->phases > resting ? resting : 0;
}

void ReleaseSpriteVariables(int32_t first) {
  if (first < 0) first = 0;
  // Must run while SpriteStore.count still includes the sprites to be released. The bytes are
  // cleared directly and each list is then cleaned in a single pass.
  for (int32_t index = first; index < SpriteStore.count; ++index) {
    Sprite& s = SpriteAt(index);
    MarkSpriteDirty(index);
    s.visible = 0;
    s.moving = 0;
    s.animated = 0;
    if (s.queued && SpriteScreen.dropFromDrawOrder) SpriteScreen.dropFromDrawOrder(index);
  }
  RemoveFrom(VisibleSprites, first);
  RemoveFrom(MovingSprites, first);
  RemoveFrom(AnimatedSprites, first);
}
