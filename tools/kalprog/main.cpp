// kalprog: assembles program sources into blocks, dumps blocks back to text, links programs.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/kalprog/PeImage.h"
#include "tools/kalprog/ProgramDump.h"
#include "tools/kalprog/SourceAssembler.h"

namespace {

const char Usage[] =
    "usage: kalprog assemble SOURCE -o BLOCK.kalprg [--scramble]\n"
    "       kalprog dump (BLOCK.kalprg | PROGRAM.exe) [-o TEXT]\n"
    "       kalprog link ENGINE.exe (BLOCK.kalprg | SOURCE) -o PROGRAM.exe [--scramble]\n";

// Replaces the contents of `bytes` and reports its own errors, so callers only pass the failure
// on. The file is opened in binary mode so that block bytes arrive unchanged.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    std::fprintf(stderr, "kalprog: cannot read %s\n", path.c_str());
    return false;
  }
  bytes.clear();
  uint8_t buffer[65536];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
  bool ok = !std::ferror(file);
  std::fclose(file);
  if (!ok) std::fprintf(stderr, "kalprog: cannot read %s\n", path.c_str());
  return ok;
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  bool ok = file && std::fwrite(data, 1, size, file) == size;
  // Buffered data may reach the disk only at fclose, so a full disk can show up here after fwrite
  // has succeeded.
  if (file && std::fclose(file) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "kalprog: cannot write %s\n", path.c_str());
    // A partly written output is removed, so that it is not mistaken for a result.
    std::remove(path.c_str());
  }
  return ok;
}

bool EndsWith(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  // The size test comes first because the unsigned subtraction would wrap for a string shorter
  // than the suffix. Case counts: .KALPRG does not match .kalprg.
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// A source file assembled to block bytes; errors go to stderr as file:line: message.
bool AssembleFile(const std::string& path, bool scramble, std::vector<uint8_t>& block) {
  std::vector<uint8_t> bytes;
  if (!ReadFile(path, bytes)) return false;
  ProgramImage image;
  std::string error;
  if (!AssembleSource(std::string(bytes.begin(), bytes.end()), path, scramble, image, error)) {
    // The message already starts with the file and line, so it gets no program prefix, unlike the
    // other errors.
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  block = WriteProgramBlock(image);
  return true;
}

// The command line behind the command word. `ok` turns false on an option that is not understood,
// and main then runs no command.
struct Arguments {
  std::vector<std::string> positional;
  std::string output;
  bool scramble = false;
  bool ok = true;
};

Arguments ParseArguments(int argc, char** argv) {
  Arguments args;
  for (int i = 2; i < argc; i++) {
    std::string arg = argv[i];
    // A second -o, or one with nothing after it, fails this test and falls through to the branch
    // for unknown options. The word after -o is taken as it stands, even with a leading dash.
    if (arg == "-o" && i + 1 < argc && args.output.empty()) args.output = argv[++i];
    else if (arg == "--scramble") args.scramble = true;
    else if (!arg.empty() && arg[0] == '-') args.ok = false;
    else args.positional.push_back(arg);
  }
  return args;
}

// Like Dump and Link, returns the exit status: 0 for success, 1 for a failure already reported, 2
// for wrong arguments, on which main prints the usage.
int Assemble(const Arguments& args) {
  if (args.positional.size() != 1 || args.output.empty()) return 2;
  std::vector<uint8_t> block;
  if (!AssembleFile(args.positional[0], args.scramble, block)) return 1;
  return WriteFile(args.output, block.data(), block.size()) ? 0 : 1;
}

int Dump(const Arguments& args) {
  if (args.positional.size() != 1 || args.scramble) return 2;
  std::vector<uint8_t> input;
  if (!ReadFile(args.positional[0], input)) return 1;
  std::vector<uint8_t> block;
  std::string error;
  // The letters MZ open a Windows executable, whose block has to be extracted first; any other
  // input is taken whole as a block.
  if (input.size() >= 2 && input[0] == 'M' && input[1] == 'Z') {
    if (!ExtractProgramBlock(input, block, error)) {
      std::fprintf(stderr, "kalprog: %s: %s\n", args.positional[0].c_str(), error.c_str());
      return 1;
    }
  } else {
    block = std::move(input);
  }
  std::string text;
  if (!DumpProgramBlock(block, text, error)) {
    std::fprintf(stderr, "kalprog: %s: %s\n", args.positional[0].c_str(), error.c_str());
    return 1;
  }
  // Without -o the text goes to standard output, and a short write there counts as a failure too.
  if (args.output.empty()) return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
  return WriteFile(args.output, text.data(), text.size()) ? 0 : 1;
}

// A .kalprg block is linked as its bytes stand, damaged or not; any other file is a source.
int Link(const Arguments& args) {
  if (args.positional.size() != 2 || args.output.empty()) return 2;
  std::vector<uint8_t> engine;
  if (!ReadFile(args.positional[0], engine)) return 1;
  const std::string& program = args.positional[1];
  std::vector<uint8_t> block;
  if (EndsWith(program, ".kalprg")) {
    // Scrambling happens during assembly, so the option is refused for a block that is already
    // built.
    if (args.scramble) return 2;
    if (!ReadFile(program, block)) return 1;
  } else if (!AssembleFile(program, args.scramble, block)) {
    return 1;
  }
  std::vector<uint8_t> exe;
  std::string error;
  if (!LinkProgramImage(engine, block, exe, error)) {
    std::fprintf(stderr, "kalprog: %s: %s\n", args.positional[0].c_str(), error.c_str());
    return 1;
  }
  return WriteFile(args.output, exe.data(), exe.size()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Starting from 2 means that a missing or unknown command and a bad option end in the usage text
  // without a branch of their own.
  int status = 2;
  if (argc >= 2) {
    Arguments args = ParseArguments(argc, argv);
    std::string command = argv[1];
    if (args.ok && command == "assemble") status = Assemble(args);
    else if (args.ok && command == "dump") status = Dump(args);
    else if (args.ok && command == "link") status = Link(args);
  }
  if (status == 2) std::fputs(Usage, stderr);
  return status;
}
