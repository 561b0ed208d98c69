/*
 * Turns window messages into keyboard and mouse state that can be polled. PreTranslateMessage
 * hands messages to TranslateKeyMessage, which updates the held-key table, the two input rings and
 * the mouse record, and reports whether the message is consumed. Mouse messages store a screen and
 * a client position, from which UpdateMousePosition derives tiles. Its moved flag limits cursor
 * reads until ClearMouseMoved resets it. Lock keys run both ways: their states are read from the
 * keyboard unless a request is waiting for ApplyLockKeyRequests.
 */
#include "screen/InputState.h"

#include "scene3d/DisplayModes.h"
#include "scene3d/FrameRenderer.h"
#include "screen/DisplayZoom.h"
#include "screen/MainWindow.h"
#include "screen/WindowTable.h"

uint8_t KeyPressedTable[256] = {};
int32_t HeldKeyCount = 0;
uint8_t CtrlHeldBefore = 0;
InputQueue KeyQueue = {};
InputQueue CharQueue = {};
MouseStateRecord MouseState = {};
PixelPoint MouseScreenPosition = {};
PixelPoint MouseClientPosition = {};
TilePoint MouseTilePosition = {};
const uint8_t LockKeyCodes[LockKeyCount] = {VK_NUMLOCK, VK_CAPITAL, VK_SCROLL, VK_INSERT};
LockKeyRecord LockKeyStates = {};
uint8_t PauseFlag = 0;

void InputQueue::Append(int32_t value) {
  entries[writeIndex] = value;
  writeIndex = (writeIndex + 1) % InputQueueSize;
  // Equal indexes mean empty, so a full ring must drop its oldest entry. With read 0 and write 19,
  // the value goes into entry 19, write wraps to 0 and read moves to 1.
  if (writeIndex == readIndex) readIndex = (readIndex + 1) % InputQueueSize;
}

// A stored 0 looks the same as an empty ring; test IsEmpty first where that matters.
int32_t InputQueue::Take() {
  if (IsEmpty()) return 0;
  int32_t value = entries[readIndex];
  readIndex = (readIndex + 1) % InputQueueSize;
  return value;
}

namespace {

// The top bit of the result means the key is down at this moment, which makes the short negative.
bool KeyDown(int virtualKey) { return GetAsyncKeyState(virtualKey) < 0; }

void HoldKey(int32_t key) {
  // Auto-repeat sends more key-downs for a held key; the test keeps HeldKeyCount equal to the
  // number of set bytes.
  if (key < 256 && !KeyPressedTable[key]) {
    KeyPressedTable[key] = 1;
    ++HeldKeyCount;
  }
}

void ReleaseKey(int32_t key) {
  // A key-up may arrive for a key that ClearHeldKeys already cleared; it must not lower the count
  // again.
  if (key < 256 && KeyPressedTable[key]) {
    KeyPressedTable[key] = 0;
    --HeldKeyCount;
  }
}

void ReadLockKey(int32_t key) {
  for (int32_t i = 0; i < LockKeyCount; ++i)
    if (LockKeyCodes[i] == key && !LockKeyStates.requests[i]) LockKeyStates.states[i] = GetKeyState(key) & 1;
}

// AltGr arrives as left Ctrl, then right Alt: the Ctrl is taken back unless it was held before.
void TakeBackAltGrCtrl() {
  if (!KeyQueue.IsEmpty()) {
    // Adding the size before subtracting 1 avoids a negative remainder: write index 0 gives 19.
    // Moving writeIndex back to that entry removes it.
    int32_t newest = (KeyQueue.writeIndex + InputQueueSize - 1) % InputQueueSize;
    if (KeyQueue.entries[newest] == VK_CONTROL) KeyQueue.writeIndex = newest;
  }
  if (!CtrlHeldBefore && KeyPressedTable[VK_CONTROL]) ReleaseKey(VK_CONTROL);
}

// Pause pauses the program; with Shift (tiled) or Alt (repeated) it captures 3D frames when a
// view can be captured. A second press ends a repeated capture.
void PressPause() {
  bool shift = KeyDown(VK_SHIFT), alt = KeyDown(VK_MENU);
  FrameCapture.fileCounter = 0;
  if ((shift || alt) && !CanCaptureView()) {
    FrameCapture.requested = 0;
    PauseFlag = 1;
  } else if (FrameCapture.requested && FrameCapture.repeat) {
    // Any Pause press ends a repeated capture, with or without Shift or Alt, and does not pause.
    FrameCapture.requested = 0;
  } else if (shift || alt) {
    FrameCapture.tiled = shift;
    FrameCapture.repeat = alt;
    FrameCapture.requested = 1;
  } else {
    PauseFlag = 1;
  }
}

// Alt and F10 would open the system menu.
bool IsMenuKey(int32_t key) { return key == VK_MENU || key == VK_F10; }

bool KeyPressed(int32_t key) {
  // While paused, the first key press just ends the pause: it is neither held nor queued, so the
  // program does not also act on it.
  if (PauseFlag) {
    PauseFlag = 0;
    return false;
  }
  switch (key) {
    // The old byte must be saved before HoldKey sets it below; TakeBackAltGrCtrl relies on it to
    // tell a real Ctrl from the one AltGr adds.
    case VK_CONTROL: CtrlHeldBefore = KeyPressedTable[VK_CONTROL]; break;
    case VK_NUMLOCK:
    case VK_CAPITAL:
    case VK_SCROLL:
    case VK_INSERT: ReadLockKey(key); break;
    case KeyRightAlt: TakeBackAltGrCtrl(); break;
    // Pause returns early and so enters neither the held-key table nor the queue.
    case VK_PAUSE: PressPause(); return false;
  }
  HoldKey(key);
  KeyQueue.Append(key);
  return IsMenuKey(key);
}

bool KeyReleased(int32_t key) {
  ReleaseKey(key);
  // Releasing both Shift keys together sends one key-up only.
  if (key == VK_SHIFT && KeyPressedTable[KeyRightShift] && !KeyDown(VK_SHIFT)) ReleaseKey(KeyRightShift);
  if (key == KeyRightShift && KeyPressedTable[VK_SHIFT] && !KeyDown(VK_SHIFT)) ReleaseKey(VK_SHIFT);
  return IsMenuKey(key);
}

// Null before the main window exists.
HWND ActiveWindowHandle() {
  return WindowTable.InUse(ActiveWindowIndex) ? WindowTable.items[ActiveWindowIndex].window : nullptr;
}

// Setting moved marks the position as fresh, so UpdateMousePosition does not ask for the cursor
// again in this tick.
void StoreScreenPosition(POINT point) {
  MouseScreenPosition = {point.x, point.y};
  ScreenToClient(ActiveWindowHandle(), &point);
  MouseClientPosition = {point.x, point.y};
  MouseState.moved = 1;
}

void MouseMessage(const MSG& message) {
  switch (message.message) {
    // A double click also counts as a click, so code that polls just leftClick does not miss it.
    case WM_LBUTTONDBLCLK: MouseState.leftDoubleClick = 1; [[fallthrough]];
    case WM_LBUTTONDOWN: MouseState.leftClick = 1; break;
    case WM_RBUTTONDBLCLK: MouseState.rightDoubleClick = 1; [[fallthrough]];
    case WM_RBUTTONDOWN: MouseState.rightClick = 1; break;
  }
  MouseState.leftDown = (message.wParam & MK_LBUTTON) != 0;
  MouseState.rightDown = (message.wParam & MK_RBUTTON) != 0;
  // The halves are signed: 0xFFFF is -1, left of or above the client area, not 65535.
  POINT point = {static_cast<int16_t>(LOWORD(message.lParam)), static_cast<int16_t>(HIWORD(message.lParam))};
  // The message may belong to a child control, so its client point goes through screen pixels to
  // reach the client area of the active window.
  ClientToScreen(message.hwnd, &point);
  StoreScreenPosition(point);
}

void NonClientMouseMessage(const MSG& message) {
  // A button pressed in the client area can be released over the frame; without this it would
  // still count as down. Coordinates here are already screen pixels.
  if (message.message == WM_NCLBUTTONUP) MouseState.leftDown = 0;
  if (message.message == WM_NCRBUTTONUP) MouseState.rightDown = 0;
  StoreScreenPosition({static_cast<int16_t>(LOWORD(message.lParam)), static_cast<int16_t>(HIWORD(message.lParam))});
}

}  // namespace

int32_t TranslateExtendedKey(WPARAM virtualKey, LPARAM lParam) {
  bool extended = (lParam & (1 << 24)) != 0;
  int32_t key = static_cast<int32_t>(virtualKey);
  switch (key) {
    case VK_RETURN: return extended ? KeyKeypadEnter : key;
    // Shift keys do not set the extended flag; scan code 0x36 identifies the right one.
    case VK_SHIFT: return ((lParam >> 16) & 0xFF) == 0x36 ? KeyRightShift : key;
    case VK_CONTROL: return extended ? KeyRightCtrl : key;
    case VK_MENU: return extended ? KeyRightAlt : key;
  }
  // The separate arrow and editing keys set the extended flag, the keypad does not: VK_LEFT
  // without it becomes VK_NUMPAD4.
  if (extended) return key;
  switch (key) {
    case VK_CLEAR: return VK_NUMPAD5;
    case VK_PRIOR: return VK_NUMPAD9;
    case VK_NEXT: return VK_NUMPAD3;
    case VK_END: return VK_NUMPAD1;
    case VK_HOME: return VK_NUMPAD7;
    case VK_LEFT: return VK_NUMPAD4;
    case VK_UP: return VK_NUMPAD8;
    case VK_RIGHT: return VK_NUMPAD6;
    case VK_DOWN: return VK_NUMPAD2;
    case VK_INSERT: return VK_NUMPAD0;
    case VK_DELETE: return VK_DECIMAL;
  }
  return key;
}

bool TranslateKeyMessage(const MSG& message) {
  switch (message.message) {
    case WM_SYSKEYDOWN:
      // Alt+Enter switches full screen and is consumed before it reaches the key table or the
      // queue.
      if (message.wParam == VK_RETURN) {
        SetFullScreen(!FullScreenMode);
        return true;
      }
      return KeyPressed(TranslateExtendedKey(message.wParam, message.lParam));
    case WM_KEYDOWN:
      return KeyPressed(TranslateExtendedKey(message.wParam, message.lParam));
    case WM_KEYUP:
    case WM_SYSKEYUP:
      return KeyReleased(TranslateExtendedKey(message.wParam, message.lParam));
    case WM_CHAR:
    case WM_SYSCHAR:
      CharQueue.Append(static_cast<uint8_t>(message.wParam));
      return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      MouseMessage(message);
      return false;
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
      NonClientMouseMessage(message);
      return false;
  }
  return false;
}

bool PreTranslateMessage(MSG& message) {
  // Only with the main window active and no dialog can a message be consumed. Otherwise the state
  // is still updated, but the result is dropped so that the controls get their input.
  if (!DialogMode && ActiveWindowIndex == 0) return TranslateKeyMessage(message);
  // Buttons count a double click as a second click.
  char className[21] = {};
  if (message.message == WM_LBUTTONDBLCLK && GetClassNameA(message.hwnd, className, sizeof className) &&
      lstrcmpA(className, "Button") == 0)
    message.message = WM_LBUTTONDOWN;
  TranslateKeyMessage(message);
  return false;
}

void ClearHeldKeys() {
  for (uint8_t& held : KeyPressedTable) held = 0;
  HeldKeyCount = 0;
}

void RefreshLockKeyStates() {
  for (uint8_t key : LockKeyCodes) ReadLockKey(key);
}

void ApplyLockKeyRequests() {
  for (int32_t i = 0; i < LockKeyCount; ++i) {
    if (!LockKeyStates.requests[i]) continue;
    // The request is cleared first; the wanted state stays in states. Below, only the toggle bit
    // changes, so the bit for a key being held survives.
    LockKeyStates.requests[i] = 0;
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[LockKeyCodes[i]] = LockKeyStates.states[i] ? keys[LockKeyCodes[i]] | 1 : keys[LockKeyCodes[i]] & ~1;
    SetKeyboardState(keys);
  }
}

void ClearMouseMoved() { MouseState.moved = 0; }

void UpdateMousePosition() {
  // With moved clear, the cursor is read here, and StoreScreenPosition sets the flag for later
  // calls.
  if (!MouseState.moved) {
    POINT point;
    GetCursorPos(&point);
    StoreScreenPosition(point);
  }
  double x, y;
  if (DialogMode || ActiveWindowIndex != 0) {
    x = MouseClientPosition.x / 32.0;
    // Other windows are not zoomed: 32 client pixels make a tile. Window y runs down and tile y
    // up, so the lowest pixel row gives 0.
    y = (WindowTable.items[ActiveWindowIndex].clientHeight - MouseClientPosition.y - 1) / 32.0;
  } else {
    // Centring and zoom are undone first: with offset 10 and zoom 2, client x 138 gives 128 / 2 /
    // 32 = 2 tiles.
    x = (MouseClientPosition.x - CentringOffset.x) / ZoomFactor / 32;
    y = (CentringOffset.y + OutputSize.height - MouseClientPosition.y - 1) / ZoomFactor / 32;
  }
  MouseTilePosition = {x, y};
}
