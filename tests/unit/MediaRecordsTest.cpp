/*
 * Checks how picture, sound, music and sprite blocks are laid out, counted, unpacked and freed.
 * The helpers build the bytes a loader would hand over: PackedRecord compresses pixels,
 * SpriteEntry puts a header before such records, and InitPacked or InitFromProgram then makes a
 * value from them. The end of a block is seen through the memory pools, where WasJustFreed asks
 * for the same size again and compares addresses. The empty and default blocks and the stores are
 * shared by the whole process, so counts are mostly compared with a value saved beforehand. The
 * store test sets the stores up again after freeing them.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "tests/unit/OutOfMemoryStop.h"
#include "values/Memory.h"
#include "values/Music.h"
#include "values/PackCodec.h"
#include "values/Picture.h"
#include "values/Sound.h"
#include "values/Sprite.h"
#include "values/SpriteList.h"
#include "values/Stores.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the bytes of the value as they lie in memory, without padding between calls. The
// argument's type decides how many bytes go out, which is why constants are passed as int32_t{70}
// and not left to chance.
template <class T>
void Put(Bytes& out, T value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof value);
}

// A loader record {int32 stream size, packed stream} of `pixels` in rows of rowLength.
Bytes PackedRecord(const Bytes& pixels, int64_t rowLength) {
  // The buffer has room for the worst case; Compress returns the length it really used, and only
  // that many bytes go into the record.
  Bytes stream(static_cast<size_t>(PackCodec::MaxPackedSize(static_cast<int64_t>(pixels.size()))));
  int64_t length = PackCodec::Compress(stream.data(), static_cast<int64_t>(stream.size()), pixels.data(),
                                       static_cast<int64_t>(pixels.size()), rowLength);
  Bytes record;
  Put(record, static_cast<int32_t>(length));
  record.insert(record.end(), stream.begin(), stream.begin() + length);
  return record;
}

// The values step through a cycle of 13, so neighbouring pixels differ: seed 2 gives 2, 9, 3, 10
// and so on. A shifted or swapped row therefore shows, and another seed gives other content.
Bytes Pattern(size_t n, uint8_t seed) {
  Bytes pixels(n);
  for (size_t i = 0; i < n; ++i) pixels[i] = static_cast<uint8_t>(seed + (i * 7) % 13);
  return pixels;
}

// A SPRITE entry of the program section: header, then one packed record per picture.
Bytes SpriteEntry(int32_t phases, int32_t directions, int32_t restingPhases, uint16_t width, uint16_t height,
                  const std::vector<Bytes>& records) {
  // The order and widths of these calls are the entry format: three int32 counts, two uint16
  // sizes, two int32 values and a double. Changing one moves the records that follow, and the
  // sprite test steps over the header by a fixed 32 bytes.
  Bytes entry;
  Put(entry, phases);
  Put(entry, directions);
  Put(entry, restingPhases);
  Put(entry, width);
  Put(entry, height);
  Put(entry, int32_t{70});
  Put(entry, int32_t{5});
  Put(entry, 2.5);
  for (const Bytes& r : records) entry.insert(entry.end(), r.begin(), r.end());
  return entry;
}

// The pools hand out the most recently freed block of a size class first.
bool WasJustFreed(const void* block, int32_t size) {
  // If the block was the last one freed in its size class, the request gets its address back.
  // Freeing it at once restores the list, so the question can be asked again. Another free in the
  // same class in between would hide the block. Only addresses are compared; the block is not
  // read.
  void* again = AllocMemory(size);
  FreeMemory(again);
  return again == block;
}

int32_t SpriteBlockSize(int32_t pictures) {
  // The pictures lie in a trailing array whose length depends on the sprite, so the size is
  // counted from where the array starts and not from sizeof(SpriteBlock).
  return static_cast<int32_t>(offsetof(SpriteBlock, pictures) + pictures * sizeof(Picture));
}


}  // namespace

// ---- Layout ----

TEST(MediaRecordLayout, FieldsLieInTheirOrder) {
  struct Case {
    const char* field;
    size_t offset;
    size_t expected;
  };
  // The numbers hold for 4-byte pointers: pixels at 16 is followed directly by textureSlot at 20.
  // A 64-bit build would move the fields behind each pointer.
  const Case cases[] = {
      {"PictureBlock::width", offsetof(PictureBlock, width), 8},
      {"PictureBlock::pixels", offsetof(PictureBlock, pixels), 16},
      {"PictureBlock::textureSlot", offsetof(PictureBlock, textureSlot), 20},
      {"PictureBlock::hasTransparent", offsetof(PictureBlock, hasTransparent), 44},
      {"PictureBlock::texels", offsetof(PictureBlock, texels), 48},
      {"PictureBlock::textureDetailFactor", offsetof(PictureBlock, textureDetailFactor), 72},
      {"sizeof PictureBlock", sizeof(PictureBlock), 80},
      {"SoundBlock::formatTag", offsetof(SoundBlock, formatTag), 12},
      {"SoundBlock::channels", offsetof(SoundBlock, channels), 16},
      {"SoundBlock::bitsPerSample", offsetof(SoundBlock, bitsPerSample), 18},
      {"SoundBlock::soundBuffer", offsetof(SoundBlock, soundBuffer), 20},
      {"SoundBlock::data", offsetof(SoundBlock, data), 28},
      {"MusicBlock::data", offsetof(MusicBlock, data), 12},
      {"SpriteBlock::stepsPerTile", offsetof(SpriteBlock, stepsPerTile), 24},
      {"SpriteBlock::pictures", offsetof(SpriteBlock, pictures), 32},
      {"Sprite::animated", offsetof(Sprite, animated), 7},
      {"Sprite::pixelX", offsetof(Sprite, pixelX), 8},
      {"Sprite::direction", offsetof(Sprite, direction), 28},
      {"Sprite::targetX", offsetof(Sprite, targetX), 32},
      {"Sprite::directionAngle", offsetof(Sprite, directionAngle), 80},
      {"Sprite::requestedPhase", offsetof(Sprite, requestedPhase), 88},
      {"Sprite::statusBarOn", offsetof(Sprite, statusBarOn), 92},
      {"Sprite::statusValue", offsetof(Sprite, statusValue), 96},
  };
  // EXPECT and not ASSERT, so one run names every field that has moved.
  for (const Case& c : cases) EXPECT_EQ(c.offset, c.expected) << c.field;
}

// ---- Static blocks ----

TEST(MediaStaticBlocks, EmptyAndDefaultBlocksAfterStartUp) {
  // Nothing here sets the blocks up, so their values must already stand when the test begins. An
  // earlier test that changed one of them would show here too.
  EXPECT_EQ(EmptyPicture.block, &EmptyPictureBlock);
  EXPECT_EQ(EmptyPictureBlock.width, 32);
  EXPECT_EQ(EmptyPictureBlock.height, 32);
  EXPECT_EQ(EmptyPictureBlock.state, BlockStateUnpacked);
  EXPECT_EQ(EmptyPictureBlock.textureSlot, -1);
  EXPECT_EQ(EmptyPictureBlock.hasTransparent, 1);
  // ASSERT ends the test at the first wrong pixel, where EXPECT could report up to 1024 of them.
  for (int32_t i = 0; i < 32 * 32; ++i) ASSERT_EQ(EmptyPictureBlock.pixels[i], 0) << i;

  EXPECT_EQ(EmptySound.block, &EmptySoundBlock);
  EXPECT_EQ(EmptySoundBlock.size, 0);
  EXPECT_EQ(EmptySoundBlock.samplesPerSecond, 22050);
  EXPECT_EQ(EmptySoundBlock.formatTag, WaveFormatPcm);
  EXPECT_EQ(EmptySoundBlock.channels, 1);
  EXPECT_EQ(EmptySoundBlock.bitsPerSample, 16);
  // An empty sound still has a data pointer. Emptiness is told by size 0, not by null, and the
  // same holds for the empty music below.
  EXPECT_NE(EmptySoundBlock.data, nullptr);

  EXPECT_EQ(EmptyMusic.block, &EmptyMusicBlock);
  EXPECT_EQ(EmptyMusicBlock.size, 0);
  EXPECT_NE(EmptyMusicBlock.data, nullptr);

  EXPECT_EQ(DefaultSpriteBlock.phases, 1);
  EXPECT_EQ(DefaultSpriteBlock.directions, 1);
  EXPECT_EQ(DefaultSpriteBlock.restingPhases, 1);
  EXPECT_EQ(DefaultSpriteBlock.phaseDelay, 55);
  EXPECT_EQ(DefaultSpriteBlock.layer, 1000);
  EXPECT_EQ(DefaultSpriteBlock.stepsPerTile, 8.0);
  // The default sprite has 1 x 1 pictures, and that one slot refers to the shared empty picture
  // block, so a default sprite never has a null picture.
  EXPECT_EQ(DefaultSpriteBlock.pictures[0].block, &EmptyPictureBlock);
}

// ---- Sharing ----

// Init, Assign and SetEmpty count on both blocks alike for every media value.
template <class Value, class Block>
void ExpectSharingCounts(Block* emptyBlock, void (*initOther)(Value&)) {
  // Other values may already refer to the empty block, so its starting count is unknown and only
  // differences can be checked.
  const int32_t emptyCount = emptyBlock->count;
  Value a, b;
  a.InitEmpty();
  initOther(b);
  Block* other = b.block;
  const int32_t otherCount = other->count;
  EXPECT_EQ(emptyBlock->count, emptyCount + 1);

  // Assign moves one reference: the block of b gains one and the empty block loses the one
  // InitEmpty took. With a loader block the count goes from LoaderRefBias + 1 to LoaderRefBias +
  // 2.
  a.Assign(b);
  EXPECT_EQ(a.block, other);
  EXPECT_EQ(other->count, otherCount + 1);
  EXPECT_EQ(emptyBlock->count, emptyCount);
  a.Assign(b);  // already shared: nothing changes
  EXPECT_EQ(other->count, otherCount + 1);

  a.SetEmpty();
  EXPECT_EQ(a.block, emptyBlock);
  EXPECT_EQ(other->count, otherCount);
  // At this point a refers to the empty block and b to the other one. Both must be released for
  // the empty count to come back to its start, which the next test relies on as little as this one
  // does.
  a.Release();
  b.Release();
  EXPECT_EQ(emptyBlock->count, emptyCount);
}

TEST(MediaSharing, InitAssignSetEmptyAndReleaseCount) {
  // These arrays are static because the loader blocks made from them keep pointing at them and
  // outlive the test: the bias keeps each block's count above zero after the last Release.
  static const uint8_t record[8] = {};
  static const uint8_t data[64] = {};
  // The lambdas capture nothing, so they convert to the plain function pointer the template takes.
  // That works only because record and data are static; local arrays would need a capture.
  ExpectSharingCounts<Picture>(&EmptyPictureBlock, [](Picture& p) { p.InitPacked(4, 4, record); });
  ExpectSharingCounts<Sound>(&EmptySoundBlock,
                             [](Sound& s) { s.InitFromProgram(64, 11025, WaveFormatPcm, 1, 8, data); });
  ExpectSharingCounts<Music>(&EmptyMusicBlock, [](Music& m) { m.InitFromProgram(64, data); });
}

// ---- Loader blocks ----

TEST(MediaLoaderBlocks, TheBiasKeepsBlocksAliveWithTheirSectionData) {
  static const uint8_t data[40] = {};
  Picture picture;
  picture.InitPacked(3, 2, data);
  Sound sound;
  sound.InitFromProgram(40, 22050, WaveFormatPcm, 2, 16, data);
  Music music;
  music.InitFromProgram(40, data);
  // The block pointers are saved now because the values give up their references below, while the
  // blocks are examined afterwards.
  PictureBlock* pictureBlock = picture.block;
  SoundBlock* soundBlock = sound.block;
  MusicBlock* musicBlock = music.block;
  // LoaderRefBias stands for the section data and the 1 for the value itself. Releasing the value
  // leaves exactly the bias, so the count cannot reach zero.
  EXPECT_EQ(pictureBlock->count, LoaderRefBias + 1);
  EXPECT_EQ(soundBlock->count, LoaderRefBias + 1);
  EXPECT_EQ(musicBlock->count, LoaderRefBias + 1);

  picture.Release();
  sound.Release();
  music.Release();
  // These must be ASSERTs: the lines below read the three blocks, and a freed block must not be
  // read.
  ASSERT_FALSE(WasJustFreed(musicBlock, sizeof(MusicBlock)));
  ASSERT_FALSE(WasJustFreed(soundBlock, sizeof(SoundBlock)));
  ASSERT_FALSE(WasJustFreed(pictureBlock, sizeof(PictureBlock)));
  EXPECT_EQ(pictureBlock->count, LoaderRefBias);
  EXPECT_EQ(pictureBlock->state, BlockStatePacked);
  // A packed picture holds the caller's pointer, not a copy, so the record has to stay in place
  // for as long as the picture is packed.
  EXPECT_EQ(pictureBlock->pixels, data);
  EXPECT_EQ(pictureBlock->width, 3);
  EXPECT_EQ(pictureBlock->height, 2);
  EXPECT_EQ(pictureBlock->textureSlot, -1);
  for (uint8_t* texels : pictureBlock->texels) EXPECT_EQ(texels, nullptr);
  EXPECT_EQ(soundBlock->data, data);
  EXPECT_EQ(soundBlock->size, 40);
  EXPECT_EQ(soundBlock->soundBuffer, nullptr);
  EXPECT_EQ(musicBlock->data, data);
  EXPECT_EQ(musicBlock->size, 40);
  EXPECT_EQ(musicBlock->reserved, 0);
  // Loader blocks live for the whole run; these few are not reclaimed.
}

TEST(MediaLoaderBlocks, PackedPictureSizesBelowOneBecomeOne) {
  static const uint8_t record[4] = {};
  Picture picture;
  // Width and height are each raised to at least 1, so 0 and -5 both become 1 and the picture has
  // one pixel.
  picture.InitPacked(0, -5, record);
  EXPECT_EQ(picture.block->width, 1);
  EXPECT_EQ(picture.block->height, 1);
}

TEST(MediaLoaderBlocks, UnpackDecodesRowsDropsTheBiasAndTheLastReleaseFrees) {
  // Seven columns by five rows give 35 pixels. The record is a local vector, which is enough here
  // because the picture is unpacked before the vector goes away.
  const Bytes pixels = Pattern(7 * 5, 2);
  const Bytes record = PackedRecord(pixels, 7);
  Picture picture, copy;
  picture.InitPacked(7, 5, record.data());
  // The two values now share one block, with a count of LoaderRefBias + 2.
  ShareValue(copy, picture);
  PictureBlock* block = picture.block;

  // Unpacking through one value changes the shared block, so the other value sees the pixels as
  // well. The bias is dropped because the pixels no longer lie in the section data, which leaves a
  // count of 2 for the two values.
  copy.Unpack();
  EXPECT_EQ(block->state, BlockStateUnpacked);
  EXPECT_EQ(block->count, 2);
  // Stops if pixels still points at the packed record, since the next line reads 35 bytes from it.
  ASSERT_NE(block->pixels, record.data());
  EXPECT_EQ(Bytes(block->pixels, block->pixels + pixels.size()), pixels);
  uint8_t* own = block->pixels;
  picture.Unpack();  // only once
  EXPECT_EQ(block->pixels, own);
  EXPECT_EQ(block->count, 2);

  // The first release takes the count from 2 to 1 and frees nothing; the second takes it to 0 and
  // frees both the pixels and the block. The 35 pixel bytes come from the 64-byte class and the
  // 80-byte PictureBlock from the 128-byte class, so neither free hides the other.
  copy.Release();
  EXPECT_FALSE(WasJustFreed(block, sizeof(PictureBlock)));
  picture.Release();
  EXPECT_TRUE(WasJustFreed(own, 35));
  EXPECT_TRUE(WasJustFreed(block, sizeof(PictureBlock)));
}

TEST(MediaLoaderBlocks, ANegativeStreamSizeUnpacksTransparent) {
  Bytes record;
  // With a negative size no stream is decoded and the 6 x 6 pixels become 0. The 0xFF bytes behind
  // the size would show up in the result if they were read as a stream.
  Put(record, int32_t{-9});
  Put(record, uint32_t{0xFFFFFFFF});
  Picture picture;
  picture.InitPacked(6, 6, record.data());
  picture.Unpack();
  EXPECT_EQ(Bytes(picture.block->pixels, picture.block->pixels + 36), Bytes(36, 0));
  picture.Release();
}

TEST(MediaLoaderBlocks, FormatRecordLengthOfLoaderSounds) {
  struct Case {
    const char* name;
    int32_t formatTag;
    int32_t size;
    uint16_t extraBytes;  // the word at offset 16
    int32_t headerLength;
  };
  // A sound that is not PCM begins with a WAVEFORMATEX record: 18 bytes plus the extra length
  // stored in the word at offset 16. So 32 extra bytes give 50 and 12 give 30. PCM gives 0
  // whatever the word holds, and so does data of fewer than 18 bytes, as the case of 17 shows.
  const Case cases[] = {
      {"PCM keeps no record", WaveFormatPcm, 64, 22, 0},
      {"ADPCM with 32 extra bytes", 2, 64, 32, 50},
      {"MPEG layer III", 0x55, 64, 12, 30},
      {"exactly a bare record", 0x55, 18, 0, 18},
      {"data shorter than a record", 0x55, 17, 12, 0},
      {"no data", 0x50, 0, 22, 0},
  };
  for (const Case& c : cases) {
    // The buffer has 64 bytes whatever size is claimed, so the word at offset 16 can always be
    // written. The filler would give a far larger length if the word were read from another
    // offset.
    Bytes data(64, 0xAA);
    std::memcpy(data.data() + 16, &c.extraBytes, sizeof c.extraBytes);
    Sound sound;
    sound.InitFromProgram(c.size, 44100, c.formatTag, 2, 0, data.data());
    EXPECT_EQ(sound.block->headerLength, c.headerLength) << c.name;
    EXPECT_EQ(sound.block->formatTag, c.formatTag) << c.name;
    EXPECT_EQ(sound.block->size, c.size) << c.name;
    EXPECT_EQ(sound.block->samplesPerSecond, 44100) << c.name;
    EXPECT_EQ(sound.block->channels, 2) << c.name;
    FreeMemory(sound.block);  // a loader block: no release ends it
  }
}

// ---- Sprites ----

TEST(SpriteBuilder, HeaderFieldsAndOnePackedPicturePerSlotInOrder) {
  struct Case {
    int32_t phases;
    int32_t directions;
    int32_t restingPhases;
    int32_t expectedResting;
  };
  // The resting phases are capped at the number of phases: 5 of 2 becomes 2, while 0 stays 0. The
  // cases hold 6, 6, 3 and 4 pictures.
  const Case cases[] = {{2, 3, 5, 2}, {2, 3, 2, 2}, {3, 1, 1, 1}, {1, 4, 0, 0}};
  for (const Case& c : cases) {
    const int32_t pictures = c.phases * c.directions;
    std::vector<Bytes> records;
    // Each picture gets its own seed, 10 apart, so a record that lands in the wrong slot is
    // noticed when it is unpacked.
    for (int32_t k = 0; k < pictures; ++k) records.push_back(PackedRecord(Pattern(4 * 3, uint8_t(10 * k)), 4));
    const Bytes entry = SpriteEntry(c.phases, c.directions, c.restingPhases, 4, 3, records);

    Sprite sprite;
    // The returned pointer is the end of the last record. The records have no fixed length, so it
    // comes out right only if each one was stepped over by its own size field.
    EXPECT_EQ(sprite.InitFromProgram(entry.data()), entry.data() + entry.size()) << c.phases;
    SpriteBlock* block = sprite.block;
    EXPECT_EQ(block->count, 1);
    EXPECT_EQ(block->phases, c.phases);
    EXPECT_EQ(block->directions, c.directions);
    EXPECT_EQ(block->restingPhases, c.expectedResting) << c.phases << " " << c.restingPhases;
    EXPECT_EQ(block->phaseDelay, 70);
    EXPECT_EQ(block->layer, 5);
    EXPECT_EQ(block->stepsPerTile, 2.5);
    EXPECT_EQ(sprite.requestedPhase, -1);
    EXPECT_EQ(sprite.statusValue, -1.0);

    // The header takes 12 + 4 + 8 + 8 = 32 bytes, and the first record follows at once. Each later
    // one starts records[k].size() bytes on, which counts the 4-byte size field and the stream.
    const uint8_t* record = entry.data() + 32;
    for (int32_t k = 0; k < pictures; ++k) {
      PictureBlock* picture = block->pictures[k].block;
      EXPECT_EQ(picture->state, BlockStatePacked) << k;
      EXPECT_EQ(picture->count, LoaderRefBias + 1) << k;
      EXPECT_EQ(picture->pixels, record) << k;
      EXPECT_EQ(picture->width, 4);
      EXPECT_EQ(picture->height, 3);
      record += records[k].size();
    }
    // Taken by reference so that Unpack works on the sprite's own slot. With 6 pictures the last
    // one has seed 50, which proves that its pointer leads to its own record.
    Picture& last = block->pictures[pictures - 1];
    last.Unpack();
    EXPECT_EQ(Bytes(last.block->pixels, last.block->pixels + 12), Pattern(12, uint8_t(10 * (pictures - 1))));

    sprite.Release();
    EXPECT_TRUE(WasJustFreed(block, SpriteBlockSize(pictures)));
  }
}

TEST(SpriteDeathTest, PicturesBeyondInt32StopOutOfMemory) {
  // 65536 x 65536 is 0 in 32-bit arithmetic.
  const Bytes entry = SpriteEntry(65536, 65536, 1, 1, 1, {});
  // The statement runs in a child process, so its exit does not end the test program. If the
  // product wrapped to 0 the sprite would seem to need no pictures, InitFromProgram would return
  // normally and the expected exit code 253 would not come.
  EXPECT_EXIT(
      {
        WatchForOutOfMemoryBox();
        Sprite sprite;
        sprite.InitFromProgram(entry.data());
      },
      testing::ExitedWithCode(253), "");
}

TEST(SpriteValue, SetDefaultKeepsTheStateAndReleasesTheBlock) {
  const Bytes entry = SpriteEntry(1, 1, 1, 2, 2, {PackedRecord(Bytes(4, 3), 2)});
  Sprite sprite;
  sprite.InitFromProgram(entry.data());
  SpriteBlock* own = sprite.block;
  // Any values that differ from a fresh sprite will do: SetDefault swaps the block only, unlike
  // the copies a SpriteList makes, which start with fresh state.
  sprite.phase = 3;
  sprite.currentX = 1.5;
  const int32_t defaultCount = DefaultSpriteBlock.count;

  sprite.SetDefault();
  // The sprite held the only reference, so replacing the block must free it at once.
  EXPECT_TRUE(WasJustFreed(own, SpriteBlockSize(1)));
  EXPECT_EQ(sprite.block, &DefaultSpriteBlock);
  EXPECT_EQ(DefaultSpriteBlock.count, defaultCount + 1);
  EXPECT_EQ(sprite.phase, 3);
  EXPECT_EQ(sprite.currentX, 1.5);
  sprite.Release();
  EXPECT_EQ(DefaultSpriteBlock.count, defaultCount);
}

// ---- SpriteList ----

namespace {

// Ties Init and FreeAll to a scope. An ASSERT that leaves a test early still runs the destructor,
// so the counts of shared blocks come back for the tests that follow.
struct ScopedSpriteList : SpriteList {
  ScopedSpriteList() { Init(); }
  ~ScopedSpriteList() { FreeAll(); }
};

// Compares the whole record byte by byte: apart from the block, requestedPhase and statusValue,
// every byte must be zero. The block is taken from the record under test, so this says nothing
// about which block it is; callers check that separately.
void ExpectFresh(const Sprite& s, int32_t index) {
  Sprite fresh{};
  fresh.block = s.block;
  fresh.requestedPhase = -1;
  fresh.statusValue = -1.0;
  EXPECT_EQ(std::memcmp(&s, &fresh, sizeof s), 0) << "record " << index;
}

}  // namespace

TEST(SpriteListTest, CopiesGetFreshStateAndShareOnlyTheBlock) {
  const Bytes entry = SpriteEntry(2, 1, 1, 1, 1, {PackedRecord({5}, 1), PackedRecord({6}, 1)});
  const int32_t defaultCount = DefaultSpriteBlock.count;
  ScopedSpriteList list;
  // The index is stored first and items is read afterwards, because appending may move the array
  // when it grows.
  const int32_t at = list.AppendSlot();
  list.items[at].InitFromProgram(entry.data());
  SpriteBlock* built = list.items[0].block;
  // Gives the source values that no fresh sprite has, so a copy that took over more than the block
  // would fail ExpectFresh.
  list.items[0].visible = 1;
  list.items[0].pixelX = 40;
  list.items[0].targetY = 2.0;
  list.items[0].statusValue = 0.5;

  EXPECT_EQ(list.AddCopyOf(0), 1);
  EXPECT_EQ(list.AddSharingBlock(list.items[0]), 2);
  EXPECT_EQ(list.AddCopiesOf(0, 0), 3);  // n = 0 appends one
  EXPECT_EQ(list.AddCopyOf(4), 4);       // the old count: the default sprite
  EXPECT_EQ(list.AddCopyOf(-1), 5);
  EXPECT_EQ(list.AddDefault(), 6);
  // Items 0 to 3 share the built block. Items 4 to 6 hold the default one, because indexes 4 and
  // -1 were outside the list when they were asked for.
  EXPECT_EQ(built->count, 4);
  EXPECT_EQ(DefaultSpriteBlock.count, defaultCount + 3);
  for (int32_t i = 1; i < list.count; ++i) {
    EXPECT_EQ(list.items[i].block, i < 4 ? built : &DefaultSpriteBlock) << i;
    ExpectFresh(list.items[i], i);
  }
  EXPECT_EQ(list.items[0].pixelX, 40);

  // Dropping 3 of 7 removes exactly the default sprites. A negative number drops nothing, and 10
  // is cut to the 4 that remain, which releases the last reference to the built block.
  list.DropLast(3);
  EXPECT_EQ(DefaultSpriteBlock.count, defaultCount);
  list.DropLast(-1);
  EXPECT_EQ(list.count, 4);
  list.DropLast(10);
  EXPECT_EQ(list.count, 0);
  EXPECT_TRUE(WasJustFreed(built, SpriteBlockSize(2)));
}

TEST(SpriteListTest, FirstCapacityIs1024RecordsAndCopiesSurviveGrowth) {
  const Bytes entry = SpriteEntry(1, 1, 1, 1, 1, {PackedRecord({7}, 1)});
  const int32_t defaultCount = DefaultSpriteBlock.count;
  {
    // The inner scope ends the list before the default count is compared, so its destructor is
    // part of what is tested.
    ScopedSpriteList list;
    list.AddDefault();
    EXPECT_EQ(list.capacity, 1024);
    // One default before the loop and 1022 in it make 1023. The slot appended next has index 1023
    // and fills the capacity exactly, so the following copy has to grow the array.
    for (int32_t i = 1; i < 1023; ++i) list.AddDefault();
    const int32_t at = list.AppendSlot();
    list.items[at].InitFromProgram(entry.data());
    SpriteBlock* last = list.items[1023].block;
    ASSERT_EQ(list.count, list.capacity);

    // The source lies in the array that grows during this call, so it must still be readable after
    // the move. One reference and three copies make the count of 4 checked below.
    EXPECT_EQ(list.AddCopiesOf(1023, 3), 1024);
    EXPECT_EQ(list.capacity, 2048);
    EXPECT_EQ(last->count, 4);
    EXPECT_EQ(list.AddSharingBlock(list.items[1023]), 1027);
    EXPECT_EQ(last->count, 5);
    for (int32_t i = 1024; i < 1028; ++i) ExpectFresh(list.items[i], i);
    // At least, not exactly, because the allocator rounds sizes up.
    EXPECT_GE(MemoryBlockSize(list.items), 2048 * static_cast<int32_t>(sizeof(Sprite)));
  }
  EXPECT_EQ(DefaultSpriteBlock.count, defaultCount);
}

// ---- Stores ----

TEST(MediaStores, FreeStoresReleasesTheMediaStoresAndLeavesThemEmpty) {
  const Bytes record = PackedRecord(Bytes(4, 9), 2);
  Picture kept;
  kept.InitPacked(2, 2, record.data());
  kept.Unpack();  // a block of its own, count 1
  // Index 0 in the next line means this picture only if the store was empty before. One shared and
  // two copied references plus kept itself make the count of 4.
  PictureStore.AddShared(kept);
  PictureStore.AddCopiesOf(0, 2);
  SoundStore.AddEmpty();
  MusicStore.AddEmpty();
  SpriteStore.AddDefault();
  SpriteStore.AddCopyOf(0);
  // These counts are taken after the adds, so FreeStores must bring them down by just what was
  // added: one sound, one music and two sprites.
  const int32_t soundCount = EmptySoundBlock.count;
  const int32_t musicCount = EmptyMusicBlock.count;
  const int32_t spriteCount = DefaultSpriteBlock.count;
  EXPECT_EQ(kept.block->count, 4);

  FreeStores();
  EXPECT_EQ(kept.block->count, 1);
  EXPECT_EQ(EmptySoundBlock.count, soundCount - 1);
  EXPECT_EQ(EmptyMusicBlock.count, musicCount - 1);
  EXPECT_EQ(DefaultSpriteBlock.count, spriteCount - 2);
  EXPECT_EQ(PictureStore.items, nullptr);
  EXPECT_EQ(PictureStore.count, 0);
  EXPECT_EQ(SoundStore.items, nullptr);
  EXPECT_EQ(SoundStore.count, 0);
  EXPECT_EQ(MusicStore.items, nullptr);
  EXPECT_EQ(MusicStore.count, 0);
  EXPECT_EQ(SpriteStore.items, nullptr);
  EXPECT_EQ(SpriteStore.count, 0);
  kept.Release();
  // Later tests in the same process use the stores, so they are set up again here.
  InitStores();
}
