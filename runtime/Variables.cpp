#include "runtime/Variables.h"

#include "runtime/Operands.h"
#include "runtime/OutValues.h"
#include "screen/SpriteMotion.h"
#include "values/Stores.h"

namespace {

// A variable's store index, and for an element the list descriptor and the current index it
// was read with (list -1: no list).
struct Target {
  int32_t index;
  int32_t list;
  int32_t listIndex;
};

using Addressing = Target (*)(int32_t storeCount);

int32_t CurrentIndexOf(int32_t list) { return ListStore.Get(list).currentIndex; }

Target Global(int32_t) { return {CurrentParam1(), -1, 0}; }

Target Local(int32_t storeCount) { return {storeCount - CurrentParam1(), -1, 0}; }

Target GlobalElement(int32_t) {
  int32_t list = CurrentParam2();
  int32_t i = CurrentIndexOf(list);
  return {CurrentParam1() + i, list, i};
}

Target LocalElement(int32_t storeCount) {
  int32_t list = ListStore.count - CurrentParam2();
  int32_t i = CurrentIndexOf(list);
  return {storeCount - CurrentParam1() + i, list, i};
}

// n reduced into 0..size - 1.
int32_t WrapIndex(int64_t n, int32_t size) {
  int64_t r = n % size;
  return static_cast<int32_t>(r < 0 ? r + size : r);
}

// An element access moves its list's index by the step, from the index the access used.
void Advance(const Target& target) {
  if (target.list < 0 || !ListStore.Contains(target.list)) return;
  ListDescriptor& descriptor = ListStore.items[target.list];
  if (descriptor.step != 0)
    descriptor.currentIndex = WrapIndex(static_cast<int64_t>(target.listIndex) + descriptor.step, descriptor.size);
}

template <class List, List& Store>
void PushCopy() {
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

template <Addressing Address>
void AssignNumberAt() {
  Target target = Address(NumberStore.count);
  double value = RunNumber();
  if (NumberStore.Contains(target.index)) NumberStore.items[target.index] = value;
  Advance(target);
}

template <Addressing Address>
void AssignLogicAt() {
  Target target = Address(BoolStore.count);
  uint8_t value = RunLogic();
  if (BoolStore.Contains(target.index)) BoolStore.items[target.index] = value;
  Advance(target);
}

template <class V, class List, List& Store, Addressing Address>
void AssignValueAt() {
  Target target = Address(Store.count);
  {
    OperandValue<V> value;
    Store.SetItem(target.index, value.value);
  }
  Advance(target);
}

template <Addressing Address>
void AssignSpriteAt() {
  Target target = Address(SpriteStore.count);
  {
    OperandValue<Sprite> value;
    SetSpriteDefinition(target.index, value.value);
  }
  Advance(target);
}

template <Addressing Address>
double ReadNumberAt() {
  Target target = Address(NumberStore.count);
  double value = NumberStore.Get(target.index);
  Advance(target);
  return value;
}

template <Addressing Address>
uint8_t ReadLogicAt() {
  Target target = Address(BoolStore.count);
  uint8_t value = BoolStore.Get(target.index);
  Advance(target);
  return value;
}

template <class V, class List, List& Store, Addressing Address>
void ReadValueAt(V& out) {
  Target target = Address(Store.count);
  AssignValue(out, *Store.Get(target.index));
  Advance(target);
}

template <Addressing Address>
void ReadSpriteAt(Sprite& out) {
  Target target = Address(SpriteStore.count);
  if (SpriteStore.Contains(target.index)) AssignValue(out, SpriteStore.items[target.index]);
  Advance(target);
}

int32_t GlobalList() { return CurrentParam2(); }
int32_t LocalList() { return ListStore.count - CurrentParam2(); }

void SetListIndex(int32_t list) {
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
  descriptor.step = static_cast<int32_t>(static_cast<int64_t>(n) % descriptor.size);
}

}  // namespace

#define VALUE_STORE_INSTRUCTIONS(Name, V, List, Store, PopName)                            \
  void PushLocal##Name() { PushCopy<List, Store>(); }                                      \
  void PushLocal##Name##Copies() { PushCopies<List, Store>(); }                            \
  void PushLocal##Name##FromOperand() { PushValueOperand<V, List, Store>(); }              \
  void PopName() { Pop<List, Store>(); }                                                   \
  void AssignGlobal##Name() { AssignValueAt<V, List, Store, Global>(); }                   \
  void AssignGlobal##Name##Element() { AssignValueAt<V, List, Store, GlobalElement>(); }   \
  void AssignLocal##Name() { AssignValueAt<V, List, Store, Local>(); }                     \
  void AssignLocal##Name##Element() { AssignValueAt<V, List, Store, LocalElement>(); }     \
  void ReadGlobal##Name(V& out) { ReadValueAt<V, List, Store, Global>(out); }              \
  void ReadGlobal##Name##Element(V& out) { ReadValueAt<V, List, Store, GlobalElement>(out); } \
  void ReadLocal##Name(V& out) { ReadValueAt<V, List, Store, Local>(out); }                \
  void ReadLocal##Name##Element(V& out) { ReadValueAt<V, List, Store, LocalElement>(out); }

VALUE_STORE_INSTRUCTIONS(Text, Text, TextList, TextStore, PopLocalTexts)
VALUE_STORE_INSTRUCTIONS(Icon, Icon, IconList, IconStore, PopLocalIcons)
VALUE_STORE_INSTRUCTIONS(Picture, Picture, PictureList, PictureStore, PopLocalPictures)
VALUE_STORE_INSTRUCTIONS(Sound, Sound, SoundList, SoundStore, PopLocalSounds)
VALUE_STORE_INSTRUCTIONS(Music, Music, MusicList, MusicStore, PopLocalMusics)
VALUE_STORE_INSTRUCTIONS(Map, Map, MapList, MapStore, PopLocalMaps)
#undef VALUE_STORE_INSTRUCTIONS

void PushLocalNumber() { PushCopy<NumberList, NumberStore>(); }
void PushLocalNumberCopies() { PushCopies<NumberList, NumberStore>(); }
void PushLocalNumberFromOperand() { NumberStore.Push(RunNumber()); }
void PopLocalNumbers() { Pop<NumberList, NumberStore>(); }
void AssignGlobalNumber() { AssignNumberAt<Global>(); }
void AssignGlobalNumberElement() { AssignNumberAt<GlobalElement>(); }
void AssignLocalNumber() { AssignNumberAt<Local>(); }
void AssignLocalNumberElement() { AssignNumberAt<LocalElement>(); }
double ReadGlobalNumber() { return ReadNumberAt<Global>(); }
double ReadGlobalNumberElement() { return ReadNumberAt<GlobalElement>(); }
double ReadLocalNumber() { return ReadNumberAt<Local>(); }
double ReadLocalNumberElement() { return ReadNumberAt<LocalElement>(); }

void PushLocalLogic() { PushCopy<BoolList, BoolStore>(); }
void PushLocalLogicCopies() { PushCopies<BoolList, BoolStore>(); }
void PushLocalLogicFromOperand() { BoolStore.Push(RunLogic()); }
void PopLocalLogics() { Pop<BoolList, BoolStore>(); }
void AssignGlobalLogic() { AssignLogicAt<Global>(); }
void AssignGlobalLogicElement() { AssignLogicAt<GlobalElement>(); }
void AssignLocalLogic() { AssignLogicAt<Local>(); }
void AssignLocalLogicElement() { AssignLogicAt<LocalElement>(); }
uint8_t ReadGlobalLogic() { return ReadLogicAt<Global>(); }
uint8_t ReadGlobalLogicElement() { return ReadLogicAt<GlobalElement>(); }
uint8_t ReadLocalLogic() { return ReadLogicAt<Local>(); }
uint8_t ReadLocalLogicElement() { return ReadLogicAt<LocalElement>(); }

void PushLocalSprite() { PushCopy<SpriteList, SpriteStore>(); }
void PushLocalSpriteCopies() { PushCopies<SpriteList, SpriteStore>(); }
void PushLocalSpriteFromOperand() {
  OperandValue<Sprite> value;
  SpriteStore.AddSharingBlock(value.value);
}
void PopLocalSprites() { Pop<SpriteList, SpriteStore>(); }
void AssignGlobalSprite() { AssignSpriteAt<Global>(); }
void AssignGlobalSpriteElement() { AssignSpriteAt<GlobalElement>(); }
void AssignLocalSprite() { AssignSpriteAt<Local>(); }
void AssignLocalSpriteElement() { AssignSpriteAt<LocalElement>(); }
void ReadGlobalSprite(Sprite& out) { ReadSpriteAt<Global>(out); }
void ReadGlobalSpriteElement(Sprite& out) { ReadSpriteAt<GlobalElement>(out); }
void ReadLocalSprite(Sprite& out) { ReadSpriteAt<Local>(out); }
void ReadLocalSpriteElement(Sprite& out) { ReadSpriteAt<LocalElement>(out); }

void PushLocalList() { PushCopy<ListDescriptorList, ListStore>(); }
void PopLocalLists() { Pop<ListDescriptorList, ListStore>(); }

void SetGlobalListIndex() { SetListIndex(GlobalList()); }
void SetLocalListIndex() { SetListIndex(LocalList()); }
void SetGlobalListStep() { SetListStep(GlobalList()); }
void SetLocalListStep() { SetListStep(LocalList()); }
double ReadGlobalListIndex() { return ListStore.Get(GlobalList()).currentIndex; }
double ReadLocalListIndex() { return ListStore.Get(LocalList()).currentIndex; }
double ReadGlobalListStep() { return ListStore.Get(GlobalList()).step; }
double ReadLocalListStep() { return ListStore.Get(LocalList()).step; }
