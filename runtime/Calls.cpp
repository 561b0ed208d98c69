#include "runtime/Calls.h"

#include "runtime/Execution.h"
#include "runtime/OutValues.h"
#include "values/Stores.h"

int32_t RecursionBudget = RecursionBudgetStart;

namespace {

// Runs the body at code entry `entry` when a unit of the budget is left, then returns to where
// ExecPointer stood; the callee's return and break requests end with it.
void RunBody(int32_t entry) {
  CodeItem* resume = ExecPointer;
  if (--RecursionBudget >= 0) {
    ExecPointer = CodeArray.items + entry;
    RunCommand();
  }
  ++RecursionBudget;
  StopFlags &= ~(StopReturn | StopBreak);
  ExecPointer = resume;
}

// [call][set-up][clean-up]: builds the frame, runs the body, hands the output local of `store` to
// `take` (index store count - param2) and pops the frame.
template <class Store, class Take>
void CallWithResult(Store& store, Take take) {
  int32_t entry = CurrentParam1();
  int32_t outputOffset = CurrentParam2();
  RunCommand();
  RunBody(entry);
  take(store.count - outputOffset);
  RunCommand();
}

template <class List, class V>
void CallValueFunction(List& store, V& out) {
  CallWithResult(store, [&](int32_t output) { AssignValue(out, *store.Get(output)); });
}

}  // namespace

void CallFunctionWithFrame() {
  int32_t entry = CurrentParam1();
  RunCommand();
  RunBody(entry);
  RunCommand();
}

void CallFunction() { RunBody(CurrentParam1()); }

double CallNumberFunction() {
  double result = 0;
  CallWithResult(NumberStore, [&](int32_t output) { result = NumberStore.Get(output); });
  return result;
}

uint8_t CallLogicFunction() {
  uint8_t result = 0;
  CallWithResult(BoolStore, [&](int32_t output) { result = BoolStore.Get(output); });
  return result;
}

void CallTextFunction(Text& out) { CallValueFunction(TextStore, out); }
void CallIconFunction(Icon& out) { CallValueFunction(IconStore, out); }
void CallPictureFunction(Picture& out) { CallValueFunction(PictureStore, out); }
void CallSoundFunction(Sound& out) { CallValueFunction(SoundStore, out); }
void CallMusicFunction(Music& out) { CallValueFunction(MusicStore, out); }
void CallMapFunction(Map& out) { CallValueFunction(MapStore, out); }

void CallSpriteFunction(Sprite& out) {
  CallWithResult(SpriteStore, [&](int32_t output) {
    if (SpriteStore.Contains(output)) AssignValue(out, SpriteStore.items[output]);
  });
}

bool IsCallInstruction(Instruction instruction) {
  static constexpr Instruction Calls[] = {
      CallFunctionWithFrame, CallFunction,       CallNumberFunction, CallLogicFunction,
      CallTextFunction,      CallIconFunction,   CallPictureFunction, CallSoundFunction,
      CallMusicFunction,     CallMapFunction,    CallSpriteFunction};
  for (const Instruction& call : Calls)
    if (call.any == instruction.any) return true;
  return false;
}
