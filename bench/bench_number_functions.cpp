// Cost of evaluating expressions in the threaded code: a constant, a variable read, a sum of 2 and
// of 8 operands, a sine and a bitwise and, each built from code items and run 10^7 times; then a
// text that grows by one byte per assignment (t := t + "x", 10^5 times) and a search in 1 MB.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "bench/BenchClock.h"
#include "instructions/NumberFunctions.h"
#include "instructions/TextFunctions.h"
#include "runtime/Code.h"
#include "runtime/Fpu.h"
#include "runtime/Variables.h"
#include "values/Memory.h"
#include "values/Stores.h"
#include "values/Text.h"

namespace {

constexpr int32_t Runs = 10000000;

volatile double Sink;

void RunTimes(int32_t runs) {
  CodeItem* start = CodeArray.items;
  for (int32_t i = 0; i < runs; ++i) {
    ExecPointer = start;
    Sink = RunNumber();
  }
}

// Runs the code from item 0 as one number `Runs` times, after an untimed warm-up; prints ns per
// evaluation, the loop included.
void Measure(const char* name) {
  CodeItem* end = CodeArray.items + CodeArray.count;
  RunTimes(Runs / 10);
  double before = BenchSeconds();
  RunTimes(Runs);
  double seconds = BenchSeconds() - before;
  if (ExecPointer != end) std::printf("%s: the code was not consumed exactly\n", name);
  std::printf("%-28s %8.2f ns per evaluation  (last value %.17g)\n", name, seconds * 1e9 / Runs, Sink);
}

void Constant() {
  TruncateCode(0);
  EmitNumberConstant(2.5);
  Measure("constant");
}

void VariableRead() {
  TruncateCode(0);
  EmitInstruction(ReadGlobalNumber, 0, -1);
  Measure("global variable read");
}

void Sum(int32_t operands, const char* name) {
  TruncateCode(0);
  EmitInstruction(AddNumbers, operands - 1, -1);
  for (int32_t k = 0; k < operands; ++k) EmitNumberConstant(0.5 + k);
  Measure(name);
}

void Sine() {
  TruncateCode(0);
  EmitInstructionBare(SineNumber);
  EmitInstruction(ReadGlobalNumber, 0, -1);
  Measure("sin of a variable (0.7)");
  TruncateCode(0);
  EmitInstructionBare(SineNumber);
  EmitNumberConstant(1e22);
  Measure("sin 1e22 (reduced)");
}

void BitAnd() {
  TruncateCode(0);
  EmitInstruction(AndBits, 1, -1);
  EmitNumberConstant(4042322160.0);
  EmitNumberConstant(16777215.0);
  Measure("bit_and of 2 operands");
}

// t := t + "x" in a loop: the text of global 0 grows by one byte per pass.
void TextAppendLoop() {
  constexpr int32_t Passes = 100000;
  TextStore.items[0].SetEmpty();
  TruncateCode(0);
  EmitInstruction(AssignGlobalText, 0, -1);
  EmitInstruction(ConcatenateTexts, 1, -1);
  EmitInstruction(ReadGlobalText, 0, -1);
  EmitInstruction(ReadGlobalText, 1, -1);
  double before = BenchSeconds();
  for (int32_t i = 0; i < Passes; ++i) {
    ExecPointer = CodeArray.items;
    RunCommand();
  }
  double seconds = BenchSeconds() - before;
  std::printf("%-28s %8.2f ns per pass, %d passes (length %d)\n", "t := t + \"x\"", seconds * 1e9 / Passes,
              Passes, TextStore.items[0].block->length);
}

// The position of a 16-byte text at the end of 1 MB.
void FindInLargeText() {
  constexpr int32_t Searches = 100;
  Text& haystack = TextStore.items[2];
  haystack.SetLength(1 << 20);
  for (int32_t i = 0; i < haystack.block->length; ++i) haystack.block->bytes[i] = static_cast<char>('a' + i % 7);
  std::memcpy(haystack.block->bytes + haystack.block->length - 16, "needle-in-a-heap", 16);
  TextStore.items[3].AssignChars("needle-in-a-heap");
  TruncateCode(0);
  EmitInstructionBare(TextFindNumber);
  EmitInstruction(ReadGlobalText, 3, -1);
  EmitInstruction(ReadGlobalText, 2, -1);
  double before = BenchSeconds();
  for (int32_t i = 0; i < Searches; ++i) {
    ExecPointer = CodeArray.items;
    Sink = RunNumber();
  }
  double seconds = BenchSeconds() - before;
  std::printf("%-28s %8.3f ms per search (found at %.0f)\n", "text_find in 1 MB", seconds * 1e3 / Searches, Sink);
}

}  // namespace

int main() {
  if (!InitMemory()) return 253;
  SetFpuExtendedPrecision();
  InitTextGlobals();
  InitStores();
  NumberStore.Push(0.7);  // global 0
  std::printf("Number functions, %d evaluations each\n", Runs);
  Constant();
  VariableRead();
  Sum(2, "+ of 2 operands");
  Sum(8, "+ of 8 operands");
  Sine();
  BitAnd();
  for (int32_t k = 0; k < 4; ++k) TextStore.AddEmpty();  // globals 0..3
  TextStore.items[1].AssignChars("x");
  TextAppendLoop();
  FindInLargeText();
  return 0;
}
