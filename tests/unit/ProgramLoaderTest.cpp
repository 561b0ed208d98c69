/*
 * Builds program blocks byte by byte in memory, passes them through CheckProgramBlock and
 * LoadProgram, and compares the resulting stores, trees and texts with what went in. BlockBuilder
 * gathers the bytes and counts of each section, and its Build joins them behind a header and a
 * directory. The fixture's Load checks the block, clears what an earlier load left, points the
 * engine's globals at the bytes and loads. Loaded media and tree items point into those bytes, so
 * the fixture keeps them in block_ while the stores are in use. The later tests change single
 * fields, list sizes or random bytes of a built block to find where the checks draw the line.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "runtime/ItemTree.h"
#include "runtime/Language.h"
#include "runtime/ProgramBlock.h"
#include "runtime/ProgramChecks.h"
#include "runtime/ProgramLoader.h"
#include "runtime/ProgramLocation.h"
#include "runtime/ProgramWords.h"
#include "runtime/TextScramble.h"
#include "runtime/VariableCodes.h"
#include "values/Memory.h"
#include "values/Stores.h"

namespace {

using Bytes = std::vector<uint8_t>;

// These identifiers are written into language blocks. They are not the row numbers, such as
// CzechRow, that ApplyLanguage takes.
constexpr int32_t LangCzech = 5, LangGerman = 7, LangEnglish = 9, LangPolish = 21, LangSlovak = 27;
constexpr int32_t CodeFunction = 47;
// Tree copies this bit into an item's flags as it stands. The tests expect a list carrying it to
// pass the checks whatever its size, even 99999999999.
constexpr int32_t Disabled = 0x10;

// The bytes are appended in the machine's own order, low byte first on Windows, and with no
// alignment, so a value may start at any offset of a section.
void PutInt32(Bytes& out, int32_t value) {
  uint8_t bytes[4];
  std::memcpy(bytes, &value, 4);
  out.insert(out.end(), bytes, bytes + 4);
}

// The low byte goes first, which matches the order that memcpy gives the wider values: 0x0102 is
// stored as 02 01.
void PutUint16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutDouble(Bytes& out, double value) {
  uint8_t bytes[8];
  std::memcpy(bytes, &value, 8);
  out.insert(out.end(), bytes, bytes + 8);
}

void PutBytes(Bytes& out, const Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// One item of a tree: its depth decides the has-children and next-sibling flags.
struct Node {
  // Nodes are listed parent first, each followed directly by its descendants at greater depths.
  // The order of the list is thus part of the tree's shape.
  int depth;
  int32_t code;
  // Together with dataIndex this names the record an item refers to, for example SectionReal and 0
  // for the first number. Both stay -1 when the item refers to nothing.
  int32_t dataSection = -1;
  int32_t dataIndex = -1;
  // Index of a program text, or -1 for none. A CodeListSize item without digit children can take
  // the list's size from the number at the start of this text.
  int32_t name = -1;
  int32_t flags = 0;  // extra bits, such as Disabled
};

// A program block assembled section by section, as the program tool lays it out.
struct BlockBuilder {
  // Bytes and counts are kept apart, so a test can set a count that its section's bytes do not
  // bear out.
  Bytes sections[ProgramSectionCount];
  int32_t counts[ProgramSectionCount] = {};
  // Number of language blocks, which Build stores in the text section's directory entry. The
  // section's count holds the number of texts instead.
  int32_t languages = 0;
  // Set this before the first call of Language: strings are scrambled as they are appended,
  // whereas Build reads the flag later to choose the signature.
  bool scrambled = false;
  // Must not be less than the end of the directory, because Build resizes its output to this
  // length and a smaller value would cut directory entries off.
  int32_t dataOffset = ProgramDataOffset;

  void Real(double value) {
    PutDouble(sections[SectionReal], value);
    ++counts[SectionReal];
  }
  void Bool(uint8_t value) {
    sections[SectionBool].push_back(value);
    ++counts[SectionBool];
  }
  // A language block; every block holds one string per program text.
  void Language(int32_t id, const std::vector<std::string>& strings) {
    Bytes& out = sections[SectionText];
    PutInt32(out, id);
    PutInt32(out, 1252);
    for (const std::string& s : strings) {
      Bytes bytes(s.begin(), s.end());
      // Each string is scrambled by itself and its length is written plain, so a reader can step
      // over a string without unscrambling it.
      if (scrambled) ScrambleTextBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
      PutInt32(out, static_cast<int32_t>(bytes.size()));
      PutBytes(out, bytes);
    }
    // The count is set, not added to: two blocks of three strings give a count of 3 and a language
    // count of 2. Every call on one builder therefore has to pass the same number of strings.
    counts[SectionText] = static_cast<int32_t>(strings.size());
    ++languages;
  }
  // The record is a size word and then the packed bytes, so {1, 2, 3} takes 7 bytes and an empty
  // icon takes 4.
  void Icon(const Bytes& packed) {
    PutInt32(sections[SectionPicture], static_cast<int32_t>(packed.size()));
    PutBytes(sections[SectionPicture], packed);
    ++counts[SectionPicture];
  }
  // Cells as {icon index, parameter} pairs.
  void Map(int32_t width, int32_t height, const std::vector<std::pair<int32_t, int32_t>>& cells) {
    // No cell count is written; it follows from width times height, so the caller must pass
    // exactly that many pairs. A 3 by 2 map needs six pairs and takes 8 + 6 * 8 = 56 bytes.
    Bytes& out = sections[SectionMap];
    PutInt32(out, width);
    PutInt32(out, height);
    for (auto [icon, parameter] : cells) {
      PutInt32(out, icon);
      PutInt32(out, parameter);
    }
    ++counts[SectionMap];
  }
  // The head is three words, width, height and size, so the packed bytes start 12 bytes into the
  // record.
  void Background(int32_t width, int32_t height, const Bytes& packed) {
    Bytes& out = sections[SectionBackground];
    PutInt32(out, width);
    PutInt32(out, height);
    PutInt32(out, static_cast<int32_t>(packed.size()));
    PutBytes(out, packed);
    ++counts[SectionBackground];
  }
  // The defaults describe a sprite with a single picture. As written by Sprite, the head takes 32
  // bytes: three words, two 16-bit sizes, two words and a double. Width is thus at offset 12,
  // height at 14 and the first picture's size word at 32.
  struct SpriteHead {
    int32_t phases = 1, directions = 1, resting = 1;
    uint16_t width = 32, height = 32;
    int32_t delay = 55, layer = 1000;
    double steps = 8.0;
  };
  void Sprite(const SpriteHead& head, int32_t pictureBytes = 3) {
    Bytes& out = sections[SectionSprite];
    PutInt32(out, head.phases);
    PutInt32(out, head.directions);
    PutInt32(out, head.resting);
    PutUint16(out, head.width);
    PutUint16(out, head.height);
    PutInt32(out, head.delay);
    PutInt32(out, head.layer);
    PutDouble(out, head.steps);
    // There is one picture for each pair of phase and direction; resting phases add none. Two
    // phases and three directions give six records, each filled with its own number so that the
    // pictures differ.
    for (int32_t p = 0; p < head.phases * head.directions; ++p) {
      PutInt32(out, pictureBytes);
      PutBytes(out, Bytes(pictureBytes, static_cast<uint8_t>(p)));
    }
    ++counts[SectionSprite];
  }
  // The head takes 12 bytes: size, rate, a 16-bit tag, then one byte each for channels and bits.
  // The damage table relies on this, with the tag at 8, channels at 10 and bits at 11.
  void Sound(int32_t rate, uint16_t tag, uint8_t channels, uint8_t bits, const Bytes& data) {
    Bytes& out = sections[SectionSound];
    PutInt32(out, static_cast<int32_t>(data.size()));
    PutInt32(out, rate);
    PutUint16(out, tag);
    out.push_back(channels);
    out.push_back(bits);
    PutBytes(out, data);
    ++counts[SectionSound];
  }
  void Music(const Bytes& image) {
    PutInt32(sections[SectionMusic], static_cast<int32_t>(image.size()));
    PutBytes(sections[SectionMusic], image);
    ++counts[SectionMusic];
  }
  // Replaces the tree of the section.
  void Tree(int32_t section, const std::vector<Node>& nodes) {
    sections[section].clear();
    for (size_t i = 0; i < nodes.size(); ++i) {
      int32_t flags = nodes[i].flags;
      // In a parent-first list a node has children exactly when the next node is deeper, so one
      // look ahead is enough.
      if (i + 1 < nodes.size() && nodes[i + 1].depth > nodes[i].depth) flags |= ItemHasChildren;
      // The scan stops at the first shallower node, since a node of equal depth after that belongs
      // to another parent. With depths 0, 1, 2, 1, 0 the second node passes over the 2 and finds a
      // sibling, while the fourth meets the final 0 and gets no flag.
      for (size_t j = i + 1; j < nodes.size() && nodes[j].depth >= nodes[i].depth; ++j)
        if (nodes[j].depth == nodes[i].depth) {
          flags |= ItemHasNextSibling;
          break;
        }
      // The values follow the field order of ProgramItem, so reordering that struct's fields would
      // silently change what is written here.
      const ProgramItem item = {flags, 0, -1, nodes[i].dataSection, nodes[i].dataIndex, -1, nodes[i].name,
                                nodes[i].code};
      // The item's memory is copied whole because the loader uses the records in place: a loaded
      // tree's items pointer leads straight into the block.
      const uint8_t* raw = reinterpret_cast<const uint8_t*>(&item);
      sections[section].insert(sections[section].end(), raw, raw + sizeof item);
    }
    counts[section] = static_cast<int32_t>(nodes.size());
  }

  // The output is a signature and three words, then one 32-byte entry per section, then padding up
  // to dataOffset, then the section data. The builder is not changed, so it can be built again.
  Bytes Build() const {
    // The signature follows the flag that Load also copies to ScrambledTexts, which keeps the
    // block's mark and the reader's setting in step.
    Bytes out = scrambled ? Bytes{'R', 'E', 'L', 1} : Bytes{'K', 'A', 'L', 1};
    PutInt32(out, ProgramVersion);
    PutInt32(out, dataOffset);
    PutInt32(out, ProgramSectionCount);
    for (int32_t k = 0; k < ProgramSectionCount; ++k) {
      PutInt32(out, static_cast<int32_t>(sections[k].size()));
      PutInt32(out, counts[k]);
      // Eight bytes are copied whatever the length of the name, so each element of
      // ProgramSectionNames must have that much room.
      out.insert(out.end(), ProgramSectionNames[k], ProgramSectionNames[k] + 8);
      // The four extra words start at offset 16 of an entry. They are zero except for the language
      // count in the text section's entry.
      for (int32_t e = 0; e < 4; ++e) PutInt32(out, k == SectionText && e == TextLanguageCountWord ? languages : 0);
    }
    out.resize(dataOffset, 0);
    // Sections follow one another without gaps or alignment. SectionOffset depends on this when it
    // adds up sizes to find a section.
    for (const Bytes& section : sections) PutBytes(out, section);
    return out;
  }
};

// Offsets of fields in a built block.
int64_t EntryOffset(int32_t section) { return ProgramHeaderSize + section * SectionEntrySize; }

// Reads the data offset and the sizes from the block itself, so the result also holds for a moved
// data offset. If an earlier section's size has been changed, the position found here moves with
// it.
int64_t SectionOffset(const Bytes& block, int32_t section) {
  int64_t at = ReadBlockInt32(block.data() + HeaderDataOffsetField);
  for (int32_t k = 0; k < section; ++k) at += ReadBlockInt32(block.data() + EntryOffset(k));
  return at;
}

// Copying the bytes allows a position that is not a multiple of 4. The position is not checked, so
// the four bytes from it on must lie inside the block.
void SetInt32(Bytes& block, int64_t at, int32_t value) { std::memcpy(block.data() + at, &value, 4); }

// The stores empty and the language rows as start-up leaves them, around every test; the block
// under test is the engine's ProgramBlock.
class ProgramLoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    // Freeing comes before initialising so that whatever the stores still hold is released and not
    // merely overwritten.
    FreeStores();
    InitStores();
    ApplyLanguage(EnglishRow);
  }
  void TearDown() override {
    // The stores and trees are cleared here, while block_ still exists: the fixture's members are
    // destroyed only after TearDown, and loaded items point into those bytes.
    FreeStores();
    InitStores();
    FreeTrees();
    // The language table outlives the fixture, so pointers set while this test's block was loaded
    // must not reach the next test.
    for (LanguageEntry& row : LanguageTable) row.programTexts = nullptr;
    ApplyLanguage(EnglishRow);
    ProgramBlock = nullptr;
    ProgramBlockSize = 0;
    ScrambledTexts = false;
  }

  // Checks then loads the block; false when the checks refuse it.
  bool Load(const BlockBuilder& builder) {
    // Held in a member and not in a local variable, because the loaded icons, sounds and trees
    // keep pointers into these bytes after Load returns.
    block_ = builder.Build();
    if (!CheckProgramBlock(block_.data(), block_.size())) return false;
    FreeTrees();
    FreeStores();
    InitStores();
    // LoadProgram takes no arguments; it works from these globals, so all three must be set before
    // the call.
    ProgramBlock = block_.data();
    ProgramBlockSize = static_cast<uint32_t>(block_.size());
    ScrambledTexts = builder.scrambled;
    LoadProgram();
    return true;
  }

  // Only infos is released, since items points into the block and has no memory of its own.
  // Resetting the tree keeps a later call from freeing the same infos twice, which matters as both
  // Load and TearDown come here.
  static void FreeTrees() {
    for (ItemTree* tree : {&GlobalTree, &LocalTree, &ProgramTree}) {
      FreeMemory(tree->infos);
      *tree = {};
    }
  }

  // The string is built from the stored length, so a comparison covers exactly the text's own
  // bytes and does not rely on a terminator.
  static std::string TextAt(int32_t i) {
    const Text* text = TextStore.Get(i);
    return std::string(text->block->bytes, text->block->length);
  }

  Bytes block_;
};

// ---- Defaults ----

TEST_F(ProgramLoaderTest, EmptyMediaSectionsGiveOneIconOneMapAndTwoSprites) {
  // An untouched builder gives a block whose sections are all empty with counts of 0, so whatever
  // the stores hold afterwards was added by the loader.
  ASSERT_TRUE(Load(BlockBuilder()));
  ASSERT_EQ(IconStore.count, 1);
  EXPECT_NE(IconStore.items[0].block, EmptyIcon.block) << "the added icon has a block of its own";
  IconStore.items[0].Unpack();
  for (int32_t p = 0; p < IconPixelCount; ++p) ASSERT_EQ(IconStore.items[0].block->pixels[p], 0) << p;

  ASSERT_EQ(MapStore.count, 1);
  const MapBlock* map = MapStore.items[0].block;
  EXPECT_EQ(map->width, 15);
  EXPECT_EQ(map->height, 10);
  for (int32_t c = 0; c < 150; ++c) {
    // The default map uses the first icon of the store and not EmptyIcon. Its 15 * 10 = 150 cells
    // therefore each hold a reference to that icon.
    EXPECT_EQ(map->cells[c].icon.block, IconStore.items[0].block) << c;
    EXPECT_EQ(map->cells[c].parameter, 0) << c;
  }

  ASSERT_EQ(SpriteStore.count, 2);
  // Both entries share the one static block, so the default sprites cost no block of their own.
  EXPECT_EQ(SpriteStore.items[0].block, &DefaultSpriteBlock);
  EXPECT_EQ(SpriteStore.items[1].block, &DefaultSpriteBlock);
  EXPECT_EQ(PictureStore.count, 0);
  EXPECT_EQ(SoundStore.count, 0);
  EXPECT_EQ(MusicStore.count, 0);
}

TEST_F(ProgramLoaderTest, OneSpriteStaysFirstAndGetsADefaultSecondWithRestingPhasesLowered) {
  BlockBuilder builder;
  BlockBuilder::SpriteHead head;
  head.phases = 2;
  head.directions = 3;
  // Deliberately above the two phases, to see the loader lower it.
  head.resting = 5;
  head.width = 40;
  head.height = 20;
  head.delay = 110;
  head.layer = 7;
  head.steps = 2.5;
  builder.Sprite(head);
  ASSERT_TRUE(Load(builder));

  ASSERT_EQ(SpriteStore.count, 2);
  const SpriteBlock* own = SpriteStore.items[0].block;
  EXPECT_EQ(own->phases, 2);
  EXPECT_EQ(own->directions, 3);
  // The header's 5 is limited to the number of phases, which gives 2. The other header values come
  // through unchanged.
  EXPECT_EQ(own->restingPhases, 2);
  EXPECT_EQ(own->phaseDelay, 110);
  EXPECT_EQ(own->layer, 7);
  EXPECT_EQ(own->stepsPerTile, 2.5);
  // Pictures in block order, each packed in place with the header's size.
  const uint8_t* record = block_.data() + SectionOffset(block_, SectionSprite) + SpriteHeadSize;
  // The pixels pointer of a packed picture leads to its size word, not to the first packed byte.
  // The walk thus starts right after the head and moves by 4 + 3 bytes, to 0, 7, 14 and on to 35
  // for the sixth picture.
  for (int32_t p = 0; p < 6; ++p, record += 4 + 3) {
    const PictureBlock* picture = own->pictures[p].block;
    EXPECT_EQ(picture->state, BlockStatePacked) << p;
    EXPECT_EQ(picture->width, 40);
    EXPECT_EQ(picture->height, 20);
    EXPECT_EQ(picture->pixels, record) << p;
  }
  EXPECT_EQ(SpriteStore.items[1].block, &DefaultSpriteBlock);
  EXPECT_EQ(SpriteStore.items[0].requestedPhase, -1) << "a fresh state";
}

// ---- Media blocks in place ----

TEST_F(ProgramLoaderTest, MediaBlocksPointIntoTheBlockWithTheLoaderBias) {
  BlockBuilder builder;
  builder.Icon({1, 2, 3});
  // A record of size zero still counts as an icon and gets its own place in the store.
  builder.Icon({});
  builder.Background(300, 200, {9, 9, 9, 9});
  builder.Music({'M', 'T', 'h', 'd'});
  ASSERT_TRUE(Load(builder));
  const uint8_t* icons = block_.data() + SectionOffset(block_, SectionPicture);

  ASSERT_EQ(IconStore.count, 2);
  // The count is the loader's bias plus one for each holder. The store alone holds this icon; the
  // first one is also held by the 150 cells of the default map, which is made because the block
  // has no map.
  EXPECT_EQ(IconStore.items[1].block->count, LoaderRefBias + 1);
  EXPECT_EQ(IconStore.items[0].block->count, LoaderRefBias + 1 + 150) << "and the default map's cells";
  EXPECT_EQ(IconStore.items[0].block->state, BlockStatePacked);
  EXPECT_EQ(IconStore.items[0].block->pixels, icons);
  // The second icon starts after the first one's size word and three bytes, so its pointer is 7
  // bytes further on.
  EXPECT_EQ(IconStore.items[1].block->pixels, icons + 4 + 3);

  ASSERT_EQ(PictureStore.count, 1);
  const PictureBlock* picture = PictureStore.items[0].block;
  EXPECT_EQ(picture->count, LoaderRefBias + 1);
  EXPECT_EQ(picture->state, BlockStatePacked);
  EXPECT_EQ(picture->width, 300);
  EXPECT_EQ(picture->height, 200);
  // Skipping width and height leads to the size word, so a background keeps its packed size in
  // front of the bytes just as an icon does.
  EXPECT_EQ(picture->pixels, block_.data() + SectionOffset(block_, SectionBackground) + 8);
  EXPECT_EQ(picture->textureSlot, -1);

  ASSERT_EQ(MusicStore.count, 1);
  EXPECT_EQ(MusicStore.items[0].block->count, LoaderRefBias + 1);
  EXPECT_EQ(MusicStore.items[0].block->size, 4);
  // Music differs from the pictures here: its pointer is past the size word, at the data itself,
  // and the size is kept in a field.
  EXPECT_EQ(MusicStore.items[0].block->data, block_.data() + SectionOffset(block_, SectionMusic) + 4);
}

TEST_F(ProgramLoaderTest, MapCellsShareIconsAndAnIndexOutsideGivesTheEmptyIcon) {
  BlockBuilder builder;
  builder.Icon({1});
  builder.Icon({2});
  // With two icons the valid indexes are 0 and 1, so 2 and -1 test both sides of the range.
  builder.Map(3, 2, {{1, 10}, {0, 11}, {2, 12}, {-1, 13}, {1, -14}, {0, 15}});
  builder.Map(1, 1, {{0, 0}});
  ASSERT_TRUE(Load(builder));
  ASSERT_EQ(MapStore.count, 2);
  const MapBlock* map = MapStore.items[0].block;
  ASSERT_EQ(map->width, 3);
  ASSERT_EQ(map->height, 2);
  const IconBlock* expected[] = {IconStore.items[1].block, IconStore.items[0].block, EmptyIcon.block,
                                 EmptyIcon.block,          IconStore.items[1].block, IconStore.items[0].block};
  const int32_t parameters[] = {10, 11, 12, 13, -14, 15};
  for (int32_t c = 0; c < 6; ++c) {
    EXPECT_EQ(map->cells[c].icon.block, expected[c]) << c;
    // The parameter is kept even where the icon index is outside the range, and a negative one
    // keeps its sign.
    EXPECT_EQ(map->cells[c].parameter, parameters[c]) << c;
  }
  EXPECT_EQ(MapStore.items[1].block->cells[0].icon.block, IconStore.items[0].block);
}

TEST_F(ProgramLoaderTest, SoundsKeepTheirDataAndACompressedOneItsFormatRecordLength) {
  BlockBuilder builder;
  builder.Sound(11025, WaveFormatPcm, 1, 8, {128, 129, 130});
  // 18 bytes of WAVEFORMATEX, 12 bytes of extra format data and 5 bytes of sound, 35 in all.
  Bytes mp3(18 + 12 + 5, 0);
  mp3[16] = 12;  // WAVEFORMATEX extra-size word
  builder.Sound(44100, 0x55, 2, 0, mp3);
  ASSERT_TRUE(Load(builder));
  const uint8_t* sounds = block_.data() + SectionOffset(block_, SectionSound);

  ASSERT_EQ(SoundStore.count, 2);
  const SoundBlock* pcm = SoundStore.items[0].block;
  EXPECT_EQ(pcm->count, LoaderRefBias + 1);
  EXPECT_EQ(pcm->size, 3);
  EXPECT_EQ(pcm->samplesPerSecond, 11025);
  EXPECT_EQ(pcm->formatTag, WaveFormatPcm);
  EXPECT_EQ(pcm->channels, 1);
  EXPECT_EQ(pcm->bitsPerSample, 8);
  // PCM data has no format record in front of it, so the length is 0.
  EXPECT_EQ(pcm->headerLength, 0);
  EXPECT_EQ(pcm->data, sounds + 12);

  const SoundBlock* compressed = SoundStore.items[1].block;
  EXPECT_EQ(compressed->size, 35);
  EXPECT_EQ(compressed->formatTag, 0x55);
  EXPECT_EQ(compressed->channels, 2);
  // The fixed 18 bytes plus the 12 that the extra-size word announces. The remaining 5 of the 35
  // bytes are sound.
  EXPECT_EQ(compressed->headerLength, 30);
  // The offset is the first head, its 3 data bytes and the second head: 12 + 3 + 12 = 27. The
  // pointer leads to the format record, so the sound proper begins headerLength bytes later.
  EXPECT_EQ(compressed->data, sounds + 12 + 3 + 12);
}

TEST_F(ProgramLoaderTest, NumbersAndLogicValuesAppendInOrder) {
  BlockBuilder builder;
  builder.Real(1.5);
  builder.Real(-7.0);
  builder.Bool(0);
  builder.Bool(1);
  // A value other than 0 and 1 shows that the loader reduces what it reads: 0x80 is stored as 1.
  builder.Bool(0x80);
  ASSERT_TRUE(Load(builder));
  ASSERT_EQ(NumberStore.count, 2);
  EXPECT_EQ(NumberStore.Get(0), 1.5);
  EXPECT_EQ(NumberStore.Get(1), -7.0);
  ASSERT_EQ(BoolStore.count, 3);
  EXPECT_EQ(BoolStore.Get(0), 0);
  EXPECT_EQ(BoolStore.Get(1), 1);
  EXPECT_EQ(BoolStore.Get(2), 1);
}

// ---- Program texts ----

struct TextCase {
  const char* name;
  int row;  // current language row
  std::vector<std::pair<int32_t, std::string>> blocks;  // one text per block
  const char* expected;
};

TEST_F(ProgramLoaderTest, EachTextFallsBackAlongTheLanguageChain) {
  // In the case with only Polish and German the Polish block comes first in the section, yet the
  // German text wins. The last resort thus follows the order of the table's rows, not the order of
  // the blocks.
  const TextCase cases[] = {
      {"current row", CzechRow, {{LangEnglish, "en"}, {LangCzech, "cs"}}, "cs"},
      {"Czech falls back to Slovak", CzechRow, {{LangEnglish, "en"}, {LangCzech, ""}, {LangSlovak, "sk"}}, "sk"},
      {"Czech, only English and Polish: English before the row scan", CzechRow,
       {{LangPolish, "pl"}, {LangEnglish, "en"}}, "en"},
      {"Polish falls back to Czech", PolishRow, {{LangEnglish, "en"}, {LangCzech, "cs"}}, "cs"},
      {"then the first row that has it", CzechRow, {{LangPolish, "pl"}, {LangGerman, "de"}}, "de"},
      {"identifier 0 matches no row", EnglishRow, {{0, "neutral"}}, ""},
      {"unknown identifier matches no row", EnglishRow, {{99, "x"}, {LangPolish, "pl"}}, "pl"},
      {"the later of two blocks of one language", EnglishRow,
       {{LangEnglish, "first"}, {LangEnglish, "second"}}, "second"},
      {"a later empty block of a language still replaces it", EnglishRow,
       {{LangEnglish, "first"}, {LangEnglish, ""}}, ""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    BlockBuilder builder;
    // The text under test has index 1, so the reader must step over an empty string to reach it in
    // each block.
    for (const auto& [id, text] : c.blocks) builder.Language(id, {"", text});
    // The language has to be current before the load, because LoadProgram picks each text by the
    // current row.
    ApplyLanguage(c.row);
    ASSERT_TRUE(Load(builder));
    ASSERT_EQ(TextStore.count, 2);
    EXPECT_EQ(TextAt(1), c.expected);
    EXPECT_EQ(TextStore.items[1].block->sourceIndex, 1);
  }
}

TEST_F(ProgramLoaderTest, TextsEmptyEverywhereHaveBlocksOfTheirOwnWithTheirSourceIndex) {
  BlockBuilder builder;
  builder.Language(LangEnglish, {"", "a", ""});
  builder.Language(LangCzech, {"", "", ""});
  ASSERT_TRUE(Load(builder));
  ASSERT_EQ(TextStore.count, 3);
  EXPECT_EQ(ProgramTextCount, 3);
  // Only text 1 has content in some language. The other two need separate blocks because
  // sourceIndex is kept in the block, and a shared one could not hold both 0 and 2.
  for (int32_t i : {0, 2}) {
    const TextBlock* block = TextStore.items[i].block;
    EXPECT_NE(block, &EmptyTextBlock) << i;
    EXPECT_EQ(block->length, 0) << i;
    EXPECT_EQ(block->sourceIndex, i);
  }
  EXPECT_EQ(EmptyTextBlock.sourceIndex, -1) << "the shared empty block is never changed";
}

TEST_F(ProgramLoaderTest, WithoutLanguageBlocksEveryTextIsEmpty) {
  BlockBuilder builder;
  // Set directly because a call of Language would also raise the language count, which has to stay
  // 0 here.
  builder.counts[SectionText] = 2;
  builder.sections[SectionText].resize(8);  // room that the checks ask of two texts
  ASSERT_TRUE(Load(builder));
  ASSERT_EQ(TextStore.count, 2);
  EXPECT_EQ(TextStore.items[1].block->length, 0);
  EXPECT_EQ(TextStore.items[1].block->sourceIndex, 1);
}

TEST_F(ProgramLoaderTest, ScrambledTextsAreReadPlainAndRewindingReadsThemAgain) {
  BlockBuilder builder;
  builder.scrambled = true;
  builder.Language(LangEnglish, {"Hello", "world"});
  builder.Language(LangCzech, {"Ahoj", ""});
  ASSERT_TRUE(Load(builder));
  EXPECT_EQ(TextAt(0), "Hello");
  EXPECT_EQ(TextAt(1), "world");

  // The block is already loaded in English. Changing the row and rewinding reads the same bytes
  // again by the Czech chain.
  ApplyLanguage(CzechRow);
  RewindProgramTexts();
  // Czech has no second text, so that one falls back to English while the first is found in Czech.
  const char* expected[] = {"Ahoj", "world"};
  for (int32_t i = 0; i < ProgramTextCount; ++i) {
    // Texts can only be read in sequence from the rewound position, so the loop has to follow
    // their order. A new Text for each pass, released at the end, keeps no reference to the block
    // just read.
    Text text;
    ReadNextProgramText(text);
    EXPECT_EQ(std::string(text.block->bytes, text.block->length), expected[i]);
    EXPECT_EQ(text.block->sourceIndex, i);
    text.Release();
  }
  // The counter moves on by one per text read and stands at the number of texts after the last.
  EXPECT_EQ(ProgramTextCounter, 2);
}

// ---- Trees ----

TEST_F(ProgramLoaderTest, TreesGetTheirRecordsAndTheGlobalListCopiesFollowTheProgramTexts) {
  BlockBuilder builder;
  builder.Language(LangEnglish, {"t"});
  builder.Real(0.0);
  // GLOBAL: a list of 3 texts, then a function whose definition is LOCAL item 0.
  builder.Tree(SectionGlobal, {{0, CodeList},
                               {1, CodeListSize},
                               {2, CodeDigit0 + 3},
                               {1, CodeText, SectionText, 0},
                               {0, CodeFunction, SectionLocal, 0}});
  builder.Tree(SectionLocal, {{0, CodeFunction, SectionProgram, 0}, {1, CodeReal, SectionReal, 0}});
  builder.Tree(SectionProgram, {{0, CodeFunction}});
  ASSERT_TRUE(Load(builder));

  EXPECT_EQ(ProgramTextCount, 1);
  // One program text and three copies for the list give 4, so the copies occupy indexes 1 to 3 of
  // the text store.
  EXPECT_EQ(GlobalListTextEnd, 4);
  EXPECT_EQ(TextStore.count, 4);
  ASSERT_EQ(GlobalTree.count, 5);
  EXPECT_EQ(GlobalTree.items, reinterpret_cast<const ProgramItem*>(block_.data() + SectionOffset(block_, SectionGlobal)));
  // The size includes the item itself: the list, its size item, the digit and the text variable
  // make 4.
  EXPECT_EQ(GlobalTree.infos[0].subtreeSize, 4);
  EXPECT_EQ(GlobalTree.infos[3].dataIndex, 1) << "the first of the list's copies";
  EXPECT_EQ(GlobalTree.infos[3].listIndex, 0);
  ASSERT_EQ(LocalTree.count, 2);
  EXPECT_EQ(LocalTree.infos[1].localOffset, 1);
  ASSERT_EQ(ProgramTree.count, 1);
  EXPECT_EQ(ProgramTree.infos[0].codeEntry, -1);
}

// ---- Damage ----

// A block with something in every section the loader reads.
BlockBuilder FullBuilder() {
  // The positions and limits in DamagedBlocksAreRefused are worked out from these exact records.
  // Adding or resizing one here can turn a damage there into a valid change.
  BlockBuilder b;
  b.Real(2.0);
  // The third text begins with a number because one of the accepted variants takes a list's size
  // from it.
  b.Language(LangEnglish, {"alpha", "beta", "262144 of them"});
  b.Language(LangCzech, {"alfa", "", ""});
  b.Bool(1);
  b.Icon({1, 2, 3, 4});
  // The second cell names icon 1 although there is one icon. This is allowed, and the loader gives
  // such a cell the empty icon.
  b.Map(2, 1, {{0, 5}, {1, 6}});
  b.Background(64, 48, {7, 7, 7});
  BlockBuilder::SpriteHead head;
  head.phases = 2;
  b.Sprite(head);
  b.Sound(22050, WaveFormatPcm, 1, 16, {0, 0, 1, 1});
  // The format record fills the data completely, 18 + 2 bytes with nothing after it. Raising the
  // extra size by one is therefore enough to pass the end.
  Bytes adpcm(18 + 2, 0);
  adpcm[16] = 2;
  b.Sound(8000, 2, 1, 4, adpcm);
  b.Music({'M', 'T', 'h', 'd', 0, 0, 0, 6});
  // The global list asks for four numbers from number 0, so loading adds four to the one in the
  // REAL section.
  b.Tree(SectionGlobal, {{0, CodeReal, SectionReal, 0},
                         {0, CodeList},
                         {1, CodeListSize},
                         {2, CodeDigit0 + 4},
                         {1, CodeReal, SectionReal, 0},
                         {0, CodeFunction, SectionLocal, 0}});
  b.Tree(SectionLocal, {{0, CodeFunction, SectionProgram, 0},
                        {1, CodeList},
                        {2, CodeListSize},
                        {3, CodeDigit0 + 2},
                        {2, CodeText, SectionText, 0}});
  b.Tree(SectionProgram, {{0, CodeFunction}, {1, 402}});
  return b;
}

struct Damage {
  const char* name;
  std::function<void(Bytes&)> apply;
};

// Position of a field of a section's data in a built block.
int64_t At(const Bytes& block, int32_t section, int64_t offset) { return SectionOffset(block, section) + offset; }

TEST_F(ProgramLoaderTest, TheFullBlockPassesTheChecksAndLoads) {
  ASSERT_TRUE(Load(FullBuilder()));
  EXPECT_EQ(NumberStore.count, 1 + 4);
  // Three program texts and no more: the local list of two texts adds nothing to the store at load
  // time, unlike the global list of numbers.
  EXPECT_EQ(TextStore.count, 3);
  EXPECT_EQ(SoundStore.count, 2);
  EXPECT_EQ(SoundStore.items[1].block->headerLength, 20);
}

TEST_F(ProgramLoaderTest, UnusualButSoundBlocksPass) {
  struct Variant {
    const char* name;
    std::function<void(BlockBuilder&)> apply;
    // Appended after Build, because the builder can only put bytes inside a section.
    size_t trailingBytes = 0;
  };
  const Variant variants[] = {
      {"data offset beyond the directory", [](BlockBuilder& b) { b.dataOffset = ProgramDataOffset + 40; }},
      {"bytes after the last section", [](BlockBuilder&) {}, 100},
      {"a disabled list of any size",
       [](BlockBuilder& b) {
         std::vector<Node> nodes = {{0, CodeList, -1, -1, -1, Disabled}, {1, CodeListSize}};
         // Eleven nines make 99999999999, which is beyond 32 bits. It passes only because the list
         // is disabled.
         for (int k = 0; k < 11; ++k) nodes.push_back({2, CodeDigit9});
         nodes.push_back({1, CodeReal, SectionReal, 0});
         b.Tree(SectionGlobal, nodes);
       }},
      {"a list sized by its name", [](BlockBuilder& b) {
         // The size item has no digits but names text 2, so the number at the start of that text
         // gives the size.
         b.Tree(SectionGlobal, {{0, CodeList}, {1, CodeListSize, -1, -1, 2}, {1, CodeReal, SectionReal, 0}});
       }},
      {"resting phases above the phases", [](BlockBuilder& b) {
         // The checks accept this because the loader lowers resting phases to the number of
         // phases. The sprite is added as a second one behind that of the full block.
         BlockBuilder::SpriteHead head;
         head.phases = 3;
         head.resting = 1000;
         b.Sprite(head);
       }},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    BlockBuilder builder = FullBuilder();
    v.apply(builder);
    Bytes block = builder.Build();
    block.resize(block.size() + v.trailingBytes, 0xEE);
    EXPECT_TRUE(CheckProgramBlock(block.data(), block.size()));
  }
}

TEST_F(ProgramLoaderTest, DamagedBlocksAreRefused) {
  const Bytes full = FullBuilder().Build();
  // Within an entry, field 0 is the size, 4 the count, and 16 onwards the extra words.
  auto entry = [](int32_t section, int32_t field) { return EntryOffset(section) + field; };
  // The position is worked out when the damage is applied, since it depends on the sizes in the
  // block. The returned function copies its values, so it can be kept in the table.
  auto setAt = [](int32_t section, int64_t offset, int32_t value) {
    return [section, offset, value](Bytes& b) { SetInt32(b, At(b, section, offset), value); };
  };
  auto setField = [&](int32_t section, int32_t field, int32_t value) {
    // An entry's position in the directory is fixed, so it can be worked out now and copied into
    // the function.
    int64_t where = entry(section, field);
    return [where, value](Bytes& b) { SetInt32(b, where, value); };
  };
  auto setByte = [](int32_t section, int64_t offset, uint8_t value) {
    return [section, offset, value](Bytes& b) { b[At(b, section, offset)] = value; };
  };
  // The second sound's record follows the first one's head and its 4 data bytes.
  const int64_t secondSound = SoundHeadSize + 4;
  // Each case makes one change, mostly just past a limit. The icon section holds 4 + 4 bytes, so
  // an icon size of 5 needs a ninth. The two map cells take 16 bytes, and a width of 3 needs 24. A
  // high byte of 0x90 turns the sprite height 0x0020 into 0x9020, which is 36896 and above 32768.
  // Six GLOBAL items need exactly 192 bytes, so counts of 5 and 7 are both refused.
  const Damage damages[] = {
      {"shorter than the directory", [](Bytes& b) { b.resize(ProgramDataOffset - 1); }},
      {"one byte short", [](Bytes& b) { b.pop_back(); }},
      {"data offset inside the directory", [](Bytes& b) { SetInt32(b, HeaderDataOffsetField, ProgramDataOffset - 1); }},
      {"data offset negative", [](Bytes& b) { SetInt32(b, HeaderDataOffsetField, -1); }},
      {"data offset past the block",
       [](Bytes& b) { SetInt32(b, HeaderDataOffsetField, static_cast<int32_t>(b.size()) + 1); }},
      {"section size negative", setField(SectionImport, 0, -4)},
      {"section count negative", setField(SectionPalette, 4, -1)},
      {"section past the block", setField(SectionMusic, 0, 13)},
      {"section size huge", setField(SectionClass, 0, INT32_MAX)},
      {"REAL count past its section", setField(SectionReal, 4, 2)},
      {"BOOL count past its section", setField(SectionBool, 4, 2)},
      {"language blocks negative", setField(SectionText, 16 + 4 * TextLanguageCountWord, -1)},
      {"one language block more", setField(SectionText, 16 + 4 * TextLanguageCountWord, 3)},
      {"text count inflated", setField(SectionText, 4, 4)},
      {"text count huge", setField(SectionText, 4, INT32_MAX)},
      {"string length negative", setAt(SectionText, 8, -1)},
      {"string length past the section", setAt(SectionText, 8, 10000)},
      {"GLOBAL size not count x 32", setField(SectionGlobal, 0, 6 * 32 - 1)},
      {"GLOBAL count above its size", setField(SectionGlobal, 4, 7)},
      {"GLOBAL count below its size", setField(SectionGlobal, 4, 5)},
      {"has-children flag on the last item",
       [](Bytes& b) { b[At(b, SectionProgram, 32)] |= ItemHasChildren; }},
      {"next-sibling flag on the last item",
       [](Bytes& b) { b[At(b, SectionLocal, 4 * 32)] |= ItemHasNextSibling; }},
      {"an item after the last top-level item",
       [](Bytes& b) { b[At(b, SectionGlobal, 1 * 32)] &= ~ItemHasNextSibling; }},
      {"icon size negative", setAt(SectionPicture, 0, -1)},
      {"icon past its section", setAt(SectionPicture, 0, 5)},
      {"icon count inflated", setField(SectionPicture, 4, 2)},
      {"map width 0", setAt(SectionMap, 0, 0)},
      {"map height negative", setAt(SectionMap, 4, -1)},
      {"map cells past the section", setAt(SectionMap, 0, 3)},
      {"map cells overflowing 32 bits", [](Bytes& b) {
         // The product of 65536 and 65536 is 2 to the power of 32, which becomes 0 in 32 bits. A
         // check that multiplied in that width would see a map without cells and let it through.
         SetInt32(b, At(b, SectionMap, 0), 65536);
         SetInt32(b, At(b, SectionMap, 4), 65536);
       }},
      {"background width 0", setAt(SectionBackground, 0, 0)},
      {"background height above 32768", setAt(SectionBackground, 4, 32769)},
      {"background pixels past the section", setAt(SectionBackground, 8, 4)},
      {"background pixels negative", setAt(SectionBackground, 8, -3)},
      {"sprite phases 0", setAt(SectionSprite, 0, 0)},
      {"sprite phases above 2048", setAt(SectionSprite, 0, 2049)},
      {"sprite directions 0", setAt(SectionSprite, 4, 0)},
      {"sprite directions above 1024", setAt(SectionSprite, 4, 1025)},
      {"sprite resting phases 0", setAt(SectionSprite, 8, 0)},
      {"sprite width 0", [](Bytes& b) { b[At(b, SectionSprite, 12)] = b[At(b, SectionSprite, 13)] = 0; }},
      {"sprite height above 32768", [](Bytes& b) { b[At(b, SectionSprite, 15)] = 0x90; }},
      {"sprite pictures past the section", setAt(SectionSprite, 0, 3)},
      {"sprite picture size negative", setAt(SectionSprite, 32, -1)},
      {"sprite head cut", setField(SectionSprite, 0, 20)},
      {"sound data past the section", setAt(SectionSound, 0, 5)},
      {"sound data negative", setAt(SectionSound, 0, -1)},
      {"sound rate 0", setAt(SectionSound, 4, 0)},
      {"sound channels 0", setByte(SectionSound, 10, 0)},
      {"sound channels 3", setByte(SectionSound, 10, 3)},
      {"PCM bits 12", setByte(SectionSound, 11, 12)},
      {"compressed sound shorter than its format record", [](Bytes& b) {
         // The PCM sound becomes compressed: 4 bytes cannot hold a WAVEFORMATEX.
         b[At(b, SectionSound, 8)] = 2;
       }},
      {"format record past the data", setByte(SectionSound, secondSound + 12 + 16, 3)},
      {"music past the section", setAt(SectionMusic, 0, 9)},
      {"music size negative", setAt(SectionMusic, 0, -8)},
  };
  // The undamaged block has to pass first, otherwise the refusals below would not show that the
  // damage caused them.
  ASSERT_TRUE(CheckProgramBlock(full.data(), full.size()));
  for (const Damage& d : damages) {
    // A new copy for each case keeps the damages from adding up.
    Bytes block = full;
    d.apply(block);
    EXPECT_FALSE(CheckProgramBlock(block.data(), block.size())) << d.name;
  }
}

// Lists whose copies or frames cannot fit in memory are refused before a single copy is made.
TEST_F(ProgramLoaderTest, ListsBeyondTheMemoryLimitAreRefused) {
  struct ListCase {
    const char* name;
    int32_t section;
    std::vector<Node> nodes;
    const char* sizeName;  // text 0 of every language
    bool accepted;
  };
  // Each character becomes one item, in reading order: "12" gives the code for 1 and then the code
  // for 2.
  auto digits = [](const char* number, int depth) {
    std::vector<Node> nodes;
    for (const char* c = number; *c; ++c) nodes.push_back({depth, CodeDigit0 + (*c - '0')});
    return nodes;
  };
  // Builds a list item, its size item with the digits below it, and the variable that is to be
  // copied. The flags go to the list item alone.
  auto list = [&](int32_t variableCode, const char* size, int32_t flags = 0) {
    std::vector<Node> nodes = {{0, CodeList, -1, -1, -1, flags}, {1, CodeListSize}};
    for (const Node& d : digits(size, 2)) nodes.push_back(d);
    nodes.push_back({1, variableCode, SectionReal, 0});
    return nodes;
  };
  // The nodes are taken by value, moved one level down and put under a new function item, so the
  // caller's list stays usable at top level.
  auto inFunction = [](std::vector<Node> nodes) {
    for (Node& n : nodes) ++n.depth;
    nodes.insert(nodes.begin(), Node{0, CodeFunction, SectionProgram, 0});
    return nodes;
  };
  // The limit is in bytes and a number takes 8, so this is the largest element count that fits and
  // one more is beyond it.
  const int64_t numbers = MaxListValueBytes / 8;
  const std::string fits = std::to_string(numbers), beyond = std::to_string(numbers + 1);
  std::vector<Node> byName = {{0, CodeList}, {1, CodeListSize, -1, -1, 0}, {1, CodeReal, SectionReal, 0}};
  // One list of this size fits, but two do not: with 1000 numbers allowed, each would have 501 and
  // both together 1002.
  const std::string half = std::to_string(numbers / 2 + 1);
  std::vector<Node> twoLists = list(CodeReal, half.c_str());
  for (const Node& n : list(CodeReal, half.c_str())) twoLists.push_back(n);
  // Each function's frame is measured by itself, so two frames at the limit pass, whereas the
  // global lists are added together.
  std::vector<Node> twoFrames = inFunction(list(CodeReal, fits.c_str()));
  for (const Node& n : inFunction(list(CodeReal, fits.c_str()))) twoFrames.push_back(n);
  const ListCase cases[] = {
      {"global numbers at the limit", SectionGlobal, list(CodeReal, fits.c_str()), "", true},
      {"global numbers beyond it", SectionGlobal, list(CodeReal, beyond.c_str()), "", false},
      {"global sprites beyond it", SectionGlobal,
       list(CodeSprite, std::to_string(MaxListValueBytes / static_cast<int64_t>(sizeof(Sprite)) + 2).c_str()), "", false},
      {"the largest list size", SectionGlobal, list(CodeLogic, "99999999999"), "", false},
      {"global lists count together", SectionGlobal, twoLists, "", false},
      {"size by name, large in one language", SectionGlobal, byName, "999999999 elements", false},
      {"size by name, small", SectionGlobal, byName, "1000 elements", true},
      {"a disabled list", SectionGlobal, list(CodeReal, "99999999999", Disabled), "", true},
      {"a local frame beyond it", SectionLocal, inFunction(list(CodeReal, beyond.c_str())), "", false},
      {"two frames each at the limit", SectionLocal, twoFrames, "", true},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    BlockBuilder builder;
    builder.Real(1.0);
    // English, the current language, gives the size 1 while only Czech carries the size under
    // test. A refusal thus shows that the checks look at the other languages too, since the user
    // may switch to them.
    builder.Language(LangEnglish, {"1"});
    builder.Language(LangCzech, {c.sizeName});
    builder.Tree(c.section, c.nodes);
    const Bytes block = builder.Build();
    EXPECT_EQ(CheckProgramBlock(block.data(), block.size()), c.accepted);
  }
}

TEST_F(ProgramLoaderTest, TheBlockMustLieInOneSectionOfTheImage) {
  // The handle of the running program is the address where its image is loaded, so the offset in
  // ProgramLocation is added to it.
  const auto* module = reinterpret_cast<const uint8_t*>(GetModuleHandleA(nullptr));
  const uint8_t* block = module + ProgramLocation.offset;
  const uint32_t size = ProgramLocation.size;
  EXPECT_TRUE(CheckProgramLocation(module, block, size));
  // The start is still right here; only the length is made to run past the end of the image
  // section.
  EXPECT_FALSE(CheckProgramLocation(module, block, size + 0x100000));
  EXPECT_FALSE(CheckProgramLocation(module, module, 64)) << "the headers lie in no section";
  // Begins 16 bytes below the image, so it lies in no section of it.
  EXPECT_FALSE(CheckProgramLocation(module, module - 16, 8));
}

// Whatever the checks let through loads without a fault: random damage of the full block.
// KALVO_FUZZ_ROUNDS and KALVO_FUZZ_SEED make it a longer fuzz run.
TEST_F(ProgramLoaderTest, MutatedBlocksThatPassTheChecksLoad) {
  const Bytes full = FullBuilder().Build();
  const char* roundsSetting = std::getenv("KALVO_FUZZ_ROUNDS");
  const char* seedSetting = std::getenv("KALVO_FUZZ_SEED");
  const int64_t rounds = roundsSetting ? std::atoll(roundsSetting) : 3000;
  // With a fixed seed and this generator the same mutations come up in each run, so a failing
  // round can be repeated.
  std::mt19937 random(seedSetting ? static_cast<uint32_t>(std::strtoul(seedSetting, nullptr, 10)) : 20261227u);
  int32_t accepted = 0;
  for (int64_t round = 0; round < rounds; ++round) {
    Bytes block = full;
    // One to four changes per round, each made on the result of the one before.
    const int32_t mutations = 1 + static_cast<int32_t>(random() % 4);
    for (int32_t m = 0; m < mutations; ++m) {
      const size_t at = random() % block.size();
      switch (random() % 4) {
        case 0: block[at] = static_cast<uint8_t>(random()); break;
        // Flips a single bit, which leaves values close to the original and so reaches flags and
        // small limits.
        case 1: block[at] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
        case 2: SetInt32(block, at & ~size_t{3}, static_cast<int32_t>(random())); break;
        // Shortens the block but keeps at least ProgramDataOffset bytes. The added 1 makes the
        // full length possible too and keeps the divisor from being 0 once the block is down to
        // that minimum.
        default: block.resize(ProgramDataOffset + random() % (block.size() - ProgramDataOffset + 1)); break;
      }
    }
    // Refused blocks end the round here, because LoadProgram may only be given what the checks
    // accept.
    if (!CheckProgramBlock(block.data(), block.size())) continue;
    ++accepted;
    // The results of the previous round point into block_, so they are freed before its bytes are
    // replaced.
    FreeTrees();
    FreeStores();
    InitStores();
    block_ = block;
    ProgramBlock = block_.data();
    ProgramBlockSize = static_cast<uint32_t>(block_.size());
    ScrambledTexts = false;
    LoadProgram();
    // These minimums hold even if the damage set a media count to 0, because the loader fills up
    // with defaults.
    ASSERT_GE(IconStore.count, 1);
    ASSERT_GE(MapStore.count, 1);
    ASSERT_GE(SpriteStore.count, 2);
  }
  // Without this the test would also pass if the checks refused every mutated block and nothing
  // was ever loaded.
  EXPECT_GT(accepted, 0) << "some mutations leave a loadable block";
}

}  // namespace
