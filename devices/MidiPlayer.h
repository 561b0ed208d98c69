#pragma once

// MIDI music through the MCI sequencer.
// Every operation tolerates a service that never started.
namespace MidiPlayer {

// Each tick: end-of-music handling.
void Tick();
void Stop();

}  // namespace MidiPlayer
