#pragma once

// The four joysticks.
// Every operation tolerates a service that never started.
namespace Joystick {

// Start of the run: defaults of the four joysticks.
void SetDefaults();
// Each tick, joysticks 3 down to 0: clears the read byte, counts the retry down.
void Tick();

}  // namespace Joystick
