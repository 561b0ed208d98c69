/*
 * Maps a variable's element code to its call-frame store and to the function that appends copies
 * there. A linear search over a small constant table finds the row.
 */
#include "runtime/VariableCodes.h"

#include "values/Stores.h"

// The stores are objects of different types; these wrappers give them one signature that the table
// can point to.
static int32_t AddNumberCopies(int32_t i, int32_t n) { return NumberStore.AddCopiesOf(i, n); }
static int32_t AddLogicCopies(int32_t i, int32_t n) { return BoolStore.AddCopiesOf(i, n); }
static int32_t AddTextCopies(int32_t i, int32_t n) { return TextStore.AddCopiesOf(i, n); }
static int32_t AddIconCopies(int32_t i, int32_t n) { return IconStore.AddCopiesOf(i, n); }
static int32_t AddMapCopies(int32_t i, int32_t n) { return MapStore.AddCopiesOf(i, n); }
static int32_t AddPictureCopies(int32_t i, int32_t n) { return PictureStore.AddCopiesOf(i, n); }
static int32_t AddSoundCopies(int32_t i, int32_t n) { return SoundStore.AddCopiesOf(i, n); }
static int32_t AddMusicCopies(int32_t i, int32_t n) { return MusicStore.AddCopiesOf(i, n); }
static int32_t AddSpriteCopies(int32_t i, int32_t n) { return SpriteStore.AddCopiesOf(i, n); }

// CodePicture belongs to the icon store and CodeBackground to the picture store. No row names
// FrameList, so lists are not found here.
static const VariableKind VariableKinds[] = {
    {CodeReal, FrameNumber, AddNumberCopies},
    {CodePicture, FrameIcon, AddIconCopies},
    {CodeSound, FrameSound, AddSoundCopies},
    {CodeMusic, FrameMusic, AddMusicCopies},
    {CodeMap, FrameMap, AddMapCopies},
    {CodeSprite, FrameSprite, AddSpriteCopies},
    {CodeText, FrameText, AddTextCopies},
    {CodeLogic, FrameLogic, AddLogicCopies},
    {CodeBackground, FramePicture, AddPictureCopies},
};

const VariableKind* FindVariableKind(int32_t code) {
  // Bound by reference, so the returned pointer is to the static row and stays valid.
  for (const VariableKind& kind : VariableKinds)
    if (kind.code == code) return &kind;
  return nullptr;
}
