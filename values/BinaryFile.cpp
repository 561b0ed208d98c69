/*
 * Buffers binary reads and writes in one window per direction, over Win32 handles that open on
 * first use. Reads smaller than a window are served from ReadWindow, which is refilled around
 * ReadPosition on a miss. Written bytes gather in WriteWindow until the position leaves it, it is
 * full or CloseAll runs, and then Flush puts them in the file. Errors set FileErrorFlag, which
 * nothing here resets. InitFileGlobals has to run before a file is opened, and TickIdle closes
 * both files once its countdown runs out.
 */
#include "values/BinaryFile.h"

#include <windows.h>

#include <cstring>

#include "runtime/Startup.h"
#include "values/Aliases.h"
#include "values/Memory.h"

uint8_t FileErrorFlag = 0;
Text ReadFileName;
Text WriteFileName;
int32_t ReadPosition = 0;
int32_t WritePosition = 0;
int32_t FileIdleCountdown = 0;
FileWindow ReadWindow = {};
FileWindow WriteWindow = {};
DiskSpace DiskSpaceTotals = {};

void InitFileGlobals() {
  ReadFileName.InitEmpty();
  WriteFileName.InitEmpty();
  InitAliasTexts();
}

namespace {

HANDLE ReadHandle = nullptr;
HANDLE WriteHandle = nullptr;

HANDLE OpenFile(const Text& name, DWORD access, DWORD share, DWORD disposition) {
  HANDLE file = CreateFileA(name.block->bytes, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

bool Seek(HANDLE file, int64_t offset) {
  if (offset < 0) return false;
  LONG high = static_cast<LONG>(offset >> 32);
  // 0xFFFFFFFF is also a valid low half of an offset, so the last error decides, and it has to be
  // cleared first.
  SetLastError(NO_ERROR);
  DWORD low = SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFF), &high, FILE_BEGIN);
  return low != INVALID_SET_FILE_POINTER || GetLastError() == NO_ERROR;
}

void AllocateWindow(FileWindow& window) {
  if (!window.bytes) window.bytes = static_cast<uint8_t*>(AllocMemory(FileWindowSize));
}

// Index of the byte at `position` in the window, -1 when it is not buffered.
int64_t IndexInWindow(const FileWindow& window, int64_t position) {
  int64_t index = position - window.offset;
  return index >= 0 && index < window.count ? index : -1;
}

// The read window from ReadWindowLead bytes before `position` (at least 0) on.
void RefillReadWindow(int64_t position) {
  // The lead lets a short step back hit the buffer. ReadWindowLead must stay below FileWindowSize,
  // or the window would end before position.
  int64_t start = position - ReadWindowLead;
  ReadWindow.offset = start < 0 ? 0 : start;
  // Emptied first, so a failed read cannot leave old bytes under the new offset.
  ReadWindow.count = 0;
  DWORD got = 0;
  if (!Seek(ReadHandle, ReadWindow.offset) || !ReadFile(ReadHandle, ReadWindow.bytes, FileWindowSize, &got, nullptr)) {
    FileErrorFlag = 1;
    return;
  }
  ReadWindow.count = static_cast<int32_t>(got);
}

// n >= FileWindowSize bytes straight from the file.
int32_t ReadDirect(uint8_t* out, int32_t n) {
  // ReadBlock has cut n to INT32_MAX - ReadPosition, so the advance below cannot overflow.
  DWORD got = 0;
  if (!Seek(ReadHandle, ReadPosition) || !ReadFile(ReadHandle, out, static_cast<DWORD>(n), &got, nullptr)) {
    FileErrorFlag = 1;
    return 0;
  }
  ReadPosition += n;  // the whole request, also when the file ended earlier
  return static_cast<int32_t>(got);
}

// n < FileWindowSize bytes through the window; stops at the end of the file.
int32_t ReadThroughWindow(uint8_t* out, int32_t n) {
  int32_t done = 0;
  for (;;) {
    int64_t index = IndexInWindow(ReadWindow, ReadPosition);
    if (index >= 0) {
      int64_t part = ReadWindow.count - index;
      if (part > n - done) part = n - done;
      std::memcpy(out + done, ReadWindow.bytes + index, static_cast<size_t>(part));
      done += static_cast<int32_t>(part);
      ReadPosition += static_cast<int32_t>(part);
    }
    if (done == n) return done;
    RefillReadWindow(ReadPosition);
    // Still nothing buffered means end of file or a failed read; only the latter sets the flag.
    if (IndexInWindow(ReadWindow, ReadPosition) < 0) return done;
  }
}

}  // namespace

namespace BinaryFile {

bool OpenRead() {
  FileIdleCountdown = FileIdleTicks;
  // A new ReadFileName takes effect only after CloseAll, since an open handle is kept.
  if (ReadHandle) return true;
  if (ReadFileName.block->length == 0) {
    FileErrorFlag = 1;
    return false;
  }
  ReadHandle = OpenFile(ReadFileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  if (!ReadHandle) {
    FileErrorFlag = 1;
    return false;
  }
  AllocateWindow(ReadWindow);
  return true;
}

bool OpenWrite() {
  // An empty window moves freely, so changing WritePosition before the first byte needs no flush.
  if (WriteWindow.count == 0) WriteWindow.offset = WritePosition;
  FileIdleCountdown = FileIdleTicks;
  if (WriteHandle) return true;
  if (WriteFileName.block->length == 0) {
    FileErrorFlag = 1;
    return false;
  }
  // OPEN_ALWAYS does not truncate: bytes of an existing file outside the written ranges stay.
  WriteHandle = OpenFile(WriteFileName, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
  if (!WriteHandle) {
    FileErrorFlag = 1;
    return false;
  }
  AllocateWindow(WriteWindow);
  return true;
}

uint8_t ReadByte() {
  if (!OpenRead()) return 0;
  if (ReadPosition == INT32_MAX) {  // the position could not advance
    FileErrorFlag = 1;
    return 0;
  }
  int64_t index = IndexInWindow(ReadWindow, ReadPosition);
  if (index < 0) {
    RefillReadWindow(ReadPosition);
    index = IndexInWindow(ReadWindow, ReadPosition);
  }
  // Advances at the end of the file too. There the caller gets 0 and the error flag, whereas
  // ReadBlock reports a short read only by its count.
  ++ReadPosition;
  if (index < 0) {
    FileErrorFlag = 1;
    return 0;
  }
  return ReadWindow.bytes[index];
}

uint16_t ReadWord() {
  // Read in its own statement because the operands of | have no fixed order of evaluation.
  uint16_t low = ReadByte();
  return static_cast<uint16_t>(low | ReadByte() << 8);
}

uint32_t ReadDword() {
  uint32_t low = ReadWord();
  return low | static_cast<uint32_t>(ReadWord()) << 16;
}

int32_t ReadBlock(void* buffer, int32_t n) {
  auto* out = static_cast<uint8_t*>(buffer);
  if (!OpenRead()) {
    if (n > 0) std::memset(out, 0, static_cast<size_t>(n));
    return 0;
  }
  if (n <= 0) {
    // A negative n reads nothing and steps back: position 100 with n = -20 becomes 80.
    int64_t moved = static_cast<int64_t>(ReadPosition) + n;
    if (moved < INT32_MIN) {
      FileErrorFlag = 1;
      moved = INT32_MIN;
    }
    ReadPosition = static_cast<int32_t>(moved);
    return 0;
  }
  int32_t wanted = n;
  int64_t room = static_cast<int64_t>(INT32_MAX) - ReadPosition;
  if (wanted > room) {
    FileErrorFlag = 1;
    wanted = static_cast<int32_t>(room);
  }
  int32_t got = wanted >= FileWindowSize ? ReadDirect(out, wanted) : ReadThroughWindow(out, wanted);
  std::memset(out + got, 0, static_cast<size_t>(n - got));
  return got;
}

void WriteByte(uint8_t byte) {
  if (!OpenWrite()) return;
  if (WritePosition == INT32_MAX) {  // the position could not advance
    FileErrorFlag = 1;
    return;
  }
  int64_t index = static_cast<int64_t>(WritePosition) - WriteWindow.offset;
  // A window at offset 100 with 10 bytes takes position 105 as an overwrite and 110 as an append;
  // 111 would leave a gap, so the window is flushed and starts again there.
  if (index < 0 || index > WriteWindow.count || index >= FileWindowSize) {
    if (!Flush()) return;
    index = 0;  // the window now starts at WritePosition
  }
  WriteWindow.bytes[index] = byte;
  if (index >= WriteWindow.count) WriteWindow.count = static_cast<int32_t>(index + 1);
  ++WritePosition;
}

void WriteWord(uint16_t value) {
  WriteByte(static_cast<uint8_t>(value));
  WriteByte(static_cast<uint8_t>(value >> 8));
}

void WriteDword(uint32_t value) {
  WriteWord(static_cast<uint16_t>(value));
  WriteWord(static_cast<uint16_t>(value >> 16));
}

void WriteBlock(const void* bytes, int32_t n) {
  const auto* in = static_cast<const uint8_t*>(bytes);
  for (int32_t i = 0; i < n; ++i) WriteByte(in[i]);
}

bool Flush() {
  bool written = true;
  if (WriteWindow.count > 0) {
    DWORD done = 0;
    // The count is above 0 here, so OpenWrite leaves the window's offset alone.
    written = OpenWrite() && Seek(WriteHandle, WriteWindow.offset) &&
              WriteFile(WriteHandle, WriteWindow.bytes, static_cast<DWORD>(WriteWindow.count), &done, nullptr) &&
              done == static_cast<DWORD>(WriteWindow.count);
    if (!written) FileErrorFlag = 1;
  }
  // Emptied after a failure too; those bytes are not tried again.
  WriteWindow.count = 0;
  WriteWindow.offset = WritePosition;
  return written;
}

void CloseAll() {
  if (ReadHandle) {
    if (!CloseHandle(ReadHandle)) FileErrorFlag = 1;
    ReadHandle = nullptr;
  }
  ReadWindow.count = 0;
  // Runs before the handle is closed, or Flush would open the file again.
  Flush();
  if (WriteHandle) {
    if (!CloseHandle(WriteHandle)) FileErrorFlag = 1;
    WriteHandle = nullptr;
  }
}

void TickIdle() {
  if (FileIdleCountdown > 0 && --FileIdleCountdown == 0) CloseAll();
}

}  // namespace BinaryFile

void QueryDiskSpace() {
  ULARGE_INTEGER forCaller, total, free;
  if (GetDiskFreeSpaceExAEntry && GetDiskFreeSpaceExAEntry(nullptr, &forCaller, &total, &free)) {
    // The API's order is caller, total, free; the struct's is total, free, caller.
    DiskSpaceTotals = {static_cast<int64_t>(total.QuadPart), static_cast<int64_t>(free.QuadPart),
                       static_cast<int64_t>(forCaller.QuadPart)};
    return;
  }
  DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
  if (!GetDiskFreeSpaceA(nullptr, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters)) {
    DiskSpaceTotals = {};
    return;
  }
  // Multiplied in 64 bits: 4096-byte clusters times 2,000,000 is 8,192,000,000, beyond 32 bits.
  int64_t cluster = static_cast<int64_t>(sectorsPerCluster) * bytesPerSector;
  DiskSpaceTotals = {cluster * totalClusters, cluster * freeClusters, cluster * freeClusters};
}
