/*
 * Supplies the values of elements that are known without running any code: a table from element
 * codes to numbers, and the colour at the centre of an icon. Both return plain doubles.
 */
#include "instructions/NumberFunctions.h"

#include "runtime/Palette.h"
#include "values/Stores.h"

namespace {
constexpr double Pi = 3.141592653589793;
}

// When the code is not found, `value` is left untouched, so callers must look at the result first.
bool FindElementConstant(int32_t code, double& value) {
  switch (code) {
    case 113: case 349: value = 0; return true;
    case 98: case 117: value = Pi; return true;
    case 114: value = Pi / 4; return true;
    case 115: value = Pi / 2; return true;
    case 116: value = Pi * 3 / 4; return true;
    case 118: value = Pi * 5 / 4; return true;
    case 119: value = Pi * 3 / 2; return true;
    case 120: value = Pi * 7 / 4; return true;
    case 633: value = 2 * Pi; return true;
    case 105: value = 2.718281828459045; return true;
    case 634: value = 0.03125; return true;
    case 635: value = -1; return true;
    case 737: value = 4294967295.0; return true;
    case 350: value = 92; return true;   // right Windows key
    case 351: value = 161; return true;  // right Shift
    case 352: value = 163; return true;  // right Ctrl
    case 353: value = 165; return true;  // right Alt
    default: return false;
  }
}

double IconColourConstant(int32_t iconIndex) {
  // Rows are 32 pixels long, so row 16, column 16 is at 528.
  constexpr int32_t CentrePixel = 16 * 32 + 16;
  constexpr uint8_t NoIconIndex = 212;
  uint8_t index = NoIconIndex;
  if (IconStore.Contains(iconIndex)) {
    Icon& icon = IconStore.items[iconIndex];
    // The pixels are read only after unpacking, and through the icon's block as it is then.
    icon.Unpack();
    index = icon.block->pixels[CentrePixel];
  }
  return static_cast<uint32_t>(PaletteColourTable[index]);
}
