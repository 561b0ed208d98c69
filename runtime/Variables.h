#pragma once
#include <cstdint>

#include "runtime/Code.h"

// Instructions of variables: call frames, assignments, reads, and list index and step.
//
// Addressing forms, S the variable's store:
//   global          S[param1]
//   global element  S[param1 + i], i = current index of ListStore[param2]
//   local           S[S.count - param1]
//   local element   S[S.count - param1 + i], i = current index of ListStore[ListStore.count - param2]
// The target is fixed before the operand runs; an element form then advances the list's index by
// its step, modulo the size.

// The target of a variable instruction in one of the four forms, read from the running
// instruction's params: the store index, and for an element the list descriptor and the index
// it was read with (list -1: no list). AdvanceList then moves that list's index by its step.
struct VariableTarget {
  int32_t index;
  int32_t list;
  int32_t listIndex;
};
using VariableAddressing = VariableTarget (*)(int32_t storeCount);
VariableTarget GlobalTarget(int32_t storeCount);
VariableTarget GlobalElementTarget(int32_t storeCount);
VariableTarget LocalTarget(int32_t storeCount);
VariableTarget LocalElementTarget(int32_t storeCount);
void AdvanceList(const VariableTarget& target);

// Frame set-up and clean-up, one set per store: push a copy of item param1, push param2 copies
// of it (a local list), push the value of the following operand, pop the last param1 items.
void PushLocalNumber();
void PushLocalNumberCopies();
void PushLocalNumberFromOperand();
void PopLocalNumbers();
void PushLocalLogic();
void PushLocalLogicCopies();
void PushLocalLogicFromOperand();
void PopLocalLogics();
void PushLocalText();
void PushLocalTextCopies();
void PushLocalTextFromOperand();
void PopLocalTexts();
void PushLocalIcon();
void PushLocalIconCopies();
void PushLocalIconFromOperand();
void PopLocalIcons();
void PushLocalPicture();
void PushLocalPictureCopies();
void PushLocalPictureFromOperand();
void PopLocalPictures();
void PushLocalSound();
void PushLocalSoundCopies();
void PushLocalSoundFromOperand();
void PopLocalSounds();
void PushLocalMusic();
void PushLocalMusicCopies();
void PushLocalMusicFromOperand();
void PopLocalMusics();
void PushLocalMap();
void PushLocalMapCopies();
void PushLocalMapFromOperand();
void PopLocalMaps();
void PushLocalSprite();
void PushLocalSpriteCopies();
void PushLocalSpriteFromOperand();
void PopLocalSprites();
// ListStore: push a copy of descriptor param1; pop the last param1 descriptors.
void PushLocalList();
void PopLocalLists();

// Assignments: the item's operand of the variable's type is stored at the target.
void AssignGlobalNumber();
void AssignGlobalNumberElement();
void AssignLocalNumber();
void AssignLocalNumberElement();
void AssignGlobalLogic();
void AssignGlobalLogicElement();
void AssignLocalLogic();
void AssignLocalLogicElement();
void AssignGlobalText();
void AssignGlobalTextElement();
void AssignLocalText();
void AssignLocalTextElement();
void AssignGlobalIcon();
void AssignGlobalIconElement();
void AssignLocalIcon();
void AssignLocalIconElement();
void AssignGlobalPicture();
void AssignGlobalPictureElement();
void AssignLocalPicture();
void AssignLocalPictureElement();
void AssignGlobalSound();
void AssignGlobalSoundElement();
void AssignLocalSound();
void AssignLocalSoundElement();
void AssignGlobalMusic();
void AssignGlobalMusicElement();
void AssignLocalMusic();
void AssignLocalMusicElement();
void AssignGlobalMap();
void AssignGlobalMapElement();
void AssignLocalMap();
void AssignLocalMapElement();
void AssignGlobalSprite();
void AssignGlobalSpriteElement();
void AssignLocalSprite();
void AssignLocalSpriteElement();

// Reads of variables, in the same four forms.
double ReadGlobalNumber();
double ReadGlobalNumberElement();
double ReadLocalNumber();
double ReadLocalNumberElement();
uint8_t ReadGlobalLogic();
uint8_t ReadGlobalLogicElement();
uint8_t ReadLocalLogic();
uint8_t ReadLocalLogicElement();
void ReadGlobalText(Text& out);
void ReadGlobalTextElement(Text& out);
void ReadLocalText(Text& out);
void ReadLocalTextElement(Text& out);
void ReadGlobalIcon(Icon& out);
void ReadGlobalIconElement(Icon& out);
void ReadLocalIcon(Icon& out);
void ReadLocalIconElement(Icon& out);
void ReadGlobalPicture(Picture& out);
void ReadGlobalPictureElement(Picture& out);
void ReadLocalPicture(Picture& out);
void ReadLocalPictureElement(Picture& out);
void ReadGlobalSound(Sound& out);
void ReadGlobalSoundElement(Sound& out);
void ReadLocalSound(Sound& out);
void ReadLocalSoundElement(Sound& out);
void ReadGlobalMusic(Music& out);
void ReadGlobalMusicElement(Music& out);
void ReadLocalMusic(Music& out);
void ReadLocalMusicElement(Music& out);
void ReadGlobalMap(Map& out);
void ReadGlobalMapElement(Map& out);
void ReadLocalMap(Map& out);
void ReadLocalMapElement(Map& out);
void ReadGlobalSprite(Sprite& out);
void ReadGlobalSpriteElement(Sprite& out);
void ReadLocalSprite(Sprite& out);
void ReadLocalSpriteElement(Sprite& out);

// `list_index` and `list_auto`, param2 = the list's descriptor (global) or its local list offset
// (local). The setters take a number operand through EvalInt: an index is reduced into
// 0..size - 1, a step into -(size - 1)..size - 1, both modulo the size.
void SetGlobalListIndex();
void SetLocalListIndex();
void SetGlobalListStep();
void SetLocalListStep();
double ReadGlobalListIndex();
double ReadLocalListIndex();
double ReadGlobalListStep();
double ReadLocalListStep();
