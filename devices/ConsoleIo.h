#pragma once

// The console.
// Every operation tolerates a service that never started.
namespace ConsoleIo {

// FreeConsole when the engine allocated the console.
void FreeOwnConsole();

}  // namespace ConsoleIo
