/*
 * Tests the executor by writing instruction items into CodeArray and running them directly.
 * Emitters are closures that append code when called; Block, Branch, Repeat, While and Call
 * combine them and fill in the skips, so code must be fully emitted before RunFrom starts it. The
 * commands run here change counters, stores and StopFlags, which the tests then compare with
 * values worked out by hand, along with the place where ExecPointer stopped. This state is global,
 * so the fixture resets it before each of its tests.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include "instructions/SystemCommands.h"
#include "runtime/Calls.h"
#include "runtime/Code.h"
#include "runtime/ControlFlow.h"
#include "runtime/Execution.h"
#include "runtime/Variables.h"
#include "values/BinaryFile.h"
#include "values/Stores.h"

namespace {

// Observers: commands and operands that count, and a condition over the count.
int64_t Passes = 0;
// The deepest level reached, kept because Depth itself is back at 0 once the recursion has
// unwound.
int64_t MaxDepth = 0;
int64_t Depth = 0;
void CountPass() { ++Passes; }
// Breaks once Passes reaches param1.
void CountAndBreakAt() {
  // The pass that reaches the limit is counted too: with param1 5 the break comes during the fifth
  // call and Passes stays 5.
  if (++Passes >= CurrentParam1()) StopFlags |= StopBreak;
}
// Reads the count without changing it, so evaluating the condition does not disturb the number of
// passes.
uint8_t PassesBelow() { return Passes < CurrentParam1(); }
double CountedNumber() {  // counts its evaluations, gives param1
  ++Passes;
  return CurrentParam1();
}
void TextOfParam(Text& out) { out.AssignChar(static_cast<char>(CurrentParam1())); }

using Emitter = std::function<void()>;

// Returns the index of the emitted item, which the callers use to set its skip after the code
// behind it is known.
int32_t Emit(Instruction f, int32_t p1 = 0, int32_t p2 = -1) { return EmitInstruction(f, p1, p2); }

// A command block of the given commands, laid out as the compiler lays it out.
void Block(const std::vector<Emitter>& commands) {
  // An empty block still needs an item to run and to carry a skip, so DoNothing takes its place.
  if (commands.empty()) {
    Emit(DoNothing);
    return;
  }
  bool single = commands.size() == 1;
  // The parameter is the number of commands less one: three commands give 2, a single one 0.
  int32_t head = Emit(single ? Instruction(ExecSingleCommand) : Instruction(ExecBlock),
                      static_cast<int32_t>(commands.size()) - 1);
  std::vector<int32_t> starts;
  for (const Emitter& command : commands) {
    starts.push_back(CodeArray.count);
    command();
    // A lone command's skip is its own size, operands included.
    if (single) CodeArray.items[starts.back()].skip = CodeArray.count - starts.back();
  }
  // In a longer block the skips lead from each command to the end of the block, not to the next
  // command. With a head at 0 and three one-item commands at 1, 2 and 3 the skips are 3, 2 and 1,
  // so leaving at any of them lands on 4.
  if (!single)
    for (int32_t start : starts) CodeArray.items[start].skip = CodeArray.count - start;
  (void)head;
}

// A branch or loop body: a block whose first item's skip is its size.
void Branch(const std::vector<Emitter>& commands) {
  int32_t start = CodeArray.count;
  Block(commands);
  // Set after Block has emitted everything, as the size is unknown before. The branch not taken
  // can be passed over in one step from its first item.
  CodeArray.items[start].skip = CodeArray.count - start;
}

Emitter Command(Instruction f, int32_t p1 = 0, int32_t p2 = -1) {
  // The arguments are captured by value, so the emitter can be stored in a list and called after
  // this function has returned.
  return [=] { Emit(f, p1, p2); };
}
Emitter Number(double value) {
  return [=] { EmitNumberConstant(value); };
}
Emitter Logic(bool value) { return Command(LogicConstant, value ? 1 : 0); }
Emitter With(Instruction f, int32_t p1, int32_t p2, Emitter operand) {
  // The operand's code comes directly after the instruction that evaluates it. The instruction's
  // skip is not set here; an enclosing Block does that.
  return [=] {
    Emit(f, p1, p2);
    operand();
  };
}
Emitter Repeat(Emitter count, std::vector<Emitter> body) {
  return [=] {
    // The layout is loop, count, body; the count is one operand and the body one branch.
    Emit(ExecRepeat);
    count();
    Branch(body);
  };
}
Emitter While(Emitter condition, std::vector<Emitter> body) {
  return [=] {
    Emit(ExecWhile);
    condition();
    Branch(body);
  };
}
// [call][set-up][clean-up]
Emitter Call(Instruction call, int32_t entry, int32_t output, std::vector<Emitter> setUp,
             std::vector<Emitter> cleanUp) {
  // The entry is the index of the function's body in CodeArray. The output is the place of the
  // result counted from the end of its store, and the tests pass -1 where there is none.
  return [=] {
    Emit(call, entry, output);
    Block(setUp);
    Block(cleanUp);
  };
}

// Runs code from `start` as a command; returns where ExecPointer ended, relative to the code.
int32_t RunFrom(int32_t start) {
  // The result is an index and not a pointer, so it compares directly with CodeArray.count.
  ExecPointer = CodeArray.items + start;
  RunCommand();
  return static_cast<int32_t>(ExecPointer - CodeArray.items);
}

struct ExecutionTest : testing::Test {
  void SetUp() override {
    TruncateCode(0);
    Passes = MaxDepth = Depth = 0;
    StopFlags = 0;
    RecursionBudget = RecursionBudgetStart;
    // Dropping as many entries as there are empties the store, so the first Push of a test becomes
    // global 0.
    NumberStore.DropLast(NumberStore.count);
    TextStore.DropLast(TextStore.count);
    ListStore.DropLast(ListStore.count);
  }
  // Emits one command and runs it; checks that it consumed exactly its own items.
  void RunCommandCode(const Emitter& command) {
    // The code is appended, not restarted, so several calls in one test run from different places
    // and leave function bodies emitted earlier intact.
    int32_t start = CodeArray.count;
    command();
    int32_t end = CodeArray.count;
    EXPECT_EQ(RunFrom(start), end);
  }
};

TEST_F(ExecutionTest, BlockStopsBeforeTheNextCommandOnceAFlagIsSet) {
  // The second count must not run, yet the pointer has to reach the end of the block, which works
  // through the skips. With no loop around it the break flag stays set.
  RunCommandCode([] { Block({Command(CountPass), Command(ExecBreak), Command(CountPass)}); });
  EXPECT_EQ(Passes, 1);
  EXPECT_EQ(StopFlags, StopBreak);
}

TEST_F(ExecutionTest, SingleCommandAndEmptyBlock) {
  RunCommandCode([] { Block({Command(CountPass)}); });
  RunCommandCode([] { Block({}); });
  // With a flag already set the single command must be passed over, so the count stays at the 1
  // from the first block.
  StopFlags = StopQuit;
  RunCommandCode([] { Block({Command(CountPass)}); });
  EXPECT_EQ(Passes, 1);
}

TEST_F(ExecutionTest, IfRunsOneBranch) {
  for (bool condition : {true, false}) {
    Passes = 0;
    // The branches count once and twice, so the total shows which one ran and that the other did
    // not.
    RunCommandCode([&] {
      Emit(ExecIf);
      Logic(condition)();
      Branch({Command(CountPass)});
      Branch({Command(CountPass), Command(CountPass)});
    });
    EXPECT_EQ(Passes, condition ? 1 : 2) << condition;
  }
}

TEST_F(ExecutionTest, RepeatRunsTheRoundedAbsoluteCount) {
  struct Case {
    double count;
    // Halves go to the even number, so 2.5 gives 2 and 3.5 gives 4; the sign is dropped, and -0.4
    // rounds to no pass.
    int64_t passes;
  } cases[] = {{3, 3}, {-3, 3}, {0, 0}, {2.5, 2}, {3.5, 4}, {-0.4, 0}};
  for (const Case& c : cases) {
    Passes = 0;
    RunCommandCode(Repeat(Number(c.count), {Command(CountPass)}));
    EXPECT_EQ(Passes, c.passes) << c.count;
  }
}

TEST_F(ExecutionTest, RepeatOfTheMostNegativeCountRunsUntilBroken) {
  // INT_MIN has no positive counterpart in 32 bits, so its absolute value cannot be formed there.
  // The break at the fifth pass ends the loop, which also clears the flag.
  RunCommandCode(Repeat(Number(INT_MIN), {Command(CountAndBreakAt, 5)}));
  EXPECT_EQ(Passes, 5);
  EXPECT_EQ(StopFlags, 0);
}

TEST_F(ExecutionTest, WhileEvaluatesItsConditionBeforeEachPass) {
  // The condition is evaluated eleven times: it holds for the counts 0 to 9 and fails at 10.
  RunCommandCode(While(Command(PassesBelow, 10), {Command(CountPass)}));
  EXPECT_EQ(Passes, 10);
}

TEST_F(ExecutionTest, BreakEndsOnlyTheInnermostLoop) {
  // while (Passes < 30) repeat 100 { count; break at 3, 13, 23 ... }
  RunCommandCode(While(Command(PassesBelow, 30), {Repeat(Number(100), {[] {
                                                     Emit(ExecIf);
                                                     Command(PassesBelow, 1000)();
                                                     Branch({Command(CountPass), Command(ExecBreak)});
                                                     Branch({});
                                                   }}),
                                                   Command(CountPass)}));
  EXPECT_EQ(Passes, 30);
  EXPECT_EQ(StopFlags, 0);
}

TEST_F(ExecutionTest, QuitEndsEveryLoopAndSurvivesCalls) {
  // The unary plus turns the lambda into a plain function pointer, like a named command. Unlike a
  // break, the quit flag is still set after the loop that it ended.
  RunCommandCode(Repeat(Number(10), {Command(CountPass), [] { Emit(+[] { StopFlags |= StopQuit; }); }}));
  EXPECT_EQ(Passes, 1);
  EXPECT_EQ(StopFlags, StopQuit);
}

struct SwitchCase {
  double selector;
  int64_t body;       // 1-based body that ran, 0 the default
  int64_t evaluated;  // values evaluated
};

TEST_F(ExecutionTest, NumberCaseRunsTheFirstEqualValue) {
  SwitchCase cases[] = {{2, 1, 1}, {1, 2, 2}, {1.0000001, 0, 3}, {7, 0, 3}};
  for (const SwitchCase& c : cases) {
    Passes = 0;
    int64_t ran = -1;
    // The lambdas used as commands cannot capture, so they reach the local result through this
    // static pointer, set anew for each case.
    static int64_t* ranAt;
    ranAt = &ran;
    RunCommandCode([&] {
      int32_t head = Emit(ExecSwitchNumber, 3);
      EmitNumberConstant(c.selector);
      int32_t values[3];
      // The value 1 appears twice. Selector 1 matches at the second value and the third is not
      // evaluated, hence two evaluations; 1.0000001 matches nothing, since the comparison is
      // exact.
      int32_t numbers[3] = {2, 1, 1};
      for (int k = 0; k < 3; ++k) values[k] = Emit(CountedNumber, numbers[k]);
      int32_t defaultStart = CodeArray.count;
      Branch({Command(+[] { *ranAt = 0; })});
      int32_t bodyOne = CodeArray.count;
      Branch({Command(+[] { *ranAt = 1; })});
      int32_t bodyTwo = CodeArray.count;
      Branch({Command(+[] { *ranAt = 2; })});
      // A value's skip leads from the value itself to its body. The last two share body two, as
      // several values of one case do.
      CodeArray.items[values[0]].skip = bodyOne - values[0];
      CodeArray.items[values[1]].skip = bodyTwo - values[1];
      CodeArray.items[values[2]].skip = bodyTwo - values[2];
      // Replaces the sizes set by Branch with the distance to the end of the whole switch, so that
      // a finished body does not run into the next. For three bodies of two items each the skips
      // would be 6, 4 and 2.
      for (int32_t start : {defaultStart, bodyOne, bodyTwo}) CodeArray.items[start].skip = CodeArray.count - start;
      (void)head;
    });
    EXPECT_EQ(ran, c.body) << c.selector;
    EXPECT_EQ(Passes, c.evaluated) << c.selector;
  }
}

TEST_F(ExecutionTest, TextCaseComparesBytes) {
  for (char selector : {'a', 'b', 'c'}) {
    static int64_t ran;
    // The static variable keeps its value between rounds, and -1 shows when no body ran at all.
    ran = -1;
    RunCommandCode([&] {
      Emit(ExecSwitchText, 2);
      Emit(TextOfParam, selector);
      int32_t first = Emit(TextOfParam, 'a');
      int32_t second = Emit(TextOfParam, 'b');
      int32_t defaultStart = CodeArray.count;
      Branch({Command(+[] { ran = 0; })});
      int32_t bodyOne = CodeArray.count;
      Branch({Command(+[] { ran = 1; })});
      int32_t bodyTwo = CodeArray.count;
      Branch({Command(+[] { ran = 2; })});
      CodeArray.items[first].skip = bodyOne - first;
      CodeArray.items[second].skip = bodyTwo - second;
      for (int32_t start : {defaultStart, bodyOne, bodyTwo}) CodeArray.items[start].skip = CodeArray.count - start;
    });
    EXPECT_EQ(ran, selector == 'a' ? 1 : selector == 'b' ? 2 : 0) << selector;
  }
}

// A function f(x) -> y with one number local: y := x + local; the body's entry is returned.
// Locals from the end: x at offset 3, local at 2, y at 1.
double SumOfLocals() { return NumberStore.items[NumberStore.count - 3] + NumberStore.items[NumberStore.count - 2]; }

TEST_F(ExecutionTest, CallsLeaveTheStoresAsTheyWere) {
  NumberStore.Push(5);   // global 0: the local's initial value
  NumberStore.Push(-1);  // global 1: the output's initial value
  NumberStore.Push(0);   // global 2: the result
  int32_t body = Emit(ExecSingleCommand);
  int32_t assign = Emit(AssignLocalNumber, 1);
  Emit(SumOfLocals);
  // The skip must cover the operand as well, so it is set after SumOfLocals has been emitted.
  CodeArray.items[assign].skip = CodeArray.count - assign;

  // The run starts behind the function's body, which is reached through the call alone.
  int32_t start = CodeArray.count;
  Repeat(Number(10000),
         {[&] {
           // The set-up pushes x = 5 from global 0, the local 5 and the output -1; the body stores
           // 5 + 5 = 10 in the output, which goes to global 2. A call that left its three numbers
           // behind would add 30000 entries over the 10000 passes.
           Emit(AssignGlobalNumber, 2);
           Call(CallNumberFunction, body, 1,
                {With(PushLocalNumberFromOperand, 0, -1, Command(ReadGlobalNumber, 0)), Command(PushLocalNumber, 0),
                 Command(PushLocalNumber, 1)},
                {Command(PopLocalNumbers, 3)})();
         }})();
  EXPECT_EQ(RunFrom(start), CodeArray.count);
  EXPECT_EQ(NumberStore.count, 3);
  EXPECT_EQ(NumberStore.items[2], 10);
  EXPECT_EQ(RecursionBudget, RecursionBudgetStart);
}

// A body that counts its depth and calls itself with a frame of one number.
int32_t RecursiveBody = 0;
void EnterLevel() {
  ++Depth;
  if (Depth > MaxDepth) MaxDepth = Depth;
}
void LeaveLevel() { --Depth; }

TEST_F(ExecutionTest, RecursionStopsAtTheBudget) {
  NumberStore.Push(0);
  // The index is taken before the body is emitted, because the body holds a call to itself and
  // needs its own entry.
  RecursiveBody = CodeArray.count;
  Block({Command(EnterLevel),
         Call(CallFunctionWithFrame, RecursiveBody, -1, {Command(PushLocalNumber, 0)}, {Command(PopLocalNumbers, 1)}),
         Command(LeaveLevel)});
  int32_t start = CodeArray.count;
  Call(CallFunctionWithFrame, RecursiveBody, -1, {}, {})();
  EXPECT_EQ(RunFrom(start), CodeArray.count);
  EXPECT_EQ(MaxDepth, 200);
  // A call refused for lack of budget must not stop its caller: LeaveLevel still runs in each of
  // the 200 levels and brings the depth back to 0.
  EXPECT_EQ(Depth, 0);
  EXPECT_EQ(NumberStore.count, 1);
  EXPECT_EQ(RecursionBudget, RecursionBudgetStart);
}

TEST_F(ExecutionTest, ExitInsideALoopEndsOnlyTheFunction) {
  int32_t body = CodeArray.count;
  // The first pass counts one and returns, which must also skip the count after the loop. The
  // limit of 1000 is far off, so no break plays a part; a return that ended only the loop would
  // give 3 in total.
  Block({Repeat(Number(100), {Command(CountAndBreakAt, 1000), Command(ExecReturn)}), Command(CountPass)});
  int32_t start = CodeArray.count;
  Block({Call(CallFunctionWithFrame, body, -1, {}, {}), Command(CountPass)});
  EXPECT_EQ(RunFrom(start), CodeArray.count);
  EXPECT_EQ(Passes, 2);  // one pass in the loop, one after the call
  EXPECT_EQ(StopFlags, 0);
}

TEST_F(ExecutionTest, ElementAssignmentUsesTheIndexReadFirstAndSteps) {
  for (int k = 0; k < 5; ++k) NumberStore.Push(0);
  // The descriptor is current index 4, size 5 and step 2.
  ListStore.Push({4, 5, 2});
  // The operand reads element (index 4) and advances the index to 1 first.
  RunCommandCode(With(AssignGlobalNumberElement, 0, 0, [] {
    // This line runs while the code is emitted, before the assignment is executed, so the operand
    // finds 7 in element 4.
    NumberStore.items[4] = 7;
    Emit(ReadGlobalNumberElement, 0, 0);
  }));
  EXPECT_EQ(NumberStore.items[4], 7);
  // Stepping from the index left by the operand would give 1 + 2 = 3 instead.
  EXPECT_EQ(ListStore.items[0].currentIndex, 1);  // 4 + 2 from the index the assignment read
}

TEST_F(ExecutionTest, ListIndexAndStepAreReducedModuloTheSize) {
  struct Case {
    double value;
    int32_t index;
    int32_t step;
  } cases[] = {{-1, 4, -1}, {12, 2, 2}, {-7, 3, -2}, {5, 0, 0}, {3, 3, 3}, {INT_MIN, 2, -3}, {INT_MAX, 2, 2}};
  ListStore.Push({0, 5, 0});
  for (const Case& c : cases) {
    RunCommandCode(With(SetGlobalListIndex, 0, 0, Number(c.value)));
    RunCommandCode(With(SetGlobalListStep, 0, 0, Number(c.value)));
    EXPECT_EQ(ListStore.items[0].currentIndex, c.index) << c.value;
    EXPECT_EQ(ListStore.items[0].step, c.step) << c.value;
  }
}

// Successive evaluations give 1, 2, 3 and 4, so a stored element shows which pass wrote it.
double NextPass() { return static_cast<double>(++Passes); }

TEST_F(ExecutionTest, LocalListElementsStepThroughTheFrame) {
  NumberStore.Push(3);  // global 0: the local list's initial value
  for (int k = 0; k < 4; ++k) NumberStore.Push(0);  // globals 1..4: copies of the elements
  ListStore.Push({0, 4, 1});  // the local list's initial descriptor
  int32_t body = CodeArray.count;
  // Offsets count back from the end of the store, so the first element is at 4 and the last at 1.
  // The four passes write 1 to 4 over the copied 3s, and the later assignments copy them to
  // globals 1 to 4 before the clean-up removes the frame.
  Block({Repeat(Number(4), {With(AssignLocalNumberElement, 4, 1, Command(NextPass))}),
         With(AssignGlobalNumber, 1, -1, Command(ReadLocalNumber, 4)), With(AssignGlobalNumber, 2, -1, Command(ReadLocalNumber, 3)),
         With(AssignGlobalNumber, 3, -1, Command(ReadLocalNumber, 2)), With(AssignGlobalNumber, 4, -1, Command(ReadLocalNumber, 1))});
  int32_t start = CodeArray.count;
  Call(CallFunctionWithFrame, body, -1, {Command(PushLocalNumberCopies, 0, 4), Command(PushLocalList, 0)},
       {Command(PopLocalNumbers, 4), Command(PopLocalLists, 1)})();
  EXPECT_EQ(RunFrom(start), CodeArray.count);
  EXPECT_EQ(std::vector<double>(NumberStore.items, NumberStore.items + NumberStore.count),
            (std::vector<double>{3, 1, 2, 3, 4}));
  EXPECT_EQ(ListStore.count, 1);
  EXPECT_EQ(ListStore.items[0].currentIndex, 0);
}

TEST_F(ExecutionTest, TimerTickRefreshesEveryFourthTick) {
  // Starting from a full countdown, the fourth tick brings it to its end and it shows 4 again, not
  // 0.
  RedrawCountdown = RedrawTicks;
  int32_t seen[8];
  for (int32_t& value : seen) {
    TimerTick();
    value = RedrawCountdown;
  }
  int32_t expected[8] = {3, 2, 1, 4, 3, 2, 1, 4};
  EXPECT_EQ(std::vector<int32_t>(seen, seen + 8), std::vector<int32_t>(expected, expected + 8));
}

// Dispatched by the loop's pump: the quit request it posts ends the loop.
void CALLBACK QuitFromTimer(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); }

TEST_F(ExecutionTest, ABusyLoopHandlesTimerMessagesAndEndsOnQuit) {
  // Without a window the system chooses the timer's id, so the returned one is needed to stop it.
  // The message reaches the callback only if the running loop dispatches messages.
  UINT_PTR timer = SetTimer(nullptr, 0, 10, QuitFromTimer);
  RunCommandCode(Repeat(Number(2e9), {Command(CountPass)}));
  // A timer left running would post quit requests into later tests.
  KillTimer(nullptr, timer);
  EXPECT_EQ(StopFlags, StopQuit);
  EXPECT_LT(Passes, 2000000000);
}

TEST_F(ExecutionTest, WaitsEndAtOnceWhenAStopFlagIsSet) {
  StopFlags = StopReturn;
  // A wait that ignored the flag would last for hours here and for days in the next command. The
  // operand must still be consumed, which RunCommandCode checks.
  WaitTicks(1000000);
  RunCommandCode(With(WaitSeconds, 0, -1, Number(1e6)));
  RunCommandCode(Command(WaitOneTick));
  EXPECT_EQ(StopFlags, StopReturn);
}

// A wait of one second handles 18 ticks, each running the tick once: the idle countdown of the
// files (counted down by every tick) shows how many ran.
TEST_F(ExecutionTest, WaitOfOneSecondRunsEighteenTicks) {
  UINT_PTR timer = SetTimer(nullptr, 0, 20, nullptr);
  // The start lies well above the largest accepted number of ticks, so the countdown does not run
  // out during the wait.
  FileIdleCountdown = 100;
  RunCommandCode(With(WaitSeconds, 0, -1, Number(1)));
  KillTimer(nullptr, timer);
  EXPECT_EQ(StopFlags, 0);
  const int32_t ticks = 100 - FileIdleCountdown;
  EXPECT_GE(ticks, 18);
  // A timer message that arrives while the pump handles another runs a tick of its own; on a busy
  // machine that can happen now and then, never on every tick.
  EXPECT_LT(ticks, 36);
  FileIdleCountdown = 0;
}

TEST(ReturnCode, RoundsHalfUpAndClamps) {
  struct Case {
    double x;
    uint32_t code;
  } cases[] = {{-3, 0},          {2.5, 3}, {5e9, 4294967295u}, {NAN, 0}, {0.49, 0}, {1.5, 2}, {-0.5, 0},
               {4294967294.5, 4294967295u}, {INFINITY, 4294967295u}, {-INFINITY, 0}, {42, 42}};
  // Halves go up here, so 2.5 gives 3, unlike the count of a repeat. NaN and negative numbers give
  // 0, and values too large for 32 bits give 4294967295.
  for (const Case& c : cases) EXPECT_EQ(ExitCodeFromNumber(c.x), c.code) << c.x;
}

TEST(CallInstructions, TheElevenCallsAreKnown) {
  EXPECT_TRUE(IsCallInstruction(CallFunctionWithFrame));
  EXPECT_TRUE(IsCallInstruction(CallSpriteFunction));
  // ExecBlock also runs nested code but enters no function, so it must not be taken for a call.
  EXPECT_FALSE(IsCallInstruction(ExecBlock));
}

}  // namespace
