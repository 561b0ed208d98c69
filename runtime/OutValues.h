#pragma once

#include "runtime/Code.h"
#include "values/Icon.h"
#include "values/Map.h"
#include "values/Music.h"
#include "values/Picture.h"
#include "values/Sound.h"
#include "values/Sprite.h"
#include "values/Text.h"

// The out-values that instructions pass to value operands: constructed empty (maps and sprites
// with their default block), filled by the operand, released by the one that constructed them.
inline void InitOutValue(Text& value) { value.InitEmpty(); }
inline void InitOutValue(Icon& value) { value.InitEmpty(); }
inline void InitOutValue(Picture& value) { value.InitEmpty(); }
inline void InitOutValue(Sound& value) { value.InitEmpty(); }
inline void InitOutValue(Music& value) { value.InitEmpty(); }
inline void InitOutValue(Map& value) { value.InitDefault(); }
inline void InitOutValue(Sprite& value) { value.InitDefault(); }

// Runs the next item as an operand of the value's type.
inline void RunValue(Text& out) { RunText(out); }
inline void RunValue(Icon& out) { RunIcon(out); }
inline void RunValue(Picture& out) { RunPicture(out); }
inline void RunValue(Sound& out) { RunSound(out); }
inline void RunValue(Music& out) { RunMusic(out); }
inline void RunValue(Map& out) { RunMap(out); }
inline void RunValue(Sprite& out) { RunSprite(out); }

// An operand value, released at the end of its scope.
template <class V>
struct OperandValue {
  V value;
  OperandValue() {
    InitOutValue(value);
    RunValue(value);
  }
  ~OperandValue() { value.Release(); }
  OperandValue(const OperandValue&) = delete;
  OperandValue& operator=(const OperandValue&) = delete;
};
