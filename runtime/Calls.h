#pragma once
#include <cstdint>

#include "runtime/Code.h"

// Calls of user functions. Layout: [call, param1 = the callee's code entry, param2 = the output
// local's offset][set-up block][clean-up block]; CallFunction has neither block.

// Each running call holds one unit; a call that finds none left skips the callee's body.
constexpr int32_t RecursionBudgetStart = 200;
extern int32_t RecursionBudget;

// A call without result: set-up block, body, clean-up block.
void CallFunctionWithFrame();
// The body of a LOCAL definition run in the current frame.
void CallFunction();

// Calls with a result, taken from the output local (store count - param2) before the clean-up
// block pops the frame.
double CallNumberFunction();
uint8_t CallLogicFunction();
void CallTextFunction(Text& out);
void CallIconFunction(Icon& out);
void CallPictureFunction(Picture& out);
void CallSoundFunction(Sound& out);
void CallMusicFunction(Music& out);
void CallMapFunction(Map& out);
void CallSpriteFunction(Sprite& out);

// Whether the instruction is one of the eleven calls, whose param1 holds a PROGRAM item index
// until the compiler replaces it by that body's code entry.
bool IsCallInstruction(Instruction instruction);
