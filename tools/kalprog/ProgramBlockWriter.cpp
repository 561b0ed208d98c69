/*
 * Serialises a ProgramImage into block bytes, the counterpart of ReadProgramBlock. Typed contents
 * are encoded again, raw sections are copied, and the header, directory, gap, data and trailing
 * bytes are then joined in that order. Directory sizes come from the encoded data, but the counts
 * and extra words are taken from the image, so whoever changes the contents must update those
 * first.
 */
#include <cstring>

#include "runtime/TextScramble.h"
#include "tools/kalprog/LittleEndian.h"
#include "tools/kalprog/ProgramImage.h"

namespace {

void PutString(std::vector<uint8_t>& out, const std::string& s, bool scrambled) {
  PutInt32(out, static_cast<int32_t>(s.size()));
  // The string is copied first and scrambled inside `out`, which leaves the image's own string
  // plain and the length prefix unscrambled.
  size_t at = out.size();
  out.insert(out.end(), s.begin(), s.end());
  if (scrambled) ScrambleTextBytes(out.data() + at, static_cast<int64_t>(s.size()));
}

std::vector<uint8_t> SectionBytes(const ProgramImage& image, int32_t k) {
  const SectionData& section = image.sections[k];
  // Raw wins over the typed lists, which the reader leaves empty for such a section.
  if (section.raw) return section.bytes;
  std::vector<uint8_t> out;
  switch (k) {
    case SectionImport:
      for (const std::string& name : image.imports) {
        // The length is a single byte, so a name must not exceed 255 bytes.
        out.push_back(static_cast<uint8_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
      }
      break;
    case SectionGlobal:
    case SectionLocal:
    case SectionProgram:
      for (const ProgramItem& item : image.trees[k - SectionGlobal]) {
        const int32_t* fields = &item.flags;
        for (int i = 0; i < 8; i++) PutInt32(out, fields[i]);
      }
      break;
    case SectionReal:
      for (uint64_t bits : image.reals) PutUint64(out, bits);
      break;
    case SectionText:
      // The number of language blocks is not stored in the data; the reader takes it from the
      // section's TextLanguageCountWord, which must equal `texts.size()`.
      for (const TextLanguageBlock& block : image.texts) {
        PutInt32(out, block.languageId);
        PutInt32(out, block.codePage);
        for (const std::string& s : block.strings) PutString(out, s, image.scrambled);
      }
      break;
    case SectionBool:
      out = image.bools;
      break;
    default:
      out = section.bytes;
      break;
  }
  return out;
}

}  // namespace

ProgramImage MakeEmptyImage() {
  ProgramImage image;
  for (int32_t k = 0; k < ProgramSectionCount; k++) {
    // Directory names are exactly 8 bytes with no terminator; the reader's messages strip the
    // trailing spaces.
    std::memcpy(image.sections[k].name, ProgramSectionNames[k], 8);
    image.sections[k].raw = !(k == SectionImport || (k >= SectionGlobal && k <= SectionProgram) ||
                              (k >= SectionReal && k <= SectionBool));
  }
  // As the delivered programs have them.
  image.sections[SectionText].extra[0] = 1;
  image.sections[SectionPicture].extra[0] = 1;
  image.sections[SectionBackground].extra[0] = 1;
  image.sections[SectionSprite].extra[0] = 1;
  return image;
}

int32_t ContentCount(const ProgramImage& image, int32_t k) {
  switch (k) {
    case SectionImport: return static_cast<int32_t>(image.imports.size());
    case SectionGlobal:
    case SectionLocal:
    case SectionProgram: return static_cast<int32_t>(image.trees[k - SectionGlobal].size());
    case SectionReal: return static_cast<int32_t>(image.reals.size());
    // Texts are counted once, not per language: two language blocks of 40 strings give 40.
    case SectionText: return image.texts.empty() ? 0 : static_cast<int32_t>(image.texts[0].strings.size());
    case SectionBool: return static_cast<int32_t>(image.bools.size());
    default: return image.sections[k].count;
  }
}

std::vector<uint8_t> WriteProgramBlock(const ProgramImage& image) {
  std::vector<uint8_t> data[ProgramSectionCount];
  // All sections are encoded before anything is written, because the directory comes ahead of the
  // data and needs their sizes.
  for (int32_t k = 0; k < ProgramSectionCount; k++) data[k] = SectionBytes(image, k);
  size_t total = ProgramDataOffset + image.gap.size() + image.trailing.size();
  for (const std::vector<uint8_t>& bytes : data) total += bytes.size();
  std::vector<uint8_t> out;
  out.reserve(total);
  const char* magic = image.scrambled ? "REL\x01" : "KAL\x01";
  out.insert(out.end(), magic, magic + 4);
  PutInt32(out, image.version);
  PutInt32(out, ProgramDataOffset + static_cast<int32_t>(image.gap.size()));
  PutInt32(out, image.entryCount);
  for (int32_t k = 0; k < ProgramSectionCount; k++) {
    const SectionData& section = image.sections[k];
    PutInt32(out, static_cast<int32_t>(data[k].size()));
    // Written as stored, not recomputed, so a raw section with a mismatching count still comes
    // back unchanged.
    PutInt32(out, section.count);
    out.insert(out.end(), section.name, section.name + 8);
    for (int32_t word : section.extra) PutInt32(out, word);
  }
  out.insert(out.end(), image.gap.begin(), image.gap.end());
  for (const std::vector<uint8_t>& bytes : data) out.insert(out.end(), bytes.begin(), bytes.end());
  out.insert(out.end(), image.trailing.begin(), image.trailing.end());
  return out;
}
