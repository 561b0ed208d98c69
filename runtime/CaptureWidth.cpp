#include "runtime/CaptureWidth.h"

// The only difference between the two deliverables.
const int TiledCaptureWidth = KALVO_CAPTURE_WIDTH;
