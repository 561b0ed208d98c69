/*
 * Scales the play area into the main window. LayOutPlayArea derives zoom, output size and centring
 * offset from the client size, and calls BuildZoomTables when the output size changes.
 * BuildOutputPart then uses those tables to turn a changed rectangle of BackBuffer into scaled
 * rows in one shared output buffer, so the tables must be built before it is called. SnapZoom,
 * SnappedClientSide and SnapRectToZoom work out a proposed window rectangle during sizing and
 * leave the zoom state alone.
 */
#include "screen/DisplayZoom.h"

#include <cmath>

#include "runtime/Palette.h"
#include "values/Memory.h"

double ZoomFactor = 1.0;
OutputDimensions OutputSize = {};
ClientOffset CentringOffset = {};
bool ScaledOutput = false;
bool HalfSizeOutput = false;
ZoomLookup ZoomTables = {};

namespace {

constexpr double WindowedSteps = 32;
constexpr double FullScreenSteps = 4;
constexpr double SmallestZoom = 1.0 / 32;
constexpr int32_t ZoomSlack = 4;

uint8_t* OutputBuffer = nullptr;
int64_t OutputBufferBytes = 0;

// Each allocation of the tables and of the output buffer holds at most INT32_MAX bytes.
template <class T>
T* Resized(T* table, int64_t entries) {
  // The product is formed in 64 bits, so the limit is tested on the true size before it is
  // narrowed for ReallocMemory.
  const int64_t bytes = entries * static_cast<int64_t>(sizeof(T));
  if (bytes > INT32_MAX) StopOutOfMemory();
  return static_cast<T*>(ReallocMemory(table, static_cast<int32_t>(bytes)));
}

int32_t Truncated(double value) { return static_cast<int32_t>(value); }

double Steps(bool fullScreen) { return fullScreen ? FullScreenSteps : WindowedSteps; }

}  // namespace

void BuildZoomTables() {
  const int32_t pixelWidth = PlayAreaSize.pixelWidth, pixelHeight = PlayAreaSize.pixelHeight;
  // At equal sizes the tables stay as they were; BuildOutputPart tests this flag before it touches
  // them.
  ScaledOutput = OutputSize.width != pixelWidth || OutputSize.height != pixelHeight;
  // An odd pixel size can never match: 2 x 320 is 640, but nothing doubled gives 641.
  HalfSizeOutput = OutputSize.width * 2LL == pixelWidth && OutputSize.height * 2LL == pixelHeight;
  if (!ScaledOutput) return;

  // Half-size output takes 4 bytes per pixel instead of 1. The buffer is sized for the whole
  // output, so every part fits, a part being no wider or higher than that.
  const int64_t bytes = OutputSize.height * OutputSize.stride * (HalfSizeOutput ? 4 : 1);
  // The buffer only grows; a smaller output keeps the larger block.
  if (bytes > OutputBufferBytes) {
    OutputBuffer = Resized(OutputBuffer, bytes);
    OutputBufferBytes = bytes;
  }
  ZoomTables.columnToOutput = Resized(ZoomTables.columnToOutput, pixelWidth);
  ZoomTables.rowToOutput = Resized(ZoomTables.rowToOutput, pixelHeight);
  ZoomTables.outputToColumn = Resized(ZoomTables.outputToColumn, OutputSize.width);
  ZoomTables.outputRowToSource = Resized(ZoomTables.outputRowToSource, OutputSize.height);

  const double zoom = ZoomFactor;
  for (int32_t i = 0; i < pixelWidth; ++i) {
    const int32_t column = Truncated(i * zoom);
    // The output width is rounded, so the last columns can land past its end. 33 columns at zoom
    // 0.25 give width 8; column 32 maps to 8 and is held at 7.
    ZoomTables.columnToOutput[i] = column < OutputSize.width - 1 ? column : OutputSize.width - 1;
  }
  for (int32_t i = 0; i < pixelHeight; ++i) {
    const int32_t row = Truncated(i * zoom);
    ZoomTables.rowToOutput[i] = row < OutputSize.height - 1 ? row : OutputSize.height - 1;
  }
  for (int32_t j = 0; j < OutputSize.width; ++j) {
    // volatile makes the quotient a stored double before it is truncated, so extra register
    // precision cannot shift a column.
    volatile double source = j / zoom;
    const int32_t column = Truncated(source);
    ZoomTables.outputToColumn[j] = column < pixelWidth - 1 ? column : pixelWidth - 1;
  }
  for (int32_t j = 0; j < OutputSize.height; ++j) {
    volatile double source = j / zoom;
    int32_t row = Truncated(source);
    if (row > pixelHeight - 1) row = pixelHeight - 1;
    // Output rows count from the top, BackBuffer rows from the bottom. With 480 rows and a stride
    // of 640, output row 0 reads from offset 479 x 640 = 306560.
    ZoomTables.outputRowToSource[j] = (pixelHeight - 1 - row) * PlayAreaSize.stride;
  }
}

double LayOutPlayArea(int32_t clientWidth, int32_t clientHeight, bool fullScreen) {
  if (PlayAreaSize.pixelWidth <= 0) return ZoomFactor;
  // The slack keeps a slightly small client at the higher step: 637 pixels for a width of 640 give
  // 641 / 640, hence zoom 1, where 637 / 640 would fall to 31/32.
  volatile double across = (clientWidth + ZoomSlack) / static_cast<double>(PlayAreaSize.pixelWidth);
  volatile double down = (clientHeight + ZoomSlack) / static_cast<double>(PlayAreaSize.pixelHeight);
  const double steps = Steps(fullScreen);
  // The smaller ratio lets both sides fit, and floor takes the step below it. A 1024 x 768 full
  // screen with a 640 x 480 play area has ratio 1.606, times 4 is 6.4, so the zoom is 1.5.
  volatile double zoom = std::floor((across < down ? across : down) * steps) / steps;
  if (zoom < SmallestZoom) zoom = SmallestZoom;
  ZoomFactor = zoom;

  const OutputDimensions old = OutputSize;
  OutputSize.width = static_cast<int32_t>(std::lround(PlayAreaSize.pixelWidth * ZoomFactor));
  OutputSize.height = static_cast<int32_t>(std::lround(PlayAreaSize.pixelHeight * ZoomFactor));
  OutputSize.stride = (OutputSize.width + 3LL) & ~3LL;
  CentringOffset = {(clientWidth - OutputSize.width) / 2, (clientHeight - OutputSize.height) / 2};
  if (OutputSize.width != old.width || OutputSize.height != old.height) BuildZoomTables();
  return ZoomFactor;
}

double SnapZoom(int32_t clientWidth, int32_t clientHeight, bool fullScreen) {
  // Sizing uses the mean of both ratios, so dragging either side changes the zoom. The play area
  // must not be empty; SnapRectToZoom tests that first.
  volatile double zoom = (clientHeight / static_cast<double>(PlayAreaSize.pixelHeight) +
                          clientWidth / static_cast<double>(PlayAreaSize.pixelWidth)) / 2;
  const double steps = Steps(fullScreen);
  // Adding 0.5 rounds to the nearest step, unlike the floor in LayOutPlayArea: 1.046875 x 32 is
  // 33.5, which becomes 34/32.
  volatile double snapped = std::floor(zoom * steps + 0.5) / steps;
  return snapped < SmallestZoom ? SmallestZoom : snapped;
}

int32_t SnappedClientSide(double zoom, int32_t pixels) {
  volatile double side = zoom * pixels + 0.01;
  return Truncated(side);
}

void SnapRectToZoom(RECT& rect, int32_t edge, int32_t frameWidth, int32_t frameHeight, bool fullScreen) {
  if (PlayAreaSize.pixelWidth <= 0) return;
  const int32_t clientWidth = rect.right - rect.left - frameWidth;
  const int32_t clientHeight = rect.bottom - rect.top - frameHeight;
  const double zoom = SnapZoom(clientWidth, clientHeight, fullScreen);
  const int32_t dx = SnappedClientSide(zoom, PlayAreaSize.pixelWidth) - clientWidth;
  const int32_t dy = SnappedClientSide(zoom, PlayAreaSize.pixelHeight) - clientHeight;
  // Width and height both change whichever edge is dragged, to keep the proportions. Dragging the
  // bottom also moves the right edge, dragging the top the left one; an unknown code leaves the
  // rectangle as it was.
  switch (edge) {
    case WMSZ_RIGHT: case WMSZ_TOPRIGHT: case WMSZ_BOTTOM: case WMSZ_BOTTOMRIGHT: rect.right += dx; break;
    case WMSZ_LEFT: case WMSZ_TOP: case WMSZ_TOPLEFT: case WMSZ_BOTTOMLEFT: rect.left -= dx; break;
    default: return;
  }
  switch (edge) {
    case WMSZ_RIGHT: case WMSZ_BOTTOM: case WMSZ_BOTTOMLEFT: case WMSZ_BOTTOMRIGHT: rect.bottom += dy; break;
    // The codes left here are top, top left, top right and left, so dragging the left edge moves
    // the top.
    default: rect.top -= dy; break;
  }
}

bool BuildOutputPart(const PixelRect& changed, OutputPart& part) {
  if (!ScaledOutput || !OutputBuffer) return false;
  const int32_t pixelWidth = PlayAreaSize.pixelWidth, pixelHeight = PlayAreaSize.pixelHeight;
  const int32_t left = changed.left - 1 > 0 ? changed.left - 1 : 0;
  const int32_t top = changed.top - 1 > 0 ? changed.top - 1 : 0;
  const int32_t right = changed.right + 1 < pixelWidth ? changed.right + 1 : pixelWidth;
  const int32_t bottom = changed.bottom + 1 < pixelHeight ? changed.bottom + 1 : pixelHeight;
  if (left >= pixelWidth || top >= pixelHeight) return false;
  const int32_t outLeft = ZoomTables.columnToOutput[left];
  const int32_t outTop = ZoomTables.rowToOutput[top];
  // The right bound is exclusive, and the table ends at width - 1. Near the play area's edge the
  // full output width is taken, or the last output column would be left out.
  const int32_t outRight = right >= pixelWidth - 1 ? OutputSize.width : ZoomTables.columnToOutput[right];
  const int32_t outBottom = bottom >= pixelHeight - 1 ? OutputSize.height : ZoomTables.rowToOutput[bottom];
  // At small zooms several columns share one output pixel: at 1/32, columns 9 and 12 both map to
  // 0, so no part results.
  if (outRight <= outLeft || outBottom <= outTop) return false;

  part.left = outLeft;
  part.top = outTop;
  part.width = outRight - outLeft;
  part.height = outBottom - outTop;
  part.stride = HalfSizeOutput ? part.width * 4LL : (part.width + 3LL) & ~3LL;
  // The part borrows the shared buffer; the next call overwrites its pixels.
  part.bits = OutputBuffer;
  const int32_t* columns = ZoomTables.outputToColumn + outLeft;
  for (int32_t k = 0; k < part.height; ++k) {
    // The first row written is the lowest of the part, as a bottom-up DIB expects.
    const uint8_t* source = BackBuffer + ZoomTables.outputRowToSource[outBottom - 1 - k];
    uint8_t* dest = OutputBuffer + k * part.stride;
    if (!HalfSizeOutput) {
      for (int32_t j = 0; j < part.width; ++j) dest[j] = source[columns[j]];
      continue;
    }
    // BackBuffer is stored bottom-up, so the row below on screen lies one stride earlier. At zoom
    // 0.5 output row j starts at source row 2j, and its partner 2j + 1 still exists because the
    // height is even.
    const uint8_t* below = source - PlayAreaSize.stride;
    for (int32_t j = 0; j < part.width; ++j) {
      const int32_t column = columns[j];
      const RGBQUAD& a = RuntimePalette.colours[source[column]];
      const RGBQUAD& b = RuntimePalette.colours[source[column + 1]];
      const RGBQUAD& c = RuntimePalette.colours[below[column]];
      const RGBQUAD& d = RuntimePalette.colours[below[column + 1]];
      // The bytes are added as int, so a sum of up to 1020 does not wrap; the shift divides by 4
      // and rounds down.
      dest[4 * j] = static_cast<uint8_t>((a.rgbBlue + b.rgbBlue + c.rgbBlue + d.rgbBlue) >> 2);
      dest[4 * j + 1] = static_cast<uint8_t>((a.rgbGreen + b.rgbGreen + c.rgbGreen + d.rgbGreen) >> 2);
      dest[4 * j + 2] = static_cast<uint8_t>((a.rgbRed + b.rgbRed + c.rgbRed + d.rgbRed) >> 2);
      dest[4 * j + 3] = 0;
    }
  }
  return true;
}
