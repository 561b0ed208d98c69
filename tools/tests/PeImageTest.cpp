/*
 * Exercises LinkProgramImage and ExtractProgramBlock on PE32 images built in memory, so no engine
 * file on disk is needed. MakeEngine builds the input, a test links a block into it or spoils some
 * bytes first, and ExpectLinked parses the output again and compares it with the input and the
 * block. Offsets and section indexes are fixed and shared: .data is 1 and .kalprg is 3, so a new
 * or moved section in MakeEngine shifts what the tests address.
 */
#include "tools/kalprog/PeImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using Bytes = std::vector<uint8_t>;

// Reads little-endian. The top byte is widened to unsigned before its shift because a byte of 0x80
// or more moved up 24 bits does not fit an int. There is no bounds check, so at + 3 must lie
// inside b.
uint32_t Get32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Get16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Rounds v up to a multiple of a: 0x210 with 0x200 gives 0x400, while 0 and exact multiples stay
// as they are. v + a - 1 must fit in 32 bits.
uint32_t Align(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

// Fixed layout of the synthetic images: PE header at 0x40, full 16-entry optional header.
constexpr size_t Pe = 0x40, Fh = Pe + 4, Oh = Fh + 20, Table = Oh + 224;
constexpr uint32_t FileAlign = 0x200, SectionAlign = 0x1000;

// Repeatable filler: the same size and seed give the same bytes, so a test can compute the
// expected content again instead of keeping a copy.
Bytes Pattern(size_t size, uint32_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245 + 12345;
    b[i] = static_cast<uint8_t>(seed >> 16);
  }
  return b;
}

struct FakeSection {
  const char* name;
  Bytes data;
};

// A minimal PE32 image of the engine's shape: the location record in .data points at .kalprg.
struct EngineShape {
  // True leaves out .reloc, which makes .kalprg the last section, the case in which a link
  // replaces it in place instead of appending.
  bool programLast = false;
  // Also the file offset of the first section's data, so it has to be a multiple of FileAlign and
  // at least Table plus 40 bytes per section.
  uint32_t headersSize = 0x400;
};

Bytes MakeEngine(const EngineShape& shape = {}) {
  // The tag sits at offset 16, followed by two words at 24 and 28 that are filled in at the end,
  // once the address of .kalprg is known.
  Bytes data(64, 0);
  std::memcpy(&data[16], "KALVOLOC", 8);
  std::vector<FakeSection> sections = {{".text", Pattern(0x30, 1)}, {".data", data},
                                       {".rdata", Pattern(0x250, 2)}};
  sections.push_back({".kalprg", Pattern(528, 3)});
  if (!shape.programLast) sections.push_back({".reloc", Pattern(12, 4)});

  Bytes img(shape.headersSize, 0);
  img[0] = 'M';
  img[1] = 'Z';
  Put32(img, 0x3C, Pe);
  std::memcpy(&img[Pe], "PE\0\0", 4);
  Put16(img, Fh + 0, 0x14C);
  Put16(img, Fh + 2, static_cast<uint16_t>(sections.size()));
  Put16(img, Fh + 16, 224);
  Put16(img, Fh + 18, 0x0102);
  Put16(img, Oh + 0, 0x10B);
  Put32(img, Oh + 28, 0x400000);
  Put32(img, Oh + 32, SectionAlign);
  Put32(img, Oh + 36, FileAlign);
  Put32(img, Oh + 60, shape.headersSize);
  Put16(img, Oh + 68, 2);
  Put32(img, Oh + 92, 16);
  uint32_t address = SectionAlign, initialised = 0;
  for (size_t i = 0; i < sections.size(); ++i) {
    const FakeSection& s = sections[i];
    const size_t h = Table + 40 * i;
    const uint32_t raw = Align(static_cast<uint32_t>(s.data.size()), FileAlign);
    std::memcpy(&img[h], s.name, std::strlen(s.name));
    Put32(img, h + 8, static_cast<uint32_t>(s.data.size()));
    Put32(img, h + 12, address);
    Put32(img, h + 16, raw);
    // The image's size before the append is where this section's data will start, so this has to
    // come before the insert.
    Put32(img, h + 20, static_cast<uint32_t>(img.size()));
    Put32(img, h + 36, 0x40000040);
    img.insert(img.end(), s.data.begin(), s.data.end());
    img.resize(img.size() + raw - s.data.size(), 0);
    initialised += raw;
    // With the default shape the sections land at 0x1000, 0x2000 and so on up to .reloc at 0x5000,
    // their file data at 0x400, 0x600, 0x800, 0xC00 and 0x1000, and the file ends at 0x1200. Tests
    // below use some of these values as literals.
    address += Align(static_cast<uint32_t>(s.data.size()), SectionAlign);
  }
  Put32(img, Oh + 8, initialised);
  Put32(img, Oh + 56, address);
  // Location words: .data is section 1, .kalprg section 3.
  const uint32_t dataRaw = Get32(img, Table + 40 + 20);
  // The stored address is relative to the image base, 0x4000 here and not 0x404000.
  Put32(img, dataRaw + 24, Get32(img, Table + 3 * 40 + 12));
  Put32(img, dataRaw + 28, 528);
  return img;
}

// Works on linked output as well as input, since a link keeps the existing section headers at
// their index.
uint32_t DataRaw(const Bytes& img) { return Get32(img, Table + 40 + 20); }

// The PE checksum: 16-bit words summed with the carry folded back in, plus the file length. An odd
// last byte counts as a word with a zero high half.
uint32_t CheckSum(const Bytes& img) {
  uint32_t sum = 0;
  for (size_t i = 0; i < img.size(); i += 2) {
    if (i == Oh + 64 || i == Oh + 66) continue;  // the checksum field counts as 0
    sum += img[i] | (i + 1 < img.size() ? img[i + 1] << 8 : 0);
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  return sum + static_cast<uint32_t>(img.size());
}

std::string Name(const Bytes& img, size_t section) {
  const char* p = reinterpret_cast<const char*>(&img[Table + 40 * section]);
  // A name that fills all 8 bytes has no terminator, hence the bounded length.
  return std::string(p, strnlen(p, 8));
}

// Checks the layout rules a loader relies on, and that `block` is the program section.
void ExpectLinked(const Bytes& in, const Bytes& out, const Bytes& block) {
  const uint32_t n = Get16(out, Fh + 2);
  const uint32_t headers = Get32(out, Oh + 60);
  ASSERT_LE(Table + 40 * n, headers);
  EXPECT_EQ(headers, Get32(in, Oh + 60));
  uint32_t nextAddress = Align(headers, SectionAlign), fileEnd = headers;
  int programs = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const size_t h = Table + 40 * i;
    const uint32_t vsize = Get32(out, h + 8), va = Get32(out, h + 12);
    const uint32_t raw = Get32(out, h + 16), ptr = Get32(out, h + 20);
    SCOPED_TRACE(Name(out, i));
    EXPECT_EQ(va % SectionAlign, 0u);
    EXPECT_GE(va, nextAddress);
    EXPECT_EQ(raw % FileAlign, 0u);
    EXPECT_EQ(ptr % FileAlign, 0u);
    // A section without file data, as an empty block gives, occupies no range, so its pointer is
    // not held against the file size.
    if (raw) {
      EXPECT_GE(ptr, headers);
      EXPECT_LE(uint64_t{ptr} + raw, out.size());
      fileEnd = std::max(fileEnd, ptr + raw);
    }
    nextAddress = Align(va + (vsize ? vsize : raw), SectionAlign);
    if (Name(out, i) == ".kalprg") ++programs;
  }
  EXPECT_EQ(Get32(out, Oh + 56), nextAddress);
  // Nothing may follow the last section's data, which is how DropsOverlay sees its extra bytes
  // gone.
  EXPECT_EQ(out.size(), fileEnd);
  EXPECT_EQ(Get32(out, Oh + 64), CheckSum(out));
  ASSERT_EQ(programs, 1);
  // The program section is the last one and the location words point at it.
  const size_t h = Table + 40 * (n - 1);
  ASSERT_EQ(Name(out, n - 1), ".kalprg");
  EXPECT_EQ(Get32(out, h + 36), 0x40000040u);
  EXPECT_EQ(Get32(out, DataRaw(out) + 24), Get32(out, h + 12));
  EXPECT_EQ(Get32(out, DataRaw(out) + 28), block.size());
  EXPECT_GE(Get32(out, h + 8), std::max<size_t>(block.size(), 1));  // never an empty section
  EXPECT_EQ(Get32(out, h + 16), Align(static_cast<uint32_t>(block.size()), FileAlign));
  if (!block.empty()) {
    EXPECT_TRUE(std::equal(block.begin(), block.end(), out.begin() + Get32(out, h + 20)));
  }
  // The other sections' file data is untouched.
  const uint32_t inCount = Get16(in, Fh + 2);
  for (uint32_t i = 0; i < inCount; ++i) {
    const size_t ih = Table + 40 * i;
    const uint32_t raw = Get32(in, ih + 16), ptr = Get32(in, ih + 20);
    // A program section that was last is replaced, so its bytes may differ. One in any other place
    // has to stay where it was, byte for byte, though its name changes.
    if (Name(in, i) == ".kalprg" && i == inCount - 1) continue;
    SCOPED_TRACE(Name(in, i));
    EXPECT_EQ(Get32(out, ih + 20), ptr);
    EXPECT_EQ(Get32(out, ih + 16), raw);
    ASSERT_LE(ptr + raw, out.size());
    EXPECT_TRUE(std::equal(in.begin() + ptr, in.begin() + ptr + raw, out.begin() + ptr) ||
                Name(in, i) == ".data");  // .data holds the rewritten location words
  }
  Bytes extracted;
  std::string error;
  ASSERT_TRUE(ExtractProgramBlock(out, extracted, error)) << error;
  EXPECT_EQ(extracted, block);
}

struct SizeCase {
  size_t size;
  bool programLast;
};

class LinkSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(LinkSizes, GivesConsistentImageCarryingTheBlock) {
  const Bytes engine = MakeEngine({GetParam().programLast});
  Bytes block = Pattern(GetParam().size, 7);
  if (block.size() >= 100) std::memcpy(&block[40], "KALVOLOC", 8);  // a tag outside .data is no tag
  Bytes out;
  std::string error;
  ASSERT_TRUE(LinkProgramImage(engine, block, out, error)) << error;
  const uint32_t n = Get16(engine, Fh + 2);
  EXPECT_EQ(Get16(out, Fh + 2), GetParam().programLast ? n : n + 1);
  if (!GetParam().programLast) {
    EXPECT_EQ(Name(out, 3), ".kalold");
  }
  // In place, the old section's raw size leaves the total: a 500-byte block gives 0xC00 - 0x400 +
  // 0x200 = 0xA00. Appending keeps the old section and only adds.
  const uint32_t oldRaw = GetParam().programLast ? Get32(engine, Table + 40 * (n - 1) + 16) : 0;
  EXPECT_EQ(Get32(out, Oh + 8), Get32(engine, Oh + 8) - oldRaw +
                                    Align(static_cast<uint32_t>(block.size()), FileAlign));
  ExpectLinked(engine, out, block);
}

// The sizes cover an empty block, less than one alignment unit, and 100 KB, an exact multiple of
// 0x200 that needs no padding.
INSTANTIATE_TEST_SUITE_P(Blocks, LinkSizes,
                         testing::Values(SizeCase{0, false}, SizeCase{1, false},
                                         SizeCase{500, false}, SizeCase{100 * 1024, false},
                                         SizeCase{0, true}, SizeCase{1, true},
                                         SizeCase{500, true}, SizeCase{100 * 1024, true}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                           return std::to_string(info.param.size) +
                                  (info.param.programLast ? "_InPlace" : "_Appended");
                         });

TEST(PeImage, RelinksIntoLinkedOutput) {
  Bytes image = MakeEngine();
  const uint32_t n = Get16(image, Fh + 2);
  // The first round appends; the later ones meet .kalprg in last place and replace it, so the
  // count stays n + 1 while the raw size goes 0x200, 0x19000, 0, 0x400.
  for (size_t size : {500u, 100u * 1024, 0u, 513u}) {
    SCOPED_TRACE(size);
    const Bytes block = Pattern(size, static_cast<uint32_t>(size));
    Bytes out;
    std::string error;
    ASSERT_TRUE(LinkProgramImage(image, block, out, error)) << error;
    EXPECT_EQ(Get16(out, Fh + 2), n + 1);
    ExpectLinked(image, out, block);
    image = out;
  }
}

TEST(PeImage, ExtractsTheEnginesOwnBlock) {
  Bytes block;
  std::string error;
  ASSERT_TRUE(ExtractProgramBlock(MakeEngine(), block, error)) << error;
  EXPECT_EQ(block, Pattern(528, 3));
}

TEST(PeImage, DropsOverlay) {
  Bytes engine = MakeEngine();
  engine.resize(engine.size() + 100, 0xAB);
  Bytes out;
  std::string error;
  ASSERT_TRUE(LinkProgramImage(engine, Pattern(10, 1), out, error)) << error;
  ExpectLinked(engine, out, Pattern(10, 1));
}

TEST(PeImage, RefusesCertificate) {
  Bytes engine = MakeEngine();
  Put32(engine, Oh + 96 + 8 * 4, 0x2000);
  Put32(engine, Oh + 96 + 8 * 4 + 4, 0x100);
  Bytes out;
  std::string error;
  EXPECT_FALSE(LinkProgramImage(engine, Pattern(10, 1), out, error));
  EXPECT_NE(error.find("certificate"), std::string::npos) << error;
}

TEST(PeImage, NeedsRoomForSectionHeaderOnlyWhenAppending) {
  // 0x200 bytes of headers hold exactly the five section headers of the engine.
  Bytes out;
  std::string error;
  // A sixth header would end at 0x138 + 240 = 0x228, past the 0x200 bytes.
  EXPECT_FALSE(LinkProgramImage(MakeEngine({false, 0x200}), Pattern(10, 1), out, error));
  EXPECT_NE(error.find("room"), std::string::npos) << error;
  const Bytes tightLast = MakeEngine({true, 0x200});
  ASSERT_TRUE(LinkProgramImage(tightLast, Pattern(10, 1), out, error)) << error;
  ExpectLinked(tightLast, out, Pattern(10, 1));
}

TEST(PeImage, TruncatedImagesAreRefused) {
  const Bytes engine = MakeEngine();
  // Cutting even one byte has to fail, although it is only padding: the last section's raw size
  // reaches the end of the file.
  for (size_t length = 0; length < engine.size(); ++length) {
    const Bytes cut(engine.begin(), engine.begin() + length);
    Bytes out;
    std::string error;
    EXPECT_FALSE(LinkProgramImage(cut, {1, 2, 3}, out, error)) << length;
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(ExtractProgramBlock(cut, out, error)) << length;
  }
}

struct Damage {
  const char* what;
  std::function<void(Bytes&)> apply;
};

size_t SectionField(size_t section, size_t field) { return Table + 40 * section + field; }

const std::vector<Damage> Damages = {
    {"no MZ", [](Bytes& b) { b[1] = 'X'; }},
    {"e_lfanew 0", [](Bytes& b) { Put32(b, 0x3C, 0); }},
    {"e_lfanew at end", [](Bytes& b) { Put32(b, 0x3C, static_cast<uint32_t>(b.size())); }},
    {"e_lfanew 4 before end", [](Bytes& b) { Put32(b, 0x3C, static_cast<uint32_t>(b.size() - 4)); }},
    {"e_lfanew huge", [](Bytes& b) { Put32(b, 0x3C, 0xFFFFFFFC); }},
    {"e_lfanew 2^31", [](Bytes& b) { Put32(b, 0x3C, 0x80000000); }},
    {"no PE signature", [](Bytes& b) { b[Pe + 1] = 'Q'; }},
    {"not i386", [](Bytes& b) { Put16(b, Fh, 0x8664); }},
    {"no sections", [](Bytes& b) { Put16(b, Fh + 2, 0); }},
    {"65535 sections", [](Bytes& b) { Put16(b, Fh + 2, 0xFFFF); }},
    {"more sections than the headers hold", [](Bytes& b) { Put16(b, Fh + 2, 40); }},
    {"optional header too small", [](Bytes& b) { Put16(b, Fh + 16, 8); }},
    {"optional header past the file", [](Bytes& b) { Put16(b, Fh + 16, 0xFFFF); }},
    {"PE32+", [](Bytes& b) { Put16(b, Oh, 0x20B); }},
    {"file alignment 0", [](Bytes& b) { Put32(b, Oh + 36, 0); }},
    {"file alignment 0x300", [](Bytes& b) { Put32(b, Oh + 36, 0x300); }},
    {"section alignment below file alignment", [](Bytes& b) { Put32(b, Oh + 32, 0x100); }},
    {"headers past the file", [](Bytes& b) { Put32(b, Oh + 60, 0xFFFFFF00); }},
    {"SizeOfImage too small", [](Bytes& b) { Put32(b, Oh + 56, 0x2000); }},
    {"raw data past the file", [](Bytes& b) { Put32(b, SectionField(2, 20), 0x7FFFFE00); }},
    {"raw size wraps", [](Bytes& b) { Put32(b, SectionField(2, 16), 0xFFFFFE00); }},
    {"raw data in the headers", [](Bytes& b) { Put32(b, SectionField(2, 20), 0x200); }},
    {"section address unaligned", [](Bytes& b) { Put32(b, SectionField(2, 12), 0x3100); }},
    {"section addresses overlap", [](Bytes& b) { Put32(b, SectionField(2, 12), 0x2000); }},
    {"no .data", [](Bytes& b) { b[SectionField(1, 1)] = 'D'; }},
    {"no tag", [](Bytes& b) { b[DataRaw(b) + 16] = 'k'; }},
    {"two tags", [](Bytes& b) { std::memcpy(&b[DataRaw(b) + 40], "KALVOLOC", 8); }},
    {"overlapping tags",
     [](Bytes& b) { std::memcpy(&b[DataRaw(b) + 40], "KALVOLOCKALVOLOC", 16); }},
    {"tag without room for its words",
     [](Bytes& b) {
       b[DataRaw(b) + 16] = 0;
       // The tag covers bytes 500 to 507 of 512, which leaves 4 bytes where the two words need 8.
       std::memcpy(&b[DataRaw(b) + FileAlign - 12], "KALVOLOC", 8);
     }},
};

TEST(PeImage, DamagedImagesAreRefused) {
  for (const Damage& damage : Damages) {
    SCOPED_TRACE(damage.what);
    Bytes engine = MakeEngine();
    damage.apply(engine);
    Bytes out;
    std::string error;
    EXPECT_FALSE(LinkProgramImage(engine, {1, 2, 3}, out, error));
    EXPECT_FALSE(error.empty());
    // Cleared so that the extraction has to supply a message of its own.
    error.clear();
    EXPECT_FALSE(ExtractProgramBlock(engine, out, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(PeImage, DamagedLocationWordsAreRefused) {
  const std::vector<std::pair<uint32_t, uint32_t>> words = {
      {0x0, 16},           // in the headers, which no section covers
      {0x4000, 0x401},     // .kalprg holds 0x400 bytes of file data
      {0x4000, 0xFFFFFFFF},
      {0xFFFFFFF0, 0x20},  // wraps
      {0x9000, 0},         // past every section
  };
  // Size 0 does not excuse an address outside every section. A linked empty block also has size 0,
  // but its address is that of a section with a virtual size of at least 1.
  for (auto [address, size] : words) {
    Bytes engine = MakeEngine();
    Put32(engine, DataRaw(engine) + 24, address);
    Put32(engine, DataRaw(engine) + 28, size);
    Bytes block;
    std::string error;
    EXPECT_FALSE(ExtractProgramBlock(engine, block, error)) << address << " " << size;
    EXPECT_FALSE(error.empty());
  }
}

// Any single damaged header byte: no crash, and a successful link still carries the block.
TEST(PeImage, SurvivesEveryHeaderByteDamaged) {
  const Bytes original = MakeEngine();
  const Bytes block = Pattern(300, 9);
  for (size_t at = 0; at < Table + 40 * 5; ++at) {
    for (uint8_t value : {0x00, 0x7F, 0xFF}) {
      Bytes engine = original;
      engine[at] = value;
      Bytes out, extracted;
      std::string error;
      // The result is ignored: depending on the byte it may succeed or fail, and it only has to
      // return.
      ExtractProgramBlock(engine, extracted, error);
      if (LinkProgramImage(engine, block, out, error)) {
        ASSERT_TRUE(ExtractProgramBlock(out, extracted, error)) << at << ": " << error;
        EXPECT_EQ(extracted, block) << at;
      }
    }
  }
}

}  // namespace
