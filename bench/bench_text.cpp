// Text costs: appending one byte at a time, concatenations and copy-on-write copies.
#include <windows.h>

#include <cstdio>

#include "bench/BenchClock.h"
#include "values/Memory.h"
#include "values/RefBlock.h"
#include "values/Text.h"

namespace {

void Report(const char* name, double seconds, int64_t operations) {
  volatile double nanoseconds = seconds * 1e9 / static_cast<double>(operations);
  std::printf("%-44s %10.1f ns/op\n", name, nanoseconds);
}

constexpr int32_t AppendCount = 100000;
constexpr int32_t ConcatCount = 100000;

// The elapsed time is taken before the release, so it covers the set-up and growth of one text but
// not the freeing of it.
void AppendBytesOneByOne() {
  double start = BenchSeconds();
  Text t;
  t.InitEmpty();
  for (int32_t i = 0; i < AppendCount; ++i) t.AppendChar(static_cast<char>('a' + i % 26));
  double elapsed = BenchSeconds() - start;
  t.Release();
  Report("AppendChar, 1e5 bytes into one text", elapsed, AppendCount);
}

void AppendToShortTexts() {
  constexpr int32_t textLength = 64;
  double start = BenchSeconds();
  // The integer division gives 1562 texts of 64 bytes. Unlike in the single-text test, creating
  // and releasing each text is part of the measured cost.
  for (int32_t round = 0; round < AppendCount / textLength; ++round) {
    Text t;
    t.InitEmpty();
    for (int32_t i = 0; i < textLength; ++i) t.AppendChar('x');
    t.Release();
  }
  Report("AppendChar, texts of 64 bytes", BenchSeconds() - start, AppendCount);
}

void Concatenations() {
  Text word, line;
  word.InitChars("Player", -1);
  line.InitChars("The quick brown fox jumps over the lazy dog", -1);

  double start = BenchSeconds();
  // Each result is released within its pass, so the figure covers a full create and release cycle
  // and no texts pile up.
  for (int32_t i = 0; i < ConcatCount; ++i) {
    Text joined;
    joined.InitConcat(word, line);
    joined.Release();
  }
  Report("InitConcat of 6 + 43 bytes", BenchSeconds() - start, ConcatCount);

  start = BenchSeconds();
  for (int32_t i = 0; i < ConcatCount; ++i) {
    Text joined;
    joined.InitConcatChar(word, ' ');
    joined.Release();
  }
  Report("InitConcatChar of 6 + 1 bytes", BenchSeconds() - start, ConcatCount);

  start = BenchSeconds();
  Text growing;
  growing.InitEmpty();
  for (int32_t i = 0; i < ConcatCount; ++i) {
    Text next;
    // The joined text must be built before growing is released, since it reads from it. The
    // assignment then hands over the new block, which is why next is not released itself.
    next.InitConcat(growing, word);
    growing.Release();
    growing = next;
    // Each pass adds 6 bytes, so the text is emptied after 667 passes, at 4002 bytes. The cap
    // keeps the copying cost per pass bounded.
    if (growing.block->length > 4000) growing.SetEmpty();
  }
  growing.Release();
  Report("InitConcat onto a growing text (to 4 KB)", BenchSeconds() - start, ConcatCount);

  start = BenchSeconds();
  for (int32_t i = 0; i < ConcatCount; ++i) {
    Text copy;
    // The copy starts out sharing line's block, so changing a byte forces it to get a block of its
    // own. Line keeps its content and can be shared again in the next pass.
    ShareValue(copy, line);
    copy.SetChar(0, 't');
    copy.Release();
  }
  Report("share, then change one byte (copy-on-write)", BenchSeconds() - start, ConcatCount);

  word.Release();
  line.Release();
}

}  // namespace

int main() {
  // Memory comes first and the text globals second, before any test creates a text.
  if (!InitMemory()) return 253;
  InitTextGlobals();
  AppendBytesOneByOne();
  AppendToShortTexts();
  Concatenations();
  return 0;
}
