#pragma once
#include <windows.h>

#include <cstdint>

#include "runtime/PaletteColours.h"

// The runtime palette of all 8-bit images: 0 transparent, 1 shadow, 2..211 35 colours in 6
// shades, 212..223 greys; true colours reach it through the colour cube.

struct PaletteBitmapInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colours[256];
};

constexpr int ColourCubeResourceId = 54;
constexpr int FactorialCount = 172;

extern PaletteBitmapInfo RuntimePalette;   // a 32 x 32 8-bit image header with the palette
extern HPALETTE PaletteHandle;
extern int32_t PaletteColourTable[256];    // colour number of each index; 0 and 1 the key codes
extern uint8_t ShadeTable[256];            // index one shade darker
extern double FactorialTable[FactorialCount];  // k! for k >= 1, entry 0 is 0
extern uint8_t PaletteTranslation[256];    // imported palette index -> runtime index
extern uint8_t ColourCube[ColourCubeSize]; // 6-bit RGB -> palette index

// Palette index of a true colour.
inline uint8_t ColourCubeIndex(uint8_t red, uint8_t green, uint8_t blue) {
  return ColourCube[ColourCubeOffset(red, green, blue)];
}

// Start-up: builds the runtime palette, unpacks the colour cube from the resource "LOADER" and
// builds the tables derived from the palette. False when the resource is missing.
bool InitPalette();

// Deletes the palette handle; harmless when it was never made.
void DeletePalette();

// Fills PaletteTranslation from the colour table of an imported bitmap. The count is the
// colours-used field, or 2^bit count when that is 0; a count outside 1..256 changes nothing.
// Entries from the count on become black.
void BuildPaletteTranslation(const BITMAPINFO* info);
