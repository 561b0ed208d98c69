/*
 * Runs the commands that name, position and write the engine's files. Each writer evaluates its
 * operand first, brings it into range or into units, and then passes bytes, words or blocks to
 * BinaryFile. Text goes through WriteUnits, where WideFileTexts decides between raw bytes and
 * converted 16-bit units. File names and positions are shared variables, so a command's effect
 * depends on the name and position set before it.
 */
#include "instructions/FileCommands.h"

#include "runtime/Code.h"
#include "runtime/Operands.h"
#include "values/BinaryFile.h"
#include "values/Memory.h"

int32_t FixedTextLength = 10;
uint8_t WideFileTexts = 0;

namespace {

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

// Evaluates the name first: CloseAll must also close a file that the operand itself opened.
void SetFileName(Text& name, int32_t& position) {
  Text value;
  EvalFileName(value);
  BinaryFile::CloseAll();
  // Resetting after the evaluation discards any movement the operand itself caused.
  position = 0;
  name.Assign(value);
  value.Release();
}

void SetPosition(int32_t& position) {
  int32_t value = EvalInt();
  position = value < 0 ? 0 : value;
}

void WriteUnit(uint16_t unit) {
  // In byte mode only the low 8 bits are kept; the callers here pass nothing but ASCII and zero.
  if (WideFileTexts) BinaryFile::WriteWord(unit);
  else BinaryFile::WriteByte(static_cast<uint8_t>(unit));
}

// Writes at most `limit` units of the text (all when limit is negative); returns the count written.
int32_t WriteUnits(const Text& text, int32_t limit) {
  int32_t length = text.block->length;
  if (!WideFileTexts) {
    // A negative limit means no limit, and a limit beyond the text is cut to its length.
    int32_t count = limit >= 0 && limit < length ? limit : length;
    BinaryFile::WriteBlock(text.block->bytes, count);
    return count;
  }
  if (length == 0) return 0;
  // Sized at one wide unit per text byte plus one spare, and freed below before returning.
  wchar_t* units = static_cast<wchar_t*>(AllocMemory((length + 1) * static_cast<int32_t>(sizeof(wchar_t))));
  int32_t count = text.ToWide(units);
  // A negative count from the conversion is treated as no units, so nothing is written.
  if (count < 0) count = 0;
  // The limit applies after conversion, so it counts 16-bit units rather than source bytes.
  if (limit >= 0 && count > limit) count = limit;
  for (int32_t i = 0; i < count; ++i) BinaryFile::WriteWord(static_cast<uint16_t>(units[i]));
  FreeMemory(units);
  return count;
}

// Runs the text operand and writes its units followed by `count` units of `end`.
void WriteTextThen(const uint16_t* end, int32_t count) {
  Text text;
  text.InitEmpty();
  // The operand finishes before the first unit is written, so anything it writes itself comes
  // earlier in the file.
  RunText(text);
  WriteUnits(text, -1);
  text.Release();
  for (int32_t i = 0; i < count; ++i) WriteUnit(end[i]);
}

constexpr uint16_t ZeroUnit[] = {0};
constexpr uint16_t LineEnd[] = {'\r', '\n'};

}  // namespace

void EvalFileName(Text& out) {
  out.InitEmpty();
  RunText(out);
  out.TrimLeft();
  out.TrimRight();
}

void SetReadFileName() { SetFileName(ReadFileName, ReadPosition); }
void SetWriteFileName() { SetFileName(WriteFileName, WritePosition); }

void SetReadPosition() { SetPosition(ReadPosition); }
void SetWritePosition() { SetPosition(WritePosition); }

void SetFileErrorFlag() { FileErrorFlag = RunLogic() ? 1 : 0; }

void WriteSignedByte() { BinaryFile::WriteByte(static_cast<uint8_t>(Clamp(EvalInt(), -128, 127))); }
void WriteUnsignedByte() { BinaryFile::WriteByte(static_cast<uint8_t>(Clamp(EvalInt(), 0, 255))); }
void WriteSignedWord() { BinaryFile::WriteWord(static_cast<uint16_t>(Clamp(EvalInt(), -32768, 32767))); }
void WriteUnsignedWord() { BinaryFile::WriteWord(static_cast<uint16_t>(Clamp(EvalInt(), 0, 65535))); }

void WriteSigned24() {
  // Converting to unsigned keeps the two's complement bits: -2 becomes FFFFFFFE and is stored as
  // the bytes FE FF FF.
  uint32_t value = static_cast<uint32_t>(Clamp(EvalInt(), -8388608, 8388607));
  BinaryFile::WriteWord(static_cast<uint16_t>(value));
  BinaryFile::WriteByte(static_cast<uint8_t>(value >> 16));
}

void WriteUnsigned24() {
  uint32_t value = static_cast<uint32_t>(Clamp(EvalInt(), 0, 16777215));
  BinaryFile::WriteWord(static_cast<uint16_t>(value));
  BinaryFile::WriteByte(static_cast<uint8_t>(value >> 16));
}

void WriteSignedDword() { BinaryFile::WriteDword(static_cast<uint32_t>(EvalInt())); }

// Rounds halves up: 2.5 becomes 3.0 and gives 3, while 0.4 becomes 0.9 and gives 0.
uint32_t UnsignedDwordOf(double x) {
  // Extended precision holds x + 0.5 exactly for every double below 2^63.
  long double shifted = static_cast<long double>(x) + 0.5L;
  if (!(shifted >= 1.0L)) return 0;                      // below 1, negative and NaN
  if (shifted >= 9223372036854775808.0L) return 0;       // outside int64: the negative indefinite value
  // Only the low 32 bits survive, so 4294967297 gives 1.
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(shifted)));
}

void WriteUnsignedDword() { BinaryFile::WriteDword(UnsignedDwordOf(RunNumber())); }

void WriteDouble() {
  // The volatile copy forces the value to 64 bits before its bytes are written.
  volatile double value = RunNumber();
  double stored = value;
  BinaryFile::WriteBlock(&stored, 8);
}

void WriteTextZero() { WriteTextThen(ZeroUnit, 1); }
void WriteTextLine() { WriteTextThen(LineEnd, 2); }

void WriteTextFixed() {
  Text text;
  text.InitEmpty();
  RunText(text);
  // Read after the operand has run, so a length changed by the operand already applies to this
  // field.
  int32_t length = FixedTextLength < 1 ? 1 : FixedTextLength;
  int32_t written = WriteUnits(text, length);
  text.Release();
  // With length 5, "abc" is followed by two spaces; a text of five or more units gets none.
  for (; written < length; ++written) WriteUnit(' ');
}
