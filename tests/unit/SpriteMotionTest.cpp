/*
 * Drives sprite movement and phase animation tick by tick and checks positions, phases, directions
 * and list membership. The code under test works on a global sprite store and three global index
 * lists, and reports redraws, sorting and drops through callbacks in SpriteScreen, which the
 * fixture points at recorders. Each test appends its sprites behind those already in the store and
 * addresses them by index; teardown takes them off again. A tick runs the movement pass before the
 * animation pass, and several expected values depend on that order.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <vector>

#include "screen/SpriteMotion.h"
#include "values/Stores.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

struct Rect {
  int32_t x1, y1, x2, y2;
};
// The recorders are plain functions without a context argument, so what they collect has to live
// at namespace scope. SetUp empties it for each test.
std::vector<Rect> DirtyRects;
std::vector<int32_t> SortedSprites;
std::vector<int32_t> DroppedSprites;

void RecordDirty(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { DirtyRects.push_back({x1, y1, x2, y2}); }
void RecordSort(int32_t s) { SortedSprites.push_back(s); }
void RecordDrop(int32_t s) { DroppedSprites.push_back(s); }

// Filled by position: {4, 4, 1, 55, 8.0} is 4 phases, 4 directions, 1 resting phase, delay 55 and
// 8 steps per tile.
struct BlockShape {
  int32_t phases, directions, resting, delay;
  double steps;
};

// Looks at the first count entries only, since SetUp empties the lists by setting count to 0 and
// older indices may still lie behind it.
bool Holds(const IntList& list, int32_t s) {
  for (int32_t k = 0; k < list.count; ++k)
    if (list.items[k] == s) return true;
  return false;
}

// Sprites appended behind the store's own; released again after each test.
class SpriteMotion : public testing::Test {
 protected:
  void SetUp() override {
    base = SpriteStore.count;
    VisibleSprites.count = MovingSprites.count = AnimatedSprites.count = 0;
    DirtyRects.clear();
    SortedSprites.clear();
    DroppedSprites.clear();
    SpriteScreen = {RecordDirty, RecordSort, RecordDrop};
  }
  void TearDown() override {
    // The order matters: releasing takes the sprites from index base on out of the lists while
    // they still exist, and only then does the store drop them. The callbacks go last because a
    // release can still report a dropped sprite.
    ReleaseSpriteVariables(base);
    SpriteStore.DropLast(SpriteStore.count - base);
    SpriteScreen = {};
  }
  int32_t Add(const BlockShape& shape, bool visible = true) {
    Sprite made;
    made.InitSize(shape.phases, shape.directions);
    made.block->restingPhases = shape.resting;
    made.block->phaseDelay = shape.delay;
    made.block->stepsPerTile = shape.steps;
    int32_t s = SpriteStore.AddSharingBlock(made);
    // Drops the local share of the block, so the sprite in the store is left as its holder.
    made.Release();
    if (visible) SetSpriteVisible(s, true);
    return s;
  }
  Sprite& At(int32_t s) { return SpriteStore.items[s]; }
  static void Tick() {
    MoveSprites();
    AnimateSprites();
  }
  int32_t base = 0;
};

}  // namespace

TEST(SpriteTiming, PhaseTicksAndQuantisedAngles) {
  // The results fit (delay + 22) / 55 cut towards zero: 32 gives 54 / 55 = 0, while 33 gives 55 /
  // 55 = 1. The last rows check that adding 22 does not overflow at INT32_MAX and that negative
  // delays also cut towards zero.
  const int32_t delays[][2] = {{55, 1}, {32, 0}, {33, 1}, {0, 0}, {87, 1}, {88, 2}, {110, 2},
                               {-22, 0}, {INT32_MAX, 39045157}, {INT32_MIN, -39045156}};
  for (auto& d : delays) EXPECT_EQ(PhaseTicks(d[0]), d[1]) << d[0];

  struct AngleCase {
    double angle;
    int32_t directions, fallback, expected;
  };
  // Each direction owns the sector centred on it: with 4 directions the border lies at Pi / 4, so
  // Pi / 4 + 0.01 is already 1. Negative and repeated turns wrap, so -Pi / 2 gives 3. Angles that
  // are not finite, or a direction count of 0, give the fallback.
  const AngleCase angles[] = {
      {0, 4, -1, 0},          {Pi / 2, 4, -1, 1},      {Pi, 4, -1, 2},          {-Pi / 2, 4, -1, 3},
      {2 * Pi, 4, -1, 0},     {Pi / 4 + 0.01, 4, -1, 1}, {7 * Pi / 2, 4, -1, 3}, {-9 * Pi / 2, 4, -1, 3},
      {Pi / 4, 8, -1, 1},     {3.0, 1, -1, 0},         {1e6 * 2 * Pi + Pi, 2, -1, 1},
      {NAN, 4, 2, 2},         {INFINITY, 8, 5, 5},     {-INFINITY, 8, 6, 6},    {1.0, 0, 7, 7},
  };
  for (const AngleCase& c : angles)
    EXPECT_EQ(QuantiseAngle(c.angle, c.directions, c.fallback), c.expected) << c.angle << " / " << c.directions;
  // Angles far beyond the range of the index: one reduction, an index inside the range.
  for (double huge : {1e300, -1e300, 1e18, -3.7e15, 9.007199254740993e15, DBL_MAX, -DBL_MAX}) {
    // The fallback -1 lies outside 0 to 6, so using it for these finite angles would fail the
    // check.
    int32_t d = QuantiseAngle(huge, 7, -1);
    EXPECT_TRUE(d >= 0 && d < 7) << huge << " gave " << d;
  }
}

TEST_F(SpriteMotion, OneTileTakesEightStepsThenArrives) {
  int32_t s = Add({4, 4, 1, 55, 8.0});
  SetSpriteTarget(s, 1.0, 0.0);
  EXPECT_EQ(At(s).moving, 1);
  EXPECT_EQ(At(s).stepsLeft, 8);
  EXPECT_EQ(At(s).direction, 0);
  EXPECT_TRUE(Holds(MovingSprites, s));
  // Walking phases 1..3 of 4 cycle one per step; the arrival brings back resting phase 0.
  const int32_t phases[] = {1, 2, 3, 1, 2, 3, 1, 2};
  // 8 steps per tile make each step 1/8 tile, or 4 of the tile's 32 pixels. The eighth tick
  // reaches the target, yet the sprite still counts as moving; the ninth ends the walk.
  for (int32_t tick = 1; tick <= 8; ++tick) {
    Tick();
    EXPECT_EQ(At(s).currentX, tick / 8.0) << tick;
    EXPECT_EQ(At(s).pixelX, 4 * tick) << tick;
    EXPECT_EQ(At(s).phase, phases[tick - 1]) << tick;
    EXPECT_EQ(At(s).moving, 1) << tick;
  }
  Tick();
  EXPECT_EQ(At(s).moving, 0);
  EXPECT_EQ(At(s).stepsLeft, -1);
  EXPECT_EQ(At(s).phase, 0);
  EXPECT_EQ(At(s).currentX, 1.0);
  EXPECT_EQ(At(s).pixelX, 32);
  EXPECT_FALSE(Holds(MovingSprites, s));
  EXPECT_FALSE(Holds(AnimatedSprites, s));  // one resting phase
  // Every step marks the old place and queues the new one.
  EXPECT_EQ(SortedSprites.size(), 9u);
  ASSERT_GE(DirtyRects.size(), 9u);
  const Rect& last = DirtyRects.back();
  EXPECT_EQ(last.x1, 32);
  EXPECT_EQ(last.x2, 64);
  EXPECT_EQ(last.y2, 32);
}

TEST_F(SpriteMotion, DirectionsFollowTheQuantisedHeading) {
  struct Case {
    int32_t directions;
    double x, y;
    int32_t expected;
  };
  // The heading runs from +x towards +y. With 4 directions the border is at 45 degrees, so (1,
  // 0.9), about 42 degrees, stays 0 and (1, 1.1), about 48, becomes 1. A single direction gives 0
  // for any heading.
  const Case cases[] = {{4, 1, 0, 0},  {4, 0, 1, 1},  {4, -1, 0, 2},   {4, 0, -1, 3}, {8, 1, 1, 1},
                        {8, -1, -1, 5}, {8, 1, -1, 7}, {4, 1, 0.9, 0},  {4, 1, 1.1, 1}, {1, -1, -1, 0}};
  for (const Case& c : cases) {
    int32_t s = Add({1, c.directions, 1, 55, 8.0});
    SetSpriteTarget(s, c.x, c.y);
    EXPECT_EQ(At(s).direction, c.expected) << c.x << "," << c.y << " / " << c.directions;
    // The stored angle is the snapped one, not the true heading: (1, 1.1) on 4 directions leaves
    // Pi / 2.
    EXPECT_DOUBLE_EQ(At(s).directionAngle, 2 * Pi / c.directions * c.expected);
  }
}

TEST_F(SpriteMotion, ArrivalLandsExactlyOnTheTarget) {
  struct Case {
    double x, y, steps;
    int32_t expectedSteps;
  };
  // The step count is distance times steps per tile, rounded, and at least 1: (0.3, 0.7) is 0.76
  // tiles, times 8 is 6.09, so 6; 3/64 of a tile gives 0.375 and still takes 1.
  const Case cases[] = {{0.3, 0.7, 8.0, 6}, {3.0 / 64, 0, 8.0, 1}, {-2.1, 3.3, 2.5, 10}, {0.1, 0.1, 1e6, 141421}};
  for (const Case& c : cases) {
    int32_t s = Add({2, 4, 1, 0, c.steps});
    SetSpriteTarget(s, c.x, c.y);
    EXPECT_EQ(At(s).stepsLeft, c.expectedSteps) << c.x << "," << c.y;
    // The bound makes a walk that does not end fail the check below instead of hanging the test.
    for (int32_t tick = 0; tick <= c.expectedSteps + 1 && At(s).moving; ++tick) Tick();
    EXPECT_EQ(At(s).moving, 0);
    // Compared exactly, because the arrival has to set the target itself and not the sum of many
    // rounded steps.
    EXPECT_EQ(At(s).currentX, c.x);
    EXPECT_EQ(At(s).currentY, c.y);
    EXPECT_EQ(At(s).pixelX, static_cast<int32_t>(std::nearbyint(c.x * 32)));
  }
}

TEST_F(SpriteMotion, SamePixelStartsNoMoveAndZeroSpeedJumps) {
  int32_t s = Add({3, 1, 1, 55, 8.0});
  SetSpriteTarget(s, 0.01, 0.0);  // 0.32 pixels: the same pixel
  EXPECT_EQ(At(s).moving, 0);
  EXPECT_EQ(MovingSprites.count, 0);
  EXPECT_EQ(At(s).currentX, 0.01);
  // With 0 steps per tile there is no walk to divide up, so the sprite lands at once, at 5 x 32 =
  // 160 and 2 x 32 = 64 pixels.
  int32_t jumper = Add({3, 1, 1, 55, 0.0});
  SetSpriteTarget(jumper, 5.0, 2.0);
  EXPECT_EQ(At(jumper).moving, 0);
  EXPECT_EQ(At(jumper).stepsLeft, -1);
  EXPECT_EQ(At(jumper).pixelX, 160);
  EXPECT_EQ(At(jumper).pixelY, 64);
  EXPECT_EQ(MovingSprites.count, 0);
}

TEST_F(SpriteMotion, HiddenSpritesJumpAndHidingEndsAWalk) {
  int32_t hidden = Add({4, 1, 2, 55, 8.0}, false);
  SetSpriteTarget(hidden, 3.0, 1.0);
  EXPECT_EQ(At(hidden).moving, 0);
  EXPECT_EQ(At(hidden).pixelX, 96);
  EXPECT_TRUE(DirtyRects.empty());  // nothing to redraw for a hidden sprite

  int32_t walker = Add({5, 1, 2, 55, 8.0});
  SetSpriteTarget(walker, 2.0, 0.0);
  Tick();
  Tick();
  // Phases 0 and 1 rest in this block, so anything from 2 on is a walking phase.
  EXPECT_GE(At(walker).phase, 2);  // walking
  SetSpriteVisible(walker, false);
  EXPECT_EQ(At(walker).moving, 0);
  // Two ticks covered only a quarter of a tile; hiding finishes the walk at its target instead of
  // stopping it there.
  EXPECT_EQ(At(walker).currentX, 2.0);
  EXPECT_EQ(At(walker).pixelX, 64);
  EXPECT_LT(At(walker).phase, 2);
  EXPECT_FALSE(Holds(VisibleSprites, walker));
  EXPECT_FALSE(Holds(MovingSprites, walker));
  EXPECT_FALSE(Holds(AnimatedSprites, walker));
}

TEST_F(SpriteMotion, RestingPhasesCycleWhileStanding) {
  int32_t s = Add({5, 1, 3, 110, 8.0});  // two ticks per phase
  EXPECT_TRUE(Holds(AnimatedSprites, s));
  EXPECT_EQ(At(s).tickCountdown, 2);
  // The countdown of 2 runs down on the second tick, so the phase changes on every other tick and
  // goes from 2 back to 0, since only 3 phases rest.
  const int32_t phases[] = {0, 1, 1, 2, 2, 0, 0, 1};
  for (int32_t tick = 0; tick < 8; ++tick) {
    Tick();
    EXPECT_EQ(At(s).phase, phases[tick]) << tick;
  }
  // A move stops the cycle; the arrival queues the sprite, whose first pass waits a phase.
  SetSpriteTarget(s, 0.25, 0.0);
  EXPECT_FALSE(Holds(AnimatedSprites, s));
  EXPECT_EQ(At(s).phase, 2);  // the last resting phase: the first step shows the first walking one
  // A quarter tile is 2 steps. At two ticks per phase the arrival falls on the fifth movement
  // pass, which runs below without its animation pass to expose the state between the two.
  Tick();
  EXPECT_EQ(At(s).phase, 3);
  Tick();
  Tick();
  Tick();
  MoveSprites();  // the arrival, before the animation pass of the tick
  EXPECT_EQ(At(s).moving, 0);
  EXPECT_TRUE(Holds(AnimatedSprites, s));
  EXPECT_EQ(At(s).animated, 0);
  // A new move before the first animation pass leaves no stale entry.
  SetSpriteTarget(s, 1.0, 0.0);
  EXPECT_FALSE(Holds(AnimatedSprites, s));
  for (int32_t tick = 0; tick < 3; ++tick) {
    Tick();
    EXPECT_EQ(At(s).animated, 0) << tick;  // walking, not cycling resting phases
  }
}

TEST_F(SpriteMotion, RequestedPhasesAndTheNextPhase) {
  int32_t s = Add({4, 1, 2, 55, 8.0});
  At(s).requestedPhase = 5;  // invalid on 4 phases: never taken
  for (int32_t tick = 0; tick < 6; ++tick) Tick();
  EXPECT_EQ(At(s).requestedPhase, 5);
  EXPECT_LT(At(s).phase, 2);
  EXPECT_NE(ComputeNextSpritePhase(s), 5);
  At(s).requestedPhase = 3;
  // Asking for the next phase does not use up the request: the tick below still takes it and then
  // resets it to -1.
  EXPECT_EQ(ComputeNextSpritePhase(s), 3);
  Tick();
  EXPECT_EQ(At(s).phase, 3);
  EXPECT_EQ(At(s).requestedPhase, -1);

  struct Case {
    int32_t phase, resting, phases, moving, stepsLeft, expected;
  };
  // Standing sprites cycle below the resting count, walking ones from it up to the last phase:
  // phase 3 of 4 with 2 resting goes back to 2. With 0 steps left the result is resting phase 0.
  // When all 3 phases rest, a moving sprite cycles through those, so 2 goes to 0.
  const Case cases[] = {{0, 1, 4, 0, -1, 0}, {1, 3, 4, 0, -1, 2}, {2, 3, 4, 0, -1, 0}, {3, 2, 4, 1, 0, 0},
                        {1, 2, 4, 1, 0, 0},  {2, 2, 4, 1, 5, 3},  {3, 2, 4, 1, 5, 2}, {2, 3, 3, 1, 5, 0}};
  for (const Case& c : cases) {
    int32_t t = Add({c.phases, 1, c.resting, 55, 8.0}, false);
    At(t).phase = c.phase;
    At(t).moving = static_cast<uint8_t>(c.moving);
    At(t).stepsLeft = c.stepsLeft;
    EXPECT_EQ(ComputeNextSpritePhase(t), c.expected) << c.phase << " " << c.resting << "/" << c.phases;
    // The flag was set by hand without an entry in MovingSprites, so it is cleared again before
    // teardown releases the sprite.
    At(t).moving = 0;
  }
}

TEST_F(SpriteMotion, DirectionsTurnOnlyOnAChangeAndIgnoreNaN) {
  int32_t s = Add({1, 4, 1, 55, 8.0});
  // Removes whatever showing the sprite recorded, so the checks below see the turns alone.
  DirtyRects.clear();
  SetSpriteDirection(s, 0.1);  // still direction 0
  EXPECT_TRUE(DirtyRects.empty());
  SetSpriteDirection(s, Pi);
  EXPECT_EQ(At(s).direction, 2);
  EXPECT_EQ(DirtyRects.size(), 1u);
  for (double odd : {NAN, INFINITY, -INFINITY}) {
    // Angles that are not finite keep the current direction, here 2.
    SetSpriteDirection(s, odd);
    EXPECT_EQ(At(s).direction, 2) << odd;
  }
  for (double huge : {1e300, -1e300, 4e18}) {
    SetSpriteDirection(s, huge);
    EXPECT_TRUE(At(s).direction >= 0 && At(s).direction < 4) << huge;
  }
}

TEST_F(SpriteMotion, NaNAndHugeTargetsStayBounded) {
  // A NaN target is reached within two ticks at a defined pixel.
  int32_t s = Add({2, 4, 1, 55, 8.0});
  SetSpriteTarget(s, 3.0, 0.0);
  // Replaces the target in mid-walk. The NaN coordinate ends at pixel 0 while the valid one lands
  // normally at 1 x 32.
  SetSpriteTarget(s, NAN, 1.0);
  for (int32_t tick = 0; tick < 3; ++tick) Tick();
  EXPECT_EQ(At(s).moving, 0);
  EXPECT_EQ(At(s).pixelX, 0);
  EXPECT_EQ(At(s).pixelY, 32);

  // Huge targets saturate the step count and the pixel position; hiding lands them.
  struct Case {
    double x;
    int32_t pixel;
  };
  // Even 3e9 tiles exceed int32 both as steps (times 8) and as pixels (times 32), so both values
  // stop at the limit instead of wrapping.
  const Case cases[] = {{1e300, INT32_MAX}, {-1e300, INT32_MIN}, {INFINITY, INT32_MAX}, {3e9, INT32_MAX}};
  for (const Case& c : cases) {
    int32_t t = Add({2, 4, 1, 55, 8.0});
    SetSpriteTarget(t, c.x, 0.0);
    EXPECT_EQ(At(t).stepsLeft, INT32_MAX) << c.x;
    Tick();
    Tick();
    EXPECT_EQ(At(t).moving, 1);
    DirtyRects.clear();
    // Hiding ends the walk at its target, which is how the clamped pixel position becomes visible
    // after only two ticks.
    SetSpriteVisible(t, false);
    EXPECT_EQ(At(t).pixelX, c.pixel) << c.x;
    ASSERT_EQ(DirtyRects.size(), 1u);
    EXPECT_GE(DirtyRects[0].x2, DirtyRects[0].x1) << c.x;  // no wrap past the int32 range
  }
}

TEST_F(SpriteMotion, NewDefinitionKeepsStateAndRequantises) {
  int32_t s = Add({6, 8, 2, 55, 8.0});
  SetSpriteDirection(s, Pi / 2);  // 2 of 8
  // The old block rests in 2 phases and the new one in 1, so 4 shifts to 3. The new block ends at
  // phase 2, so the sprite lands on its first walking phase, 1.
  At(s).phase = 4;                // walking
  At(s).currentX = 1.5;
  Sprite other;
  other.InitSize(3, 4);
  other.block->restingPhases = 1;
  SetSpriteDefinition(s, other);
  EXPECT_EQ(At(s).block, other.block);
  // The angle Pi / 2 is kept and divided anew: index 2 of 8 becomes 1 of 4.
  EXPECT_EQ(At(s).direction, 1);
  EXPECT_EQ(At(s).phase, 1);  // shifted down by one resting phase, stays a walking phase
  EXPECT_EQ(At(s).currentX, 1.5);
  EXPECT_FALSE(Holds(AnimatedSprites, s));  // one resting phase: no cycle
  other.Release();
}

TEST_F(SpriteMotion, ReleasedSpritesLeaveEveryList) {
  int32_t keep = Add({4, 1, 2, 55, 8.0});
  int32_t first = Add({4, 1, 2, 55, 8.0});
  int32_t mover = Add({4, 1, 1, 55, 8.0});
  SetSpriteTarget(mover, 4.0, 0.0);
  // Only a queued sprite is reported as dropped, which is why mover, released by the same call, is
  // missing from DroppedSprites below.
  At(first).queued = 1;  // as the compositor leaves it
  // Releases from this index to the end of the store, so first and mover go and keep stays.
  ReleaseSpriteVariables(first);
  for (const IntList* list : {&VisibleSprites, &MovingSprites, &AnimatedSprites}) {
    EXPECT_FALSE(Holds(*list, first));
    EXPECT_FALSE(Holds(*list, mover));
  }
  EXPECT_TRUE(Holds(VisibleSprites, keep));
  EXPECT_TRUE(Holds(AnimatedSprites, keep));
  EXPECT_EQ(DroppedSprites, std::vector<int32_t>{first});
  SpriteStore.DropLast(2);
  // Both indices are gone from the store now, so an entry left in a list would make these passes
  // reach past its end.
  for (int32_t tick = 0; tick < 4; ++tick) Tick();  // only live sprites are touched
}
