/*
 * Parses a program block in one forward pass: header, directory, gap, section data back to back,
 * then trailing bytes. Each section with a typed form goes to its own parser, and when the bytes
 * do not fit that form exactly the section is kept as raw bytes instead of failing the read. Only
 * a broken frame is an error: too few bytes, wrong magic, a data offset outside the block or a
 * section that overruns it. WriteProgramBlock relies on the gap, raw and trailing bytes kept here
 * to reproduce the block.
 */
#include <cstring>

#include "runtime/TextScramble.h"
#include "tools/kalprog/LittleEndian.h"
#include "tools/kalprog/ProgramImage.h"

namespace {

// Parsers of the typed sections: true when the bytes hold exactly `count` entries.
bool ReadImports(const uint8_t* p, int64_t size, int32_t count, std::vector<std::string>& out) {
  // An entry is one length byte and then that many characters, so 03 'a' 'b' 'c' moves `at` from 0
  // to 4.
  int64_t at = 0;
  for (int32_t i = 0; i < count; i++) {
    if (at >= size || at + 1 + p[at] > size) return false;
    out.emplace_back(reinterpret_cast<const char*>(p + at + 1), p[at]);
    at += 1 + p[at];
  }
  return at == size;
}

bool ReadItems(const uint8_t* p, int64_t size, int32_t count, std::vector<ProgramItem>& out) {
  // The product is formed in 64 bits, so a huge count from the directory cannot wrap round to a
  // matching size.
  if (count < 0 || size != static_cast<int64_t>(count) * 32) return false;
  for (int32_t i = 0; i < count; i++) {
    ProgramItem item;
    // Fills the item as eight consecutive int32 fields starting at `flags`, so the member order of
    // ProgramItem has to stay the stored order.
    int32_t* fields = &item.flags;
    for (int f = 0; f < 8; f++) fields[f] = GetInt32(p + 32 * i + 4 * f);
    out.push_back(item);
  }
  return true;
}

bool ReadReals(const uint8_t* p, int64_t size, int32_t count, std::vector<uint64_t>& out) {
  if (count < 0 || size != static_cast<int64_t>(count) * 8) return false;
  for (int32_t i = 0; i < count; i++) out.push_back(GetUint64(p + 8 * i));
  return true;
}

// Each language block is an id, a code page and then `count` length-prefixed strings, so on
// success every block holds the same number of strings. The printer indexes all blocks with one
// text index and depends on that.
bool ReadTexts(const uint8_t* p, int64_t size, int32_t count, int32_t blocks, bool scrambled,
               std::vector<TextLanguageBlock>& out) {
  if (count < 0 || blocks < 0) return false;
  int64_t at = 0;
  for (int32_t b = 0; b < blocks; b++) {
    if (at + 8 > size) return false;
    TextLanguageBlock block;
    block.languageId = GetInt32(p + at);
    block.codePage = GetInt32(p + at + 4);
    at += 8;
    for (int32_t i = 0; i < count; i++) {
      if (at + 4 > size) return false;
      // Held in 64 bits so that adding a large stored length to `at` cannot overflow before the
      // bounds check.
      int64_t length = GetInt32(p + at);
      if (length < 0 || at + 4 + length > size) return false;
      std::string s(reinterpret_cast<const char*>(p + at + 4), static_cast<size_t>(length));
      // Strings are plain from here on; the writer scrambles them again when the image has
      // `scrambled` set.
      if (scrambled) UnscrambleTextBytes(reinterpret_cast<uint8_t*>(s.data()), length);
      block.strings.push_back(std::move(s));
      at += 4 + length;
    }
    out.push_back(std::move(block));
  }
  return at == size;
}

}  // namespace

bool ReadProgramBlock(const std::vector<uint8_t>& block, ProgramImage& image, std::string& error) {
  image = ProgramImage();
  const int64_t total = static_cast<int64_t>(block.size());
  // This one check covers all the header and directory reads below, which have no bounds checks of
  // their own.
  if (total < ProgramDataOffset) {
    error = "block too short for its header and directory";
    return false;
  }
  const uint8_t* p = block.data();
  if (std::memcmp(p, "KAL\x01", 4) == 0) image.scrambled = false;
  else if (std::memcmp(p, "REL\x01", 4) == 0) image.scrambled = true;
  else {
    error = "not a program block (no \"KAL\" or \"REL\" magic)";
    return false;
  }
  image.version = GetInt32(p + 4);
  int64_t offset = GetInt32(p + 8);
  image.entryCount = GetInt32(p + 12);
  if (offset < ProgramDataOffset || offset > total) {
    error = "data offset " + std::to_string(offset) + " lies outside the block";
    return false;
  }
  image.gap.assign(p + ProgramDataOffset, p + offset);
  for (int32_t k = 0; k < ProgramSectionCount; k++) {
    const uint8_t* entry = p + ProgramHeaderSize + k * SectionEntrySize;
    SectionData& section = image.sections[k];
    int64_t size = GetInt32(entry);
    section.count = GetInt32(entry + 4);
    std::memcpy(section.name, entry + 8, 8);
    for (int i = 0; i < 4; i++) section.extra[i] = GetInt32(entry + 16 + 4 * i);
    // `offset` is the running start of section k, since the directory stores sizes but no
    // positions.
    if (size < 0 || offset + size > total) {
      std::string name(ProgramSectionNames[k]);
      error = "section " + name.erase(name.find_last_not_of(' ') + 1) + " runs past the end of the block";
      return false;
    }
    const uint8_t* data = p + offset;
    bool typed = false;
    switch (k) {
      case SectionImport: typed = ReadImports(data, size, section.count, image.imports); break;
      case SectionGlobal:
      case SectionLocal:
      // Subtracting SectionGlobal turns the section number into an ItemTree index, the reverse of
      // TreeSection.
      case SectionProgram: typed = ReadItems(data, size, section.count, image.trees[k - SectionGlobal]); break;
      case SectionReal: typed = ReadReals(data, size, section.count, image.reals); break;
      case SectionText:
        typed = ReadTexts(data, size, section.count, section.extra[TextLanguageCountWord], image.scrambled, image.texts);
        break;
      case SectionBool:
        // One byte per entry; values other than 0 and 1 are accepted and kept as they are.
        typed = section.count == size;
        if (typed) image.bools.assign(data, data + size);
        break;
      default: break;
    }
    if (!typed) {
      // Reached both by sections without a parser and by those whose parse failed; the writer
      // emits `bytes` unchanged for either.
      section.raw = true;
      section.bytes.assign(data, data + size);
      switch (k) {  // drop what a failed parse left
        case SectionImport: image.imports.clear(); break;
        case SectionGlobal:
        case SectionLocal:
        case SectionProgram: image.trees[k - SectionGlobal].clear(); break;
        case SectionReal: image.reals.clear(); break;
        case SectionText: image.texts.clear(); break;
        default: break;
      }
    }
    offset += size;
  }
  image.trailing.assign(p + offset, p + total);
  return true;
}
