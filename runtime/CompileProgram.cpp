#include "runtime/Calls.h"
#include "runtime/CompilerPreamble.h"
#include "runtime/Compiler.h"
#include "runtime/ControlFlow.h"

void CompileProgram() {
  for (int32_t body = 0; body < ProgramTree.count; body = NextSibling(body)) {
    if (!IsItemEnabled(ProgramTree.items[body])) continue;  // no code entry: calls of it do not compile
    ProgramTree.infos[body].codeEntry = CodeArray.count;
    CompileCommandBlock(body);
  }
  MainEntryIndex = CodeArray.count;
  if (!CompileFunctionCall(-1, CallCommandCode)) {
    MainEntryIndex = 0;
    if (CodeArray.count == 0) EmitInstructionBare(DoNothing);  // no body: the program ends at once
  }
  // Calls name bodies by PROGRAM index, which every compiled call has checked to be a body.
  for (int32_t k = 0; k < CodeArray.count; ++k) {
    CodeItem& item = CodeArray.items[k];
    if (IsCallInstruction(item.instruction)) item.param1 = ProgramTree.infos[item.param1].codeEntry;
  }
}
