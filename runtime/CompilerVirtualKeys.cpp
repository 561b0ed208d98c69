#include <windows.h>

#include "runtime/Compiler.h"

// The key code of each key constant element, from code FirstVirtualKeyCode on.
const uint8_t VirtualKeyCodeTable[VirtualKeyCount] = {
    // F1..F12
    VK_F1, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12,
    // A..Z
    'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U',
    'V', 'W', 'X', 'Y', 'Z',
    // numeric pad
    VK_NUMPAD0, VK_NUMPAD1, VK_NUMPAD2, VK_NUMPAD3, VK_NUMPAD4, VK_NUMPAD5, VK_NUMPAD6, VK_NUMPAD7, VK_NUMPAD8,
    VK_NUMPAD9, VK_DECIMAL, VK_ADD, VK_SUBTRACT, VK_MULTIPLY, VK_DIVIDE, 0xAD, VK_NUMLOCK,
    // 1..9, 0
    '1', '2', '3', '4', '5', '6', '7', '8', '9', '0',
    // punctuation
    0xC0, 0xBD, 0xBB, 0xDC, 0xDB, 0xDD, 0xBA, 0xDE, 0xBC, 0xBE, 0xBF,
    VK_ESCAPE, VK_TAB, VK_CAPITAL, VK_LWIN, VK_BACK, VK_RETURN, VK_APPS,
    VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN,
    VK_INSERT, VK_DELETE, VK_HOME, VK_END, VK_PRIOR, VK_NEXT, VK_PRINT,
    VK_SCROLL, VK_PAUSE, VK_SHIFT, VK_CONTROL, VK_MENU, VK_SPACE,
};
