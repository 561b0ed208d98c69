/*
 * Finds the embedded program inside the loaded module and tells its formats apart by the first
 * four bytes. LocateProgramBlock does not test the magic; that is left to TestProgramMagic.
 */
#include "runtime/ProgramBlock.h"

#include <windows.h>

#include <cstring>

#include "runtime/ProgramLocation.h"
#include "runtime/Startup.h"

const uint8_t* ProgramBlock = nullptr;
uint32_t ProgramBlockSize = 0;
bool ScrambledTexts = false;

ProgramMagic TestProgramMagic(const uint8_t* block, uint64_t size) {
  // The size test comes first so that memcmp has four bytes to read.
  if (!block || size < 500) return ProgramMagic::Bad;
  if (std::memcmp(block, "KAL\x01", 4) == 0) return ProgramMagic::Plain;
  if (std::memcmp(block, "REL\x01", 4) == 0) return ProgramMagic::Scrambled;
  return ProgramMagic::Bad;
}

bool LocateProgramBlock() {
  const uint8_t* base = reinterpret_cast<const uint8_t*>(ModuleHandle);
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const IMAGE_NT_HEADERS32* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  uint64_t imageSize = nt->OptionalHeader.SizeOfImage;
  uint64_t offset = ProgramLocation.offset;
  uint64_t size = ProgramLocation.size;
  // A block may end exactly at the image's end, but not start within its headers.
  if (offset + size > imageSize || offset < nt->OptionalHeader.SizeOfHeaders) return false;
  ProgramBlock = base + offset;
  ProgramBlockSize = static_cast<uint32_t>(size);
  return true;
}
