// Mirroring in place.
#include <algorithm>

#include "values/Picture.h"

void Picture::MirrorHorizontal() {
  MakeUnique();
  const int32_t width = block->width;
  for (int32_t y = 0; y < block->height; ++y) {
    uint8_t* row = block->pixels + static_cast<int64_t>(y) * width;
    // Pixels are single bytes, so reversing the bytes mirrors the row.
    std::reverse(row, row + width);
  }
}

void Picture::MirrorVertical() {
  MakeUnique();
  const int32_t width = block->width;
  uint8_t* lower = block->pixels;
  uint8_t* upper = block->pixels + (PixelCount(block) - width);
  // The pointers meet in the middle: with 5 rows, 0 and 4 then 1 and 3 are swapped, and row 2
  // stays.
  for (; lower < upper; lower += width, upper -= width) std::swap_ranges(lower, lower + width, upper);
}
