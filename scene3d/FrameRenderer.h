#pragma once
#include <cstdint>

// Drawing of 3D frames.
// Every operation tolerates a service that never started.

// Draws one frame when a 3D driver runs.
void RenderFrame();

// A request to save rendered frames: the next frame, tiled, or every frame from now on.
struct FrameCaptureRecord {
  uint8_t requested, tiled, repeat;
  int32_t fileCounter;
};
extern FrameCaptureRecord FrameCapture;
// Whether a running driver's view can be captured: wider and higher than one pixel, on a
// driver that reads its frames back.
bool CanCaptureView();
