/*
 * The three functions return at once, so their call order is immaterial.
 */
#include "devices/NetSession.h"

namespace NetSession {

void Setup() {}
void Tick() {}
void Shutdown() {}

}  // namespace NetSession
