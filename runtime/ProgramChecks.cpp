#include "runtime/ProgramChecks.h"

#include <windows.h>

#include <cstring>

#include "runtime/ItemTree.h"
#include "runtime/Language.h"
#include "runtime/ProgramWords.h"
#include "runtime/TextScramble.h"
#include "runtime/VariableCodes.h"
#include "values/Memory.h"
#include "values/NumberText.h"
#include "values/Stores.h"

bool CheckProgramLocation(const uint8_t* module, const uint8_t* block, uint64_t size) {
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(module + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);
  if (block < module) return false;
  const uint64_t offset = static_cast<uint64_t>(block - module);
  for (int32_t k = 0; k < nt->FileHeader.NumberOfSections; ++k) {
    const uint64_t start = sections[k].VirtualAddress;
    const uint64_t extent = sections[k].Misc.VirtualSize ? sections[k].Misc.VirtualSize : sections[k].SizeOfRawData;
    if (offset >= start && offset + size <= start + extent) return true;
  }
  return false;
}

namespace {

constexpr int32_t MaxPictureSide = 32768;
constexpr int32_t MaxSpritePhases = 2048;
constexpr int32_t MaxSpriteDirections = 1024;
constexpr int32_t WaveFormatHeadSize = 18;  // WAVEFORMATEX up to its extra-size word
constexpr int32_t WaveFormatExtraField = 16;

// Bytes of one store entry, by the frame store of a variable kind.
constexpr int64_t EntryBytes[FrameValueStoreCount] = {
    sizeof(double), sizeof(uint8_t), sizeof(Icon), sizeof(Map), sizeof(Music),
    sizeof(Picture), sizeof(Sound), sizeof(Sprite), sizeof(Text)};

// The bytes of one section not yet walked.
struct Span {
  const uint8_t* at;
  int64_t left;

  bool Skip(int64_t n) {
    if (n < 0 || n > left) return false;
    at += n;
    left -= n;
    return true;
  }

  bool Int32(int32_t& value) {
    if (left < 4) return false;
    value = ReadBlockInt32(at);
    return Skip(4);
  }

  // A record {int32 n >= 0, n bytes}.
  bool SizedRecord() {
    int32_t n;
    return Int32(n) && Skip(n);
  }
};

struct BlockView {
  const uint8_t* block;
  bool scrambled;
  SectionEntry entries[ProgramSectionCount];
  const uint8_t* data[ProgramSectionCount];

  Span SpanOf(int32_t section) const { return {data[section], entries[section].size}; }
};

bool ReadDirectory(const uint8_t* block, uint64_t size, BlockView& view) {
  if (size < static_cast<uint64_t>(ProgramDataOffset)) return false;
  view.block = block;
  view.scrambled = std::memcmp(block, "REL", 3) == 0;
  const int64_t dataOffset = ReadBlockInt32(block + HeaderDataOffsetField);
  if (dataOffset < ProgramDataOffset || static_cast<uint64_t>(dataOffset) > size) return false;
  int64_t end = dataOffset;
  for (int32_t k = 0; k < ProgramSectionCount; ++k) {
    const SectionEntry& entry = view.entries[k] = ReadSectionEntry(block, k);
    if (entry.size < 0 || entry.count < 0) return false;
    view.data[k] = block + end;
    end += entry.size;
    if (static_cast<uint64_t>(end) > size) return false;
  }
  return view.entries[SectionText].extra[TextLanguageCountWord] >= 0;
}

bool CheckFixedRecords(const BlockView& view, int32_t section, int64_t recordSize) {
  return view.entries[section].count * recordSize <= view.entries[section].size;
}

bool CheckTree(const BlockView& view, int32_t section) {
  const SectionEntry& entry = view.entries[section];
  return static_cast<int64_t>(entry.count) * static_cast<int64_t>(sizeof(ProgramItem)) == entry.size &&
         CheckTreeShape(reinterpret_cast<const ProgramItem*>(view.data[section]), entry.count);
}

// Calls visit (block, text index, string record) for every string of every language block;
// false when a block or string runs past the section or a length is negative.
template <class Visit>
bool WalkTexts(const BlockView& view, Visit visit) {
  const SectionEntry& entry = view.entries[SectionText];
  const int64_t languages = entry.extra[TextLanguageCountWord];
  // Each block takes at least its head and a length word per string; without blocks the texts
  // are still made, as many as one block's length words could stand for.
  const int64_t lengthWords = LengthWordSize * static_cast<int64_t>(entry.count);
  if (lengthWords > entry.size || languages * (TextLanguageHeadSize + lengthWords) > entry.size) return false;
  Span span = view.SpanOf(SectionText);
  for (int64_t b = 0; b < languages; ++b) {
    if (!span.Skip(TextLanguageHeadSize)) return false;
    for (int32_t k = 0; k < entry.count; ++k) {
      visit(b, k, span.at);
      if (!span.SizedRecord()) return false;
    }
  }
  return true;
}

bool CheckIcons(const BlockView& view) {
  Span span = view.SpanOf(SectionPicture);
  for (int32_t k = 0; k < view.entries[SectionPicture].count; ++k)
    if (!span.SizedRecord()) return false;
  return true;
}

bool IsPictureSide(int64_t side) { return side >= 1 && side <= MaxPictureSide; }

bool CheckMaps(const BlockView& view) {
  Span span = view.SpanOf(SectionMap);
  for (int32_t k = 0; k < view.entries[SectionMap].count; ++k) {
    int32_t width, height;
    if (!span.Int32(width) || !span.Int32(height) || width < 1 || height < 1) return false;
    if (!span.Skip(static_cast<int64_t>(width) * height * MapCellSize)) return false;
  }
  return true;
}

bool CheckBackgrounds(const BlockView& view) {
  Span span = view.SpanOf(SectionBackground);
  for (int32_t k = 0; k < view.entries[SectionBackground].count; ++k) {
    int32_t width, height;
    if (!span.Int32(width) || !span.Int32(height) || !IsPictureSide(width) || !IsPictureSide(height)) return false;
    if (!span.SizedRecord()) return false;
  }
  return true;
}

bool CheckSprites(const BlockView& view) {
  Span span = view.SpanOf(SectionSprite);
  for (int32_t k = 0; k < view.entries[SectionSprite].count; ++k) {
    if (span.left < SpriteHeadSize) return false;
    const int32_t phases = ReadBlockInt32(span.at);
    const int32_t directions = ReadBlockInt32(span.at + 4);
    const int32_t resting = ReadBlockInt32(span.at + 8);
    const uint16_t width = ReadBlockUint16(span.at + 12);
    const uint16_t height = ReadBlockUint16(span.at + 14);
    if (phases < 1 || phases > MaxSpritePhases || directions < 1 || directions > MaxSpriteDirections) return false;
    if (resting < 1 || !IsPictureSide(width) || !IsPictureSide(height)) return false;
    span.Skip(SpriteHeadSize);
    for (int32_t p = phases * directions; p > 0; --p)
      if (!span.SizedRecord()) return false;
  }
  return true;
}

// A compressed sound's data starts with its WAVEFORMATEX record and extra bytes.
bool CheckSounds(const BlockView& view) {
  Span span = view.SpanOf(SectionSound);
  for (int32_t k = 0; k < view.entries[SectionSound].count; ++k) {
    if (span.left < SoundHeadSize) return false;
    const int32_t size = ReadBlockInt32(span.at);
    const int32_t rate = ReadBlockInt32(span.at + 4);
    const uint16_t formatTag = ReadBlockUint16(span.at + 8);
    const uint8_t channels = span.at[10];
    const uint8_t bits = span.at[11];
    span.Skip(SoundHeadSize);
    const uint8_t* data = span.at;
    if (!span.Skip(size) || rate < 1 || channels < 1 || channels > 2) return false;
    if (formatTag == WaveFormatPcm) {
      if (bits != 8 && bits != 16) return false;
    } else if (size < WaveFormatHeadSize || WaveFormatHeadSize + ReadBlockUint16(data + WaveFormatExtraField) > size) {
      return false;
    }
  }
  return true;
}

bool CheckMusic(const BlockView& view) {
  Span span = view.SpanOf(SectionMusic);
  for (int32_t k = 0; k < view.entries[SectionMusic].count; ++k)
    if (!span.SizedRecord()) return false;
  return true;
}

// ---- List sizes ----

// Scratch records of one tree, freed with the checks.
struct ScratchTree {
  const ProgramItem* items = nullptr;
  ItemInfo* infos = nullptr;
  int32_t count = 0;

  // CheckTree has bounded the count by the section's size.
  void Open(const BlockView& view, int32_t section) {
    items = reinterpret_cast<const ProgramItem*>(view.data[section]);
    count = view.entries[section].count;
    infos = static_cast<ItemInfo*>(AllocMemory(static_cast<int32_t>(static_cast<int64_t>(count) * sizeof(ItemInfo))));
    BuildItemInfo(items, infos, count);
  }
  ~ScratchTree() { FreeMemory(infos); }
};

// The largest number that a program text can read as, over its strings in every language: a
// name that stands for a list size is taken in whichever language the text comes from.
class NameNumbers {
 public:
  explicit NameNumbers(const BlockView& view)
      : view_(view),
        languages_(view.entries[SectionText].extra[TextLanguageCountWord]),
        count_(view.entries[SectionText].count) {}
  ~NameNumbers() { FreeMemory(strings_); }

  double Largest(int32_t text) {
    if (text < 0) return 0.0;
    if (!strings_) Index();
    // An index past the program texts names a global list's copy of one of them, or nothing.
    if (text < count_) return LargestOf(text, text + 1);
    if (!anyKnown_) {
      anyLargest_ = LargestOf(0, count_);
      anyKnown_ = true;
    }
    return anyLargest_;
  }

 private:
  // One pointer per string; WalkTexts has bounded their number by the section's size.
  void Index() {
    const int64_t bytes = languages_ * count_ * static_cast<int64_t>(sizeof(const uint8_t*));
    strings_ = static_cast<const uint8_t**>(AllocMemory(static_cast<int32_t>(bytes)));
    WalkTexts(view_, [&](int64_t b, int32_t k, const uint8_t* record) { strings_[b * count_ + k] = record; });
  }

  double LargestOf(int32_t first, int32_t end) {
    double largest = 0.0;
    for (int64_t b = 0; b < languages_; ++b)
      for (int32_t k = first; k < end; ++k) {
        const double value = NumberOf(strings_[b * count_ + k]);
        if (value > largest) largest = value;
      }
    return largest;
  }

  double NumberOf(const uint8_t* record) {
    const int32_t length = ReadBlockInt32(record);
    char* copy = static_cast<char*>(AllocMemory(length + 1));
    std::memcpy(copy, record + LengthWordSize, length);
    if (view_.scrambled) UnscrambleTextBytes(reinterpret_cast<uint8_t*>(copy), length);
    copy[length] = 0;
    volatile double value = TextToNumber(copy);
    FreeMemory(copy);
    return value;
  }

  const BlockView& view_;
  const int64_t languages_;
  const int32_t count_;
  const uint8_t** strings_ = nullptr;
  bool anyKnown_ = false;
  double anyLargest_ = 0.0;
};

// The size that AllocateListVariables gives the list at `list`, or more when its name decides.
int64_t ListSizeBound(const ScratchTree& tree, int32_t list, NameNumbers& names) {
  const int32_t end = list + tree.infos[list].subtreeSize;
  for (int32_t k = list + 1; k < end; ++k) {
    const ProgramItem& item = tree.items[k];
    if (item.elementCode != CodeListSize || !IsItemEnabled(item)) continue;
    bool literal = false;
    for (int32_t d = k + 1; d < k + tree.infos[k].subtreeSize && !literal; ++d)
      literal = IsItemEnabled(tree.items[d]) && LiteralChar(tree.items[d].elementCode) != 0;
    return ListSizeFromValue(literal ? ParseNumberLiteral(&item, tree.infos[k]) : names.Largest(item.name));
  }
  return 1;
}

// Store bytes of the values of the list at `list` that its size multiplies: in GLOBAL the
// copies of a list of two or more, in LOCAL the frame values.
int64_t ListValueBytes(const ScratchTree& tree, int32_t list, bool global, NameNumbers& names) {
  const int64_t size = ListSizeBound(tree, list, names);
  if (global && size < 2) return 0;
  int64_t bytes = 0;
  const int32_t end = list + tree.infos[list].subtreeSize;
  for (int32_t k = list + 1; k < end && bytes <= MaxListValueBytes; ++k) {
    const ProgramItem& item = tree.items[k];
    const VariableKind* kind = FindVariableKind(item.elementCode);
    if (!kind || !IsItemEnabled(item) || (!global && item.dataIndex < 0)) continue;
    bytes += size * EntryBytes[kind->store];
  }
  return bytes;
}

// The lists that AllocateListVariables sets up: enabled, and not inside a list set up before.
// GLOBAL counts all its copies together, LOCAL each definition's frame on its own.
bool CheckListSizes(const ScratchTree& tree, bool global, NameNumbers& names) {
  int64_t bytes = 0;
  int32_t definitionEnd = 0;
  for (int32_t i = 0; i < tree.count; ++i) {
    if (!global && i >= definitionEnd) {
      definitionEnd = i + tree.infos[i].subtreeSize;
      bytes = 0;
    }
    if (tree.items[i].elementCode != CodeList || !IsItemEnabled(tree.items[i])) continue;
    bytes += ListValueBytes(tree, i, global, names);
    if (bytes > MaxListValueBytes) return false;
    i += tree.infos[i].subtreeSize - 1;
  }
  return true;
}

}  // namespace

bool CheckProgramBlock(const uint8_t* block, uint64_t size) {
  BlockView view;
  if (!ReadDirectory(block, size, view)) return false;
  if (!CheckFixedRecords(view, SectionReal, sizeof(double)) || !CheckFixedRecords(view, SectionBool, 1)) return false;
  if (!CheckTree(view, SectionGlobal) || !CheckTree(view, SectionLocal) || !CheckTree(view, SectionProgram)) return false;
  if (!WalkTexts(view, [](int64_t, int32_t, const uint8_t*) {})) return false;
  if (!CheckIcons(view) || !CheckMaps(view) || !CheckBackgrounds(view) || !CheckSprites(view) ||
      !CheckSounds(view) || !CheckMusic(view))
    return false;
  NameNumbers names(view);
  ScratchTree global, local;
  global.Open(view, SectionGlobal);
  local.Open(view, SectionLocal);
  return CheckListSizes(global, true, names) && CheckListSizes(local, false, names);
}
