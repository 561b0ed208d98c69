/*
 * Executes the control instructions of the threaded code by moving the shared ExecPointer over the
 * items and their skip fields. A body must leave the pointer behind itself, even when stopped,
 * since its caller goes on from there. Break and exit only raise bits in StopFlags; blocks see
 * them and jump to their end, and a loop clears the break bit but passes the return bit outward.
 */
#include "runtime/ControlFlow.h"

#include "runtime/Code.h"
#include "runtime/Execution.h"
#include "runtime/Operands.h"
#include "runtime/OutValues.h"
#include "scene3d/FrameRenderer.h"
#include "screen/Compositor.h"
#include "screen/InputState.h"

namespace {

// Runs `item` as a command, then stands at item + its skip.
void RunItemAndSkip(CodeItem* item) {
  ExecPointer = item + 1;
  item->instruction.command();
  ExecPointer = item + item->skip;
}

// After the selector: the body of the first of `values` values that matches, or the default
// that follows them.
template <class Matches>
void RunSwitch(int32_t values, Matches matches) {
  for (int32_t k = 0; k < values; ++k) {
    // Kept because matches() moves ExecPointer: a miss leaves it at the next value, or at the
    // default after the last one, while a hit needs this value's skip to find its body.
    CodeItem* value = ExecPointer;
    if (matches()) {
      RunItemAndSkip(value + value->skip);
      return;
    }
  }
  RunItemAndSkip(ExecPointer);
}

// Block values are equal when they share one block.
template <class V>
void SwitchOnBlock() {
  int32_t values = CurrentParam1();
  OperandValue<V> selector;
  RunSwitch(values, [&] {
    OperandValue<V> value;
    return value.value.block == selector.value.block;
  });
}

}  // namespace

void ExecBlock() {
  int32_t last = CurrentParam1();
  for (int32_t k = 0; k <= last; ++k) {
    // Tested before each command, so a break in command 2 of 5 skips commands 3 to 5 and still
    // lands at the block's end.
    if (StopFlags != 0) {
      ExecPointer += ExecPointer->skip;
      return;
    }
    RunCommand();
  }
}

void ExecSingleCommand() {
  if (StopFlags != 0)
    ExecPointer += ExecPointer->skip;
  else
    RunCommand();
}

void DoNothing() {}

void ExecIf() {
  if (RunLogic()) {
    RunCommand();
    ExecPointer += ExecPointer->skip;
  } else {
    ExecPointer += ExecPointer->skip;
    RunCommand();
  }
}

void ExecWhile() {
  int32_t redrawSeen = RedrawCountdown;
  bool tickSeen = false;
  CodeItem* condition = ExecPointer;
  for (;;) {
    ExecPointer = condition;
    if (!RunLogic()) {
      ExecPointer += ExecPointer->skip;
      return;
    }
    RunCommand();
    // Only the break bit is cleared; a pending return must still stop the enclosing blocks.
    if (StopFlags != 0) {
      StopFlags &= ~StopBreak;
      return;
    }
    LoopPassDone(redrawSeen, tickSeen);
  }
}

void ExecRepeat() {
  int32_t redrawSeen = RedrawCountdown;
  bool tickSeen = false;
  int64_t count = EvalInt();
  // A count of -3 gives 3 passes, and 64 bits also hold the negation of -2147483648.
  int64_t passes = count < 0 ? -count : count;
  CodeItem* body = ExecPointer;
  for (int64_t pass = 0; pass < passes; ++pass) {
    ExecPointer = body;
    RunCommand();
    if (StopFlags != 0) {
      StopFlags &= ~StopBreak;
      return;
    }
    LoopPassDone(redrawSeen, tickSeen);
  }
  // With 0 passes nothing else would step over the body.
  ExecPointer = body + body->skip;
}

void ExecSwitchNumber() {
  int32_t values = CurrentParam1();
  // Volatile stores both sides as 64-bit doubles, so excess register precision cannot make equal
  // numbers differ.
  volatile double selector = RunNumber();
  RunSwitch(values, [&] {
    volatile double value = RunNumber();
    return value == selector;
  });
}

void ExecSwitchLogic() {
  int32_t values = CurrentParam1();
  uint8_t selector = RunLogic();
  RunSwitch(values, [&] { return RunLogic() == selector; });
}

void ExecSwitchText() {
  int32_t values = CurrentParam1();
  OperandValue<Text> selector;
  RunSwitch(values, [&] {
    OperandValue<Text> value;
    return value.value.Equals(selector.value);
  });
}

void ExecSwitchIcon() { SwitchOnBlock<Icon>(); }
void ExecSwitchPicture() { SwitchOnBlock<Picture>(); }
void ExecSwitchSound() { SwitchOnBlock<Sound>(); }
void ExecSwitchMusic() { SwitchOnBlock<Music>(); }
void ExecSwitchMap() { SwitchOnBlock<Map>(); }
void ExecSwitchSprite() { SwitchOnBlock<Sprite>(); }

void ExecBreak() { StopFlags |= StopBreak; }

void ExecReturn() { StopFlags |= StopReturn; }

void WaitSeconds() {
  int32_t ticks = EvalTicks();
  RenderFrame();
  if (ticks > 0) {
    WaitTicks(ticks);
    return;
  }
  // A time of zero or less handles the messages once, then holds only while paused.
  PumpMessages(false);
  RefreshScreen();
  while (PauseFlag && StopFlags == 0) {
    RenderFrame();
    PumpMessages(true);
  }
}

void WaitOneTick() {
  RenderFrame();
  WaitTicks(1);
}
