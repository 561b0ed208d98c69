#include "screen/MainWindow.h"

HWND MainWindow = nullptr;
