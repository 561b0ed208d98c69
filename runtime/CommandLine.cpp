#include "runtime/CommandLine.h"

#include <windows.h>

#include <cstring>

#include "runtime/ByteSpan.h"
#include "runtime/Startup.h"
#include "values/BinaryFile.h"
#include "values/Memory.h"

namespace {

static_assert(sizeof(STARTUPINFOA) == 68, "the start-up record of a 32-bit process");

// Starts prefix + line as a command line; the prefix names the shell, or is empty.
bool StartProcess(ByteSpan prefix, ByteSpan line, bool wait, PROCESS_INFORMATION& process) {
  int64_t size = int64_t{prefix.length} + line.length + 1;
  if (size > INT32_MAX) return false;
  char* commandLine = static_cast<char*>(AllocMemory(static_cast<int32_t>(size)));
  std::memcpy(commandLine, prefix.bytes, prefix.length);
  std::memcpy(commandLine + prefix.length, line.bytes, line.length);
  commandLine[size - 1] = 0;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  DWORD flags = CREATE_DEFAULT_ERROR_MODE | (wait ? 0 : DETACHED_PROCESS);
  bool started = CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup,
                                &process) != FALSE;
  FreeMemory(commandLine);
  return started;
}

int32_t FinishProcess(PROCESS_INFORMATION& process, bool wait) {
  DWORD exitCode = 0;
  if (wait) {
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &exitCode);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int32_t>(exitCode);
}

int32_t ChangeDirectory(ByteSpan path) {
  Text copy;
  copy.InitChars(path.bytes, path.length);
  bool changed = SetCurrentDirectoryA(copy.block->bytes) != FALSE;
  copy.Release();
  if (changed) return 0;
  FileErrorFlag = 1;
  return 1;
}

bool IsDriveChange(ByteSpan line) { return line.length == 2 && line.bytes[1] == ':'; }

// "cd" in either case, then a blank, a tab, '.' or '\'.
bool IsDirectoryChange(ByteSpan line) {
  if (line.length <= 2) return false;
  char third = line.bytes[2];
  return (line.bytes[0] == 'c' || line.bytes[0] == 'C') && (line.bytes[1] == 'd' || line.bytes[1] == 'D') &&
         (third == ' ' || third == '\t' || third == '.' || third == '\\');
}

// "<windows directory>\system32\cmd.exe /c" on the NT line, "...\command.com /c" on the 9x line.
bool StartThroughShell(ByteSpan line, bool wait, PROCESS_INFORMATION& process) {
  char shell[1024 + 32];
  UINT length = GetWindowsDirectoryA(shell, 1024);
  if (length >= 1024) length = 0;
  const char* tail = static_cast<int32_t>(WindowsVersion) > 0 ? "\\system32\\cmd.exe /c" : "\\command.com /c";
  std::strcpy(shell + length, tail);
  ByteSpan prefix = {shell, static_cast<int32_t>(std::strlen(shell))};
  return StartProcess(prefix, line, wait, process);
}

}  // namespace

int32_t RunCommandLine(const Text& command, bool wait) {
  ByteSpan line = ByteSpan::Of(command);
  line.TrimLeft();
  if (line.length == 0) return 0;

  PROCESS_INFORMATION process;
  if (StartProcess({"", 0}, line, wait, process)) return FinishProcess(process, wait);

  if (IsDriveChange(line)) return ChangeDirectory(line);
  if (IsDirectoryChange(line)) {
    ByteSpan rest = {line.bytes + 2, line.length - 2};
    rest.TrimLeft();
    rest.TrimRight();
    return ChangeDirectory(rest);
  }
  if (StartThroughShell(line, wait, process)) return FinishProcess(process, wait);
  FileErrorFlag = 1;
  return 1;
}
