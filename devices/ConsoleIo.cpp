#include "devices/ConsoleIo.h"

namespace ConsoleIo {

void FreeOwnConsole() {}

}  // namespace ConsoleIo
