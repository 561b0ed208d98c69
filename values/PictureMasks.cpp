// Pixel operations that keep the picture's size: masks and colour exchanges.
#include <cstring>

#include "values/Picture.h"

void Picture::ApplyMask(Picture& mask) {
  // If the mask shares this block, this value moves to a copy here and the mask's own pixels stay
  // unchanged.
  MakeUnique();
  mask.Unpack();
  const PictureBlock* shape = mask.block;
  const int32_t width = block->width;
  const int32_t height = block->height;
  // Limits the masked area to the overlap: a 40 x 40 picture under a 32 x 32 mask loses columns
  // and rows 32 to 39.
  const int32_t keptWidth = shape->width < width ? shape->width : width;
  const int32_t keptHeight = shape->height < height ? shape->height : height;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = block->pixels + static_cast<int64_t>(y) * width;
    if (y >= keptHeight) {
      std::memset(row, 0, static_cast<size_t>(width));
      continue;
    }
    const uint8_t* maskRow = shape->pixels + static_cast<int64_t>(y) * shape->width;
    for (int32_t x = 0; x < keptWidth; ++x)
      if (maskRow[x] == 0) row[x] = 0;
    std::memset(row + keptWidth, 0, static_cast<size_t>(width - keptWidth));
  }
}

namespace {

struct IdentityTable {
  uint8_t entries[256];
  IdentityTable() {
    for (int i = 0; i < 256; ++i) entries[i] = static_cast<uint8_t>(i);
  }
};

}  // namespace

void Picture::SwapColours(uint8_t a, uint8_t b) {
  IdentityTable table;
  // One lookup per pixel swaps both ways in a single pass. When a equals b the table stays the
  // identity.
  table.entries[a] = b;
  table.entries[b] = a;
  RemapPixels(table.entries);
}

void Picture::ReplaceColour(uint8_t from, uint8_t to) {
  IdentityTable table;
  // Pixels that already hold the target index keep it, so the two colours merge and cannot be told
  // apart afterwards.
  table.entries[from] = to;
  RemapPixels(table.entries);
}
