/*
 * Composes the play area from the background picture, map 0's icons and the sprites, redoing only
 * the tiles marked dirty. SizeScreenToMap creates the buffers, so it has to run before anything
 * can be composed. The marking functions set bytes in DirtyTileGrid; ComposePlayArea spreads them
 * to all tiles of the sprites they touch, queues those sprites by layer and Y, and paints from
 * back to front. ChangedRect grows along the way; it counts rows from the top, while the buffers
 * and the tile grid count them from the bottom.
 */
#include "screen/Compositor.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "runtime/Palette.h"
#include "screen/DisplayZoom.h"
#include "screen/MainWindow.h"
#include "screen/WindowTable.h"
#include "screen/SpriteMotion.h"
#include "values/Memory.h"
#include "values/Stores.h"

PlayAreaDimensions PlayAreaSize = {};
uint8_t* BackgroundBuffer = nullptr;
uint8_t* BackBuffer = nullptr;
uint8_t* ScratchBuffer = nullptr;
uint8_t* DirtyTileGrid = nullptr;
PixelRect ChangedRect = {};
// DrawSprite cuts the rectangle to the play area, so these large corners mean no clipping on any
// smaller area.
SpriteClipRectangle SpriteClipRect = {0, 0, 32000000, 32000000};
SpriteDrawLists SpriteDrawOrder = {};

namespace {

constexpr int32_t Tile = 32;
constexpr uint8_t TransparentIndex = 0;
constexpr uint8_t ShadowIndex = 1;
constexpr uint8_t StatusFrameIndex = 212;  // white
constexpr uint8_t StatusFullIndex = 80;
constexpr uint8_t StatusHalfIndex = 56;
constexpr uint8_t StatusLowIndex = 2;

// Only ever grows: a smaller map keeps the larger buffers and uses their first part.
int64_t BufferPixels = 0;  // pixels each play-area buffer holds

int64_t TileCount() { return static_cast<int64_t>(PlayAreaSize.tileWidth) * PlayAreaSize.tileHeight; }

// Floor division by 32, also for negative pixels.
int32_t PixelToTile(int32_t pixel) { return pixel >> 5; }

// Plain minimum and maximum work from the empty state because that state is inside out (left =
// width, right = 0), so the first rectangle sets all four sides.
void GrowChangedRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (left < ChangedRect.left) ChangedRect.left = left;
  if (top < ChangedRect.top) ChangedRect.top = top;
  if (right > ChangedRect.right) ChangedRect.right = right;
  if (bottom > ChangedRect.bottom) ChangedRect.bottom = bottom;
}

// Writes `count` source pixels over `dest`: 0 is skipped, 1 darkens what lies below, the rest
// is copied.
void BlendRow(uint8_t* dest, const uint8_t* source, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    uint8_t pixel = source[i];
    if (pixel == TransparentIndex) continue;
    // The shade is looked up by the pixel already in dest, so whatever lies below must be drawn
    // first, and drawing the same shadow twice would darken it twice.
    dest[i] = pixel == ShadowIndex ? ShadeTable[dest[i]] : pixel;
  }
}

// The icon of map 0's cell, or null for a tile beyond map 0 (the map may have changed size since
// the play area was fitted to it).
Icon* MapTileIcon(int32_t column, int32_t row) {
  MapBlock* map = MapStore.Get(0)->block;
  // Only the upper bounds are tested; column and row come from the tile grid and are not negative.
  if (column >= map->width || row >= map->height) return nullptr;
  return &map->cells[static_cast<int64_t>(row) * map->width + column].icon;
}

uint8_t* TileAddress(uint8_t* buffer, int32_t column, int32_t row) {
  // On a map 20 tiles wide the stride is 640 and tileRowBytes 20480, so tile (2, 1) starts at
  // 20480 + 64 = 20544, its bottom left pixel.
  return buffer + row * PlayAreaSize.tileRowBytes + static_cast<int64_t>(column) * Tile;
}

// The copy is opaque, which wipes the icon and sprite pixels of the previous composition from the
// tile.
void RestoreMapTile(int32_t column, int32_t row) {
  const uint8_t* source = TileAddress(BackgroundBuffer, column, row);
  uint8_t* dest = TileAddress(BackBuffer, column, row);
  for (int32_t y = 0; y < Tile; ++y) {
    std::memcpy(dest, source, Tile);
    source += PlayAreaSize.stride;
    dest += PlayAreaSize.stride;
  }
}

void DrawMapTile(int32_t column, int32_t row) {
  Icon* icon = MapTileIcon(column, row);
  if (!icon) return;
  icon->Unpack();
  const uint8_t* source = icon->block->pixels;
  uint8_t* dest = TileAddress(BackBuffer, column, row);
  for (int32_t y = 0; y < Tile; ++y) {
    BlendRow(dest, source, Tile);
    // Source and destination have different row lengths: the icon is IconSide wide, the buffer a
    // whole play area.
    source += IconSide;
    dest += PlayAreaSize.stride;
  }
}

// The sprite's current picture, or null when its phase and direction lie outside its block.
Picture* CurrentPicture(Sprite& sprite) {
  SpriteBlock* block = sprite.block;
  if (sprite.phase < 0 || sprite.phase >= block->phases) return nullptr;
  if (sprite.direction < 0 || sprite.direction >= block->directions) return nullptr;
  // Pictures lie direction after direction, each with all its phases: with 4 phases, phase 1 of
  // direction 2 is picture 1 + 4 * 2 = 9.
  return &block->pictures[sprite.phase + static_cast<int64_t>(block->phases) * sprite.direction];
}

struct DrawnPart {
  int32_t x1, y1, x2, y2;  // play-area pixels, y up, right and top exclusive
};

// The bar of a status value over the top three rows of the drawn part, in a white frame.
void DrawStatusBar(const DrawnPart& part, double value) {
  const int32_t width = part.x2 - part.x1;
  int32_t filled = 0;
  // Keeps filled within 0..width, so that the length width - filled below cannot go negative. A
  // value of 0.5 on a width of 32 fills 16 pixels.
  if (value >= 1) {
    filled = width;
  } else if (value > 0) {
    filled = static_cast<int32_t>(std::lround(value * width));
  }
  const uint8_t colour = value >= 0.5 ? StatusFullIndex : value >= 0.25 ? StatusHalfIndex : StatusLowIndex;
  uint8_t* bottom = BackBuffer + part.y1 * PlayAreaSize.stride + part.x1;
  std::memset(bottom, StatusFrameIndex, width);
  // With y1 = 0 and y2 = 10, row 0 is the frame's bottom line, rows 1 to 6 get only their two side
  // pixels, and rows 7 to 9 hold the bar.
  for (int32_t y = part.y1 + 1; y < part.y2; ++y) {
    uint8_t* row = BackBuffer + y * PlayAreaSize.stride + part.x1;
    if (y < part.y2 - 3) {
      row[0] = StatusFrameIndex;
      row[width - 1] = StatusFrameIndex;
    } else {
      std::memset(row, colour, filled);
      std::memset(row + filled, PlayAreaBlack, width - filled);
    }
  }
}

void DrawSprite(int32_t index) {
  Sprite& sprite = SpriteStore.items[index];
  if (!sprite.visible) return;

  int32_t clipX1 = SpriteClipRect.x1, clipX2 = SpriteClipRect.x2;
  int32_t clipY1 = SpriteClipRect.y1, clipY2 = SpriteClipRect.y2;
  // Ordered and clamped on local copies; SpriteClipRect keeps the corners as they were given.
  if (clipX1 > clipX2) std::swap(clipX1, clipX2);
  if (clipY1 > clipY2) std::swap(clipY1, clipY2);
  if (clipX1 < 0) clipX1 = 0;
  if (clipY1 < 0) clipY1 = 0;
  if (clipX2 > PlayAreaSize.pixelWidth) clipX2 = PlayAreaSize.pixelWidth;
  if (clipY2 > PlayAreaSize.pixelHeight) clipY2 = PlayAreaSize.pixelHeight;
  if (clipX1 >= clipX2 || clipY1 >= clipY2) return;

  // A requested phase is taken up only once the sprite is at rest, and before the picture is
  // chosen, so that this drawing already shows it. A request outside the block's phases stays
  // pending.
  if (sprite.tickCountdown < 1 && !sprite.moving && !sprite.animated && sprite.requestedPhase >= 0 &&
      sprite.requestedPhase < sprite.block->phases) {
    sprite.phase = sprite.requestedPhase;
    sprite.requestedPhase = -1;
  }

  Picture* picture = CurrentPicture(sprite);
  if (!picture) return;
  picture->Unpack();
  const PictureBlock& image = *picture->block;
  // 64-bit, so that adding the picture's width or height to a far-off position cannot overflow.
  const int64_t left = sprite.pixelX, bottom = sprite.pixelY;
  DrawnPart part;
  part.x1 = static_cast<int32_t>(left > clipX1 ? left : clipX1);
  part.y1 = static_cast<int32_t>(bottom > clipY1 ? bottom : clipY1);
  part.x2 = static_cast<int32_t>(left + image.width < clipX2 ? left + image.width : clipX2);
  part.y2 = static_cast<int32_t>(bottom + image.height < clipY2 ? bottom + image.height : clipY2);
  if (part.x1 >= part.x2 || part.y1 >= part.y2) return;

  const int32_t width = part.x2 - part.x1;
  // Skips the source rows and columns cut off by the clipping: a sprite at x = -10 clipped at 0
  // starts with source column 10.
  const uint8_t* source = image.pixels + (part.y1 - bottom) * image.width + (part.x1 - left);
  uint8_t* dest = BackBuffer + part.y1 * PlayAreaSize.stride + part.x1;
  for (int32_t y = part.y1; y < part.y2; ++y) {
    BlendRow(dest, source, width);
    source += image.width;
    dest += PlayAreaSize.stride;
  }

  // More than 4 rows leave room for the bottom line, at least one row of side pixels and the three
  // rows of the bar.
  if (sprite.statusBarOn && width >= 3 && part.y2 - part.y1 > 4) DrawStatusBar(part, sprite.statusValue);
  // Turns y up into y down: at a height of 480, rows 100 to 132 become top 348 and bottom 380.
  GrowChangedRect(part.x1, PlayAreaSize.pixelHeight - part.y2, part.x2, PlayAreaSize.pixelHeight - part.y1);
}

// Queues the sprites over one dirty tile and recurses into each clean tile they reach. A queued
// sprite is drawn whole, so every tile below it must be rebuilt too, along with the other sprites
// there. The recursion ends because a sprite is marked queued and a tile dirty before the next
// call.
void CollectOverlappingSprites(int32_t column, int32_t row) {
  const int32_t tileX = column * Tile, tileY = row * Tile;
  const int32_t top = PlayAreaSize.pixelHeight - tileY - Tile;
  GrowChangedRect(tileX, top, tileX + Tile, top + Tile);
  for (int32_t k = VisibleSprites.count - 1; k >= 0; --k) {
    const int32_t index = VisibleSprites.items[k];
    if (!SpriteStore.Contains(index)) continue;
    Sprite& sprite = SpriteStore.items[index];
    if (!sprite.visible || sprite.queued) continue;
    const Picture* picture = CurrentPicture(sprite);
    if (!picture) continue;
    const PictureBlock& image = *picture->block;
    const int64_t x = sprite.pixelX, y = sprite.pixelY;
    // Both ranges are half-open: a sprite that merely touches the tile's edge does not overlap it.
    if (x >= tileX + Tile || x + image.width <= tileX || y >= tileY + Tile || y + image.height <= tileY) continue;
    SortSpriteForDrawing(index);
    // The exclusive end is divided, so a sprite ending on a tile border includes the next tile as
    // well: x = 0 with width 32 gives columns 0 to 1, before the limit to the grid.
    const int64_t lastColumn = (x + image.width) >> 5, lastRow = (y + image.height) >> 5;
    const int32_t c1 = x < 0 ? 0 : static_cast<int32_t>(x >> 5);
    const int32_t r1 = y < 0 ? 0 : static_cast<int32_t>(y >> 5);
    const int32_t c2 = static_cast<int32_t>(lastColumn < PlayAreaSize.tileWidth ? lastColumn : PlayAreaSize.tileWidth - 1);
    const int32_t r2 = static_cast<int32_t>(lastRow < PlayAreaSize.tileHeight ? lastRow : PlayAreaSize.tileHeight - 1);
    for (int32_t r = r1; r <= r2; ++r) {
      for (int32_t c = c1; c <= c2; ++c) {
        uint8_t& dirty = DirtyTileGrid[static_cast<int64_t>(r) * PlayAreaSize.tileWidth + c];
        if (dirty) continue;
        dirty = 1;
        CollectOverlappingSprites(c, r);
      }
    }
  }
}

// For every dirty tile, from the last byte of the grid to the first.
template <class Visit>
void ForDirtyTiles(Visit visit) {
  const int32_t width = PlayAreaSize.tileWidth;
  // Visits may set further bytes during the walk: those at lower indices are still met, those at
  // higher ones are not. CollectOverlappingSprites handles each tile it marks itself, so none is
  // missed.
  for (int64_t i = TileCount() - 1; i >= 0; --i) {
    if (DirtyTileGrid[i]) visit(DirtyTileGrid[i], static_cast<int32_t>(i % width), static_cast<int32_t>(i / width));
  }
}

// The queued sprites of negative layers (back) or of the others, from the last entry to the first.
void DrawQueuedSprites(bool back) {
  // From the end, the lowest layer comes first and, within a layer, the highest Y, so sprites
  // lower on the screen cover those behind them.
  for (int32_t k = SpriteDrawOrder.sprites.count - 1; k >= 0; --k) {
    const int32_t index = SpriteDrawOrder.sprites.items[k];
    // The index is used without a Contains test, so a sprite must leave the list through
    // DropSpriteFromDrawOrder before its item goes away.
    Sprite& sprite = SpriteStore.items[index];
    if ((sprite.block->layer < 0) != back) continue;
    sprite.queued = 0;
    DrawSprite(index);
  }
}

void ClearDrawOrder() {
  SpriteDrawOrder.layers.count = 0;
  SpriteDrawOrder.ys.count = 0;
  SpriteDrawOrder.sprites.count = 0;
}

void ResizeBuffers(int64_t pixels) {
  // The tile grid needs one byte per 1024 pixels; each buffer is one allocation.
  if (pixels > INT32_MAX) StopOutOfMemory();
  for (uint8_t** buffer : {&BackgroundBuffer, &BackBuffer, &ScratchBuffer, &DirtyTileGrid}) {
    // The old images are not carried over; SizeScreenToMap blackens the background afterwards,
    // since growth implies a changed size.
    if (*buffer) FreeMemory(*buffer);
  }
  const int32_t size = static_cast<int32_t>(pixels);
  BackgroundBuffer = static_cast<uint8_t*>(AllocMemory(size));
  BackBuffer = static_cast<uint8_t*>(AllocMemory(size));
  ScratchBuffer = static_cast<uint8_t*>(AllocMemory(size));
  // Divides without remainder because both sides are multiples of 32: 640 x 480 pixels give 300
  // tiles.
  DirtyTileGrid = static_cast<uint8_t*>(AllocMemory(size / (Tile * Tile)));
  BufferPixels = pixels;
}

}  // namespace

bool IsChangedRectEmpty() {
  return ChangedRect.left >= ChangedRect.right || ChangedRect.top >= ChangedRect.bottom;
}

void EmptyChangedRect() {
  ChangedRect = {PlayAreaSize.pixelWidth, PlayAreaSize.pixelHeight, 0, 0};
}

void ChangeWholePlayArea() { ChangedRect = {0, 0, PlayAreaSize.pixelWidth, PlayAreaSize.pixelHeight}; }

void SizeScreenToMap() {
  SpriteScreen = {MarkPixelRectDirty, SortSpriteForDrawing, DropSpriteFromDrawOrder};
  const MapBlock& map = *MapStore.Get(0)->block;
  const PlayAreaDimensions old = PlayAreaSize;
  PlayAreaSize.tileWidth = map.width;
  PlayAreaSize.tileHeight = map.height;
  const int64_t pixelWidth = static_cast<int64_t>(map.width) * Tile;
  const int64_t pixelHeight = static_cast<int64_t>(map.height) * Tile;
  const int64_t pixels = pixelWidth * pixelHeight;
  // Tested in 64 bits before the sizes are narrowed to int32_t below.
  if (pixelWidth > INT32_MAX || pixelHeight > INT32_MAX || pixels > INT32_MAX) StopOutOfMemory();
  PlayAreaSize.pixelWidth = static_cast<int32_t>(pixelWidth);
  PlayAreaSize.pixelHeight = static_cast<int32_t>(pixelHeight);
  PlayAreaSize.stride = pixelWidth;
  PlayAreaSize.tileRowBytes = pixelWidth * Tile;

  if (pixels > BufferPixels) ResizeBuffers(pixels);
  // A map of the same size keeps the painted background. Otherwise the steps below need the new
  // dimensions, which are already in PlayAreaSize.
  if (PlayAreaSize.pixelWidth != old.pixelWidth || PlayAreaSize.pixelHeight != old.pixelHeight) {
    std::memset(BackgroundBuffer, PlayAreaBlack, static_cast<size_t>(pixels));
    EmptyChangedRect();
    BuildZoomTables();
  }
  CentringOffset = {0, 0};
  MarkAllDirty();
}

void MarkAllDirty() {
  if (DirtyTileGrid) std::memset(DirtyTileGrid, 1, static_cast<size_t>(TileCount()));
}

void MarkTileRectDirty(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!DirtyTileGrid) return;
  const int64_t left = x1 < 0 ? 0 : x1, bottom = y1 < 0 ? 0 : y1;
  // Turns the inclusive x2 into an exclusive end, in 64 bits so that the largest int32_t does not
  // wrap. Columns -2 to 3 become 0 to 4, four bytes per row.
  const int64_t right = static_cast<int64_t>(x2) + 1 > PlayAreaSize.tileWidth ? PlayAreaSize.tileWidth : x2 + 1LL;
  const int64_t top = static_cast<int64_t>(y2) + 1 > PlayAreaSize.tileHeight ? PlayAreaSize.tileHeight : y2 + 1LL;
  // A negative width would turn into a huge size_t in memset; an empty row range needs no test, as
  // the loop does not run.
  if (left >= right) return;
  for (int64_t row = bottom; row < top; ++row) {
    std::memset(DirtyTileGrid + row * PlayAreaSize.tileWidth + left, 1, static_cast<size_t>(right - left));
  }
}

void MarkPixelRectDirty(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // The second corner is inclusive: pixels 0 to 32 mark tiles 0 and 1.
  MarkTileRectDirty(PixelToTile(x1), PixelToTile(y1), PixelToTile(x2), PixelToTile(y2));
}

void SortSpriteForDrawing(int32_t index) {
  if (!SpriteStore.Contains(index)) return;
  Sprite& sprite = SpriteStore.items[index];
  if (sprite.queued) return;
  sprite.queued = 1;
  const int32_t layer = sprite.block->layer;
  const double y = sprite.currentY;
  int32_t at = SpriteDrawOrder.sprites.count;
  // Walks back past lower layers and, in the same layer, larger Y. With layers 5, 2, 2 and Y 1, 3,
  // 7, a sprite of layer 2 at Y 4 is inserted at position 2, between 3 and 7.
  while (at > 0) {
    const int32_t entryLayer = SpriteDrawOrder.layers.items[at - 1];
    if (entryLayer > layer || (entryLayer == layer && SpriteDrawOrder.ys.items[at - 1] <= y)) break;
    --at;
  }
  // All three lists take the entry at the same position, or layers and Y would no longer match
  // their sprites.
  SpriteDrawOrder.layers.InsertAt(at, layer);
  SpriteDrawOrder.ys.InsertAt(at, y);
  SpriteDrawOrder.sprites.InsertAt(at, index);
}

void DropSpriteFromDrawOrder(int32_t index) {
  // Runs backwards so that a removal does not shift entries still to be examined.
  for (int32_t k = SpriteDrawOrder.sprites.count - 1; k >= 0; --k) {
    if (SpriteDrawOrder.sprites.items[k] != index) continue;
    SpriteDrawOrder.layers.RemoveAt(k);
    SpriteDrawOrder.ys.RemoveAt(k);
    SpriteDrawOrder.sprites.RemoveAt(k);
  }
  // Cleared even when no entry was found, since a byte left set would keep SortSpriteForDrawing
  // from queueing the sprite again.
  if (SpriteStore.Contains(index)) SpriteStore.items[index].queued = 0;
}

void ComposePlayArea() {
  if (!BackBuffer) return;
  // Comes first because it adds dirty tiles, which the later passes must see.
  ForDirtyTiles([](uint8_t&, int32_t column, int32_t row) { CollectOverlappingSprites(column, row); });
  // Every tile is restored before any sprite is drawn: a sprite spans several tiles, and a later
  // restore would erase part of it.
  ForDirtyTiles([](uint8_t&, int32_t column, int32_t row) { RestoreMapTile(column, row); });
  DrawQueuedSprites(true);
  ForDirtyTiles([](uint8_t& dirty, int32_t column, int32_t row) {
    // This is the last pass over the tiles, so the byte can be cleared here.
    dirty = 0;
    DrawMapTile(column, row);
  });
  DrawQueuedSprites(false);
  // The two sprite passes together cover all layers and have reset every queued byte, so the lists
  // can be emptied by their counts alone.
  ClearDrawOrder();
}
