#pragma once

struct PictureBlock;

namespace TextureTable {

// Picture::Release calls this for a block with a texture slot and at most two references: when
// the table's reference is the last besides the releasing one, the slot and its device texture
// are freed and the count becomes 1, so that the release frees the block.
void ReleasePictureSlot(PictureBlock* block);

}  // namespace TextureTable
