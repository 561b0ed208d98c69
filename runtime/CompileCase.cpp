#include "runtime/CompilerPreamble.h"
#include "runtime/Compiler.h"
#include "runtime/CompilerTables.h"
#include "values/Memory.h"

// The selector's types in the order they are tried.
static constexpr FrameStore SelectorOrder[] = {FrameNumber, FrameLogic,   FrameIcon,  FrameMap, FrameSprite,
                                               FrameMusic,  FramePicture, FrameSound, FrameText};

// A value that compiled: where its code starts and the case_on that holds it.
struct CaseValue {
  int32_t start;
  int32_t caseOn;
};

// The selector's store, or -1 when no case_expr has an operand that compiles.
static int32_t CompileSelector(int32_t item) {
  for (int32_t slot = FindSlot(item, item + 1, SlotParameterBase + CodeCaseExpr); slot >= 0;
       slot = FindSlot(item, NextSibling(slot), SlotParameterBase + CodeCaseExpr))
    for (FrameStore store : SelectorOrder)
      if (ExpressionCompiler(StoreInstructionTable[store].type)(slot + 1)) return store;
  return -1;
}

bool CompileCase(int32_t item) {
  if (!HasChildren(ProgramTree, item)) return false;
  int32_t head = EmitInstructionP1(StoreInstructionTable[FrameNumber].select.instruction, 0);
  int32_t store = CompileSelector(item);
  if (store < 0) {
    TruncateCode(head);
    return false;
  }
  CodeArray.items[head].instruction = StoreInstructionTable[store].select.instruction;
  ItemCompiler compileValue = ExpressionCompiler(StoreInstructionTable[store].type);

  // Values: at most one per item of the subtree.
  CaseValue* values = static_cast<CaseValue*>(
      AllocMemory(ProgramTree.infos[item].subtreeSize * static_cast<int32_t>(sizeof(CaseValue))));
  int32_t valueCount = 0;
  const int32_t caseOnCode = SlotParameterBase + CodeCaseOn;
  const int32_t caseEquCode = SlotParameterBase + CodeCaseEqu;
  for (int32_t on = FindSlot(item, item + 1, caseOnCode); on >= 0; on = FindSlot(item, NextSibling(on), caseOnCode)) {
    for (int32_t equ = FindSlot(on, on + 1, caseEquCode); equ >= 0; equ = FindSlot(on, NextSibling(equ), caseEquCode)) {
      int32_t start = CodeArray.count;
      if (compileValue(equ + 1)) values[valueCount++] = {start, on};
    }
  }
  CodeArray.items[head].param1 = valueCount;

  // The default and each body first hold their own size in their skip.
  int32_t defaultStart = CodeArray.count;
  CompileBranch(item, SlotParameterBase + CodeCaseDefault);
  int32_t next = 0;
  for (int32_t on = FindSlot(item, item + 1, caseOnCode); on >= 0; on = FindSlot(item, NextSibling(on), caseOnCode)) {
    int32_t body = CodeArray.count;
    CompileCommandBlock(on);
    CodeArray.items[body].skip = CodeArray.count - body;
    for (; next < valueCount && values[next].caseOn == on; ++next)
      CodeArray.items[values[next].start].skip = body - values[next].start;
  }
  FreeMemory(values);

  int32_t end = CodeArray.count;
  for (int32_t start = defaultStart; start < end;) {
    int32_t size = CodeArray.items[start].skip;
    CodeArray.items[start].skip = end - start;
    start += size;
  }
  return true;
}
