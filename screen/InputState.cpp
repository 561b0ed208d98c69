#include "screen/InputState.h"

uint8_t PauseFlag = 0;

bool PreTranslateMessage(MSG&) { return false; }

void ApplyLockKeyRequests() {}

void ClearMouseMoved() {}

void UpdateMousePosition() {}
