/*
 * Returns the file names, positions and error flag, and decodes numbers and texts at ReadPosition.
 * Numbers are assembled from BinaryFile's bytes, words and dwords, low part first. The text
 * readers take one unit at a time through ReadUnit and gather them in a UnitCollector, which
 * appends to the caller's text without clearing it.
 */
#include "instructions/FileFunctions.h"

#include "instructions/FileCommands.h"
#include "values/BinaryFile.h"

namespace {

uint16_t ReadUnit() { return WideFileTexts ? BinaryFile::ReadWord() : BinaryFile::ReadByte(); }

// Units collected into a text in chunks; wide units are converted with TextCodePage.
struct UnitCollector {
  static constexpr int32_t ChunkUnits = 256;
  Text& out;
  wchar_t units[ChunkUnits];
  int32_t count = 0;

  explicit UnitCollector(Text& text) : out(text) {}
  void Add(uint16_t unit) {
    // Flushing before the store keeps the index within the 256-unit buffer.
    if (count == ChunkUnits) Flush();
    units[count++] = static_cast<wchar_t>(unit);
  }
  // Readers must call this after their last Add, because there is no destructor to deliver the
  // remaining units.
  void Flush() {
    if (WideFileTexts) {
      out.AppendWide(units, count);
    } else {
      char bytes[ChunkUnits];
      for (int32_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(units[i]);
      out.AppendBytes(bytes, count);
    }
    count = 0;
  }
};

}  // namespace

void GetReadFileName(Text& out) { out.Assign(ReadFileName); }
void GetWriteFileName(Text& out) { out.Assign(WriteFileName); }
double GetReadPosition() { return ReadPosition; }
double GetWritePosition() { return WritePosition; }

uint8_t GetFileErrorFlag() { return FileErrorFlag ? 1 : 0; }

// The int8_t cast restores the sign: byte FF reads as -1.
double ReadSignedByte() { return static_cast<int8_t>(BinaryFile::ReadByte()); }
double ReadUnsignedByte() { return BinaryFile::ReadByte(); }
double ReadSignedWord() { return static_cast<int16_t>(BinaryFile::ReadWord()); }
double ReadUnsignedWord() { return BinaryFile::ReadWord(); }

double ReadUnsigned24() {
  // The word is read in its own statement so that the low 16 bits are taken from the file before
  // the high byte.
  uint32_t low = BinaryFile::ReadWord();
  return low | static_cast<uint32_t>(BinaryFile::ReadByte()) << 16;
}

double ReadSigned24() {
  uint32_t low = BinaryFile::ReadWord();
  uint32_t value = low | static_cast<uint32_t>(BinaryFile::ReadByte()) << 16;
  // Moves bit 23 to the sign position and back down: FFFFFE becomes FFFFFE00, which is -512, and
  // then -2.
  return static_cast<int32_t>(value << 8) >> 8;
}

double ReadSignedDword() { return static_cast<int32_t>(BinaryFile::ReadDword()); }
double ReadUnsignedDword() { return BinaryFile::ReadDword(); }

double ReadDouble() {
  uint64_t low = BinaryFile::ReadDword();
  uint64_t bits = low | static_cast<uint64_t>(BinaryFile::ReadDword()) << 32;
  double value;
  // Copies the bit pattern unchanged, where a cast would convert the integer's value.
  __builtin_memcpy(&value, &bits, sizeof value);
  return value;
}

void ReadTextZero(Text& out) {
  UnitCollector collector(out);
  // A read past the end yields 0, so a text without a terminator also ends the loop.
  for (uint16_t unit = ReadUnit(); unit != 0; unit = ReadUnit()) collector.Add(unit);
  collector.Flush();
}

void ReadTextLine(Text& out) {
  UnitCollector collector(out);
  uint16_t unit = ReadUnit();
  for (; unit != 0 && unit != '\r' && unit != '\n'; unit = ReadUnit()) collector.Add(unit);
  collector.Flush();
  if (unit == 0) return;
  uint16_t partner = unit == '\r' ? '\n' : '\r';
  // A line end may be one unit or a pair, so one more unit is read and handed back if it is not
  // the partner. In LF LF the second LF is handed back and makes the next line empty.
  if (ReadUnit() != partner) ReadPosition -= WideFileTexts ? 2 : 1;
}

void ReadTextFixed(Text& out) {
  int32_t length = FixedTextLength < 1 ? 1 : FixedTextLength;
  UnitCollector collector(out);
  int32_t spaces = 0;  // spaces held back until a later unit shows they are not trailing
  // The whole field is consumed whatever it holds, so the next read starts right after it. The
  // units "a b  " give "a b", and a field of spaces appends nothing.
  for (int32_t i = 0; i < length; ++i) {
    uint16_t unit = ReadUnit();
    if (unit == 0 || unit == ' ') {
      ++spaces;
      continue;
    }
    for (; spaces > 0; --spaces) collector.Add(' ');
    collector.Add(unit);
  }
  collector.Flush();
}
