/*
 * Takes the process from entry to exit. Startup prepares the engine, creates the main window, runs
 * the program and leaves through ExitRuntime, which failing steps use as well. The steps in
 * StartEngine build on each other: the Windows version comes before the kernel lookup, memory
 * before the global objects, the block's checks before loading, and loading before compiling.
 * Results are left in globals.
 */
#include "runtime/Startup.h"

#include "runtime/Compiler.h"
#include "runtime/Execution.h"
#include "runtime/Fpu.h"
#include "runtime/Language.h"
#include "runtime/Palette.h"
#include "runtime/ProgramBlock.h"
#include "runtime/ProgramChecks.h"
#include "runtime/ProgramLoader.h"
#include "runtime/Random.h"
#include "runtime/ScreenMetrics.h"
#include "screen/MainWindow.h"
#include "values/BinaryFile.h"
#include "values/Memory.h"
#include "values/Sprite.h"
#include "values/Stores.h"
#include "values/Text.h"

DWORD WindowsVersion = 0;
OSVERSIONINFOA WindowsVersionInfo = {};
HMODULE ModuleHandle = nullptr;
HMODULE KernelLibrary = nullptr;
GetDiskFreeSpaceExAProc GetDiskFreeSpaceExAEntry = nullptr;
HWND SavedForegroundWindow = nullptr;
int32_t TimerInterval = 60;
uint32_t ProgramExitCode = 0;
WindowCentrePoint WindowCentre = {};

Text ExePathText;
Text CommandLineText;

namespace {

void ChooseLanguage() {
  uint32_t number = ChooseLanguageNumber(ReadLanguageSetting(), GetUserDefaultLangID());
  StartLanguageIndex = FindLanguageRow(number);
  ApplyLanguage(StartLanguageIndex);
}

void FindDiskFreeSpaceEx() {
  bool ntLine = WindowsVersionInfo.dwPlatformId == VER_PLATFORM_WIN32_NT;
  // On the 9x line the high word of the build number holds the version, so only the low word is
  // compared.
  bool late9x = WindowsVersionInfo.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS &&
                (WindowsVersionInfo.dwBuildNumber & 0xFFFF) > 1000;
  // The entry stays null here and when the lookup fails, so it has to be tested before a call.
  if (!ntLine && !late9x) return;
  KernelLibrary = LoadLibraryA("KERNEL32.DLL");
  if (KernelLibrary)
    GetDiskFreeSpaceExAEntry =
        reinterpret_cast<GetDiskFreeSpaceExAProc>(GetProcAddress(KernelLibrary, "GetDiskFreeSpaceExA"));
}

}  // namespace

void InitGlobalObjects() {
  InitIconMapGlobals();
  InitMediaGlobals();
  InitTextGlobals();
  InitFileGlobals();
  InitStores();
}

void StartEngine() {
  WindowsVersion = GetVersion();
  // GetVersionExA fails unless the structure's size is filled in first.
  WindowsVersionInfo.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
  GetVersionExA(&WindowsVersionInfo);
  ModuleHandle = GetModuleHandleA(nullptr);

  AdaptEnglishRow(GetACP());
  ChooseLanguage();
  FindDiskFreeSpaceEx();

  SavedForegroundWindow = GetForegroundWindow();
  UpdateScreenMetrics();
  WindowCentre = {ScreenMetrics.fullScreenClientWidth / 2, ScreenMetrics.fullScreenClientHeight / 2};

  if (!InitMemory()) ExitRuntime(253);

  TimerInterval = static_cast<int32_t>(WindowsVersion) <= 0 ? 30 : 60;

  SYSTEMTIME now;
  GetLocalTime(&now);
  RandomSeed = SeedFromTime(now.wMinute, now.wSecond, now.wMilliseconds, now.wDay);

  SetFpuExtendedPrecision();

  InitGlobalObjects();

  char path[260] = {};
  DWORD pathLength = GetModuleFileNameA(ModuleHandle, path, sizeof path);
  // A path that does not fit returns the buffer size: 260 is not below 260, so a cut path is
  // stored with length 0, just like a failed call.
  ExePathText.InitChars(path, static_cast<int32_t>(pathLength < sizeof path ? pathLength : 0));

  if (!InitPalette()) ExitRuntime(251);

  CommandLineText.InitChars(GetCommandLineA(), -1);

  // The location is checked first because the magic test already reads the block. The magic in
  // turn sets ScrambledTexts, which LoadProgram needs when it copies the texts.
  if (!LocateProgramBlock() ||
      !CheckProgramLocation(reinterpret_cast<const uint8_t*>(ModuleHandle), ProgramBlock, ProgramBlockSize))
    ExitRuntime(251);
  switch (TestProgramMagic(ProgramBlock, ProgramBlockSize)) {
    case ProgramMagic::Plain: ScrambledTexts = false; break;
    case ProgramMagic::Scrambled: ScrambledTexts = true; break;
    case ProgramMagic::Bad: ExitRuntime(251);
  }
  if (!CheckProgramBlock(ProgramBlock, ProgramBlockSize)) ExitRuntime(251);

  LoadProgram();
  CompileProgram();
}

void Startup() {
  StartEngine();
  if (!CreateMainWindow()) ExitRuntime(252);
  RunProgram();
  ExitRuntime(ProgramExitCode);
}

void ExitRuntime(uint32_t exitCode) {
  DeletePalette();
  if (KernelLibrary) {
    FreeLibrary(KernelLibrary);
    KernelLibrary = nullptr;
  }
  ShutdownMemory();
  // The earlier window comes back to the front only while this application is the active one; a
  // window the user has since switched to keeps its place.
  if (ApplicationActive && SavedForegroundWindow) SetForegroundWindow(SavedForegroundWindow);
  ExitProcess(exitCode);
}
