#pragma once
#include <windows.h>

// The main window; null until it is created.
extern HWND MainWindow;
