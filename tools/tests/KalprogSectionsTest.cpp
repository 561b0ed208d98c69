// kalprog: backgrounds, sprites, sounds and music as the loader reads them, from files and
// inline lines, their dump and their errors.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "runtime/PaletteColours.h"
#include "tools/kalprog/ProgramDump.h"
#include "tools/kalprog/SourceAssembler.h"
#include "values/PackCodec.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The defaulted comparison covers all three channels; IndexOf and the std::find calls in MakeBmp
// rely on it.
struct Rgb {
  uint8_t red, green, blue;
  bool operator==(const Rgb&) const = default;
};

// Colours whose palette indexes are known: the two key colours and three cube colours.
constexpr Rgb Transparent{149, 34, 140}, Shadow{97, 30, 111}, Red{255, 0, 0}, White{255, 255, 255}, Black{0, 0, 0};

// Accepts just the five colours named above. Another colour records a test failure but does not
// stop the test, so an image function for Expected has to keep to these five.
uint8_t IndexOf(Rgb c) {
  if (c == Transparent) return 0;
  if (c == Shadow) return 1;
  if (c == Red) return 2;
  if (c == White) return 212;
  if (c == Black) return 223;
  ADD_FAILURE() << "no palette colour";
  return 255;
}

// An image by its colour at (x, y), y from the top row as image files are drawn.
using Image = std::function<Rgb(int x, int y)>;

// The palette indexes of a width x height part of an image at (left, top), rows bottom-up.
Bytes Expected(const Image& image, int left, int top, int width, int height) {
  Bytes pixels;
  // Going from the last row to the first turns an image drawn from the top into the stored order.
  // For a 5 x 3 image, row 2 lands at offsets 0 to 4 and row 0 at 10 to 14.
  for (int y = height - 1; y >= 0; y--)
    for (int x = 0; x < width; x++) pixels.push_back(IndexOf(image(left + x, top + y)));
  return pixels;
}

// Writes the low byte first: 505 in 4 bytes gives f9 01 00 00. bytes may be at most 4, as a 32-bit
// value cannot be shifted by 32. Negative numbers are cast by the callers and come out in two's
// complement.
void Put(Bytes& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; i++) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Append(Bytes& out, const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }

// A BMP of 8 bits over a table of the image's colours, or of 24 bits.
Bytes MakeBmp(const Image& image, int width, int height, int bits, bool topDown) {
  // Colours enter the table in the order they are met from the top left. Scene gives red 0, white
  // 1, transparent 2, shadow 3 and black 4, which are not the palette indexes, so a reader must go
  // through the colours to get the expected pixels. With 24 bits the table stays empty.
  std::vector<Rgb> table;
  if (bits == 8)
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++)
        if (std::find(table.begin(), table.end(), image(x, y)) == table.end()) table.push_back(image(x, y));
  // BMP rows are padded to a multiple of 4 bytes. Five pixels take 15 bytes at 24 bits and become
  // 16; at 8 bits they take 5 and become 8.
  const int rowBytes = (width * bits + 31) / 32 * 4;
  // The pixels start behind the 14-byte file header, the 40-byte info header and 4 bytes per table
  // colour.
  const int offset = 54 + 4 * static_cast<int>(table.size());
  Bytes out = {'B', 'M'};
  // File size, reserved word, pixel offset, info header size, width and height. A negative height
  // is how a BMP says that its first stored row is the top one.
  for (uint32_t field : {static_cast<uint32_t>(offset + rowBytes * height), 0u, static_cast<uint32_t>(offset), 40u,
                         static_cast<uint32_t>(width), static_cast<uint32_t>(topDown ? -height : height)})
    Put(out, field, 4);
  Put(out, 1, 2);
  Put(out, bits, 2);
  // Compression, image size and the two resolutions may be 0 in an uncompressed BMP. The fifth
  // field is the number of table colours, which is 0 for the 24-bit form.
  for (uint32_t field : {0u, 0u, 0u, 0u, static_cast<uint32_t>(table.size()), 0u}) Put(out, field, 4);
  for (Rgb c : table) out.insert(out.end(), {c.blue, c.green, c.red, 0});
  for (int r = 0; r < height; r++) {
    // r counts rows in file order and y in image order. In a bottom-up file of 3 rows, r = 0 is
    // image row 2.
    const int y = topDown ? r : height - 1 - r;
    Bytes row;
    for (int x = 0; x < width; x++) {
      const Rgb c = image(x, y);
      if (bits == 24) row.insert(row.end(), {c.blue, c.green, c.red});
      else row.push_back(static_cast<uint8_t>(std::find(table.begin(), table.end(), c) - table.begin()));
    }
    row.resize(rowBytes, 0);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// A RIFF WAVE file of the fmt record, the chunks before the data and the data chunk.
Bytes MakeWav(const Bytes& format, const Bytes& chunks, const Bytes& data) {
  // The body is built first because the RIFF size counts everything behind itself, from "WAVE" on.
  // The chunks argument is copied as it is, so it must bring its own names, sizes and pad bytes.
  Bytes body;
  Append(body, "WAVEfmt ");
  Put(body, static_cast<uint32_t>(format.size()), 4);
  body.insert(body.end(), format.begin(), format.end());
  body.insert(body.end(), chunks.begin(), chunks.end());
  Append(body, "data");
  Put(body, static_cast<uint32_t>(data.size()), 4);
  body.insert(body.end(), data.begin(), data.end());
  Bytes out;
  Append(out, "RIFF");
  Put(out, static_cast<uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The 16 bytes of a fmt record up to the bits per sample.
Bytes Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t blockAlign, uint16_t bits) {
  // Longer records are made by appending to these 16 bytes: first a 2-byte word with the length of
  // the extra part, then that part. The fourth field is the bytes per second, such as 48000 * 4 =
  // 192000 for 16-bit stereo.
  Bytes out;
  Put(out, tag, 2);
  Put(out, channels, 2);
  Put(out, rate, 4);
  Put(out, rate * blockAlign, 4);
  Put(out, blockAlign, 2);
  Put(out, bits, 2);
  return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Neighbouring bytes differ for the steps used here, so data that is shifted, cut or joined in the
// wrong order does not compare equal. Values wrap at 256.
Bytes Ramp(size_t n, int step) {
  Bytes out(n);
  for (size_t i = 0; i < n; i++) out[i] = static_cast<uint8_t>(i * step + 7);
  return out;
}

// A standard MIDI file of one track.
Bytes MakeMidi() {
  Bytes out;
  Append(out, "MThd");
  // MIDI numbers have their high byte first, so Put cannot write them. These are the header length
  // 6, format 0, one track and 96 ticks per quarter note.
  out.insert(out.end(), {0, 0, 0, 6, 0, 0, 0, 1, 0, 96});
  Append(out, "MTrk");
  // The track length 12 covers three events of 4 bytes: note on, note off 96 ticks later, and end
  // of track. Adding an event means changing the length too.
  out.insert(out.end(), {0, 0, 0, 12, 0, 0x90, 60, 100, 96, 0x80, 60, 0, 0, 0xFF, 0x2F, 0});
  return out;
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the assembler opens it. Binary mode keeps newline bytes from being translated.
void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A block's sections read straight from its bytes, entry by entry as the loader walks them.
struct Block {
  Bytes bytes;
  // Copying with memcpy allows any alignment. A start beyond the block makes at() throw, which
  // fails the test instead of reading stray memory.
  int32_t Int(size_t at) const {
    int32_t v;
    std::memcpy(&v, &bytes.at(at), 4);
    return v;
  }
  // Sections lie end to end from the offset held at byte 8, so a section's start is the sum of the
  // sizes before it. Each section has a 32-byte record in the header, with its size at 16 + 32 * k
  // and its count at 20 + 32 * k. Offset(2) is Int(8) + Int(16) + Int(48).
  size_t Offset(int k) const {
    size_t at = static_cast<size_t>(Int(8));
    for (int j = 0; j < k; j++) at += static_cast<size_t>(Int(16 + 32 * j));
    return at;
  }
  int32_t Count(int k) const { return Int(20 + 32 * k); }
  int32_t Size(int k) const { return Int(16 + 32 * k); }
  Bytes Section(int k) const { return Bytes(bytes.begin() + Offset(k), bytes.begin() + Offset(k) + Size(k)); }
  // Section 2 holds the program's global variables as 32-byte items, in the order the source
  // declares them. The index is not compared with the section's count.
  ProgramItem Global(int i) const {
    ProgramItem item;
    std::memcpy(&item, &bytes.at(Offset(2) + 32 * static_cast<size_t>(i)), 32);
    return item;
  }
};

// Walks the entries of one section's bytes.
struct Entries {
  Bytes bytes;
  // The cursor that Int, Take and Unpack all move. They have to be called in the order in which
  // the fields are stored.
  size_t at = 0;
  int32_t Int() {
    int32_t v = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&v, &bytes[at], 4);
    else ADD_FAILURE() << "past the section's end";
    // The cursor moves even after a failed read, so it ends up past the end and AtEnd stays false.
    at += 4;
    return v;
  }
  Bytes Take(size_t n) {
    if (at + n > bytes.size()) {
      ADD_FAILURE() << "past the section's end";
      return {};
    }
    Bytes out(bytes.begin() + at, bytes.begin() + at + n);
    at += n;
    return out;
  }
  // {int32 packed size, stream}, unpacked as the engine does: rows of rowLength.
  Bytes Unpack(int64_t count, int64_t rowLength) {
    // The size word tells how much of the section belongs to this picture, so the next entry
    // begins right behind the stream. rowLength has to be the picture's width, the value it was
    // packed with, as some codes copy from the row above.
    const int32_t n = Int();
    Bytes stream = Take(static_cast<size_t>(n));
    Bytes pixels(static_cast<size_t>(count));
    EXPECT_TRUE(PackCodec::Decompress(pixels.data(), count, stream.data(), n, rowLength));
    return pixels;
  }
  bool AtEnd() const { return at == bytes.size(); }
};

// The pixels are in stored order, with the bottom row first.
struct Background {
  int32_t width, height;
  Bytes pixels;
};

std::vector<Background> Backgrounds(const Block& block) {
  Entries entries{block.Section(11)};
  std::vector<Background> out;
  for (int i = 0; i < block.Count(11); i++) {
    Background b;
    b.width = entries.Int();
    b.height = entries.Int();
    b.pixels = entries.Unpack(static_cast<int64_t>(b.width) * b.height, b.width);
    out.push_back(b);
  }
  // The entries must use up the section exactly. Without this check, stray bytes behind the last
  // picture would go unnoticed.
  EXPECT_TRUE(entries.AtEnd());
  return out;
}

struct Sprite {
  Bytes header;  // the 32 bytes
  std::vector<Bytes> pictures;
};

std::vector<Sprite> Sprites(const Block& block) {
  Entries entries{block.Section(12)};
  std::vector<Sprite> out;
  for (int i = 0; i < block.Count(12); i++) {
    Sprite s;
    s.header = entries.Take(32);
    // The fields are read at the offsets SpriteHeader writes: phases at 0, directions at 4, width
    // at 12 and height at 14. The resting phases at 8 are not needed to find the pictures.
    int32_t phases, directions;
    uint16_t width, height;
    std::memcpy(&phases, &s.header[0], 4);
    std::memcpy(&directions, &s.header[4], 4);
    std::memcpy(&width, &s.header[12], 2);
    std::memcpy(&height, &s.header[14], 2);
    // Each picture is a packed stream of its own with its own size word. There are phases *
    // directions of them, and the phases of one direction stand together.
    for (int k = 0; k < phases * directions; k++) s.pictures.push_back(entries.Unpack(width * height, width));
    out.push_back(s);
  }
  EXPECT_TRUE(entries.AtEnd());
  return out;
}

Bytes SpriteHeader(int32_t phases, int32_t directions, int32_t resting, uint16_t width, uint16_t height, int32_t delay,
                   int32_t layer, double steps) {
  // Three words, two half words, two words and a double make 12 + 4 + 8 + 8 = 32 bytes.
  Bytes out;
  for (int32_t v : {phases, directions, resting}) Put(out, static_cast<uint32_t>(v), 4);
  Put(out, width, 2);
  Put(out, height, 2);
  for (int32_t v : {delay, layer}) Put(out, static_cast<uint32_t>(v), 4);
  // The double is copied bit for bit and written low word first, so a comparison of headers
  // demands the exact value of steps and not a rounded one.
  uint64_t bits;
  std::memcpy(&bits, &steps, 8);
  Put(out, static_cast<uint32_t>(bits), 4);
  Put(out, static_cast<uint32_t>(bits >> 32), 4);
  return out;
}

// The SOUND or MUSIC entries as whole records, split by their size words.
std::vector<Bytes> Records(const Block& block, int section, size_t head) {
  Entries entries{block.Section(section)};
  std::vector<Bytes> out;
  for (int i = 0; i < block.Count(section); i++) {
    const size_t start = entries.at;
    const int32_t n = entries.Int();
    // head is the length of the fixed part including the size word: 12 for sounds, 4 for music.
    // Int has already passed 4 bytes, so a sound with 9 data bytes leaves 12 - 4 + 9 = 17. Take is
    // called for its bounds check and its move; the record is then cut out from start, size word
    // included.
    entries.Take(head - 4 + n);
    out.emplace_back(entries.bytes.begin() + start, entries.bytes.begin() + entries.at);
  }
  EXPECT_TRUE(entries.AtEnd());
  return out;
}

// The size word counts all of data. For PCM that is the samples alone; for other tags the format
// record stands in front and counts too, as in 20 + 256 = 276 for the IMA ADPCM sound below.
Bytes SoundRecord(uint32_t rate, uint16_t tag, uint8_t channels, uint8_t bits, const Bytes& data) {
  Bytes out;
  Put(out, static_cast<uint32_t>(data.size()), 4);
  Put(out, rate, 4);
  Put(out, tag, 2);
  out.insert(out.end(), {channels, bits});
  return out + data;
}

std::string Hex(const Bytes& bytes) {
  std::string out;
  for (uint8_t b : bytes) {
    out += "0123456789abcdef"[b >> 4];
    out += "0123456789abcdef"[b & 15];
  }
  return out;
}

// 3 phases x 2 directions of 4 x 2 frames: frame k has a red pixel at position k (row-major
// from its top left) and a black bottom-right corner, the rest white.
constexpr int StripPhases = 3, StripDirections = 2, FrameWidth = 4, FrameHeight = 2;
Rgb Strip(int x, int y) {
  // Frames are numbered across, then down. The pixel (9, 3) is in frame 9 / 4 + 3 * (3 / 2) = 5 at
  // fx = 1, fy = 1, and 1 + 4 * 1 = 5 makes it the red one. The six frames therefore all differ,
  // and a wrong order of pictures shows.
  const int k = x / FrameWidth + StripPhases * (y / FrameHeight);
  const int fx = x % FrameWidth, fy = y % FrameHeight;
  // k runs from 0 to 5 and the corner is position 7, so the red pixel cannot cover the black one.
  if (fx + FrameWidth * fy == k) return Red;
  return fx == FrameWidth - 1 && fy == FrameHeight - 1 ? Black : White;
}

// 5 x 3, the key colours in it: a row length that BMP rows pad.
Rgb Scene(int x, int y) {
  // The two ends of the top row differ and the bottom row is black, so a picture mirrored either
  // way no longer matches.
  if (x == 0 && y == 0) return Red;
  if (x == 4 && y == 0) return Transparent;
  if (x == 2 && y == 1) return Shadow;
  return y == 2 ? Black : White;
}

// A sprite file as the engine writes it: a palette of `colours` entries (the runtime palette's
// colours for the first 224, grey beyond), pictures of palette indexes packed or raw.
Bytes SpriteFile(int32_t phases, int32_t directions, int32_t resting, uint16_t width, uint16_t height,
                 const std::vector<Bytes>& pictures, int16_t colours, bool packed) {
  Bytes out;
  Append(out, "KSPR");
  // Delay 110, layer 900 and 4.0 steps differ from the defaults 55, 1000 and 8.0, so a test can
  // tell that the values came from the file.
  Bytes header = SpriteHeader(phases, directions, resting, width, height, 110, 900, 4.0);
  out.insert(out.end(), header.begin(), header.end());
  // The count of colours is at offset 36, the packing word at 38 and the palette at 40. Tests
  // below patch bytes at 38 and 40, so they depend on this layout.
  Put(out, static_cast<uint16_t>(colours), 2);
  Put(out, packed ? 1 : 0, 2);
  PaletteRgb palette[PaletteColourCount];
  ComputePaletteColours(palette);
  for (int k = 0; k < colours; k++) {
    const PaletteRgb c = k < PaletteColourCount ? palette[k] : PaletteRgb{128, 128, 128};
    out.insert(out.end(), {c.blue, c.green, c.red, 0});
  }
  Bytes pixels;
  // All pictures are joined and packed as one stream. A program block packs each picture by
  // itself, so the assembler cannot just copy the stream of a file with several pictures.
  for (const Bytes& p : pictures) pixels.insert(pixels.end(), p.begin(), p.end());
  if (!packed) {
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
  }
  // The buffer has room for the worst case; only the n bytes that Compress reports go into the
  // file, behind their length.
  Bytes stream(static_cast<size_t>(PackCodec::MaxPackedSize(static_cast<int64_t>(pixels.size()))));
  const int64_t n = PackCodec::Compress(stream.data(), static_cast<int64_t>(stream.size()), pixels.data(),
                                        static_cast<int64_t>(pixels.size()), width);
  Put(out, static_cast<uint32_t>(n), 4);
  out.insert(out.end(), stream.begin(), stream.begin() + n);
  return out;
}

class KalprogSections : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder per test name keeps tests apart when they run at the same time in separate
    // processes. Removing it first clears what an interrupted run may have left.
    folder_ = fs::path(::testing::TempDir()) /
              ("kalprog-sections-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // No test writes this file, since the source is handed over as text. Its folder is where the
  // relative names in "file" and "strip" lines are looked up, and the path itself begins the error
  // messages.
  std::string SourcePath() const { return (folder_ / "test.kal").string(); }
  void Write(const std::string& name, const Bytes& bytes) { WriteBytes(folder_ / name, bytes); }

  // A failed assembly is reported with the assembler's message and the test goes on with whatever
  // the image holds, so later failures in the same test may just follow from the first.
  Block Assemble(const std::string& source) {
    ProgramImage image;
    std::string error;
    EXPECT_TRUE(AssembleSource(source, SourcePath(), false, image, error)) << error;
    return {WriteProgramBlock(image)};
  }
  // Expects the assembly to fail and returns the message; a source that assembles after all is
  // printed with the failure.
  std::string Error(const std::string& source) {
    ProgramImage image;
    std::string error;
    EXPECT_FALSE(AssembleSource(source, SourcePath(), false, image, error)) << source;
    return error;
  }

  fs::path folder_;
};

}  // namespace

TEST_F(KalprogSections, BackgroundsFromFilesFillsAndRows) {
  // The same scene is stored bottom-up in 24 bits and top-down in 8 bits. Both must give the same
  // pixels, so neither the row order nor the file's own colour table may reach the block.
  Write("scene24.bmp", MakeBmp(Scene, 5, 3, 24, false));
  Write("scene8.bmp", MakeBmp(Scene, 5, 3, 8, true));
  Block block = Assemble(
      ".picture a = file \"scene24.bmp\"\n"
      ".picture b = file \"scene8.bmp\"\n"
      ".picture c = 40 30 fill 212\n"
      ".picture d = 3 2\n"
      "  0102d4\n"  // the top row
      "  ff00DF\n");
  ASSERT_EQ(block.Count(11), 4);
  std::vector<Background> pictures = Backgrounds(block);
  ASSERT_EQ(pictures.size(), 4u);
  const Bytes scene = Expected(Scene, 0, 0, 5, 3);
  for (int i : {0, 1}) {
    EXPECT_EQ(pictures[i].width, 5);
    EXPECT_EQ(pictures[i].height, 3);
    EXPECT_EQ(pictures[i].pixels, scene) << i;
  }
  // These two lines check Expected itself: offset 14 is the top right pixel and offset 7 the
  // middle one.
  EXPECT_EQ(scene[2 * 5 + 4], 0);  // the key colours, the top row last
  EXPECT_EQ(scene[1 * 5 + 2], 1);
  EXPECT_EQ(pictures[2].width, 40);
  EXPECT_EQ(pictures[2].height, 30);
  EXPECT_EQ(pictures[2].pixels, Bytes(1200, 212));
  // The inline rows are written from the top and stored from the bottom, so ff00DF comes first.
  // Hex digits of either case are accepted.
  EXPECT_EQ(pictures[3].pixels, (Bytes{0xff, 0x00, 0xdf, 0x01, 0x02, 0xd4}));
}

// Rows that repeat without runs: only codes that copy from the row above pack them well.
TEST_F(KalprogSections, PicturesArePackedInRowsOfTheirWidth) {
  const std::string row = "0137a25c90e4";
  const std::string rows = "  " + row + "\n  " + row + "\n  " + row + "\n  " + row + "\n";
  Bytes pixels;
  for (int r = 0; r < 4; r++) pixels.insert(pixels.end(), {0x01, 0x37, 0xa2, 0x5c, 0x90, 0xe4});
  // Builds the entry as the block should hold it, size word and stream, for a chosen row length.
  auto packed = [&](int64_t rowLength) {
    Bytes stream(static_cast<size_t>(PackCodec::MaxPackedSize(24)));
    stream.resize(static_cast<size_t>(PackCodec::Compress(stream.data(), stream.size(), pixels.data(), 24, rowLength)));
    Bytes entry;
    Put(entry, static_cast<uint32_t>(stream.size()), 4);
    return entry + stream;
  };
  // The test proves something only if the row length changes the stream. If both lengths packed
  // alike, an assembler that used the wrong one would pass.
  ASSERT_NE(packed(6), packed(24));
  Block block = Assemble(".picture p = 6 4\n" + rows + ".sprite s\n  width 6\n  height 4\n  frame\n" +
                         "    " + row + "\n    " + row + "\n    " + row + "\n    " + row + "\n");
  EXPECT_EQ(block.Section(11), (Bytes{6, 0, 0, 0, 4, 0, 0, 0} + packed(6)));
  EXPECT_EQ(block.Section(12), SpriteHeader(1, 1, 1, 6, 4, 55, 1000, 8.0) + packed(6));
}

TEST_F(KalprogSections, SpriteHeaderAndPicturesInItemOrder) {
  Block block = Assemble(
      ".sprite walker\n"
      "  phases 2\n"
      "  directions 2\n"
      "  resting 1\n"
      "  width 3\n"
      "  height 2\n"
      "  delay 120\n"
      "  layer -5\n"
      "  steps 2.5\n"
      "  frame fill 10\n"  // phase 0, direction 0
      "  frame\n"          // phase 1, direction 0
      "    010203\n"
      "    040506\n"
      "  frame fill 12\n"
      "  frame fill 13\n"
      ".sprite plain\n"
      "  width 1\n"
      "  height 1\n"
      "  frame fill 0\n");
  std::vector<Sprite> sprites = Sprites(block);
  ASSERT_EQ(sprites.size(), 2u);
  // Each field has a value unlike its default except resting, so a field that is dropped or
  // swapped with another shows up in the header.
  EXPECT_EQ(sprites[0].header, SpriteHeader(2, 2, 1, 3, 2, 120, -5, 2.5));
  ASSERT_EQ(sprites[0].pictures.size(), 4u);
  EXPECT_EQ(sprites[0].pictures[0], Bytes(6, 10));
  // The second frame line is phase 1 of direction 0. Its lower row 040506 is stored first.
  EXPECT_EQ(sprites[0].pictures[1], (Bytes{4, 5, 6, 1, 2, 3}));
  EXPECT_EQ(sprites[0].pictures[2], Bytes(6, 12));
  EXPECT_EQ(sprites[0].pictures[3], Bytes(6, 13));
  EXPECT_EQ(sprites[1].header, SpriteHeader(1, 1, 1, 1, 1, 55, 1000, 8.0));  // a new block's defaults
  EXPECT_EQ(sprites[1].pictures, std::vector<Bytes>{Bytes{0}});
}

TEST_F(KalprogSections, BmpStripGivesFramesPhaseAcrossDirectionDown) {
  const int width = StripPhases * FrameWidth, height = StripDirections * FrameHeight;
  Write("walk.bmp", MakeBmp(Strip, width, height, 24, false));
  Write("walk-top-down.bmp", MakeBmp(Strip, width, height, 8, true));
  std::vector<Bytes> expected;
  // The direction is the outer loop, so the three frames of the strip's top row come before those
  // of its second row.
  for (int d = 0; d < StripDirections; d++)
    for (int p = 0; p < StripPhases; p++)
      expected.push_back(Expected(Strip, p * FrameWidth, d * FrameHeight, FrameWidth, FrameHeight));
  // The strip is 12 x 4 with 3 phases and 2 directions, so a size that is left out comes to 12 / 3
  // = 4 and 4 / 2 = 2. All cases must give the same sprite; the last one gives the height and
  // leaves the width to the strip.
  const struct {
    const char* name;
    std::string fields;
    const char* file;
  } cases[] = {
      {"size from the strip", "", "walk.bmp"},
      {"size given", "  width 4\n  height 2\n", "walk.bmp"},
      {"top-down 8-bit strip", "  height 2\n", "walk-top-down.bmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Block block = Assemble(".sprite hero\n  phases 3\n  directions 2\n  resting 2\n" + c.fields + "  strip \"" +
                           c.file + "\"\n");
    std::vector<Sprite> sprites = Sprites(block);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0].header, SpriteHeader(3, 2, 2, 4, 2, 55, 1000, 8.0));
    EXPECT_EQ(sprites[0].pictures, expected);
  }
}

TEST_F(KalprogSections, SpriteFilesGiveTheirHeaderAndPicturesInThePalette) {
  // Files whose palette is the runtime palette keep every index, packed or raw.
  const std::vector<Bytes> pictures = {{0, 1, 2, 212, 223, 80}, {80, 80, 1, 0, 134, 2}};
  Write("packed.spr", SpriteFile(2, 1, 1, 3, 2, pictures, 224, true));
  Write("raw.spr", SpriteFile(2, 1, 1, 3, 2, pictures, 224, false));
  for (const char* file : {"packed.spr", "raw.spr"}) {
    SCOPED_TRACE(file);
    std::vector<Sprite> sprites = Sprites(Assemble(std::string(".sprite s = file \"") + file + "\"\n"));
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0].header, SpriteHeader(2, 1, 1, 3, 2, 110, 900, 4.0));
    EXPECT_EQ(sprites[0].pictures, pictures);
  }
  // Colour 0 is always transparent; colour 1 is the shadow in a palette of 224 colours or more,
  // and in a smaller one just the colour it holds.
  const struct {
    // The index expected for the second picture, whose pixel is colour 1. With 224 colours it
    // stays the shadow, 1; with 16 it is matched by its colour, white, which is 212.
    int16_t colours;
    uint8_t expected;
  } palettes[] = {{224, 1}, {16, 212}};
  for (const auto& c : palettes) {
    SCOPED_TRACE(c.colours);
    Bytes file = SpriteFile(2, 1, 1, 1, 1, {{0}, {1}}, c.colours, false);
    // Palette entries take 4 bytes from offset 40, so this covers entries 0 and 1 with a dark
    // grey. The next line then turns the blue, green and red of entry 1 to white.
    std::memset(&file[40], 0x11, 8);          // colours 0 and 1 are neither key
    std::memset(&file[40 + 4], 0xFF, 3);      // colour 1 is white
    Write("keys.spr", file);
    std::vector<Sprite> sprites = Sprites(Assemble(".sprite s = file \"keys.spr\"\n"));
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0].pictures, (std::vector<Bytes>{{0}, {c.expected}}));
  }
}

TEST_F(KalprogSections, WavFilesGiveSoundRecords) {
  const Bytes mono8 = Ramp(9, 3);
  const Bytes stereo16 = Ramp(16, 5);
  const Bytes adpcm = Ramp(256, 11);
  Bytes fact;
  Append(fact, "fact");
  Put(fact, 4, 4);
  // 505 is the number of samples in a 256-byte mono block: one in the 4-byte block header and two
  // in each of the other 252 bytes. It is also the f9 01 in the record below.
  Put(fact, 505, 4);
  Bytes list;  // odd: a pad byte follows
  Append(list, "LIST");
  // The size says 5 although 6 bytes follow. A reader that steps by the size alone lands on the
  // pad byte and misses the data chunk.
  Put(list, 5, 4);
  Append(list, "INFOx");
  list.push_back(0);
  // IMA ADPCM: a 20-byte record whose extra word counts its samples-per-block word.
  const Bytes imaRecord = Format(0x11, 1, 22050, 256, 4) + Bytes{2, 0, 0xf9, 0x01};
  // PCM records hold just the samples, even when the fmt chunk has 18 bytes. Other formats keep
  // their fmt record in front, with the extra word made to fit: a 20-byte chunk gives 20 - 18 = 2
  // in place of the 9 it claims, and a 16-byte chunk gains a zero word.
  const struct {
    const char* name;
    Bytes file;
    Bytes record;
  } cases[] = {
      {"PCM 8-bit mono", MakeWav(Format(1, 1, 11025, 1, 8), {}, mono8), SoundRecord(11025, 1, 1, 8, mono8)},
      {"PCM 16-bit stereo after a padded chunk, rate kept", MakeWav(Format(1, 2, 48000, 4, 16), list, stereo16),
       SoundRecord(48000, 1, 2, 16, stereo16)},
      {"PCM fmt chunk of 18 bytes", MakeWav(Format(1, 1, 22050, 2, 16) + Bytes{0, 0}, {}, stereo16),
       SoundRecord(22050, 1, 1, 16, stereo16)},
      {"IMA ADPCM keeps its record in front", MakeWav(imaRecord, fact, adpcm),
       SoundRecord(22050, 0x11, 1, 4, imaRecord + adpcm)},
      // The extra word is set from the chunk's length, so that the loader finds the data.
      {"extra word from the chunk's length",
       MakeWav(Format(0x11, 1, 22050, 256, 4) + Bytes{9, 0, 0xf9, 0x01}, {}, adpcm),
       SoundRecord(22050, 0x11, 1, 4, imaRecord + adpcm)},
      {"16-byte record of a float sound", MakeWav(Format(3, 2, 44100, 8, 32), {}, stereo16),
       SoundRecord(44100, 3, 2, 32, Format(3, 2, 44100, 8, 32) + Bytes{0, 0} + stereo16)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write("in.wav", c.file);
    Block block = Assemble(".sound s = file \"in.wav\"\n");
    EXPECT_EQ(Records(block, 13, 12), std::vector<Bytes>{c.record});
  }
  // The loader's format-record length, 18 + the word at data offset 16, ends at the samples.
  const Bytes record = SoundRecord(22050, 0x11, 1, 4, imaRecord + adpcm);
  // The data begin behind the 12-byte head, so the extra word is at 12 + 16 = 28. It holds 2,
  // which puts the first sample at 12 + 18 + 2 = 32.
  EXPECT_EQ(Bytes(record.begin() + 12 + 18 + record[12 + 16], record.end()), adpcm);
}

TEST_F(KalprogSections, InlineSoundsAndMusic) {
  const Bytes samples = Ramp(40, 9);
  // 85 in the source is the tag 0x55. The record is 16 bytes, an extra word of 12 and those 12
  // bytes, which satisfies the rule that data of a non-PCM format begin with a whole format
  // record.
  const Bytes record = Format(0x55, 2, 44100, 1, 0) + Bytes{12, 0} + Ramp(12, 1);
  // The 40 samples are split over lines of 32 and 8 bytes, which must be joined without a gap. A
  // sound or music without data lines is valid and gets size 0.
  Block block = Assemble(".sound click = 22050 1 1 8\n  " + Hex(Bytes(samples.begin(), samples.begin() + 32)) +
                         "\n  " + Hex(Bytes(samples.begin() + 32, samples.end())) +
                         "\n.sound mp3 = 44100 85 2 0\n  " + Hex(record) + "\n.sound quiet = 11025 1 2 16\n" +
                         ".music jingle\n  4D546864\n  0102\n.music none\n");
  EXPECT_EQ(Records(block, 13, 12), (std::vector<Bytes>{SoundRecord(22050, 1, 1, 8, samples),
                                                        SoundRecord(44100, 0x55, 2, 0, record),
                                                        SoundRecord(11025, 1, 2, 16, {})}));
  EXPECT_EQ(Records(block, 14, 4), (std::vector<Bytes>{{6, 0, 0, 0, 'M', 'T', 'h', 'd', 1, 2}, {0, 0, 0, 0}}));
}

TEST_F(KalprogSections, MidiFilesAreKeptByteForByte) {
  Bytes smf = MakeMidi() + Bytes{'t', 'a', 'i', 'l'};  // bytes behind the last track stay too
  Bytes rmid;
  Append(rmid, "RIFF");
  // The RIFF size is made of 4 bytes for "RMID", 8 for the name and size of the data chunk, and
  // the MIDI file itself. The wrapper has to stay in the block, as the comparison below includes
  // it.
  Put(rmid, 4 + 8 + static_cast<uint32_t>(smf.size()), 4);
  Append(rmid, "RMIDdata");
  Put(rmid, static_cast<uint32_t>(smf.size()), 4);
  rmid = rmid + smf;
  Write("tune.mid", smf);
  Write("tune.rmi", rmid);
  Block block = Assemble(".music a = file \"tune.mid\"\n.music b = file \"tune.rmi\"\n");
  Bytes sizeA, sizeB;
  Put(sizeA, static_cast<uint32_t>(smf.size()), 4);
  Put(sizeB, static_cast<uint32_t>(rmid.size()), 4);
  EXPECT_EQ(Records(block, 14, 4), (std::vector<Bytes>{sizeA + smf, sizeB + rmid}));
}

TEST_F(KalprogSections, VariablesNameTheirMedia) {
  Write("tune.mid", MakeMidi());
  // The variables stand before the media they name, so names must be resolved after the whole
  // source is read. A number is taken as the index itself: other = 4 is kept although there are
  // just two pictures.
  Block block = Assemble(
      "background sky = night\n"
      "sprite hero = walker\n"
      "sound s = beep\n"
      "music m = tune\n"
      "background other = 4\n"
      ".picture day = 2 2 fill 3\n"
      ".picture night = 1 1 fill 4\n"
      ".sprite idle\n  width 1\n  height 1\n  frame fill 0\n"
      ".sprite walker\n  width 1\n  height 1\n  frame fill 1\n"
      ".sound beep = 22050 1 1 8\n"
      ".music tune = file \"tune.mid\"\n");
  // Indexes count within each kind of media, from 0 in source order, so night and walker are both
  // 1.
  const struct {
    int32_t section, index;
  } expected[] = {{11, 1}, {12, 1}, {13, 0}, {14, 0}, {11, 4}};
  for (int i = 0; i < 5; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(block.Global(i).dataSection, expected[i].section);
    EXPECT_EQ(block.Global(i).dataIndex, expected[i].index);
  }
}

TEST_F(KalprogSections, DumpAssemblesToTheIdenticalBlock) {
  Write("scene.bmp", MakeBmp(Scene, 5, 3, 24, false));
  Write("walk.bmp", MakeBmp(Strip, 12, 4, 24, false));
  Write("pcm.wav", MakeWav(Format(1, 2, 22050, 4, 16), {}, Ramp(64, 3)));
  Write("ima.wav", MakeWav(Format(0x11, 1, 22050, 256, 4) + Bytes{2, 0, 0xf9, 0x01}, {}, Ramp(70, 5)));
  Write("tune.mid", MakeMidi());
  // The values include edges that text could lose: the smallest 32-bit layer, a delay of 0, steps
  // of 0.1, which has no exact double, and sounds or music without data.
  const struct {
    const char* name;
    std::string source;
  } cases[] = {
      {"pictures", ".picture a = file \"scene.bmp\"\n.picture b = 7 9 fill 5\n.picture c = 2 1\n  0000\n"},
      {"sprites",
       ".sprite a\n  phases 3\n  directions 2\n  resting 3\n  delay 0\n  layer -2147483648\n  steps 0.1\n"
       "  strip \"walk.bmp\"\n"
       ".sprite b\n  width 2\n  height 1\n  steps 1000000\n  frame\n    00ff\n"},
      {"sounds", ".sound a = file \"pcm.wav\"\n.sound b = file \"ima.wav\"\n.sound c = 8000 1 1 8\n"},
      {"music", ".music a = file \"tune.mid\"\n.music b\n"},
      {"variables of every kind",
       ".picture p = 1 1 fill 0\n.sprite s\n  width 1\n  height 1\n  frame fill 2\n.sound n = 1 1 1 8\n  80\n"
       ".music m\n  00\nbackground b = p\nsprite h = s\n  sprite_x\nsound q = n\nmusic t = m\nsound other = 9\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes block = Assemble(c.source).bytes;
    std::string text;
    std::string error;
    ASSERT_TRUE(DumpProgramBlock(block, text, error)) << error;
    // Without this check the dump could pass by falling back to .explicit for everything, which
    // would also reproduce the block.
    EXPECT_EQ(text.find(".explicit"), std::string::npos) << text;
    // The blocks are compared and not the texts, since the dump may word the source differently.
    EXPECT_EQ(Assemble(text).bytes, block) << text;
  }
}

TEST_F(KalprogSections, DumpKeepsEntriesThatTheReadableFormCannotCarry) {
  ProgramImage image;
  std::string error;
  ASSERT_TRUE(AssembleSource(".picture p = 4 4 fill 5\n.sprite s\n  width 1\n  height 1\n  frame fill 0\n"
                             ".sound n = 1 1 1 8\n.music m\n  00\n",
                             SourcePath(), false, image, error))
      << error;
  Bytes resting = SpriteHeader(2, 1, 3, 1, 1, 55, 1000, 8.0);  // the loader lowers resting to phases
  for (int k = 0; k < 2; k++) resting = resting + Bytes{3, 0, 0, 0, 0, 0, 0};
  // 4 x 4 pixels as one group of 16 literals, where the packer repeats the byte.
  Bytes literals = {4, 0, 0, 0, 4, 0, 0, 0, 18, 0, 0, 0, 0, 0};
  literals.insert(literals.end(), 16, 5);
  Bytes pixels(16);
  // The stream starts behind the 12 bytes of width, height and size. It must unpack to the same
  // pixels as "fill 5", so the case differs from the assembler's output in its packing alone, and
  // a dump as plain pixels would change the block.
  ASSERT_TRUE(PackCodec::Decompress(pixels.data(), 16, literals.data() + 12, 18, 4));
  ASSERT_EQ(pixels, Bytes(16, 5));
  const struct {
    const char* name;
    int section;
    Bytes bytes;
    int32_t count;
  } cases[] = {
      {"more resting phases than phases", 12, resting, 1},
      {"non-PCM data shorter than its record", 13, SoundRecord(22050, 2, 1, 4, {1, 2, 3}), 1},
      {"background packed otherwise", 11, literals, 1},
      {"music size past its section", 14, {9, 0, 0, 0, 1}, 1},
      {"sound count above its entries", 13, SoundRecord(1, 1, 1, 8, {}), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh copy of the assembled image, so the replaced section of one
    // case does not leak into the next.
    ProgramImage changed = image;
    changed.sections[c.section].bytes = c.bytes;
    // The count is set apart from the bytes, which lets the last case claim 2 sounds while its
    // bytes hold one.
    changed.sections[c.section].count = c.count;
    const Bytes block = WriteProgramBlock(changed);
    std::string text;
    ASSERT_TRUE(DumpProgramBlock(block, text, error)) << error;
    // The dump must succeed on such entries and keep their bytes in the .explicit form, from which
    // the next line gets the identical block back.
    EXPECT_NE(text.find(".explicit"), std::string::npos) << text;
    EXPECT_EQ(Assemble(text).bytes, block) << text;
  }
}

TEST_F(KalprogSections, ErrorsNameFileAndLine) {
  Write("walk.bmp", MakeBmp(Strip, 12, 4, 24, false));
  Write("notes.txt", {'h', 'i'});
  Write("deep.wav", MakeWav(Format(1, 1, 22050, 3, 24), {}, Ramp(6, 1)));
  Write("surround.wav", MakeWav(Format(1, 6, 22050, 12, 16), {}, Ramp(12, 1)));
  Bytes noData = MakeWav(Format(1, 1, 22050, 1, 8), {}, {});
  // The last 8 bytes are the name and size of the empty data chunk, so the file now ends behind
  // its fmt chunk.
  noData.resize(noData.size() - 8);
  Write("nodata.wav", noData);
  Bytes cut = MakeWav(Format(1, 1, 22050, 1, 8), {}, Ramp(100, 1));
  // The chunk still announces 100 bytes, but 50 are left.
  cut.resize(cut.size() - 50);
  Write("cut.wav", cut);
  Write("bad-resting.spr", SpriteFile(2, 1, 3, 1, 1, {{5}}, 224, true));
  Write("bad-packing.spr", [] {
    Bytes file = SpriteFile(1, 1, 1, 1, 1, {{5}}, 224, true);
    // Offset 38 is the low byte of the packing word, behind the 4-byte name, the 32-byte header
    // and the count of colours.
    file[38] = 2;
    return file;
  }());
  Write("short.spr", [] {
    Bytes file = SpriteFile(1, 1, 1, 2, 2, {{5, 6, 7, 8}}, 224, true);
    // Shortens the packed stream and leaves its length word as it was.
    file.resize(file.size() - 2);
    return file;
  }());
  const std::string frame = "  frame fill 0\n";
  const struct {
    std::string source;
    std::string expected;  // the message behind "PATH:"
  } cases[] = {
      {"real x\n.picture p = file \"missing.bmp\"\n", "2: cannot read picture file"},
      {".picture p = file \"notes.txt\"\n", "1: notes.txt: not a BMP file"},
      {".picture p = 0 4 fill 1\n", "1: picture width and height from 1 to 32768"},
      {".picture p = 40000 1 fill 1\n", "1: picture width and height from 1 to 32768"},
      {".picture p = 2 1 fill 300\n", "1: palette index 0 to 255 expected after fill"},
      {".picture p = 2 2\n  0000\n", "1: this picture has 2 rows of pixels, not 1"},
      {".picture p = 2 1\n  000\n", "2: a row is 2 palette indexes as 4 hex digits"},
      {".picture p = 2 1\n  00xy\n", "2: hex digits expected"},
      {".picture p = 1 1 fill 0\n.picture p = 1 1 fill 0\n", "2: two pictures named 'p'"},
      {".picture p = file sky.bmp\n", "1: .picture NAME = file \"PATH\" or = WIDTH HEIGHT [fill INDEX] expected"},
      {".sprite s\n  phases 3\n  directions 2\n  width 5\n  strip \"walk.bmp\"\n",
       "5: walk.bmp: the strip is 12 x 4, not 3 x 2 frames (phases across, directions down) of width 5"},
      {".sprite s\n  phases 5\n  strip \"walk.bmp\"\n", "3: walk.bmp: the strip is 12 x 4, not 5 x 1 frames"},
      {".sprite s\n  strip \"notes.txt\"\n", "2: notes.txt: not a BMP file"},
      {".sprite s\n  phases 0\n", "2: phases from 1 to 2048 expected"},
      {".sprite s\n  delay -1\n", "2: delay from 0 to 3600000 expected"},
      {".sprite s\n  steps -1\n", "2: steps per tile from 0 to 1000000 expected"},
      {".sprite s\n  steps nan\n", "2: steps per tile from 0 to 1000000 expected"},
      {".sprite s\n  width 1\n  width 2\n", "3: width given twice"},
      {".sprite s\n  speed 4\n", "2: unknown sprite line 'speed'"},
      {".sprite s\n  phases 2\n  resting 3\n", "1: resting phases from 1 to the phases"},
      {".sprite s\n  width 1\n  height 1\n", "1: a sprite needs strip \"PATH\" or one frame line per picture"},
      {".sprite s\n" + frame, "1: a sprite of frame lines gives its width and height"},
      {".sprite s\n  phases 2\n  width 1\n  height 1\n" + frame,
       "1: this sprite has 2 pictures (phases x directions), not 1"},
      {".sprite s\n  width 1\n  height 1\n  strip \"walk.bmp\"\n" + frame, "5: a sprite takes a strip or frame lines"},
      {".sprite s\n  width 2\n  height 1\n  frame\n    00\n", "5: a row is 2 palette indexes as 4 hex digits"},
      {".sprite s\n  width 2\n  height 1\n  frame all 0\n", "4: frame fill INDEX, or frame with its rows below it"},
      {".sprite s = 3\n", "1: .sprite NAME = file \"PATH\" expected"},
      {".sprite s x\n", "1: .sprite NAME = file \"PATH\", or .sprite NAME with its fields on the lines below"},
      {".sprite s = file \"notes.txt\"\n", "1: notes.txt: not a sprite file"},
      {".sprite s = file \"bad-resting.spr\"\n", "1: bad-resting.spr: resting phases 3 do not fit 2 phases"},
      {".sprite s = file \"bad-packing.spr\"\n", "1: bad-packing.spr: packing 2 is not from"},
      {".sprite s = file \"short.spr\"\n", "1: short.spr: the packed pixels run past the end of the file"},
      {".sound s = file \"missing.wav\"\n", "1: cannot read sound file"},
      {".sound s = file \"notes.txt\"\n", "1: notes.txt: not a WAV file"},
      {".sound s = file \"deep.wav\"\n", "1: deep.wav: a PCM sound has 8 or 16 bits per sample, not 24"},
      {".sound s = file \"surround.wav\"\n", "1: surround.wav: a PCM sound has 1 or 2 channels, not 6"},
      {".sound s = file \"nodata.wav\"\n", "1: nodata.wav: the WAV file has no data chunk"},
      {".sound s = file \"cut.wav\"\n", "1: cut.wav: the data chunk runs past the end of the file"},
      {".sound s = 22050 1 1\n", "1: .sound NAME = file \"PATH\" or = RATE TAG CHANNELS BITS expected"},
      {".sound s = 22050 1 256 8\n", "1: rate, format tag, channels and bits"},
      {".sound s = 22050 1 1 8\n  0\n", "2: a line of hex digits, two per byte, expected"},
      {".sound s = 22050 2 1 4\n  " + Hex(Format(2, 1, 22050, 256, 4) + Bytes{4, 0, 1, 2}) + "\n",
       "1: the data of format 2 begin with its format record"},
      {".music m = file \"notes.txt\"\n", "1: notes.txt: not a MIDI file"},
      {".music m = tune\n", "1: .music NAME = file \"PATH\", or .music NAME with lines of hex data, expected"},
      {"background b = sky\n", "1: no picture named 'sky'"},
      {"sprite h = hero\n", "1: no sprite named 'hero'"},
      {"real x\nsound s = beep\n", "2: no sound named 'beep'"},
      {"music m = tune\n", "1: no music named 'tune'"},
  };
  for (const auto& c : cases) {
    const std::string error = Error(c.source);
    // rfind with position 0 matches at the start only, so expected is a prefix and the message may
    // go on behind it, as in "packing 2 is not from". The path and line number must match exactly.
    EXPECT_EQ(error.rfind(SourcePath() + ":" + c.expected, 0), 0u) << c.source << "\n-> " << error;
  }
}
