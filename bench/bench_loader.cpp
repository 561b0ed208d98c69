// Loading a large program block (10,000 texts in five languages, 1,000 icons, about 100,000
// items), against reading the same bytes from disk. The block is large.kalprg beside this program.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "runtime/Fpu.h"
#include "runtime/ProgramBlock.h"
#include "runtime/ProgramChecks.h"
#include "runtime/ProgramLoader.h"
#include "runtime/Startup.h"
#include "values/Memory.h"

namespace {

// Keeps the program's path up to and including the last backslash. Without a backslash,
// find_last_of gives npos, the added 1 wraps to 0, and the bare file name remains.
std::string BlockPath() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of('\\') + 1) + "large.kalprg";
}

// Replaces bytes with the whole file. The result is false if the file can't be opened or the read
// falls short, and the handle is closed on both outcomes of the read.
bool ReadBlock(const std::string& path, std::vector<uint8_t>& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes.resize(GetFileSize(file, nullptr));
  DWORD got = 0;
  // ReadFile can succeed with fewer bytes than requested, so the count is compared too.
  bool read = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size();
  CloseHandle(file);
  return read;
}

}  // namespace

int main() {
  InitMemory();
  SetFpuExtendedPrecision();
  InitGlobalObjects();

  std::vector<uint8_t> block;
  double start = BenchSeconds();
  if (!ReadBlock(BlockPath(), block)) {
    std::printf("bench_loader: %s missing\n", BlockPath().c_str());
    return 1;
  }
  double read = BenchSeconds() - start;

  start = BenchSeconds();
  // The checks run, and are timed, before the block is published to the loader, so a rejected
  // block never reaches LoadProgram.
  if (!CheckProgramBlock(block.data(), block.size())) {
    std::printf("bench_loader: the block does not pass its checks\n");
    return 1;
  }
  double checked = BenchSeconds() - start;
  // LoadProgram takes no arguments and gets the block through these globals. The pointer borrows
  // the vector's storage, so the vector must stay unchanged while the block is in use.
  ProgramBlock = block.data();
  ProgramBlockSize = static_cast<uint32_t>(block.size());
  start = BenchSeconds();
  LoadProgram();
  double loaded = BenchSeconds() - start;

  std::printf("large block of %.1f MB: read from disk %.2f ms, checks %.2f ms, load %.2f ms\n",
              block.size() / 1e6, read * 1e3, checked * 1e3, loaded * 1e3);
  return 0;
}
