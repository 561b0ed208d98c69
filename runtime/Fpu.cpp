/*
 * Reads the x87 control word, replaces its precision and rounding fields and loads it back, so the
 * exception masks stay as the thread had them.
 */
#include "runtime/Fpu.h"

#include <cstdint>

namespace {

constexpr uint16_t PrecisionMask = 0x0300;
constexpr uint16_t RoundingMask = 0x0C00;

void SetPrecision(uint16_t precisionBits) {
  uint16_t control;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  control = static_cast<uint16_t>((control & ~(PrecisionMask | RoundingMask)) | precisionBits);
  __asm__ volatile("fldcw %0" : : "m"(control));
}

}  // namespace

void SetFpuExtendedPrecision() { SetPrecision(0x0300); }
void SetFpuSinglePrecision() { SetPrecision(0x0000); }
