#pragma once
#include <windows.h>

#include <cstdint>

#include "screen/Compositor.h"

// The display zoom: the play area scaled into the main window's client area and centred there.

extern double ZoomFactor;

struct OutputDimensions {
  int32_t width;   // round(pixel width x zoom)
  int32_t height;
  int64_t stride;  // 8-bit output rows: width rounded up to a multiple of 4
};
extern OutputDimensions OutputSize;

// Where the output's top-left corner lies in client pixels (negative when the output is larger).
struct ClientOffset {
  int32_t x, y;
};
extern ClientOffset CentringOffset;

// The output size differs from the pixel size; it is exactly half of it (2 x 2 averaging).
extern bool ScaledOutput;
extern bool HalfSizeOutput;

// Each play-area column and row (top-down) to its output column and row; each output column to
// its play-area column; each output row (top-down) to the byte offset of its BackBuffer row.
struct ZoomLookup {
  int32_t* columnToOutput;
  int32_t* rowToOutput;
  int32_t* outputToColumn;
  int64_t* outputRowToSource;
};
extern ZoomLookup ZoomTables;

// Fills the tables for the current OutputSize and pixel size; without scaling only the flags.
void BuildZoomTables();

// The main window's client area (less the status bar) is clientWidth x clientHeight: ZoomFactor
// in steps of 1/32 (windowed) or 1/4 (full screen), at least 1/32, with 4 pixels of slack;
// OutputSize and CentringOffset; the tables when the output size changed. Returns ZoomFactor.
double LayOutPlayArea(int32_t clientWidth, int32_t clientHeight, bool fullScreen);

// The zoom that a proposed client size snaps to while the user sizes the main window.
double SnapZoom(int32_t clientWidth, int32_t clientHeight, bool fullScreen);
// The client size of that zoom: trunc(zoom x pixel size + 0.01).
int32_t SnappedClientSide(double zoom, int32_t pixels);
// WM_SIZING of the main window: the proposed window rectangle moves its dragged edges so that
// the client area (the window less the frame sizes) fits a snapped zoom. `edge` is a WMSZ code.
void SnapRectToZoom(RECT& rect, int32_t edge, int32_t frameWidth, int32_t frameHeight, bool fullScreen);

// A part of the scaled image, ready for a DIB: rows bottom-up, each `stride` bytes (a multiple
// of 4); 8-bit palette indexes, or 32-bit B, G, R, 0 in half-size mode.
struct OutputPart {
  const uint8_t* bits;
  int32_t left, top;  // output pixels from the output's top-left corner
  int32_t width, height;
  int64_t stride;
};

// Builds the output pixels that cover `changed` (play-area pixels, y down), widened by one
// play-area pixel on each side, into the output buffer; false when the part has no area.
bool BuildOutputPart(const PixelRect& changed, OutputPart& part);
