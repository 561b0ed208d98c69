/*
 * Ties the items of each list to one ListStore descriptor. AllocateListVariables finds the
 * outermost lists, and SetUpList creates the descriptor, fixes its size and then walks the subtree
 * to fill in indexes, position and step. It relies on subtreeSize and on listIndex being -1
 * beforehand, both of which BuildItemInfo provides.
 */
#include <cmath>

#include "runtime/ItemTree.h"
#include "runtime/VariableCodes.h"
#include "values/Stores.h"

int32_t ListSizeFromValue(double value) {
  // The negated test also catches NaN, for which every comparison is false.
  if (!(value >= 1.0)) return 1;
  if (value >= MaxListSize) return MaxListSize;
  double whole = std::floor(value);
  int32_t size = static_cast<int32_t>(whole);
  // 2.5 gives 3 and 2.4 gives 2. The addition cannot overflow, since values from MaxListSize up
  // have already returned.
  return value - whole >= 0.5 ? size + 1 : size;
}

// A list_index constant: rounded half away from zero, saturated to 64 bits (NaN is 0), then
// reduced modulo the size into 0..size - 1.
static int32_t ListIndexFromConstant(double value, int32_t size) {
  if (value != value) return 0;
  double whole = std::trunc(value);
  double fraction = value - whole;
  if (fraction >= 0.5) whole += 1.0;
  else if (fraction <= -0.5) whole -= 1.0;
  int64_t index;
  // 2^63 is compared as a double because INT64_MAX has no exact double; casting a value outside
  // the range would be undefined.
  if (whole >= 9223372036854775808.0) index = INT64_MAX;
  else if (whole < -9223372036854775808.0) index = INT64_MIN;
  else index = static_cast<int64_t>(whole);
  int64_t reduced = index % size;
  // The remainder keeps the sign of the index: -2.5 rounds to -3, and with size 5 becomes -3 + 5 =
  // 2.
  return static_cast<int32_t>(reduced < 0 ? reduced + size : reduced);
}

// A list_auto constant: rounded half to even, saturated to 32 bits (NaN is 0); not reduced.
static int32_t ListStepFromConstant(double value) {
  if (value != value) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  double whole = std::floor(value);
  double fraction = value - whole;
  int64_t step = static_cast<int64_t>(whole);
  // A tie moves up only from an odd floor: 2.5 stays 2, 3.5 becomes 4 and -1.5 stays -2.
  if (fraction > 0.5 || (fraction == 0.5 && (step & 1))) ++step;
  return static_cast<int32_t>(step);
}

// The first enabled list_size descendant of the list at `list`, or 1 without one.
static int32_t ListSize(const ProgramItem* items, const ItemInfo* infos, int32_t list, int32_t end) {
  for (int32_t k = list + 1; k < end; ++k)
    if (items[k].elementCode == CodeListSize && IsItemEnabled(items[k]))
      return ListSizeFromValue(ParseNumberLiteral(&items[k], infos[k]));
  return 1;
}

static void SetUpList(const ProgramItem* items, ItemInfo* infos, int32_t list, bool allocate) {
  int32_t descriptor = ListStore.AddDefault();
  infos[list].listIndex = descriptor;
  int32_t end = list + infos[list].subtreeSize;
  // The size must be known before the walk, which uses it for the copies and to reduce the start
  // index.
  int32_t size = ListSize(items, infos, list, end);
  ListStore.items[descriptor].size = size;
  for (int32_t k = list + 1; k < end; ++k) {
    if (!IsItemEnabled(items[k])) continue;
    infos[k].listIndex = descriptor;
    int32_t code = items[k].elementCode;
    if (const VariableKind* kind = FindVariableKind(code)) {
      // A list of size 1 keeps using the variable's original entry.
      if (allocate && size >= 2) infos[k].dataIndex = kind->addCopies(infos[k].dataIndex, size);
    } else if (code == CodeListIndex) {
      ListStore.items[descriptor].currentIndex = ListIndexFromConstant(NumberStore.Get(infos[k].dataIndex), size);
    } else if (code == CodeListAuto) {
      ListStore.items[descriptor].step = ListStepFromConstant(NumberStore.Get(infos[k].dataIndex));
    }
  }
}

void AllocateListVariables(const ProgramItem* items, ItemInfo* infos, int32_t count, bool allocate) {
  // A list nested in an earlier one already carries that list's descriptor, so the listIndex test
  // skips it.
  for (int32_t i = 0; i < count; ++i)
    if (items[i].elementCode == CodeList && IsItemEnabled(items[i]) && infos[i].listIndex < 0)
      SetUpList(items, infos, i, allocate);
}
