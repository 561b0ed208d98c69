// Rotation: exact quarter and half turns, any other angle by sampling the source around the
// centre.
#include <algorithm>
#include <cmath>
#include <utility>

#include "values/Picture.h"
#include "values/PictureRounding.h"

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double FullTurn = 2.0 * Pi;
constexpr double QuarterTurn = Pi / 2.0;
constexpr double AngleTolerance = 0.0001;

// The angle in 0..2 pi: a negative one raised by whole multiples of 256 pi first (fmod is exact,
// so a huge angle costs no loop).
double NormalisedAngle(double angle) {
  volatile double raised = angle;
  if (raised < 0.0) {
    constexpr double Raise = 256.0 * Pi;
    raised = std::fmod(static_cast<double>(raised), Raise);
    if (raised < 0.0) raised = raised + Raise;
  }
  volatile double turned = std::fmod(static_cast<double>(raised), FullTurn);
  return turned;
}

bool Near(double m, double target) { return std::fabs(m - target) < AngleTolerance; }

// A quarter turn: the result is height x width; output (x, y) takes the source pixel given by
// `source` in bottom-up coordinates.
template <class SourceOf>
void TurnQuarter(Picture& picture, SourceOf source) {
  const PictureBlock* old = picture.block;
  Picture turned;
  turned.InitSize(old->height, old->width);
  uint8_t* out = turned.block->pixels;
  for (int32_t y = 0; y < old->width; ++y)
    for (int32_t x = 0; x < old->height; ++x) {
      const auto [sx, sy] = source(x, y, old->width, old->height);
      *out++ = old->pixels[static_cast<int64_t>(sy) * old->width + sx];
    }
  picture.Release();
  picture.block = turned.block;
}

struct TurnedSize {
  int32_t width, height;
};

// Size of the bounding box of a t x u picture turned by m, per quadrant.
TurnedSize SizeTurned(int32_t t, int32_t u, double m) {
  volatile double a0 = std::atan2(static_cast<double>(u), static_cast<double>(t));
  volatile double r = std::sqrt(static_cast<double>(t) * t + static_cast<double>(u) * u);
  const int quadrant = std::min(static_cast<int>(m / QuarterTurn), 3);
  volatile double w, h;
  switch (quadrant) {
    case 0: w = r * std::cos(m - a0) + 0.4; h = r * std::sin(m + a0) + 0.4; break;
    case 1: w = 0.4 - r * std::cos(m + a0); h = r * std::sin(m - a0) + 0.4; break;
    case 2: w = 0.4 - r * std::cos(m - a0); h = 0.4 - r * std::sin(m + a0); break;
    default: w = r * std::cos(m + a0) + 0.4; h = 0.4 - r * std::sin(m - a0); break;
  }
  return {RoundClamped(w, 1, PictureMaxSide), RoundClamped(h, 1, PictureMaxSide)};
}

// Every output pixel takes the source pixel at its position turned back by m about the centres;
// d cos(atan2(dy, dx) - m) is dx cos m + dy sin m, and d sin(...) is dy cos m - dx sin m.
void TurnFree(Picture& picture, double m) {
  const PictureBlock* old = picture.block;
  const int32_t t = old->width;
  const int32_t u = old->height;
  const TurnedSize size = SizeTurned(t, u, m);
  volatile double cosine = std::cos(m);
  volatile double sine = std::sin(m);
  Picture turned;
  turned.InitSize(size.width, size.height);
  uint8_t* out = turned.block->pixels;
  for (int32_t i = 0; i < size.height; ++i) {
    const double dy = i - size.height / 2;
    for (int32_t j = 0; j < size.width; ++j) {
      const double dx = j - size.width / 2;
      volatile double column = dx * cosine + dy * sine;
      volatile double row = dy * cosine - dx * sine;
      // |dx|, |dy| <= 32768: the rounded positions are exact in int64.
      const int64_t sx = static_cast<int64_t>(RoundHalfEven(column)) + t / 2;
      const int64_t sy = static_cast<int64_t>(RoundHalfEven(row)) + u / 2;
      *out++ = sx >= 0 && sx < t && sy >= 0 && sy < u ? old->pixels[sy * t + sx] : 0;
    }
  }
  picture.Release();
  picture.block = turned.block;
}

}  // namespace

void Picture::Rotate(double angle, bool smooth, bool dither) {
  if (block == &EmptyPictureBlock || !std::isfinite(angle)) return;
  const double m = NormalisedAngle(angle);
  // A whole number of turns may land just below 2 pi by rounding (-8 pi does): no turn either.
  if (m < AngleTolerance || m > FullTurn - AngleTolerance) return;
  Unpack();
  if (Near(m, QuarterTurn)) {
    TurnQuarter(*this, [](int32_t x, int32_t y, int32_t, int32_t height) { return std::pair{y, height - 1 - x}; });
    return;
  }
  if (Near(m, Pi)) {
    MakeUnique();
    std::reverse(block->pixels, block->pixels + PixelCount(block));
    return;
  }
  if (Near(m, 3.0 * QuarterTurn)) {
    TurnQuarter(*this, [](int32_t x, int32_t y, int32_t width, int32_t) { return std::pair{width - 1 - y, x}; });
    return;
  }
  if (smooth) Resize(2 * block->width, 2 * block->height, false, false);
  TurnFree(*this, m);
  if (smooth) Resize((block->width + 1) / 2, (block->height + 1) / 2, true, dither);
}
