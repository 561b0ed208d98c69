#pragma once

// Set while the engine owns the screen in full-screen mode.
extern bool FullScreenMode;

// Enters or leaves full-screen mode; leaving when windowed does nothing.
void SetFullScreen(bool on);
// Full screen again after the play area changed its size.
void ReenterFullScreen();
// In full screen, the application was activated (the mode applied again, the driver objects
// made anew) or deactivated (the desktop mode back, the main window minimised).
void FollowFullScreenActivation(bool active);
