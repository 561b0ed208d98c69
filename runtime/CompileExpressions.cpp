#include "runtime/CompilerPreamble.h"
#include "runtime/Compiler.h"
#include "runtime/CompilerTables.h"
#include "instructions/NumberFunctions.h"
#include "runtime/ProgramLoader.h"
#include "values/Stores.h"

// Code 0 is an older code of the icon variable.
static constexpr int32_t CodeIconVariableAlias = 0;

// The cases every expression compiler shares: the call of a function with a result of the
// store's type, the read of its variables, and the table's elements of its result type.
static bool CompileValueOf(int32_t item, int32_t code, FrameStore store) {
  const StoreInstructions& instructions = StoreInstructionTable[store];
  if (code == CodeFunction) return CompileFunctionCall(item, SlotParameterBase + instructions.variableCode);
  const VariableKind* kind = FindVariableKind(code);
  if (kind) return kind->store == store && CompileVariableRead(item, store);
  if (FindSpriteProperty(code)) return CompileSpritePropertyRead(item, instructions.result);
  return CompileFromTable(item, instructions.result);
}

bool CompileNumber(int32_t item) {
  CompileLevel level(item);
  if (!level.item) return false;
  int32_t code = level.item->elementCode;
  if (code >= CodeDigit0 && code <= CodeDigit9) {
    EmitDigitConstant(static_cast<uint8_t>(code - CodeDigit0));
    return true;
  }
  if (code >= FirstVirtualKeyCode && code < FirstVirtualKeyCode + VirtualKeyCount) {
    EmitDigitConstant(VirtualKeyCodeTable[code - FirstVirtualKeyCode]);
    return true;
  }
  double constant;
  if (FindElementConstant(code, constant)) {
    EmitNumberConstant(constant);
    return true;
  }
  switch (code) {
    case CodeNum: EmitNumberConstant(ParseNumberLiteral(level.item, ProgramTree.infos[item])); return true;
    case CodeColor: EmitNumberConstant(IconColourConstant(level.item->iconIndex)); return true;
    case CodeListSize: return CompileListSize(item);
    case CodeListIndex:
    case CodeListAuto: return CompileListRead(item);
    default: return CompileValueOf(item, code, FrameNumber);
  }
}

bool CompileLogic(int32_t item) {
  CompileLevel level(item);
  if (!level.item) return false;
  int32_t code = level.item->elementCode;
  if (code == CodeTrue || code == CodeFalse) {
    EmitInstructionP1(LogicConstant, code == CodeTrue ? 1 : 0);
    return true;
  }
  return CompileValueOf(item, code, FrameLogic);
}

bool CompileIcon(int32_t item) {
  CompileLevel level(item);
  if (!level.item) return false;
  int32_t code = level.item->elementCode;
  if (code == CodeIconVariableAlias) return CompileVariableRead(item, FrameIcon);
  return CompileValueOf(item, code, FrameIcon);
}

// The other types have no cases of their own.
static bool CompileValueItem(int32_t item, FrameStore store) {
  CompileLevel level(item);
  return level.item && CompileValueOf(item, level.item->elementCode, store);
}

// A text constant reads a TextStore item of its own that shares the item's program text, so
// that a language switch replaces it with the other copies of that text.
bool CompileText(int32_t item) {
  CompileLevel level(item);
  if (!level.item) return false;
  if (level.item->elementCode != CodeTextConst) return CompileValueOf(item, level.item->elementCode, FrameText);
  int32_t name = level.item->name;
  int32_t copy = TextStore.AddCopyOf(name >= 0 && name < ProgramTextCount ? name : -1);
  EmitInstruction(StoreInstructionTable[FrameText].read[0].instruction, copy, -1);
  return true;
}
bool CompilePicture(int32_t item) { return CompileValueItem(item, FramePicture); }
bool CompileSound(int32_t item) { return CompileValueItem(item, FrameSound); }
bool CompileMusic(int32_t item) { return CompileValueItem(item, FrameMusic); }
bool CompileMap(int32_t item) { return CompileValueItem(item, FrameMap); }
bool CompileSprite(int32_t item) { return CompileValueItem(item, FrameSprite); }
