/*
 * Draws nothing: RenderFrame is empty and no view can be captured.
 */
#include "scene3d/FrameRenderer.h"

void RenderFrame() {}

FrameCaptureRecord FrameCapture = {};
bool CanCaptureView() { return false; }
