#pragma once
#include <windows.h>

// MIDI music through the MCI sequencer.
// Every operation tolerates a service that never started.
namespace MidiPlayer {

// Each tick: end-of-music handling.
void Tick();
void Stop();
// MM_MCINOTIFY of the main window: the end of the music.
void Notify(WPARAM flags, LPARAM device);

}  // namespace MidiPlayer
