/*
 * Makes, shares, copies and frees the counted blocks behind picture values. A block starts as a
 * packed loader record, a fresh buffer or the static empty tile, and its count says when it may be
 * freed. Changes to pixels go through MakeUnique, which unpacks and copies a shared block, or
 * through DetachBlank when the old pixels are not needed. InitPictureGlobals has to run first,
 * since empty pictures share one static block.
 */
#include "values/Picture.h"

#include <cstring>

#include "runtime/Palette.h"
#include "scene3d/TextureTable.h"
#include "values/Memory.h"
#include "values/PackedPixels.h"

namespace {

constexpr int32_t EmptyPictureSide = 32;
uint8_t EmptyPicturePixels[EmptyPictureSide * EmptyPictureSide];

}  // namespace

// The starting count of 1 belongs to no Picture, so balanced shares and releases never bring it to
// 0 and static memory stays out of FreeMemory.
PictureBlock EmptyPictureBlock = {
    1, BlockStateUnpacked, EmptyPictureSide, EmptyPictureSide, EmptyPicturePixels, -1, 0, 0, 0, 0, 0, 1, {}, 0.0};
Picture EmptyPicture;

void InitPictureGlobals() {
  std::memset(EmptyPicturePixels, 0, sizeof EmptyPicturePixels);
  EmptyPictureBlock.pixels = EmptyPicturePixels;
  EmptyPicture.InitEmpty();
}

void Picture::InitEmpty() { ShareBlock(*this, &EmptyPictureBlock); }

void Picture::InitPacked(int32_t width, int32_t height, const uint8_t* record) {
  auto* packed = static_cast<PictureBlock*>(AllocMemory(sizeof(PictureBlock)));
  *packed = {};
  packed->count = LoaderRefBias;
  packed->state = BlockStatePacked;
  packed->width = width < 1 ? 1 : width;
  packed->height = height < 1 ? 1 : height;
  packed->pixels = const_cast<uint8_t*>(record);  // only read while packed
  packed->textureSlot = -1;
  ShareBlock(*this, packed);
}

void Picture::Release() {
  PictureBlock* own = block;
  // The texture table counts as a holder, so at a count of 2 this value is the last one outside
  // it. The slot is given up before the count drops.
  if (own->textureSlot >= 0 && own->count <= 2) TextureTable::ReleasePictureSlot(own);
  if (--own->count != 0) return;
  for (uint8_t* texels : own->texels) FreeMemory(texels);
  // Packed pixels point into the loader's record, which was not allocated here.
  if (own->state == BlockStateUnpacked) FreeMemory(own->pixels);
  FreeMemory(own);
}

void Picture::SetEmpty() {
  Release();
  InitEmpty();
}

void Picture::Assign(const Picture& other) { AssignValue(*this, other); }

void Picture::Unpack() {
  // InitPacked sets no upper limit on the sides, so the product is taken in 64 bits;
  // UnpackPixelRecord stops on sizes above INT32_MAX.
  UnpackBlockPixels(block, static_cast<int64_t>(block->width) * block->height, block->width);
}

void Picture::InitSize(int32_t width, int32_t height) {
  auto* own = static_cast<PictureBlock*>(AllocMemory(sizeof(PictureBlock)));
  *own = {};
  own->count = 1;
  own->state = BlockStateUnpacked;
  own->width = ClampPictureSide(width);
  own->height = ClampPictureSide(height);
  // At most PictureMaxSide squared, 1 GB: one allocation.
  own->pixels = static_cast<uint8_t*>(AllocMemory(static_cast<int32_t>(PixelCount(own))));
  own->textureSlot = -1;
  block = own;
}

void Picture::Recreate(int32_t width, int32_t height) {
  Release();
  InitSize(width, height);
}

void Picture::AssignBlock(PictureBlock* shared) { AssignValue(*this, Picture{shared}); }

// The old block is let go by Release, so that a texture slot left with the table as its only
// holder is freed.
void Picture::MakeUnique() {
  // Comes before the count test, as a packed count still includes LoaderRefBias and packed bytes
  // cannot be copied as pixels.
  Unpack();
  if (block->count < 2) return;
  // A plain pointer copy that leaves the count alone: it carries this value's hold until the
  // Release below.
  Picture shared = *this;
  InitSize(shared.block->width, shared.block->height);
  std::memcpy(block->pixels, shared.block->pixels, static_cast<size_t>(PixelCount(block)));
  shared.Release();
}

void Picture::DetachBlank() {
  // A sole holder keeps its block with the old pixels, a shared one gets uninitialised memory, so
  // nothing may read pixels before writing them.
  if (block->count < 2) return;
  Picture shared = *this;
  InitSize(shared.block->width, shared.block->height);
  shared.Release();
}

void Picture::FillFromBytes(const uint8_t* bytes) {
  DetachBlank();
  uint8_t* pixels = block->pixels;
  const int64_t count = PixelCount(block);
  for (int64_t i = 0; i < count; ++i) pixels[i] = PaletteTranslation[bytes[i]];
}

void Picture::RemapPixels(const uint8_t* table) {
  MakeUnique();
  uint8_t* pixels = block->pixels;
  const int64_t count = PixelCount(block);
  for (int64_t i = 0; i < count; ++i) pixels[i] = table[pixels[i]];
}

uint8_t* AllocRgbaShadow(int32_t width, int32_t height) {
  const int64_t bytes = static_cast<int64_t>(width) * height * RgbaShadowPixelSize;
  // At 5 bytes per pixel the largest square that fits has sides of 20724; 32768 x 32768 would need
  // 5,368,709,120 bytes.
  if (bytes > INT32_MAX) StopOutOfMemory();
  return static_cast<uint8_t*>(AllocMemory(static_cast<int32_t>(bytes)));
}
