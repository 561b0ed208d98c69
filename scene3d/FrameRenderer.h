#pragma once

// Drawing of 3D frames.
// Every operation tolerates a service that never started.

// Draws one frame when a 3D driver runs.
void RenderFrame();
