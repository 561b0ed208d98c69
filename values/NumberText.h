#pragma once
#include <cstdint>

#include "values/Text.h"

// Text form of a number: up to 15 significant digits, the decimal separator of the language,
// exponent form outside 1e-3 .. 1e15. Positive infinity gives "1#INF", negative infinity
// "-1#INF", zero and NaN "0". Releases `out`'s block and gives it a new one.
void NumberToText(Text& out, double x);

// Reads a number: decimal with "." or "," and an exponent, "$" hexadecimal or "%" binary;
// "#INF" after 0 or 1 gives positive infinity. The result keeps extended precision until the
// caller stores it. Bytes after the number are ignored; no digits give 0.
long double TextToNumber(const char* string);

// Reads a decimal int32; magnitudes beyond the range saturate.
int32_t TextToInt(const char* string);
