#include "runtime/WindowCentring.h"

#include <cstdint>

void CenterWindow(HWND window, HWND reference) {
  RECT area = {};
  if (reference)
    GetWindowRect(reference, &area);
  else
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  RECT own = {};
  GetWindowRect(window, &own);
  int32_t width = own.right - own.left;
  int32_t height = own.bottom - own.top;
  // Integer division truncates toward zero, also for areas left of or above the screen origin.
  int32_t x = (area.left + area.right) / 2 - width / 2;
  int32_t y = (area.top + area.bottom) / 2 - height / 2;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}
