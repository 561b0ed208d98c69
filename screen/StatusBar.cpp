/*
 * Creates the status bar, shows or hides it and keeps a copy of its text, so that an unchanged
 * text causes no window call.
 */
#include "screen/StatusBar.h"

#include <commctrl.h>

#include "screen/Compositor.h"
#include "screen/MainWindow.h"

HWND StatusBarHandle = nullptr;
bool StatusBarShown = false;

namespace {

Text StatusBarText;  // the text the bar shows; constructed with the bar

// Moves the main window's bottom edge by `delta` pixels.
void GrowMainWindow(int32_t delta) {
  RECT rect;
  if (!GetWindowRect(MainWindowHandle, &rect)) return;
  MoveWindow(MainWindowHandle, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top + delta, TRUE);
}

}  // namespace

bool CreateStatusBar() {
  StatusBarText.InitEmpty();
  StatusBarHandle = CreateStatusWindowA(WS_CHILD | SBARS_SIZEGRIP, StatusBarText.block->bytes, MainWindowHandle,
                                        StatusBarId);
  return StatusBarHandle != nullptr;
}

int32_t StatusBarHeight() {
  RECT rect;
  if (!StatusBarHandle || !GetWindowRect(StatusBarHandle, &rect)) return 0;
  return rect.bottom - rect.top;
}

void SetStatusText(const Text& text) {
  // The handle is tested first because StatusBarText is not constructed until CreateStatusBar
  // runs.
  if (!StatusBarHandle || text.Equals(StatusBarText)) return;
  StatusBarText.Assign(text);
  SetWindowTextA(StatusBarHandle, StatusBarText.block->bytes);
}

void ShowStatusBar(bool show) {
  if (show == StatusBarShown) return;
  int32_t height = StatusBarHeight();
  if (show) {
    // The window grows before the bar appears and shrinks after it is gone, so the bar takes no
    // room from the play area.
    GrowMainWindow(height);
    ShowWindow(StatusBarHandle, SW_SHOW);
  } else {
    ShowWindow(StatusBarHandle, SW_HIDE);
    GrowMainWindow(-height);
  }
  // Set before the layout, so that the layout runs with the new state.
  StatusBarShown = show;
  UpdateWindowLayout(0);
}
