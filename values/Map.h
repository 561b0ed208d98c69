#pragma once
#include <cstdint>

#include "values/Icon.h"
#include "values/ValueList.h"

struct MapCell {
  Icon icon;
  int32_t parameter;
};

// width x height cells in row-major order, row 0 at the bottom: cell (x, y) is y x width + x.
struct MapBlock {
  int32_t count;
  int32_t width;   // at least 1
  int32_t height;  // at least 1
  MapCell cells[1];
};

// A grid of icons with one number per cell, shared copy-on-write. Trivially constructible: an
// Init constructs it, Release ends it.
struct Map {
  MapBlock* block;

  // Start-up: the 1 x 1 default block (an empty Icon, parameter 0) and DefaultMap.
  static void InitDefaultBlock();

  void InitDefault();
  // Sizes below 1 become 1; every cell an empty Icon with parameter 0. A size whose block
  // cannot be allocated is the out-of-memory stop.
  void InitSize(int32_t width, int32_t height);
  void Recreate(int32_t width, int32_t height);
  void Release();
  void Assign(const Map& other);
  // A shared block is left to its other owners and replaced by a copy whose cells share the
  // same icons.
  void MakeUnique();
  // Every cell shares item 0 of IconStore (the empty Icon when the store is empty), parameter 0.
  void FillWithFirstIcon();
};

// Shared by every default Map; never freed, its count only counts.
extern MapBlock DefaultMapBlock;
// The default Map that reads outside a MapList give.
extern Map DefaultMap;

// Start-up, once the memory manager runs and before the stores are filled: the empty Icon,
// then the default Map.
void InitIconMapGlobals();

struct MapList : ValueList<Map, DefaultMap> {
  // Appends a map of that size filled by Map::FillWithFirstIcon; returns its index.
  int32_t AddNew(int32_t width, int32_t height);
};
