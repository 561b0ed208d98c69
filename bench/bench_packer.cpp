// Pixel packer throughput on a 640 x 480 picture of palette indices shaped like a game scene.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "values/PackCodec.h"

namespace {

constexpr int Width = 640;
constexpr int Height = 480;
constexpr int64_t Size = int64_t{Width} * Height;

uint8_t Picture[Size];
// Room for a stream longer than the picture, 345,602 bytes for 307,200 pixels. Compress is given
// this capacity.
uint8_t Stream[Size + Size / 8 + 2];
uint8_t Unpacked[Size];

// Sky in dithered bands, a hilly horizon over textured ground, a few round sprites and a panel.
void MakeScene() {
  uint32_t seed = 1;
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      // The two waves add up to at most 42 either way, so the horizon stays between rows 258 and
      // 342 and every column has both sky and ground.
      const int ground = 300 + static_cast<int>(30 * std::sin(x * 0.02) + 12 * std::sin(x * 0.07));
      uint8_t v;
      if (y < ground) {
        // Splits the sky above the horizon into 12 bands, numbered 0 to 11 since y is below
        // ground.
        const int band = y * 12 / ground;
        // In the last quarter of a band, every other pixel of a checkerboard takes the next band's
        // index. With ground at 300 a band is 25 rows high, and its rows 19 to 24 are dithered.
        const bool dither = (y * 12 % ground) * 4 > ground * 3 && ((x + y) & 1);
        v = static_cast<uint8_t>(60 + band + (dither ? 1 : 0));
      } else {
        seed = seed * 1103515245 + 12345;
        // The ground index rises by one every 40 rows. The generator's top four bits are zero for
        // about one pixel in 16, which gets a speckle 3 higher.
        v = static_cast<uint8_t>(120 + (y - ground) / 40 + ((seed >> 28) == 0 ? 3 : 0));
      }
      Picture[y * Width + x] = v;
    }
  }
  // Centre x, centre y and radius of each disc.
  const int sprites[][3] = {{100, 350, 30}, {320, 380, 45}, {520, 340, 25}, {450, 120, 40}};
  for (const auto& s : sprites) {
    for (int y = s[1] - s[2]; y <= s[1] + s[2]; ++y) {
      for (int x = s[0] - s[2]; x <= s[0] + s[2]; ++x) {
        const int dx = x - s[0], dy = y - s[1];
        if (x < 0 || y < 0 || x >= Width || y >= Height || dx * dx + dy * dy > s[2] * s[2]) continue;
        // Shades from 180 at the centre to 186 at the rim.
        Picture[y * Width + x] = static_cast<uint8_t>(180 + (dx * dx + dy * dy) * 6 / (s[2] * s[2]));
      }
    }
  }
  // The panel is drawn last because it covers the lowest rows of the second disc, which reaches
  // row 425. Its one-pixel frame is 212 and its inside 215.
  for (int y = 420; y < 470; ++y)
    for (int x = 20; x < 620; ++x)
      Picture[y * Width + x] = static_cast<uint8_t>(y == 420 || y == 469 || x == 20 || x == 619 ? 212 : 215);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
  MakeScene();
  int64_t packed = 0;
  int packs = 0;
  const auto packStart = std::chrono::steady_clock::now();
  // Testing the time after the work guarantees at least one run, so packed is set and the later
  // divisions have a nonzero count.
  do {
    packed = PackCodec::Compress(Stream, sizeof Stream, Picture, Size, Width);
    ++packs;
  } while (Seconds(packStart) < 1.0);
  const double packTime = Seconds(packStart);

  int unpacks = 0;
  bool ok = true;
  const auto unpackStart = std::chrono::steady_clock::now();
  do {
    // Decompress stands left of && so that it still runs after a failure; otherwise later passes
    // would time nothing. One failure keeps ok false.
    ok = PackCodec::Decompress(Unpacked, Size, Stream, packed, Width) && ok;
    ++unpacks;
  } while (Seconds(unpackStart) < 1.0);
  const double unpackTime = Seconds(unpackStart);
  // Compares only the last output, after the clock has been read, so the check does not slow the
  // measured rate.
  ok = ok && std::memcmp(Unpacked, Picture, sizeof Picture) == 0;

  // Both rates count unpacked picture bytes, 0.3072 MB per run, whatever size the stream has.
  const double megabytes = Size / 1e6;
  std::printf("packer: %dx%d picture, %lld bytes packed to %lld (%.1f%%)%s\n", Width, Height,
              static_cast<long long>(Size), static_cast<long long>(packed), 100.0 * packed / Size,
              ok ? "" : ", ROUND TRIP FAILED");
  std::printf("packer: pack   %8.1f MB/s (%d runs)\n", megabytes * packs / packTime, packs);
  std::printf("packer: unpack %8.1f MB/s (%d runs)\n", megabytes * unpacks / unpackTime, unpacks);
  return ok ? 0 : 1;
}
