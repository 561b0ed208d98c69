#pragma once
#include <windows.h>

#include <cstdint>

#include "values/Text.h"

// The main window's status bar: a common-controls status window, created hidden.

extern HWND StatusBarHandle;
extern bool StatusBarShown;

constexpr int32_t StatusBarId = 12524;

// Creates the hidden bar with the shown text; false when it cannot be made.
bool CreateStatusBar();
// The bar's height in pixels; 0 when there is no bar or its rectangle cannot be read.
int32_t StatusBarHeight();
// Shows a text that differs from the shown one.
void SetStatusText(const Text& text);
// The main window grows by the bar's height when it is shown and shrinks when it is hidden.
void ShowStatusBar(bool show);
