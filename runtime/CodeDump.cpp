/*
 * Finds an instruction's name by comparing its function pointer with the compiler's tables, and
 * lists code items under these names. The lookup goes through elements, stores, sprite properties,
 * lists and fixed instructions in that order and stops at the first match, so a function entered
 * twice shows its earlier name. DumpCode only reads the code array and appends to the text it is
 * given.
 */
#include "runtime/CodeDump.h"

#include <cstdio>
#include <initializer_list>

#include "runtime/CompilerTables.h"

namespace {

const char* FindIn(const NamedInstruction* named, int32_t count, Instruction instruction) {
  for (int32_t k = 0; k < count; ++k)
    if (named[k].instruction.any == instruction.any) return named[k].name;
  return nullptr;
}

template <int32_t N>
const char* FindIn(const NamedInstruction (&named)[N], Instruction instruction) {
  return FindIn(named, N, instruction);
}

}  // namespace

const char* FindInstructionName(Instruction instruction) {
  // A null pointer would compare equal to any table form left null and return that form's name.
  if (!instruction.any) return nullptr;
  for (int32_t row = 0; row < ElementInstructionCount; ++row) {
    const ElementInstructions& entry = ElementInstructionTable[row];
    const NamedInstruction forms[] = {entry.command, entry.value, entry.alternate};
    if (const char* name = FindIn(forms, instruction)) return name;
  }
  for (const StoreInstructions& store : StoreInstructionTable) {
    const NamedInstruction forms[] = {store.push, store.pushCopies, store.pushOperand, store.pop, store.call, store.select};
    if (const char* name = FindIn(forms, instruction)) return name;
    if (const char* name = FindIn(store.assign, instruction)) return name;
    if (const char* name = FindIn(store.read, instruction)) return name;
  }
  for (int32_t k = 0; k < SpritePropertyCount; ++k) {
    if (const char* name = FindIn(SpritePropertyTable[k].set, instruction)) return name;
    if (const char* name = FindIn(SpritePropertyTable[k].read, instruction)) return name;
  }
  const ListInstructions& list = ListInstructionSet;
  const NamedInstruction forms[] = {list.push, list.pop};
  // In this list the arrays decay to pointers and lose their length, so the 2 is passed by hand;
  // each of the five must hold two entries.
  for (const NamedInstruction* pair : {forms, list.setIndex, list.setStep, list.readIndex, list.readStep})
    if (const char* name = FindIn(pair, 2, instruction)) return name;
  return FindIn(FixedInstructions, FixedInstructionCount, instruction);
}

void DumpCode(int32_t first, int32_t end, Text& out) {
  char line[160];
  for (int32_t k = first; k < end; ++k) {
    const CodeItem& item = CodeArray.items[k];
    const char* name = FindInstructionName(item.instruction);
    // The params of this item are the two halves of a double and mean nothing as integers. With 17
    // significant digits the printed value identifies the double exactly: 0.1 shows as
    // 0.10000000000000001.
    if (item.instruction.any == Instruction(NumberConstant).any) {
      std::snprintf(line, sizeof line, "%d NumberConstant %.17g %d\n", k, NumberConstantValue(item), item.skip);
    } else {
      std::snprintf(line, sizeof line, "%d %s %d %d %d\n", k, name ? name : "?", item.param1, item.param2, item.skip);
    }
    out.AppendChars(line);
  }
}
