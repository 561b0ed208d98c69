#include "scene3d/View3D.h"

void InitScene3D() {}
void ShutDownDriver() {}
void UnloadRenderDrivers() {}
