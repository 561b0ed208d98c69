/*
 * Defines the font cache's operations with empty bodies, keeping no state.
 */
#include "screen/FontCache.h"

namespace FontCache {

void Create() {}
void Free() {}
void ReleaseFont(HFONT) {}

}  // namespace FontCache
