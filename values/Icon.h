#pragma once
#include <cstdint>

#include "values/RefBlock.h"
#include "values/Text.h"
#include "values/ValueList.h"

struct HICON__;  // HICON; a cursor handle is the same type

constexpr int32_t IconSide = 32;
constexpr int32_t IconPixelCount = IconSide * IconSide;
constexpr int32_t IcoFileSize = 2238;  // the ICO file the engine writes: one 32 x 32 8-bit image

struct IconBlock {
  int32_t count;
  int32_t state;             // BlockStateUnpacked or BlockStatePacked
  HICON__* iconHandle;       // made on first demand, 0 = none yet
  HICON__* cursorHandle;     // made on first demand, 0 = none yet
  uint8_t* pixels;           // 32 rows of 32 palette indexes, bottom row first; packed: a record
};

// A 32 x 32 tile of palette indexes, shared copy-on-write. Trivially constructible: an Init
// constructs it, Release ends it. Every reader of pixels calls Unpack first.
struct Icon {
  IconBlock* block;

  void InitEmpty();
  void Release();
  void SetEmpty();
  void Assign(const Icon& other);
  // A loader block: its packed pixels become a buffer of its own and its count loses the bias.
  void Unpack();
  // Makes the block unique without copying: a shared block is left to its other owners and
  // replaced by one with uninitialised pixels, which the caller writes in full.
  void DetachBlank();

  // Reads an ICO file at ReadPosition; a file it cannot take restores ReadPosition, sets
  // FileErrorFlag and leaves the icon unchanged.
  void LoadIco();
  // Writes the icon as an ICO file of IcoFileSize bytes at WritePosition.
  void SaveIco();
  // Writes the same bytes to a file of that name, deleted again when the write fails; releases
  // `name`. Returns success.
  bool WriteTempIco(Text& name);

  // Platform handles, made once per block; 0 when the system cannot make one (a later call
  // tries again).
  HICON__* GetIconHandle();
  HICON__* GetCursorHandle();
};

// Shared by every empty Icon, a transparent tile; never freed, its count only counts.
extern IconBlock EmptyIconBlock;
// The empty Icon that reads outside an IconList give.
extern Icon EmptyIcon;

// Start-up: the empty icon's zeroed pixels and EmptyIcon; before any Icon is made.
void InitIconGlobals();

// A loader block for an {int32 size, packed stream} record in the program section: count
// LoaderRefBias, state packed, no handles. The record stays where it is until Icon::Unpack.
IconBlock* NewPackedIconBlock(const uint8_t* record);

struct IconList : ValueList<Icon, EmptyIcon> {
  using ValueList<Icon, EmptyIcon>::AddShared;
  // Appends an Icon with a block of its own whose pixels the caller fills; returns its index.
  int32_t AddBlank();
  // Appends an Icon sharing `block` (the loader's constants); returns its index.
  int32_t AddShared(IconBlock* block);
};
