/*
 * Keeps the growing array of compiled code items and the constant instructions that read their
 * value back from their own item. The emit helpers all end in EmitInstruction, which appends at
 * count. TruncateCode lowers count but keeps the memory, so the next emit overwrites the dropped
 * items.
 */
#include "runtime/Code.h"

#include <cstddef>
#include <cstring>

#include "values/Memory.h"

CodeArrayRecord CodeArray;
int32_t MainEntryIndex;
CodeItem* ExecPointer;

static constexpr int32_t CodeGrowth = 256;

int32_t EmitInstruction(Instruction instruction, int32_t param1, int32_t param2) {
  if (CodeArray.count == CodeArray.capacity) {
    // Tested before the addition, so that neither the new capacity nor its size in bytes can pass
    // INT32_MAX.
    if (CodeArray.capacity > INT32_MAX / static_cast<int32_t>(sizeof(CodeItem)) - CodeGrowth) StopOutOfMemory();
    CodeArray.capacity += CodeGrowth;
    CodeArray.items = static_cast<CodeItem*>(
        ReallocMemory(CodeArray.items, CodeArray.capacity * static_cast<int32_t>(sizeof(CodeItem))));
  }
  int32_t index = CodeArray.count++;
  CodeArray.items[index] = {instruction, param1, param2, 0};
  return index;
}

int32_t EmitInstructionBare(Instruction instruction) { return EmitInstruction(instruction, 0, -1); }

int32_t EmitInstructionP1(Instruction instruction, int32_t param1) { return EmitInstruction(instruction, param1, -1); }

int32_t EmitNumberConstant(double value) {
  uint32_t halves[2];
  // On a little-endian machine halves[0] is the low word: 1.0 gives param1 0 and param2
  // 0x3FF00000.
  std::memcpy(halves, &value, sizeof value);
  return EmitInstruction(NumberConstant, static_cast<int32_t>(halves[0]), static_cast<int32_t>(halves[1]));
}

// The integer widens to a double, so a digit becomes an ordinary NumberConstant item.
int32_t EmitDigitConstant(uint8_t value) { return EmitNumberConstant(value); }

void TruncateCode(int32_t count) { CodeArray.count = count; }

double NumberConstant() { return NumberConstantValue(ExecPointer[-1]); }

// param1 and param2 lie next to each other, low half first: the double is read in one load.
static_assert(offsetof(CodeItem, param2) == offsetof(CodeItem, param1) + sizeof(int32_t));

double NumberConstantValue(const CodeItem& item) {
  double value;
  std::memcpy(&value, &item.param1, sizeof value);
  return value;
}

uint8_t LogicConstant() { return static_cast<uint8_t>(CurrentParam1()); }

void EmptyTextValue(Text&) {}
void EmptyIconValue(Icon&) {}
void EmptyPictureValue(Picture&) {}
void EmptySoundValue(Sound&) {}
