#pragma once
#include <cstdint>

// Layout of the embedded program block: header, directory of 16 sections, item records.
// Plain C++: the program tool writes what the engine's loader reads.

constexpr int32_t ProgramHeaderSize = 16;
constexpr int32_t SectionEntrySize = 32;
constexpr int32_t ProgramSectionCount = 16;
constexpr int32_t ProgramDataOffset = ProgramHeaderSize + ProgramSectionCount * SectionEntrySize;  // 528
constexpr int32_t ProgramVersion = 2500;

// Positions in the directory; item records name sections by these numbers.
enum ProgramSection : int32_t {
  SectionImport = 0,
  SectionClass = 1,
  SectionGlobal = 2,
  SectionLocal = 3,
  SectionProgram = 4,
  SectionStruc = 5,
  SectionReal = 6,
  SectionText = 7,
  SectionBool = 8,
  SectionPicture = 9,
  SectionMap = 10,
  SectionBackground = 11,
  SectionSprite = 12,
  SectionSound = 13,
  SectionMusic = 14,
  SectionPalette = 15,
};

// Directory names, padded with spaces to 8 bytes.
inline constexpr char ProgramSectionNames[ProgramSectionCount][9] = {
    "IMPORT  ", "CLASS   ", "GLOBAL  ", "LOCAL   ", "PROGRAM ", "STRUC   ", "REAL    ", "TEXT    ",
    "BOOL    ", "PICTURE ", "MAP     ", "BACKGRND", "SPRITE  ", "SOUND   ", "MUSIC   ", "PALETTE ",
};

constexpr int32_t TextLanguageCountWord = 1;  // TEXT extra word holding the number of language blocks

// Item flags.
constexpr int32_t ItemHasChildren = 0x01;
constexpr int32_t ItemHasNextSibling = 0x02;
constexpr int32_t ItemDisabledMask = 0x10 | 0x80;

// One item of GLOBAL, LOCAL or PROGRAM; the trees are arrays of these in preorder.
struct ProgramItem {
  int32_t flags;
  int32_t referenceSection;  // 0 none, SectionGlobal or SectionLocal
  int32_t referencedIndex;   // item of that tree; with section 0 the IMPORT index of the element's name
  int32_t dataSection;       // ProgramSection of the item's data, -1 none
  int32_t dataIndex;
  int32_t iconIndex;         // -1 none
  int32_t name;              // TEXT index, -1 none
  int32_t elementCode;
};
static_assert(sizeof(ProgramItem) == 32, "ProgramItem is stored as it lies");
