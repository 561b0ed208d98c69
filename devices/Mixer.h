#pragma once

// The audio mixer.
// Every operation tolerates a service that never started.
namespace Mixer {

// mixerClose when a mixer is open.
void Close();

}  // namespace Mixer
