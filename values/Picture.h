#pragma once
#include <cstdint>

#include "values/RefBlock.h"
#include "values/ValueList.h"

// Texel buffers of a picture prepared as a 3D texture, in the block's order.
enum TexelFormat : int32_t {
  TexelBgra32,    // bytes blue, green, red, alpha
  TexelRgba32,    // bytes red, green, blue, alpha
  TexelBgr24,     // bytes blue, green, red
  TexelR5G6B5,    // red in the top 5 bits
  TexelA1R5G5B5,  // alpha bit set when alpha >= 128
  TexelA4R4G4B4,  // each component's top 4 bits
  TexelFormatCount
};

struct PictureBlock {
  int32_t count;
  int32_t state;          // BlockStateUnpacked or BlockStatePacked
  int32_t width;          // at least 1
  int32_t height;         // at least 1
  uint8_t* pixels;        // width x height palette indexes, bottom row first; packed: a record
  int32_t textureSlot;    // index in TextureTable, -1 none
  int32_t textureWidth;   // size of level 0 of the texel buffers
  int32_t textureHeight;
  int32_t mipChain;       // 1 when the texel buffers hold a whole mip chain
  int32_t mipLevelCount;
  int32_t driverStamp;    // DriverType x 100 + DeviceIndex when the texel buffers were built
  int32_t hasTransparent; // 1 when some pixel is 0
  uint8_t* texels[TexelFormatCount];  // null when not built
  double textureDetailFactor;  // the texture size is the picture size divided by this
};

// An image of palette indexes of any size, shared copy-on-write. Trivially constructible: an Init
// constructs it, Release ends it. Every reader of pixels calls Unpack first.
struct Picture {
  PictureBlock* block;

  void InitEmpty();
  // A loader picture: a new block {count LoaderRefBias, packed, pixels = the {int32 size, packed
  // stream} record in the program section, no texture slot}, shared by this value. Sizes below
  // 1 become 1.
  void InitPacked(int32_t width, int32_t height, const uint8_t* record);
  void Release();
  void SetEmpty();
  void Assign(const Picture& other);
  // A loader block: its packed pixels become a buffer of its own and its count loses the bias.
  void Unpack();
};

// Shared by every empty Picture, a transparent 32 x 32 tile; never freed, its count only counts.
extern PictureBlock EmptyPictureBlock;
// The empty Picture that reads outside a PictureList give.
extern Picture EmptyPicture;

// Start-up: the empty picture's zeroed pixels and EmptyPicture; before any Picture is made.
void InitPictureGlobals();

using PictureList = ValueList<Picture, EmptyPicture>;
