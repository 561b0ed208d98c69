/*
 * Decodes a sprite file into a SpriteConstant. The fixed header is read and range-checked first,
 * since those limits keep the later size arithmetic and the allocation within bounds. Then the
 * palette becomes a translation table, the pixels are unpacked or copied into one buffer, and that
 * buffer is cut into pictures while each pixel is translated. The sprite is written only after the
 * last check, so a failed call leaves it unchanged.
 */
#include "tools/kalprog/SpriteFiles.h"

#include <cstring>

#include "tools/kalprog/IconFiles.h"
#include "tools/kalprog/LittleEndian.h"
#include "values/PackCodec.h"

namespace {

constexpr int64_t HeaderSize = 40;
constexpr int64_t MaxPixels = int64_t{1} << 26;  // the program tool's limit of one sprite
constexpr uint8_t UnusedColourIndex = 223;

struct Range {
  const char* name;
  int64_t value, low, high;
};

// Both bounds are inclusive; the first value outside its range sets the message.
bool InRanges(const Range* ranges, int count, std::string& error) {
  for (int i = 0; i < count; i++)
    if (ranges[i].value < ranges[i].low || ranges[i].value > ranges[i].high) {
      error = std::string(ranges[i].name) + " " + std::to_string(ranges[i].value) + " is not from " +
              std::to_string(ranges[i].low) + " to " + std::to_string(ranges[i].high);
      return false;
    }
  return true;
}

}  // namespace

bool DecodeSpriteFile(const std::vector<uint8_t>& bytes, SpriteConstant& sprite, std::string& error) {
  const int64_t size = static_cast<int64_t>(bytes.size());
  const uint8_t* data = bytes.data();
  if (size < HeaderSize || std::memcmp(data, "KSPR", 4) != 0) {
    error = "not a sprite file";
    return false;
  }
  const int32_t phases = GetInt32(data + 4), directions = GetInt32(data + 8), resting = GetInt32(data + 12);
  const int32_t width = GetUint16(data + 16), height = GetUint16(data + 18);
  const int32_t delay = GetInt32(data + 20), layer = GetInt32(data + 24);
  const uint64_t steps = GetUint64(data + 28);
  const int16_t colours = static_cast<int16_t>(GetUint16(data + 36));
  const int16_t packing = static_cast<int16_t>(GetUint16(data + 38));
  double stepsValue;
  std::memcpy(&stepsValue, &steps, sizeof stepsValue);
  // The layer is absent because any 32-bit value is taken. Packing may be zero or negative, and
  // each such value means plain pixels.
  const Range ranges[] = {
      {"phases", phases, 1, 2048},      {"directions", directions, 1, 1024}, {"resting phases", resting, 1, 1024},
      {"width", width, 1, 32768},       {"height", height, 1, 32768},        {"phase delay", delay, 0, 3600000},
      {"palette colours", colours, 10, 256}, {"packing", packing, INT16_MIN, 1},
  };
  if (!InRanges(ranges, sizeof ranges / sizeof ranges[0], error)) return false;
  // Both the resting phases and the remaining ones are limited to 1024: 2048 phases pass only with
  // exactly 1024 resting.
  if (resting > phases || phases - resting > 1024) {
    error = "resting phases " + std::to_string(resting) + " do not fit " + std::to_string(phases) + " phases";
    return false;
  }
  // Written as a negated range so that a NaN, for which both comparisons are false, is refused
  // too.
  if (!(stepsValue >= 0 && stepsValue <= 1000000)) {
    error = "steps per tile are not from 0 to 1000000";
    return false;
  }
  const int64_t pixelsPerPicture = static_cast<int64_t>(width) * height;
  const int64_t pictures = static_cast<int64_t>(phases) * directions;
  // The ranges above hold this product to 2^21 pictures of 2^30 pixels, or 2^51, so it cannot
  // overflow 64 bits. The test must stand before the pixel buffer is allocated.
  if (pictures * pixelsPerPicture > MaxPixels) {
    error = "a sprite holds at most " + std::to_string(MaxPixels) + " pixels";
    return false;
  }
  // Each palette entry takes 4 bytes: 256 colours end at 40 + 1024 = 1064.
  const int64_t paletteEnd = HeaderSize + 4 * int64_t{colours};
  if (size < paletteEnd) {
    error = "the palette runs past the end of the file";
    return false;
  }
  uint8_t translation[256];
  // Every index gets an entry, so a pixel beyond the palette still translates: with 10 colours,
  // pixel 200 becomes 223.
  for (int32_t k = 0; k < 256; k++) translation[k] = UnusedColourIndex;
  for (int32_t k = 0; k < colours; k++) translation[k] = PaletteIndexOfQuad(data + HeaderSize + 4 * k);
  // These two reserved entries must be set after the loop, which has just filled them from the
  // palette.
  translation[0] = 0;
  if (colours >= 224) translation[1] = 1;

  const int64_t total = pictures * pixelsPerPicture;
  std::vector<uint8_t> pixels(static_cast<size_t>(total));
  if (packing == 1) {
    // The packed data starts with its own 4-byte length. With no room for that word the count
    // becomes -1 and fails the next test.
    const int64_t count = size >= paletteEnd + 4 ? GetInt32(data + paletteEnd) : -1;
    if (count < 1 || count > size - paletteEnd - 4) {
      error = "the packed pixels run past the end of the file";
      return false;
    }
    if (!PackCodec::Decompress(pixels.data(), total, data + paletteEnd + 4, count, width)) {
      error = "the packed pixels are damaged";
      return false;
    }
  } else {
    if (total > size - paletteEnd) {
      error = "the pixels run past the end of the file";
      return false;
    }
    // Plain pixels need `total` bytes; anything after them in the file is ignored.
    std::memcpy(pixels.data(), data + paletteEnd, static_cast<size_t>(total));
  }
  sprite.phases = phases;
  sprite.directions = directions;
  sprite.restingPhases = resting;
  sprite.width = width;
  sprite.height = height;
  sprite.phaseDelay = delay;
  sprite.layer = layer;
  sprite.stepsPerTile = steps;
  sprite.pictures.assign(static_cast<size_t>(pictures), {});
  // The pictures lie one after another in the buffer, so picture k starts at k * pixelsPerPicture:
  // with 32 by 32 pixels, picture 3 starts at 3072.
  for (int64_t k = 0; k < pictures; k++) {
    std::vector<uint8_t>& picture = sprite.pictures[static_cast<size_t>(k)];
    picture.resize(static_cast<size_t>(pixelsPerPicture));
    const uint8_t* from = pixels.data() + k * pixelsPerPicture;
    for (int64_t i = 0; i < pixelsPerPicture; i++) picture[static_cast<size_t>(i)] = translation[from[i]];
  }
  return true;
}
