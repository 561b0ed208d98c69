// kalprog: icons from ICO and BMP files and inline rows, maps, their dump, their errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tools/kalprog/ProgramDump.h"
#include "tools/kalprog/SourceAssembler.h"
#include "values/PackCodec.h"

namespace {

namespace fs = std::filesystem;

const char ImageMagick[] = "/usr/bin/convert";
const char IcoTool[] = "/usr/bin/icotool";

struct Rgb {
  uint8_t red, green, blue;
  bool operator==(const Rgb&) const = default;
};

// Palette colours whose palette indexes are known: the two key colours and three cube colours.
constexpr Rgb Red{255, 0, 0}, White{255, 255, 255}, Black{0, 0, 0};
constexpr Rgb Transparent{149, 34, 140}, Shadow{97, 30, 111};

// The indexes are written out, so expectations don't depend on the assembler's own colour
// matching. An unlisted colour records a failure without stopping the test, and 255 then goes into
// the expected pixels.
uint8_t IndexOf(Rgb c) {
  if (c == Red) return 2;
  if (c == White) return 212;
  if (c == Black) return 223;
  if (c == Transparent) return 0;
  if (c == Shadow) return 1;
  ADD_FAILURE() << "no palette colour";
  return 255;
}

// An image by its colour at (x, y), y from the top row as image files are drawn.
using Picture = std::function<Rgb(int x, int y)>;

// Asymmetric in both directions, so flips and shifts show: red top-left, a transparent pixel,
// a shadow pixel top-right, a black bottom row.
Rgb Sample(int x, int y) {
  if (x == 0 && y == 0) return Red;
  if (x == 5 && y == 3) return Transparent;
  if (x == 31 && y == 0) return Shadow;
  if (y == 31) return Black;
  return White;
}
// The upside-down picture serves as the wrong choice in the ICO cases: its black row is at the
// top, so picking it changes the pixels.
Rgb Flipped(int x, int y) { return Sample(x, 31 - y); }
// A 16 x 16 image.
Rgb Small(int x, int y) { return x == 0 && y == 0 ? Red : x == 3 && y == 2 ? Transparent : y == 15 ? Black : White; }
// Two colours fit the table of a 1-bit BMP, which Sample with its five does not; the slant makes
// flips visible.
Rgb TwoColours(int x, int y) { return (x + 2 * y) % 7 == 0 ? Red : White; }

// The 1024 indexes an icon of the picture holds, rows bottom-up.
std::vector<uint8_t> Expected(const Picture& picture, int scale = 1) {
  // The top row goes to offset 31 * 32 = 992. With scale 2 each source pixel covers 2 x 2 icon
  // pixels, as a 16 x 16 image does when doubled.
  std::vector<uint8_t> pixels(1024);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) pixels[(31 - y) * 32 + x] = IndexOf(picture(x / scale, y / scale));
  return pixels;
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void WritePpm(const fs::path& path, const Picture& picture, int side) {
  std::string head = "P6\n" + std::to_string(side) + " " + std::to_string(side) + "\n255\n";
  std::vector<uint8_t> bytes(head.begin(), head.end());
  for (int y = 0; y < side; y++)
    for (int x = 0; x < side; x++)
      bytes.insert(bytes.end(), {picture(x, y).red, picture(x, y).green, picture(x, y).blue});
  WriteBytes(path, bytes);
}

// Little-endian, lowest byte first. A negative argument wraps to two's complement, which is how
// MakeBmp writes the height of a top-down file: -32 becomes e0 ff ff ff.
void Put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; i++) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A BMP with a 40-byte header: 1, 4 or 8 bits over a table of the picture's colours, or 24 or
// 32 bits of blue, green, red (and a spare byte).
std::vector<uint8_t> MakeBmp(const Picture& picture, int side, int bits, bool topDown) {
  // Colours enter in order of first appearance from the top left; Sample gives red, white, shadow,
  // transparent, black. A picture must not have more colours than the depth can index.
  std::vector<Rgb> table;
  if (bits <= 8)
    for (int y = 0; y < side; y++)
      for (int x = 0; x < side; x++)
        if (std::find(table.begin(), table.end(), picture(x, y)) == table.end()) table.push_back(picture(x, y));
  // Rows are padded to whole 4-byte units: 32 pixels of 24 bits are 768 bits, giving 96 bytes; 32
  // pixels of 1 bit give 4.
  const int rowBytes = (side * bits + 31) / 32 * 4;
  const int offset = 54 + 4 * static_cast<int>(table.size());
  std::vector<uint8_t> out = {'B', 'M'};
  Put(out, offset + rowBytes * side, 4);
  Put(out, 0, 4);
  Put(out, offset, 4);
  Put(out, 40, 4);
  Put(out, side, 4);
  Put(out, topDown ? -side : side, 4);
  Put(out, 1, 2);
  Put(out, bits, 2);
  for (uint32_t field : {0u, 0u, 0u, 0u, static_cast<uint32_t>(table.size()), 0u}) Put(out, field, 4);
  for (Rgb c : table) out.insert(out.end(), {c.blue, c.green, c.red, 0});
  for (int r = 0; r < side; r++) {
    const int y = topDown ? r : side - 1 - r;
    std::vector<uint8_t> row(rowBytes, 0);
    for (int x = 0; x < side; x++) {
      Rgb c = picture(x, y);
      if (bits > 8) {
        std::memcpy(&row[x * bits / 8], std::vector<uint8_t>{c.blue, c.green, c.red, 0x55}.data(), bits / 8);
        continue;
      }
      int index = static_cast<int>(std::find(table.begin(), table.end(), c) - table.begin());
      int bit = x * bits;
      // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0; at
      // 8 bits the shift is 0 throughout.
      row[bit / 8] |= static_cast<uint8_t>(index << (8 - bits - bit % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

bool HaveTools() { return access(ImageMagick, X_OK) == 0 && access(IcoTool, X_OK) == 0; }

// The PICTURE and MAP sections read straight from the block's bytes.
struct MediaBlock {
  std::vector<uint8_t> bytes;
  int32_t Int(size_t at) const {
    int32_t v;
    std::memcpy(&v, &bytes[at], 4);
    return v;
  }
  // Sections lie back to back from the position held at byte 8. Each has a 32-byte directory
  // record with its size at 16 + 32k and its count at 20 + 32k, so a start is the sum of the sizes
  // before it: Offset(2) is Int(8) + Int(16) + Int(48).
  size_t Offset(int k) const {
    size_t at = static_cast<size_t>(Int(8));
    for (int j = 0; j < k; j++) at += static_cast<size_t>(Int(16 + 32 * j));
    return at;
  }
  int32_t Count(int k) const { return Int(20 + 32 * k); }
  // An icon is a 4-byte length and that many packed bytes, so reaching icon i means stepping over
  // those before it. The caller must keep i below Count(9); the end is checked against the start
  // of the next section.
  std::vector<uint8_t> Icon(int i) const {
    size_t at = Offset(9);
    for (int e = 0; e < i; e++) at += 4 + static_cast<size_t>(Int(at));
    EXPECT_LE(at + 4 + Int(at), Offset(10));
    std::vector<uint8_t> pixels(1024);
    EXPECT_TRUE(PackCodec::Decompress(pixels.data(), 1024, &bytes[at + 4], Int(at), 32));
    return pixels;
  }
  // Map i as {width, height, icon, parameter, icon, parameter, ...}.
  std::vector<int32_t> Map(int i) const {
    // A map takes 8 bytes for width and height plus 8 per cell, so a 3 x 2 map fills 8 + 48 = 56
    // bytes, read back as 14 words.
    size_t at = Offset(10);
    for (int e = 0; e < i; e++) at += 8 + 8 * static_cast<size_t>(Int(at)) * Int(at + 4);
    std::vector<int32_t> words;
    for (int32_t w = 0; w < 2 + 2 * Int(at) * Int(at + 4); w++) words.push_back(Int(at + 4 * w));
    return words;
  }
  ProgramItem Global(int i) const {
    ProgramItem item;
    std::memcpy(&item, &bytes[Offset(2) + 32 * static_cast<size_t>(i)], 32);
    return item;
  }
};

// Gives each test its own folder, named after it, for media files and tool output. The helpers
// assemble source text as if it stood there: SourcePath supplies the folder for relative names and
// the prefix of messages, though no test.kal is written.
class KalprogMedia : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) /
              ("kalprog-media-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string SourcePath() const { return (folder_ / "test.kal").string(); }

  // Assembles a source standing in the test's folder.
  MediaBlock Assemble(const std::string& source) {
    ProgramImage image;
    std::string error;
    // ASSERT_TRUE can't be used in a function that returns a value; after a failure the block of
    // the image as it stands is returned.
    EXPECT_TRUE(AssembleSource(source, SourcePath(), false, image, error)) << error;
    return {WriteProgramBlock(image)};
  }
  std::string Error(const std::string& source) {
    ProgramImage image;
    std::string error;
    EXPECT_FALSE(AssembleSource(source, SourcePath(), false, image, error)) << source;
    return error;
  }
  // The one icon of a source that reads a file.
  std::vector<uint8_t> IconOfFile(const std::string& name) {
    MediaBlock block = Assemble(".icon i = file \"" + name + "\"\n");
    EXPECT_EQ(block.Count(9), 1);
    // With no icon in the section Icon would read beyond it, so an empty vector is returned and
    // the caller's comparison fails.
    return block.Count(9) == 1 ? block.Icon(0) : std::vector<uint8_t>();
  }
  // Runs a shell command in the test's folder.
  void Shell(const std::string& command) {
    std::string line = "cd '" + folder_.string() + "' && " + command + " >/dev/null 2>&1";
    // A fatal check leaves only this function: the calling test goes on after a failed command.
    // The command's output is discarded, so its text is the message.
    ASSERT_EQ(std::system(line.c_str()), 0) << command;
  }
  void Png(const std::string& name, const Picture& picture, int side = 32) {
    WritePpm(folder_ / "in.ppm", picture, side);
    Shell(std::string(ImageMagick) + " in.ppm " + name);
  }

  fs::path folder_;
};

}  // namespace

TEST_F(KalprogMedia, IcoFilesGiveTheImageTheEngineChooses) {
  if (!HaveTools()) GTEST_SKIP() << "needs " << ImageMagick << " and " << IcoTool;
  Png("sample.png", Sample);
  Png("flipped.png", Flipped);
  Png("small.png", Small, 16);
  Shell(std::string(ImageMagick) + " sample.png -transparent white clear.png");
  Shell(std::string(ImageMagick) + " small.png -transparent white small-clear.png");
  const std::vector<uint8_t> sample = Expected(Sample);
  std::vector<uint8_t> masked = sample;
  for (uint8_t& p : masked)
    if (p == 212) p = 0;
  // icotool stores transparent pixels as black: seen only where the mask is not applied.
  std::vector<uint8_t> smallUnmasked = Expected(Small, 2);
  for (uint8_t& p : smallUnmasked)
    if (p == 212) p = 223;
  const std::string icotool = std::string(IcoTool) + " -c -o in.ico";
  // Every case with two images pairs the expected picture with a different one, so a wrong choice
  // alters the pixels. Sample's five colours fit into 16, so the lower depth loses nothing.
  const struct {
    const char* name;
    std::string command;  // makes in.ico
    std::vector<uint8_t> expected;
  } cases[] = {
      {"256 colours", icotool + " -b 8 sample.png", sample},
      {"16 colours by ImageMagick", std::string(ImageMagick) + " sample.png -colors 16 in.ico", sample},
      {"AND mask clears its pixels", icotool + " -b 8 clear.png", masked},
      {"256 colours win over an earlier 16-colour image", icotool + " -b 4 flipped.png -b 8 sample.png", sample},
      {"256 colours win over a later 16-colour image", icotool + " -b 8 sample.png -b 4 flipped.png", sample},
      {"the last of two 256-colour images", icotool + " -b 8 flipped.png -b 8 sample.png", sample},
      {"the first of two 16-colour images", icotool + " -b 4 sample.png -b 4 flipped.png", sample},
      {"32 x 32 before 16 x 16", icotool + " -b 8 small.png -b 4 sample.png", sample},
      {"16 x 16 doubled", icotool + " -b 4 small.png", Expected(Small, 2)},
      {"16 x 16 ignores its mask", icotool + " -b 8 small-clear.png", smallUnmasked},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a command that failed to write in.ico would let the previous case's file be
    // read.
    fs::remove(folder_ / "in.ico");
    Shell(c.command);
    EXPECT_EQ(IconOfFile("in.ico"), c.expected);
  }
}

TEST_F(KalprogMedia, BmpFilesOfEveryDepthAndRowOrder) {
  const struct {
    int bits;
    bool topDown;
    Picture picture;
  } cases[] = {
      {1, false, TwoColours}, {1, true, TwoColours}, {4, false, Sample}, {4, true, Sample},   {8, false, Sample},
      {8, true, Sample},      {24, false, Sample},   {24, true, Sample}, {32, false, Sample}, {32, true, Sample},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + (c.topDown ? " bits top-down" : " bits bottom-up"));
    WriteBytes(folder_ / "in.bmp", MakeBmp(c.picture, 32, c.bits, c.topDown));
    EXPECT_EQ(IconOfFile("in.bmp"), Expected(c.picture));
  }
  if (!HaveTools()) GTEST_SKIP() << "needs " << ImageMagick << " for BMP files of another writer";
  Png("sample.png", Sample);
  for (const char* format : {"BMP3:in.bmp", "in.bmp", "-alpha on in.bmp"}) {  // 24-bit; longer header; bit fields
    SCOPED_TRACE(format);
    Shell(std::string(ImageMagick) + " sample.png " + format);
    EXPECT_EQ(IconOfFile("in.bmp"), Expected(Sample));
  }
}

TEST_F(KalprogMedia, FileNamesStartAtTheSourcesFolder) {
  fs::create_directories(folder_ / "art");
  WriteBytes(folder_ / "art" / "tile.bmp", MakeBmp(Sample, 32, 24, false));
  // A relative name is looked up from the folder of SourcePath, not from the working directory,
  // which the test leaves alone; an absolute one works unchanged.
  EXPECT_EQ(IconOfFile("art/tile.bmp"), Expected(Sample));
  EXPECT_EQ(IconOfFile((folder_ / "art" / "tile.bmp").string()), Expected(Sample));
}

TEST_F(KalprogMedia, InlineIconsAreWrittenTopRowFirst) {
  // Each line has 2 + 58 + 4 = 64 digits for 32 pixels. The first line ends up at offset 992 and
  // the last at 0, so "dfDF" fills pixels 30 and 31 of the bottom row.
  std::string rows;
  for (int r = 0; r < 32; r++)
    rows += "  " + std::string(r == 0 ? "02" : "d4") + std::string(58, '0') + (r == 31 ? "dfDF" : "d4d4") + "\n";
  MediaBlock block = Assemble(".icon drawn\n" + rows + ".icon clear = fill 0\n.icon grey = fill 0xd5\n");
  ASSERT_EQ(block.Count(9), 3);
  std::vector<uint8_t> drawn = block.Icon(0);
  EXPECT_EQ(drawn[31 * 32], 2);  // first line, first pixel: top left
  EXPECT_EQ(drawn[0], 0xd4);     // last line: the bottom row
  EXPECT_EQ(drawn[31], 0xdf);    // bottom right, upper-case digits
  EXPECT_EQ(drawn[31 * 32 + 31], 0xd4);
  EXPECT_EQ(drawn[31 * 32 + 1], 0);
  EXPECT_EQ(block.Icon(1), std::vector<uint8_t>(1024, 0));
  EXPECT_EQ(block.Icon(2), std::vector<uint8_t>(1024, 0xd5));
}

TEST_F(KalprogMedia, MapsNameTheirIconsAndVariablesNameBoth) {
  // Maps use sky and grass before the icons are declared, so names must be resolved after the
  // whole source is read. Indexes follow declaration order: sky 0, grass 1.
  MediaBlock block = Assemble(
      ".map level = 3 2\n"
      "  sky:1 grass 7:-4\n"  // the top row
      "  grass:9 sky grass\n"
      ".map plain = 2 1 fill grass:3\n"
      ".icon sky = fill 212\n"
      ".icon grass = fill 80\n"
      "picture hero = grass\n"
      "map world = plain\n"
      "real marked icon=grass\n");
  // In the first map the last source line comes first: grass:9 sky grass becomes 1,9, 0,0, 1,0. A
  // cell without a parameter gets 0, and the plain index 7 stays although there are two icons.
  ASSERT_EQ(block.Count(10), 2);
  // Row 0 is the bottom row; cells {icon, parameter} row-major.
  EXPECT_EQ(block.Map(0), (std::vector<int32_t>{3, 2, 1, 9, 0, 0, 1, 0, 0, 1, 1, 0, 7, -4}));
  EXPECT_EQ(block.Map(1), (std::vector<int32_t>{2, 1, 1, 3, 1, 3}));
  EXPECT_EQ(block.Icon(1), std::vector<uint8_t>(1024, 80));
  ProgramItem hero = block.Global(0);
  EXPECT_EQ(hero.dataSection, 9);
  EXPECT_EQ(hero.dataIndex, 1);
  ProgramItem world = block.Global(1);
  EXPECT_EQ(world.dataSection, 10);
  EXPECT_EQ(world.dataIndex, 1);
  EXPECT_EQ(block.Global(2).iconIndex, 1);
}

TEST_F(KalprogMedia, DumpAssemblesToTheIdenticalBlock) {
  WriteBytes(folder_ / "tile.bmp", MakeBmp(Sample, 32, 8, false));
  std::string rows;
  for (int r = 0; r < 32; r++) {
    rows += "  ";
    for (int x = 0; x < 32; x++) {
      // The high digit depends on row and column, the low one on the column: row 1, x = 2 gives
      // 92. Uneven pixels keep this icon from being written as a fill.
      rows += "0123456789abcdef"[(r * 7 + x) % 16];
      rows += "0123456789abcdef"[x % 16];
    }
    rows += "\n";
  }
  const struct {
    const char* name;
    std::string source;
  } cases[] = {
      {"file, fill and inline icons", ".icon tile = file \"tile.bmp\"\n.icon sky = fill 212\n.icon drawn\n" + rows},
      {"maps with parameters and foreign indexes",
       ".icon a = fill 2\n.icon b = fill 3\n.map m = 3 2\n  a b:5 -1\n  99:-7 a a\n.map f = 15 10 fill b\n"},
      {"variables and icons of items",
       ".icon a = fill 2\n.icon b = fill 3\n.map m = 1 1 fill b\npicture p = b\npicture q = 7\nmap k = m\n"
       "function main\n  .body\n    return_code 0 icon=b\n"},
      {"map without icons", ".map m = 2 2 fill 0:1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> block = Assemble(c.source).bytes;
    std::string text;
    std::string error;
    ASSERT_TRUE(DumpProgramBlock(block, text, error)) << error;
    // All of these sources can be expressed in ordinary directives, so the dump must not fall back
    // to .explicit.
    EXPECT_EQ(text.find(".explicit"), std::string::npos) << text;
    EXPECT_EQ(Assemble(text).bytes, block) << text;
  }
}

TEST_F(KalprogMedia, DumpKeepsMediaThatTheAssemblerWouldWriteOtherwise) {
  ProgramImage image;
  std::string error;
  ASSERT_TRUE(AssembleSource(".icon a = fill 5\n.map m = 1 1 fill a\n", SourcePath(), false, image, error)) << error;
  // The same pixels as a stream of literals only, 64 groups of a code word and 16 bytes, which
  // the packer never writes.
  std::vector<uint8_t> literals = {0x80, 4, 0, 0};
  for (int group = 0; group < 64; group++) {
    literals.insert(literals.end(), {0, 0});
    literals.insert(literals.end(), 16, 5);
  }
  std::vector<uint8_t> pixels(1024);
  // Proves first that the handmade stream is valid and holds the icon's pixels, so the case tests
  // different packing and not damaged data.
  ASSERT_TRUE(PackCodec::Decompress(pixels.data(), 1024, literals.data() + 4, 0x480, 32));
  ASSERT_EQ(pixels, std::vector<uint8_t>(1024, 5));
  SectionData& pictures = image.sections[SectionPicture];
  const struct {
    const char* name;
    std::vector<uint8_t> pictureBytes;
    std::vector<uint8_t> mapBytes;
  } cases[] = {
      {"packed otherwise", literals, image.sections[SectionMap].bytes},
      {"icon size past its section", {0xff, 0, 0, 0, 1, 2}, image.sections[SectionMap].bytes},
      {"map of width 0", pictures.bytes, {0, 0, 0, 0, 1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramImage changed = image;
    changed.sections[SectionPicture].bytes = c.pictureBytes;
    changed.sections[SectionMap].bytes = c.mapBytes;
    std::vector<uint8_t> block = WriteProgramBlock(changed);
    std::string text;
    ASSERT_TRUE(DumpProgramBlock(block, text, error)) << error;
    // The fallback keeps bytes the ordinary directives can't reproduce, even malformed ones, so
    // reassembly still gives the same block.
    EXPECT_NE(text.find(".explicit"), std::string::npos) << text;
    EXPECT_EQ(Assemble(text).bytes, block) << text;
  }
}

TEST_F(KalprogMedia, ErrorsNameFileAndLine) {
  WriteBytes(folder_ / "small.bmp", MakeBmp(Small, 16, 24, false));
  WriteBytes(folder_ / "notes.txt", {'h', 'i', '\n'});
  // The second word is the type: 2 means cursor, where an icon file has 1.
  WriteBytes(folder_ / "cursor.ico", {0, 0, 2, 0, 1, 0});
  std::vector<uint8_t> bmp = MakeBmp(Sample, 32, 8, false);
  // The whole file has 74 + 1024 = 1098 bytes, so at 500 the headers and colour table are complete
  // and only pixels are missing.
  WriteBytes(folder_ / "short.bmp", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 500));
  const std::string row = "  " + std::string(64, '0') + "\n";
  std::string rows;
  for (int r = 0; r < 32; r++) rows += row;
  // A wrong number of rows is reported at the directive, a bad row or cell at its own line.
  // Cutting two rows from the 32 makes room for the two written out, so the count is right and the
  // row itself is the error.
  const struct {
    std::string source;
    std::string expected;  // start of the message behind "PATH:"
  } cases[] = {
      {"real x\n.icon i = file \"missing.ico\"\n", "2: cannot read icon file"},
      {".icon i = file \"small.bmp\"\n", "1: small.bmp: the bitmap is 16 x 16; an icon is 32 x 32"},
      {".icon i = file \"notes.txt\"\n", "1: notes.txt: neither an ICO nor a BMP file"},
      {".icon i = file \"cursor.ico\"\n", "1: cursor.ico: not an icon file"},
      {".icon i = file \"short.bmp\"\n", "1: short.bmp: the BMP's pixels run past the end"},
      {".icon i\n" + row + row, "1: an icon has 32 rows of pixels, not 2"},
      {".icon i\n" + rows + row, "1: an icon has 32 rows of pixels, not 33"},
      {".icon i\n" + row + "  00zz" + std::string(60, '0') + "\n" + rows.substr(row.size() * 2),
       "3: hex digits expected"},
      {".icon i\n" + row + "  00\n" + rows.substr(row.size() * 2), "3: a row is 32 palette indexes"},
      {".icon i = fill 256\n", "1: palette index 0 to 255 expected"},
      {".icon i = fill 1\n.icon i = fill 2\n", "2: two icons named 'i'"},
      {".icon i = file hero.ico\n", "1: .icon NAME = file \"PATH\" or = fill INDEX expected"},
      {".map m = 2 1\n  a b\n", "2: no icon named 'a'"},
      {".map m = 2 2\n  0 0\n", "1: a map of height 2 has as many rows, not 1"},
      {".map m = 2 1\n  0 0 0\n", "2: a row of this map has 2 cells, not 3"},
      {".map m = 0 1 fill 0\n", "1: map width and height from 1 up"},
      {".map m = 1 1 fill 0:x\n", "1: cell parameter expected after ':'"},
      {"real x\npicture p = hero\n", "2: no icon named 'hero'"},
      {"map k = nowhere\n", "1: no map named 'nowhere'"},
  };
  for (const auto& c : cases) {
    std::string error = Error(c.source);
    // rfind with start 0 can match only at the beginning, which makes this a prefix test; the rest
    // of a message may vary.
    EXPECT_EQ(error.rfind(SourcePath() + ":" + c.expected, 0), 0u) << c.source << "\n-> " << error;
  }
  if (!HaveTools()) GTEST_SKIP() << "needs " << IcoTool << " for an icon the engine does not read";
  Png("sample.png", Sample);
  Shell(std::string(IcoTool) + " -c -o deep.ico -b 32 sample.png");
  EXPECT_EQ(Error(".icon i = file \"deep.ico\"\n")
                .rfind(SourcePath() + ":1: deep.ico: the ICO's 32 x 32 image has 32 bits per pixel", 0),
            0u);
}
