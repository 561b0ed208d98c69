#pragma once
#include <windows.h>

#include <cstdint>

#include "values/Text.h"

// The main window (record 0 of WindowTable) and the window procedure of every program window.

// The main window; null until it is created.
extern HWND MainWindowHandle;
// The main window's title; at first the main function's name.
extern Text MainWindowTitle;
// Set by the first ShowMainWindow; the window is hidden before.
extern bool MainWindowShown;
// The client area less the status bar; in full screen the full-screen client size.
struct ClientSize {
  int32_t width, height;
};
extern ClientSize MainClientSize;
// Whether this program is the active application; exit gives the front back only then.
extern bool ApplicationActive;
// The display zoom last used in windowed mode.
extern double WindowedZoom;
// The last WM_SIZE reported SIZE_MINIMIZED.
extern bool MainWindowMinimised;

// A close request reached a window that may not close.
extern bool CloseRequested;
// The main window holds program controls.
extern bool DialogMode;
// Set while the engine itself changes a control; WM_COMMAND is then ignored.
extern bool SuppressControlEvents;
// Set while the window procedure restarts the 3D driver after a display change.
extern bool DisplayChangeGuard;

// System colours (24 bits) and the brushes that program windows share.
extern COLORREF ButtonTextColour, ButtonFaceColour, WindowTextColour, WindowColour;
extern COLORREF HighlightTextColour, HighlightColour;
extern HBRUSH ButtonFaceBrush, WindowBrush, HighlightBrush;
// The standard arrow, and cursor resource 4 that full screen shows.
extern HCURSOR ArrowCursor, FullScreenCursor;

// Registers the window class and creates the main window, hidden, with its status bar and
// record 0; false when either window cannot be made.
bool CreateMainWindow();
// The main window's rectangle in screen pixels: the client area of map 0 at WindowedZoom (and
// the status bar when shown), limited to the screen, centred on WindowCentre.
RECT ComputeMainWindowRect();
// The first call lays the main window out, shows it and gives it the focus; later calls do
// nothing.
void ShowMainWindow();
// Stores the window and client geometry of a record.
void UpdateWindowGeometry(int32_t index);
// A title that differs from the shown one goes to the main window and to record 0's caption.
void SetCaption(const Text& text);
// The next visible normal top-level window behind the main window becomes the one that exit
// activates.
void FindNextTopWindow();
// Shut-down: the three brushes.
void DeleteMainWindowBrushes();

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
