/*
 * Turns the bytes of ICO and BMP files into palette indexes. DecodeIconFile chooses the reader by
 * the first bytes; the reader checks the sizes in the headers against the file's length before it
 * reads the colour table and pixels, and PaletteIndexOfQuad maps the colours. Rows come out with
 * the bottom row first, as bitmaps normally store them. Failure returns false with a message in
 * `error`, and a picture may then be partly filled.
 */
#include "tools/kalprog/IconFiles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/PaletteColours.h"
#include "tools/kalprog/LittleEndian.h"

namespace {

// Sizes in bytes of the ICO and BMP structures. With at most 255 entries an ICO directory ends by
// byte 4086, which `int32_t` holds easily.
constexpr int32_t IcoHeadSize = 6;
constexpr int32_t IcoEntrySize = 16;
constexpr int32_t MaxIcoEntries = 255;
constexpr int32_t BmpFileHeaderSize = 14;
constexpr int32_t BitmapHeaderSize = 40;
constexpr uint32_t CompressionNone = 0;
constexpr uint32_t CompressionBitfields = 3;

std::string Size(int64_t width, int64_t height) { return std::to_string(width) + " x " + std::to_string(height); }

}  // namespace

// Takes blue, green, red and a fourth byte, the order of a bitmap's colour table. The lookup
// tables are computed on the first call and kept for all later ones.
uint8_t PaletteIndexOfQuad(const uint8_t* quad) {
  static const std::vector<uint8_t> cube = [] {
    std::vector<uint8_t> cells(ColourCubeSize);
    ComputeColourCube(cells.data());
    return cells;
  }();
  static const auto keys = [] {
    PaletteRgb colours[PaletteColourCount];
    ComputePaletteColours(colours);
    return std::array<PaletteRgb, 2>{colours[TransparentIndex], colours[ShadowIndex]};
  }();
  const uint8_t blue = quad[0], green = quad[1], red = quad[2];
  // `keys` has two elements but is indexed by the palette constants, which works only while
  // TransparentIndex is 0 and ShadowIndex is 1. A key colour must match exactly and have a fourth
  // byte of 0; everything else goes through the cube.
  for (int k : {TransparentIndex, ShadowIndex})
    if (quad[3] == 0 && keys[k].blue == blue && keys[k].green == green && keys[k].red == red)
      return static_cast<uint8_t>(k);
  return cube[ColourCubeOffset(red, green, blue)];
}

namespace {

// Colour table of n entries of 4 bytes to palette indexes.
std::vector<uint8_t> TranslateColourTable(const uint8_t* table, int32_t n) {
  std::vector<uint8_t> indexes(n);
  for (int32_t i = 0; i < n; i++) indexes[i] = PaletteIndexOfQuad(table + 4 * i);
  return indexes;
}

// Entry `x` of a row of 1-, 4- or 8-bit indexes, the leftmost pixel in the high bits.
uint8_t IndexInRow(const uint8_t* row, int32_t bits, int32_t x) {
  const int32_t perByte = 8 / bits;
  // With 4 bits, pixel 0 is shifted by 4 and pixel 1 by 0. With 1 bit, pixel 10 is in byte 1 with
  // a shift of 8 - 3 = 5. The formula needs a depth that divides 8.
  const int32_t shift = 8 - bits * (x % perByte + 1);
  return static_cast<uint8_t>(row[x / perByte] >> shift & ((1 << bits) - 1));
}

// The directory entry the engine chooses among those of one size: the last 256-colour one,
// otherwise the first 16-colour one; -1 when there is none.
int32_t ChooseIcoEntry(const uint8_t* directory, int32_t count, uint8_t side) {
  int32_t chosen = -1;
  for (int32_t i = 0; i < count; i++) {
    const uint8_t* entry = directory + i * IcoEntrySize;
    if (entry[0] != side || entry[1] != side) continue;
    // A colour count of 0 stands for 256. Such an entry replaces any earlier choice, a 16-colour
    // one only fills an empty one: counts 16, 0, 16, 0 choose entries 0, 1, 1 and finally 3.
    if (entry[2] == 0 || (entry[2] == 16 && chosen < 0)) chosen = i;
  }
  return chosen;
}

// Reads the 6-byte head unchecked; DecodeIconFile has made sure that it is there.
bool DecodeIco(const std::vector<uint8_t>& bytes, IconPixels& pixels, std::string& error) {
  const int64_t size = static_cast<int64_t>(bytes.size());
  const int32_t count = GetUint16(bytes.data() + 4);
  if (GetUint16(bytes.data() + 2) != 1) {
    error = "not an icon file (a cursor, or ICO type " + std::to_string(GetUint16(bytes.data() + 2)) + ")";
    return false;
  }
  if (count < 1 || count > MaxIcoEntries) {
    error = "an ICO directory holds 1 to 255 images, not " + std::to_string(count);
    return false;
  }
  if (IcoHeadSize + count * IcoEntrySize > size) {
    error = "the ICO directory runs past the end of the file";
    return false;
  }
  const uint8_t* directory = bytes.data() + IcoHeadSize;
  int32_t chosen = ChooseIcoEntry(directory, count, 32);
  // Size counts before depth: a 16-colour image of 32 x 32 is preferred to a 256-colour one of 16
  // x 16.
  if (chosen < 0) chosen = ChooseIcoEntry(directory, count, 16);
  if (chosen < 0) {
    error = "the ICO holds no 32 x 32 or 16 x 16 image of 16 or 256 colours";
    return false;
  }
  const uint8_t* entry = directory + chosen * IcoEntrySize;
  const int32_t side = entry[0];
  const int32_t bits = entry[2] == 0 ? 8 : 4;
  const int32_t colours = 1 << bits;
  const int64_t tableSize = 4 * colours;
  const int64_t rowBytes = side * bits / 8;
  const int64_t maskRowBytes = side / 8;
  // Taken as unsigned and widened, so an offset of 2^31 or more fails the size check below instead
  // of turning negative.
  const int64_t offset = static_cast<uint32_t>(GetInt32(entry + 12));
  // For 32 x 32 at 8 bits this is 40 + 1024 + 1024 + 128 = 2216 bytes: header, colour table,
  // pixels and mask.
  const int64_t imageSize = BitmapHeaderSize + tableSize + rowBytes * side + maskRowBytes * side;
  const std::string which = "the ICO's " + Size(side, side) + " image";
  if (offset + imageSize > size) {
    error = which + " runs past the end of the file";
    return false;
  }
  const uint8_t* image = bytes.data() + offset;
  // The engine reads the image as a 40-byte header and a full colour table of that depth.
  if (std::memcmp(image, "\x89PNG", 4) == 0) {
    error = which + " is stored as PNG; only bitmap images are read";
    return false;
  }
  const int32_t headerBits = GetUint16(image + 14);
  // The table and row sizes above were derived from the directory entry, so the image's own header
  // has to agree with it.
  if (GetInt32(image) != BitmapHeaderSize || headerBits != bits) {
    error = which + " has " + std::to_string(headerBits) + " bits per pixel; its directory entry promises " +
            std::to_string(bits);
    return false;
  }
  const std::vector<uint8_t> translation = TranslateColourTable(image + BitmapHeaderSize, colours);
  const uint8_t* rows = image + BitmapHeaderSize + tableSize;
  const int32_t scale = IconSide / side;  // 2 for a 16 x 16 image
  // With a scale of 2 each source pixel fills a 2 x 2 square: output columns 30 and 31 both read
  // source column 15.
  for (int32_t y = 0; y < IconSide; y++)
    for (int32_t x = 0; x < IconSide; x++)
      pixels[y * IconSide + x] = translation[IndexInRow(rows + (y / scale) * rowBytes, bits, x / scale)];
  if (side == IconSide) {
    const uint8_t* mask = rows + rowBytes * side;
    // Runs after the colours are in place, since a set mask bit overrides the pixel's colour with
    // the transparent index.
    for (int32_t y = 0; y < IconSide; y++)
      for (int32_t x = 0; x < IconSide; x++)
        if (IndexInRow(mask + y * maskRowBytes, 1, x)) pixels[y * IconSide + x] = TransparentIndex;
  }
  return true;
}

}  // namespace

bool DecodeBmpFile(const std::vector<uint8_t>& bytes, PicturePixels& picture, std::string& error) {
  const int64_t size = static_cast<int64_t>(bytes.size());
  if (size < 2 || bytes[0] != 'B' || bytes[1] != 'M') {
    error = "not a BMP file";
    return false;
  }
  if (size < BmpFileHeaderSize + BitmapHeaderSize) {
    error = "the BMP is too short for its headers";
    return false;
  }
  const uint8_t* header = bytes.data() + BmpFileHeaderSize;
  const int64_t headerSize = static_cast<uint32_t>(GetInt32(header));
  const int64_t width = GetInt32(header + 4);
  const int64_t height = GetInt32(header + 8);
  // A negative height marks a bitmap stored from the top row down; its sign is needed again when
  // the rows are placed.
  const int64_t rows = std::abs(height);
  const int32_t bits = GetUint16(header + 14);
  const uint32_t compression = static_cast<uint32_t>(GetInt32(header + 16));
  const int64_t coloursUsed = static_cast<uint32_t>(GetInt32(header + 32));
  if (headerSize < BitmapHeaderSize || BmpFileHeaderSize + headerSize > size) {
    error = "the BMP's info header has a size of " + std::to_string(headerSize);
    return false;
  }
  if (width < 1 || rows < 1) {
    error = "the bitmap is " + Size(width, rows);
    return false;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
    error = "a BMP of " + std::to_string(bits) + " bits per pixel is not read (1, 4, 8, 24 or 32)";
    return false;
  }
  // Bit fields are taken only when they name the plain blue, green, red byte order.
  const uint8_t* masks = header + BitmapHeaderSize;  // behind a 40-byte header, inside a longer one
  // Behind a 40-byte header the masks take file bytes 54 to 65, so the size test must come before
  // they are read.
  const bool plainFields = bits == 32 && BmpFileHeaderSize + BitmapHeaderSize + 12 <= size &&
                           GetInt32(masks) == 0xFF0000 && GetInt32(masks + 4) == 0xFF00 && GetInt32(masks + 8) == 0xFF;
  if (compression != CompressionNone && !(compression == CompressionBitfields && plainFields)) {
    error = "a compressed BMP (compression " + std::to_string(compression) + ") is not read";
    return false;
  }
  std::vector<uint8_t> translation;
  if (bits <= 8) {
    // A colour count of 0 in the header means the full table for the depth, such as 16 for 4 bits.
    const int64_t colours = coloursUsed ? coloursUsed : 1 << bits;
    const int64_t table = BmpFileHeaderSize + headerSize;
    if (colours > (1 << bits) || table + 4 * colours > size) {
      error = "the BMP's colour table of " + std::to_string(colours) + " colours does not fit";
      return false;
    }
    translation = TranslateColourTable(bytes.data() + table, static_cast<int32_t>(colours));
  }
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, which gives 16
  // bytes, not 15.
  const int64_t rowBytes = (width * bits + 31) / 32 * 4;
  const int64_t dataOffset = static_cast<uint32_t>(GetInt32(bytes.data() + 10));
  if (dataOffset + rowBytes * rows > size) {  // also bounds the picture by the file's size
    error = "the BMP's pixels run past the end of the file";
    return false;
  }
  picture.width = static_cast<int32_t>(width);
  picture.height = static_cast<int32_t>(rows);
  picture.pixels.assign(static_cast<size_t>(width * rows), 0);
  for (int64_t r = 0; r < rows; r++) {
    const uint8_t* row = bytes.data() + dataOffset + r * rowBytes;
    // Rows stored from the top down are turned over: of three such rows, the first goes to output
    // row 2.
    uint8_t* out = picture.pixels.data() + (height > 0 ? r : rows - 1 - r) * width;
    for (int64_t x = 0; x < width; x++) {
      if (bits > 8) {
        const uint8_t* p = row + x * (bits / 8);
        // The zero in the fourth place lets these pixels match the two key colours in
        // PaletteIndexOfQuad.
        const uint8_t quad[4] = {p[0], p[1], p[2], 0};  // the alpha of 32-bit pixels is not read
        out[x] = PaletteIndexOfQuad(quad);
        continue;
      }
      const uint8_t index = IndexInRow(row, bits, static_cast<int32_t>(x));
      // The colour table may be shorter than the depth allows: with 10 colours at 4 bits, a pixel
      // value of 12 has no entry.
      if (index >= translation.size()) {
        error = "a pixel uses colour " + std::to_string(index) + " of a colour table of " +
                std::to_string(translation.size());
        return false;
      }
      out[x] = translation[index];
    }
  }
  return true;
}

bool DecodeIconFile(const std::vector<uint8_t>& bytes, IconPixels& pixels, std::string& error) {
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
    PicturePixels picture;
    if (!DecodeBmpFile(bytes, picture, error)) return false;
    // The copy below relies on this check, as IconPixels has room for exactly one 32 x 32 picture;
    // a bitmap of another size leaves `pixels` untouched.
    if (picture.width != IconSide || picture.height != IconSide) {
      error = "the bitmap is " + Size(picture.width, picture.height) + "; an icon is 32 x 32";
      return false;
    }
    std::copy(picture.pixels.begin(), picture.pixels.end(), pixels.begin());
    return true;
  }
  if (bytes.size() >= IcoHeadSize && GetUint16(bytes.data()) == 0) return DecodeIco(bytes, pixels, error);
  error = "neither an ICO nor a BMP file";
  return false;
}
