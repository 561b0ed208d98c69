/*
 * Computes the palette from 35 base colours and a grey ramp, and from it the table that gives each
 * 6-bit-per-component colour its closest palette index. ComputeColourCube calls
 * ComputePaletteColours itself, so neither function has to be called before the other.
 */
#include "runtime/PaletteColours.h"

const PaletteRgb BaseColours[BaseColourCount] = {
    {255, 0, 0},     {255, 72, 72},   {255, 116, 116}, {255, 166, 158}, {255, 220, 210},
    {255, 114, 0},   {255, 198, 150}, {255, 182, 0},   {255, 192, 96},  {255, 255, 0},
    {255, 255, 128}, {255, 255, 192}, {178, 255, 0},   {0, 255, 0},     {128, 255, 128},
    {192, 255, 192}, {0, 255, 146},   {138, 255, 222}, {0, 255, 255},   {0, 186, 255},
    {124, 222, 255}, {0, 128, 255},   {0, 0, 255},     {72, 80, 255},   {128, 144, 255},
    {154, 192, 255}, {210, 238, 255}, {114, 0, 255},   {174, 0, 255},   {198, 162, 255},
    {255, 0, 255},   {255, 128, 255}, {255, 0, 138},   {255, 128, 192}, {255, 186, 210},
};

namespace {

// Levels of the five darker shades, in 1/256.
constexpr int ShadeLevels[ShadesPerColour - 1] = {216, 176, 132, 88, 44};

// The product is an int of at most 255 * 216, and the division rounds down: 72 at level 216 gives
// 60.
uint8_t Scale(uint8_t component, int level) { return static_cast<uint8_t>(component * level / 256); }

// A 6-bit cube component widened to 8 bits.
int Widen(int c) { return c << 2 | c >> 4; }

int Distance(int a, int b) { return a > b ? a - b : b - a; }

}  // namespace

void ComputePaletteColours(PaletteRgb* out) {
  out[TransparentIndex] = {149, 34, 140};
  out[ShadowIndex] = {97, 30, 111};
  for (int b = 0; b < BaseColourCount; ++b) {
    // Group b starts at 2 + 6b, so the last one fills 206..211 and ends just before the greys.
    PaletteRgb* group = out + FirstColourIndex + ShadesPerColour * b;
    const PaletteRgb& base = BaseColours[b];
    group[0] = base;
    for (int s = 1; s < ShadesPerColour; ++s) {
      int level = ShadeLevels[s - 1];
      group[s] = {Scale(base.red, level), Scale(base.green, level), Scale(base.blue, level)};
    }
  }
  for (int k = 0; k < GreyCount; ++k) {
    // 2805 is 11 * 255, so the ramp runs from 255 through 231 down to exactly 0 at BlackIndex.
    uint8_t grey = static_cast<uint8_t>((2805 - 255 * k) / 11);
    out[FirstGreyIndex + k] = {grey, grey, grey};
  }
}

void ComputeColourCube(uint8_t* out) {
  PaletteRgb colours[PaletteColourCount];
  ComputePaletteColours(colours);
  // Per candidate and 6-bit component value, the component difference; the search then only adds.
  static uint16_t redCost[PaletteColourCount][64], greenCost[PaletteColourCount][64],
      blueCost[PaletteColourCount][64];
  for (int i = FirstColourIndex; i < PaletteColourCount; ++i)
    for (int c = 0; c < 64; ++c) {
      // Widen repeats the top two bits at the bottom, so 63 becomes 255 and full components can
      // match at no cost.
      redCost[i][c] = static_cast<uint16_t>(Distance(Widen(c), colours[i].red));
      greenCost[i][c] = static_cast<uint16_t>(Distance(Widen(c), colours[i].green));
      blueCost[i][c] = static_cast<uint16_t>(Distance(Widen(c), colours[i].blue));
    }
  for (int b = 0; b < 64; ++b)
    for (int g = 0; g < 64; ++g)
      for (int r = 0; r < 64; ++r) {
        int best = FirstColourIndex;
        int bestCost = 1 << 30;
        for (int i = FirstColourIndex; i < PaletteColourCount; ++i) {
          int cost = redCost[i][r] + greenCost[i][g] + blueCost[i][b];
          // Strictly less keeps the lowest index on ties. A cost is at most 765, so the first
          // candidate replaces the starting value.
          if (cost < bestCost) {
            bestCost = cost;
            best = i;
          }
        }
        // This layout must stay the same as in ColourCubeOffset, which reads the cells.
        out[b << 12 | g << 6 | r] = static_cast<uint8_t>(best);
      }
}
