/*
 * Manages counted grids whose cells each hold an Icon and a parameter. Header and cells share one
 * allocation sized by NewMapBlock, which leaves the cells raw, so its callers construct each of
 * them. Copies share a block, and MakeUnique splits it while the cell icons stay shared.
 */
#include "values/Map.h"

#include <cstddef>

#include "values/Memory.h"
#include "values/RefBlock.h"
#include "values/Stores.h"

MapBlock DefaultMapBlock;
Map DefaultMap;

void InitIconMapGlobals() {
  // Icons come first because the default map's cell shares the empty icon block.
  InitIconGlobals();
  Map::InitDefaultBlock();
}

namespace {

// A block of width x height cells, count 1, cells unconstructed. Sizes are worked out in 64 bits.
MapBlock* NewMapBlock(int32_t width, int32_t height) {
  constexpr int64_t MaxCells = (INT32_MAX - static_cast<int64_t>(offsetof(MapBlock, cells))) / sizeof(MapCell);
  // 65536 x 65536 gives 4294967296 here; in 32 bits it would wrap to 0 and pass the check.
  const int64_t cells = static_cast<int64_t>(width) * height;
  if (cells > MaxCells) StopOutOfMemory();
  const int64_t bytes = static_cast<int64_t>(offsetof(MapBlock, cells)) + cells * static_cast<int64_t>(sizeof(MapCell));
  auto* block = static_cast<MapBlock*>(AllocMemory(static_cast<int32_t>(bytes)));
  block->count = 1;
  block->width = width;
  block->height = height;
  return block;
}

// The product fits in 32 bits because NewMapBlock stops on larger ones.
int32_t CellCount(const MapBlock* block) { return block->width * block->height; }

}  // namespace

void Map::InitDefaultBlock() {
  DefaultMapBlock.count = 1;
  DefaultMapBlock.width = 1;
  DefaultMapBlock.height = 1;
  DefaultMapBlock.cells[0].icon.InitEmpty();
  DefaultMapBlock.cells[0].parameter = 0;
  DefaultMap.InitDefault();
}

void Map::InitDefault() { ShareBlock(*this, &DefaultMapBlock); }

// Sizes below 1 become 1, so 0 x -5 makes a single cell.
void Map::InitSize(int32_t width, int32_t height) {
  block = NewMapBlock(width < 1 ? 1 : width, height < 1 ? 1 : height);
  const int32_t cells = CellCount(block);
  for (int32_t i = 0; i < cells; ++i) {
    block->cells[i].icon.InitEmpty();
    block->cells[i].parameter = 0;
  }
}

void Map::Recreate(int32_t width, int32_t height) {
  Release();
  InitSize(width, height);
}

void Map::Release() {
  MapBlock* own = block;
  if (--own->count != 0) return;
  const int32_t cells = CellCount(own);
  for (int32_t i = 0; i < cells; ++i) own->cells[i].icon.Release();
  FreeMemory(own);
}

void Map::Assign(const Map& other) { AssignValue(*this, other); }

void Map::MakeUnique() {
  MapBlock* old = block;
  if (old->count < 2) return;
  block = NewMapBlock(old->width, old->height);
  const int32_t cells = CellCount(old);
  for (int32_t i = 0; i < cells; ++i) {
    // The new cell is raw memory with no icon to release, so it is shared into, not assigned.
    ShareValue(block->cells[i].icon, old->cells[i].icon);
    block->cells[i].parameter = old->cells[i].parameter;
  }
  --old->count;
}

void Map::FillWithFirstIcon() {
  // Each cell is overwritten below, so a shared block is replaced instead of copied; its other
  // owners keep the old one.
  if (block->count > 1) Recreate(block->width, block->height);
  const Icon& first = *IconStore.Get(0);
  const int32_t cells = CellCount(block);
  for (int32_t i = 0; i < cells; ++i) {
    block->cells[i].icon.Assign(first);
    block->cells[i].parameter = 0;
  }
}

int32_t MapList::AddNew(int32_t width, int32_t height) {
  int32_t at = AppendSlot();
  items[at].InitSize(width, height);
  items[at].FillWithFirstIcon();
  return at;
}
