#pragma once
#include <cstdint>

#include "values/Picture.h"

// phases x directions pictures with the figure's timing, layer and speed; the picture for phase
// p and direction d is pictures[p + phases x d].
struct SpriteBlock {
  int32_t count;
  int32_t phases;         // at least 1
  int32_t directions;     // at least 1
  int32_t restingPhases;  // phases 0 .. restingPhases - 1 are shown while standing
  int32_t phaseDelay;     // milliseconds
  int32_t layer;          // drawing order
  double stepsPerTile;    // walking speed
  Picture pictures[1];
};

// phases x directions, in 64 bits.
inline int64_t SpritePictureCount(const SpriteBlock* block) {
  return static_cast<int64_t>(block->phases) * block->directions;
}

// One sprite variable: a counted reference to its SpriteBlock and the figure's own state on the
// play area. Copies share the block, never the state. Trivially constructible: an Init
// constructs it with fresh state (every field 0, requestedPhase and statusValue -1), Release
// ends it.
struct Sprite {
  SpriteBlock* block;
  uint8_t visible;
  uint8_t moving;
  uint8_t queued;
  uint8_t animated;
  int32_t pixelX;
  int32_t pixelY;
  int32_t tickCountdown;
  int32_t stepsLeft;  // -1 when there is no move
  int32_t phase;
  int32_t direction;
  double targetX;  // tiles
  double targetY;
  double currentX;
  double currentY;
  double stepX;  // tiles per step
  double stepY;
  double directionAngle;   // radians
  int32_t requestedPhase;  // -1 none
  uint8_t statusBarOn;
  double statusValue;

  // Start-up, once the empty Picture exists: DefaultSpriteBlock.
  static void InitDefaultBlock();

  void InitDefault();
  // Fresh state with a new block of phases x directions empty pictures (sizes below 1 become 1).
  void InitSize(int32_t phases, int32_t directions);
  // Fresh state sharing `shared`.
  void InitFromBlock(SpriteBlock* shared);
  // Fresh state with a new block built from a SPRITE entry of the program section: a 32-byte
  // header {int32 phases, directions, resting phases; uint16 width, height; int32 delay, layer;
  // double steps per tile}, then one {int32 size, packed stream} record per picture in block
  // order, each becoming a packed loader Picture of the header's size. Resting phases above the
  // phases are lowered to them. Returns the address behind the entry.
  const uint8_t* InitFromProgram(const uint8_t* entry);
  // Block count - 1; at 0 every picture is released and the block freed. The state is left.
  void Release();
  // The block becomes a share of DefaultSpriteBlock; the state stays.
  void SetDefault();
  // The block is replaced by a new one as InitSize makes it; the state stays.
  void Recreate(int32_t phases, int32_t directions);
  // The block becomes a share of `other`'s; the state stays.
  void AssignBlock(const Sprite& other);
  // The picture of the current phase and direction, unpacked; the first picture when the phase
  // or direction lies outside the block.
  Picture& GetCurrentPicture();

  // Sprite files ("KSPR"), in SpriteFile.cpp. Load reads one at ReadPosition into the block and
  // keeps the state; a damaged file leaves the sprite and ReadPosition as they were, sets
  // FileErrorFlag and gives false. Save writes the block at WritePosition.
  bool Load();
  void Save();
};

// Shared by every default sprite: 1 phase, 1 direction, one empty picture; never freed.
extern SpriteBlock DefaultSpriteBlock;

// Start-up, after InitIconMapGlobals: the empty Picture, Sound and Music, then DefaultSpriteBlock.
void InitMediaGlobals();
