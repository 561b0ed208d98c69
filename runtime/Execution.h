#pragma once
#include <cstdint>

// The execution core: the tick timer, the message pump, waits, and the run of the main function
// between the services' set-up and shut-down.

// Stop requests; blocks, loops and waits end while any bit is set.
constexpr int32_t StopQuit = 1;    // WM_QUIT taken from the queue; never cleared
constexpr int32_t StopReturn = 2;  // `exit`; cleared by the call that ran the function
constexpr int32_t StopBreak = 4;   // `break`; cleared by the loop it ends (or the call)
extern int32_t StopFlags;

// Window timer on the main window; ticks arrive as WM_TIMER messages.
constexpr uintptr_t TickTimerId = 543;

// Loops handle pending timer messages every LoopPumpPasses passes.
constexpr int32_t LoopPumpPasses = 50;
extern int32_t LoopPumpCountdown;

// Ticks between screen refreshes; every refresh restarts the countdown.
constexpr int32_t RedrawTicks = 4;
extern int32_t RedrawCountdown;

// Sets the services up, starts the tick timer, runs the main function, shuts everything down.
void RunProgram();

// One tick: device polling, idle file close, sprites, the periodic refresh.
void TimerTick();

// Handles the queued messages, one tick per timer message. With `wait`: one tick now, then
// blocks until the next timer message, which ends the wait without a second tick.
void PumpMessages(bool wait);

// Waits `count` ticks, longer while paused; ends early when a stop flag is set.
void WaitTicks(int32_t count);

// Whether a WM_TIMER message is queued (cheap while no tick can be due).
bool IsTimerMessagePending();

// The loop bookkeeping after each pass of `while` and `repeat`: every LoopPumpPasses passes the
// pending timer messages are handled; once a loop has seen one tick, each further tick
// refreshes the screen. `redrawSeen` starts as RedrawCountdown and `tickSeen` as false.
void LoopPassDone(int32_t& redrawSeen, bool& tickSeen);
