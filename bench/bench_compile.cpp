// Compile time of a program of 100,000 items: one body of if commands over a number variable,
// each with a condition slot, a then branch of an assignment and an else branch with a wait.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "runtime/Code.h"
#include "runtime/Compiler.h"
#include "runtime/Fpu.h"
#include "runtime/ItemTree.h"
#include "runtime/Startup.h"
#include "values/Memory.h"
#include "values/Stores.h"

namespace {

// One item of a test program, listed parent first. The depths alone give the tree: a node belongs
// to the nearest earlier node that is one level shallower. A refSection of 0 stands for no
// reference, and Build picks the item's fourth field by that.
struct Node {
  int depth;
  int32_t code;
  int32_t refSection;
  int32_t refIndex;
};

void Build(const std::vector<Node>& nodes, std::vector<ProgramItem>& items, std::vector<ItemInfo>& infos,
           ItemTree& tree) {
  // Entry d is the index of the latest item at depth d on the branch being built.
  std::vector<int32_t> lastAtDepth;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Node& n = nodes[i];
    // With parents listed first, a node has children exactly when the next node is deeper.
    int32_t flags = i + 1 < nodes.size() && nodes[i + 1].depth > n.depth ? ItemHasChildren : 0;
    // An entry still present at this depth is the previous child of the same parent, so it now
    // gains a sibling.
    if (lastAtDepth.size() > static_cast<size_t>(n.depth)) items[lastAtDepth[n.depth]].flags |= ItemHasNextSibling;
    // Cutting off deeper entries keeps cousins apart. For depths 1, 2, 1, 2 the second 1 shrinks
    // the list to two entries, so the last 2 finds no earlier sibling.
    lastAtDepth.resize(n.depth + 1, -1);
    lastAtDepth[n.depth] = static_cast<int32_t>(i);
    items.push_back({flags, n.refSection, n.refIndex, n.refSection ? -1 : SectionReal, 0, -1, -1, n.code});
  }
  infos.resize(items.size());
  // The tree holds raw pointers into both vectors, so they must outlive it and must not grow
  // afterwards.
  tree = {items.data(), infos.data(), static_cast<int32_t>(items.size())};
  BuildItemInfo(tree.items, tree.infos, tree.count);
}

}  // namespace

int main() {
  if (!InitMemory()) return 253;
  SetFpuExtendedPrecision();
  InitGlobalObjects();
  NumberStore.Push(0);

  std::vector<ProgramItem> globalItems, localItems, programItems;
  std::vector<ItemInfo> globalInfos, localInfos, programInfos;
  Build({{0, CodeReal, 0, -1}}, globalItems, globalInfos, GlobalTree);
  Build({{0, CodeFunction, 0, -1}}, localItems, localInfos, LocalTree);
  localItems[0].dataSection = SectionProgram;

  std::vector<Node> program = {{0, CodeFunction, 0, -1}};
  // Each pass adds nine nodes to the single root, so 11,111 passes end at exactly 100,000.
  while (program.size() < 100000) {
    program.insert(program.end(), {{1, 2, 0, -1},
                                   {2, 3, 0, -1},
                                   {3, CodeReal, SectionGlobal, 0},
                                   {2, 4, 0, -1},
                                   {3, CodeReal, SectionGlobal, 0},
                                   {4, CodeDigit0 + 7, 0, -1},
                                   {2, 5, 0, -1},
                                   {3, 122, 0, -1},
                                   {4, CodeDigit0 + 1, 0, -1}});
  }
  Build(program, programItems, programInfos, ProgramTree);

  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  CompileProgram();
  QueryPerformanceCounter(&end);
  double ms = 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
  std::printf("compile %d items into %d code items: %.2f ms\n", ProgramTree.count, CodeArray.count, ms);
  return 0;
}
