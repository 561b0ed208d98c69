#include "runtime/Palette.h"

// Placeholder until the palette lands.
bool InitPalette() { return true; }
void DeletePalette() {}
