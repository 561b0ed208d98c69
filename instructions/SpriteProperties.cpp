/*
 * Generates the instructions that set and read a sprite's position, direction, phase, status and
 * visibility. Two templates carry the common course: find the target, act on the sprite if its
 * index is in the store, then advance the list. Small Apply and Get functions supply what differs
 * per property, and macros stamp out the variants for each way of addressing the variable. Setters
 * pass positions on as targets while reads give the current position, so a read need not return
 * what was last set.
 */
#include "instructions/SpriteProperties.h"

#include "runtime/Operands.h"
#include "runtime/Variables.h"
#include "screen/SpriteMotion.h"
#include "values/Stores.h"

namespace {

// The operand is evaluated whether or not the sprite exists; the store may move meanwhile, so
// the sprite is taken by index afterwards.
template <VariableAddressing Address, class Value, Value (*Evaluate)(), void (*Apply)(int32_t, Value)>
void SetProperty() {
  const VariableTarget target = Address(SpriteStore.count);
  const Value value = Evaluate();
  if (SpriteStore.Contains(target.index)) Apply(target.index, value);
  AdvanceList(target);
}

// A sprite that does not exist reads as zero, and the list is advanced all the same.
template <VariableAddressing Address, class Value, Value (*Get)(int32_t)>
Value ReadProperty() {
  const VariableTarget target = Address(SpriteStore.count);
  const Value value = SpriteStore.Contains(target.index) ? Get(target.index) : Value{};
  AdvanceList(target);
  return value;
}

// A target is set as a pair, so the axis not being changed is passed its existing target, not its
// current position. Using the current one would cut short a movement still under way on that axis.
void ApplyX(int32_t s, double x) { SetSpriteTarget(s, x, SpriteStore.items[s].targetY); }
void ApplyY(int32_t s, double y) { SetSpriteTarget(s, SpriteStore.items[s].targetX, y); }
void ApplyPhase(int32_t s, int32_t phase) {
  SpriteStore.items[s].requestedPhase = phase;
  MarkSpriteDirty(s);
}
// Setting the same value again returns early and marks nothing dirty. Any value above -1 turns the
// bar on, so 0 shows it and -1 switches it off.
void ApplyStatus(int32_t s, double value) {
  Sprite& sprite = SpriteStore.items[s];
  if (value == sprite.statusValue) return;
  sprite.statusValue = value;
  sprite.statusBarOn = value > -1.0 ? 1 : 0;
  MarkSpriteDirty(s);
}
void ApplyVisible(int32_t s, uint8_t visible) { SetSpriteVisible(s, visible != 0); }

double GetX(int32_t s) { return SpriteStore.items[s].currentX; }
double GetY(int32_t s) { return SpriteStore.items[s].currentY; }
double GetDirection(int32_t s) { return SpriteStore.items[s].directionAngle; }
// The phase read is computed on demand and is not simply the requestedPhase stored by the setter.
double GetPhase(int32_t s) { return ComputeNextSpritePhase(s); }
double GetStatus(int32_t s) { return SpriteStore.items[s].statusValue; }
uint8_t GetVisible(int32_t s) { return SpriteStore.items[s].visible; }

}  // namespace

// Each use defines four instructions: global and local variables, each directly or as an element.
// Evaluate and Apply are template arguments, so their signatures must match Value exactly;
// RunLogic, for instance, goes with uint8_t.
#define SPRITE_PROPERTY_SETTERS(Name, Value, Evaluate, Apply)                                       \
  void SetGlobalSprite##Name() { SetProperty<GlobalTarget, Value, Evaluate, Apply>(); }               \
  void SetGlobalSprite##Name##Element() { SetProperty<GlobalElementTarget, Value, Evaluate, Apply>(); } \
  void SetLocalSprite##Name() { SetProperty<LocalTarget, Value, Evaluate, Apply>(); }                 \
  void SetLocalSprite##Name##Element() { SetProperty<LocalElementTarget, Value, Evaluate, Apply>(); }

// Value here is the instruction's result type and may differ from the setter's: phase is set as
// int32_t but read as double.
#define SPRITE_PROPERTY_READS(Name, Value, Get)                                                       \
  Value ReadGlobalSprite##Name() { return ReadProperty<GlobalTarget, Value, Get>(); }                 \
  Value ReadGlobalSprite##Name##Element() { return ReadProperty<GlobalElementTarget, Value, Get>(); } \
  Value ReadLocalSprite##Name() { return ReadProperty<LocalTarget, Value, Get>(); }                   \
  Value ReadLocalSprite##Name##Element() { return ReadProperty<LocalElementTarget, Value, Get>(); }

SPRITE_PROPERTY_SETTERS(X, double, RunNumber, ApplyX)
SPRITE_PROPERTY_SETTERS(Y, double, RunNumber, ApplyY)
SPRITE_PROPERTY_SETTERS(Direction, double, RunNumber, SetSpriteDirection)
SPRITE_PROPERTY_SETTERS(Phase, int32_t, EvalInt, ApplyPhase)
SPRITE_PROPERTY_SETTERS(Status, double, RunNumber, ApplyStatus)
SPRITE_PROPERTY_SETTERS(Visible, uint8_t, RunLogic, ApplyVisible)

SPRITE_PROPERTY_READS(X, double, GetX)
SPRITE_PROPERTY_READS(Y, double, GetY)
SPRITE_PROPERTY_READS(Direction, double, GetDirection)
SPRITE_PROPERTY_READS(Phase, double, GetPhase)
SPRITE_PROPERTY_READS(Status, double, GetStatus)
SPRITE_PROPERTY_READS(Visible, uint8_t, GetVisible)

#undef SPRITE_PROPERTY_SETTERS
#undef SPRITE_PROPERTY_READS
