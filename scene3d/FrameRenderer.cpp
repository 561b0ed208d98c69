#include "scene3d/FrameRenderer.h"

void RenderFrame() {}
