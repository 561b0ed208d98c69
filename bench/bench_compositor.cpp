// The play-area composition of a 640 x 480 map of 20 x 15 icons with 50 sprites: a full
// recomposition against a plain copy of the same bytes, and the redraw of one moving sprite
// through its dirty tiles.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bench/BenchClock.h"
#include "runtime/Fpu.h"
#include "runtime/Palette.h"
#include "runtime/Startup.h"
#include "screen/Compositor.h"
#include "screen/SpriteMotion.h"
#include "values/Map.h"
#include "values/Memory.h"
#include "values/Sprite.h"
#include "values/Stores.h"

namespace {

constexpr int32_t TilesWide = 20, TilesHigh = 15, SpriteCount = 50, SpriteSide = 40;
constexpr int32_t Rounds = 200;

volatile uint32_t Sink;

// Multiplicative hash of i, reduced to its top 8 bits, so each run gets the same noise. With
// holes, hash values 0 to 31 give index 0 and 32 to 47 give index 1, about 1/8 and 1/16 of the
// pixels. The rest fall in 2 to 223, so a picture without holes never contains 0 or 1.
uint8_t Pixel(uint32_t i, bool holes) {
  const uint32_t v = (i * 2654435761u) >> 24;
  if (holes && v < 48) return static_cast<uint8_t>(v < 32 ? 0 : 1);
  return static_cast<uint8_t>(2 + v % 222);
}

// The map has to exist before SizeScreenToMap, and the background is filled only after that call
// because its extent is read from PlayAreaSize.
void BuildScene() {
  MapStore.AddNew(TilesWide, TilesHigh);
  SizeScreenToMap();
  for (int64_t i = 0; i < PlayAreaSize.stride * PlayAreaSize.pixelHeight; ++i) BackgroundBuffer[i] = Pixel(static_cast<uint32_t>(i), false);
  MapBlock* map = MapStore.items[0].block;
  for (int32_t c = 0; c < TilesWide * TilesHigh; ++c) {
    const int32_t i = IconStore.AddBlank();
    // The cells cycle through three kinds of icon: solid, with holes, and entirely index 0.
    for (int32_t p = 0; p < IconPixelCount; ++p) IconStore.items[i].block->pixels[p] = c % 3 == 2 ? 0 : Pixel(c * 1024 + p, c % 3 == 1);
    map->cells[c].icon.Assign(IconStore.items[i]);
  }
  for (int32_t s = 0; s < SpriteCount; ++s) {
    auto* block = static_cast<SpriteBlock*>(AllocMemory(sizeof(SpriteBlock)));
    *block = {0, 1, 1, 1, 55, s % 4 == 0 ? -1 : 1000, 8.0, {}};
    block->pictures[0].InitSize(SpriteSide, SpriteSide);
    for (int32_t p = 0; p < SpriteSide * SpriteSide; ++p) block->pictures[0].block->pixels[p] = Pixel(s * 7919 + p, true);
    const int32_t index = SpriteStore.AddDefault();
    Sprite& sprite = SpriteStore.items[index];
    // The value that AddDefault put in the slot is given up before InitFromBlock installs the new
    // block.
    sprite.Release();
    sprite.InitFromBlock(block);
    sprite.visible = 1;
    // The remainder keeps each sprite wholly inside the map: x stays below 600 and y below 440.
    // Sprite 8 gets x = 776 % 600 = 176 and y = 488 % 440 = 48.
    sprite.pixelX = (s * 97) % (TilesWide * 32 - SpriteSide);
    sprite.pixelY = (s * 61) % (TilesHigh * 32 - SpriteSide);
    sprite.currentY = sprite.pixelY / 32.0;
    VisibleSprites.Push(index);
  }
}

}  // namespace

int main() {
  if (!InitMemory()) return 253;
  SetFpuExtendedPrecision();
  InitGlobalObjects();
  if (!InitPalette()) return 251;
  BuildScene();
  const int64_t bytes = PlayAreaSize.stride * PlayAreaSize.pixelHeight;

  double start = BenchSeconds();
  for (int32_t r = 0; r < Rounds; ++r) {
    // Marking everything again in each round is what makes this a full recomposition rather than a
    // redraw of leftover tiles.
    MarkAllDirty();
    ComposePlayArea();
    Sink = Sink + BackBuffer[r % bytes];
  }
  const double full = (BenchSeconds() - start) / Rounds;

  start = BenchSeconds();
  for (int32_t r = 0; r < Rounds; ++r) {
    // The source start alternates between byte 0 and byte 1, so successive copies differ. Copying
    // one byte less keeps the odd rounds inside the background buffer.
    std::memcpy(BackBuffer, BackgroundBuffer + (r & 1), static_cast<size_t>(bytes - 1));
    Sink = Sink + BackBuffer[r % bytes];
  }
  const double copy = (BenchSeconds() - start) / Rounds;

  start = BenchSeconds();
  for (int32_t r = 0; r < Rounds; ++r) {
    Sprite& s = SpriteStore.items[0];
    // Both the old and the new rectangle are marked: the first so that the sprite's former place
    // is repainted, the second so that it appears at its new one.
    MarkPixelRectDirty(s.pixelX, s.pixelY, s.pixelX + SpriteSide, s.pixelY + SpriteSide);
    // Steps of 3 pixels take sprite 0 from x = 0 to 597, and the 200th round wraps it back to 0.
    s.pixelX = (s.pixelX + 3) % (TilesWide * 32 - SpriteSide);
    MarkPixelRectDirty(s.pixelX, s.pixelY, s.pixelX + SpriteSide, s.pixelY + SpriteSide);
    ComposePlayArea();
    EmptyChangedRect();
    Sink = Sink + BackBuffer[r % bytes];
  }
  const double moving = (BenchSeconds() - start) / Rounds;

  std::printf("compositor: full refresh of 640x480 with a map and %d sprites %.3f ms, memcpy of the same bytes %.3f ms (%.1fx)\n",
              SpriteCount, full * 1e3, copy * 1e3, full / copy);
  std::printf("compositor: one moving sprite through its dirty tiles %.3f ms\n", moving * 1e3);
  return 0;
}
