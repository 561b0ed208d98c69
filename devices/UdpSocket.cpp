/*
 * Both functions return at once and keep no state between calls.
 */
#include "devices/UdpSocket.h"

namespace UdpSocket {

void Tick() {}
void Shutdown() {}

}  // namespace UdpSocket
