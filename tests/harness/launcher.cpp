// launcher.exe [--timeout MS] COMMAND
//
// Starts COMMAND with CreateProcessA as the child's whole command line, waits for it and prints
// "exit=<code>" with the full 32-bit exit code (the exit status Wine hands to Linux keeps only
// 8 bits). COMMAND is one argument in the usual Windows quoting, which is what a caller produces
// when it passes a string as one argument (Wine from a Unix argv, Python's subprocess); it is
// decoded from GetCommandLineA so that quotes inside it reach the child unchanged.
//
// Exit status: 0 when the child ran to its end, 2 when it could not be started
// ("error=<GetLastError>"), 3 when it outlived MS milliseconds and was terminated ("timeout"),
// 4 for a malformed launcher command line.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* SkipBlanks(const char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}

// Skips the launcher's own name: quoted up to the closing quote, else up to the first blank.
const char* SkipProgramName(const char* p) {
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p) ++p;
  } else {
    while (*p && !IsBlank(*p)) ++p;
  }
  return SkipBlanks(p);
}

// Decodes one argument at p: 2n backslashes before a quote give n backslashes and toggle quoting,
// 2n+1 give n backslashes and a literal quote, other backslashes are literal; an unquoted blank
// ends the argument. Returns the position after it.
const char* DecodeArgument(const char* p, std::string& out) {
  out.clear();
  bool quoted = false;
  while (*p && (quoted || !IsBlank(*p))) {
    size_t backslashes = 0;
    while (*p == '\\') {
      ++backslashes;
      ++p;
    }
    if (*p == '"') {
      out.append(backslashes / 2, '\\');
      if (backslashes % 2) {
        out += '"';
      } else if (quoted && p[1] == '"') {
        out += '"';  // "" inside quotes is a literal quote
        ++p;
      } else {
        quoted = !quoted;
      }
      ++p;
    } else {
      out.append(backslashes, '\\');
      if (*p && (quoted || !IsBlank(*p))) out += *p++;
    }
  }
  return p;
}

int Fail(const char* message) {
  std::fprintf(stderr, "launcher: %s\nusage: launcher.exe [--timeout MS] \"COMMAND LINE\"\n", message);
  return 4;
}

}  // namespace

int main() {
  const char* p = SkipProgramName(GetCommandLineA());
  DWORD timeout = INFINITE;
  std::string argument;
  const char* next = DecodeArgument(p, argument);
  if (argument == "--timeout") {
    p = DecodeArgument(SkipBlanks(next), argument);
    char* end = nullptr;
    unsigned long ms = std::strtoul(argument.c_str(), &end, 10);
    if (argument.empty() || *end) return Fail("--timeout needs a number of milliseconds");
    timeout = static_cast<DWORD>(ms);
    next = DecodeArgument(SkipBlanks(p), argument);
  }
  if (argument.empty()) return Fail("no command line");
  if (*SkipBlanks(next)) return Fail("the command line must be one argument");

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::string commandLine = argument;  // CreateProcessA may write into its command line
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::printf("error=%lu\n", GetLastError());
    return 2;
  }
  CloseHandle(process.hThread);
  if (WaitForSingleObject(process.hProcess, timeout) == WAIT_TIMEOUT) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hProcess);
    std::printf("timeout\n");
    return 3;
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  std::printf("exit=%lu\n", static_cast<unsigned long>(code));
  return 0;
}
