#include "devices/CdPlayer.h"

namespace CdPlayer {

void Tick() {}

}  // namespace CdPlayer
