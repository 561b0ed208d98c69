#include "runtime/CompilerPreamble.h"
#include "runtime/Compiler.h"
#include "runtime/CompilerTables.h"
#include "values/Stores.h"

int32_t CompileLocalDepth[FrameStoreCount];

namespace {

enum AddressForm : int32_t { FormGlobal, FormGlobalElement, FormLocal, FormLocalElement };

struct VariableAddress {
  AddressForm form;
  int32_t param1;
  int32_t param2;
};

int32_t StoreCount(FrameStore store) {
  switch (store) {
    case FrameNumber: return NumberStore.count;
    case FrameLogic: return BoolStore.count;
    case FrameIcon: return IconStore.count;
    case FrameMap: return MapStore.count;
    case FrameMusic: return MusicStore.count;
    case FramePicture: return PictureStore.count;
    case FrameSound: return SoundStore.count;
    case FrameSprite: return SpriteStore.count;
    default: return TextStore.count;
  }
}

// An offset past the values the call being compiled has pushed; a frame too large to push
// keeps the saturated offset.
int32_t WithDepth(int32_t offset, int32_t depth) {
  int64_t sum = static_cast<int64_t>(offset) + depth;
  return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

// The GLOBAL or LOCAL item a PROGRAM item refers to; null when outside its tree.
const ItemTree* ReferencedTree(const ProgramItem& item) {
  const ItemTree* tree = item.referenceSection == SectionGlobal  ? &GlobalTree
                         : item.referenceSection == SectionLocal ? &LocalTree
                                                                 : nullptr;
  if (!tree || static_cast<uint32_t>(item.referencedIndex) >= static_cast<uint32_t>(tree->count)) return nullptr;
  return tree;
}

// The variable of `store` that the item refers to, in one of the four forms. Refused when the
// reference leaves its tree, names no variable of that store (for a sprite property: no item of
// the property's code; such an item carries its sprite's addressing), or its data index leaves
// the store. The expression side addresses locals past the frame being set up.
bool AddressVariable(int32_t item, FrameStore store, bool expressionSide, VariableAddress& out,
                     bool spriteProperty = false) {
  const ProgramItem& reference = ProgramTree.items[item];
  const ItemTree* tree = ReferencedTree(reference);
  if (!tree) return false;
  const ProgramItem& variable = tree->items[reference.referencedIndex];
  const ItemInfo& info = tree->infos[reference.referencedIndex];
  const VariableKind* kind = FindVariableKind(variable.elementCode);
  if (spriteProperty ? variable.elementCode != reference.elementCode : !kind || kind->store != store) return false;
  if (static_cast<uint32_t>(info.dataIndex) >= static_cast<uint32_t>(StoreCount(store))) return false;
  bool element = info.listIndex >= 0;
  if (tree == &GlobalTree) {
    out = {element ? FormGlobalElement : FormGlobal, info.dataIndex, element ? info.listIndex : -1};
    return true;
  }
  int32_t depth = expressionSide ? CompileLocalDepth[store] : 0;
  int32_t listDepth = expressionSide ? CompileLocalDepth[FrameList] : 0;
  out = {element ? FormLocalElement : FormLocal, WithDepth(info.localOffset, depth),
         element ? WithDepth(info.localListOffset, listDepth) : -1};
  return true;
}

// The descriptor of the list the item refers to: its ListStore index (global) or local list
// offset (local), -1 when the referenced item is in no list.
int32_t AddressList(int32_t item, bool expressionSide, bool& local) {
  const ProgramItem& reference = ProgramTree.items[item];
  const ItemTree* tree = ReferencedTree(reference);
  if (!tree) return -1;
  const ItemInfo& info = tree->infos[reference.referencedIndex];
  if (info.listIndex < 0) return -1;
  local = tree == &LocalTree;
  if (!local) return info.listIndex;
  return WithDepth(info.localListOffset, expressionSide ? CompileLocalDepth[FrameList] : 0);
}

}  // namespace

bool CompileAssignment(int32_t item) {
  FrameStore store = FindVariableKind(ProgramTree.items[item].elementCode)->store;
  VariableAddress address;
  if (!AddressVariable(item, store, false, address)) return false;
  const StoreInstructions& instructions = StoreInstructionTable[store];
  return EmitWithOperand(ExpressionCompiler(instructions.type), item, instructions.assign[address.form].instruction,
                         address.param1, address.param2);
}

bool CompileVariableRead(int32_t item, FrameStore store) {
  VariableAddress address;
  if (!AddressVariable(item, store, true, address)) return false;
  EmitInstruction(StoreInstructionTable[store].read[address.form].instruction, address.param1, address.param2);
  return true;
}

bool CompileSpritePropertySetter(int32_t item) {
  const SpritePropertyInstructions* property = FindSpriteProperty(ProgramTree.items[item].elementCode);
  VariableAddress address;
  if (!property || !AddressVariable(item, FrameSprite, false, address, true)) return false;
  return EmitWithOperand(property->result == ResultLogic ? CompileLogic : CompileNumber, item,
                         property->set[address.form].instruction, address.param1, address.param2);
}

bool CompileSpritePropertyRead(int32_t item, uint16_t result) {
  const SpritePropertyInstructions* property = FindSpriteProperty(ProgramTree.items[item].elementCode);
  VariableAddress address;
  if (!property || property->result != result || !AddressVariable(item, FrameSprite, true, address, true))
    return false;
  EmitInstruction(property->read[address.form].instruction, address.param1, address.param2);
  return true;
}

bool CompileListSetter(int32_t item) {
  bool local = false;
  int32_t list = AddressList(item, false, local);
  if (list < 0) return false;
  const NamedInstruction* forms = ProgramTree.items[item].elementCode == CodeListIndex ? ListInstructionSet.setIndex
                                                                                       : ListInstructionSet.setStep;
  return EmitWithNumberOperand(item, forms[local].instruction, 0, list);
}

bool CompileListRead(int32_t item) {
  bool local = false;
  int32_t list = AddressList(item, true, local);
  if (list < 0) return false;
  const NamedInstruction* forms = ProgramTree.items[item].elementCode == CodeListIndex ? ListInstructionSet.readIndex
                                                                                       : ListInstructionSet.readStep;
  EmitInstruction(forms[local].instruction, 0, list);
  return true;
}

bool CompileListSize(int32_t item) {
  const ProgramItem& reference = ProgramTree.items[item];
  const ItemTree* tree = ReferencedTree(reference);
  if (!tree || tree->infos[reference.referencedIndex].listIndex < 0) return false;
  EmitNumberConstant(ListStore.Get(tree->infos[reference.referencedIndex].listIndex).size);
  return true;
}
