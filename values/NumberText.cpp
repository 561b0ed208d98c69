// Numbers as texts and back, and the small integer formatters of Text.
#include "values/NumberText.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "runtime/Language.h"

namespace {

// Decimal scaling steps, largest first, with the stored powers 10^k and 10^-k. Scaling only
// ever multiplies by these constants; the work runs in the FPU's extended precision.
constexpr int32_t ExponentSteps[9] = {256, 128, 64, 32, 16, 8, 4, 2, 1};
constexpr double PowersUp[9] = {1e256, 1e128, 1e64, 1e32, 1e16, 1e8, 1e4, 1e2, 1e1};
constexpr double PowersDown[9] = {1e-256, 1e-128, 1e-64, 1e-32, 1e-16, 1e-8, 1e-4, 1e-2, 1e-1};
// 10^(k+1) for the steps 128 .. 1: lifts a value below 10^-k to 10^-1 or more.
constexpr double LiftFactors[8] = {1e129, 1e65, 1e33, 1e17, 1e9, 1e5, 1e3, 1e2};
constexpr double LiftBelowSmallest = 1e257;  // for values below 10^-256
constexpr int32_t MaxExponentSteps = 511;    // the sum of all steps

constexpr double DigitScale = 1e7;        // h in [1, 10) to 8 integer digits, and the 7 behind
constexpr double EightDigits = 1e8;
constexpr double RoundingOffset = 6e-8;   // rounds the 15th digit up from 0.4 of its unit
constexpr int32_t SignificantDigits = 15;

constexpr uint64_t PositiveInfinityBits = 0x7FF0000000000000u;
constexpr uint64_t NegativeInfinityBits = 0xFFF0000000000000u;

// Truncation toward zero for a value that the caller has bounded to [0, 1e8), inside int32.
int32_t TruncateBounded(long double value) { return static_cast<int32_t>(value); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == '\t' || c == ' '; }

// Writes `count` decimal digits of `value` at `at`, leading zeros kept.
void WriteFixedDigits(char* at, uint32_t value, int32_t count) {
  for (int32_t i = count - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

// Two digits of 0..99; 100 and more give "99", negative values "00".
void FormatTwoDigits(char* out, int32_t value) {
  if (value < 0) value = 0;
  if (value > 99) value = 99;
  WriteFixedDigits(out, static_cast<uint32_t>(value), 2);
}

// Writes the decimal digits of `value` so that they end before `end`; returns the first digit.
char* WriteDecimalBefore(char* end, uint32_t value) {
  do {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return end;
}

// Replaces the text's block by a new one holding `length` bytes.
void ReplaceWithBytes(Text& text, const char* bytes, int32_t length) {
  text.Release();
  text.block = NewTextBlock(length);
  std::memcpy(text.block->bytes, bytes, length);
}

int32_t CopyLiteral(char* out, const char* literal) {
  int32_t length = static_cast<int32_t>(std::strlen(literal));
  std::memcpy(out, literal, length);
  return length;
}

// Scales a finite magnitude above 0 to [1, 10) (within rounding) and adds the decimal
// exponent to `exponent`.
long double ScaleToOneDigit(long double value, int32_t& exponent) {
  if (value >= 1) {
    for (int32_t i = 0; i < 9; ++i) {
      if (value >= PowersUp[i]) {
        value *= PowersDown[i];
        exponent += ExponentSteps[i];
      }
    }
    return value;
  }
  if (value < PowersDown[0]) {
    value *= LiftBelowSmallest;
    exponent = -257;
  }
  for (int32_t i = 1; i < 9; ++i) {
    if (value < PowersDown[i]) {
      value *= LiftFactors[i - 1];
      exponent -= ExponentSteps[i] + 1;
    }
  }
  if (value < 1) {
    value *= PowersUp[8];
    exponent -= 1;
  }
  return value;
}

// The text form of x into `out` (room for 32 bytes); returns its length.
int32_t FormatNumber(char* out, double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  if (bits == PositiveInfinityBits) return CopyLiteral(out, "1#INF");
  if (x == 0 || std::isnan(x)) return CopyLiteral(out, "0");
  // Not a text the reader gives back negated: it reads every infinity as positive.
  if (bits == NegativeInfinityBits) return CopyLiteral(out, "-1#INF");

  char* p = out;
  long double magnitude = x;
  if (x < 0) {
    *p++ = '-';
    magnitude = -magnitude;
  }
  int32_t e = 0;
  long double y = ScaleToOneDigit(magnitude, e) * DigitScale + RoundingOffset;
  if (y >= EightDigits) {
    y *= PowersDown[8];
    ++e;
  }
  // y is finite and below 1e8 here, so m fits; y - m is in [0, 1) (exact), so f < 1e7.
  int32_t m = TruncateBounded(y);
  int32_t f = TruncateBounded((y - m) * DigitScale);
  char digits[SignificantDigits];
  WriteFixedDigits(digits, static_cast<uint32_t>(m), 8);
  WriteFixedDigits(digits + 8, static_cast<uint32_t>(f), 7);
  int32_t kept = SignificantDigits;
  while (kept > 1 && digits[kept - 1] == '0') --kept;

  const char separator = DecimalSeparator;
  if (e >= 0 && e <= 14) {
    std::memcpy(p, digits, e + 1);
    p += e + 1;
    if (kept > e + 1) {
      *p++ = separator;
      std::memcpy(p, digits + e + 1, kept - (e + 1));
      p += kept - (e + 1);
    }
  } else if (e >= -3 && e <= -1) {
    *p++ = '0';
    *p++ = separator;
    for (int32_t i = 0; i < -e - 1; ++i) *p++ = '0';
    std::memcpy(p, digits, kept);
    p += kept;
  } else {
    *p++ = digits[0];
    if (kept >= 2) {
      *p++ = separator;
      std::memcpy(p, digits + 1, kept - 1);
      p += kept - 1;
    }
    *p++ = 'e';
    if (e < 0) *p++ = '-';
    char exponent[4];
    char* first = WriteDecimalBefore(exponent + sizeof exponent, static_cast<uint32_t>(e < 0 ? -e : e));
    int32_t count = static_cast<int32_t>(exponent + sizeof exponent - first);
    std::memcpy(p, first, count);
    p += count;
  }
  return static_cast<int32_t>(p - out);
}

// Digits of base 16 or 2 after "$" or "%" and its blanks; the first other byte ends them.
long double ReadBasedDigits(const char* p, int32_t base) {
  while (IsBlank(*p)) ++p;
  long double value = 0;
  for (;; ++p) {
    int32_t digit;
    if (IsDigit(*p)) digit = *p - '0';
    else if (*p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
    else if (*p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
    else break;
    if (digit >= base) break;
    value = value * base + digit;
  }
  return value;
}

// Skips blanks and "+" and toggles `negative` at each "-"; returns the first other byte.
const char* SkipSigns(const char* p, bool& negative) {
  for (;; ++p) {
    if (*p == '-') negative = !negative;
    else if (!IsBlank(*p) && *p != '+') return p;
  }
}

}  // namespace

void NumberToText(Text& out, double x) {
  char text[32];
  int32_t length = FormatNumber(text, x);
  ReplaceWithBytes(out, text, length);
}

long double TextToNumber(const char* string) {
  bool negative = false;
  const char* p = SkipSigns(string, negative);
  if (*p == '$') return ReadBasedDigits(p + 1, 16);
  if (*p == '%') return ReadBasedDigits(p + 1, 2);

  long double value = 0;
  for (; IsDigit(*p); ++p) value = value * 10 + (*p - '0');
  if (*p == '.' || *p == ',') {
    long double scale = 1;
    for (++p; IsDigit(*p); ++p) {
      scale *= 10;
      value += (*p - '0') / scale;
    }
  }
  while (IsBlank(*p)) ++p;
  if (*p == 'E' || *p == 'e') {
    bool negativeExponent = false;
    p = SkipSigns(p + 1, negativeExponent);
    // Saturates at the sum of all steps: larger exponents scale the same.
    int32_t n = 0;
    for (; IsDigit(*p); ++p) {
      n = n * 10 + (*p - '0');
      if (n > MaxExponentSteps) n = MaxExponentSteps;
    }
    const double* powers = negativeExponent ? PowersDown : PowersUp;
    for (int32_t i = 0; i < 9 && n != 0; ++i) {
      if (n >= ExponentSteps[i]) {
        value *= powers[i];
        n -= ExponentSteps[i];
      }
    }
  }
  if (std::strncmp(p, "#INF", 4) == 0 && (value == 0 || value == 1))
    return std::numeric_limits<long double>::infinity();
  return negative ? -value : value;
}

int32_t TextToInt(const char* string) {
  constexpr uint32_t Saturated = 2147483648u;
  bool negative = false;
  const char* p = SkipSigns(string, negative);
  uint32_t magnitude = 0;
  for (; IsDigit(*p); ++p) {
    if (magnitude > Saturated / 10) {
      magnitude = Saturated;
    } else {
      magnitude = magnitude * 10 + static_cast<uint32_t>(*p - '0');
      if (magnitude > Saturated) magnitude = Saturated;
    }
  }
  if (negative) return static_cast<int32_t>(0u - magnitude);  // 2^31 wraps to the smallest int32
  return magnitude == Saturated ? INT32_MAX : static_cast<int32_t>(magnitude);
}

// ---- Integer formatters of Text ----

void Text::AssignInt(int32_t value) {
  char digits[11];
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char* first = WriteDecimalBefore(digits + sizeof digits, magnitude);
  if (value < 0) *--first = '-';
  ReplaceWithBytes(*this, first, static_cast<int32_t>(digits + sizeof digits - first));
}

void Text::AssignHex8(uint32_t value) {
  char digits[8];
  for (int32_t i = 7; i >= 0; --i) {
    digits[i] = "0123456789ABCDEF"[value & 15];
    value >>= 4;
  }
  ReplaceWithBytes(*this, digits, 8);
}

void Text::AppendTwoDigits(int8_t value) {
  char digits[2];
  FormatTwoDigits(digits, value);
  AppendBytes(digits, 2);
}

void Text::AppendFourDigits(int16_t value) {
  int32_t clamped = value < 0 ? 0 : value > 9999 ? 9999 : value;
  AppendTwoDigits(static_cast<int8_t>(clamped / 100));
  AppendTwoDigits(static_cast<int8_t>(clamped % 100));
}

void Text::AppendTwoDigitsSpaced(int8_t value) {
  char digits[2];
  FormatTwoDigits(digits, value);
  if (digits[0] == '0') digits[0] = ' ';
  AppendBytes(digits, 2);
}
