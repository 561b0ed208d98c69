/*
 * Turns the children of a PROGRAM item into runs of code items, and supplies the nesting guard and
 * slot search that other compilers build on. Code is appended to CodeArray first and judged
 * afterwards: a head instruction goes in ahead of its operands, and TruncateCode takes it back
 * when they yield nothing. Skips are patched last, once the end of the list is known.
 */
#include "runtime/CompilerPreamble.h"
#include "runtime/Compiler.h"
#include "runtime/ControlFlow.h"

static int32_t CompileNesting;

CompileLevel::CompileLevel(int32_t index) : item(nullptr) {
  ++CompileNesting;
  // The unsigned casts turn negative indexes away as well. The level is counted before this test,
  // so the destructor's decrement balances a refused item too.
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(ProgramTree.count) || CompileNesting > MaxCompileDepth)
    return;
  if (IsItemEnabled(ProgramTree.items[index])) item = &ProgramTree.items[index];
}

CompileLevel::~CompileLevel() { --CompileNesting; }

int32_t FindSlot(int32_t item, int32_t from, int32_t parameterCode) {
  for (int32_t child = from, end = ChildrenEnd(item); child < end; child = NextSibling(child)) {
    const ProgramItem& slot = ProgramTree.items[child];
    if (slot.elementCode + SlotParameterBase == parameterCode && IsItemEnabled(slot) && HasChildren(ProgramTree, child))
      return child;
  }
  return -1;
}

bool EmitWithOperand(ItemCompiler compile, int32_t item, Instruction instruction, int32_t param1, int32_t param2) {
  int32_t start = EmitInstruction(instruction, param1, param2);
  if (compile && HasChildren(ProgramTree, item) && compile(item + 1)) return true;
  TruncateCode(start);
  return false;
}

// While the list compiles, each operand's first item holds in its skip the start of the operand
// before it (-1 for the first); at the end the chain is walked back to set the real skips.
bool CompileItemList(ItemCompiler compile, int32_t item, Instruction many, Instruction one) {
  int32_t list = EmitInstructionP1(many, -1);
  int32_t lastStart = -1;
  for (int32_t child = item + 1, end = ChildrenEnd(item); child < end;) {
    const ProgramItem& operand = ProgramTree.items[child];
    if (operand.elementCode == CodeGroup && IsItemEnabled(operand) && HasChildren(ProgramTree, child)) {
      ++child;  // a group's children follow it and stand in its place
      continue;
    }
    int32_t start = CodeArray.count;
    if (compile(child)) {
      ++CodeArray.items[list].param1;
      CodeArray.items[start].skip = lastStart;
      lastStart = start;
    }
    child = NextSibling(child);
  }
  for (int32_t start = lastStart; start >= 0;) {
    int32_t before = CodeArray.items[start].skip;
    // With operands starting at 11 and 14 and the code ending at 16, the skips become 2 for the
    // second and 5 for the first.
    CodeArray.items[start].skip = CodeArray.count - start;
    start = before;
  }
  CodeItem& head = CodeArray.items[list];
  // param1 began at -1 and rose once per compiled operand, so -1 means none, 0 one and 2 three.
  if (head.param1 < 0) {
    if (one.any != Instruction(ExecSingleCommand).any) {
      TruncateCode(list);
      return false;
    }
    head.instruction = DoNothing;
  } else if (head.param1 == 0 && one.any) {
    head.instruction = one;
  }
  return true;
}

bool CompileCommandBlock(int32_t item) { return CompileItemList(CompileCommand, item, ExecBlock, ExecSingleCommand); }

int32_t CompileBranch(int32_t item, int32_t parameterCode) {
  int32_t start = CodeArray.count;
  int32_t slot = FindSlot(item, item + 1, parameterCode);
  // The result can be ignored: a command block without commands still leaves a DoNothing, so an
  // item exists at start to carry the size.
  if (slot >= 0) CompileCommandBlock(slot);
  else EmitInstructionBare(DoNothing);
  int32_t size = CodeArray.count - start;
  CodeArray.items[start].skip = size;
  return size;
}
