/*
 * Does nothing with the block: the function's body is empty.
 */
#include "scene3d/TextureTable.h"

void TextureTable::ReleasePictureSlot(PictureBlock* block) {}
