#pragma once
#include <windows.h>

#include <cstdint>

// State that start-up fills and the rest of the engine reads.
extern DWORD WindowsVersion;                 // raw GetVersion(); a set sign bit means the 9x line
extern OSVERSIONINFOA WindowsVersionInfo;
extern HMODULE ModuleHandle;
extern HMODULE KernelLibrary;                // taken on systems that offer the extended disk-free call
typedef BOOL(WINAPI* GetDiskFreeSpaceExAProc)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
extern GetDiskFreeSpaceExAProc GetDiskFreeSpaceExAEntry;
extern HWND SavedForegroundWindow;
extern int32_t TimerInterval;                // requested timer period in ms
extern uint32_t ProgramExitCode;
struct Text;
extern Text ExePathText;                     // the executable's full path
extern Text CommandLineText;                 // the whole command line, the executable's name included

// Every start-up step before the main window: language, memory, globals, palette, program.
// Ends the process with 251 or 253 when a step fails.
void StartEngine();

// Start-up's static empty and default blocks and the engine's global objects (texts, files,
// stores), after the memory manager; also what the tests and benchmarks bring up.
void InitGlobalObjects();

// The process entry; never returns.
[[noreturn]] void Startup();

// Orderly end of the process with the given exit code; tolerates an engine that stopped early.
[[noreturn]] void ExitRuntime(uint32_t exitCode);

// Window centre in screen pixels, where the main window is placed.
struct WindowCentrePoint { int32_t x, y; };
extern WindowCentrePoint WindowCentre;
