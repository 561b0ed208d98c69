// Start-up of the engine up to the point where the program would run, in ms.
// Each measurement is a fresh process (start-up runs once per process): the parent starts
// itself with "--once" several times and prints the figures the children report.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/Startup.h"

namespace {

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

int MeasureOnce() {
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  StartEngine();
  QueryPerformanceCounter(&end);
  // The exit code carries the time in microseconds.
  ExitProcess(static_cast<UINT>(Milliseconds(start, end) * 1000.0));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--once") == 0) return MeasureOnce();
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::vector<double> times;
  for (int run = 0; run < 9; ++run) {
    char commandLine[MAX_PATH + 16];
    std::snprintf(commandLine, sizeof commandLine, "\"%s\" --once", self);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
      return 1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD micros = 0;
    GetExitCodeProcess(process.hProcess, &micros);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    times.push_back(micros / 1000.0);
  }
  std::sort(times.begin(), times.end());
  std::printf("start-up to the program run (example program): median %.2f ms, min %.2f ms, max %.2f ms\n",
              times[times.size() / 2], times.front(), times.back());
  return 0;
}
