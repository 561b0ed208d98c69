/*
 * Fills one shared record with the screen's sizes and colour depth; the update variant leaves it
 * untouched while FullScreenMode is set.
 */
#include "runtime/ScreenMetrics.h"

#include <windows.h>

#include "scene3d/DisplayModes.h"
#include "screen/MainWindow.h"

ScreenMetricsRecord ScreenMetrics = {};

void ReadScreenMetrics() {
  ScreenMetrics.fullScreenClientWidth = GetSystemMetrics(SM_CXFULLSCREEN);
  ScreenMetrics.fullScreenClientHeight = GetSystemMetrics(SM_CYFULLSCREEN);
  ScreenMetrics.screenWidth = GetSystemMetrics(SM_CXSCREEN);
  ScreenMetrics.screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // Without a device context the depth keeps its previous value, 0 at first.
  if (HDC dc = GetDC(MainWindowHandle)) {
    ScreenMetrics.bitsPerPixel = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(MainWindowHandle, dc);
  }
}

void UpdateScreenMetrics() {
  if (!FullScreenMode) ReadScreenMetrics();
}
