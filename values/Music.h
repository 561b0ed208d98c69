#pragma once
#include <cstdint>

#include "values/RefBlock.h"
#include "values/ValueList.h"

struct MusicBlock {
  int32_t count;
  int32_t size;      // bytes of the file image
  int32_t reserved;  // 0, not read
  uint8_t* data;     // a standard or RIFF MIDI file image, byte for byte
};

// A MIDI file image, shared copy-on-write. Trivially constructible: an Init constructs it,
// Release ends it.
struct Music {
  MusicBlock* block;

  void InitEmpty();
  // A loader music: a new block with count LoaderRefBias whose image stays in the program
  // section, shared by this value.
  void InitFromProgram(int32_t size, const uint8_t* data);
  void Release();
  void SetEmpty();
  void Assign(const Music& other);
};

// Shared by every empty Music; never freed, its count only counts.
extern MusicBlock EmptyMusicBlock;
// The empty Music that reads outside a MusicList give.
extern Music EmptyMusic;

// Start-up: EmptyMusic; before any Music is made.
void InitMusicGlobals();

using MusicList = ValueList<Music, EmptyMusic>;
