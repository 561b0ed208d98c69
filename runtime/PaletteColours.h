#pragma once
#include <cstdint>

// The colours of the runtime palette and the rule of the colour cube, in plain C++ so that the
// resource generator computes the same cube on the host.

struct PaletteRgb {
  uint8_t red, green, blue;
};

constexpr int PaletteColourCount = 224;    // entries 224..255 of the palette are unused
constexpr int TransparentIndex = 0;
constexpr int ShadowIndex = 1;
constexpr int FirstColourIndex = 2;
constexpr int BaseColourCount = 35;
constexpr int ShadesPerColour = 6;          // the base colour, then five darker shades
constexpr int FirstGreyIndex = 212;
constexpr int GreyCount = 12;
constexpr int BlackIndex = 223;

constexpr int32_t ColourCubeSize = 64 * 64 * 64;

extern const PaletteRgb BaseColours[BaseColourCount];

// Fills out[0..223] with the palette colours: the two key colours, 35 colours in 6 shades, 12 greys.
void ComputePaletteColours(PaletteRgb* out);

// Cell of the colour cube for 8-bit components: their top 6 bits, blue slowest, red fastest.
inline int32_t ColourCubeOffset(uint8_t red, uint8_t green, uint8_t blue) {
  return (blue >> 2) << 12 | (green >> 2) << 6 | (red >> 2);
}

// Fills out[0..ColourCubeSize-1]: each cell holds the index among 2..223 nearest to the cell's
// colour by the sum of absolute component differences, the lowest index on ties.
void ComputeColourCube(uint8_t* out);
