/*
 * Compiles an item by its element's table row, which tells the results it can give, the
 * instruction for each and the layout of its operands. ElementTable and ElementInstructionTable
 * share one row index, so their rows must stay in the same order.
 */
#include "runtime/CompilerPreamble.h"
#include "runtime/Compiler.h"
#include "runtime/CompilerTables.h"

ItemCompiler ExpressionCompiler(OperandType type) {
  switch (type) {
    case OperandType::Number: return CompileNumber;
    case OperandType::Logic: return CompileLogic;
    case OperandType::Text: return CompileText;
    case OperandType::Icon: return CompileIcon;
    case OperandType::Picture: return CompilePicture;
    case OperandType::Sound: return CompileSound;
    case OperandType::Music: return CompileMusic;
    case OperandType::Map: return CompileMap;
    case OperandType::Sprite: return CompileSprite;
    default: return nullptr;
  }
}

bool CompileFromTable(int32_t item, uint16_t result) {
  int32_t row = FindElementRow(ProgramTree.items[item].elementCode);
  if (row < 0 || !(ElementTable[row].results & result)) return false;
  const ElementInfo& element = ElementTable[row];
  const ElementInstructions& entry = ElementInstructionTable[row];
  const NamedInstruction& form = result == ResultCommand ? entry.command : entry.value;
  if (!form.instruction.any) return false;
  // The operand pattern is used only for the command form of such an element; a read emits one
  // instruction and leaves the item's children aside.
  if (result != ResultCommand && (element.results & ResultCommand)) {
    EmitInstructionBare(form.instruction);  // the getter of a property
    return true;
  }
  switch (element.operands) {
    case OperandPattern::Bare: EmitInstructionBare(form.instruction); return true;
    case OperandPattern::Operand:
      if (EmitWithOperand(ExpressionCompiler(element.operandType), item, form.instruction)) return true;
      // EmitWithOperand has already removed its instruction, so the alternate takes the same
      // place, without an operand.
      if (!entry.alternate.instruction.any) return false;
      EmitInstructionBare(entry.alternate.instruction);
      return true;
    case OperandPattern::Slots: {
      int32_t start = EmitInstructionBare(form.instruction);
      for (int32_t s = 0; s < element.slotCount; ++s) {
        if (!CompileSlot(item, element.slots[s])) {
          // Cutting back to the head also drops the slots compiled before this one.
          TruncateCode(start);
          return false;
        }
      }
      return true;
    }
    case OperandPattern::List: {
      ItemCompiler compile = ExpressionCompiler(element.operandType);
      // Here the alternate is the form for a single operand: SubtractNumbers gives way to
      // NegateNumber.
      return compile && CompileItemList(compile, item, form.instruction, entry.alternate.instruction);
    }
    default: return false;
  }
}
