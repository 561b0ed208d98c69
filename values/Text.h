#pragma once
#include <cstdint>

struct TextBlock {
  int32_t count;
  int32_t length;
  int32_t sourceIndex;
  char bytes[1];
};

// Reference-counted copy-on-write byte string; trivially constructible so that globals are built
// explicitly at start-up.
struct Text {
  TextBlock* block;

  void InitEmpty();
  void InitChars(const char* bytes, int32_t length);
  void Release();
};
