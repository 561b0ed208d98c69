#pragma once
// Shape of the item trees and the lookup of the names that PROGRAM items use to refer to
// variables and functions; the assembler and the dump resolve through the same rules.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kalprog/ProgramImage.h"

// Parent and subtree end of each item, from the has-children / has-next-sibling flags.
struct TreeShape {
  std::vector<int32_t> parent;  // -1 at top level
  std::vector<int32_t> end;     // one past the item's last descendant
  bool consistent = true;       // the flags close every level by the end of the tree
};
TreeShape ComputeTreeShape(const std::vector<ProgramItem>& items);

struct ItemRef {
  int32_t tree = -1;
  int32_t index = -1;
};

// A subtree searched for names, its root left out; root -1 searches the whole tree.
struct NameScope {
  int32_t tree;
  int32_t root;
};

// The scopes of a reference in PROGRAM item `item` of the body whose definition is LOCAL
// item `definition`: first the callee's definition when the item is an argument of a call,
// then the definition, then GLOBAL.
std::vector<NameScope> ReferenceScopes(const ProgramImage& image, const TreeShape shapes[TreeCount], int32_t item,
                                       int32_t definition);

// The LOCAL definition of each top-level PROGRAM item (-1 when none names it as its body).
std::vector<int32_t> BodyDefinitions(const ProgramImage& image, const TreeShape& localShape);

enum class NameLookup { Found, NotFound, Ambiguous };

// Resolves a dotted path: the first part is an item name, searched scope by scope (two matches
// in one scope are ambiguous); each further part is, inside the item found so far, the first
// descendant with that name, else the first with that element name.
NameLookup ResolveItemPath(const ProgramImage& image, const TreeShape shapes[TreeCount],
                           const std::vector<NameScope>& scopes, const std::vector<std::string>& path, ItemRef& found);

// The name of an item in the first language block; empty when it has none.
std::string ItemName(const ProgramImage& image, const ProgramItem& item);
