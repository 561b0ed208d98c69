#pragma once
#include <cstdint>

#include "values/Text.h"

// The engine's one read file and one write file, each buffered through a window of bytes.
// Errors never show a message: they set FileErrorFlag.

constexpr int32_t FileWindowSize = 61440;
constexpr int32_t ReadWindowLead = 15360;  // a refill starts this far before the wanted byte
constexpr int32_t FileIdleTicks = 10;      // timer ticks without access before both files close

// Set to 1 by every failed file operation; programs read and clear it.
extern uint8_t FileErrorFlag;

// Paths of the two files; an empty name means no file. Setting a name is the caller's, after
// BinaryFile::CloseAll.
extern Text ReadFileName;
extern Text WriteFileName;
// File offsets of the next byte read and written. A position cannot pass INT32_MAX: a move
// beyond stops there and sets FileErrorFlag, and no byte is read or written at INT32_MAX.
extern int32_t ReadPosition;
extern int32_t WritePosition;
extern int32_t FileIdleCountdown;

// Buffered bytes of one file: the read file's valid bytes, or the write file's waiting bytes.
// The buffer is allocated at the first open and kept.
struct FileWindow {
  uint8_t* bytes;
  int64_t offset;  // file offset of bytes[0]
  int32_t count;
};
extern FileWindow ReadWindow;
extern FileWindow WriteWindow;

namespace BinaryFile {

// Open the file when it is not open yet; both restart the idle countdown.
bool OpenRead();
bool OpenWrite();

// A byte read past the end gives 0, sets FileErrorFlag and still advances ReadPosition.
uint8_t ReadByte();
uint16_t ReadWord();    // low byte first
uint32_t ReadDword();   // low byte first
// Reads up to n bytes at ReadPosition and advances it by the bytes read; returns their count.
// The buffer's rest up to n is zeroed. An end of file is no failure. n of 0 or less reads nothing
// and moves ReadPosition by n.
int32_t ReadBlock(void* buffer, int32_t n);

void WriteByte(uint8_t byte);
void WriteWord(uint16_t value);   // low byte first
void WriteDword(uint32_t value);  // low byte first
void WriteBlock(const void* bytes, int32_t n);

// Writes the waiting bytes; the window then starts at WritePosition.
bool Flush();
// Closes the read file (its window becomes empty), then flushes and closes the write file.
void CloseAll();
// One timer tick: both files close when the countdown reaches 0.
void TickIdle();

}  // namespace BinaryFile

// Bytes of the current drive.
struct DiskSpace {
  int64_t total;
  int64_t free;
  int64_t freeForCaller;
};
extern DiskSpace DiskSpaceTotals;
// Fills DiskSpaceTotals; all 0 when the drive cannot be asked.
void QueryDiskSpace();

// Builds the file names and the alias texts; start-up calls it once the memory manager runs.
void InitFileGlobals();
