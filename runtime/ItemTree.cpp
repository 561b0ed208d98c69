#include "runtime/ItemTree.h"

#include "values/Memory.h"

ItemTree GlobalTree;
ItemTree LocalTree;
ItemTree ProgramTree;

// Preorder walk with the parent links as the stack of open items. An item with children opens
// a level; a leaf without a next sibling closes its level, and each closed item without a next
// sibling closes the level above. Returns whether the flags close exactly inside the array.
static bool WalkTreeShape(const ProgramItem* items, ItemInfo* infos, int32_t count) {
  bool exact = true;
  bool another = true;  // the level of item i expects it
  int32_t open = -1;    // innermost open item
  for (int32_t i = 0; i < count; ++i) {
    if (!another) exact = false;  // an item after the last top-level item
    infos[i] = {open, 1, items[i].dataIndex, -1, -1, -1, -1};
    if (items[i].flags & ItemHasChildren) {
      open = i;
      another = true;
      continue;
    }
    int32_t last = i;  // the last item of the innermost level
    while (open >= 0 && !(items[last].flags & ItemHasNextSibling)) {
      infos[open].subtreeSize = i - open + 1;
      last = open;
      open = infos[open].parent;
    }
    another = (items[last].flags & ItemHasNextSibling) != 0;
  }
  if (open >= 0 || (count > 0 && another)) exact = false;
  for (; open >= 0; open = infos[open].parent) infos[open].subtreeSize = count - open;
  return exact;
}

void BuildItemInfo(const ProgramItem* items, ItemInfo* infos, int32_t count) {
  WalkTreeShape(items, infos, count);
}

bool CheckTreeShape(const ProgramItem* items, int32_t count) {
  if (count <= 0) return true;
  int64_t bytes = static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(ItemInfo));
  if (bytes > INT32_MAX) StopOutOfMemory();
  ItemInfo* infos = static_cast<ItemInfo*>(AllocMemory(static_cast<int32_t>(bytes)));
  bool exact = WalkTreeShape(items, infos, count);
  FreeMemory(infos);
  return exact;
}
