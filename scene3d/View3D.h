#pragma once

// The 3D view and the choice of its driver.
// Every operation tolerates a service that never started.

// Start of the run: the scene's root and camera.
void InitScene3D();
// Resets the running 3D driver.
void ShutDownDriver();
// Unloads every 3D driver library, OpenGL first, DirectX 3 last.
void UnloadRenderDrivers();
