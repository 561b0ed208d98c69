#pragma once
#include <cstdint>

// Blocks, conditions, loops, case, break and exit, and the waits. Each runs in the threaded code:
// its parts are the items that follow it, stepped over by their skip fields.

// [ExecBlock, param1 = commands - 1][command 1]...[command n]; each command's skip leads to the
// block's end. Stops before the next command once a stop flag is set.
void ExecBlock();
// [ExecSingleCommand][command]; the command's skip is its size.
void ExecSingleCommand();
// An empty block or branch.
void DoNothing();

// [ExecIf][condition][then][else]
void ExecIf();
// [ExecWhile][condition][body]
void ExecWhile();
// [ExecRepeat][count][body]: |round(count)| passes.
void ExecRepeat();

// [switch, param1 = values][selector][value 1]...[value n][default][body 1]...[body m]: runs the
// body of the first value equal to the selector, else the default. Block values are equal when
// they share one block.
void ExecSwitchNumber();
void ExecSwitchLogic();
void ExecSwitchText();
void ExecSwitchIcon();
void ExecSwitchPicture();
void ExecSwitchSound();
void ExecSwitchMusic();
void ExecSwitchMap();
void ExecSwitchSprite();

// `break` and `exit`: set the break and return stop flags.
void ExecBreak();
void ExecReturn();

// `wait` with a number operand (seconds) and without one (one tick).
void WaitSeconds();
void WaitOneTick();
