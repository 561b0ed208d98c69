/*
 * All five functions return at once, so no call order matters.
 */
#include "devices/SoundPlayer.h"

namespace SoundPlayer {

void CreateChannels() {}
void PumpOutput() {}
void StopAll() {}
void ReleaseDirectSound() {}
void FreeChannels() {}

}  // namespace SoundPlayer
