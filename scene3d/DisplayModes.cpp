/*
 * Holds the full-screen flag, which starts false and is only cleared here.
 */
#include "scene3d/DisplayModes.h"

bool FullScreenMode = false;

void SetFullScreen(bool on) {
  if (!on) FullScreenMode = false;
}

void FollowFullScreenActivation(bool) {}

void ReenterFullScreen() {}
