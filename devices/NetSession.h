#pragma once

// Network games through DirectPlay.
// Every operation tolerates a service that never started.
namespace NetSession {

// Start of the run: the application identifier from the title, the packet buffer, the session values.
void Setup();
// Each tick: the retry, session, player and poll countdowns.
void Tick();
void Shutdown();

}  // namespace NetSession
