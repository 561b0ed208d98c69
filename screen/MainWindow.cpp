#include "screen/MainWindow.h"

#include <cmath>
#include <initializer_list>

#include "runtime/ItemTree.h"
#include "runtime/ScreenMetrics.h"
#include "runtime/Startup.h"
#include "values/Memory.h"
#include "values/Stores.h"

HWND MainWindow = nullptr;
Text MainWindowTitle;
bool ApplicationActive = true;
double WindowedZoom = 1.0;

COLORREF ButtonTextColour = 0, ButtonFaceColour = 0, WindowTextColour = 0, WindowColour = 0;
COLORREF HighlightTextColour = 0, HighlightColour = 0;
HBRUSH ButtonFaceBrush = nullptr, WindowBrush = nullptr, HighlightBrush = nullptr;

namespace {

constexpr DWORD MainWindowStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD MainWindowExStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE;
constexpr char WindowClassName[] = "KalvoProgClass";

COLORREF SystemColour(int index) { return GetSysColor(index) & 0xFFFFFF; }

// The name of the GLOBAL item of the main function's definition (LOCAL item 0), the last one.
void FindMainTitle(Text& out) {
  for (int32_t i = GlobalTree.count - 1; i >= 0; --i) {
    const ProgramItem& item = GlobalTree.items[i];
    if (item.dataSection == SectionLocal && item.dataIndex == 0) {
      ShareValue(out, *TextStore.Get(item.name));
      return;
    }
  }
  out.InitEmpty();
}

}  // namespace

RECT ComputeMainWindowRect() {
  const MapBlock& map = *MapStore.Get(0)->block;
  double zoom = WindowedZoom;
  int32_t screenWidth = ScreenMetrics.screenWidth;
  int32_t screenHeight = ScreenMetrics.screenHeight;
  volatile double width = map.width * 32.0 * zoom;
  volatile double height = map.height * 32.0 * zoom;
  double ceiledWidth = std::ceil(width), ceiledHeight = std::ceil(height);
  RECT rect = {0, 0, ceiledWidth < screenWidth ? static_cast<LONG>(ceiledWidth) : screenWidth,
               ceiledHeight < screenHeight ? static_cast<LONG>(ceiledHeight) : screenHeight};
  AdjustWindowRectEx(&rect, MainWindowStyle, FALSE, MainWindowExStyle);
  LONG windowWidth = rect.right - rect.left, windowHeight = rect.bottom - rect.top;
  if (windowWidth > screenWidth) windowWidth = screenWidth;
  if (windowHeight > screenHeight) windowHeight = screenHeight;
  LONG left = WindowCentre.x - windowWidth / 2, top = WindowCentre.y - windowHeight / 2;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  return {left, top, left + windowWidth, top + windowHeight};
}

bool CreateMainWindow() {
  FindMainTitle(MainWindowTitle);

  ButtonTextColour = SystemColour(COLOR_BTNTEXT);
  ButtonFaceColour = SystemColour(COLOR_BTNFACE);
  WindowTextColour = SystemColour(COLOR_WINDOWTEXT);
  WindowColour = SystemColour(COLOR_WINDOW);
  HighlightTextColour = SystemColour(COLOR_HIGHLIGHTTEXT);
  HighlightColour = SystemColour(COLOR_HIGHLIGHT);
  ButtonFaceBrush = CreateSolidBrush(ButtonFaceColour);
  WindowBrush = CreateSolidBrush(WindowColour);
  HighlightBrush = CreateSolidBrush(HighlightColour);

  WNDCLASSA windowClass = {};
  windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.cbWndExtra = 4;
  windowClass.hInstance = ModuleHandle;
  windowClass.hIcon = LoadIconA(ModuleHandle, MAKEINTRESOURCEA(1));
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.lpszClassName = WindowClassName;
  RegisterClassA(&windowClass);

  RECT rect = ComputeMainWindowRect();
  MainWindow = CreateWindowExA(MainWindowExStyle, WindowClassName, MainWindowTitle.block->bytes, MainWindowStyle,
                               rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr,
                               nullptr, ModuleHandle, nullptr);
  if (!MainWindow) return false;
  UpdateScreenMetrics();
  SetWindowLongA(MainWindow, 0, 0);
  return true;
}

void FindNextTopWindow() {
  if (!MainWindow) return;
  constexpr LONG Mask = WS_POPUP | WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_OVERLAPPEDWINDOW;
  HWND window = MainWindow;
  for (int step = 0; step < 100; ++step) {
    window = GetWindow(window, GW_HWNDNEXT);
    if (!window) return;
    if ((GetWindowLongA(window, GWL_STYLE) & Mask) == (WS_VISIBLE | WS_OVERLAPPEDWINDOW)) {
      SavedForegroundWindow = window;
      return;
    }
  }
}

void DeleteMainWindowBrushes() {
  for (HBRUSH* brush : {&ButtonFaceBrush, &WindowBrush, &HighlightBrush}) {
    if (*brush) DeleteObject(*brush);
    *brush = nullptr;
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!MemoryReady || window != MainWindow) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_CLOSE:
      FindNextTopWindow();
      PostQuitMessage(0);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_ACTIVATEAPP:
      ApplicationActive = wParam != 0;
      FindNextTopWindow();
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
