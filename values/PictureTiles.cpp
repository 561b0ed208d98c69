// Pictures made of icons: one icon, or a whole map of them.
#include <cstring>

#include "values/Icon.h"
#include "values/Map.h"
#include "values/Picture.h"

namespace {

// Copies a 32 x 32 icon into the square whose lower-left pixel is (left, bottom).
void CopyIconAt(PictureBlock* picture, Icon& icon, int32_t left, int32_t bottom) {
  icon.Unpack();
  const uint8_t* source = icon.block->pixels;
  uint8_t* target = picture->pixels + static_cast<int64_t>(bottom) * picture->width + left;
  for (int32_t row = 0; row < IconSide; ++row) {
    std::memcpy(target, source, IconSide);
    source += IconSide;
    target += picture->width;
  }
}

}  // namespace

void Picture::SetFromIcon(Icon& icon) {
  Recreate(IconSide, IconSide);
  CopyIconAt(block, icon, 0, 0);
}

// PictureMaxSide is a whole number of icons, so cutting off keeps whole cells.
void Picture::SetFromMap(const Map& map) {
  MapBlock* cells = map.block;
  Recreate(ClampPictureSide(static_cast<int64_t>(IconSide) * cells->width),
           ClampPictureSide(static_cast<int64_t>(IconSide) * cells->height));
  const int32_t columns = block->width / IconSide;
  const int32_t rows = block->height / IconSide;
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < columns; ++x)
      CopyIconAt(block, cells->cells[static_cast<int64_t>(y) * cells->width + x].icon, x * IconSide, y * IconSide);
}
