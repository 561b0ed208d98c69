#pragma once
#include <windows.h>

// The 3D view and the choice of its driver.
// Every operation tolerates a service that never started.

// Start of the run: the scene's root and camera.
void InitScene3D();
// Resets the running 3D driver.
void ShutDownDriver();
// Unloads every 3D driver library, OpenGL first, DirectX 3 last.
void UnloadRenderDrivers();

// Set while a 3D driver runs.
extern bool Device3DReady;
// Stops the running driver and starts one again (after a display change).
void RestartDriver();
// The main window moved or was resized: the view follows it.
void FollowMainWindow(bool resized);
// Realises the running driver's palette for the window.
void RealizeDriverPalette(HWND window);
