#include "screen/MainMap.h"

#include <windows.h>

#include "runtime/Startup.h"
#include "scene3d/DisplayModes.h"
#include "screen/Compositor.h"
#include "screen/MainWindow.h"
#include "values/Stores.h"

namespace {

// The main window keeps its centre and takes the size of the new play area; a shown normal
// window is moved at once, any other only gets its new normal placement.
void FitMainWindow() {
  if (FullScreenMode) {
    ReenterFullScreen();
    return;
  }
  if (!MainWindowHandle) return;
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(MainWindowHandle, &placement)) return;
  const RECT& normal = placement.rcNormalPosition;
  WindowCentre = {(normal.left + normal.right) / 2, (normal.top + normal.bottom) / 2};
  const RECT rect = ComputeMainWindowRect();
  placement.rcNormalPosition = rect;
  SetWindowPlacement(MainWindowHandle, &placement);
  const bool shownNormal = IsWindowVisible(MainWindowHandle) && !IsIconic(MainWindowHandle) &&
                           !IsZoomed(MainWindowHandle);
  if (shownNormal)
    SetWindowPos(MainWindowHandle, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOCOPYBITS);
}

}  // namespace

void SetMainMap(const Map& map) {
  const int32_t oldWidth = PlayAreaSize.pixelWidth;
  const int32_t oldHeight = PlayAreaSize.pixelHeight;
  MapStore.SetItem(0, map);
  if (MapStore.count > 0) MapStore.items[0].MakeUnique();
  SizeScreenToMap();
  if (PlayAreaSize.pixelWidth != oldWidth || PlayAreaSize.pixelHeight != oldHeight) FitMainWindow();
  ChangeWholePlayArea();
  MarkAllDirty();
  UpdateWindowLayout(0);
}
