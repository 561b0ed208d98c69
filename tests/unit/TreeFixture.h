#pragma once
#include <cstdint>
#include <vector>

#include "runtime/ItemTree.h"

// One item in preorder; the depths give the structure flags.
struct TreeNode {
  int depth;
  int32_t code;
  int32_t refSection = 0;
  int32_t refIndex = -1;
  int32_t dataSection = -1;
  int32_t dataIndex = -1;
  int32_t flags = 0;  // bits beyond the structure flags, such as disabled
};

// A tree of items built from nodes, with its runtime records.
struct TreeFixture {
  std::vector<ProgramItem> items;
  std::vector<ItemInfo> infos;

  void Build(const std::vector<TreeNode>& nodes, ItemTree& tree) {
    items.clear();
    std::vector<int32_t> lastAtDepth;  // the open item of each depth
    for (size_t i = 0; i < nodes.size(); ++i) {
      const TreeNode& n = nodes[i];
      int32_t flags = n.flags;
      if (i + 1 < nodes.size() && nodes[i + 1].depth > n.depth) flags |= ItemHasChildren;
      if (lastAtDepth.size() > static_cast<size_t>(n.depth)) items[lastAtDepth[n.depth]].flags |= ItemHasNextSibling;
      lastAtDepth.resize(n.depth + 1, -1);
      lastAtDepth[n.depth] = static_cast<int32_t>(i);
      items.push_back({flags, n.refSection, n.refIndex, n.dataSection, n.dataIndex, -1, -1, n.code});
    }
    infos.assign(items.size() + 1, ItemInfo{});
    tree = {items.data(), infos.data(), static_cast<int32_t>(items.size())};
    BuildItemInfo(tree.items, tree.infos, tree.count);
  }
};
