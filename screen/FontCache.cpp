#include "screen/FontCache.h"

namespace FontCache {

void Create() {}
void Free() {}

}  // namespace FontCache
