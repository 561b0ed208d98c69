#pragma once

// x87 precision control: 64-bit mantissa for number work, 24-bit for 3D work;
// both set round-to-nearest and keep every other control bit.
void SetFpuExtendedPrecision();
void SetFpuSinglePrecision();
