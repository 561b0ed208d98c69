/*
 * Gives the items below a sprite the sprite's own addressing, so that they lead to the same
 * variable.
 */
#include "runtime/ItemTree.h"
#include "runtime/VariableCodes.h"

void PropagateSpriteAddressing(const ProgramItem* items, ItemInfo* infos, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].elementCode != CodeSprite) continue;
    const ItemInfo& sprite = infos[i];
    // Preorder puts a subtree right behind its root: index 4 with subtreeSize 3 covers 5 and 6.
    for (int32_t k = i + 1; k < i + sprite.subtreeSize; ++k) {
      infos[k].dataIndex = sprite.dataIndex;
      infos[k].listIndex = sprite.listIndex;
      infos[k].localOffset = sprite.localOffset;
      infos[k].localListOffset = sprite.localListOffset;
    }
  }
}
