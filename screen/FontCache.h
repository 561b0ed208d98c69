#pragma once
#include <windows.h>

// The shared fonts of every window and of text drawing.
// Every operation tolerates a service that never started.
namespace FontCache {

// Start of the run: the table with its four default fonts.
void Create();
void Free();
// One use of the font less; null is ignored.
void ReleaseFont(HFONT font);

}  // namespace FontCache
