#pragma once
#include <windows.h>

#include <cstdint>

// The polled keyboard and mouse state. Every message the pump takes passes PreTranslateMessage
// before it is translated and dispatched.

// Key codes after TranslateExtendedKey: virtual-key codes, with 173 for keypad Enter and 161,
// 163, 165 for the right-hand Shift, Ctrl and Alt.
constexpr int32_t KeyKeypadEnter = 173;
constexpr int32_t KeyRightShift = 161;
constexpr int32_t KeyRightCtrl = 163;
constexpr int32_t KeyRightAlt = 165;

// One byte per key code; 1 while the key is held. HeldKeyCount counts the set bytes.
extern uint8_t KeyPressedTable[256];
extern int32_t HeldKeyCount;
// The Ctrl byte as it was when the last Ctrl key-down arrived.
extern uint8_t CtrlHeldBefore;

// Ring of 20 entries holding at most 19 pending ones; a full ring drops its oldest entry.
constexpr int32_t InputQueueSize = 20;
struct InputQueue {
  int32_t entries[InputQueueSize];
  int32_t writeIndex;
  int32_t readIndex;  // empty when equal to writeIndex

  bool IsEmpty() const { return writeIndex == readIndex; }
  void Append(int32_t value);
  // The oldest entry, removed; 0 when the ring is empty.
  int32_t Take();
  void Clear() { writeIndex = readIndex = 0; }
};
// Translated key codes of the key presses; bytes of the typed characters.
extern InputQueue KeyQueue;
extern InputQueue CharQueue;

struct MouseStateRecord {
  uint8_t leftDown, leftClick, leftDoubleClick;
  uint8_t rightDown, rightClick, rightDoubleClick;
  uint8_t moved;  // a mouse message arrived, or the cursor was read, since the last tick
};
extern MouseStateRecord MouseState;

struct PixelPoint {
  int32_t x, y;
};
// The position of the last mouse message: screen pixels, and client pixels of the
// ActiveWindowIndex window.
extern PixelPoint MouseScreenPosition;
extern PixelPoint MouseClientPosition;
// The mouse in tiles, x from the left, y upward.
struct TilePoint {
  double x, y;
};
extern TilePoint MouseTilePosition;

// Num Lock, Caps Lock, Scroll Lock, Insert: the states (bit 0 of GetKeyState) and the requests
// of the lock-key commands. While a request is pending its state is not read from the keyboard.
constexpr int32_t LockKeyCount = 4;
extern const uint8_t LockKeyCodes[LockKeyCount];
struct LockKeyRecord {
  uint8_t states[LockKeyCount];
  uint8_t requests[LockKeyCount];
};
extern LockKeyRecord LockKeyStates;

// While set, the tick moves no sprites and waits do not end.
extern uint8_t PauseFlag;

// The code stored for a key: keypad keys with Num Lock off report the keypad codes, the right
// Shift, Ctrl and Alt and keypad Enter their own.
int32_t TranslateExtendedKey(WPARAM virtualKey, LPARAM lParam);
// Updates the state from one message; true when the message is consumed.
bool TranslateKeyMessage(const MSG& message);
// The pump's hook; true when the message is consumed (neither translated nor dispatched).
bool PreTranslateMessage(MSG& message);

// The main window has the focus again: no key counts as held.
void ClearHeldKeys();
// Reads the lock keys that have no pending request.
void RefreshLockKeyStates();
// Applies the pending Num Lock, Caps Lock, Scroll Lock and Insert requests, in that order.
void ApplyLockKeyRequests();
// Each tick: the mouse position is read again when next needed.
void ClearMouseMoved();
// The mouse position in tiles, read from the cursor at most once per tick.
void UpdateMousePosition();
