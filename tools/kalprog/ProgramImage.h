#pragma once
// A program block held section by section, the form between the block bytes and the text form.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/ProgramFormat.h"

enum ItemTree : int32_t { TreeGlobal, TreeLocal, TreeProgram, TreeCount };

// The section number of a tree.
constexpr int32_t TreeSection(int32_t tree) { return SectionGlobal + tree; }

struct TextLanguageBlock {
  int32_t languageId = 0;  // primary language number, 0 neutral
  int32_t codePage = 0;
  std::vector<std::string> strings;  // one per program text, plain (not scrambled)
};

struct SectionData {
  int32_t count = 0;
  char name[8] = {};
  int32_t extra[4] = {};
  // Held as bytes: sections whose entries the tool does not read (CLASS, STRUC, the media
  // sections, PALETTE; media entries are read and written as bytes in MediaSections.h), and
  // any section whose bytes do not parse as its entries.
  bool raw = false;
  std::vector<uint8_t> bytes;
};

struct ProgramImage {
  bool scrambled = false;  // magic "REL": TEXT strings stored scrambled
  int32_t version = ProgramVersion;
  int32_t entryCount = ProgramSectionCount;
  std::vector<uint8_t> gap;  // bytes between the directory and the data offset
  SectionData sections[ProgramSectionCount];
  std::vector<std::string> imports;
  std::vector<ProgramItem> trees[TreeCount];
  std::vector<uint64_t> reals;  // bit patterns of the doubles
  std::vector<TextLanguageBlock> texts;
  std::vector<uint8_t> bools;
  std::vector<uint8_t> trailing;  // bytes after the last section
};

// An image with the standard directory names, the extra words of a freshly written block and
// every section empty.
ProgramImage MakeEmptyImage();

// Number of entries that the typed contents of section k hold.
int32_t ContentCount(const ProgramImage& image, int32_t section);

// The block bytes of an image (ProgramBlockWriter.cpp).
std::vector<uint8_t> WriteProgramBlock(const ProgramImage& image);

// Reads a block; false with a message when it is too short, has no program magic, or a section
// runs past its end (ProgramBlockReader.cpp).
bool ReadProgramBlock(const std::vector<uint8_t>& block, ProgramImage& image, std::string& error);
