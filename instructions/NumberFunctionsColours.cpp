/*
 * Computes colour numbers, either by picking a lighter or darker entry from a palette colour's
 * group or by packing four channel bytes into one value.
 */
#include "instructions/NumberFunctions.h"
#include "runtime/Code.h"
#include "runtime/Operands.h"
#include "runtime/Palette.h"

// Shades of a colour's group at levels 1 .. n - 1, the brightest at n - 1; level 0 is black.
double ShadeColour(uint8_t paletteIndex, double level) {
  int32_t p = paletteIndex < FirstColourIndex ? BlackIndex : paletteIndex;
  int32_t base = FirstColourIndex + ShadesPerColour * ((p - FirstColourIndex) / ShadesPerColour);
  int32_t n = ShadesPerColour + 1;
  if (base >= FirstGreyIndex) {
    base = FirstGreyIndex;
    n = GreyCount;
  }
  volatile double scaled = level * (n - 1);
  // Level 1 gives step n - 1 and so the entry at `base`; smaller steps lie further up the table.
  // Levels above 1 are held at that brightest entry.
  int32_t step = RoundToInt(scaled);
  if (step < 0) return 0;
  if (step >= n) step = n - 1;
  if (step == 0) return 0;
  return static_cast<uint32_t>(PaletteColourTable[base + n - 1 - step]);
}

// Alpha is stored inverted: red 255, green 128, blue 0, alpha 255 gives 0x000080FF, or 33023.
uint32_t SynthColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  return static_cast<uint32_t>(255 - alpha) << 24 | static_cast<uint32_t>(blue) << 16 |
         static_cast<uint32_t>(green) << 8 | red;
}

double ColourShadeNumber() {
  uint8_t index = EvalPaletteIndex();
  double level = RunNumber();
  return ShadeColour(index, level);
}

double SynthColourNumber() {
  uint8_t red = EvalColourByte();
  uint8_t green = EvalColourByte();
  uint8_t blue = EvalColourByte();
  uint8_t alpha = EvalColourByte();
  return SynthColour(red, green, blue, alpha);
}
