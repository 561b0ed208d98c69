#pragma once

// Set while the engine owns the screen in full-screen mode.
extern bool FullScreenMode;
