#pragma once
#include <cstdint>

#include "values/RefBlock.h"
#include "values/ValueList.h"

struct IDirectSoundBuffer;

constexpr int32_t WaveFormatPcm = 1;

struct SoundBlock {
  int32_t count;
  int32_t size;              // bytes of data, the format record of a compressed sound included
  int32_t samplesPerSecond;
  int32_t formatTag;         // 1 PCM, 0x50 MPEG layers I and II, 0x55 MPEG layer III, ...
  uint16_t channels;         // 1 or 2
  uint16_t bitsPerSample;    // 8 or 16 for PCM, 0 for MPEG
  IDirectSoundBuffer* soundBuffer;  // the player's buffer for this sound, or null
  int32_t headerLength;      // 0 for PCM, else the length of the format record at the data's start
  uint8_t* data;
};

// Audio: PCM samples (8-bit unsigned, 16-bit signed, stereo interleaved) or compressed data
// behind its format record; shared copy-on-write. Trivially constructible: an Init constructs
// it, Release ends it.
struct Sound {
  SoundBlock* block;

  void InitEmpty();
  // A loader sound: a new block with count LoaderRefBias whose data stays in the program section,
  // shared by this value. The format record's length is 0 for PCM, else 18 + the extra-byte count
  // at offset 16 of the data; data shorter than 18 bytes holds no record, so its length is 0.
  void InitFromProgram(int32_t size, int32_t samplesPerSecond, int32_t formatTag, int32_t channels,
                       int32_t bitsPerSample, const uint8_t* data);
  // At the last reference the player's buffer is stopped and released.
  void Release();
  void SetEmpty();
  void Assign(const Sound& other);
};

// Shared by every empty Sound: no data, 22050 Hz, PCM, mono, 16 bit; never freed.
extern SoundBlock EmptySoundBlock;
// The empty Sound that reads outside a SoundList give.
extern Sound EmptySound;

// Start-up: EmptySound; before any Sound is made.
void InitSoundGlobals();

using SoundList = ValueList<Sound, EmptySound>;
