#include "devices/Mixer.h"

namespace Mixer {

void Close() {}

}  // namespace Mixer
