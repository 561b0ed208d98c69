#pragma once
#include <windows.h>

#include <cstdint>

// The polled keyboard and mouse state.

// While set, the tick moves no sprites and waits do not end.
extern uint8_t PauseFlag;

// Lets the input state see a message before it is dispatched; true when it consumed it.
bool PreTranslateMessage(MSG& message);
// Applies the pending Num Lock, Caps Lock, Scroll Lock and Insert requests, in that order.
void ApplyLockKeyRequests();
// Each tick: the mouse position is read again when next needed.
void ClearMouseMoved();
// The mouse position in tiles, read from the cursor at most once per tick.
void UpdateMousePosition();
