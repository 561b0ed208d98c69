#include "scene3d/DisplayModes.h"

bool FullScreenMode = false;
