/*
 * Turns the sections of the program block into store entries and item trees. LoadProgram runs one
 * loader per section, and the loaders of variable-length records walk them with a moving pointer,
 * because a record's start is known only after passing the ones before it. Texts take a second
 * path: LoadTexts notes where each language's strings begin, RewindProgramTexts puts the cursors
 * there, and ReadNextProgramText then steps through the languages side by side. The starts stay in
 * LanguageTable, so the same pass can be repeated after another rewind.
 */
#include "runtime/ProgramLoader.h"

#include <cstring>
#include <initializer_list>

#include "runtime/ItemTree.h"
#include "runtime/ProgramBlock.h"
#include "runtime/ProgramWords.h"
#include "runtime/TextScramble.h"
#include "values/Memory.h"
#include "values/Stores.h"

const uint8_t* LanguageTextCursors[LanguageCount];
int32_t ProgramTextCounter = 0;
int32_t ProgramTextCount = 0;
int32_t GlobalListTextEnd = 0;

const uint8_t* GetSectionData(int32_t section) {
  const uint8_t* at = ProgramBlock + ReadBlockInt32(ProgramBlock + HeaderDataOffsetField);
  // The start is summed from the sizes of the earlier sections: with data offset 528 and sizes 40
  // and 100 for sections 0 and 1, section 2 begins at 668. Section 0 adds nothing.
  for (int32_t k = 0; k < section; ++k) at += ReadSectionEntry(ProgramBlock, k).size;
  return at;
}

namespace {

int32_t SectionCount(int32_t section) { return ReadSectionEntry(ProgramBlock, section).count; }

// The row of a TEXT block's language identifier; -1 for 0 and identifiers no row lists.
int32_t RowOfLanguage(int32_t languageId) {
  for (int32_t row = 0; row < LanguageCount; ++row)
    if (LanguageTable[row].languageId == languageId) return row;
  return -1;
}

// A string is a length word followed by its bytes, so a zero word is an empty string. A null
// cursor, for a language without a block, counts as empty too.
bool HasText(const uint8_t* cursor) { return cursor && ReadBlockInt32(cursor) != 0; }

// The current row, its fallback row, English, then the first row with a non-empty string; when
// none has one, the last row's cursor, which may be null.
const uint8_t* ChooseProgramString() {
  // The choice is made for each string, not once per language: a translation that leaves one
  // string empty takes only that one from another row.
  for (int32_t row : {LanguageIndex, FallbackLanguageIndex, EnglishRow})
    if (HasText(LanguageTextCursors[row])) return LanguageTextCursors[row];
  for (const uint8_t* cursor : LanguageTextCursors)
    if (HasText(cursor)) return cursor;
  // The cursors that are not null stand at empty strings here, so the caller gets length 0
  // whichever this one is.
  return LanguageTextCursors[LanguageCount - 1];
}

void LoadNumbers() {
  const uint8_t* at = GetSectionData(SectionReal);
  const int32_t count = SectionCount(SectionReal);
  for (int32_t k = 0; k < count; ++k) {
    double value;
    // Copied bytewise because the section may start at an address not aligned for a double.
    std::memcpy(&value, at + k * sizeof value, sizeof value);
    NumberStore.Push(value);
  }
}

// Each language block is {identifier, code page, count strings}; a later block of a language
// replaces an earlier one.
void LoadTexts() {
  const SectionEntry text = ReadSectionEntry(ProgramBlock, SectionText);
  // Rows the program has no block for must end up null, since RewindProgramTexts copies this
  // pointer for each row.
  for (LanguageEntry& row : LanguageTable) row.programTexts = nullptr;
  const uint8_t* at = GetSectionData(SectionText);
  for (int32_t b = 0; b < text.extra[TextLanguageCountWord]; ++b) {
    const int32_t row = RowOfLanguage(ReadBlockInt32(at));
    at += TextLanguageHeadSize;
    if (row >= 0) LanguageTable[row].programTexts = at;
    // The strings are passed over even when the language has no row, as the next block's head lies
    // right behind them.
    for (int32_t k = 0; k < text.count; ++k) at += LengthWordSize + ReadBlockInt32(at);
  }
  // The loop below needs the cursors at the first strings; afterwards they stand behind the last
  // ones.
  RewindProgramTexts();
  for (int32_t k = 0; k < text.count; ++k) {
    const int32_t at = TextStore.AppendSlot();  // before `items`: the append may move them
    ReadNextProgramText(TextStore.items[at]);
  }
}

void LoadBools() {
  const uint8_t* at = GetSectionData(SectionBool);
  const int32_t count = SectionCount(SectionBool);
  for (int32_t k = 0; k < count; ++k) BoolStore.Push(at[k] != 0);
}

// The icon added to a program without icons is transparent.
void LoadIcons() {
  const uint8_t* at = GetSectionData(SectionPicture);
  const int32_t count = SectionCount(SectionPicture);
  for (int32_t k = 0; k < count; ++k) {
    IconStore.AddShared(NewPackedIconBlock(at));
    // The length word does not count itself: a record of length 20 moves the pointer by 24.
    at += LengthWordSize + ReadBlockInt32(at);
  }
  if (IconStore.count == 0) {
    const int32_t blank = IconStore.AddBlank();
    std::memset(IconStore.items[blank].block->pixels, 0, IconPixelCount);
  }
}

void LoadMaps() {
  const uint8_t* at = GetSectionData(SectionMap);
  const int32_t count = SectionCount(SectionMap);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t width = ReadBlockInt32(at);
    const int32_t height = ReadBlockInt32(at + 4);
    // Formed in 64 bits, since two sides that each fit in 32 bits can have a product that does
    // not.
    const int64_t cells = static_cast<int64_t>(width) * height;
    const uint8_t* cell = at + MapHeadSize;
    const int32_t slot = MapStore.AppendSlot();
    MapStore.items[slot].InitSize(width, height);
    MapBlock* map = MapStore.items[slot].block;
    for (int64_t c = 0; c < cells; ++c, cell += MapCellSize) {
      map->cells[c].icon.Assign(*IconStore.Get(ReadBlockInt32(cell)));
      map->cells[c].parameter = ReadBlockInt32(cell + 4);
    }
    // The cell pointer has stopped right behind the last cell, where the next map's head begins.
    at = cell;
  }
  // Map 0 is the main map, so the store must not stay empty.
  if (MapStore.count == 0) MapStore.AddNew(15, 10);
}

void LoadPictures() {
  const uint8_t* at = GetSectionData(SectionBackground);
  const int32_t count = SectionCount(SectionBackground);
  for (int32_t k = 0; k < count; ++k) {
    // Points at the packed size word, not at the data behind it: InitPacked receives the record
    // with its length in front, as the icons do.
    const uint8_t* record = at + 8;
    const int32_t slot = PictureStore.AppendSlot();
    PictureStore.items[slot].InitPacked(ReadBlockInt32(at), ReadBlockInt32(at + 4), record);
    at = record + LengthWordSize + ReadBlockInt32(record);
  }
}

// Sprites 0 and 1 are the built-in characters: a program with fewer gets default ones.
void LoadSprites() {
  const uint8_t* at = GetSectionData(SectionSprite);
  const int32_t count = SectionCount(SectionSprite);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t slot = SpriteStore.AppendSlot();
    // The sprite reads its own record and hands back where the next one begins.
    at = SpriteStore.items[slot].InitFromProgram(at);
  }
  while (SpriteStore.count < 2) SpriteStore.AddDefault();
}

void LoadSounds() {
  const uint8_t* at = GetSectionData(SectionSound);
  const int32_t count = SectionCount(SectionSound);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t size = ReadBlockInt32(at);
    const int32_t slot = SoundStore.AppendSlot();
    // The size counts the data alone, so the 12 bytes of the head are added separately, both for
    // the data pointer and for the step to the next record.
    SoundStore.items[slot].InitFromProgram(size, ReadBlockInt32(at + 4), ReadBlockUint16(at + 8), at[10], at[11],
                                           at + SoundHeadSize);
    at += SoundHeadSize + size;
  }
}

void LoadMusic() {
  const uint8_t* at = GetSectionData(SectionMusic);
  const int32_t count = SectionCount(SectionMusic);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t size = ReadBlockInt32(at);
    const int32_t slot = MusicStore.AppendSlot();
    MusicStore.items[slot].InitFromProgram(size, at + LengthWordSize);
    at += LengthWordSize + size;
  }
}

// The tree's items stay in the block; the infos live as long as the process.
void OpenTree(ItemTree& tree, int32_t section) {
  tree.items = reinterpret_cast<const ProgramItem*>(GetSectionData(section));
  tree.count = SectionCount(section);
  // AllocMemory takes a 32-bit size, so the product is checked in 64 bits before it is narrowed; a
  // wrapped value would give too small an array for BuildItemInfo to fill.
  const int64_t bytes = static_cast<int64_t>(tree.count) * static_cast<int64_t>(sizeof(ItemInfo));
  if (bytes > INT32_MAX) StopOutOfMemory();
  tree.infos = static_cast<ItemInfo*>(AllocMemory(static_cast<int32_t>(bytes)));
  BuildItemInfo(tree.items, tree.infos, tree.count);
}

void LoadTrees() {
  OpenTree(GlobalTree, SectionGlobal);
  // Taken before the global lists append their copies, and GlobalListTextEnd right after: 40
  // program texts and 5 copies give 40 and 45. Moving either line shifts the bounds.
  ProgramTextCount = TextStore.count;
  AllocateListVariables(GlobalTree.items, GlobalTree.infos, GlobalTree.count, true);
  GlobalListTextEnd = TextStore.count;
  PropagateSpriteAddressing(GlobalTree.items, GlobalTree.infos, GlobalTree.count);

  OpenTree(LocalTree, SectionLocal);
  AllocateListVariables(LocalTree.items, LocalTree.infos, LocalTree.count, false);
  AssignLocalOffsets();
  // Copies the sprites' offsets to the items below them, so it has to follow AssignLocalOffsets.
  PropagateSpriteAddressing(LocalTree.items, LocalTree.infos, LocalTree.count);

  OpenTree(ProgramTree, SectionProgram);
}

}  // namespace

void LoadProgram() {
  LoadNumbers();
  LoadTexts();
  LoadBools();
  LoadIcons();
  LoadMaps();  // after the icons: cells share IconStore items
  LoadPictures();
  LoadSprites();
  LoadSounds();
  LoadMusic();
  // Last, because the list variables are copied from constants that must already be in the stores.
  LoadTrees();
}

void RewindProgramTexts() {
  // A row without texts gets null here and stays null, as advancing skips null cursors.
  for (int32_t row = 0; row < LanguageCount; ++row) LanguageTextCursors[row] = LanguageTable[row].programTexts;
  ProgramTextCounter = 0;
}

void ReadNextProgramText(Text& out) {
  const uint8_t* chosen = ChooseProgramString();
  const int32_t length = chosen ? ReadBlockInt32(chosen) : 0;
  // An empty string gets a block too, because the text's index is written into it below.
  out.block = NewTextBlock(length);
  if (length > 0) {
    std::memcpy(out.block->bytes, chosen + LengthWordSize, length);
    // Works on the copy, so the program block stays as stored and can be read again after a
    // rewind.
    if (ScrambledTexts) UnscrambleTextBytes(reinterpret_cast<uint8_t*>(out.block->bytes), length);
  }
  // Each language moves on by its own string's length, not only the chosen one; otherwise the
  // cursors would no longer stand at the same TEXT index.
  for (const uint8_t*& cursor : LanguageTextCursors)
    if (cursor) cursor += LengthWordSize + ReadBlockInt32(cursor);
  out.block->sourceIndex = ProgramTextCounter++;
}
