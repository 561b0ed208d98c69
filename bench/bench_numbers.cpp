// Number texts: NumberToText and TextToNumber against the C library's "%.15g" and strtod.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "bench/BenchClock.h"
#include "runtime/Fpu.h"
#include "values/Memory.h"
#include "values/NumberText.h"
#include "values/Text.h"

namespace {

// Derives both figures from one elapsed time. For the 204,800 calls of a test, 0.02048 s would
// print as 10,000,000 calls/s and 100 ns/call.
void Report(const char* name, double seconds, int64_t operations) {
  volatile double perSecond = static_cast<double>(operations) / seconds;
  volatile double nanoseconds = seconds * 1e9 / static_cast<double>(operations);
  std::printf("%-40s %12.0f calls/s %10.1f ns/call\n", name, perSecond, nanoseconds);
}

constexpr int32_t SampleCount = 4096;
constexpr int32_t Rounds = 50;

// Mixed magnitudes: integers, fractions and exponent forms.
double Samples[SampleCount];
// The longest "%.15g" form takes 22 characters (sign, 15 digits, point and a five-character
// exponent), so 32 bytes hold it with its terminator.
char SampleTexts[SampleCount][32];

// The fixed seed makes the samples repeatable, so runs of the same build can be compared.
void MakeSamples() {
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int32_t i = 0; i < SampleCount; ++i) {
    double x = mantissa(random);
    // The two loops draw separate exponents, and a draw of zero or less leaves x alone. Draws of 5
    // and -3 scale by 10^5, while 5 and 7 scale by 10^-2.
    for (int e = exponent(random); e > 0; --e) x *= 10;
    for (int e = exponent(random); e > 0; --e) x /= 10;
    // Every fourth sample becomes an integer from 0 to 99999. These sit at even indices, so the
    // sign change below, which hits odd indices, never makes them negative.
    if (i % 4 == 0) x = static_cast<double>(random() % 100000);
    Samples[i] = (i & 1) ? -x : x;
    std::snprintf(SampleTexts[i], sizeof SampleTexts[i], "%.15g", Samples[i]);
  }
}

volatile double Sink;

void Formatting() {
  // One text serves all the calls, and its set-up and release lie outside the timed span.
  Text out;
  out.InitEmpty();
  double start = BenchSeconds();
  for (int32_t round = 0; round < Rounds; ++round)
    for (int32_t i = 0; i < SampleCount; ++i) NumberToText(out, Samples[i]);
  Report("NumberToText", BenchSeconds() - start, int64_t{Rounds} * SampleCount);
  out.Release();

  char buffer[32];
  start = BenchSeconds();
  for (int32_t round = 0; round < Rounds; ++round)
    for (int32_t i = 0; i < SampleCount; ++i) std::snprintf(buffer, sizeof buffer, "%.15g", Samples[i]);
  Report("snprintf \"%.15g\"", BenchSeconds() - start, int64_t{Rounds} * SampleCount);
}

// Both readers get the same texts, which snprintf wrote in MakeSamples, so this test does not
// depend on what NumberToText produces. The volatile Sink keeps the calls from being dropped.
void Reading() {
  double start = BenchSeconds();
  for (int32_t round = 0; round < Rounds; ++round)
    for (int32_t i = 0; i < SampleCount; ++i) Sink = static_cast<double>(TextToNumber(SampleTexts[i]));
  Report("TextToNumber", BenchSeconds() - start, int64_t{Rounds} * SampleCount);

  start = BenchSeconds();
  for (int32_t round = 0; round < Rounds; ++round)
    for (int32_t i = 0; i < SampleCount; ++i) Sink = std::strtod(SampleTexts[i], nullptr);
  Report("strtod", BenchSeconds() - start, int64_t{Rounds} * SampleCount);
}

}  // namespace

int main() {
  if (!InitMemory()) return 253;
  InitTextGlobals();
  SetFpuExtendedPrecision();
  MakeSamples();
  Formatting();
  Reading();
  return 0;
}
