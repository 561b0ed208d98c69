/*
 * Runs no 3D driver: the operations are empty and Device3DReady starts false.
 */
#include "scene3d/View3D.h"

void InitScene3D() {}
void ShutDownDriver() {}
void UnloadRenderDrivers() {}

bool Device3DReady = false;
void RestartDriver() {}
void FollowMainWindow(bool) {}
void RealizeDriverPalette(HWND) {}
