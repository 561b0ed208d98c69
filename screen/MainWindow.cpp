/*
 * Creates the main window, keeps its geometry and handles messages for the windows in WindowTable.
 * CreateMainWindow registers the class, stores the window as a table record and writes the
 * record's index into the window's extra bytes; WindowProc reads that index back to find the
 * record. Moves and sizes update the record, MainClientSize and WindowCentre, and
 * ComputeMainWindowRect later uses that centre to place the window. Control notifications end as
 * changed flags in the records, and a close either posts the quit message or sets CloseRequested
 * for polling.
 */
#include "screen/MainWindow.h"

#include <dde.h>
#include <mmsystem.h>

#include <cmath>
#include <initializer_list>

#include "devices/DdeClient.h"
#include "devices/MidiPlayer.h"
#include "runtime/ItemTree.h"
#include "runtime/ScreenMetrics.h"
#include "runtime/Startup.h"
#include "scene3d/DisplayModes.h"
#include "scene3d/View3D.h"
#include "screen/Compositor.h"
#include "screen/InputState.h"
#include "screen/StatusBar.h"
#include "screen/WindowTable.h"
#include "values/Memory.h"
#include "values/Stores.h"

HWND MainWindowHandle = nullptr;
Text MainWindowTitle;
bool MainWindowShown = false;
ClientSize MainClientSize = {};
bool ApplicationActive = true;
double WindowedZoom = 1.0;
bool MainWindowMinimised = false;
bool CloseRequested = false;
bool DialogMode = false;
bool SuppressControlEvents = false;
bool DisplayChangeGuard = false;

COLORREF ButtonTextColour = 0, ButtonFaceColour = 0, WindowTextColour = 0, WindowColour = 0;
COLORREF HighlightTextColour = 0, HighlightColour = 0;
HBRUSH ButtonFaceBrush = nullptr, WindowBrush = nullptr, HighlightBrush = nullptr;
HCURSOR ArrowCursor = nullptr, FullScreenCursor = nullptr;

namespace {

constexpr DWORD MainWindowStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD MainWindowExStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE;
constexpr char WindowClassName[] = "KalvoProgClass";

// Keeps the red, green and blue bytes and clears the top one.
COLORREF SystemColour(int index) { return GetSysColor(index) & 0xFFFFFF; }

// The name of the GLOBAL item of the main function's definition (LOCAL item 0), the last one.
void FindMainTitle(Text& out) {
  // Searching from the end makes the last matching definition win; with no match the title is
  // empty.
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

// The result is a window rectangle, frame and status bar included. Map 0 must already exist, since
// its size is read here.
RECT ComputeMainWindowRect() {
  const MapBlock& map = *MapStore.Get(0)->block;
  double zoom = WindowedZoom;
  int32_t screenWidth = ScreenMetrics.screenWidth;
  int32_t screenHeight = ScreenMetrics.screenHeight;
  volatile double width = map.width * 32.0 * zoom;
  volatile double height = map.height * 32.0 * zoom;
  // Rounding up keeps a fractional last pixel visible. A map of 20 x 15 tiles at zoom 1.5 gives
  // 960 x 720.
  double ceiledWidth = std::ceil(width), ceiledHeight = std::ceil(height);
  // The comparison is made in double, so a huge map is cut to the screen size before the cast,
  // where it could overflow LONG.
  RECT rect = {0, 0, ceiledWidth < screenWidth ? static_cast<LONG>(ceiledWidth) : screenWidth,
               ceiledHeight < screenHeight ? static_cast<LONG>(ceiledHeight) : screenHeight};
  // The call moves left and top below 0 to make room for the frame, so the sizes below are taken
  // as differences.
  AdjustWindowRectEx(&rect, MainWindowStyle, FALSE, MainWindowExStyle);
  if (StatusBarShown) rect.bottom += StatusBarHeight();
  LONG windowWidth = rect.right - rect.left, windowHeight = rect.bottom - rect.top;
  // Frame and status bar came on top of the limited client size, so the total is limited again.
  if (windowWidth > screenWidth) windowWidth = screenWidth;
  if (windowHeight > screenHeight) windowHeight = screenHeight;
  LONG left = WindowCentre.x - windowWidth / 2, top = WindowCentre.y - windowHeight / 2;
  // The top-left corner stays on the screen: centre 300 with width 800 would give left -100 and
  // becomes 0.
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
  // These brushes belong to this code until DeleteMainWindowBrushes; window records merely borrow
  // them.
  ButtonFaceBrush = CreateSolidBrush(ButtonFaceColour);
  WindowBrush = CreateSolidBrush(WindowColour);
  HighlightBrush = CreateSolidBrush(HighlightColour);

  WNDCLASSA windowClass = {};
  windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  windowClass.lpfnWndProc = WindowProc;
  // Four bytes per window hold its WindowTable index, which WindowProc reads with every message.
  windowClass.cbWndExtra = 4;
  windowClass.hInstance = ModuleHandle;
  windowClass.hIcon = LoadIconA(ModuleHandle, MAKEINTRESOURCEA(1));
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.lpszClassName = WindowClassName;
  RegisterClassA(&windowClass);

  RECT rect = ComputeMainWindowRect();
  // Windows sends messages during this call, before the record exists. WindowProc finds no record
  // with this handle and passes them to DefWindowProcA.
  MainWindowHandle = CreateWindowExA(MainWindowExStyle, WindowClassName, MainWindowTitle.block->bytes,
                                     MainWindowStyle, rect.left, rect.top, rect.right - rect.left,
                                     rect.bottom - rect.top, nullptr, nullptr, ModuleHandle, nullptr);
  if (!MainWindowHandle) return false;
  UpdateScreenMetrics();

  // Other code takes record 0 for the main window, so it must be the first one allocated. The
  // reference is taken after AllocItem has returned.
  int32_t index = WindowTable.AllocItem();
  WindowItem& item = WindowTable.items[index];
  item.window = MainWindowHandle;
  item.owner = -1;
  item.kind = 0;
  item.caption.Assign(MainWindowTitle);
  item.visible = 1;
  item.textColour = static_cast<int32_t>(ButtonTextColour);
  item.backgroundColour = static_cast<int32_t>(ButtonFaceColour);
  item.brush = ButtonFaceBrush;
  item.hasBorder = 1;
  item.hasCaption = 1;
  item.resizable = 1;
  item.mayClose = 1;
  // From here on WindowProc can find the record, as both handle and index are in place.
  SetWindowLongA(MainWindowHandle, 0, index);

  if (!CreateStatusBar()) return false;
  ArrowCursor = LoadCursorA(nullptr, IDC_ARROW);
  FullScreenCursor = LoadCursorA(ModuleHandle, MAKEINTRESOURCEA(4));
  // This comes after the status bar, whose height is taken off the client size when it is shown.
  UpdateWindowGeometry(index);
  return true;
}

void ShowMainWindow() {
  // Later calls do nothing, so showing and focusing happen once.
  if (MainWindowShown) return;
  MainWindowShown = true;
  // The layout is brought up to date before the window becomes visible, so the first painting
  // finds it ready.
  UpdateWindowLayout(0);
  ShowWindow(MainWindowHandle, SW_SHOW);
  SetFocus(MainWindowHandle);
}

void UpdateWindowGeometry(int32_t index) {
  WindowItem& item = WindowTable.items[index];
  RECT rect;
  // Just kinds 0 and 1 take their position from the screen; for the rest left, top, width and
  // height stay as stored.
  if (item.kind == 0 || item.kind == 1) {
    GetWindowRect(item.window, &rect);
    item.left = rect.left;
    item.top = rect.top;
    item.width = rect.right - rect.left;
    item.height = rect.bottom - rect.top;
  }
  // In full screen the client size comes from the screen metrics, and WindowCentre keeps the
  // windowed position for the return.
  if (index == 0 && FullScreenMode) {
    MainClientSize = {ScreenMetrics.fullScreenClientWidth, ScreenMetrics.fullScreenClientHeight};
  } else {
    // A maximised window does not change the centre, so the normal window can go back to where it
    // was.
    if (index == 0 && !IsZoomed(item.window))
      WindowCentre = {item.left + item.width / 2, item.top + item.height / 2};
    GetClientRect(item.window, &rect);
    ClientSize size = {rect.right - rect.left, rect.bottom - rect.top};
    if (index == 0) {
      // The status bar lies inside the window's client area, so its height is not part of the
      // usable size.
      if (StatusBarShown) size.height -= StatusBarHeight();
      MainClientSize = size;
    }
    item.clientWidth = size.width;
    item.clientHeight = size.height;
    return;
  }
  // Reached just by the main window in full screen; the other path has returned.
  item.clientWidth = MainClientSize.width;
  item.clientHeight = MainClientSize.height;
}

void SetCaption(const Text& text) {
  // An unchanged title is not set again, which spares a redraw of the caption.
  if (text.Equals(MainWindowTitle)) return;
  MainWindowTitle.Assign(text);
  // The bytes come from the global copy, which outlives this call, and not from the caller's text.
  SetWindowTextA(MainWindowHandle, MainWindowTitle.block->bytes);
  WindowItem& item = WindowTable.items[0];
  item.caption.Assign(text);
  item.captionValid = 1;
}

void FindNextTopWindow() {
  if (!MainWindowHandle) return;
  // Compared under this mask, a window qualifies when it is visible, enabled and has the full
  // overlapped style; popups and child windows fail.
  constexpr LONG Mask = WS_POPUP | WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_OVERLAPPEDWINDOW;
  HWND window = MainWindowHandle;
  // The walk goes down the Z order and stops after 100 windows, since the order can change
  // meanwhile. Without a match SavedForegroundWindow keeps its value.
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
    // The null stored next makes a second call find nothing to delete.
    if (*brush) DeleteObject(*brush);
    *brush = nullptr;
  }
}

namespace {

// The main window moved or was resized: its geometry, and the 3D view follows.
void StoreMovedGeometry(int32_t index, bool resized) {
  if (resized)
    UpdateWindowLayout(index);
  else
    UpdateWindowGeometry(index);
  if (index == 0) FollowMainWindow(resized);
}

// The main window has the focus again: keys released meanwhile no longer count as held.
void TakeMainWindowFocus() {
  ClearHeldKeys();
  RefreshLockKeyStates();
}

void SetFocusFor(int32_t index) {
  // When a window regains focus, it passes it back to the control that last had it, if that
  // control is its own; otherwise the window itself is recorded.
  if (WindowTable.InUse(FocusWindowIndex) && WindowTable.items[FocusWindowIndex].owner == index)
    SetFocus(WindowTable.items[FocusWindowIndex].window);
  else
    FocusWindowIndex = index;
  if (index == 0) TakeMainWindowFocus();
}

void CloseWindow(int32_t index) {
  // A window that may not close stays open and just sets CloseRequested, leaving the decision to
  // the program.
  if (!WindowTable.items[index].mayClose) {
    CloseRequested = true;
    return;
  }
  if (index == 0) {
    // The successor is looked up while the main window still has its place in the Z order. Posting
    // the quit message destroys nothing itself.
    FindNextTopWindow();
    PostQuitMessage(0);
  }
}

void FollowActivation(bool active) {
  ApplicationActive = active;
  // A button released over another program sends no message here, so both count as up from now on.
  MouseState.leftDown = 0;
  MouseState.rightDown = 0;
  if (FullScreenMode) FollowFullScreenActivation(active);
  RealizeDriverPalette(MainWindowHandle);
  FindNextTopWindow();
}

// A control reports a click, a selection or an edit: it and its owner are changed; radio
// buttons only when the click left them checked.
void HandleClick(int32_t control) {
  if (!WindowTable.InUse(control)) return;
  WindowItem& item = WindowTable.items[control];
  bool counts = true;
  // Kinds 4 to 9 have a check state, which is read back from the control. Kinds 8 and 9 count only
  // when checked, so a choice in a radio group does not also report the button it switched off.
  if (item.kind >= 4 && item.kind <= 9) {
    LRESULT state = SendMessageA(item.window, BM_GETCHECK, 0, 0);
    item.checked = state == BST_CHECKED;
    item.indeterminate = state == BST_INDETERMINATE;
    counts = item.checked || item.kind < 8;
  }
  if (!counts) return;
  item.changed = 1;
  // Marking the owner lets the program test the window first and look at its controls only after a
  // change.
  if (WindowTable.InUse(item.owner)) WindowTable.items[item.owner].changed = 1;
}

void HandleCommand(WPARAM wParam) {
  // A control's ID is its WindowTable index, so no search is needed.
  int32_t control = LOWORD(wParam);
  switch (HIWORD(wParam)) {
    case BN_CLICKED:
      HandleClick(control);
      break;
    case LBN_SELCHANGE:
    case CBN_EDITCHANGE:
    case EN_CHANGE:
      // The user changed the content, so the stored caption no longer matches the control.
      if (WindowTable.InUse(control)) WindowTable.items[control].captionValid = 0;
      HandleClick(control);
      break;
    case CBN_SETFOCUS:
    case LBN_SETFOCUS:
    case BN_SETFOCUS:
    case EN_SETFOCUS:
      // Remembered so that SetFocusFor can return the focus to this control.
      FocusWindowIndex = control;
      break;
  }
}

// The record of a control that asks for its colours; -1 when it is not one of ours.
int32_t ColouredControl(HWND control) {
  int32_t index = GetWindowLongA(control, GWL_ID);
  // An ID alone is not enough: a foreign control may have the same number, so the handle must
  // match too.
  return WindowTable.InUse(index) && WindowTable.items[index].window == control ? index : -1;
}

bool RefusesScreenSaver(const WindowItem& item) {
  // Besides full screen, a topmost window without border and caption also holds off the screen
  // saver.
  return FullScreenMode || (item.alwaysOnTop && !item.hasBorder && !item.hasCaption);
}

void RealizePaletteAndRepaint(HWND window, int32_t index) {
  // The palette is realised before the repaint, so the pixels are drawn with the new colour
  // mapping.
  RealizeDriverPalette(window);
  RepaintWindow(index);
}

}  // namespace

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages can arrive before memory is set up or after it is gone; the table must not be read
  // then.
  if (!MemoryReady) return DefWindowProcA(window, message, wParam, lParam);
  int32_t index = GetWindowLongA(window, 0);
  // A window without a stored index reads 0, the main window's index; comparing handles keeps it
  // from using that record.
  if (!WindowTable.InUse(index) || WindowTable.items[index].window != window)
    return DefWindowProcA(window, message, wParam, lParam);
  WindowItem& item = WindowTable.items[index];
  switch (message) {
    case WM_MOVE:
      // The guard is up while RestartDriver runs, so moves and sizes during the restart do not
      // overwrite the stored geometry.
      if (!DisplayChangeGuard) StoreMovedGeometry(index, false);
      return 0;
    case WM_SIZE:
      if (DisplayChangeGuard) return 0;
      // Set before the geometry is stored, so the layout code called next sees the current value.
      MainWindowMinimised = wParam == SIZE_MINIMIZED;
      StoreMovedGeometry(index, true);
      return 0;
    case WM_SETFOCUS:
      SetFocusFor(index);
      break;
    case WM_PAINT:
      PaintWindow(index);
      return 0;
    case WM_CLOSE:
      CloseWindow(index);
      return 0;
    case WM_ERASEBKGND:
      // The main window is not filled, because PaintWindow covers it and a fill would flicker.
      // Returning 1 tells Windows that the background is done in both cases.
      if (index != 0) {
        RECT rect = {0, 0, item.clientWidth, item.clientHeight};
        FillRect(reinterpret_cast<HDC>(wParam), &rect, item.brush);
      }
      return 1;
    case WM_ACTIVATEAPP:
      FollowActivation(wParam != 0);
      break;
    case WM_DISPLAYCHANGE:
      // A restart can itself change the display mode; the guard stops it from starting another.
      if (DisplayChangeGuard) break;
      UpdateScreenMetrics();
      if (Device3DReady && !FullScreenMode) {
        DisplayChangeGuard = true;
        RestartDriver();
        DisplayChangeGuard = false;
      }
      break;
    case WM_COMMAND:
      // Code that changes controls itself can set the flag, so its own changes do not count as
      // user input.
      if (!SuppressControlEvents) HandleCommand(wParam);
      return 0;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command internally, so they are masked off.
      // Returning 0 keeps the screen saver from starting.
      if ((wParam & 0xFFF0) == SC_SCREENSAVE && RefusesScreenSaver(item)) return 0;
      break;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      int32_t control = ColouredControl(reinterpret_cast<HWND>(lParam));
      if (control < 0) break;
      const WindowItem& coloured = WindowTable.items[control];
      SetTextColor(reinterpret_cast<HDC>(wParam), static_cast<COLORREF>(coloured.textColour));
      SetBkColor(reinterpret_cast<HDC>(wParam), static_cast<COLORREF>(coloured.backgroundColour));
      // Windows paints the control's background with this brush but does not take ownership, so
      // the record's brush must stay valid.
      return reinterpret_cast<LRESULT>(coloured.brush);
    }
    case WM_SIZING:
      // lParam points to the proposed rectangle, which is changed in place; Windows then uses the
      // result.
      if (index == 0) SnapSizingRect(*reinterpret_cast<RECT*>(lParam), static_cast<int32_t>(wParam));
      return TRUE;
    case WM_QUERYNEWPALETTE:
      RealizePaletteAndRepaint(window, index);
      return TRUE;
    case WM_PALETTECHANGED:
      // The window that realised its palette gets this message too; answering it again would cause
      // an endless exchange.
      if (reinterpret_cast<HWND>(wParam) == window) return 0;
      RealizePaletteAndRepaint(window, index);
      return TRUE;
    case MM_MCINOTIFY:
      if (index == 0) MidiPlayer::Notify(wParam, lParam);
      return 0;
    case WM_DDE_ACK:
      // wParam names the sender, so an acknowledgement from the main window itself is not
      // recorded.
      if (reinterpret_cast<HWND>(wParam) != MainWindowHandle) DdeClient::RecordAck(reinterpret_cast<HWND>(wParam), lParam);
      break;
  }
  // Cases that break out above still get the default handling, such as activation and focus.
  return DefWindowProcA(window, message, wParam, lParam);
}
