#pragma once
#include <cstdint>

// Program texts are bytes of the ANSI code page of their language block; sources are UTF-8.
// Supported: the Windows code pages 1250 to 1257; ASCII passes through any code page.

// The byte of character `c` in the code page; false when it has none.
bool EncodeCodePoint(uint32_t c, int32_t codePage, uint8_t& byte);

// The character of a byte 0x80..0xFF; false when the code page is unknown or leaves it undefined.
bool DecodeCodePageByte(uint8_t byte, int32_t codePage, uint32_t& c);
