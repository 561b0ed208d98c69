/*
 * Keeps audio in counted blocks that several Sounds may share, so copying a Sound moves no
 * samples. InitSoundGlobals has to run first, because it gives EmptySound its block. A Sound then
 * starts with InitEmpty or InitFromProgram, may be pointed at another block by SetEmpty or Assign,
 * and ends with Release.
 */
#include "values/Sound.h"

#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

#include <cstring>

#include "values/Memory.h"

namespace {

uint8_t EmptySoundData;

// A WAVEFORMATEX without its extra bytes; its extra-byte count is the 16-bit word at offset 16.
constexpr int32_t WaveFormatHeadSize = 18;

}  // namespace

// The starting count of 1 belongs to no Sound, so matched releases never bring it to 0 and this
// static block never reaches FreeMemory.
SoundBlock EmptySoundBlock = {1, 0, 22050, WaveFormatPcm, 1, 16, nullptr, 0, &EmptySoundData};
Sound EmptySound;

void InitSoundGlobals() { EmptySound.InitEmpty(); }

void Sound::InitEmpty() { ShareBlock(*this, &EmptySoundBlock); }

void Sound::InitFromProgram(int32_t size, int32_t samplesPerSecond, int32_t formatTag, int32_t channels,
                            int32_t bitsPerSample, const uint8_t* data) {
  int32_t headerLength = 0;
  // With 12 extra bytes the record is 18 + 12 = 30 bytes long.
  if (formatTag != WaveFormatPcm && size >= WaveFormatHeadSize) {
    uint16_t extraBytes;
    std::memcpy(&extraBytes, data + 16, sizeof extraBytes);
    headerLength = WaveFormatHeadSize + extraBytes;
  }
  auto* loaded = static_cast<SoundBlock*>(AllocMemory(sizeof(SoundBlock)));
  *loaded = {LoaderRefBias,
             size,
             samplesPerSecond,
             formatTag,
             static_cast<uint16_t>(channels),
             static_cast<uint16_t>(bitsPerSample),
             nullptr,
             headerLength,
             const_cast<uint8_t*>(data)};  // never written: a change makes a block of its own
  ShareBlock(*this, loaded);
}

void Sound::Release() {
  SoundBlock* own = block;
  if (--own->count != 0) return;
  if (own->soundBuffer) {
    own->soundBuffer->Stop();
    own->soundBuffer->Release();
  }
  FreeMemory(own->data);
  FreeMemory(own);
}

void Sound::SetEmpty() {
  Release();
  InitEmpty();
}

void Sound::Assign(const Sound& other) { AssignValue(*this, other); }
