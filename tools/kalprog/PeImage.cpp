/*
 * Places a block of bytes in a 32-bit PE executable as its last section and reads it back out.
 * Both directions start with ParseLayout, whose checks let the unchecked byte readers run on the
 * header offsets, and then FindLocation, which finds a tagged 16-byte record in .data. Linking
 * lays out the new file, writes the block's address and length into that record and finishes with
 * the checksum. Extraction follows the record, not the section name, so the two must agree on its
 * format.
 */
#include "tools/kalprog/PeImage.h"

#include <algorithm>
#include <cstring>

namespace {

// Offsets of the PE32 fields used here.
constexpr uint32_t DosLfanew = 0x3C;
constexpr uint32_t FileHeaderSize = 20;      // after the 4-byte signature
constexpr uint32_t FhMachine = 0, FhSectionCount = 2, FhOptionalSize = 16;
constexpr uint32_t OhMagic = 0, OhInitialisedSize = 8, OhSectionAlignment = 32,
                   OhFileAlignment = 36, OhImageSize = 56, OhHeadersSize = 60, OhCheckSum = 64,
                   OhDirectoryCount = 92, OhDirectories = 96;
constexpr uint32_t CertificateDirectory = 4;
constexpr uint32_t SectionHeaderSize = 40;
constexpr uint32_t ShVirtualSize = 8, ShVirtualAddress = 12, ShRawSize = 16, ShRawPointer = 20,
                   ShCharacteristics = 36;
constexpr uint16_t MachineI386 = 0x14C;
constexpr uint16_t MagicPe32 = 0x10B;
constexpr uint32_t MaxSections = 96;
constexpr uint32_t ProgramSectionFlags = 0x40000040;  // initialised data, readable

// Section names are compared over all 8 bytes, zero padding included, so a longer name with the
// same beginning does not match.
constexpr char ProgramName[8] = {'.', 'k', 'a', 'l', 'p', 'r', 'g', 0};
constexpr char OldProgramName[8] = {'.', 'k', 'a', 'l', 'o', 'l', 'd', 0};
constexpr char DataName[8] = {'.', 'd', 'a', 't', 'a', 0, 0, 0};
// Starts a 16-byte record: these 8 bytes, the block's section-relative-to-image address at +8 and
// its byte length at +12, both little-endian.
constexpr char LocationTag[8] = {'K', 'A', 'L', 'V', 'O', 'L', 'O', 'C'};

// Neither reader checks bounds; the caller must have proved that the bytes exist.
uint16_t Get16(const std::vector<uint8_t>& b, uint64_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
uint32_t Get32(const std::vector<uint8_t>& b, uint64_t at) {
  // Each byte is widened to unsigned before the shift, because a byte of 0x80 or more shifted by
  // 24 would overflow a signed int.
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
void Put16(std::vector<uint8_t>& b, uint64_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, uint64_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t AlignUp(uint64_t value, uint64_t alignment) {
  // Multiples stay as they are, others go up: 0x201 with alignment 0x200 gives 0x400. The
  // alignment must not be 0. Working in 64 bits keeps sums of 32-bit header fields from wrapping.
  return (value + alignment - 1) / alignment * alignment;
}
bool IsPowerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }

std::string Hex(uint64_t v) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  // The body runs at least once, so 0 prints as 0x0 and not as a bare prefix.
  do {
    s.insert(s.begin(), digits[v & 15]);
    v >>= 4;
  } while (v);
  return "0x" + s;
}

struct Section {
  uint64_t header;  // file offset of its section header
  char name[8];
  uint32_t virtualSize, virtualAddress, rawSize, rawPointer;
  // The address space the section takes up; a virtual size of 0 falls back to the raw size.
  uint64_t Span() const { return virtualSize ? virtualSize : rawSize; }
  // Widened before adding, so a huge pointer plus size cannot wrap to a small value and pass a
  // bounds check.
  uint64_t RawEnd() const { return uint64_t{rawPointer} + rawSize; }
};

struct Layout {
  uint64_t fileHeader = 0, optionalHeader = 0, sectionTable = 0;
  uint32_t sectionAlignment = 0, fileAlignment = 0, headersSize = 0, imageSize = 0;
  uint32_t directoryCount = 0;
  std::vector<Section> sections;
  // Offset just past the last section header, which is where linking puts an additional one.
  uint64_t tableEnd() const { return sectionTable + SectionHeaderSize * sections.size(); }
  uint64_t checkSumField() const { return optionalHeader + OhCheckSum; }
};

std::string SectionLabel(const Section& s, size_t index) {
  // A name that fills all 8 bytes has no terminator, hence the bounded length.
  std::string name(s.name, strnlen(s.name, 8));
  for (char& c : name)
    if (c < 0x20 || c > 0x7E) c = '?';
  return "section " + std::to_string(index) + " (\"" + name + "\")";
}

// Reads and checks every header of a PE32 image; every offset kept in `layout` is in bounds.
bool ParseLayout(const std::vector<uint8_t>& image, Layout& layout, std::string& error) {
  const uint64_t size = image.size();
  if (size < DosLfanew + 4 || image[0] != 'M' || image[1] != 'Z') {
    error = "not an executable: no MZ header";
    return false;
  }
  const uint64_t pe = Get32(image, DosLfanew);
  // Covers the signature and the whole file header. The offset is held in 64 bits, so a value near
  // 0xFFFFFFFF fails here instead of wrapping.
  if (pe + 4 + FileHeaderSize > size) {
    error = "PE header offset " + Hex(pe) + " lies outside the file";
    return false;
  }
  if (std::memcmp(&image[pe], "PE\0\0", 4) != 0) {
    error = "no PE signature at offset " + Hex(pe);
    return false;
  }
  layout.fileHeader = pe + 4;
  if (Get16(image, layout.fileHeader + FhMachine) != MachineI386) {
    error = "not a 32-bit x86 image";
    return false;
  }
  const uint32_t count = Get16(image, layout.fileHeader + FhSectionCount);
  if (count == 0 || count > MaxSections) {
    error = "bad section count " + std::to_string(count);
    return false;
  }
  const uint32_t optionalSize = Get16(image, layout.fileHeader + FhOptionalSize);
  layout.optionalHeader = layout.fileHeader + FileHeaderSize;
  // The first 96 bytes hold all the fixed fields read below, so this one check covers them.
  if (optionalSize < OhDirectories || layout.optionalHeader + optionalSize > size) {
    error = "optional header is too small or runs past the end of the file";
    return false;
  }
  const uint64_t oh = layout.optionalHeader;
  if (Get16(image, oh + OhMagic) != MagicPe32) {
    error = "optional header is not PE32";
    return false;
  }
  // The format defines 16 directories. Capping the count first also keeps the multiplication below
  // small: 96 + 8 * 16 = 224 bytes at most.
  layout.directoryCount = std::min<uint32_t>(Get32(image, oh + OhDirectoryCount), 16);
  if (OhDirectories + 8 * layout.directoryCount > optionalSize) {
    error = "data directories run past the optional header";
    return false;
  }
  layout.sectionAlignment = Get32(image, oh + OhSectionAlignment);
  layout.fileAlignment = Get32(image, oh + OhFileAlignment);
  if (!IsPowerOfTwo(layout.fileAlignment) || layout.fileAlignment < 0x200 ||
      layout.fileAlignment > 0x10000 || !IsPowerOfTwo(layout.sectionAlignment) ||
      layout.sectionAlignment < layout.fileAlignment) {
    error = "bad alignment: file " + Hex(layout.fileAlignment) + ", section " +
            Hex(layout.sectionAlignment);
    return false;
  }
  layout.imageSize = Get32(image, oh + OhImageSize);
  layout.headersSize = Get32(image, oh + OhHeadersSize);
  layout.sectionTable = oh + optionalSize;
  layout.sections.resize(count);
  // With the table inside the headers and the headers inside the file, the loop below can read
  // each section header without further checks.
  if (layout.tableEnd() > layout.headersSize || layout.headersSize > size) {
    error = "section table or headers run past the headers or the file";
    return false;
  }
  // Lowest address the next section may have. It starts after the headers and moves past each
  // section in turn, so the table must be in ascending address order.
  uint64_t nextAddress = AlignUp(layout.headersSize, layout.sectionAlignment);
  for (uint32_t i = 0; i < count; ++i) {
    Section& s = layout.sections[i];
    s.header = layout.sectionTable + uint64_t{SectionHeaderSize} * i;
    std::memcpy(s.name, &image[s.header], 8);
    s.virtualSize = Get32(image, s.header + ShVirtualSize);
    s.virtualAddress = Get32(image, s.header + ShVirtualAddress);
    s.rawSize = Get32(image, s.header + ShRawSize);
    s.rawPointer = Get32(image, s.header + ShRawPointer);
    if (s.rawSize && (s.rawPointer < layout.headersSize || s.RawEnd() > size)) {
      error = SectionLabel(s, i) + ": raw data at " + Hex(s.rawPointer) + " (" +
              std::to_string(s.rawSize) + " bytes) lies outside the file";
      return false;
    }
    // Gaps between sections pass; only misaligned or overlapping addresses are refused.
    if (s.virtualAddress % layout.sectionAlignment || s.virtualAddress < nextAddress) {
      error = SectionLabel(s, i) + ": address " + Hex(s.virtualAddress) +
              " is unaligned or overlaps the one before";
      return false;
    }
    // A section at 0x1000 spanning 0x1234 bytes ends at 0x2234, so with alignment 0x1000 the next
    // may start at 0x3000.
    nextAddress = AlignUp(s.virtualAddress + s.Span(), layout.sectionAlignment);
  }
  if (nextAddress > layout.imageSize) {
    error = "sections run past SizeOfImage " + Hex(layout.imageSize);
    return false;
  }
  return true;
}

// Finds the one location tag in the raw data of the .data section(s); `at` is its file offset.
bool FindLocation(const std::vector<uint8_t>& image, const Layout& layout, uint64_t& at,
                  std::string& error) {
  int found = 0;
  bool anyData = false;
  // The search goes on after a hit, since a second tag would leave it unclear which record the
  // program reads.
  for (const Section& s : layout.sections) {
    if (std::memcmp(s.name, DataName, 8) != 0) continue;
    anyData = true;
    auto begin = image.begin() + static_cast<std::ptrdiff_t>(s.rawPointer);
    auto end = begin + static_cast<std::ptrdiff_t>(s.rawSize);
    for (auto it = std::search(begin, end, LocationTag, LocationTag + 8); it != end;
         it = std::search(it + 1, end, LocationTag, LocationTag + 8)) {
      ++found;
      at = static_cast<uint64_t>(it - image.begin());
      // The tag and both words must lie in the same section's raw data, because linking writes to
      // them and extraction reads them.
      if (at + 16 > s.RawEnd()) {
        error = "program location words run past the end of .data";
        return false;
      }
    }
  }
  if (!anyData) {
    error = "no .data section";
    return false;
  }
  if (found != 1) {
    error = found ? "program location tag KALVOLOC occurs " + std::to_string(found) +
                        " times in .data"
                  : "no program location tag KALVOLOC in .data";
    return false;
  }
  return true;
}

// The standard PE checksum: 16-bit one's-complement sum of the file, taken with its checksum
// field cleared, plus the file length.
uint32_t ImageCheckSum(const std::vector<uint8_t>& image) {
  // The caller must have zeroed the checksum field in the buffer; nothing is skipped here.
  uint64_t sum = 0;
  const uint64_t size = image.size();
  for (uint64_t i = 0; i < size; i += 2) {
    // An odd last byte counts as a word with a zero high byte.
    sum += image[i] | (i + 1 < size ? image[i + 1] << 8 : 0);
    // Adds the carry back in at once: 0xFFFF + 0x0002 = 0x10001 becomes 0x0002. The sum never
    // exceeds 0xFFFF after this, so one fold per word is enough.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  return static_cast<uint32_t>(sum + size);
}

}  // namespace

// Replaces the program section when it is the last one, otherwise adds a new section after all
// others. All checks come before the first write to `out`, so a failure leaves it unchanged.
bool LinkProgramImage(const std::vector<uint8_t>& engine, const std::vector<uint8_t>& block,
                      std::vector<uint8_t>& out, std::string& error) {
  Layout layout;
  if (!ParseLayout(engine, layout, error)) return false;
  // A directory entry is two 32-bit words, and the entry exists only if the directory count
  // reaches past it. Either word being nonzero counts as a certificate.
  if (layout.directoryCount > CertificateDirectory &&
      (Get32(engine, layout.optionalHeader + OhDirectories + 8 * CertificateDirectory) ||
       Get32(engine, layout.optionalHeader + OhDirectories + 8 * CertificateDirectory + 4))) {
    error = "the engine carries a certificate; linking would invalidate it";
    return false;
  }
  uint64_t tag = 0;
  if (!FindLocation(engine, layout, tag, error)) return false;

  const size_t last = layout.sections.size() - 1;
  // Only the last section can change size without running into the addresses of another.
  const bool inPlace = std::memcmp(layout.sections[last].name, ProgramName, 8) == 0;
  if (!inPlace) {
    uint64_t firstRaw = engine.size();
    for (const Section& s : layout.sections)
      if (s.rawSize) firstRaw = std::min<uint64_t>(firstRaw, s.rawPointer);
    // The new header needs 40 zero bytes between the table and the first section data. With three
    // sections and a table at 0x178, the table ends at 0x1F0 and the new header at 0x218, which
    // fits headers of 0x400 bytes but not of 0x200. Nonzero bytes there may be in use, for
    // instance by bound imports.
    const uint64_t slot = layout.tableEnd();
    if (slot + SectionHeaderSize > std::min<uint64_t>(layout.headersSize, firstRaw) ||
        std::any_of(engine.begin() + static_cast<std::ptrdiff_t>(slot),
                    engine.begin() + static_cast<std::ptrdiff_t>(slot + SectionHeaderSize),
                    [](uint8_t b) { return b != 0; })) {
      error = "no room in the headers for another section header";
      return false;
    }
  }

  // Everything but the program section stays where it is; the program goes after it all.
  uint64_t keptEnd = layout.headersSize;
  uint64_t nextAddress = AlignUp(layout.headersSize, layout.sectionAlignment);
  for (size_t i = 0; i < layout.sections.size(); ++i) {
    const Section& s = layout.sections[i];
    // The block being replaced counts neither towards the kept bytes nor towards the next address,
    // so relinking does not pile up old copies.
    if (inPlace && i == last) continue;
    if (s.rawSize) keptEnd = std::max(keptEnd, s.RawEnd());
    nextAddress = AlignUp(s.virtualAddress + s.Span(), layout.sectionAlignment);
  }
  // With file alignment 0x200, kept data ending at 0x5A10 puts the block at 0x5C00, and a block of
  // 700 bytes takes 1024 in the file.
  const uint64_t rawStart = AlignUp(keptEnd, layout.fileAlignment);
  const uint64_t rawSize = AlignUp(block.size(), layout.fileAlignment);
  const uint64_t address = inPlace ? layout.sections[last].virtualAddress : nextAddress;
  // An empty block still gets a one-byte section, so that no section is empty.
  const uint64_t virtualSize = std::max<uint64_t>(block.size(), 1);
  const uint64_t imageSize = AlignUp(address + virtualSize, layout.sectionAlignment);
  // This limit also makes the casts to 32 bits below lossless.
  if (rawStart + rawSize > 0x7FFFFFFF || imageSize > 0x7FFFFFFF) {
    error = "the program block is too large (" + std::to_string(block.size()) + " bytes)";
    return false;
  }

  // `out` must not be the same vector as `engine` or `block`, as both are still read here. Engine
  // bytes past keptEnd, such as data appended after the last section, are not carried over.
  out.assign(engine.begin(), engine.begin() + static_cast<std::ptrdiff_t>(keptEnd));
  out.resize(rawStart, 0);
  out.insert(out.end(), block.begin(), block.end());
  out.resize(rawStart + rawSize, 0);

  uint64_t header;
  uint32_t oldRawSize = 0;
  if (inPlace) {
    header = layout.sections[last].header;
    oldRawSize = layout.sections[last].rawSize;
  } else {
    header = layout.tableEnd();
    Put16(out, layout.fileHeader + FhSectionCount,
          static_cast<uint16_t>(layout.sections.size() + 1));
  }
  // Earlier program sections keep their place under another name; nothing refers to them.
  for (size_t i = 0; i < last; ++i)
    if (std::memcmp(layout.sections[i].name, ProgramName, 8) == 0)
      std::memcpy(&out[layout.sections[i].header], OldProgramName, 8);
  // Clears the whole header first, so that fields not set below, such as relocation and line
  // number entries, hold 0.
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(header),
            out.begin() + static_cast<std::ptrdiff_t>(header + SectionHeaderSize), 0);
  std::memcpy(&out[header], ProgramName, 8);
  Put32(out, header + ShVirtualSize, static_cast<uint32_t>(virtualSize));
  Put32(out, header + ShVirtualAddress, static_cast<uint32_t>(address));
  Put32(out, header + ShRawSize, static_cast<uint32_t>(rawSize));
  // An empty block has no file data, so its pointer is 0 as well.
  Put32(out, header + ShRawPointer, rawSize ? static_cast<uint32_t>(rawStart) : 0);
  Put32(out, header + ShCharacteristics, ProgramSectionFlags);

  const uint64_t oh = layout.optionalHeader;
  Put32(out, oh + OhImageSize, static_cast<uint32_t>(imageSize));
  // Swaps the old section's share for the new one: 0x3000 with an old size of 0x400 and a new one
  // of 0x600 gives 0x3200. For an added section the old share is 0.
  Put32(out, oh + OhInitialisedSize,
        Get32(out, oh + OhInitialisedSize) - oldRawSize + static_cast<uint32_t>(rawSize));
  // The tag's offset was found in the engine but holds in `out` too, since .data lies within the
  // bytes copied unchanged.
  Put32(out, tag + 8, static_cast<uint32_t>(address));
  // The exact length, not the padded or virtual size, so extraction returns no padding and an
  // empty block stays empty.
  Put32(out, tag + 12, static_cast<uint32_t>(block.size()));
  // Must remain the last step: the sum covers every byte of the file, and the field still holds
  // the engine's value until it is cleared.
  Put32(out, layout.checkSumField(), 0);
  Put32(out, layout.checkSumField(), ImageCheckSum(out));
  return true;
}

bool ExtractProgramBlock(const std::vector<uint8_t>& exe, std::vector<uint8_t>& block,
                         std::string& error) {
  Layout layout;
  if (!ParseLayout(exe, layout, error)) return false;
  uint64_t tag = 0;
  if (!FindLocation(exe, layout, tag, error)) return false;
  const uint64_t address = Get32(exe, tag + 8);
  const uint64_t size = Get32(exe, tag + 12);
  for (const Section& s : layout.sections) {
    // Sections start above the headers, so an address of 0 matches none of them and ends in the
    // error below.
    if (address < s.virtualAddress) continue;
    const uint64_t offset = address - s.virtualAddress;
    // The whole block must lie in one section's file data, whose bounds ParseLayout has checked.
    // An empty block as linked has offset 0 and raw size 0 and passes here too.
    if (offset + size <= s.rawSize) {
      auto begin = exe.begin() + static_cast<std::ptrdiff_t>(s.rawPointer + offset);
      block.assign(begin, begin + static_cast<std::ptrdiff_t>(size));
      return true;
    }
    // Accepts an empty block whose address lies beyond the raw data but still within the section's
    // span, its end included.
    if (size == 0 && offset <= s.Span()) {
      block.clear();
      return true;
    }
  }
  error = "program block at " + Hex(address) + " (" + std::to_string(size) +
          " bytes) lies outside the sections' file data";
  return false;
}
