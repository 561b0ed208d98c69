#pragma once
#include <cstdint>

#include "runtime/ElementCodes.h"
#include "runtime/ProgramFormat.h"

// The runtime records of the three item trees: parents and subtree sizes from the item flags,
// the list variables of GLOBAL and LOCAL, and the end-relative addresses of locals in a frame.

constexpr int32_t MaxListSize = 2147483647;

struct ItemInfo {
  int32_t parent;            // -1 at top level
  int32_t subtreeSize;       // the item and its descendants; the next sibling is at index + size
  int32_t dataIndex;         // the item's own, or the first list copy of a global list variable
  int32_t listIndex;         // ListStore descriptor of the item's list; -1: not in a list
  int32_t localOffset;       // LOCAL: first value at store count - offset in a frame, -1 when none
  int32_t localListOffset;   // LOCAL: the list's descriptor at ListStore count - offset, -1 when none
  int32_t codeEntry;         // PROGRAM: CodeArray index of a function body, -1 when none
};

struct ItemTree {
  const ProgramItem* items;  // in place in the program block
  ItemInfo* infos;           // one per item
  int32_t count;
};

extern ItemTree GlobalTree;
extern ItemTree LocalTree;
extern ItemTree ProgramTree;

inline bool IsItemEnabled(const ProgramItem& item) { return (item.flags & ItemDisabledMask) == 0; }

// Fills the infos from the flags. Every walk stays inside the array: an item whose children or
// next sibling the array does not hold is closed at the end (subtree size = count - index).
void BuildItemInfo(const ProgramItem* items, ItemInfo* infos, int32_t count);

// True when the flags close every item inside the array and no item follows the last top-level
// item that has no next sibling.
bool CheckTreeShape(const ProgramItem* items, int32_t count);

// The character a literal's child element stands for ('0'..'9', '-', '.', 'E'), 0 for other codes.
char LiteralChar(int32_t code);

// A list_size value: below 1 or not a number gives 1, above MaxListSize gives MaxListSize,
// otherwise rounded half up.
int32_t ListSizeFromValue(double value);

// The value of a `num` or `list_size` item: its enabled digit, sign, point and exponent
// descendants, or its name when it has none; "-" alone is -1. `item` points into its tree.
double ParseNumberLiteral(const ProgramItem* item, const ItemInfo& info);

// Gives every enabled outermost list a ListStore descriptor and its items the list index; with
// `allocate` (GLOBAL) a variable of a list of size n >= 2 moves to n new copies of its entry.
void AllocateListVariables(const ProgramItem* items, ItemInfo* infos, int32_t count, bool allocate);

// Whether a LOCAL item is one of the values a call pushes into its frame, and how many: the
// frame set-up and the offsets below decide by these two alone (disabled items included).
// Every list item (code 56) of a definition pushes one descriptor.
bool IsFrameValue(const ProgramItem& item, const ItemInfo& info);
int32_t FrameValueCount(const ItemInfo& info);

// Local offsets and local list offsets of every definition of LocalTree.
void AssignLocalOffsets();

// The items under a sprite variable (its properties) are addressed like the sprite.
void PropagateSpriteAddressing(const ProgramItem* items, ItemInfo* infos, int32_t count);
