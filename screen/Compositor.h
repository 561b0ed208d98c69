#pragma once

// The play area's images and their redraw. Every operation tolerates a screen that is not set up.

// Fits the play area to the size of map 0.
void SizeScreenToMap();
// Every tile is drawn again at the next refresh.
void MarkAllDirty();
// Draws the changed tiles to the main window; restarts RedrawCountdown.
void RefreshScreen();
