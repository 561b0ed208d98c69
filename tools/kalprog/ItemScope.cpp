/*
 * Rebuilds the nesting of flat item lists from their flags and resolves the dotted names used by
 * PROGRAM items. ComputeTreeShape has to run first, because BodyDefinitions, ReferenceScopes and
 * ResolveItemPath take parents and subtree ends from its result. ReferenceScopes turns an item's
 * parent call and its body's definition into an ordered list of scopes, and ResolveItemPath
 * searches that list. Nothing is kept between calls, so the shapes must belong to the very trees
 * the image holds.
 */
#include "tools/kalprog/ItemScope.h"

#include "runtime/ElementTable.h"

TreeShape ComputeTreeShape(const std::vector<ProgramItem>& items) {
  TreeShape shape;
  const int32_t count = static_cast<int32_t>(items.size());
  shape.parent.assign(count, -1);
  shape.end.assign(count, count);
  struct Level {
    int32_t open;       // the item whose children this level holds, -1 at top level
    bool lastHasNext;   // the level's last item so far has a next sibling
  };
  std::vector<Level> levels = {{-1, true}};
  for (int32_t i = 0; i < count; i++) {
    if (!levels.back().lastHasNext) shape.consistent = false;  // an item after a closed top level
    shape.parent[i] = levels.back().open;
    levels.back().lastHasNext = (items[i].flags & ItemHasNextSibling) != 0;
    if (items[i].flags & ItemHasChildren) {
      levels.push_back({i, true});
      continue;
    }
    shape.end[i] = i + 1;
    // An item without a next sibling closes its level, and that may close the levels above it too.
    // With A (children, next sibling), B (no flags) and C (no flags), B ends level A, so end[A] =
    // 2, while C lies at top level again with parent -1.
    while (levels.size() > 1 && !levels.back().lastHasNext) {
      shape.end[levels.back().open] = i + 1;
      levels.pop_back();
    }
  }
  // lastHasNext starts out true, so the count test is what lets an empty list pass as consistent.
  if (levels.size() > 1 || (count > 0 && levels.back().lastHasNext)) shape.consistent = false;
  return shape;
}

std::string ItemName(const ProgramImage& image, const ProgramItem& item) {
  if (image.texts.empty() || item.name < 0 || item.name >= static_cast<int32_t>(image.texts[0].strings.size()))
    return std::string();
  return image.texts[0].strings[item.name];
}

std::vector<int32_t> BodyDefinitions(const ProgramImage& image, const TreeShape& localShape) {
  const std::vector<ProgramItem>& local = image.trees[TreeLocal];
  std::vector<int32_t> definitions(image.trees[TreeProgram].size(), -1);
  for (int32_t d = 0; d < static_cast<int32_t>(local.size()); d++) {
    const ProgramItem& item = local[d];
    if (localShape.parent[d] != -1 || item.dataSection != SectionProgram) continue;
    // When several definitions name the same body, the first one keeps it.
    if (item.dataIndex >= 0 && item.dataIndex < static_cast<int32_t>(definitions.size()) &&
        definitions[item.dataIndex] < 0)
      definitions[item.dataIndex] = d;
  }
  return definitions;
}

namespace {

// The definition that a call item invokes, -1 when the item is no call.
int32_t CalleeDefinition(const ProgramImage& image, const TreeShape shapes[TreeCount], const ProgramItem& call) {
  if (call.elementCode != 47) return -1;
  const std::vector<ProgramItem>& global = image.trees[TreeGlobal];
  const std::vector<ProgramItem>& local = image.trees[TreeLocal];
  int32_t target = call.referencedIndex;
  // A call may go through a GLOBAL item whose data lead to the LOCAL definition, or name a
  // top-level LOCAL item directly as below.
  if (call.referenceSection == SectionGlobal && target >= 0 && target < static_cast<int32_t>(global.size())) {
    const ProgramItem& function = global[target];
    if (function.dataSection == SectionLocal && function.dataIndex >= 0 &&
        function.dataIndex < static_cast<int32_t>(local.size()))
      return function.dataIndex;
  }
  if (call.referenceSection == SectionLocal && target >= 0 && target < static_cast<int32_t>(local.size()) &&
      shapes[TreeLocal].parent[target] == -1)
    return target;
  return -1;
}

}  // namespace

std::vector<NameScope> ReferenceScopes(const ProgramImage& image, const TreeShape shapes[TreeCount], int32_t item,
                                       int32_t definition) {
  std::vector<NameScope> scopes;
  int32_t parent = shapes[TreeProgram].parent[item];
  if (parent >= 0) {
    int32_t callee = CalleeDefinition(image, shapes, image.trees[TreeProgram][parent]);
    if (callee >= 0) scopes.push_back({TreeLocal, callee});
  }
  if (definition >= 0) scopes.push_back({TreeLocal, definition});
  scopes.push_back({TreeGlobal, -1});
  return scopes;
}

NameLookup ResolveItemPath(const ProgramImage& image, const TreeShape shapes[TreeCount],
                           const std::vector<NameScope>& scopes, const std::vector<std::string>& path, ItemRef& found) {
  if (path.empty()) return NameLookup::NotFound;
  found = ItemRef();
  for (const NameScope& scope : scopes) {
    const std::vector<ProgramItem>& items = image.trees[scope.tree];
    int32_t first = scope.root < 0 ? 0 : scope.root + 1;
    int32_t end = scope.root < 0 ? static_cast<int32_t>(items.size()) : shapes[scope.tree].end[scope.root];
    int32_t match = -1;
    for (int32_t i = first; i < end; i++) {
      if (items[i].name < 0 || ItemName(image, items[i]) != path[0]) continue;
      // Two matches end the whole search, even if a later scope would hold a single one.
      if (match >= 0) return NameLookup::Ambiguous;
      match = i;
    }
    // The first scope with a match hides the later ones, so their order decides.
    if (match >= 0) {
      found = {scope.tree, match};
      break;
    }
  }
  if (found.index < 0) return NameLookup::NotFound;
  for (size_t part = 1; part < path.size(); part++) {
    const std::vector<ProgramItem>& items = image.trees[found.tree];
    int32_t end = shapes[found.tree].end[found.index];
    int32_t byName = -1;
    int32_t byElement = -1;
    // The loop runs on past an element match, since a name further down still wins over it. If a
    // part is not found, found stays at the last part resolved.
    for (int32_t i = found.index + 1; i < end && byName < 0; i++) {
      if (items[i].name >= 0 && ItemName(image, items[i]) == path[part]) byName = i;
      const ElementInfo* element = FindElementByCode(items[i].elementCode);
      if (byElement < 0 && element && path[part] == element->name) byElement = i;
    }
    int32_t next = byName >= 0 ? byName : byElement;
    if (next < 0) return NameLookup::NotFound;
    found.index = next;
  }
  return NameLookup::Found;
}
