#pragma once
#include <cstdint>

// Set to 1 by every failed file operation; programs read and clear it.
extern uint8_t FileErrorFlag;
