#include "devices/MidiPlayer.h"

namespace MidiPlayer {

void Tick() {}
void Stop() {}

}  // namespace MidiPlayer
