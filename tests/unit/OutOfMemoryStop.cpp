/*
 * Hooks the calling thread so that a dialog is inspected as it activates: one with the expected
 * caption and text gets an OK, while any other ends the process with code 1. The hook sees dialogs
 * of that thread alone, so the watch must be set where the box will appear.
 */
#include "tests/unit/OutOfMemoryStop.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

HHOOK BoxHook;

LRESULT CALLBACK CloseMessageBox(int code, WPARAM wParam, LPARAM lParam) {
  HWND window = reinterpret_cast<HWND>(wParam);
  char windowClass[16] = {};
  if (code != HCBT_ACTIVATE || !GetClassNameA(window, windowClass, sizeof windowClass) ||
      std::strcmp(windowClass, "#32770") != 0)  // the dialog class; other windows activate too
    return CallNextHookEx(BoxHook, code, wParam, lParam);
  char caption[100] = {}, message[200] = {};
  GetWindowTextA(window, caption, sizeof caption);
  GetDlgItemTextA(window, 0xFFFF, message, sizeof message);  // the box's text control
  if (std::strcmp(caption, "Insufficient Memory") != 0 ||
      std::strcmp(message, "Sorry, this program will be terminated due to the insufficient memory!") != 0) {
    std::fprintf(stderr, "message box: [%s] [%s]\n", caption, message);
    std::fflush(stderr);
    ExitProcess(1);
  }
  // Posted, not sent, so the hook returns before the box handles its OK.
  PostMessageA(window, WM_COMMAND, IDOK, 0);
  return CallNextHookEx(BoxHook, code, wParam, lParam);
}

}  // namespace

void WatchForOutOfMemoryBox() { BoxHook = SetWindowsHookExA(WH_CBT, CloseMessageBox, nullptr, GetCurrentThreadId()); }
