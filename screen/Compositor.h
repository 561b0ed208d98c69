#pragma once
#include <windows.h>

#include <cstdint>

#include "values/GrowableArray.h"

// The play area's images and their redraw. The play area is an 8-bit palette image of map 0's
// tiles: the background picture, map 0's icons over it and the sprites under or over the icons.
// Every operation tolerates a screen that is not set up.

struct PlayAreaDimensions {
  int32_t tileWidth;   // tiles of map 0
  int32_t tileHeight;
  int32_t pixelWidth;  // tiles x 32
  int32_t pixelHeight;
  int64_t stride;        // bytes per row (= pixel width)
  int64_t tileRowBytes;  // bytes per row of tiles (stride x 32)
};
extern PlayAreaDimensions PlayAreaSize;

// One byte per play-area pixel, rows bottom-up (row 0 is the bottom row); null until the first
// SizeScreenToMap. The drawing commands paint into BackgroundBuffer; BackBuffer holds the
// composed image; ScratchBuffer is the text drawing's work image.
extern uint8_t* BackgroundBuffer;
extern uint8_t* BackBuffer;
extern uint8_t* ScratchBuffer;
// One byte per tile, rows bottom-up like the map; 1 = the tile is recomposed at the next refresh.
extern uint8_t* DirtyTileGrid;

constexpr uint8_t PlayAreaBlack = 0xDF;

// Play-area pixels measured from the top-left corner, y down; right and bottom exclusive.
struct PixelRect {
  int32_t left, top, right, bottom;
};
// What the next blit copies; empty when left = pixel width, top = pixel height, right = bottom = 0.
extern PixelRect ChangedRect;
bool IsChangedRectEmpty();
void EmptyChangedRect();
// ChangedRect := the whole play area.
void ChangeWholePlayArea();

// Sprites are drawn only inside it: play-area pixels, y up, (x1, y1) inclusive to (x2, y2)
// exclusive; the corners may come in any order. Whoever changes it calls MarkAllDirty.
struct SpriteClipRectangle {
  int32_t x1, y1, x2, y2;
};
extern SpriteClipRectangle SpriteClipRect;

// The sprites to draw at the next refresh, three parallel lists run by layer from the highest to
// the lowest and within a layer by Y ascending; drawn from the end.
struct SpriteDrawLists {
  IntList layers;
  NumberList ys;  // the sprite's current Y in tiles when it was queued
  IntList sprites;
};
extern SpriteDrawLists SpriteDrawOrder;

// Fits the play area to the size of map 0: the buffers, the zoom tables, every tile dirty.
void SizeScreenToMap();

// Every tile is drawn again at the next refresh.
void MarkAllDirty();
// Tiles (x1, y1)..(x2, y2) inclusive, rows from the bottom, clipped to the grid.
void MarkTileRectDirty(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Pixels, y up; each corner divided by 32 into tiles.
void MarkPixelRectDirty(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Queues the sprite into SpriteDrawOrder; nothing when it is queued already.
void SortSpriteForDrawing(int32_t sprite);
// A sprite about to be released leaves SpriteDrawOrder and its queued byte is cleared.
void DropSpriteFromDrawOrder(int32_t sprite);

// Recomposes the dirty tiles into BackBuffer (sprites under the icons, the icons, the sprites
// in front), growing ChangedRect; the dirty bytes are cleared and SpriteDrawOrder emptied.
void ComposePlayArea();

// Recomposes and blits the changed rectangle to the main window; restarts RedrawCountdown.
void RefreshScreen();

// A window's size changed: its geometry, the main window's zoom and centring, a repaint.
void UpdateWindowLayout(int32_t index);
// WM_SIZING of the main window: the proposed window rectangle snaps to a zoom step (not in
// dialog mode).
void SnapSizingRect(RECT& rect, int32_t edge);
// Fills what lies outside the play area and blits the whole play area; a program window is
// filled with its brush.
void RepaintWindow(int32_t index);
// WM_PAINT: validates the window and repaints it; then the group boxes of a window holding
// controls are drawn again over the fresh background.
void PaintWindow(int32_t index);
