/*
 * Runs the file commands and functions against real files in a temp folder and checks the bytes,
 * positions and error flag they leave. A command is emitted into the code array with its operand
 * and run from there, while a function is called directly. File names, positions, error flag and
 * text settings are globals that outlive a test, so the fixture resets them before and after each
 * one. Written files are closed before their bytes are compared.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <limits>
#include <string>

#include "instructions/FileCommands.h"
#include "instructions/FileFunctions.h"
#include "runtime/Code.h"
#include "runtime/Language.h"
#include "tests/unit/TestFiles.h"
#include "values/BinaryFile.h"

namespace {

// Text operands of the tests: param1 indexes OperandTexts.
std::string OperandTexts[4];
void OperandText(Text& out) {
  // CurrentParam1 gives the operand number passed to EmitInstructionP1, here the slot of
  // OperandTexts.
  const std::string& s = OperandTexts[CurrentParam1()];
  out.Release();
  out.InitChars(s.data(), static_cast<int32_t>(s.size()));
}

// The length comes from the block, so a zero byte inside the text does not cut the result short.
std::string TextString(const Text& text) { return std::string(text.block->bytes, text.block->length); }

// Runs code from `start` as a command; returns the items it consumed.
int32_t RunCommandAt(int32_t start) {
  // RunCommand moves ExecPointer past the command and its operands, so the distance from `start`
  // is the number of items consumed.
  ExecPointer = CodeArray.items + start;
  RunCommand();
  return static_cast<int32_t>(ExecPointer - CodeArray.items) - start;
}

// Emits and runs `command` with one text operand.
void RunWithText(void (*command)(), const std::string& text) {
  OperandTexts[0] = text;
  int32_t start = EmitInstructionBare(command);
  EmitInstructionP1(OperandText, 0);
  // One item for the command and one for its operand; a command that evaluates too few or too many
  // operands fails here.
  EXPECT_EQ(RunCommandAt(start), 2);
}

void RunWithNumber(void (*command)(), double x) {
  int32_t start = EmitInstructionBare(command);
  EmitNumberConstant(x);
  EXPECT_EQ(RunCommandAt(start), 2);
}

std::string RunTextFunction(void (*function)(Text&)) {
  // The function gets an initialised text, and the result is copied out before the block is
  // released.
  Text out;
  out.InitEmpty();
  function(out);
  std::string result = TextString(out);
  out.Release();
  return result;
}

class FileCommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // The process id keeps test programs that run at the same time out of each other's folder.
    folder = std::string(temp) + "kalvo-fc-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    TruncateCode(0);
    Reset();
  }
  void TearDown() override {
    // Files are closed before they are deleted, and both files go before the folder, because
    // RemoveDirectoryA removes only an empty one.
    Reset();
    DeleteFileA(Path("a.bin").c_str());
    DeleteFileA(Path("b.bin").c_str());
    RemoveDirectoryA(folder.c_str());
    TruncateCode(0);
  }
  void Reset() {
    BinaryFile::CloseAll();
    ReadFileName.SetEmpty();
    WriteFileName.SetEmpty();
    ReadPosition = WritePosition = 0;
    FileErrorFlag = 0;
    WideFileTexts = 0;
    FixedTextLength = 10;
  }
  std::string Path(const char* name) const { return folder + "\\" + name; }
  // Writes `bytes` through the write file and makes the file the read file.
  void ReadFrom(const Bytes& bytes) {
    WriteWholeFile(Path("a.bin"), bytes);
    // Setting the name through the command also puts ReadPosition back to 0.
    RunWithText(SetReadFileName, Path("a.bin"));
  }
  Bytes Written() {
    // Closing flushes what the write commands still hold in memory.
    BinaryFile::CloseAll();
    return ReadWholeFile(Path("a.bin"));
  }

  std::string folder;
};

TEST_F(FileCommandsTest, NamesAreTrimmedAndClosePositionAndFiles) {
  RunWithText(SetWriteFileName, " \t" + Path("a.bin") + " \r\n");
  EXPECT_EQ(RunTextFunction(GetWriteFileName), Path("a.bin"));
  RunWithNumber(WriteUnsignedByte, 65);
  EXPECT_EQ(GetWritePosition(), 1);
  RunWithText(SetReadFileName, Path("a.bin"));  // flushes the byte and closes the write file
  EXPECT_EQ(WritePosition, 1);                  // only the changed file's position restarts
  EXPECT_EQ(ReadWholeFile(Path("a.bin")), Bytes({65}));
  EXPECT_EQ(GetReadPosition(), 0);
  EXPECT_EQ(ReadUnsignedByte(), 65);
  EXPECT_EQ(FileErrorFlag, 0);

  RunWithText(SetReadFileName, "   ");
  EXPECT_EQ(RunTextFunction(GetReadFileName), "");
  // Without a file name a read gives 0 and sets the flag.
  EXPECT_EQ(ReadUnsignedByte(), 0);
  EXPECT_EQ(GetFileErrorFlag(), 1);
}

// A name operand that itself reads the read file must not leave that file open under the new name.
TEST_F(FileCommandsTest, NameFromTheReadFileItselfOpensTheNewFile) {
  WriteWholeFile(Path("b.bin"), {'B'});
  std::string next = Path("b.bin");
  Bytes bytes(next.begin(), next.end());
  // The zero ends the name for ReadTextZero, which is the operand of SetReadFileName below.
  bytes.push_back(0);
  ReadFrom(bytes);
  int32_t start = EmitInstructionBare(SetReadFileName);
  EmitInstructionBare(ReadTextZero);
  EXPECT_EQ(RunCommandAt(start), 2);
  EXPECT_EQ(RunTextFunction(GetReadFileName), next);
  // The operand has moved the position in a.bin, so 0 here shows that the restart comes after the
  // operand is evaluated.
  EXPECT_EQ(ReadPosition, 0);
  EXPECT_EQ(ReadUnsignedByte(), 'B');
}

// Halves go to the even neighbour (2.5 to 2, 3.5 to 4). Negative numbers, NaN and values beyond
// int32 such as 1e12 give 0, while 2147483647 is still kept.
TEST_F(FileCommandsTest, PositionsRoundAndStopAtZero) {
  struct Case {
    double x;
    int32_t position;
  } cases[] = {{5, 5}, {2.5, 2}, {3.5, 4}, {-1, 0}, {-0.4, 0}, {std::nan(""), 0}, {1e12, 0}, {2147483647, 2147483647}};
  for (const Case& c : cases) {
    RunWithNumber(SetReadPosition, c.x);
    RunWithNumber(SetWritePosition, c.x);
    EXPECT_EQ(ReadPosition, c.position) << c.x;
    EXPECT_EQ(WritePosition, c.position) << c.x;
  }
}

TEST_F(FileCommandsTest, ErrorFlagCommandWritesTheOperand) {
  int32_t start = EmitInstructionBare(SetFileErrorFlag);
  EmitInstructionP1(LogicConstant, 1);
  RunCommandAt(start);
  EXPECT_EQ(GetFileErrorFlag(), 1);
  start = EmitInstructionBare(SetFileErrorFlag);
  EmitInstructionP1(LogicConstant, 0);
  RunCommandAt(start);
  EXPECT_EQ(GetFileErrorFlag(), 0);
}

// Only the low 32 bits of the rounded value remain: 4294967301 is 2^32 + 5 and gives 5.
TEST_F(FileCommandsTest, UnsignedDwordRoundsHalfUpInto64Bits) {
  struct Case {
    double x;
    uint32_t value;
  } cases[] = {
      {2.5, 3},
      {2.4999999999999996, 2},
      {-1, 0},
      {-0.6, 0},
      {0.5, 1},
      {4294967295.0, 4294967295u},
      {4294967296.4, 0},
      {4294967301.0, 5},
      {9007199254740991.0, 0xFFFFFFFFu},  // 2^53 - 1: x + 0.5 kept exactly, truncated down
      {9.3e18, 0},                         // beyond int64
      {std::numeric_limits<double>::infinity(), 0},
      {std::nan(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(UnsignedDwordOf(c.x), c.value) << c.x;
}

TEST_F(FileCommandsTest, ReadsPastTheEndGiveZeroAndSetTheFlag) {
  ReadFrom({0x34, 0x12, 0xAB});
  // The low byte comes first, giving 0xAB1234; the top bit of 0xAB is set, so the sign fills the
  // upper byte with 0xFF.
  EXPECT_EQ(ReadSigned24(), static_cast<int32_t>(0xFFAB1234));
  EXPECT_EQ(FileErrorFlag, 0);
  RunWithNumber(SetReadPosition, 1);
  // Only 0x12 and 0xAB are left from position 1; the two missing high bytes count as 0.
  EXPECT_EQ(ReadUnsignedDword(), 0xAB12u);
  EXPECT_EQ(FileErrorFlag, 1);
}

TEST_F(FileCommandsTest, FixedTextsOfLengthFour) {
  FixedTextLength = 4;
  RunWithText(SetWriteFileName, Path("a.bin"));
  RunWithText(WriteTextFixed, "abcdef");
  RunWithText(WriteTextFixed, "ab");
  RunWithText(WriteTextFixed, "");
  // "abcdef" is cut to four bytes, "ab" is padded with spaces, and the empty text becomes four
  // spaces.
  EXPECT_EQ(Written(), Bytes({'a', 'b', 'c', 'd', 'a', 'b', ' ', ' ', ' ', ' ', ' ', ' '}));
  ReadFrom({'a', 'b', ' ', ' ', ' ', 0, 'c', ' ', 'x', 'y'});
  EXPECT_EQ(RunTextFunction(ReadTextFixed), "ab");
  EXPECT_EQ(RunTextFunction(ReadTextFixed), "  c");  // leading spaces stay, the zero is a space
  EXPECT_EQ(ReadPosition, 8);
}

// CR followed by LF, or LF by CR, is one line end, but two LFs are two. In "ab" the read past the
// end acts as the terminator and still counts, hence position 3.
TEST_F(FileCommandsTest, LineEndsOfOneOrTwoUnits) {
  struct Case {
    const char* bytes;
    int32_t size;
    const char* line;
    int32_t position;  // after the line
  } cases[] = {
      {"a\rb", 3, "a", 2}, {"a\r\nb", 4, "a", 3}, {"a\n\rb", 4, "a", 3}, {"a\n\nb", 4, "a", 2},
      {"a\0b", 3, "a", 2}, {"\r\n", 2, "", 2},    {"ab", 2, "ab", 3},
  };
  for (const Case& c : cases) {
    Reset();
    // The size is given because "a\0b" holds a zero that would end a C string.
    ReadFrom(Bytes(c.bytes, c.bytes + c.size));
    EXPECT_EQ(RunTextFunction(ReadTextLine), c.line) << c.bytes;
    EXPECT_EQ(ReadPosition, c.position) << c.bytes;
  }
}

TEST_F(FileCommandsTest, WideTextsMoveSixteenBitUnits) {
  // Reset does not cover the code page, so the test puts it back itself.
  int32_t savedCodePage = TextCodePage;
  TextCodePage = 1250;
  WideFileTexts = 1;
  // The length counts units: "xy" with its padding space takes six bytes.
  FixedTextLength = 3;
  RunWithText(SetWriteFileName, Path("a.bin"));
  RunWithText(WriteTextZero, "\x8A");  // S with caron in code page 1250
  RunWithText(WriteTextLine, "ab");
  RunWithText(WriteTextFixed, "xy");
  Bytes expected = {0x60, 0x01, 0, 0, 'a', 0, 'b', 0, '\r', 0, '\n', 0, 'x', 0, 'y', 0, ' ', 0};
  EXPECT_EQ(Written(), expected);

  expected = {0x60, 0x01, 0, 0, 'a', 0, '\r', 0, 'b', 0, 0, 0, 'c', 0, ' ', 0, 'd', 0};
  ReadFrom(expected);
  EXPECT_EQ(RunTextFunction(ReadTextZero), "\x8A");
  EXPECT_EQ(RunTextFunction(ReadTextLine), "a");
  // The unit after CR is read to look for LF; it is 'b', so it is given back for the next read.
  EXPECT_EQ(ReadPosition, 8);  // stepped back by one unit of two bytes
  EXPECT_EQ(RunTextFunction(ReadTextFixed), "b c");
  EXPECT_EQ(FileErrorFlag, 0);
  TextCodePage = savedCodePage;
}

TEST_F(FileCommandsTest, LongTextsCrossTheCollectingChunks) {
  std::string line(1000, 'q');
  // Two different letters among equal ones reveal a byte lost, doubled or swapped around index
  // 256.
  line[255] = 'r';
  line[256] = 's';
  RunWithText(SetWriteFileName, Path("a.bin"));
  RunWithText(WriteTextLine, line);
  Bytes bytes = Written();
  ReadFrom(bytes);
  EXPECT_EQ(RunTextFunction(ReadTextLine), line);
  // 1000 letters plus CR and LF.
  EXPECT_EQ(ReadPosition, 1002);
}

}  // namespace
