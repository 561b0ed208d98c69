#pragma once

// Target width in pixels of the tiled high-resolution frame capture.
extern const int TiledCaptureWidth;
