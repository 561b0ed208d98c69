#include "values/Text.h"

#include <cstring>

#include "values/Memory.h"

// Placeholder until Text lands.
static TextBlock EmptyTextBlock = {1, 0, -1, {0}};

void Text::InitEmpty() {
  block = &EmptyTextBlock;
  ++block->count;
}

void Text::InitChars(const char* bytes, int32_t length) {
  if (!bytes) return InitEmpty();
  if (length < 0) length = static_cast<int32_t>(std::strlen(bytes));
  block = static_cast<TextBlock*>(AllocMemory(length + 13));
  block->count = 1;
  block->length = length;
  block->sourceIndex = -1;
  std::memcpy(block->bytes, bytes, length);
  block->bytes[length] = 0;
}

void Text::Release() {
  if (--block->count == 0) FreeMemory(block);
}
