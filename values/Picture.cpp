#include "values/Picture.h"

#include <cstring>

#include "scene3d/TextureTable.h"
#include "values/Memory.h"
#include "values/PackedPixels.h"

namespace {

constexpr int32_t EmptyPictureSide = 32;
uint8_t EmptyPicturePixels[EmptyPictureSide * EmptyPictureSide];

}  // namespace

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
  if (own->textureSlot >= 0 && own->count <= 2) TextureTable::ReleasePictureSlot(own);
  if (--own->count != 0) return;
  for (uint8_t* texels : own->texels) FreeMemory(texels);
  if (own->state == BlockStateUnpacked) FreeMemory(own->pixels);
  FreeMemory(own);
}

void Picture::SetEmpty() {
  Release();
  InitEmpty();
}

void Picture::Assign(const Picture& other) { AssignValue(*this, other); }

void Picture::Unpack() {
  UnpackBlockPixels(block, static_cast<int64_t>(block->width) * block->height, block->width);
}
