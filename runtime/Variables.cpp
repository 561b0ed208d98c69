/*
 * Carries out the instructions that push, pop, assign and read variables in the typed stores.
 * Globals are addressed by index, locals by their distance back from the end of the store, so the
 * entries pushed last form the current frame. One template per operation is combined with an
 * addressing function that yields a VariableTarget. For a list element the target also names the
 * list, and AdvanceList moves that list's current index once the access is done.
 */
#include "runtime/Variables.h"

#include "runtime/Operands.h"
#include "runtime/OutValues.h"
#include "screen/MainMap.h"
#include "screen/SpriteMotion.h"
#include "values/Stores.h"

namespace {

int32_t CurrentIndexOf(int32_t list) { return ListStore.Get(list).currentIndex; }

// n reduced into 0..size - 1.
int32_t WrapIndex(int64_t n, int32_t size) {
  // The remainder takes the sign of n, so negative results are lifted: -1 with size 5 gives 4. The
  // size must not be 0.
  int64_t r = n % size;
  return static_cast<int32_t>(r < 0 ? r + size : r);
}

}  // namespace

// List -1 marks a plain variable, which AdvanceList leaves alone.
VariableTarget GlobalTarget(int32_t) { return {CurrentParam1(), -1, 0}; }

// With 10 entries and parameter 3 the target is index 7; parameter 1 is the newest entry.
VariableTarget LocalTarget(int32_t storeCount) { return {storeCount - CurrentParam1(), -1, 0}; }

VariableTarget GlobalElementTarget(int32_t) {
  int32_t list = CurrentParam2();
  int32_t i = CurrentIndexOf(list);
  // The first parameter is where the list's elements start in the value store: start 20 and
  // current index 3 give entry 23.
  return {CurrentParam1() + i, list, i};
}

VariableTarget LocalElementTarget(int32_t storeCount) {
  // The list and its elements lie in different stores, so each distance is taken from its own
  // store's count.
  int32_t list = ListStore.count - CurrentParam2();
  int32_t i = CurrentIndexOf(list);
  // With 30 entries, parameter 8 and current index 2 the target is 30 - 8 + 2 = 24.
  return {storeCount - CurrentParam1() + i, list, i};
}

void AdvanceList(const VariableTarget& target) {
  // Tested at this point because an assignment runs its operand between finding the target and
  // advancing.
  if (target.list < 0 || !ListStore.Contains(target.list)) return;
  ListDescriptor& descriptor = ListStore.items[target.list];
  // Counts from the index that was accessed, not from the current one, which the operand may have
  // moved meanwhile. Size 5, index 4 and step 2 give 6, wrapped to 1. The sum is formed in 64 bits
  // so that a large step cannot overflow it.
  if (descriptor.step != 0)
    descriptor.currentIndex = WrapIndex(static_cast<int64_t>(target.listIndex) + descriptor.step, descriptor.size);
}

namespace {

template <class List, List& Store>
void PushCopy() {
  // The new local starts as a copy of an entry of the same store, named by its index there and not
  // by a distance from the end.
  Store.AddCopyOf(CurrentParam1());
}

template <class List, List& Store>
void PushCopies() {
  Store.AddCopiesOf(CurrentParam1(), CurrentParam2());
}

template <class List, List& Store>
void Pop() {
  Store.DropLast(CurrentParam1());
}

template <class V, class List, List& Store>
void PushValueOperand() {
  OperandValue<V> value;
  Store.AddShared(value.value);
}

template <VariableAddressing Address>
void AssignNumberAt() {
  // Found before the operand runs: the operand may read an element of the same list and so advance
  // it, which must not change where the value goes.
  VariableTarget target = Address(NumberStore.count);
  double value = RunNumber();
  // An index outside the store drops the value, yet the operand has run and the list still moves
  // on.
  if (NumberStore.Contains(target.index)) NumberStore.items[target.index] = value;
  AdvanceList(target);
}

template <VariableAddressing Address>
void AssignLogicAt() {
  VariableTarget target = Address(BoolStore.count);
  uint8_t value = RunLogic();
  if (BoolStore.Contains(target.index)) BoolStore.items[target.index] = value;
  AdvanceList(target);
}

template <class V, class List, List& Store, VariableAddressing Address>
void AssignValueAt() {
  VariableTarget target = Address(Store.count);
  {
    OperandValue<V> value;
    Store.SetItem(target.index, value.value);
  }
  AdvanceList(target);
}

template <VariableAddressing Address>
void AssignSpriteAt() {
  // Sprites need a template of their own because they are assigned through SetSpriteDefinition
  // instead of the store's SetItem.
  VariableTarget target = Address(SpriteStore.count);
  {
    OperandValue<Sprite> value;
    SetSpriteDefinition(target.index, value.value);
  }
  AdvanceList(target);
}

template <VariableAddressing Address>
double ReadNumberAt() {
  VariableTarget target = Address(NumberStore.count);
  double value = NumberStore.Get(target.index);
  // The value is taken first, so a read gives the element at the old index. With 3 elements, index
  // 0 and step 1, successive reads give elements 0, 1, 2 and 0 again.
  AdvanceList(target);
  return value;
}

template <VariableAddressing Address>
uint8_t ReadLogicAt() {
  VariableTarget target = Address(BoolStore.count);
  uint8_t value = BoolStore.Get(target.index);
  AdvanceList(target);
  return value;
}

template <class V, class List, List& Store, VariableAddressing Address>
void ReadValueAt(V& out) {
  VariableTarget target = Address(Store.count);
  AssignValue(out, *Store.Get(target.index));
  AdvanceList(target);
}

template <VariableAddressing Address>
void ReadSpriteAt(Sprite& out) {
  VariableTarget target = Address(SpriteStore.count);
  // An index outside the store leaves `out` as the caller passed it, whereas ReadValueAt assigns
  // in each case.
  if (SpriteStore.Contains(target.index)) AssignValue(out, SpriteStore.items[target.index]);
  AdvanceList(target);
}

// These use the same second parameter as the element targets, so both ways reach the same
// descriptor.
int32_t GlobalList() { return CurrentParam2(); }
int32_t LocalList() { return ListStore.count - CurrentParam2(); }

void SetListIndex(int32_t list) {
  // Evaluated before the list is tested, so the operand runs even when the list does not exist.
  // The list's own index was fixed by the caller before that.
  int32_t n = EvalInt();
  if (!ListStore.Contains(list)) return;
  ListDescriptor& descriptor = ListStore.items[list];
  descriptor.currentIndex = WrapIndex(n, descriptor.size);
}

// A step keeps its sign: it is reduced into -(size - 1)..size - 1.
void SetListStep(int32_t list) {
  int32_t n = EvalInt();
  if (!ListStore.Contains(list)) return;
  ListDescriptor& descriptor = ListStore.items[list];
  // With size 5, -7 becomes -2 and 5 becomes 0, which makes the list stand still. The sign
  // survives because AdvanceList wraps the sum, not the step.
  descriptor.step = static_cast<int32_t>(static_cast<int64_t>(n) % descriptor.size);
}

}  // namespace

// Generates the twelve instructions of one kind. The pop and the plain global assignment get their
// names as arguments: pops use a plural, and for maps the name AssignGlobalMap has to stay free
// for the handwritten function that treats map 0 apart.
#define VALUE_STORE_INSTRUCTIONS(Name, V, List, Store, PopName, AssignGlobalName)          \
  void PushLocal##Name() { PushCopy<List, Store>(); }                                      \
  void PushLocal##Name##Copies() { PushCopies<List, Store>(); }                            \
  void PushLocal##Name##FromOperand() { PushValueOperand<V, List, Store>(); }              \
  void PopName() { Pop<List, Store>(); }                                                   \
  void AssignGlobalName() { AssignValueAt<V, List, Store, GlobalTarget>(); }                     \
  void AssignGlobal##Name##Element() { AssignValueAt<V, List, Store, GlobalElementTarget>(); }   \
  void AssignLocal##Name() { AssignValueAt<V, List, Store, LocalTarget>(); }                     \
  void AssignLocal##Name##Element() { AssignValueAt<V, List, Store, LocalElementTarget>(); }     \
  void ReadGlobal##Name(V& out) { ReadValueAt<V, List, Store, GlobalTarget>(out); }              \
  void ReadGlobal##Name##Element(V& out) { ReadValueAt<V, List, Store, GlobalElementTarget>(out); } \
  void ReadLocal##Name(V& out) { ReadValueAt<V, List, Store, LocalTarget>(out); }                \
  void ReadLocal##Name##Element(V& out) { ReadValueAt<V, List, Store, LocalElementTarget>(out); }

VALUE_STORE_INSTRUCTIONS(Text, Text, TextList, TextStore, PopLocalTexts, AssignGlobalText)
VALUE_STORE_INSTRUCTIONS(Icon, Icon, IconList, IconStore, PopLocalIcons, AssignGlobalIcon)
VALUE_STORE_INSTRUCTIONS(Picture, Picture, PictureList, PictureStore, PopLocalPictures, AssignGlobalPicture)
VALUE_STORE_INSTRUCTIONS(Sound, Sound, SoundList, SoundStore, PopLocalSounds, AssignGlobalSound)
VALUE_STORE_INSTRUCTIONS(Music, Music, MusicList, MusicStore, PopLocalMusics, AssignGlobalMusic)
VALUE_STORE_INSTRUCTIONS(Map, Map, MapList, MapStore, PopLocalMaps, AssignGlobalOtherMap)
#undef VALUE_STORE_INSTRUCTIONS

// Map 0 is the main map: the screen follows it. Every other global map is a plain assignment.
void AssignGlobalMap() {
  // Decided before the operand is touched, since AssignGlobalOtherMap evaluates it itself and it
  // must run only once.
  if (CurrentParam1() != 0) return AssignGlobalOtherMap();
  OperandValue<Map> value;
  SetMainMap(value.value);
}

// Numbers and logic values are returned directly instead of through an out parameter, so the
// macro's signatures do not fit and their instructions are written out.
void PushLocalNumber() { PushCopy<NumberList, NumberStore>(); }
void PushLocalNumberCopies() { PushCopies<NumberList, NumberStore>(); }
void PushLocalNumberFromOperand() { NumberStore.Push(RunNumber()); }
void PopLocalNumbers() { Pop<NumberList, NumberStore>(); }
void AssignGlobalNumber() { AssignNumberAt<GlobalTarget>(); }
void AssignGlobalNumberElement() { AssignNumberAt<GlobalElementTarget>(); }
void AssignLocalNumber() { AssignNumberAt<LocalTarget>(); }
void AssignLocalNumberElement() { AssignNumberAt<LocalElementTarget>(); }
double ReadGlobalNumber() { return ReadNumberAt<GlobalTarget>(); }
double ReadGlobalNumberElement() { return ReadNumberAt<GlobalElementTarget>(); }
double ReadLocalNumber() { return ReadNumberAt<LocalTarget>(); }
double ReadLocalNumberElement() { return ReadNumberAt<LocalElementTarget>(); }

void PushLocalLogic() { PushCopy<BoolList, BoolStore>(); }
void PushLocalLogicCopies() { PushCopies<BoolList, BoolStore>(); }
void PushLocalLogicFromOperand() { BoolStore.Push(RunLogic()); }
void PopLocalLogics() { Pop<BoolList, BoolStore>(); }
void AssignGlobalLogic() { AssignLogicAt<GlobalTarget>(); }
void AssignGlobalLogicElement() { AssignLogicAt<GlobalElementTarget>(); }
void AssignLocalLogic() { AssignLogicAt<LocalTarget>(); }
void AssignLocalLogicElement() { AssignLogicAt<LocalElementTarget>(); }
uint8_t ReadGlobalLogic() { return ReadLogicAt<GlobalTarget>(); }
uint8_t ReadGlobalLogicElement() { return ReadLogicAt<GlobalElementTarget>(); }
uint8_t ReadLocalLogic() { return ReadLogicAt<LocalTarget>(); }
uint8_t ReadLocalLogicElement() { return ReadLogicAt<LocalElementTarget>(); }

void PushLocalSprite() { PushCopy<SpriteList, SpriteStore>(); }
void PushLocalSpriteCopies() { PushCopies<SpriteList, SpriteStore>(); }
// Differs from PushValueOperand in the call that adds the entry: AddSharingBlock instead of
// AddShared.
void PushLocalSpriteFromOperand() {
  OperandValue<Sprite> value;
  SpriteStore.AddSharingBlock(value.value);
}
// The released sprites leave the screen's lists first.
void PopLocalSprites() {
  // Formed in 64 bits and then clamped to 0..count: of 5 sprites, popping 2 releases from index 3,
  // and popping 9 gives -4 and so releases from 0.
  const int64_t first = static_cast<int64_t>(SpriteStore.count) - CurrentParam1();
  ReleaseSpriteVariables(first > SpriteStore.count ? SpriteStore.count : first < 0 ? 0 : static_cast<int32_t>(first));
  Pop<SpriteList, SpriteStore>();
}
void AssignGlobalSprite() { AssignSpriteAt<GlobalTarget>(); }
void AssignGlobalSpriteElement() { AssignSpriteAt<GlobalElementTarget>(); }
void AssignLocalSprite() { AssignSpriteAt<LocalTarget>(); }
void AssignLocalSpriteElement() { AssignSpriteAt<LocalElementTarget>(); }
void ReadGlobalSprite(Sprite& out) { ReadSpriteAt<GlobalTarget>(out); }
void ReadGlobalSpriteElement(Sprite& out) { ReadSpriteAt<GlobalElementTarget>(out); }
void ReadLocalSprite(Sprite& out) { ReadSpriteAt<LocalTarget>(out); }
void ReadLocalSpriteElement(Sprite& out) { ReadSpriteAt<LocalElementTarget>(out); }

// Only the descriptor is pushed or popped here; the elements lie in the store of their kind and
// have instructions of their own.
void PushLocalList() { PushCopy<ListDescriptorList, ListStore>(); }
void PopLocalLists() { Pop<ListDescriptorList, ListStore>(); }

void SetGlobalListIndex() { SetListIndex(GlobalList()); }
void SetLocalListIndex() { SetListIndex(LocalList()); }
void SetGlobalListStep() { SetListStep(GlobalList()); }
void SetLocalListStep() { SetListStep(LocalList()); }
// Reading the index or step this way does not advance the list, unlike reading an element.
double ReadGlobalListIndex() { return ListStore.Get(GlobalList()).currentIndex; }
double ReadLocalListIndex() { return ListStore.Get(LocalList()).currentIndex; }
double ReadGlobalListStep() { return ListStore.Get(GlobalList()).step; }
double ReadLocalListStep() { return ListStore.Get(LocalList()).step; }
