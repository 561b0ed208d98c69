/*
 * Hands the whole run to Startup and uses none of WinMain's arguments.
 */
#include <windows.h>

#include "runtime/Startup.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { Startup(); }
