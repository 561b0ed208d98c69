#include "screen/Compositor.h"

#include "runtime/Execution.h"

void SizeScreenToMap() {}

void MarkAllDirty() {}

void RefreshScreen() { RedrawCountdown = RedrawTicks; }
