#pragma once
#include <cstdint>

#include "runtime/ItemTree.h"

// The preamble of every compiler: while it lives it holds one level of nesting; `item` is the
// PROGRAM item, or null when the index is out of range, the item disabled or nested too deep.
struct CompileLevel {
  const ProgramItem* item;
  explicit CompileLevel(int32_t index);
  ~CompileLevel();
  CompileLevel(const CompileLevel&) = delete;
  CompileLevel& operator=(const CompileLevel&) = delete;
};

// The children of a PROGRAM item: first at index + 1, each next one past the previous subtree.
inline int32_t ChildrenEnd(int32_t item) { return item + ProgramTree.infos[item].subtreeSize; }
inline int32_t NextSibling(int32_t item) { return item + ProgramTree.infos[item].subtreeSize; }
inline bool HasChildren(const ItemTree& tree, int32_t item) { return tree.infos[item].subtreeSize > 1; }

// The first enabled child of `item` at or after `from` whose code + SlotParameterBase is the
// parameter code and that has children; -1 when none.
int32_t FindSlot(int32_t item, int32_t from, int32_t parameterCode);
