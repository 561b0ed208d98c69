#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/unit/TestFiles.h"
#include "runtime/Startup.h"
#include "values/Aliases.h"
#include "values/BinaryFile.h"

namespace {

// Byte i of the test files; no short period, so a byte from the wrong place shows.
uint8_t PatternByte(int64_t i) { return static_cast<uint8_t>(i * 131 + (i >> 9) + (i >> 17)); }

Bytes Pattern(int64_t from, int64_t count) {
  Bytes bytes(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) bytes[i] = PatternByte(from + i);
  return bytes;
}

// Changes one byte behind the engine's back: the engine sees it only after a refill.
void PokeByte(const std::string& path, int64_t position, uint8_t value) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  SetFilePointer(file, static_cast<LONG>(position), nullptr, FILE_BEGIN);
  DWORD written = 0;
  WriteFile(file, &value, 1, &written, nullptr);
  CloseHandle(file);
  ASSERT_EQ(written, 1u);
}

int64_t FileSizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return static_cast<int64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

// True when no other handle holds the file.
bool OpensExclusively(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

std::string CurrentDirectory() {
  char path[MAX_PATH];
  DWORD length = GetCurrentDirectoryA(sizeof path, path);
  return std::string(path, length);
}

std::string TextString(const Text& text) { return std::string(text.block->bytes, text.block->length); }

void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      std::string path = folder + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(path);
      else DeleteFileA(path.c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}

constexpr int32_t BigFileSize = 200000;

// A fresh folder holding big.bin (BigFileSize pattern bytes); the file state is reset around
// each test as the file instructions leave it after setting a name.
class BinaryFileTest : public testing::Test {
 protected:
  void SetUp() override {
    savedDirectory = CurrentDirectory();
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    root = std::string(temp) + "kalvo-bf-" + std::to_string(GetCurrentProcessId()) + "-" +
           testing::UnitTest::GetInstance()->current_test_info()->name();
    RemoveTree(root);
    ASSERT_TRUE(CreateDirectoryA(root.c_str(), nullptr));
    ASSERT_TRUE(SetCurrentDirectoryA(root.c_str()));
    root = CurrentDirectory();
    big = root + "\\big.bin";
    WriteWholeFile(big, Pattern(0, BigFileSize));
    ResetFiles();
  }
  void TearDown() override {
    ResetFiles();
    SetCurrentDirectoryA(savedDirectory.c_str());
    RemoveTree(root);
  }
  void ResetFiles() {
    BinaryFile::CloseAll();
    ReadFileName.SetEmpty();
    WriteFileName.SetEmpty();
    ReadPosition = 0;
    WritePosition = 0;
    FileIdleCountdown = 0;
    FileErrorFlag = 0;
  }
  void SetRead(const std::string& path, int32_t position = 0) {
    BinaryFile::CloseAll();
    ReadFileName.AssignChars(path.c_str());
    ReadPosition = position;
  }
  void SetWrite(const std::string& path, int32_t position = 0) {
    BinaryFile::CloseAll();
    WriteFileName.AssignChars(path.c_str());
    WritePosition = position;
  }
  uint8_t ByteAt(int32_t position) {
    ReadPosition = position;
    return BinaryFile::ReadByte();
  }
  std::string savedDirectory;
  std::string root;
  std::string big;
};

TEST_F(BinaryFileTest, ByteReadsComeFromOneWindowFill) {
  SetRead(big);
  for (int32_t i = 0; i < 100; ++i) ASSERT_EQ(BinaryFile::ReadByte(), PatternByte(i)) << i;
  EXPECT_EQ(ReadPosition, 100);
  PokeByte(big, 50, static_cast<uint8_t>(~PatternByte(50)));
  EXPECT_EQ(ByteAt(50), PatternByte(50));  // still the window's copy: no second platform read
  EXPECT_EQ(ReadPosition, 51);
  EXPECT_EQ(FileErrorFlag, 0);
}

// A byte read at `first` places the window; a byte changed behind the engine's back at `probe`
// is seen only when reading it needs a refill.
TEST_F(BinaryFileTest, RefillPlacesTheWindowBeforeThePosition) {
  struct Case { int32_t first; int64_t windowStart; int32_t probe; bool refilled; };
  const Case cases[] = {
      {100000, 84640, 84640, false},
      {100000, 84640, 146079, false},  // last byte of the window
      {100000, 84640, 84639, true},
      {100000, 84640, 146080, true},
      {10, 0, 0, false},               // the start would lie before the file
      {10, 0, 61439, false},
      {10, 0, 61440, true},
      {20000, 4640, 4639, true},
  };
  for (const Case& c : cases) {
    BinaryFile::CloseAll();
    WriteWholeFile(big, Pattern(0, BigFileSize));
    SetRead(big);
    EXPECT_EQ(ByteAt(c.first), PatternByte(c.first)) << c.first;
    EXPECT_EQ(ReadWindow.offset, c.windowStart) << c.first;
    EXPECT_EQ(ReadWindow.count, FileWindowSize) << c.first;
    uint8_t changed = static_cast<uint8_t>(~PatternByte(c.probe));
    PokeByte(big, c.probe, changed);
    EXPECT_EQ(ByteAt(c.probe), c.refilled ? changed : PatternByte(c.probe)) << c.first << " then " << c.probe;
    EXPECT_EQ(FileErrorFlag, 0);
  }
}

TEST_F(BinaryFileTest, ByteReadPastTheEndGivesZeroAndAdvances) {
  SetRead(big, BigFileSize - 1);
  EXPECT_EQ(BinaryFile::ReadByte(), PatternByte(BigFileSize - 1));
  EXPECT_EQ(FileErrorFlag, 0);
  EXPECT_EQ(BinaryFile::ReadByte(), 0);
  EXPECT_EQ(FileErrorFlag, 1);
  EXPECT_EQ(ReadPosition, BigFileSize + 1);
}

// A block read returns the bytes it got; the buffer's rest up to n is zeroed and nothing beyond
// n is touched. Through the window the position advances by the bytes got; a read straight
// from the file (n of 61440 or more) advances by n.
TEST_F(BinaryFileTest, BlockReads) {
  struct Case { int32_t primeAt; int32_t position; int32_t n; int32_t count; int32_t after; };
  const int32_t none = -1;
  const Case cases[] = {
      {none, 0, 100, 100, 100},
      {0, 61000, 1000, 1000, 62000},        // runs off the window's end into a refill
      {none, 30000, 61439, 61439, 91439},   // the longest read through the window: two refills
      {100000, 84000, 2000, 2000, 86000},   // starts before the window
      {none, BigFileSize - 4, 10, 4, BigFileSize},
      {none, BigFileSize - 4, 100000, 4, BigFileSize - 4 + 100000},  // straight from the file: the position moves by n
      {none, 1000, 70000, 70000, 71000},
      {none, 150000, 61440, 50000, 150000 + 61440},
      {none, BigFileSize, 10, 0, BigFileSize},
      {none, 250000, 10, 0, 250000},
      {none, 250000, 70000, 0, 250000 + 70000},
      {none, 100, 0, 0, 100},
      {none, 100, -30, 0, 70},               // a negative count moves back
  };
  for (const Case& c : cases) {
    SetRead(big);
    if (c.primeAt != none) ByteAt(c.primeAt);
    ReadPosition = c.position;
    int32_t size = c.n > 0 ? c.n : 0;
    Bytes buffer(size + 16, 0xAA);
    EXPECT_EQ(BinaryFile::ReadBlock(buffer.data(), c.n), c.count) << c.position << " + " << c.n;
    EXPECT_EQ(ReadPosition, c.after) << c.position << " + " << c.n;
    Bytes expected = Pattern(c.position, c.count);
    expected.resize(size, 0);
    expected.resize(size + 16, 0xAA);
    EXPECT_TRUE(buffer == expected) << c.position << " + " << c.n;
    EXPECT_EQ(FileErrorFlag, 0) << c.position << " + " << c.n;
  }
}

// Writing 70000 bytes from 0: the first 61440 go out in one platform write when byte 61440
// arrives, the rest at the flush.
TEST_F(BinaryFileTest, WritesGoOutOneWindowAtATime) {
  std::string path = root + "\\out.bin";
  const Bytes data = Pattern(0, 70000);
  for (bool asBlock : {false, true}) {
    auto write = [asBlock, &data](int32_t from, int32_t to) {
      if (asBlock) return BinaryFile::WriteBlock(data.data() + from, to - from);
      for (int32_t i = from; i < to; ++i) BinaryFile::WriteByte(data[i]);
    };
    DeleteFileA(path.c_str());
    SetWrite(path);
    write(0, FileWindowSize);
    EXPECT_EQ(FileSizeOf(path), 0) << asBlock;
    write(FileWindowSize, FileWindowSize + 1);
    EXPECT_EQ(FileSizeOf(path), FileWindowSize) << asBlock;
    write(FileWindowSize + 1, 70000);
    EXPECT_EQ(FileSizeOf(path), FileWindowSize) << asBlock;
    EXPECT_EQ(WritePosition, 70000);
    EXPECT_TRUE(BinaryFile::Flush());
    EXPECT_TRUE(ReadWholeFile(path) == data) << asBlock;
    EXPECT_EQ(FileErrorFlag, 0);
    BinaryFile::CloseAll();
  }
}

// "abcde" is written at `first`, then 'X' at `second`: writing outside the waiting run (before
// it, or past its end) flushes the run first; inside it or right after it the byte joins it.
TEST_F(BinaryFileTest, WritesOutsideTheWaitingRunFlushItFirst) {
  struct Case { int32_t first; int32_t second; bool flushedBefore; std::string file; };
  using namespace std::string_literals;
  const Case cases[] = {
      {0, 5, false, "abcdeX"},
      {0, 2, false, "abXde"},
      {0, 0, false, "Xbcde"},
      {0, 8, true, "abcde\0\0\0X"s},
      {10, 5, true, "\0\0\0\0\0X\0\0\0\0abcde"s},
      {10, 9, true, "\0\0\0\0\0\0\0\0\0Xabcde"s},
  };
  std::string path = root + "\\out.bin";
  for (const Case& c : cases) {
    DeleteFileA(path.c_str());
    SetWrite(path, c.first);
    BinaryFile::WriteBlock("abcde", 5);
    WritePosition = c.second;
    BinaryFile::WriteByte('X');
    EXPECT_EQ(FileSizeOf(path), c.flushedBefore ? c.first + 5 : 0) << c.first << " then " << c.second;
    EXPECT_EQ(WritePosition, c.second + 1);
    BinaryFile::CloseAll();
    Bytes file = ReadWholeFile(path);
    EXPECT_EQ(std::string(file.begin(), file.end()), c.file) << c.first << " then " << c.second;
    EXPECT_EQ(FileErrorFlag, 0);
  }
}

TEST_F(BinaryFileTest, WordsAndDwordsAreLittleEndian) {
  std::string path = root + "\\order.bin";
  SetWrite(path);
  BinaryFile::WriteWord(0x1234);
  BinaryFile::WriteDword(0x89ABCDEF);
  BinaryFile::WriteByte(0x7F);
  BinaryFile::CloseAll();
  EXPECT_EQ(ReadWholeFile(path), (Bytes{0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 0x7F}));

  SetRead(path);
  EXPECT_EQ(BinaryFile::ReadWord(), 0x1234);
  EXPECT_EQ(BinaryFile::ReadDword(), 0x89ABCDEFu);
  EXPECT_EQ(FileErrorFlag, 0);
  EXPECT_EQ(BinaryFile::ReadWord(), 0x007F);  // the high byte lies past the end
  EXPECT_EQ(FileErrorFlag, 1);
}

// Each failure sets FileErrorFlag, and a later success leaves it set.
TEST_F(BinaryFileTest, FailuresSetTheStickyFlag) {
  struct Case { const char* what; void (*act)(const std::string& root); };
  const Case cases[] = {
      {"read without a name", [](const std::string&) { EXPECT_EQ(BinaryFile::ReadByte(), 0); }},
      {"read a missing file",
       [](const std::string& root) {
         ReadFileName.AssignChars((root + "\\missing.bin").c_str());
         EXPECT_EQ(BinaryFile::ReadByte(), 0);
         EXPECT_EQ(ReadPosition, 0);
       }},
      {"block from a missing file",
       [](const std::string& root) {
         ReadFileName.AssignChars((root + "\\missing.bin").c_str());
         uint8_t buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
         EXPECT_EQ(BinaryFile::ReadBlock(buffer, 8), 0);
         EXPECT_EQ(Bytes(buffer, buffer + 8), Bytes(8, 0));
       }},
      {"write without a name", [](const std::string&) { BinaryFile::WriteByte(1); }},
      {"write into a missing folder",
       [](const std::string& root) {
         WriteFileName.AssignChars((root + "\\no\\such\\out.bin").c_str());
         BinaryFile::WriteByte(1);
         EXPECT_EQ(WritePosition, 0);
       }},
  };
  for (const Case& c : cases) {
    ResetFiles();
    c.act(root);
    EXPECT_EQ(FileErrorFlag, 1) << c.what;
    SetRead(big);
    EXPECT_EQ(BinaryFile::ReadByte(), PatternByte(0)) << c.what;
    EXPECT_EQ(FileErrorFlag, 1) << c.what;
  }
}

// A position cannot wrap: at INT32_MAX nothing is read or written, and a move past either end of
// the int32 range stops there; each of these sets the flag.
TEST_F(BinaryFileTest, PositionsStopAtTheInt32Range) {
  uint8_t buffer[100];
  SetRead(big, INT32_MAX);
  EXPECT_EQ(BinaryFile::ReadByte(), 0);
  EXPECT_EQ(ReadPosition, INT32_MAX);
  EXPECT_EQ(FileErrorFlag, 1);

  FileErrorFlag = 0;
  ReadPosition = INT32_MAX - 4;
  EXPECT_EQ(BinaryFile::ReadBlock(buffer, 100), 0);
  EXPECT_EQ(ReadPosition, INT32_MAX - 4);
  EXPECT_EQ(Bytes(buffer, buffer + 100), Bytes(100, 0));
  EXPECT_EQ(FileErrorFlag, 1);

  FileErrorFlag = 0;
  ReadPosition = INT32_MIN + 5;
  EXPECT_EQ(BinaryFile::ReadBlock(buffer, -10), 0);
  EXPECT_EQ(ReadPosition, INT32_MIN);
  EXPECT_EQ(FileErrorFlag, 1);

  std::string path = root + "\\out.bin";
  FileErrorFlag = 0;
  SetWrite(path, INT32_MAX);
  BinaryFile::WriteByte(1);
  EXPECT_EQ(WritePosition, INT32_MAX);
  EXPECT_EQ(FileErrorFlag, 1);
  BinaryFile::CloseAll();
  EXPECT_EQ(FileSizeOf(path), 0);
}

TEST_F(BinaryFileTest, IdleFilesCloseAfterTenTicks) {
  std::string path = root + "\\out.bin";
  SetWrite(path);
  SetRead(big);
  BinaryFile::WriteBlock("abc", 3);
  ByteAt(0);
  for (int tick = 0; tick < 5; ++tick) BinaryFile::TickIdle();
  BinaryFile::WriteByte('d');  // an access starts the count again
  for (int tick = 0; tick < FileIdleTicks - 1; ++tick) BinaryFile::TickIdle();
  EXPECT_EQ(FileSizeOf(path), 0);
  EXPECT_FALSE(OpensExclusively(path));
  EXPECT_FALSE(OpensExclusively(big));

  BinaryFile::TickIdle();
  EXPECT_EQ(ReadWholeFile(path), (Bytes{'a', 'b', 'c', 'd'}));
  EXPECT_TRUE(OpensExclusively(path));
  EXPECT_TRUE(OpensExclusively(big));
  EXPECT_EQ(ReadWindow.count, 0);

  // The next access opens again and refills.
  PokeByte(big, 1, static_cast<uint8_t>(~PatternByte(1)));
  EXPECT_EQ(BinaryFile::ReadByte(), static_cast<uint8_t>(~PatternByte(1)));
  BinaryFile::WriteByte('e');
  BinaryFile::CloseAll();
  EXPECT_EQ(ReadWholeFile(path), (Bytes{'a', 'b', 'c', 'd', 'e'}));
  EXPECT_EQ(FileErrorFlag, 0);
}

TEST_F(BinaryFileTest, DiskSpaceOfTheCurrentDrive) {
  GetDiskFreeSpaceExAProc saved = GetDiskFreeSpaceExAEntry;
  HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
  GetDiskFreeSpaceExAProc extended =
      reinterpret_cast<GetDiskFreeSpaceExAProc>(GetProcAddress(kernel, "GetDiskFreeSpaceExA"));
  ASSERT_NE(extended, nullptr);
  for (GetDiskFreeSpaceExAProc entry : {extended, static_cast<GetDiskFreeSpaceExAProc>(nullptr)}) {
    GetDiskFreeSpaceExAEntry = entry;
    DiskSpaceTotals = {};
    QueryDiskSpace();
    EXPECT_GT(DiskSpaceTotals.total, 0) << (entry ? "extended" : "clusters");
    EXPECT_GT(DiskSpaceTotals.free, 0);
    EXPECT_LE(DiskSpaceTotals.free, DiskSpaceTotals.total);
    EXPECT_LE(DiskSpaceTotals.freeForCaller, DiskSpaceTotals.total);
    if (!entry) {
      EXPECT_EQ(DiskSpaceTotals.freeForCaller, DiskSpaceTotals.free);
    }
  }
  GetDiskFreeSpaceExAEntry = saved;
}

TEST_F(BinaryFileTest, AliasesFileBesideTheNamedFile) {
  struct Case { const char* path; const char* name; std::string iniPath; };
  const Case cases[] = {
      {"D:\\data\\levels\\map1.dat", "map1.dat", "D:\\data\\levels\\ALIASES.INI"},
      {"D:\\data\\levels\\", "levels", "D:\\data\\ALIASES.INI"},
      {"map1.dat", "map1.dat", root + "\\ALIASES.INI"},
      {"sub\\level1.map", "level1.map", root + "\\sub\\ALIASES.INI"},
      {"C:level1.map", "level1.map", root + "\\ALIASES.INI"},  // the current folder is on C:
      {"", "", root + "\\ALIASES.INI"},
  };
  ASSERT_EQ(toupper(root[0]), 'C');
  for (const Case& c : cases) {
    ReadFileName.AssignChars(c.path);
    SetAliasesFile(ReadFileName);
    EXPECT_EQ(TextString(AliasesFileName), c.name) << c.path;
    EXPECT_EQ(TextString(AliasesFilePath), c.iniPath) << c.path;
    EXPECT_EQ(TextString(ReadFileName), c.path);
  }
}

TEST(LangIdKeyTest, SectionOfARowsLanguage) {
  struct Case { int row; const char* key; };
  const Case cases[] = {{6, "LANGID 9"}, {0, "LANGID 1"}, {16, "LANGID 21"}, {25, "LANGID 42"}};
  for (const Case& c : cases) {
    SetLangIdKey(c.row);
    EXPECT_EQ(TextString(LangIdKey), c.key) << c.row;
  }
}

}  // namespace
