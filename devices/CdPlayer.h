#pragma once

// Audio CD through MCI.
// Every operation tolerates a service that never started.
namespace CdPlayer {

// Each tick: the cached drive state.
void Tick();

}  // namespace CdPlayer
