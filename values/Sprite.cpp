/*
 * Builds, shares and frees the picture blocks behind sprites. NewSpriteBlock allocates a block
 * with raw picture slots, which NewEmptySpriteBlock or InitFromProgram must then construct, and
 * MakeFresh ties a block to a sprite with reset state. The Init methods overwrite the block
 * pointer without a release, so they expect a sprite that holds no reference; SetDefault, Recreate
 * and AssignBlock swap the block and leave the rest of the state alone. InitMediaGlobals has to
 * run first, since the default block needs the empty picture.
 */
#include "values/Sprite.h"

#include <cstddef>
#include <cstring>

#include "values/Memory.h"
#include "values/Music.h"
#include "values/Sound.h"

SpriteBlock DefaultSpriteBlock;

void InitMediaGlobals() {
  InitPictureGlobals();
  InitSoundGlobals();
  InitMusicGlobals();
  Sprite::InitDefaultBlock();
}

namespace {

// The head of a SPRITE entry in the program section.
struct ProgramSpriteHeader {
  int32_t phases;
  int32_t directions;
  int32_t restingPhases;
  uint16_t width;
  uint16_t height;
  int32_t phaseDelay;
  int32_t layer;
  double stepsPerTile;
};
// InitFromProgram copies the entry's bytes straight over this struct, so a moved field would
// misread it: 3 x 4 + 2 x 2 + 2 x 4 = 24 bytes come before the double.
static_assert(sizeof(ProgramSpriteHeader) == 32 && offsetof(ProgramSpriteHeader, stepsPerTile) == 24);

// Every block starts so: count 1, one resting phase, 55 ms per phase, layer 1000, 8 steps per tile.
void SetNewBlockFields(SpriteBlock* block, int32_t phases, int32_t directions) {
  block->count = 1;
  block->phases = phases;
  block->directions = directions;
  block->restingPhases = 1;
  block->phaseDelay = 55;
  block->layer = 1000;
  block->stepsPerTile = 8.0;
}

// A block of phases x directions pictures (sizes below 1 become 1), pictures unconstructed. A
// picture count whose block cannot be allocated is the out-of-memory stop.
SpriteBlock* NewSpriteBlock(int32_t phases, int32_t directions) {
  if (phases < 1) phases = 1;
  if (directions < 1) directions = 1;
  constexpr int64_t MaxPictures =
      (INT32_MAX - static_cast<int64_t>(offsetof(SpriteBlock, pictures))) / sizeof(Picture);
  const int64_t pictures = static_cast<int64_t>(phases) * directions;
  // Keeps the byte count below within the int32 that AllocMemory is given.
  if (pictures > MaxPictures) StopOutOfMemory();
  const int64_t bytes =
      static_cast<int64_t>(offsetof(SpriteBlock, pictures)) + pictures * static_cast<int64_t>(sizeof(Picture));
  auto* block = static_cast<SpriteBlock*>(AllocMemory(static_cast<int32_t>(bytes)));
  SetNewBlockFields(block, phases, directions);
  return block;
}

// A new block whose pictures are all the empty picture.
SpriteBlock* NewEmptySpriteBlock(int32_t phases, int32_t directions) {
  SpriteBlock* block = NewSpriteBlock(phases, directions);
  const int64_t pictures = SpritePictureCount(block);
  for (int64_t k = 0; k < pictures; ++k) block->pictures[k].InitEmpty();
  return block;
}

// Fresh state on `block`; its count is the caller's.
void MakeFresh(Sprite& sprite, SpriteBlock* block) {
  sprite = Sprite{};
  sprite.block = block;
  sprite.requestedPhase = -1;
  sprite.statusValue = -1.0;
}

}  // namespace

void Sprite::InitDefaultBlock() {
  SetNewBlockFields(&DefaultSpriteBlock, 1, 1);
  DefaultSpriteBlock.pictures[0].InitEmpty();
}

void Sprite::InitDefault() { InitFromBlock(&DefaultSpriteBlock); }

void Sprite::InitSize(int32_t phases, int32_t directions) { MakeFresh(*this, NewEmptySpriteBlock(phases, directions)); }

void Sprite::InitFromBlock(SpriteBlock* shared) {
  MakeFresh(*this, shared);
  ++shared->count;
}

const uint8_t* Sprite::InitFromProgram(const uint8_t* entry) {
  ProgramSpriteHeader header;
  std::memcpy(&header, entry, sizeof header);
  SpriteBlock* built = NewSpriteBlock(header.phases, header.directions);
  // Compared with the built block, not the header: an entry with 0 phases and 3 resting phases
  // gives 1 phase and 1 resting phase.
  built->restingPhases = header.restingPhases > built->phases ? built->phases : header.restingPhases;
  built->phaseDelay = header.phaseDelay;
  built->layer = header.layer;
  built->stepsPerTile = header.stepsPerTile;
  const uint8_t* record = entry + sizeof header;
  const int64_t pictures = SpritePictureCount(built);
  for (int64_t k = 0; k < pictures; ++k) {
    built->pictures[k].InitPacked(header.width, header.height, record);
    int32_t streamLength;
    std::memcpy(&streamLength, record, sizeof streamLength);
    // A length of 10 moves on by 14 bytes, a negative one by just the 4 of the length itself.
    record += sizeof streamLength + (streamLength < 0 ? 0 : streamLength);  // negative: an empty stream
  }
  MakeFresh(*this, built);
  return record;
}

void Sprite::Release() {
  SpriteBlock* own = block;
  if (--own->count != 0) return;
  const int64_t pictures = SpritePictureCount(own);
  for (int64_t k = 0; k < pictures; ++k) own->pictures[k].Release();
  FreeMemory(own);
}

void Sprite::SetDefault() {
  // Releasing first works even for a sprite already on the default block: the count of 1 set at
  // start-up belongs to no sprite and keeps the block alive.
  Release();
  ShareBlock(*this, &DefaultSpriteBlock);
}

void Sprite::Recreate(int32_t phases, int32_t directions) {
  SpriteBlock* built = NewEmptySpriteBlock(phases, directions);
  Release();
  block = built;
}

void Sprite::AssignBlock(const Sprite& other) { AssignValue(*this, other); }

Picture& Sprite::GetCurrentPicture() {
  // Phase and direction are checked separately, because a test of the final index alone would let
  // phase 5 of 4 in direction 0 land among the pictures of direction 1. With 4 phases, phase 2 of
  // direction 3 is picture 2 + 4 x 3 = 14.
  const bool inside = phase >= 0 && phase < block->phases && direction >= 0 && direction < block->directions;
  Picture& picture = block->pictures[inside ? phase + static_cast<int64_t>(block->phases) * direction : 0];
  picture.Unpack();
  return picture;
}
