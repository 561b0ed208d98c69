#pragma once

// Serial ports.
// Every operation tolerates a service that never started.
namespace SerialPorts {

// Start of the run: 64 ports, all closed.
void CreateTable();
void CloseAll();

}  // namespace SerialPorts
