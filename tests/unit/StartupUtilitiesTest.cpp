/*
 * Checks the helpers used around start-up: random numbers, x87 precision, command lines, directory
 * creation and window centring. The numeric tests compare against values worked out separately,
 * while the others act on the real system. Command and directory tests share a fixture that makes
 * a temporary folder the current one, so relative paths and shell commands stay inside it. Texts
 * are passed through a small owner that releases them once the call has returned.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "runtime/CommandLine.h"
#include "runtime/Directories.h"
#include "runtime/Fpu.h"
#include "runtime/Random.h"
#include "runtime/Startup.h"
#include "runtime/WindowCentring.h"
#include "values/BinaryFile.h"

namespace {

// ---- Random numbers ----

TEST(NextRandom, FollowsTheLinearCongruentialGenerator) {
  RandomSeed = 0;
  EXPECT_EQ(NextRandom(), 2531011.0 / 4294967296.0);
  // An independent model in 64 bits: seed * 214013 stays below 2^50, so nothing is lost before the
  // reduction modulo 2^32.
  uint64_t seed = 2531011;
  for (int i = 0; i < 1000; ++i) {
    seed = (seed * 214013 + 2531011) % 4294967296u;
    double value = NextRandom();
    ASSERT_EQ(RandomSeed, seed) << "step " << i;
    ASSERT_EQ(value, static_cast<double>(seed) / 4294967296.0) << "step " << i;
  }
}

TEST(NextRandom, LargestSeedStaysBelowOne) {
  RandomSeed = 0xE7BDC4EC;  // the seed whose successor is 0xFFFFFFFF
  double value = NextRandom();
  EXPECT_EQ(RandomSeed, 0xFFFFFFFFu);
  EXPECT_LT(value, 1.0);
  // A double holds this quotient exactly; in single precision it would round up to 1.0 and leave
  // the range below one.
  EXPECT_EQ(value, 4294967295.0 / 4294967296.0);
}

TEST(SeedFromTime, WrapsInThirtyTwoBits) {
  struct Case { uint16_t minute, second, milliseconds, day; uint32_t seed; };
  // A row with a single 1 isolates that field's share of the seed; the last two rows mix all four
  // fields.
  const Case cases[] = {
      {0, 0, 0, 0, 0},
      {1, 0, 0, 0, 1249808125},          // 2567 x 486875
      {0, 0, 0, 1, 2963141910},          // -1331825386 modulo 2^32
      {59, 59, 999, 31, 2514152791},
      {12, 34, 567, 8, 2592048991},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SeedFromTime(c.minute, c.second, c.milliseconds, c.day), c.seed)
        << c.minute << ":" << c.second << "." << c.milliseconds << " day " << c.day;
}

// ---- FPU control word ----

uint16_t ReadControlWord() {
  uint16_t control;
  // fnstcw stores the x87 control word without first raising pending exceptions; volatile keeps
  // the compiler from reusing an earlier reading.
  __asm__ volatile("fnstcw %0" : "=m"(control));
  return control;
}

void WriteControlWord(uint16_t control) { __asm__ volatile("fldcw %0" : : "m"(control)); }

TEST(Fpu, SettersChangeOnlyPrecisionAndRounding) {
  // Exceptions stay masked; the other bits vary so that a setter that drops them shows.
  const uint16_t starts[] = {0x037F, 0x007F, 0x0A7F, 0x1E7F, 0x1F7F, 0x067F};
  // Bits 8-9 hold the precision and bits 10-11 the rounding, hence the mask 0x0F00. From 0x1E7F,
  // single gives 0x107F and extended 0x137F, both rounding to nearest.
  for (uint16_t start : starts) {
    WriteControlWord(start);
    SetFpuSinglePrecision();
    EXPECT_EQ(ReadControlWord(), start & ~0x0F00) << std::hex << "single from 0x" << start;
    WriteControlWord(start);
    SetFpuExtendedPrecision();
    EXPECT_EQ(ReadControlWord(), (start & ~0x0F00) | 0x0300) << std::hex << "extended from 0x" << start;
  }
  // The control word outlives the test, so the thread is left in extended precision.
  SetFpuExtendedPrecision();
}

TEST(Fpu, SinglePrecisionRoundsResults) {
  // Volatile makes the division happen at run time, under the precision set just before it.
  volatile double third = 1.0;
  SetFpuSinglePrecision();
  volatile double single = third / 3.0;
  SetFpuExtendedPrecision();
  volatile double extended = third / 3.0;
  EXPECT_EQ(single, static_cast<double>(1.0f / 3.0f));
  EXPECT_EQ(extended, 1.0 / 3.0);
}

// ---- Command lines and directories ----

std::string CurrentDirectory() {
  char path[MAX_PATH];
  DWORD length = GetCurrentDirectoryA(sizeof path, path);
  return std::string(path, length);
}

// Works depth first because RemoveDirectoryA removes only an empty directory. A missing path finds
// nothing and is ignored, so the fixture can call this before the folder exists.
void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((path + "\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::string name = entry.cFileName;
      // Without this the recursion would enter the folder itself and its parent. The continue
      // still runs FindNextFileA, as a do loop goes to its condition.
      if (name == "." || name == "..") continue;
      std::string child = path + "\\" + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(child);
      else
        DeleteFileA(child.c_str());
    } while (FindNextFileA(find, &entry));
    FindClose(find);
  }
  RemoveDirectoryA(path.c_str());
}

bool IsDirectory(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so the directory bit alone would be true for a
  // missing path.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void WriteFile(const std::string& path, const char* contents) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written;
  ::WriteFile(file, contents, static_cast<DWORD>(strlen(contents)), &written, nullptr);
  CloseHandle(file);
}

struct OwnedText {
  Text text;
  explicit OwnedText(const std::string& bytes) { text.InitChars(bytes.data(), static_cast<int32_t>(bytes.size())); }
  ~OwnedText() { text.Release(); }
};

int32_t RunCommand(const std::string& command, bool wait) { return RunCommandLine(OwnedText(command).text, wait); }

// A fresh folder with a subfolder "sub"; the current directory, FileErrorFlag and WindowsVersion
// (which start-up would have set) are restored afterwards.
class TempFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    savedDirectory = CurrentDirectory();
    savedVersion = WindowsVersion;
    WindowsVersion = GetVersion();
    FileErrorFlag = 0;
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    root = std::string(temp) + "kalvo-" + std::to_string(GetCurrentProcessId()) + "-" +
           testing::UnitTest::GetInstance()->current_test_info()->name();
    // Clears what an interrupted run with the same process number may have left, or
    // CreateDirectoryA would fail.
    RemoveTree(root);
    ASSERT_TRUE(CreateDirectoryA(root.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((root + "\\sub").c_str(), nullptr));
    ASSERT_TRUE(SetCurrentDirectoryA(root.c_str()));
    root = CurrentDirectory();  // long form, as GetCurrentDirectoryA reports it
  }
  void TearDown() override {
    // Leaves the folder first: Windows does not remove a directory that is a process's current
    // one.
    SetCurrentDirectoryA(savedDirectory.c_str());
    RemoveTree(root);
    WindowsVersion = savedVersion;
    FileErrorFlag = 0;
  }
  std::string savedDirectory;
  DWORD savedVersion = 0;
  std::string root;
};

using RunCommandLineTest = TempFolderTest;

TEST_F(RunCommandLineTest, WaitedCommandGivesItsExitCode) {
  struct Case { const char* command; bool wait; int32_t result; };
  // An exit code cut to 8 bits would turn 300 into 44, and -2 must come back signed. Empty and
  // blank commands give 0 and leave the flag clear.
  const Case cases[] = {
      {"cmd /c exit 7", true, 7},
      {"  cmd /c exit 300", true, 300},  // leading blanks trimmed; more than 8 bits
      {"cmd /c exit -2", true, -2},
      {"cmd /c exit 7", false, 0},       // not waiting: started is enough
      {"", true, 0},
      {" \t ", true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunCommand(c.command, c.wait), c.result) << '"' << c.command << "\" wait " << c.wait;
    EXPECT_EQ(FileErrorFlag, 0) << c.command;
    EXPECT_EQ(CurrentDirectory(), root) << c.command;
  }
}

TEST_F(RunCommandLineTest, DirectoryChangesWhenNoSuchProgramStarts) {
  std::string sub = root + "\\sub";
  std::string rootWithoutDrive = root.substr(2);  // "\users\...", for the CD\TEMP form
  struct Case { const char* start; std::string command; std::string after; };
  const Case cases[] = {
      {"sub", "cd..", root},
      {"sub", "CD..", root},
      {".", "cd sub", sub},
      {".", "\t Cd\tsub  \t", sub},
      {"sub", "CD" + rootWithoutDrive, root},
      {".", "cD" + rootWithoutDrive + "\\sub", sub},
  };
  for (const Case& c : cases) {
    // The start folder is relative to root, so root must be current first.
    SetCurrentDirectoryA(root.c_str());
    SetCurrentDirectoryA(c.start);
    EXPECT_EQ(RunCommand(c.command, true), 0) << c.command;
    EXPECT_EQ(CurrentDirectory(), c.after) << c.command;
    EXPECT_EQ(FileErrorFlag, 0) << c.command;
  }
}

// Builds a two-character string, for example "C:" from a path that starts with "c:", so that the
// case of the reported letter does not matter.
std::string DriveOf(const std::string& path) { return {static_cast<char>(toupper(path[0])), path[1]}; }

TEST_F(RunCommandLineTest, DriveChange) {
  EXPECT_EQ(RunCommand("Z:", true), 0);
  EXPECT_EQ(DriveOf(CurrentDirectory()), "Z:");
  EXPECT_EQ(FileErrorFlag, 0);
  EXPECT_EQ(RunCommand("c:", false), 0);
  EXPECT_EQ(DriveOf(CurrentDirectory()), "C:");
}

TEST_F(RunCommandLineTest, FailedChangeSetsFileErrorFlag) {
  char missingDrive = 0;
  DWORD drives = GetLogicalDrives();
  // Bit 0 of the mask is A:, so Y: is bit 24. The search goes down to E: and stops at the first
  // unused letter; if all are taken, the assertion below fails.
  for (char letter = 'Y'; letter > 'D' && !missingDrive; --letter)
    if (!(drives & (1u << (letter - 'A')))) missingDrive = letter;
  ASSERT_NE(missingDrive, 0);
  const std::string commands[] = {std::string(1, missingDrive) + ":", "cd nosuchfolder", "cd.\\nosuchfolder",
                                  "cd   "};
  for (const std::string& command : commands) {
    FileErrorFlag = 0;
    EXPECT_EQ(RunCommand(command, true), 1) << command;
    EXPECT_EQ(FileErrorFlag, 1) << command;
    EXPECT_EQ(CurrentDirectory(), root) << command;
  }
}

// "cdrom" is no directory change (its third byte is a letter): it goes to the shell, which runs
// cdrom.bat from the current folder. The shell is chosen by the Windows line; this prefix has no
// command.com, so the 9x shell cannot start.
TEST_F(RunCommandLineTest, OtherCommandsGoToTheShell) {
  WriteFile(root + "\\cdrom.bat", "@exit 42\r\n");
  EXPECT_EQ(RunCommand("cdrom", true), 42);
  EXPECT_EQ(CurrentDirectory(), root);
  EXPECT_EQ(FileErrorFlag, 0);

  WindowsVersion = 0x80000A04;  // the 9x line
  // The batch file is still there, so the failure comes from the shell that cannot start, not from
  // the command.
  EXPECT_EQ(RunCommand("cdrom", true), 1);
  EXPECT_EQ(FileErrorFlag, 1);
}

using DirectoriesTest = TempFolderTest;

TEST_F(DirectoriesTest, CreateDirectoryPathMakesEveryMissingParent) {
  std::string path = root + "\\a\\b\\c\\";
  EXPECT_TRUE(CreateDirectoryPath(OwnedText(path).text));
  EXPECT_TRUE(IsDirectory(root + "\\a"));
  EXPECT_TRUE(IsDirectory(root + "\\a\\b"));
  EXPECT_TRUE(IsDirectory(root + "\\a\\b\\c"));
  EXPECT_TRUE(CreateDirectoryPath(OwnedText(path).text));  // exists already
  EXPECT_TRUE(CreateDirectoryPath(OwnedText(root).text));
}

TEST_F(DirectoriesTest, CreateDirectoryPathTrimsAndFailsOnAFileInTheWay) {
  // Blanks and backslashes at the end are trimmed even when mixed.
  EXPECT_TRUE(CreateDirectoryPath(OwnedText("  " + root + "\\x\\y \\\\ ").text));
  EXPECT_TRUE(IsDirectory(root + "\\x\\y"));
  EXPECT_TRUE(CreateDirectoryPath(OwnedText("sub\\p\\q").text));  // relative to the current folder
  EXPECT_TRUE(IsDirectory(root + "\\sub\\p\\q"));
  WriteFile(root + "\\file", "");
  EXPECT_FALSE(CreateDirectoryPath(OwnedText(root + "\\file\\d\\e").text));
  EXPECT_FALSE(IsDirectory(root + "\\file\\d"));
}

TEST_F(DirectoriesTest, CreateSingleDirectoryNeedsItsParent) {
  EXPECT_TRUE(CreateSingleDirectory(OwnedText(" " + root + "\\one\\ \\ ").text));
  EXPECT_TRUE(IsDirectory(root + "\\one"));
  EXPECT_TRUE(CreateSingleDirectory(OwnedText(root + "\\one").text));  // existing directory
  EXPECT_FALSE(CreateSingleDirectory(OwnedText(root + "\\two\\three").text));
  EXPECT_FALSE(IsDirectory(root + "\\two"));
  WriteFile(root + "\\file", "");
  // An existing directory counts as success, but an existing file of that name does not.
  EXPECT_FALSE(CreateSingleDirectory(OwnedText(root + "\\file").text));
}

// ---- Window centring ----

HWND MakePopup(int x, int y, int width, int height) {
  // A bare popup has no frame, so the odd sizes and negative positions can be used as given;
  // without WS_VISIBLE it is not shown.
  return CreateWindowExA(0, "STATIC", "", WS_POPUP, x, y, width, height, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

RECT WindowRect(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  return rect;
}

TEST(CenterWindow, CentresOnReferenceTruncatingTowardZero) {
  HWND reference = MakePopup(-101, -51, 101, 51);
  HWND window = MakePopup(300, 300, 51, 21);
  ASSERT_TRUE(reference && window);
  ASSERT_EQ(WindowRect(reference).left, -101);
  CenterWindow(window, reference);
  RECT moved = WindowRect(window);
  // Integer division drops the fraction toward zero: -101 / 2 is -50, where rounding down would
  // give -51 and place the window one pixel further left, at -76.
  EXPECT_EQ(moved.left, -50 - 25);  // (-101 + 0) / 2 - 51 / 2
  EXPECT_EQ(moved.top, -25 - 10);   // (-51 + 0) / 2 - 21 / 2
  EXPECT_EQ(moved.right - moved.left, 51);
  EXPECT_EQ(moved.bottom - moved.top, 21);

  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // With no reference window the work area serves as the frame, which leaves out the taskbar.
  CenterWindow(window, nullptr);
  moved = WindowRect(window);
  EXPECT_EQ(moved.left, (work.left + work.right) / 2 - 25);
  EXPECT_EQ(moved.top, (work.top + work.bottom) / 2 - 10);
  DestroyWindow(window);
  DestroyWindow(reference);
}

}  // namespace
