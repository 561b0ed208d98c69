/*
 * Keeps the window records in one growable array beside an array of in-use bytes, and hands out
 * indices from a free list threaded through the free records themselves. AllocItem takes the head
 * of the list, growing both arrays when it is empty, and FreeItem puts a record back at the head,
 * so the index freed last is reused first.
 */
#include "screen/WindowTable.h"

#include <cstring>

#include "screen/FontCache.h"
#include "screen/MainWindow.h"
#include "values/Memory.h"

WindowTableRecord WindowTable = {nullptr, nullptr, 0, 0, -1};

int32_t ActiveWindowIndex = 0;
int32_t FocusWindowIndex = 0;
int32_t CurrentWindowIndex = -1;
int32_t EscapeControlIndex = -1;

void WindowTableRecord::Init() { *this = {nullptr, nullptr, 0, 0, -1}; }

void WindowTableRecord::Grow() {
  int32_t grown = capacity + WindowTableGrowth;
  // The arrays may move here, so a pointer or reference to a record must not be kept across
  // AllocItem; keep its index instead.
  items = static_cast<WindowItem*>(ReallocMemory(items, grown * static_cast<int32_t>(sizeof(WindowItem))));
  inUse = static_cast<uint8_t*>(ReallocMemory(inUse, grown));
  std::memset(items + capacity, 0, WindowTableGrowth * sizeof(WindowItem));
  std::memset(inUse + capacity, 0, WindowTableGrowth);
  for (int32_t i = capacity; i < grown - 1; ++i) items[i].nextFree = i + 1;
  items[grown - 1].nextFree = firstFree;
  firstFree = capacity;
  capacity = grown;
}

int32_t WindowTableRecord::AllocItem() {
  if (firstFree < 0) Grow();
  int32_t index = firstFree;
  WindowItem& item = items[index];
  // Read before the memset below, because the link shares its storage with window and is wiped
  // there.
  firstFree = item.nextFree;
  inUse[index] = 1;
  ++usedCount;
  std::memset(&item, 0, sizeof item);
  item.caption.InitEmpty();
  item.icon.InitEmpty();
  item.picture.InitEmpty();
  item.previous = index;
  item.next = index;
  item.range = DefaultScrollRange;
  item.page = 0.1;
  return index;
}

void WindowTableRecord::FreeItem(int32_t index) {
  // This also stops a second release, which would put the record on the free list twice.
  if (!InUse(index)) return;
  WindowItem& item = items[index];
  item.caption.Release();
  item.icon.Release();
  item.picture.Release();
  if (item.paddedRows) FreeMemory(item.paddedRows);
  item.paddedRows = nullptr;
  if (item.brush && item.brush != ButtonFaceBrush && item.brush != WindowBrush) DeleteObject(item.brush);
  item.brush = nullptr;
  FontCache::ReleaseFont(item.font);
  item.font = nullptr;
  if (item.cells) {
    for (int32_t i = 0, count = item.columns * item.rows; i < count; ++i) item.cells[i].Release();
    FreeMemory(item.cells);
  }
  item.cells = nullptr;
  if (item.alignments) FreeMemory(item.alignments);
  item.alignments = nullptr;
  inUse[index] = 0;
  item.nextFree = firstFree;
  firstFree = index;
  --usedCount;
}

void WindowTableRecord::Clear() {
  for (int32_t i = capacity - 1; i >= 0; --i) FreeItem(i);
  if (items) FreeMemory(items);
  if (inUse) FreeMemory(inUse);
  Init();
}
