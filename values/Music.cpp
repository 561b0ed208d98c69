/*
 * Makes, shares and ends the reference-counted blocks behind Music values, with one static block
 * for the empty ones.
 */
#include "values/Music.h"

#include "values/Memory.h"

namespace {

uint8_t EmptyMusicData;

}  // namespace

MusicBlock EmptyMusicBlock = {1, 0, 0, &EmptyMusicData};
Music EmptyMusic;

void InitMusicGlobals() { EmptyMusic.InitEmpty(); }

void Music::InitEmpty() { ShareBlock(*this, &EmptyMusicBlock); }

void Music::InitFromProgram(int32_t size, const uint8_t* data) {
  auto* loaded = static_cast<MusicBlock*>(AllocMemory(sizeof(MusicBlock)));
  *loaded = {LoaderRefBias, size, 0, const_cast<uint8_t*>(data)};  // never written
  ShareBlock(*this, loaded);
}

void Music::Release() {
  MusicBlock* own = block;
  if (--own->count != 0) return;
  // The image goes first, because its pointer is read from the block that the next line frees.
  FreeMemory(own->data);
  FreeMemory(own);
}

void Music::SetEmpty() {
  Release();
  InitEmpty();
}

void Music::Assign(const Music& other) { AssignValue(*this, other); }
