#pragma once
#include <cstdint>

// A fixed picture that the host and the target test both pack: the two builds must give the
// same stream. It mixes flat areas, repeated rows, an ABAB dither, a diagonal and noise, so
// that every code kind occurs.
namespace PackFixture {

constexpr int Width = 45;
constexpr int Height = 37;
constexpr int64_t Size = Width * Height;

inline void MakePicture(uint8_t* pixels) {
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      uint8_t v;
      if (y < 8) {
        v = static_cast<uint8_t>(20 + y / 3);             // flat bands of equal rows
      } else if (y < 16) {
        v = static_cast<uint8_t>((x + y) & 1 ? 40 : 41);  // dither
      } else if (y < 24) {
        v = static_cast<uint8_t>(60 + (x + y) % 11);      // diagonal stripes
      } else if (x < 28) {
        const uint32_t cell = static_cast<uint32_t>(x * 7919 + y / 2 * 104729) * 2654435761u;
        v = static_cast<uint8_t>(cell >> 24);             // noise, rows in pairs
      } else {
        v = static_cast<uint8_t>(x < 30 + y % 9 ? 90 : 91 + (x & 3));
      }
      pixels[y * Width + x] = v;
    }
  }
}

inline uint64_t Fnv1a(const uint8_t* bytes, int64_t count) {
  uint64_t hash = 14695981039346656037ull;
  for (int64_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

// The stream of MakePicture packed with row length Width.
constexpr int64_t PackedSize = 856;
constexpr uint64_t PackedHash = 2543204104683296705ull;

}  // namespace PackFixture
