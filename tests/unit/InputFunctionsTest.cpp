/*
 * Feeds window messages straight to PreTranslateMessage, which fills the key and character queues
 * and the mouse state, then runs one input instruction at a time and checks what it returns. The
 * Run...Code helpers share one path: EmitWith rewrites the code array, RunNumber, RunLogic or
 * RunText executes it, and ExpectAllRun checks that it was used up. Queues, flags and mouse state
 * are globals, so the fixture resets them before and after each test. Tests that also change the
 * play area, the screen metrics or the window table put those back or clear them at their end.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "instructions/InputFunctions.h"
#include "runtime/Code.h"
#include "runtime/Execution.h"
#include "runtime/Palette.h"
#include "runtime/ScreenMetrics.h"
#include "scene3d/FrameRenderer.h"
#include "screen/Compositor.h"
#include "screen/InputState.h"
#include "screen/WindowTable.h"
#include "values/Text.h"

namespace {

// Bit 24 of a key message's lParam marks an extended key. It separates the cursor block from the
// keypad with Num Lock off, and the keypad Enter from the main one, since both keys of such a pair
// send the same virtual key.
constexpr LPARAM Extended = 1 << 24;

// Calls the handler directly, so nothing passes through the thread's message queue and the effect
// is complete on return. The window handle stays null.
bool Send(UINT message, WPARAM wParam, LPARAM lParam = 0) {
  MSG msg = {};
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  return PreTranslateMessage(msg);
}

// [f][number constant]...: the instruction with its operands or slots, as the compiler lays them out.
void EmitWith(Instruction f, const std::vector<double>& operands) {
  TruncateCode(0);
  EmitInstructionBare(f);
  for (double x : operands) EmitNumberConstant(x);
  // Set after the last emit, so it points at the array's start even if emitting has moved the
  // array.
  ExecPointer = CodeArray.items;
}
// Equality catches both kinds of operand mistake: an instruction that reads too few slots stops
// short of the end, one that reads too many runs past it.
void ExpectAllRun() { EXPECT_EQ(ExecPointer, CodeArray.items + CodeArray.count); }

double RunNumberCode(double (*f)(), const std::vector<double>& operands = {}) {
  EmitWith(f, operands);
  double result = RunNumber();
  ExpectAllRun();
  return result;
}
uint8_t RunLogicCode(uint8_t (*f)(), const std::vector<double>& operands = {}) {
  EmitWith(f, operands);
  uint8_t result = RunLogic();
  ExpectAllRun();
  return result;
}
std::string RunTextCode(void (*f)(Text&)) {
  EmitWith(f, {});
  Text out;
  // The text must hold a valid block before RunText writes its result into it.
  out.InitEmpty();
  RunText(out);
  ExpectAllRun();
  // Copied with its explicit length, and before Release gives up the block the bytes live in.
  std::string result(out.block->bytes, out.block->length);
  out.Release();
  return result;
}

// The cast to unsigned keeps colours with the top bit set positive: 0xFF000000 becomes 4278190080,
// not -16777216.
double Colour(int32_t index) { return static_cast<uint32_t>(PaletteColourTable[index]); }

class InputFunctionsTest : public testing::Test {
 protected:
  void SetUp() override { ResetInput(); }
  void TearDown() override {
    ResetInput();
    TruncateCode(0);
  }
  // Leftovers would change later results: a set StopFlags ends a key wait at once, and a set
  // PauseFlag makes KeyHeldLogic answer 0.
  static void ResetInput() {
    ClearHeldKeys();
    KeyQueue.Clear();
    CharQueue.Clear();
    MouseState = {};
    MouseTilePosition = {};
    LockKeyStates = {};
    FrameCapture = {};
    PauseFlag = 0;
    CtrlHeldBefore = 0;
    StopFlags = 0;
  }
};

TEST_F(InputFunctionsTest, NextKeyTakesTheOldestKeyPress) {
  EXPECT_EQ(RunNumberCode(NextKeyNumber), 0);  // empty: nothing taken
  // Reading an empty queue must not advance the read index, or the next key pressed would be
  // skipped.
  EXPECT_EQ(KeyQueue.readIndex, 0);
  Send(WM_KEYDOWN, 'A');
  Send(WM_KEYDOWN, VK_UP);             // keypad 8
  Send(WM_KEYDOWN, VK_UP, Extended);   // cursor Up
  Send(WM_KEYDOWN, VK_RETURN, Extended);
  // Without the extended bit VK_UP arrives as 104, the code of keypad 8; with it, it stays 38. The
  // extended Enter becomes 173 instead of 13, and the final 0 is the empty queue again.
  const double expected[] = {'A', 104, 38, 173, 0};
  for (double key : expected) EXPECT_EQ(RunNumberCode(NextKeyNumber), key);
  EXPECT_TRUE(KeyQueue.IsEmpty());
}

// The three rounds move 45 keys through the ring, so both indices pass its end, while the 15
// unread keys of one round still fit.
TEST_F(InputFunctionsTest, NextKeyWrapsAroundTheRing) {
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 15; ++i) Send(WM_KEYDOWN, 'A' + i);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(RunNumberCode(NextKeyNumber), 'A' + i) << round;
  }
  for (int i = 0; i < 20; ++i) Send(WM_KEYDOWN, 'A' + i);  // the oldest is dropped
  // Of the 20 keys 'A' to 'T' just 'A' is lost, so the ring keeps 19 unread keys, and a full ring
  // gives up its oldest entry instead of refusing the new one.
  EXPECT_EQ(RunNumberCode(NextKeyNumber), 'B');
}

TEST_F(InputFunctionsTest, WaitForKeyTakesAQueuedKeyAtOnce) {
  Send(WM_KEYDOWN, 'Q');
  Send(WM_KEYDOWN, 'R');
  EXPECT_EQ(RunNumberCode(WaitForKeyNumber), 'Q');
  // The command form does the same wait but has no result, so only the emptied queue shows that it
  // took the key.
  EmitWith(WaitForKeyCommand, {});
  RunCommand();  // takes R and drops it
  ExpectAllRun();
  EXPECT_TRUE(KeyQueue.IsEmpty());
}

// With a stop flag set the wait must not block: it gives 0 on an empty queue. A key already there
// is returned but stays queued, which the final Take confirms.
TEST_F(InputFunctionsTest, WaitForKeyStoppedLeavesThePendingKey) {
  StopFlags = StopQuit;
  EXPECT_EQ(RunNumberCode(WaitForKeyNumber), 0);
  Send(WM_KEYDOWN, 'S');
  EXPECT_EQ(RunNumberCode(WaitForKeyNumber), 'S');
  EXPECT_FALSE(KeyQueue.IsEmpty());
  EXPECT_EQ(KeyQueue.Take(), 'S');
}

TEST_F(InputFunctionsTest, WaitForKeyPumpsUntilAKeyArrives) {
  // The wait handles the queued key press, then the tick ends its one-tick wait.
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, 'W', 0));
  // Posted messages are retrieved in order, so the key press is handled before the tick.
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_TIMER, TickTimerId, 0));
  EXPECT_EQ(RunNumberCode(WaitForKeyNumber), 'W');
  EXPECT_TRUE(KeyQueue.IsEmpty());
  EXPECT_EQ(StopFlags, 0);
  // The table entry shows that the pumped message went through the same key handling as one passed
  // in by Send.
  EXPECT_EQ(KeyPressedTable['W'], 1);
}

TEST_F(InputFunctionsTest, MousePositionReadsTheTilePosition) {
  // All values are multiples of 1/32 or 1/4, which a double holds exactly, so plain equality is
  // enough.
  const TilePoint cases[] = {{0, 0}, {3.5, 7.25}, {-1.0 / 32, 40}};
  for (const TilePoint& c : cases) {
    MouseTilePosition = c;
    EXPECT_EQ(RunNumberCode(MouseXNumber), c.x);
    EXPECT_EQ(RunNumberCode(MouseYNumber), c.y);
  }
}

TEST_F(InputFunctionsTest, BackgroundPointReadsRowsFromTheBottom) {
  // Asserted before any global is changed, because a failed assertion leaves the test without
  // reaching the restoring lines.
  ASSERT_TRUE(InitPalette());
  PlayAreaDimensions savedSize = PlayAreaSize;
  uint8_t* savedBuffer = BackgroundBuffer;
  std::vector<uint8_t> pixels(64 * 32, PlayAreaBlack);  // 2 x 1 tiles
  pixels[0] = 2;                 // bottom left
  // Row 31, column 63 is byte 31 * 64 + 63 = 2047, the last of the buffer. In tiles of 32 pixels
  // it is the point (63/32, 31/32).
  pixels[31 * 64 + 63] = 212;    // top right
  pixels[5 * 64 + 10] = 1;       // shadow
  PlayAreaSize = {2, 1, 64, 32, 64, 64 * 32};
  BackgroundBuffer = pixels.data();
  const struct {
    double x, y;
    double expected;
  } cases[] = {
      {0, 0, Colour(2)},
      {63.0 / 32, 31.0 / 32, Colour(212)},
      {10.0 / 32, 5.0 / 32, 0x70000000},
      {1, 0.5, Colour(PlayAreaBlack)},
      {2, 0, 4278190080.0},          // right of the play area
      {0, 1, 4278190080.0},          // above it
      {-1.0 / 32, 0, 4278190080.0},  // left of it
      {0, -1.0 / 32, 4278190080.0},
  };
  for (const auto& c : cases) EXPECT_EQ(RunNumberCode(BackgroundPointColour, {c.x, c.y}), c.expected) << c.x << ", " << c.y;
  // With no buffer even a point inside the play area gives opaque black.
  BackgroundBuffer = nullptr;
  EXPECT_EQ(RunNumberCode(BackgroundPointColour, {0, 0}), 4278190080.0);
  PlayAreaSize = savedSize;
  // BackgroundBuffer points into the local vector, so it must be put back before that vector is
  // destroyed.
  BackgroundBuffer = savedBuffer;
}

TEST_F(InputFunctionsTest, KeyHeld) {
  // Key 0 asks whether no key at all is held, so it gives 1 here and 0 once a key is down.
  EXPECT_EQ(RunLogicCode(KeyHeldLogic, {0}), 1);  // no key held
  // Bits 16 to 23 of lParam hold the scan code. 0x36 turns the general VK_SHIFT (16) into the
  // right Shift (161), so 161 reads as held and 16 does not.
  Send(WM_KEYDOWN, VK_SHIFT, 0x36 << 16);      // right Shift
  Send(WM_KEYDOWN, 'A');
  const struct {
    double key;
    uint8_t expected;
  } cases[] = {{0, 0}, {161, 1}, {'A', 1}, {'B', 0}, {16, 0}, {65.4, 1}, {255, 0}, {256, 0}, {300, 0}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(RunLogicCode(KeyHeldLogic, {c.key}), c.expected) << c.key;
  // The release carries the same scan code, so that it clears 161, the entry the press had set.
  Send(WM_KEYUP, VK_SHIFT, 0x36 << 16);
  Send(WM_KEYUP, 'A');
  EXPECT_EQ(RunLogicCode(KeyHeldLogic, {0}), 1);
  PauseFlag = 1;
  EXPECT_EQ(RunLogicCode(KeyHeldLogic, {0}), 0);  // paused
}

TEST_F(InputFunctionsTest, LockKeysAndFrameSaving) {
  // Each row pairs an instruction with the byte it reads, so one loop can check that it answers to
  // that byte alone.
  const struct {
    uint8_t (*f)();
    uint8_t* state;
  } cases[] = {{NumLockLogic, &LockKeyStates.states[0]},
               {CapsLockLogic, &LockKeyStates.states[1]},
               {InsertLogic, &LockKeyStates.states[3]},
               {FrameSavingLogic, &FrameCapture.requested}};
  for (const auto& c : cases) {
    EXPECT_EQ(RunLogicCode(c.f), 0);
    *c.state = 1;
    EXPECT_EQ(RunLogicCode(c.f), 1);
    EXPECT_EQ(*c.state, 1);  // read without change
    *c.state = 0;
  }
  LockKeyStates.states[2] = 1;  // Scroll Lock is not read by any of them
  for (const auto& c : cases) EXPECT_EQ(RunLogicCode(c.f), 0);
}

TEST_F(InputFunctionsTest, ButtonsHeld) {
  // As Windows does, wParam lists the buttons that are down after the event, so the left release
  // below still carries MK_RBUTTON.
  Send(WM_LBUTTONDOWN, MK_LBUTTON);
  EXPECT_EQ(RunLogicCode(LeftButtonDownLogic), 1);
  EXPECT_EQ(RunLogicCode(RightButtonDownLogic), 0);
  Send(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON);
  EXPECT_EQ(RunLogicCode(LeftButtonDownLogic), 1);  // not cleared by reading
  EXPECT_EQ(RunLogicCode(RightButtonDownLogic), 1);
  Send(WM_LBUTTONUP, MK_RBUTTON);
  EXPECT_EQ(RunLogicCode(LeftButtonDownLogic), 0);
  EXPECT_EQ(RunLogicCode(RightButtonDownLogic), 1);
}

// A double-click message counts as a click as well, and the two are read by separate instructions.
// The opposite does not hold: a single press sets no double click.
TEST_F(InputFunctionsTest, ClicksAreClearedOnRead) {
  const struct {
    UINT message;
    uint8_t (*f)();
  } cases[] = {{WM_LBUTTONDOWN, LeftClickLogic},      {WM_RBUTTONDOWN, RightClickLogic},
               {WM_LBUTTONDBLCLK, LeftClickLogic},    {WM_RBUTTONDBLCLK, RightClickLogic},
               {WM_LBUTTONDBLCLK, LeftDoubleClickLogic}, {WM_RBUTTONDBLCLK, RightDoubleClickLogic}};
  for (const auto& c : cases) {
    EXPECT_EQ(RunLogicCode(c.f), 0);
    Send(c.message, 0);
    EXPECT_EQ(RunLogicCode(c.f), 1) << c.message;
    EXPECT_EQ(RunLogicCode(c.f), 0) << c.message;
    // Row 3 reads just the click of a left double-click message. A double click left behind from
    // it would fail the first check of row 5.
    MouseState = {};
  }
  Send(WM_LBUTTONDOWN, 0);  // a click is no double click
  EXPECT_EQ(RunLogicCode(LeftDoubleClickLogic), 0);
  EXPECT_EQ(RunLogicCode(LeftClickLogic), 1);
}

// The left and bottom edges belong to the rectangle, the right and top ones do not: from x 1 with
// width 1.5 the span is 1 up to 2.5 and holds the mouse at 2. A negative size is not turned round,
// so {3, 4, -2, -2} is empty although 1..3 by 2..4 would hold the point.
TEST_F(InputFunctionsTest, MouseInRectangle) {
  MouseTilePosition = {2, 3};
  const struct {
    std::vector<double> slots;  // x, y, width, height
    uint8_t expected;
  } cases[] = {
      {{0, 0, 2000000, 2000000}, 1}, {{2, 3, 1, 1}, 1},     {{1, 2, 1, 1}, 0},  // right and top exclusive
      {{1, 2, 1.5, 1.5}, 1},         {{2.5, 3, 1, 1}, 0},   {{2, 3.5, 1, 1}, 0},
      {{2, 3, 0, 1}, 0},             {{3, 4, -2, -2}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RunLogicCode(MouseInRectangleLogic, c.slots), c.expected) << c.slots[0] << " " << c.slots[1];
}

TEST_F(InputFunctionsTest, MouseOverWindow) {
  WindowTable.Init();
  int32_t main = WindowTable.AllocItem();
  int32_t control = WindowTable.AllocItem();
  int32_t freed = WindowTable.AllocItem();
  WindowTable.FreeItem(freed);
  ScreenMetricsRecord savedMetrics = ScreenMetrics;
  ScreenMetrics.screenHeight = 768;
  // Taken after the last AllocItem, since a reference into the table would dangle if an allocation
  // moved its items.
  WindowItem& top = WindowTable.items[main];
  top.kind = 0;
  top.owner = -1;
  // Windows measures top from the upper edge, tiles from the lower one: 768 - 128 - 256 = 384
  // pixels is tile 12, and 768 - 128 = 640 is tile 20.
  top.left = 64, top.top = 128, top.width = 320, top.height = 256;  // tiles 2..12 x 12..20 from the bottom
  top.clientHeight = 200;
  WindowItem& button = WindowTable.items[control];
  button.kind = 2;
  button.owner = main;
  // A control is measured within its owner's client area: 200 - 40 - 32 = 128 pixels is tile 4,
  // and 200 - 40 = 160 is tile 5. The screen height plays no part.
  button.left = 32, button.top = 40, button.width = 64, button.height = 32;  // tiles 1..3 x 4..5
  // A negative index gives 1 wherever the mouse is, while a freed entry (2) or one never allocated
  // (40, 1000) gives 0.
  const struct {
    double index;
    TilePoint mouse;
    uint8_t expected;
  } cases[] = {
      {0, {2, 12}, 1},      {0, {11.99, 19.99}, 1}, {0, {12, 15}, 0},  {0, {5, 20}, 0},  {0, {1.99, 15}, 0},
      {1, {1, 4}, 1},       {1, {2.9, 4.9}, 1},     {1, {3, 4}, 0},    {1, {1, 5}, 0},   {1, {1, 3.9}, 0},
      {-1, {100, 100}, 1},  {-7, {0, 0}, 1},        {2, {0, 0}, 0},    {40, {0, 0}, 0},  {1000, {1, 4}, 0},
  };
  for (const auto& c : cases) {
    MouseTilePosition = c.mouse;
    EXPECT_EQ(RunLogicCode(MouseOverWindowLogic, {c.index}), c.expected)
        << c.index << " at " << c.mouse.x << ", " << c.mouse.y;
  }
  ScreenMetrics = savedMetrics;
  WindowTable.Clear();
}

TEST_F(InputFunctionsTest, NextCharacterTakesTheOldestTypedCharacter) {
  EXPECT_EQ(RunTextCode(NextCharacterText), "");  // empty: nothing taken
  EXPECT_EQ(CharQueue.readIndex, 0);
  Send(WM_CHAR, 'h');
  Send(WM_SYSCHAR, 'i');
  // Characters are single bytes here: 0xE9 must come back as that one byte, not as a longer
  // encoding.
  Send(WM_CHAR, 0xE9);
  Send(WM_KEYDOWN, 'K');  // key presses are not characters
  const std::string expected[] = {"h", "i", "\xE9", ""};
  for (const std::string& c : expected) EXPECT_EQ(RunTextCode(NextCharacterText), c);
  // The key press went to KeyQueue alone and is still there after all the character reads.
  EXPECT_EQ(KeyQueue.Take(), 'K');
}

}  // namespace
