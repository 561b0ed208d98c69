#include <windows.h>
#include <shellapi.h>

#include "runtime/Startup.h"
#include "values/Icon.h"

// Windows icon and cursor handles made from an Icon, once per block.

namespace {

constexpr int32_t PlaneRowBytes = IconSide / 8;
constexpr int32_t PlaneSize = IconSide * PlaneRowBytes;

struct CursorPlanes {
  uint8_t andPlane[PlaneSize];
  uint8_t xorPlane[PlaneSize];
  int32_t hotX;
  int32_t hotY;
};

// AND and XOR bits of one palette index: transparent, inverting, white or black.
void ClassifyIndex(uint8_t c, bool& andBit, bool& xorBit) {
  if (c == 0 || (c >= 128 && c <= 211)) {
    andBit = true, xorBit = false;
  } else if (c <= 62) {
    andBit = true, xorBit = true;
  } else if (c <= 127) {
    andBit = false, xorBit = (c - 2) % 6 < 3;  // the three lightest shades are white
  } else {
    andBit = false, xorBit = c <= 217;
  }
}

// Planes top row first; the hot spot is the last pixel of 50..211 in the pixels' own order
// (bottom row first, left to right), else the centre.
void BuildCursorPlanes(const uint8_t* pixels, CursorPlanes& planes) {
  planes.hotX = IconSide / 2;
  planes.hotY = IconSide / 2;
  for (int32_t i = 0; i < PlaneSize; ++i) {
    planes.andPlane[i] = 0xFF;
    planes.xorPlane[i] = 0;
  }
  for (int32_t r = 0; r < IconSide; ++r) {
    const int32_t planeRow = IconSide - 1 - r;
    for (int32_t x = 0; x < IconSide; ++x) {
      const uint8_t c = pixels[r * IconSide + x];
      bool andBit, xorBit;
      ClassifyIndex(c, andBit, xorBit);
      const int32_t at = planeRow * PlaneRowBytes + x / 8;
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      if (!andBit) planes.andPlane[at] &= static_cast<uint8_t>(~bit);
      if (xorBit) planes.xorPlane[at] |= bit;
      if (c >= 50 && c <= 211) {
        planes.hotX = x;
        planes.hotY = planeRow;
      }
    }
  }
}

}  // namespace

HICON Icon::GetIconHandle() {
  if (block->iconHandle) return block->iconHandle;
  Text path;
  path.InitEmpty();
  path.MakeTempFileName();
  Text handedOver;
  ShareValue(handedOver, path);
  if (WriteTempIco(handedOver)) {
    HICON made = ExtractIconA(ModuleHandle, path.block->bytes, 0);
    if (made == reinterpret_cast<HICON>(1)) made = nullptr;  // not an icon file
    block->iconHandle = made;
  }
  DeleteFileA(path.block->bytes);
  path.Release();
  return block->iconHandle;
}

HICON Icon::GetCursorHandle() {
  if (block->cursorHandle) return block->cursorHandle;
  Unpack();
  CursorPlanes planes;
  BuildCursorPlanes(block->pixels, planes);
  block->cursorHandle = CreateCursor(ModuleHandle, planes.hotX, planes.hotY, IconSide, IconSide,
                                     planes.andPlane, planes.xorPlane);
  return block->cursorHandle;
}
