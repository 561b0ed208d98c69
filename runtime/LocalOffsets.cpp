#include "runtime/ItemTree.h"
#include "runtime/VariableCodes.h"
#include "values/Stores.h"

// command_line and return_code of the main definition have codes of their own, so they are
// never frame values.
bool IsFrameValue(const ProgramItem& item, const ItemInfo& info) {
  return info.dataIndex >= 0 && IsVariableCode(item.elementCode);
}

int32_t FrameValueCount(const ItemInfo& info) {
  return info.listIndex >= 0 ? ListStore.Get(info.listIndex).size : 1;
}

static int32_t SaturatedOffset(int64_t counter) {
  return counter > INT32_MAX ? INT32_MAX : static_cast<int32_t>(counter);
}

// A call pushes the definition's values in subtree order, so counting backwards from the last
// item gives each value's distance from the end of its store. Counters are 64-bit: a frame
// beyond the int32 range never gets pushed (the stores stop first), and its offsets saturate.
static void AssignDefinitionOffsets(const ProgramItem* items, ItemInfo* infos, int32_t definition) {
  int32_t end = definition + infos[definition].subtreeSize;
  int64_t counters[FrameValueStoreCount] = {};
  int32_t lists = 0;
  for (int32_t k = end - 1; k >= definition; --k) {
    if (items[k].elementCode == CodeList) {
      infos[k].localListOffset = ++lists;
    } else if (IsFrameValue(items[k], infos[k])) {
      int64_t& counter = counters[FindVariableKind(items[k].elementCode)->store];
      counter += FrameValueCount(infos[k]);
      infos[k].localOffset = SaturatedOffset(counter);
    }
  }
  // Every item of a list's subtree takes the offset of the list that owns its descriptor: a
  // list nested in it belongs to it. A disabled list owns no descriptor and gives nothing.
  for (int32_t k = definition; k < end; ++k) {
    if (items[k].elementCode != CodeList || infos[k].listIndex < 0) continue;
    int32_t listEnd = k + infos[k].subtreeSize;
    for (int32_t j = k + 1; j < listEnd; ++j) infos[j].localListOffset = infos[k].localListOffset;
    k = listEnd - 1;
  }
}

void AssignLocalOffsets() {
  for (int32_t i = 0; i < LocalTree.count; i += LocalTree.infos[i].subtreeSize)
    AssignDefinitionOffsets(LocalTree.items, LocalTree.infos, i);
}
