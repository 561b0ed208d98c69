#pragma once
#include <cstdint>

#include "values/RefBlock.h"
#include "values/ValueList.h"

struct Icon;
struct Map;

// Sides of every picture lie in 1..PictureMaxSide.
constexpr int32_t PictureMaxSide = 32768;
inline int32_t ClampPictureSide(int64_t side) {
  return static_cast<int32_t>(side < 1 ? 1 : side > PictureMaxSide ? PictureMaxSide : side);
}

// The working form of the filters: 5 bytes per pixel, rows in the picture's order.
constexpr int32_t RgbaShadowPixelSize = 5;
enum RgbaShadowByte : int32_t { RgbaBlue, RgbaGreen, RgbaRed, RgbaTransparency, RgbaShadow };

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

inline int64_t PixelCount(const PictureBlock* block) { return static_cast<int64_t>(block->width) * block->height; }

// An image of palette indexes of any size, shared copy-on-write. Trivially constructible: an Init
// constructs it, Release ends it. Every reader of pixels calls Unpack first.
struct Picture {
  PictureBlock* block;

  void InitEmpty();
  // A new block of its own; each side clamped to 1..PictureMaxSide; pixels not initialised.
  void InitSize(int32_t width, int32_t height);
  // A loader picture: a new block {count LoaderRefBias, packed, pixels = the {int32 size, packed
  // stream} record in the program section, no texture slot}, shared by this value. Sizes below
  // 1 become 1.
  void InitPacked(int32_t width, int32_t height, const uint8_t* record);
  void Release();
  void SetEmpty();
  // Release, then InitSize.
  void Recreate(int32_t width, int32_t height);
  void Assign(const Picture& other);
  // Shares a given block (the loader's pictures).
  void AssignBlock(PictureBlock* shared);
  // A loader block: its packed pixels become a buffer of its own and its count loses the bias.
  void Unpack();
  // Unpacks; a shared block is left to its other owners and replaced by a copy of its pixels
  // (no texture slot, no texel buffers).
  void MakeUnique();
  // As MakeUnique without the copy: a shared block is replaced by one of the same size whose
  // pixels the caller writes in full.
  void DetachBlank();
  // Every pixel i becomes PaletteTranslation[bytes[i]]; bytes holds width x height entries.
  void FillFromBytes(const uint8_t* bytes);
  // Makes the block unique; every pixel p becomes table[p].
  void RemapPixels(const uint8_t* table);

  // A new 32 x 32 picture of the icon's pixels.
  void SetFromIcon(Icon& icon);
  // A new picture of 32 x 32 pixels per map cell, cell (x, y) with its lower-left pixel at
  // (32 x, 32 y); cells beyond PictureMaxSide are cut off.
  void SetFromMap(const Map& map);

  // Both aligned at their bottom-left pixel: pixels whose mask pixel is 0, and those the mask
  // does not reach, become 0.
  void ApplyMask(Picture& mask);
  void SwapColours(uint8_t a, uint8_t b);
  void ReplaceColour(uint8_t from, uint8_t to);
  void MirrorHorizontal();  // every row reversed
  void MirrorVertical();    // the order of rows reversed

  // A new 5-byte buffer of the pixels: 0 is fully transparent black, 1 full shadow, the others
  // their palette colour. The caller frees it.
  uint8_t* ToRgbaShadow();
  // Takes back a 5-byte buffer of the picture's size (which stays the caller's): transparency
  // above 128 gives 0, transparency + shadow above 128 gives 1, other pixels their colour through
  // the colour cube, with error diffusion when dithering.
  void FromRgbaShadow(const uint8_t* rgbaShadow, bool dither);

  // Sides clamped to 1..PictureMaxSide. Filtered: the cubic filter through the 5-byte form;
  // else nearest pixels.
  void Resize(int32_t width, int32_t height, bool filtered, bool dither);
  // Colours scaled by |factor| (at most 1000): through the 5-byte form with dithering, or by one
  // remap of the palette. A NaN factor changes nothing.
  void SetBrightness(double factor, bool throughColour);
  // Turns counter-clockwise by the angle in radians; the size grows to hold the turned picture
  // and the corners become transparent. Smooth: sampled at twice the size and filtered down.
  // A NaN or infinite angle changes nothing.
  void Rotate(double angle, bool smooth, bool dither);
};

// A new 5-byte buffer of width x height pixels, uninitialised.
uint8_t* AllocRgbaShadow(int32_t width, int32_t height);
// Resamples a 5-byte buffer of width x height pixels to newWidth x newHeight with the cubic
// filter, shrinking passes first; frees the input and returns the new buffer.
uint8_t* ResampleRgbaShadow(uint8_t* rgbaShadow, int32_t width, int32_t height, int32_t newWidth, int32_t newHeight);

// Shared by every empty Picture, a transparent 32 x 32 tile; never freed, its count only counts.
extern PictureBlock EmptyPictureBlock;
// The empty Picture that reads outside a PictureList give.
extern Picture EmptyPicture;

// Start-up: the empty picture's zeroed pixels and EmptyPicture; before any Picture is made.
void InitPictureGlobals();

using PictureList = ValueList<Picture, EmptyPicture>;
