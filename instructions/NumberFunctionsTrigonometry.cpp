#include <cmath>
#include <cstdint>

#include "instructions/NumberFunctions.h"

namespace {

// Bits of 2 / pi after the binary point, most significant first: enough for the largest
// double's exponent with 192 bits to spare.
constexpr uint32_t TwoOverPiBits[] = {
    0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561,
    0xB7246E3A, 0x424DD2E0, 0x06492EEA, 0x09D1921C, 0xFE1DEB1C, 0xB129A73E, 0xE88235F5, 0x2EBB4484,
    0xE99C7026, 0xB45F7E41, 0x3991D639, 0x835339F4, 0x9C845F8B, 0xBDF9283B, 0x1FF897FF, 0xDE05980F,
    0xEF2F118B, 0x5A0A6D1F, 0x6D367ECF, 0x27CB09B7, 0x4F463F66, 0x9E5FEA2D, 0x7527BAC7, 0xEBE5F17B,
    0x3D0739F7, 0x8A5292EA, 0x6BFB5FB1, 0x1F8D5D08, 0x56033046, 0xFC7B6BAB, 0xF0CFBC20, 0x9AF4361D,
};
constexpr int32_t TwoOverPiWords = sizeof(TwoOverPiBits) / sizeof(TwoOverPiBits[0]);
constexpr int32_t WindowWords = 6;  // 192 bits of 2 / pi per reduction
constexpr long double HalfPi = 1.570796326794896619231321691639751442L;
constexpr double QuarterPi = 0.7853981633974483;

uint32_t TableWord(int32_t index) { return index >= 0 && index < TwoOverPiWords ? TwoOverPiBits[index] : 0; }

// 32 bits of 2 / pi from bit `first` on (bit 1 is the first after the point; bits before it are 0).
uint32_t TwoOverPiAt(int32_t first) {
  int32_t zeroBased = first - 1;
  int32_t word = zeroBased >= 0 ? zeroBased / 32 : -((31 - zeroBased) / 32);
  int32_t offset = zeroBased - word * 32;
  uint32_t high = TableWord(word);
  if (offset == 0) return high;
  return high << offset | TableWord(word + 1) >> (32 - offset);
}

struct Reduction {
  int32_t quadrant;  // 0..3
  long double rest;  // in [-pi/4, pi/4]
};

// |x| = quadrant x pi/2 + rest (mod 2 pi), for a finite x. With x = m 2^k, the bits of 2 / pi
// from k - 1 on form a window W of 192 bits; m W 2^(2 - 192) is x 2 / pi mod 4 up to 2^-130.
Reduction ReduceByHalfPi(double x) {
  int exponent = 0;
  double mantissa = std::frexp(std::fabs(x), &exponent);  // in [0.5, 1)
  uint64_t m = static_cast<uint64_t>(std::ldexp(mantissa, 53));
  int32_t k = exponent - 53;
  uint32_t window[WindowWords];  // most significant first
  for (int32_t w = 0; w < WindowWords; ++w) window[w] = TwoOverPiAt(k - 1 + 32 * w);
  // The low 192 bits of m x W, little-endian words.
  uint32_t product[WindowWords] = {};
  const uint32_t mWords[2] = {static_cast<uint32_t>(m), static_cast<uint32_t>(m >> 32)};
  for (int32_t i = 0; i < 2; ++i) {
    uint64_t carry = 0;
    for (int32_t j = 0; i + j < WindowWords; ++j) {
      uint64_t sum = static_cast<uint64_t>(mWords[i]) * window[WindowWords - 1 - j] + product[i + j] + carry;
      product[i + j] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
  }
  Reduction r;
  r.quadrant = static_cast<int32_t>(product[WindowWords - 1] >> 30);
  product[WindowWords - 1] &= 0x3FFFFFFF;  // the fraction of a quadrant, 190 bits
  bool negative = (product[WindowWords - 1] & 0x20000000) != 0;
  if (negative) {  // a fraction of a half and more counts from the next quadrant down
    r.quadrant = (r.quadrant + 1) & 3;
    uint64_t borrow = 1;
    for (int32_t w = 0; w < WindowWords; ++w) {
      uint64_t negated = static_cast<uint64_t>(~product[w]) + borrow;
      product[w] = static_cast<uint32_t>(negated);
      borrow = negated >> 32;
    }
    product[WindowWords - 1] &= 0x3FFFFFFF;
  }
  long double fraction = 0;
  for (int32_t w = WindowWords - 1; w >= 0; --w)
    fraction += std::ldexp(static_cast<long double>(product[w]), 32 * w - 190);
  r.rest = (negative ? -fraction : fraction) * HalfPi;
  return r;
}

}  // namespace

double ReducedSin(double x) {
  if (!std::isfinite(x)) return x - x;
  if (std::fabs(x) <= QuarterPi) return std::sin(x);
  Reduction r = ReduceByHalfPi(x);
  long double s = (r.quadrant & 1) ? std::cos(r.rest) : std::sin(r.rest);
  if (r.quadrant & 2) s = -s;
  volatile double result = x < 0 ? -s : s;
  return result;
}

double ReducedCos(double x) {
  if (!std::isfinite(x)) return x - x;
  if (std::fabs(x) <= QuarterPi) return std::cos(x);
  Reduction r = ReduceByHalfPi(x);
  long double c = (r.quadrant & 1) ? std::sin(r.rest) : std::cos(r.rest);
  if (r.quadrant == 1 || r.quadrant == 2) c = -c;
  volatile double result = c;
  return result;
}

double ReducedTan(double x) {
  if (!std::isfinite(x)) return x - x;
  if (std::fabs(x) <= QuarterPi) return std::tan(x);
  Reduction r = ReduceByHalfPi(x);
  long double t = std::tan(r.rest);
  if (r.quadrant & 1) t = -1 / t;
  volatile double result = x < 0 ? -t : t;
  return result;
}
