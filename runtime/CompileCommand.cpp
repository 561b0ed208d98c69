/*
 * Dispatches one program item on its element code: case, function call and list setters first,
 * then variables and sprite properties, while whatever remains is looked up in the table as a
 * command.
 */
#include "runtime/CompilerPreamble.h"
#include "runtime/Compiler.h"
#include "runtime/CompilerTables.h"

bool CompileCommand(int32_t item) {
  CompileLevel level(item);
  if (!level.item) return false;
  int32_t code = level.item->elementCode;
  switch (code) {
    case CodeCase: return CompileCase(item);
    case CodeFunction: return CompileFunctionCall(item, CallCommandCode);
    case CodeListIndex:
    case CodeListAuto: return CompileListSetter(item);
    default: break;
  }
  if (IsVariableCode(code)) return CompileAssignment(item);
  if (FindSpriteProperty(code)) return CompileSpritePropertySetter(item);
  return CompileFromTable(item, ResultCommand);
}
