#pragma once

// Wave sound output: channels, output buffers and DirectSound.
// Every operation tolerates a service that never started.
namespace SoundPlayer {

// Start of the run: the output buffers and the channel table.
void CreateChannels();
// Each tick: refills the output buffers.
void PumpOutput();
void StopAll();
void ReleaseDirectSound();
// Releases every channel's sound and the table.
void FreeChannels();

}  // namespace SoundPlayer
