/*
 * All three functions return at once, and Notify ignores its arguments.
 */
#include "devices/MidiPlayer.h"

namespace MidiPlayer {

void Tick() {}
void Stop() {}
void Notify(WPARAM, LPARAM) {}

}  // namespace MidiPlayer
