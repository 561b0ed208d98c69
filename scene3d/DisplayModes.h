#pragma once

// Set while the engine owns the screen in full-screen mode.
extern bool FullScreenMode;

// Enters or leaves full-screen mode; leaving when windowed does nothing.
void SetFullScreen(bool on);
