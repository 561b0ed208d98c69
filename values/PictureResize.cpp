// Resizing: the separable Mitchell-Netravali cubic filter (B = C = 1/3) over the 5-byte form,
// and nearest-pixel scaling.
#include <cmath>
#include <cstring>

#include "values/Memory.h"
#include "values/Picture.h"
#include "values/PictureRounding.h"

namespace {

// The two cubics meet at 1 with weight 1/18, and the second reaches 0 at 2. Between them the
// weight turns slightly negative, about -0.035 at 1.5, so weighted sums can leave 0..255.
double CubicWeight(double x) {
  const double a = std::fabs(x);
  if (a < 1.0) return (7.0 * a * a * a - 12.0 * a * a + 16.0 / 3.0) / 6.0;
  if (a < 2.0) return (-7.0 / 3.0 * a * a * a + 12.0 * a * a - 20.0 * a + 32.0 / 3.0) / 6.0;
  return 0.0;
}

// The source samples and weights of every output position along one axis: output i reads
// `count[i]` samples from `first[i]` on, with weights taps x i onward.
struct FilterTaps {
  int32_t taps;  // room per output
  int32_t* first;
  int32_t* count;
  double* weights;

  void Build(int32_t oldSize, int32_t newSize) {
    volatile double scale = static_cast<double>(newSize) / oldSize;
    volatile double inverse = 1.0 / scale;
    // When shrinking, the filter is stretched by old / new so that it covers the source samples
    // between outputs; when growing it keeps its own width. From 100 to 50 the width is 2, the
    // radius just over 4 and taps 11.
    const double width = inverse > 1.0 ? static_cast<double>(inverse) : 1.0;
    volatile double radius = 2.0 * width + 1e-7;
    // round(u + radius) + 1 - round(u - radius) <= 2 radius + 2.
    taps = static_cast<int32_t>(2.0 * radius) + 3;
    const int64_t weightBytes = static_cast<int64_t>(taps) * newSize * static_cast<int64_t>(sizeof(double));
    // Checked in 64 bits before the narrowing cast in the allocation below.
    if (weightBytes > INT32_MAX) StopOutOfMemory();
    first = static_cast<int32_t*>(AllocMemory(newSize * static_cast<int32_t>(sizeof(int32_t))));
    count = static_cast<int32_t*>(AllocMemory(newSize * static_cast<int32_t>(sizeof(int32_t))));
    weights = static_cast<double*>(AllocMemory(static_cast<int32_t>(weightBytes)));
    for (int32_t i = 0; i < newSize; ++i) {
      // Output 0 sits exactly on source sample 0. From 100 to 50, output 10 has its centre at 20
      // and reads samples 16 to 24.
      volatile double centre = i / scale;
      const double low = RoundHalfEven(centre - radius);
      const double high = RoundHalfEven(centre + radius) + 1.0;
      // Near the borders the range is cut to the samples that exist, which leaves out part of the
      // filter's weight.
      const int32_t from = low > 0.0 ? static_cast<int32_t>(low) : 0;
      const int32_t to = high < oldSize ? static_cast<int32_t>(high) : oldSize;
      double* w = weights + static_cast<int64_t>(taps) * i;
      volatile double sum = 0.0;
      for (int32_t j = from; j < to; ++j) {
        volatile double distance = (j - centre) / width;
        volatile double weight = CubicWeight(distance) / width;
        w[j - from] = weight;
        sum = sum + weight;
      }
      // Scales the weights to a sum of 1, so that a flat area keeps its value even where the range
      // was cut at a border. A sum of 0 is left alone to avoid dividing by it.
      if (sum != 0.0 && sum != 1.0)
        for (int32_t j = from; j < to; ++j) w[j - from] = w[j - from] / sum;
      first[i] = from;
      count[i] = to > from ? to - from : 0;
    }
  }

  void Free() {
    FreeMemory(first);
    FreeMemory(count);
    FreeMemory(weights);
  }
};

// Writes one output pixel from its five weighted sums. Colours next to transparency and shadow
// are lifted a little, as the covered part would darken them.
inline void StorePixel(uint8_t* out, const double* sums) {
  volatile double covered = sums[RgbaTransparency] + sums[RgbaShadow];
  double colour[3] = {sums[RgbaBlue], sums[RgbaGreen], sums[RgbaRed]};
  // Pixels almost free of cover, or almost fully covered, keep their colour. In between, a cover
  // of 128 gives a lift of 1 / 0.875, about 1.143, so 100 becomes about 114. The limit of 254
  // keeps the divisor above 0.75.
  if (covered > 0.0001 && covered < 254.0) {
    volatile double lift = 1.0 / (1.0 - covered / 1024.0);
    for (double& c : colour) c = c * lift;
  }
  for (int c = 0; c < 3; ++c) out[c] = RoundToByte(colour[c]);
  out[RgbaTransparency] = RoundToByte(sums[RgbaTransparency]);
  out[RgbaShadow] = RoundToByte(sums[RgbaShadow]);
}

// Byte values as doubles: loads from a table are cheaper than x87 integer conversions of bytes.
struct ByteValues {
  double of[256];
  ByteValues() {
    for (int i = 0; i < 256; ++i) of[i] = i;
  }
};

// Takes over the input buffer and frees it, so the caller must go on with the returned one. Both
// buffers exist at once during the pass.
uint8_t* ResampleRows(uint8_t* input, int32_t width, int32_t height, int32_t newWidth) {
  const ByteValues bytes;
  FilterTaps filter;
  filter.Build(width, newWidth);
  uint8_t* output = AllocRgbaShadow(newWidth, height);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = input + static_cast<int64_t>(y) * width * RgbaShadowPixelSize;
    uint8_t* out = output + static_cast<int64_t>(y) * newWidth * RgbaShadowPixelSize;
    for (int32_t i = 0; i < newWidth; ++i, out += RgbaShadowPixelSize) {
      double sums[RgbaShadowPixelSize] = {};
      const double* w = filter.weights + static_cast<int64_t>(filter.taps) * i;
      const uint8_t* sample = row + static_cast<int64_t>(filter.first[i]) * RgbaShadowPixelSize;
      // The five bytes are summed separately, so transparency and shadow are filtered just like
      // the colours.
      for (int32_t k = 0; k < filter.count[i]; ++k, sample += RgbaShadowPixelSize)
        for (int c = 0; c < RgbaShadowPixelSize; ++c) sums[c] += w[k] * bytes.of[sample[c]];
      StorePixel(out, sums);
    }
  }
  filter.Free();
  FreeMemory(input);
  return output;
}

// Rows are summed whole, so the pass walks memory in order.
uint8_t* ResampleColumns(uint8_t* input, int32_t width, int32_t height, int32_t newHeight) {
  const ByteValues bytes;
  FilterTaps filter;
  filter.Build(height, newHeight);
  uint8_t* output = AllocRgbaShadow(width, newHeight);
  const int64_t rowBytes = static_cast<int64_t>(width) * RgbaShadowPixelSize;
  // One running sum per byte of a row; at a width of 32768 that is 1,310,720 bytes, so the cast
  // holds.
  auto* sums = static_cast<double*>(AllocMemory(static_cast<int32_t>(rowBytes * static_cast<int64_t>(sizeof(double)))));
  for (int32_t i = 0; i < newHeight; ++i) {
    // The same sums serve each output row in turn and must start again from zero.
    std::memset(sums, 0, static_cast<size_t>(rowBytes) * sizeof(double));
    const double* w = filter.weights + static_cast<int64_t>(filter.taps) * i;
    for (int32_t k = 0; k < filter.count[i]; ++k) {
      const uint8_t* row = input + (filter.first[i] + k) * rowBytes;
      const double weight = w[k];
      for (int64_t b = 0; b < rowBytes; ++b) sums[b] += weight * bytes.of[row[b]];
    }
    uint8_t* out = output + i * rowBytes;
    for (int32_t x = 0; x < width; ++x) StorePixel(out + x * RgbaShadowPixelSize, sums + x * RgbaShadowPixelSize);
  }
  FreeMemory(sums);
  filter.Free();
  FreeMemory(input);
  return output;
}

}  // namespace

uint8_t* ResampleRgbaShadow(uint8_t* rgbaShadow, int32_t width, int32_t height, int32_t newWidth, int32_t newHeight) {
  newWidth = ClampPictureSide(newWidth);
  newHeight = ClampPictureSide(newHeight);
  // Shrinking the height first keeps the middle buffer small: 100 x 100 to 200 x 50 passes through
  // 100 x 50 instead of 200 x 100. If neither side changes, no pass runs and the input buffer
  // itself is returned.
  if (newHeight < height) {
    rgbaShadow = ResampleColumns(rgbaShadow, width, height, newHeight);
    if (newWidth != width) rgbaShadow = ResampleRows(rgbaShadow, width, newHeight, newWidth);
    return rgbaShadow;
  }
  if (newWidth != width) rgbaShadow = ResampleRows(rgbaShadow, width, height, newWidth);
  if (newHeight != height) rgbaShadow = ResampleColumns(rgbaShadow, newWidth, height, newHeight);
  return rgbaShadow;
}

namespace {

// Source index of each output index: trunc(old / new x i), at most old - 1.
int32_t* NearestSources(int32_t oldSize, int32_t newSize) {
  auto* sources = static_cast<int32_t*>(AllocMemory(newSize * static_cast<int32_t>(sizeof(int32_t))));
  volatile double ratio = static_cast<double>(oldSize) / newSize;
  for (int32_t i = 0; i < newSize; ++i) {
    volatile double position = ratio * i;
    // From 3 to 5 the ratio is 0.6 and the sources are 0, 0, 1, 1, 2. The upper limit also covers
    // a product that rounds up to the old size.
    sources[i] = TruncClamped(position, 0, oldSize - 1);
  }
  return sources;
}

}  // namespace

void Picture::Resize(int32_t width, int32_t height, bool filtered, bool dither) {
  width = ClampPictureSide(width);
  height = ClampPictureSide(height);
  Unpack();
  const int32_t oldWidth = block->width;
  const int32_t oldHeight = block->height;
  // An unchanged size skips the filter too, so the pixels are not softened and a shared block
  // stays shared.
  if (width == oldWidth && height == oldHeight) return;

  if (filtered) {
    // ResampleRgbaShadow takes over the buffer from ToRgbaShadow, so just the returned one is
    // freed below.
    uint8_t* buffer = ResampleRgbaShadow(ToRgbaShadow(), oldWidth, oldHeight, width, height);
    // The old block can go now, as its pixels live on in the buffer. FromRgbaShadow takes its size
    // from the block, so the new one must exist before that call.
    Recreate(width, height);
    FromRgbaShadow(buffer, dither);
    FreeMemory(buffer);
    return;
  }

  // Both index tables are worked out once, which leaves a single lookup per pixel in the inner
  // loop.
  int32_t* columns = NearestSources(oldWidth, width);
  int32_t* rows = NearestSources(oldHeight, height);
  Picture scaled;
  scaled.InitSize(width, height);
  uint8_t* out = scaled.block->pixels;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = block->pixels + static_cast<int64_t>(rows[y]) * oldWidth;
    for (int32_t x = 0; x < width; ++x) *out++ = row[columns[x]];
  }
  FreeMemory(columns);
  FreeMemory(rows);
  // Has to wait until the copy loop is done, since that reads the old block.
  Release();
  // The new block's count of 1 passes to this value, so scaled must not be released.
  block = scaled.block;
}
