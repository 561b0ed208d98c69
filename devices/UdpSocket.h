#pragma once

// UDP datagrams.
// Every operation tolerates a service that never started.
namespace UdpSocket {

// Each tick: the own-address countdown.
void Tick();
void Shutdown();

}  // namespace UdpSocket
