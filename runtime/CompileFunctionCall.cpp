#include "runtime/Calls.h"
#include "runtime/CompilerPreamble.h"
#include "runtime/Compiler.h"
#include "runtime/CompilerTables.h"
#include "runtime/ControlFlow.h"

namespace {

// The pops of the clean-up block, in this order of stores.
constexpr FrameStore PopOrder[] = {FrameNumber, FrameText,   FrameLogic, FrameIcon,  FrameMap,
                                   FramePicture, FrameSprite, FrameSound, FrameMusic, FrameList};

// A body a call may jump to: an enabled top-level PROGRAM item, which CompileProgram gives a
// code entry.
bool IsCallableBody(int32_t body) {
  return static_cast<uint32_t>(body) < static_cast<uint32_t>(ProgramTree.count) &&
         ProgramTree.infos[body].parent < 0 && IsItemEnabled(ProgramTree.items[body]);
}

// The top-level LOCAL definition the calling item names through GLOBAL, or -1.
int32_t FindDefinition(int32_t caller) {
  if (caller < 0) return LocalTree.count > 0 ? 0 : -1;
  const ProgramItem& call = ProgramTree.items[caller];
  if (call.referenceSection != SectionGlobal ||
      static_cast<uint32_t>(call.referencedIndex) >= static_cast<uint32_t>(GlobalTree.count))
    return -1;
  const ProgramItem& function = GlobalTree.items[call.referencedIndex];
  int32_t definition = function.dataIndex;
  if (function.dataSection != SectionLocal ||
      static_cast<uint32_t>(definition) >= static_cast<uint32_t>(LocalTree.count) ||
      LocalTree.infos[definition].parent >= 0)
    return -1;
  return definition;
}

// The local offset of the definition's output variable whose code + SlotParameterBase is the
// call code, -1 when it has none.
int32_t FindOutputOffset(int32_t definition, int32_t callCode) {
  for (int32_t child = definition + 1, end = definition + LocalTree.infos[definition].subtreeSize; child < end;
       child += LocalTree.infos[child].subtreeSize) {
    if (LocalTree.items[child].elementCode != CodeOparam) continue;
    for (int32_t k = child + 1, last = child + LocalTree.infos[child].subtreeSize; k < last; ++k)
      if (LocalTree.items[k].elementCode + SlotParameterBase == callCode) return LocalTree.infos[k].localOffset;
    return -1;
  }
  return -1;
}

// The caller's argument for LOCAL item j: an enabled child that refers to it and has an operand.
int32_t FindArgument(int32_t caller, int32_t j) {
  for (int32_t child = caller + 1, end = ChildrenEnd(caller); child < end; child = NextSibling(child)) {
    const ProgramItem& argument = ProgramTree.items[child];
    if (argument.referenceSection == SectionLocal && argument.referencedIndex == j && IsItemEnabled(argument) &&
        HasChildren(ProgramTree, child))
      return child;
  }
  return -1;
}

// Each command of the block [head][command 1]...[command n] held its own size in its skip;
// it becomes the distance to the block's end.
void CloseBlock(int32_t head) {
  int32_t end = CodeArray.count;
  for (int32_t start = head + 1; start < end;) {
    int32_t size = CodeArray.items[start].skip;
    CodeArray.items[start].skip = end - start;
    start += size;
  }
}

// One push of the set-up block; it holds its own size in its skip until the block is closed.
void EmitPush(int32_t setUp, int32_t start) {
  ++CodeArray.items[setUp].param1;
  CodeArray.items[start].skip = CodeArray.count - start;
}

}  // namespace

bool CompileFunctionCall(int32_t caller, int32_t callCode) {
  if (caller >= 0 && ProgramTree.items[caller].referenceSection == SectionLocal) {
    const ProgramItem& call = ProgramTree.items[caller];
    if (callCode != CallCommandCode || static_cast<uint32_t>(call.referencedIndex) >= static_cast<uint32_t>(LocalTree.count))
      return false;
    const ProgramItem& definition = LocalTree.items[call.referencedIndex];
    if (definition.dataSection != SectionProgram || !IsCallableBody(definition.dataIndex)) return false;
    EmitInstructionP1(CallFunction, definition.dataIndex);
    return true;
  }
  int32_t definition = FindDefinition(caller);
  if (definition < 0) return false;
  const ProgramItem& header = LocalTree.items[definition];
  int32_t body = header.dataIndex;
  if (header.dataSection != SectionProgram || !IsCallableBody(body)) return false;

  if (callCode == CallCommandCode) {
    EmitInstructionP1(CallFunctionWithFrame, body);
  } else {
    const VariableKind* kind = FindVariableKind(callCode - SlotParameterBase);
    if (!kind || !HasChildren(LocalTree, definition)) return false;
    int32_t output = FindOutputOffset(definition, callCode);
    if (output < 0) return false;
    EmitInstruction(StoreInstructionTable[kind->store].call.instruction, body, output);
  }

  int32_t pushed[FrameStoreCount] = {};
  int32_t setUp = EmitInstructionP1(ExecBlock, -1);
  bool withArguments = caller >= 0 && HasChildren(ProgramTree, caller);
  for (int32_t j = definition, end = definition + LocalTree.infos[definition].subtreeSize; j < end; ++j) {
    const ProgramItem& local = LocalTree.items[j];
    const ItemInfo& info = LocalTree.infos[j];
    int32_t start = CodeArray.count;
    if (local.elementCode == CodeList) {
      EmitInstructionP1(ListInstructionSet.push.instruction, info.listIndex);
      ++CompileLocalDepth[FrameList];
      ++pushed[FrameList];
      EmitPush(setUp, start);
      continue;
    }
    if (!IsFrameValue(local, info)) continue;
    FrameStore store = FindVariableKind(local.elementCode)->store;
    const StoreInstructions& instructions = StoreInstructionTable[store];
    int32_t n = FrameValueCount(info);
    int32_t argument = n == 1 && withArguments ? FindArgument(caller, j) : -1;
    if (argument < 0 || !EmitWithOperand(ExpressionCompiler(instructions.type), argument,
                                         instructions.pushOperand.instruction)) {
      if (n != 1) EmitInstruction(instructions.pushCopies.instruction, info.dataIndex, n);
      else EmitInstructionP1(instructions.push.instruction, info.dataIndex);
    }
    CompileLocalDepth[store] += n;
    pushed[store] += n;
    EmitPush(setUp, start);
  }
  CloseBlock(setUp);

  int32_t cleanUp = EmitInstructionP1(ExecBlock, -1);
  for (FrameStore store : PopOrder) {
    if (pushed[store] == 0) continue;
    int32_t start = CodeArray.count;
    const NamedInstruction& pop =
        store == FrameList ? ListInstructionSet.pop : StoreInstructionTable[store].pop;
    EmitInstructionP1(pop.instruction, pushed[store]);
    CompileLocalDepth[store] -= pushed[store];
    EmitPush(cleanUp, start);
  }
  CloseBlock(cleanUp);
  return true;
}
