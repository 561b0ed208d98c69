/*
 * Both functions return at once, and neither depends on the other.
 */
#include "devices/SerialPorts.h"

namespace SerialPorts {

void CreateTable() {}
void CloseAll() {}

}  // namespace SerialPorts
