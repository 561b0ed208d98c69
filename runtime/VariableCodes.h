#pragma once
#include <cstdint>

#include "runtime/ElementCodes.h"

// The store that holds each kind of variable.

// The stores of a call frame, in the order of the compiler's per-store depth counters; the list
// store comes last.
enum FrameStore : int32_t {
  FrameNumber,
  FrameLogic,
  FrameIcon,
  FrameMap,
  FrameMusic,
  FramePicture,
  FrameSound,
  FrameSprite,
  FrameText,
  FrameList,
};
constexpr int32_t FrameValueStoreCount = 9;  // every store but the list store
constexpr int32_t FrameStoreCount = 10;

struct VariableKind {
  int32_t code;
  FrameStore store;
  // Appends n copies (at least one) of store entry i, or of the store's empty value when i is
  // outside; returns the index of the first.
  int32_t (*addCopies)(int32_t i, int32_t n);
};

// The kind of a variable code; null for every other code.
const VariableKind* FindVariableKind(int32_t code);

inline bool IsVariableCode(int32_t code) { return FindVariableKind(code) != nullptr; }
