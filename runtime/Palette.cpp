/*
 * Builds the 224-colour palette at start-up and derives the lookup tables from it. InitPalette
 * computes the colours into a local array and hands it to the builders, which fill the globals;
 * the colour cube alone comes from a resource. BuildPaletteTranslation maps an imported colour
 * table onto the palette, so it needs RuntimePalette and ColourCube filled first.
 */
#include "runtime/Palette.h"

#include "runtime/LoaderStream.h"
#include "runtime/Startup.h"

PaletteBitmapInfo RuntimePalette;
HPALETTE PaletteHandle = nullptr;
int32_t PaletteColourTable[256];
uint8_t ShadeTable[256];
double FactorialTable[FactorialCount];
uint8_t PaletteTranslation[256];
uint8_t ColourCube[ColourCubeSize];

namespace {

// Both codes have bits above the low 24, so no packed red, green and blue value can equal them.
constexpr int32_t TransparentColourNumber = static_cast<int32_t>(0xFF000000u);
constexpr int32_t ShadowColourNumber = 0x70000000;

void BuildRuntimePalette(const PaletteRgb* colours) {
  BITMAPINFOHEADER& h = RuntimePalette.header;
  // Zeroing leaves biClrUsed at 0, which at 8 bits per pixel means a full table of 256 entries,
  // the length of the array.
  h = {};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = 32;
  h.biHeight = 32;
  h.biPlanes = 1;
  h.biBitCount = 8;
  h.biCompression = BI_RGB;
  h.biClrImportant = PaletteColourCount;
  for (int i = 0; i < 256; ++i) {
    RGBQUAD& q = RuntimePalette.colours[i];
    q = {};
    if (i < PaletteColourCount) {
      q.rgbRed = colours[i].red;
      q.rgbGreen = colours[i].green;
      q.rgbBlue = colours[i].blue;
    }
  }
}

bool LoadColourCube() {
  HRSRC found = FindResourceA(ModuleHandle, MAKEINTRESOURCEA(ColourCubeResourceId), "LOADER");
  if (!found) return false;
  HGLOBAL loaded = LoadResource(ModuleHandle, found);
  if (!loaded) return false;
  const uint8_t* data = static_cast<const uint8_t*>(LockResource(loaded));
  DWORD size = SizeofResource(ModuleHandle, found);
  // A resource shorter than its header holds an empty stream.
  if (!data || size < static_cast<DWORD>(LoaderHeaderSize)) return true;
  UnpackLoader(ColourCube, ColourCubeSize, data + LoaderHeaderSize,
               static_cast<int64_t>(size) - LoaderHeaderSize);
  return true;
}

// LOGPALETTE with room for the whole palette.
struct RuntimeLogPalette {
  WORD version;
  WORD count;
  PALETTEENTRY entries[PaletteColourCount];
};

void CreatePaletteHandle(const PaletteRgb* colours) {
  RuntimeLogPalette log;
  log.version = 0x300;
  log.count = PaletteColourCount;
  for (int i = 0; i < PaletteColourCount; ++i)
    log.entries[i] = {colours[i].red, colours[i].green, colours[i].blue, 0};
  // The cast relies on the fields having the types and order of LOGPALETTE.
  PaletteHandle = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&log));
}

void BuildColourTable(const PaletteRgb* colours) {
  for (int i = 0; i < 256; ++i)
    PaletteColourTable[i] =
        i < PaletteColourCount ? colours[i].red | colours[i].green << 8 | colours[i].blue << 16 : 0;
  // This must follow the loop, which gave both key indices ordinary colour numbers.
  PaletteColourTable[TransparentIndex] = TransparentColourNumber;
  PaletteColourTable[ShadowIndex] = ShadowColourNumber;
}

void BuildFactorialTable() {
  FactorialTable[0] = 0.0;
  // Volatile stores each product as a double, so no extra precision carries into the next step.
  // The table ends at 171!, the largest factorial a double can hold.
  volatile double product = 1.0;
  for (int k = 1; k < FactorialCount; ++k) {
    product = product * k;
    FactorialTable[k] = product;
  }
}

void BuildShadeTable() {
  // Whatever the loops below skip stays black: the key indices, the darkest shade of each colour,
  // 222, 223 and the unused entries. So 2 gives 3 and 6 gives 7, but 7 gives 223.
  for (int i = 0; i < 256; ++i) ShadeTable[i] = BlackIndex;
  for (int i = FirstColourIndex; i < FirstGreyIndex; ++i)
    if ((i - FirstColourIndex) % ShadesPerColour != ShadesPerColour - 1)
      ShadeTable[i] = static_cast<uint8_t>(i + 1);
  // Greys darken two steps at a time: 212 gives 214, and 221 gives 223.
  for (int i = FirstGreyIndex; i < BlackIndex - 1; ++i) ShadeTable[i] = static_cast<uint8_t>(i + 2);
}

}  // namespace

bool InitPalette() {
  PaletteRgb colours[PaletteColourCount];
  ComputePaletteColours(colours);
  BuildRuntimePalette(colours);
  if (!LoadColourCube()) return false;
  CreatePaletteHandle(colours);
  BuildColourTable(colours);
  BuildFactorialTable();
  BuildShadeTable();
  return true;
}

void DeletePalette() {
  if (!PaletteHandle) return;
  DeleteObject(PaletteHandle);
  PaletteHandle = nullptr;
}

void BuildPaletteTranslation(const BITMAPINFO* info) {
  const BITMAPINFOHEADER& h = info->bmiHeader;
  uint64_t count = h.biClrUsed;
  // Beyond 8 bits per pixel the count exceeds 256 anyway.
  if (count == 0) count = h.biBitCount <= 8 ? uint64_t{1} << h.biBitCount : 0;
  if (count < 1 || count > 256) return;
  const RGBQUAD& transparent = RuntimePalette.colours[TransparentIndex];
  const RGBQUAD& shadow = RuntimePalette.colours[ShadowIndex];
  auto same = [](const RGBQUAD& a, const RGBQUAD& b) {
    return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed &&
           a.rgbReserved == b.rgbReserved;
  };
  for (uint32_t i = 0; i < 256; ++i) {
    if (i >= count) {
      PaletteTranslation[i] = BlackIndex;
      continue;
    }
    const RGBQUAD& q = info->bmiColors[i];
    // Key colours need an exact match, reserved byte included, before the cube is asked, since
    // ComputeColourCube picks no index below 2.
    if (same(q, transparent)) PaletteTranslation[i] = TransparentIndex;
    else if (same(q, shadow)) PaletteTranslation[i] = ShadowIndex;
    else PaletteTranslation[i] = ColourCubeIndex(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
}
