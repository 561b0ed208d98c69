/*
 * Compiles the typed slots of an item so that the code holds something for each slot, filled or
 * not. A typed compiler tries the matching slot children in order and emits a default value when
 * none of them compiles. CompileSlot chooses the compiler by operand type, and CompileFromTable
 * calls it slot by slot after the head instruction, so the values lie in the order of the table.
 */
#include "runtime/CompilerPreamble.h"
#include "runtime/Compiler.h"
#include "runtime/Variables.h"

// The first slot child whose operand compiles; false when none does.
static bool CompileSlotOperand(ItemCompiler compile, int32_t item, int32_t parameterCode) {
  // FindSlot returns only children that have children themselves, so slot + 1 is a real operand. A
  // failed compile leaves no code behind, so the next candidate starts at the same place.
  for (int32_t slot = FindSlot(item, item + 1, parameterCode); slot >= 0;
       slot = FindSlot(item, NextSibling(slot), parameterCode))
    if (compile(slot + 1)) return true;
  return false;
}

void CompileNumberParam(int32_t item, int32_t parameterCode, double defaultValue) {
  if (!CompileSlotOperand(CompileNumber, item, parameterCode)) EmitNumberConstant(defaultValue);
}

void CompileLogicParam(int32_t item, int32_t parameterCode, bool defaultValue) {
  if (!CompileSlotOperand(CompileLogic, item, parameterCode)) EmitInstructionP1(LogicConstant, defaultValue ? 1 : 0);
}

void CompileTextParam(int32_t item, int32_t parameterCode) {
  if (!CompileSlotOperand(CompileText, item, parameterCode)) EmitInstructionBare(EmptyTextValue);
}

void CompileIconParam(int32_t item, int32_t parameterCode) {
  if (!CompileSlotOperand(CompileIcon, item, parameterCode)) EmitInstructionBare(EmptyIconValue);
}

void CompilePictureParam(int32_t item, int32_t parameterCode) {
  if (!CompileSlotOperand(CompilePicture, item, parameterCode)) EmitInstructionBare(EmptyPictureValue);
}

void CompileSoundParam(int32_t item, int32_t parameterCode) {
  if (!CompileSlotOperand(CompileSound, item, parameterCode)) EmitInstructionBare(EmptySoundValue);
}

// The default is map 0, the main map: a read of that global map variable.
void CompileMapParam(int32_t item, int32_t parameterCode) {
  if (!CompileSlotOperand(CompileMap, item, parameterCode)) EmitInstructionP1(ReadGlobalMap, 0);
}

// A missing operand still gives true, because a default was emitted. False comes only from a type
// without a case here, such as Music or Sprite.
bool CompileSlot(int32_t item, const ElementSlot& slot) {
  switch (slot.type) {
    case OperandType::Number: CompileNumberParam(item, slot.parameterCode, slot.defaultValue); return true;
    // A nonzero default counts as true and ends up as 1 in the LogicConstant.
    case OperandType::Logic: CompileLogicParam(item, slot.parameterCode, slot.defaultValue != 0); return true;
    case OperandType::Text: CompileTextParam(item, slot.parameterCode); return true;
    case OperandType::Icon: CompileIconParam(item, slot.parameterCode); return true;
    case OperandType::Picture: CompilePictureParam(item, slot.parameterCode); return true;
    case OperandType::Sound: CompileSoundParam(item, slot.parameterCode); return true;
    case OperandType::Map: CompileMapParam(item, slot.parameterCode); return true;
    // The returned size can be dropped, since the branch's first item keeps it in its skip.
    case OperandType::Branch: CompileBranch(item, slot.parameterCode); return true;
    default: return false;
  }
}
