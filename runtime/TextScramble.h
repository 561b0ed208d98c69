#pragma once
#include <cstdint>

// The stored form of program texts under the magic "REL": each byte rotated and mixed with a
// key that runs along the string. It keeps the strings from plain sight in the executable; it is
// obfuscation, not protection: anyone with this function reads them.
void ScrambleTextBytes(uint8_t* bytes, int64_t length);
void UnscrambleTextBytes(uint8_t* bytes, int64_t length);
