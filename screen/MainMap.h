#pragma once

struct Map;

// Map 0 becomes `map`: the play area and, when its size changed, the main window follow it, and
// the whole play area is drawn again.
void SetMainMap(const Map& map);
