/*
 * Composes small scenes of background, icon cells and sprites into BackBuffer and checks the
 * pixels, the dirty tiles, the drawing order and the zoomed output. Compose loads a Scene into the
 * global stores, sizes the play area to map 0, marks the tiles dirty and calls ComposePlayArea;
 * other tests do these steps by hand to check one of them. Stores, buffers and clip rectangle are
 * global, and TearDown clears the sprites and the clip but leaves map 0 and the icons. The last
 * test writes scenes and results to a folder for comparison with a separate model.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/Palette.h"
#include "screen/Compositor.h"
#include "screen/DisplayZoom.h"
#include "screen/SpriteMotion.h"
#include "tests/unit/TestFiles.h"
#include "values/Memory.h"
#include "values/Stores.h"

namespace {

// One sprite of a scene: a single picture at a pixel position (bottom-left corner, y up).
struct SceneSprite {
  int32_t x, y, layer, width, height;
  // Decides the order within a layer and is independent of the pixel position y: the lower value
  // is drawn in front.
  double currentY;
  std::vector<uint8_t> pixels;  // rows bottom-up
  bool statusBar = false;
  double statusValue = -1;
};

struct Scene {
  // In tiles of 32 x 32 pixels, so the background needs tilesWide * tilesHigh * 1024 bytes.
  int32_t tilesWide, tilesHigh;
  std::vector<uint8_t> background;             // play-area pixels, rows bottom-up
  std::vector<std::vector<uint8_t>> cells;     // 1024 icon pixels per cell, row-major from the bottom
  std::vector<SceneSprite> sprites;
  // Two corners as x1, y1, x2, y2, in either order. The default reaches far beyond the play areas
  // used here and so cuts nothing on the right or at the top.
  SpriteClipRectangle clip = {0, 0, 32000000, 32000000};
};

// A linear congruential step that relies on unsigned wraparound. It returns the upper half because
// the low bits of such a generator repeat after short periods. The same seed gives the same scene
// in each run.
uint32_t Next(uint32_t& seed) {
  seed = seed * 1103515245u + 12345u;
  return seed >> 16;
}

// Mostly colours, with transparent and shadow pixels mixed in when `holes`.
uint8_t ScenePixel(uint32_t& seed, bool holes) {
  // With holes, 4 of 16 draws give a transparent pixel (0) and 2 of 16 a shadow pixel (1). The
  // rest are colours from 2 to 223, so a scene without holes never contains the two special
  // values.
  const uint32_t r = Next(seed) % 16;
  if (holes && r < 4) return 0;
  if (holes && r < 6) return 1;
  return static_cast<uint8_t>(2 + Next(seed) % 222);
}

std::vector<uint8_t> Pixels(uint32_t& seed, int64_t n, bool holes) {
  std::vector<uint8_t> p(static_cast<size_t>(n));
  for (auto& b : p) b = ScenePixel(seed, holes);
  return p;
}

class Compositor : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(InitPalette()); }
  static void TearDownTestSuite() { DeletePalette(); }
  void TearDown() override { ClearSprites(); }

  static void ClearSprites() {
    // The list holds indices into SpriteStore, so it has to be emptied together with the store.
    VisibleSprites.count = 0;
    SpriteStore.DropLast(SpriteStore.count);
    SpriteClipRect = {0, 0, 32000000, 32000000};
  }

  static void SetMap0(int32_t width, int32_t height) {
    // Map 0 outlives a test, so it is created once and later changed in place; adding another map
    // would leave the old one at index 0.
    if (MapStore.count == 0) {
      MapStore.AddNew(width, height);
    } else {
      MapStore.items[0].Recreate(width, height);
    }
  }

  static void SetCell(int32_t x, int32_t y, const std::vector<uint8_t>& pixels) {
    // Takes a new icon for each cell, so cells never share pixels by accident. The vector must
    // hold at least IconPixelCount bytes.
    const int32_t i = IconStore.AddBlank();
    std::memcpy(IconStore.items[i].block->pixels, pixels.data(), IconPixelCount);
    MapBlock* map = MapStore.items[0].block;
    map->cells[y * map->width + x].icon.Assign(IconStore.items[i]);
  }

  static int32_t AddSprite(const SceneSprite& s) {
    // The pixel copy takes its length from the vector and not from the picture, so s.pixels must
    // hold exactly width * height bytes.
    auto* block = static_cast<SpriteBlock*>(AllocMemory(sizeof(SpriteBlock)));
    *block = {0, 1, 1, 1, 55, s.layer, 8.0, {}};
    block->pictures[0].InitSize(s.width, s.height);
    std::memcpy(block->pictures[0].block->pixels, s.pixels.data(), s.pixels.size());
    const int32_t index = SpriteStore.AddDefault();
    Sprite& sprite = SpriteStore.items[index];
    // The sprite made by AddDefault already has content of its own, which is let go before the
    // scene's block takes its place.
    sprite.Release();
    sprite.InitFromBlock(block);
    sprite.visible = 1;
    sprite.pixelX = s.x;
    sprite.pixelY = s.y;
    sprite.currentY = s.currentY;
    sprite.statusBarOn = s.statusBar;
    sprite.statusValue = s.statusValue;
    VisibleSprites.Push(index);
    return index;
  }

  // Builds the scene's map, background and sprites and composes every tile.
  static void Compose(const Scene& scene) {
    // The order matters. ClearSprites resets the clip rectangle, so the scene's clip is set later.
    // SizeScreenToMap fits the buffers to map 0 and fills the background with black, so the map
    // comes before it and the scene's background after it.
    ClearSprites();
    SetMap0(scene.tilesWide, scene.tilesHigh);
    SizeScreenToMap();
    std::memcpy(BackgroundBuffer, scene.background.data(), scene.background.size());
    for (int32_t i = 0; i < static_cast<int32_t>(scene.cells.size()); ++i) {
      SetCell(i % scene.tilesWide, i / scene.tilesWide, scene.cells[i]);
    }
    // The store was just emptied, so sprite k of the scene gets index k; the tests that move a
    // sprite use SpriteStore.items[0] because of this.
    for (const SceneSprite& s : scene.sprites) AddSprite(s);
    SpriteClipRect = scene.clip;
    MarkAllDirty();
    EmptyChangedRect();
    ComposePlayArea();
  }

  static std::vector<uint8_t> Back() {
    // A copy, because the next ComposePlayArea writes into the same buffer.
    return std::vector<uint8_t>(BackBuffer, BackBuffer + PlayAreaSize.stride * PlayAreaSize.pixelHeight);
  }

  static Scene RandomScene(uint32_t seed, int32_t w, int32_t h, bool iconHoles) {
    // The seed is a parameter by value, so the caller's own sequence is not advanced.
    Scene scene{w, h, Pixels(seed, int64_t{w} * h * 1024, false), {}, {}};
    for (int32_t i = 0; i < w * h; ++i) {
      // Every third cell fully transparent, the others opaque or with holes.
      scene.cells.push_back(i % 3 == 2 ? std::vector<uint8_t>(1024, 0) : Pixels(seed, 1024, iconHoles && i % 3 == 1));
    }
    return scene;
  }
};

// The scene for the independent model: sizes, clip, background, cells, sprites.
Bytes SceneFile(const Scene& s) {
  Bytes out;
  // Writes the lowest byte first: 0x01020304 becomes 04 03 02 01. Negative positions keep their
  // two's complement bytes.
  auto put32 = [&](int32_t v) { for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k))); };
  auto putDouble = [&](double v) {
    uint8_t b[8];
    std::memcpy(b, &v, 8);
    out.insert(out.end(), b, b + 8);
  };
  // The order of the writes is the file format. No array carries a length of its own: a reader
  // gets the background and cell sizes from the tile counts and each sprite's pixel count from its
  // width and height.
  put32(s.tilesWide);
  put32(s.tilesHigh);
  put32(static_cast<int32_t>(s.sprites.size()));
  put32(s.clip.x1);
  put32(s.clip.y1);
  put32(s.clip.x2);
  put32(s.clip.y2);
  out.insert(out.end(), s.background.begin(), s.background.end());
  for (const auto& cell : s.cells) out.insert(out.end(), cell.begin(), cell.end());
  for (const SceneSprite& sp : s.sprites) {
    // Six 32-bit numbers and two doubles, 40 bytes, stand before the pixels of each sprite.
    for (int32_t v : {sp.x, sp.y, sp.layer, sp.width, sp.height, static_cast<int32_t>(sp.statusBar)}) put32(v);
    putDouble(sp.currentY);
    putDouble(sp.statusValue);
    out.insert(out.end(), sp.pixels.begin(), sp.pixels.end());
  }
  return out;
}

std::vector<Scene> ModelScenes() {
  // The position in this list matters: WriteResultsForTheModel takes scenes[2], the icons with
  // sprites, for its zoom and movement cases.
  std::vector<Scene> scenes;
  uint32_t seed = 11;
  // Background only: every icon fully transparent.
  Scene background{3, 2, Pixels(seed, 3 * 2 * 1024, false), std::vector<std::vector<uint8_t>>(6, std::vector<uint8_t>(1024, 0)), {}};
  scenes.push_back(background);
  // Map of opaque, holed and transparent icons.
  Scene icons{4, 3, Pixels(seed, 4 * 3 * 1024, false), {}, {}};
  for (int32_t i = 0; i < 12; ++i) icons.cells.push_back(i % 3 == 2 ? std::vector<uint8_t>(1024, 0) : Pixels(seed, 1024, i % 3 == 1));
  scenes.push_back(icons);
  // Sprites with transparent and shadow pixels over tiles, in front of and behind the icons,
  // partly off the play area, one with a status bar.
  Scene sprites = icons;
  // Each row is x, y, layer, width, height, on a play area of 128 x 96 pixels. The third sprite
  // sticks out on the left, the fourth at the bottom, the fifth on the right and at the top (90 +
  // 64 = 154, 60 + 64 = 124), and the sixth by one pixel on the right.
  const int32_t places[][5] = {{10, 5, 1000, 40, 30}, {50, 20, 1000, 33, 45}, {-12, 70, -1, 50, 20},
                               {100, -9, -5, 20, 37}, {90, 60, 3, 64, 64}, {120, 80, 1000, 9, 7}};
  double y = 0.25;
  for (const auto& p : places) {
    SceneSprite s{p[0], p[1], p[2], p[3], p[4], y, Pixels(seed, int64_t{p[3]} * p[4], true)};
    // Distinct values leave no ties in the order within a layer.
    y += 0.5;
    sprites.sprites.push_back(s);
  }
  sprites.sprites[1].statusBar = true;
  sprites.sprites[1].statusValue = 0.4;
  sprites.sprites[4].statusBar = true;
  sprites.sprites[4].statusValue = 0.8;
  scenes.push_back(sprites);
  // The same cut by a clip rectangle given with its corners swapped.
  Scene clipped = sprites;
  clipped.clip = {110, 75, 20, 12};
  scenes.push_back(clipped);
  return scenes;
}

TEST_F(Compositor, SizesThePlayAreaToMap0AndFillsTheBackgroundBlack) {
  SetMap0(3, 2);
  SizeScreenToMap();
  EXPECT_EQ(PlayAreaSize.tileWidth, 3);
  EXPECT_EQ(PlayAreaSize.pixelWidth, 96);
  EXPECT_EQ(PlayAreaSize.pixelHeight, 64);
  EXPECT_EQ(PlayAreaSize.stride, 96);
  EXPECT_EQ(PlayAreaSize.tileRowBytes, 96 * 32);
  for (int64_t i = 0; i < 96 * 64; ++i) ASSERT_EQ(BackgroundBuffer[i], PlayAreaBlack);
  // A newly sized grid starts dirty, so the first composition covers the whole play area.
  for (int64_t i = 0; i < 6; ++i) ASSERT_EQ(DirtyTileGrid[i], 1);
}

TEST_F(Compositor, MarkTileRectDirtyClipsToTheGrid) {
  SetMap0(4, 3);
  SizeScreenToMap();
  struct Case { int32_t x1, y1, x2, y2; const char* grid; };
  // Each string lists the grid row by row from y = 0. Both corners are inclusive: 1,0 to 2,1 marks
  // four tiles. A reversed rectangle marks nothing, and INT32_MAX must neither overflow nor reach
  // a tile.
  const Case cases[] = {
      {1, 0, 2, 1, "0110" "0110" "0000"}, {-5, -5, 0, 0, "1000" "0000" "0000"},
      {3, 2, 99, 99, "0000" "0000" "0001"}, {2, 1, 1, 1, "0000" "0000" "0000"},
      {-9, 1, 99, 1, "0000" "1111" "0000"}, {INT32_MAX, 0, INT32_MAX, 2, "0000" "0000" "0000"},
  };
  for (const Case& c : cases) {
    std::memset(DirtyTileGrid, 0, 12);
    MarkTileRectDirty(c.x1, c.y1, c.x2, c.y2);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(DirtyTileGrid[i], c.grid[i] - '0') << c.x1 << "," << c.y1 << " tile " << i;
  }
  std::memset(DirtyTileGrid, 0, 12);
  // Pixels 31 to 64 in y touch the tile rows 0, 1 and 2, because the end is inclusive and 64 is
  // the first pixel of row 2. In x, -3 is cut to column 0 and 32 already lies in column 1.
  MarkPixelRectDirty(-3, 31, 32, 64);
  // The length is given because the text contains zero bytes, which would otherwise end it.
  EXPECT_EQ(std::string(DirtyTileGrid, DirtyTileGrid + 12), std::string("\1\1\0\0\1\1\0\0\1\1\0\0", 12));
}

TEST_F(Compositor, DrawOrderRunsByLayerThenY) {
  SetMap0(2, 2);
  SizeScreenToMap();
  struct Entry { int32_t layer; double y; };
  const Entry entries[] = {{5, 1.0}, {5, 0.5}, {-2, 3.0}, {9, 0.0}, {5, 1.0}, {5, 2.0}};
  uint32_t seed = 3;
  for (const Entry& e : entries) AddSprite({0, 0, e.layer, 1, 1, e.y, Pixels(seed, 1, false)});
  for (int32_t i = 0; i < 6; ++i) SortSpriteForDrawing(i);
  SortSpriteForDrawing(0);  // already queued
  // Front to back: the higher layer first, then the lower y. Sprites 0 and 4 are equal in both and
  // keep the order in which they were queued.
  const int32_t expected[] = {3, 1, 0, 4, 5, 2};
  ASSERT_EQ(SpriteDrawOrder.sprites.count, 6);
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(SpriteDrawOrder.sprites.items[k], expected[k]) << k;
  DropSpriteFromDrawOrder(4);
  EXPECT_EQ(SpriteDrawOrder.sprites.count, 5);
  EXPECT_EQ(SpriteStore.items[4].queued, 0);
  // Composing uses up the queue. The queued flags have to be cleared with it, since a sprite still
  // flagged would be taken for queued and left out next time.
  ComposePlayArea();
  EXPECT_EQ(SpriteDrawOrder.sprites.count, 0);
  for (int32_t i = 0; i < SpriteStore.count; ++i) EXPECT_EQ(SpriteStore.items[i].queued, 0) << i;
}

TEST_F(Compositor, LowerYOfOneLayerIsInFrontAndFrontLayersCoverIcons) {
  Scene scene{1, 1, std::vector<uint8_t>(1024, 212), {std::vector<uint8_t>(1024, 0)}, {}};
  // Pixel 0 shows what lies behind the icon and pixel 1 the icon itself, so these two tell whether
  // a sprite is in front of it or behind.
  for (int32_t i = 0; i < 1024; ++i) scene.cells[0][i] = i % 2 ? 100 : 0;  // every other pixel an icon pixel
  scene.sprites.push_back({0, 0, 0, 32, 32, 1.0, std::vector<uint8_t>(1024, 20)});
  scene.sprites.push_back({0, 0, 0, 32, 32, 0.5, std::vector<uint8_t>(1024, 30)});
  scene.sprites.push_back({0, 0, -1, 32, 32, 0.0, std::vector<uint8_t>(1024, 40)});
  Compose(scene);
  EXPECT_EQ(BackBuffer[0], 30);
  EXPECT_EQ(BackBuffer[1], 30);
  scene.sprites.resize(1);
  // A negative layer lies behind the icons: the sprite now shows through the transparent pixel 0
  // but is covered at pixel 1.
  scene.sprites[0].layer = -1;
  Compose(scene);
  EXPECT_EQ(BackBuffer[0], 20);
  EXPECT_EQ(BackBuffer[1], 100);
}

TEST_F(Compositor, ShadowPixelsDarkenWhatLiesBelow) {
  Scene scene{1, 1, std::vector<uint8_t>(1024, 217), {std::vector<uint8_t>(1024, 0)}, {}};
  scene.cells[0][0] = 1;
  // Two pixels wide from x = 1, so the shadow falls on pixel 1 and the transparent one on pixel 2,
  // beside the icon's own shadow at pixel 0.
  scene.sprites.push_back({1, 0, 0, 2, 1, 0.0, {1, 0}});
  Compose(scene);
  EXPECT_EQ(BackBuffer[0], 219);  // icon shadow over grey 139
  EXPECT_EQ(BackBuffer[1], 219);  // sprite shadow
  EXPECT_EQ(BackBuffer[2], 217);  // transparent sprite pixel
}

TEST_F(Compositor, EmptyClipRectangleDrawsNoSprite) {
  Scene scene{2, 1, std::vector<uint8_t>(2048, 212), std::vector<std::vector<uint8_t>>(2, std::vector<uint8_t>(1024, 0)), {}};
  scene.sprites.push_back({3, 3, 0, 20, 20, 0.0, std::vector<uint8_t>(400, 50)});
  // x1 equals x2, so the width is zero, although the sprite covers the columns 3 to 22 around it.
  scene.clip = {10, 0, 10, 64};
  Compose(scene);
  for (int64_t i = 0; i < 2048; ++i) ASSERT_EQ(BackBuffer[i], 212) << i;
}

// Map 0 made smaller after the play area was fitted to it: the cells beyond it are not read.
TEST_F(Compositor, TilesBeyondASmallerMap0ShowTheBackground) {
  SetMap0(3, 3);
  SizeScreenToMap();
  std::memset(BackgroundBuffer, 214, 96 * 96);
  // SizeScreenToMap is left out on purpose: the play area stays at 96 x 96 while the map has a
  // single cell.
  SetMap0(1, 1);
  SetCell(0, 0, std::vector<uint8_t>(1024, 60));
  MarkAllDirty();
  ComposePlayArea();
  EXPECT_EQ(BackBuffer[0], 60);
  // The first pixel of the second tile, just outside the smaller map.
  EXPECT_EQ(BackBuffer[32], 214);
  EXPECT_EQ(BackBuffer[96 * 95 + 95], 214);
}

// A sprite moved across tile borders: only the tiles under its old and new places are
// recomposed, and the result equals a full recomposition.
TEST_F(Compositor, MovedSpriteLeavesNoTrail) {
  Scene scene = RandomScene(5, 5, 4, true);
  uint32_t seed = 9;
  scene.sprites.push_back({20, 10, 1000, 40, 40, 0.3, Pixels(seed, 1600, true)});
  scene.sprites.push_back({70, 40, -1, 30, 50, 1.3, Pixels(seed, 1500, true)});
  Compose(scene);
  const int32_t path[][2] = {{35, 25}, {62, 40}, {95, 70}, {120, 90}, {-10, 5}};
  for (const auto& to : path) {
    Sprite& s = SpriteStore.items[0];
    // Marked once before the move and once after it. Without the first call the old picture would
    // stay on tiles that the new place does not touch.
    MarkPixelRectDirty(s.pixelX, s.pixelY, s.pixelX + 40, s.pixelY + 40);
    s.pixelX = to[0];
    s.pixelY = to[1];
    MarkPixelRectDirty(s.pixelX, s.pixelY, s.pixelX + 40, s.pixelY + 40);
    ComposePlayArea();
    const std::vector<uint8_t> incremental = Back();
    // Recomposing everything gives the reference; a tile that the marks missed would differ here.
    MarkAllDirty();
    ComposePlayArea();
    ASSERT_EQ(incremental, Back()) << "after the move to " << to[0] << "," << to[1];
  }
}

TEST_F(Compositor, ZoomSnapsToStepsWithSlack) {
  SetMap0(20, 15);
  SizeScreenToMap();
  struct Case { int32_t w, h; bool full; double zoom; int32_t outW, outH, offX, offY; };
  // The play area is 640 x 480, and the zoom is a multiple of 1/32 with 4 pixels of slack. 636 + 4
  // = 640 still gives 1, while 635 falls to 31/32, or 620 x 465. The offset is half the remaining
  // space, cut towards zero: (1 - 20) / 2 gives -9. With full set the steps are coarser: 46/32
  // would fit into 1000 x 700, yet 1.25 is expected.
  const Case cases[] = {
      {640, 480, false, 1.0, 640, 480, 0, 0},     {636, 476, false, 1.0, 640, 480, -2, -2},
      {635, 480, false, 31.0 / 32, 620, 465, 7, 7}, {1280, 960, false, 2.0, 1280, 960, 0, 0},
      {1300, 1000, false, 65.0 / 32, 1300, 975, 0, 12}, {1, 1, false, 1.0 / 32, 20, 15, -9, -7},
      {1000, 700, true, 1.25, 800, 600, 100, 50},  {320, 240, false, 0.5, 320, 240, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(LayOutPlayArea(c.w, c.h, c.full), c.zoom) << c.w << "x" << c.h;
    EXPECT_EQ(OutputSize.width, c.outW) << c.w << "x" << c.h;
    EXPECT_EQ(OutputSize.height, c.outH) << c.w << "x" << c.h;
    EXPECT_EQ(OutputSize.stride % 4, 0);
    EXPECT_EQ(CentringOffset.x, c.offX) << c.w << "x" << c.h;
    EXPECT_EQ(CentringOffset.y, c.offY) << c.w << "x" << c.h;
  }
  // Reflects the latest layout, so the 320 x 240 case has to stay last in the table.
  EXPECT_TRUE(HalfSizeOutput);
  LayOutPlayArea(640, 480, false);
  EXPECT_FALSE(ScaledOutput);
}

TEST_F(Compositor, SizingRectangleSnapsTheDraggedEdges) {
  SetMap0(20, 15);
  SizeScreenToMap();
  struct Case { int32_t edge; RECT in, out; };
  // Frame 16 x 39; a client of 650 x 470 averages to zoom 1 (640 x 480).
  const Case cases[] = {
      {WMSZ_BOTTOMRIGHT, {0, 0, 666, 509}, {0, 0, 656, 519}},
      {WMSZ_TOPLEFT, {10, 10, 676, 519}, {20, 0, 676, 519}},
      {WMSZ_RIGHT, {0, 0, 666, 509}, {0, 0, 656, 519}},
      {0, {0, 0, 666, 509}, {0, 0, 666, 509}},
  };
  for (const Case& c : cases) {
    RECT r = c.in;
    SnapRectToZoom(r, c.edge, 16, 39, false);
    EXPECT_EQ(r.left, c.out.left) << c.edge;
    EXPECT_EQ(r.top, c.out.top) << c.edge;
    EXPECT_EQ(r.right, c.out.right) << c.edge;
    EXPECT_EQ(r.bottom, c.out.bottom) << c.edge;
  }
}

// Rows of DIBs handed to GDI are padded to 4 bytes, also for odd output widths.
TEST_F(Compositor, OutputPartRowsArePaddedToFourBytes) {
  SetMap0(1, 1);
  SizeScreenToMap();
  // Neighbouring pixels differ, so a column taken from the wrong place shows up. Adding 2 keeps
  // the values clear of 0 and 1.
  for (int32_t i = 0; i < 1024; ++i) BackBuffer[i] = static_cast<uint8_t>(i % 200 + 2);
  LayOutPlayArea(29, 29, false);  // zoom 33/32 x 32 = 33 pixels
  ASSERT_EQ(OutputSize.width, 33);
  OutputPart part;
  ASSERT_TRUE(BuildOutputPart({0, 0, 32, 32}, part));
  EXPECT_EQ(part.width, 33);
  EXPECT_EQ(part.stride, 36);
  // Output row 0 (top) is the buffer's last row; it shows play-area row 0 from the top.
  for (int32_t j = 0; j < 33; ++j) {
    // The row offset uses the padded stride of 36, not the width of 33; with the width the
    // comparison would read from the wrong place.
    EXPECT_EQ(part.bits[(part.height - 1) * part.stride + j], BackBuffer[31 * 32 + ZoomTables.outputToColumn[j]]) << j;
  }
}

// Writes each scene and its composed back buffer, and the zoomed output of some, into the folder
// KALVO_COMPOSITOR_FOLDER names, for tests/e2e/test_compositor.py to compare with its model.
TEST_F(Compositor, WriteResultsForTheModel) {
  const char* folderName = std::getenv("KALVO_COMPOSITOR_FOLDER");
  // Without the folder there is nowhere to write, so an ordinary run skips this test.
  if (!folderName) GTEST_SKIP() << "run by tests/e2e/test_compositor.py";
  const std::string folder = std::string(folderName) + "\\";
  std::string manifest;
  int number = 0;
  const auto write = [&](const Scene& scene, int32_t clientWidth, int32_t clientHeight) {
    const std::string name = "case" + std::to_string(number++);
    WriteWholeFile(folder + name + ".scene", SceneFile(scene));
    WriteWholeFile(folder + name + ".back", Back());
    manifest += name + " " + std::to_string(clientWidth) + " " + std::to_string(clientHeight) + "\n";
    // A client width of 0 asks for the back buffer alone, without zoomed output.
    if (clientWidth == 0) return;
    LayOutPlayArea(clientWidth, clientHeight, false);
    // Unscaled, the back buffer itself is the output.
    OutputPart part = {BackBuffer, 0, 0, PlayAreaSize.pixelWidth, PlayAreaSize.pixelHeight, PlayAreaSize.stride};
    if (ScaledOutput) ASSERT_TRUE(BuildOutputPart({0, 0, PlayAreaSize.pixelWidth, PlayAreaSize.pixelHeight}, part));
    Bytes out;
    // Four numbers precede the pixels: width, height, bytes per row and bits per pixel. Half-size
    // output has 32 bits because averaged colours need not be in the palette.
    for (int32_t v : {part.width, part.height, static_cast<int32_t>(part.stride), HalfSizeOutput ? 32 : 8}) {
      for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }
    out.insert(out.end(), part.bits, part.bits + part.stride * part.height);
    WriteWholeFile(folder + name + ".zoom", out);
  };
  const std::vector<Scene> scenes = ModelScenes();
  for (const Scene& scene : scenes) {
    Compose(scene);
    write(scene, 0, 0);
  }
  // The map of icons at zoom 1, 2, 3/2 and exactly half size (averaged colours); the client
  // area has 4 pixels of slack.
  for (const auto& client : {std::pair{124, 92}, std::pair{252, 188}, std::pair{188, 140}, std::pair{60, 44}}) {
    Compose(scenes[2]);
    write(scenes[2], client.first, client.second);
  }
  // A sprite moved across tile borders, redrawn through the dirty tiles only.
  Scene moving = scenes[2];
  Compose(moving);
  const int32_t path[][2] = {{30, 28}, {61, 33}, {93, 64}, {70, 2}};
  for (const auto& to : path) {
    Sprite& s = SpriteStore.items[0];
    MarkPixelRectDirty(s.pixelX, s.pixelY, s.pixelX + moving.sprites[0].width, s.pixelY + moving.sprites[0].height);
    s.pixelX = to[0];
    s.pixelY = to[1];
    MarkPixelRectDirty(s.pixelX, s.pixelY, s.pixelX + moving.sprites[0].width, s.pixelY + moving.sprites[0].height);
    ComposePlayArea();
    // Keeps the scene in step with the stored sprite, so the file describes the final place 70, 2
    // while the back buffer comes from four partial redraws.
    moving.sprites[0].x = to[0];
    moving.sprites[0].y = to[1];
  }
  write(moving, 0, 0);
  // One line per case with its name and client size, where 0 0 means that there is no zoom file.
  WriteWholeFile(folder + "cases.txt", Bytes(manifest.begin(), manifest.end()));
}

}  // namespace
