#pragma once
#include <windows.h>

#include <cstdint>

#include "values/Text.h"

// The main window; null until it is created.
extern HWND MainWindow;
// The main function's name, the main window's title.
extern Text MainWindowTitle;
// Whether this program is the active application; exit gives the front back only then.
extern bool ApplicationActive;
// The display zoom last used in windowed mode.
extern double WindowedZoom;

// System colours (24 bits) and the brushes that program windows share.
extern COLORREF ButtonTextColour, ButtonFaceColour, WindowTextColour, WindowColour;
extern COLORREF HighlightTextColour, HighlightColour;
extern HBRUSH ButtonFaceBrush, WindowBrush, HighlightBrush;

// Registers the window class and creates the main window, hidden; false when it cannot be made.
bool CreateMainWindow();
// The main window's rectangle in screen pixels: the client area of map 0 at WindowedZoom,
// limited to the screen, centred on WindowCentre.
RECT ComputeMainWindowRect();
// The next visible normal top-level window behind the main window becomes the one that exit
// activates.
void FindNextTopWindow();
// Shut-down: the three brushes.
void DeleteMainWindowBrushes();

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
