/*
 * Holds the screen's sizes in pixels and its colour depth, read from Windows into one shared
 * record.
 */
#pragma once
#include <cstdint>

struct ScreenMetricsRecord {
  int32_t fullScreenClientWidth;
  int32_t fullScreenClientHeight;
  int32_t screenWidth;
  int32_t screenHeight;
  int32_t bitsPerPixel;
};
extern ScreenMetricsRecord ScreenMetrics;

void ReadScreenMetrics();
// As ReadScreenMetrics, except in full-screen mode.
void UpdateScreenMetrics();
