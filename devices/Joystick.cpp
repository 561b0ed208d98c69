/*
 * Both functions return at once, so calling them changes no state.
 */
#include "devices/Joystick.h"

namespace Joystick {

void SetDefaults() {}
void Tick() {}

}  // namespace Joystick
