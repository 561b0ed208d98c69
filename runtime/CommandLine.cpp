/*
 * Tries a command line in a fixed order: as a program, as a drive change, as a directory change,
 * and last through the command shell. A program called cd therefore wins over the built-in
 * meaning, and a change that fails is final and does not reach the shell. A started process passes
 * to FinishProcess, which closes both handles and supplies the exit code.
 */
#include "runtime/CommandLine.h"

#include <windows.h>

#include "runtime/Startup.h"
#include "values/BinaryFile.h"
#include "values/RefBlock.h"

namespace {

static_assert(sizeof(STARTUPINFOA) == 68, "the start-up record of a 32-bit process");

bool StartProcess(const Text& commandLine, bool wait, PROCESS_INFORMATION& process) {
  Text writable;  // CreateProcessA may write into its command line
  writable.InitChars(commandLine.block->bytes, commandLine.block->length);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  // A process that is not waited for is detached from this console; a waited one can share it.
  DWORD flags = CREATE_DEFAULT_ERROR_MODE | (wait ? 0 : DETACHED_PROCESS);
  bool started = CreateProcessA(nullptr, writable.block->bytes, nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                                &startup, &process) != FALSE;
  writable.Release();
  return started;
}

int32_t FinishProcess(PROCESS_INFORMATION& process, bool wait) {
  DWORD exitCode = 0;
  if (wait) {
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &exitCode);
  }
  // Closing the handles does not end the process: without a wait it runs on, and the result stays
  // 0.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int32_t>(exitCode);
}

int32_t ChangeDirectory(const Text& path) {
  if (SetCurrentDirectoryA(path.block->bytes)) return 0;
  FileErrorFlag = 1;
  return 1;
}

bool IsDriveChange(const Text& line) { return line.block->length == 2 && line.GetChar(1) == ':'; }

// "cd" in either case, then a blank, a tab, '.' or '\'.
bool IsDirectoryChange(const Text& line) {
  if (line.block->length <= 2) return false;
  // The third byte decides, so that "cdplay" is not taken for a directory change.
  char third = line.GetChar(2);
  return (line.GetChar(0) | 0x20) == 'c' && (line.GetChar(1) | 0x20) == 'd' &&
         (third == ' ' || third == '\t' || third == '.' || third == '\\');
}

// "<windows directory>\system32\cmd.exe /c" on the NT line, "...\command.com /c" on the 9x line,
// directly followed by the command.
bool StartThroughShell(const Text& line, bool wait, PROCESS_INFORMATION& process) {
  char folder[1024];
  UINT length = GetWindowsDirectoryA(folder, sizeof folder);
  // The call returns the size it needs when the buffer is too small, and 0 on failure. Both give
  // an empty folder, and the shell path then starts at the root of the current drive.
  if (length >= sizeof folder) length = 0;
  Text shell;
  shell.InitChars(folder, static_cast<int32_t>(length));
  shell.AppendChars(static_cast<int32_t>(WindowsVersion) > 0 ? "\\system32\\cmd.exe /c" : "\\command.com /c");
  shell.Append(line);
  bool started = StartProcess(shell, wait, process);
  shell.Release();
  return started;
}

int32_t RunTrimmed(Text& line, bool wait) {
  if (line.block->length == 0) return 0;
  PROCESS_INFORMATION process;
  if (StartProcess(line, wait, process)) return FinishProcess(process, wait);
  if (IsDriveChange(line)) return ChangeDirectory(line);
  if (IsDirectoryChange(line)) {
    // "cd.." leaves ".." and "cd \tmp" leaves "\tmp" once the blank is trimmed.
    line.Delete(0, 2);
    line.TrimLeft();
    line.TrimRight();
    return ChangeDirectory(line);
  }
  // Once the shell has started, a command it cannot find shows only in the shell's exit code, not
  // in FileErrorFlag.
  if (StartThroughShell(line, wait, process)) return FinishProcess(process, wait);
  FileErrorFlag = 1;
  return 1;
}

}  // namespace

int32_t RunCommandLine(const Text& command, bool wait) {
  Text line;
  ShareValue(line, command);
  line.TrimLeft();
  int32_t result = RunTrimmed(line, wait);
  line.Release();
  return result;
}
