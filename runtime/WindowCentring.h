#pragma once
#include <windows.h>

// Moves a window, keeping its size and z-order, so that its centre lies at the centre of the
// reference window, or of the work area when the reference is null.
void CenterWindow(HWND window, HWND reference);
