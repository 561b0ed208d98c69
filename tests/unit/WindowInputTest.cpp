/*
 * Checks how window messages become held keys, queued keys and characters, mouse bytes and changes
 * in window records. The input tests pass a hand-made MSG to PreTranslateMessage through Send and
 * then read the global tables and queues. The window procedure tests create a real window and call
 * SendMessageA, so WindowProc has run by the time the call returns. All of this state is global:
 * the InputTest fixture resets it around each of its tests, while the tests that use WindowTable
 * call Init first and Clear last themselves.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "screen/InputState.h"
#include "screen/MainWindow.h"
#include "screen/WindowTable.h"

namespace {

// In a key message Windows keeps the scan code in bits 16 to 23 of lParam and the extended-key
// flag in bit 24. Together they tell apart keys that share one virtual key code.
constexpr LPARAM Extended = 1 << 24;
LPARAM ScanCode(int code) { return static_cast<LPARAM>(code) << 16; }

MSG Message(UINT message, WPARAM wParam, LPARAM lParam = 0) {
  MSG msg = {};
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  return msg;
}

// The tests read a true result as "consumed", and false as a message that still goes on to the
// window.
bool Send(UINT message, WPARAM wParam, LPARAM lParam = 0) {
  MSG msg = Message(message, wParam, lParam);
  return PreTranslateMessage(msg);
}

class InputTest : public testing::Test {
 protected:
  void SetUp() override { ResetInput(); }
  void TearDown() override { ResetInput(); }
  // Runs before a test as well as after it, because the window procedure tests press keys without
  // this fixture. A leftover CtrlHeldBefore would change how the next Ctrl and AltGr pair is
  // handled.
  static void ResetInput() {
    ClearHeldKeys();
    KeyQueue.Clear();
    CharQueue.Clear();
    MouseState = {};
    PauseFlag = 0;
    CtrlHeldBefore = 0;
  }
};

// One key message and the code expected for it; that code is the index into KeyPressedTable and
// the value put in KeyQueue.
struct KeyCase {
  WPARAM key;
  LPARAM lParam;
  int32_t stored;
};

TEST_F(InputTest, TranslatesKeypadAndRightHandKeys) {
  // Both Shift keys arrive as VK_SHIFT without the extended flag, so the scan code decides: 0x36
  // gives 161, 0x2A stays 16. Navigation keys without the flag come from the keypad and become its
  // digit codes, so VK_UP (38) becomes 104, while with the flag it stays 38.
  const KeyCase cases[] = {
      {VK_RETURN, 0, 13},          {VK_RETURN, Extended, 173},    {VK_SHIFT, ScanCode(0x2A), 16},
      {VK_SHIFT, ScanCode(0x36), 161}, {VK_CONTROL, 0, 17},       {VK_CONTROL, Extended, 163},
      {VK_MENU, 0, 18},            {VK_MENU, Extended, 165},      {VK_CLEAR, 0, 101},
      {VK_CLEAR, Extended, 12},    {VK_PRIOR, 0, 105},            {VK_NEXT, 0, 99},
      {VK_END, 0, 97},             {VK_HOME, 0, 103},             {VK_LEFT, 0, 100},
      {VK_UP, 0, 104},             {VK_UP, Extended, 38},         {VK_RIGHT, 0, 102},
      {VK_DOWN, 0, 98},            {VK_INSERT, 0, 96},            {VK_INSERT, Extended, 45},
      {VK_DELETE, 0, 110},         {VK_DELETE, Extended, 46},     {'A', 0, 'A'},
      {'A', Extended, 'A'},        {VK_F5, 0, VK_F5},
  };
  for (const KeyCase& c : cases)
    EXPECT_EQ(TranslateExtendedKey(c.key, c.lParam), c.stored) << "key " << c.key << " lParam " << c.lParam;
}

TEST_F(InputTest, KeyDownHoldsAndQueuesKeyUpReleases) {
  EXPECT_FALSE(Send(WM_KEYDOWN, VK_UP));  // keypad 8 with Num Lock off
  EXPECT_FALSE(Send(WM_KEYDOWN, VK_UP, Extended));
  // The two VK_UP messages occupy separate slots, so releasing the keypad key further down leaves
  // 38 held and lowers the count from 2 to 1.
  EXPECT_EQ(KeyPressedTable[104], 1);
  EXPECT_EQ(KeyPressedTable[38], 1);
  EXPECT_EQ(HeldKeyCount, 2);
  EXPECT_FALSE(Send(WM_KEYDOWN, VK_UP));  // auto-repeat: queued again, counted once
  EXPECT_EQ(HeldKeyCount, 2);
  EXPECT_EQ(KeyQueue.Take(), 104);
  EXPECT_EQ(KeyQueue.Take(), 38);
  EXPECT_EQ(KeyQueue.Take(), 104);
  EXPECT_TRUE(KeyQueue.IsEmpty());
  EXPECT_FALSE(Send(WM_KEYUP, VK_UP));
  EXPECT_EQ(KeyPressedTable[104], 0);
  EXPECT_EQ(HeldKeyCount, 1);
}

TEST_F(InputTest, QueueKeepsTheNineteenNewest) {
  // Twenty presses, 'A' to 'T', are one more than the queue keeps. The oldest, 'A', is dropped, so
  // the reads give 'B' to 'T'.
  for (int i = 0; i < 20; ++i) Send(WM_KEYDOWN, 'A' + i);
  for (int i = 1; i < 20; ++i) EXPECT_EQ(KeyQueue.Take(), 'A' + i);
  EXPECT_TRUE(KeyQueue.IsEmpty());
  // Reading an empty queue returns 0 instead of waiting.
  EXPECT_EQ(KeyQueue.Take(), 0);
}

TEST_F(InputTest, CharactersQueueTheirBytes) {
  // 0xE9 has its top bit set; it must come back as 233, so the byte may not be sign-extended to
  // -23 on its way through the queue.
  const WPARAM chars[] = {'k', 0xE9, ' ', '\r'};
  for (WPARAM c : chars) EXPECT_FALSE(Send(WM_CHAR, c));
  Send(WM_SYSCHAR, 'x');
  for (WPARAM c : chars) EXPECT_EQ(CharQueue.Take(), static_cast<int32_t>(c));
  EXPECT_EQ(CharQueue.Take(), 'x');
  EXPECT_TRUE(KeyQueue.IsEmpty());
}

TEST_F(InputTest, MenuKeysAreConsumed) {
  struct {
    UINT message;
    WPARAM key;
    bool consumed;
  } cases[] = {
      {WM_SYSKEYDOWN, VK_MENU, true}, {WM_SYSKEYUP, VK_MENU, true},  {WM_KEYDOWN, VK_F10, true},
      {WM_KEYUP, VK_F10, true},       {WM_SYSKEYDOWN, 'X', false},   {WM_KEYDOWN, VK_F9, false},
      {WM_KEYDOWN, VK_MENU, true},    {WM_SYSKEYDOWN, VK_MENU, true},
  };
  // The rows run in sequence on the same state. Alt and F10 are consumed whichever message brings
  // them, since DefWindowProc would otherwise use them to activate the window menu; Alt with
  // another key, such as 'X', passes through.
  for (const auto& c : cases) EXPECT_EQ(Send(c.message, c.key), c.consumed) << c.message << " " << c.key;
}

TEST_F(InputTest, PausedKeyPressOnlyUnpauses) {
  // The Pause press only sets the flag: it is neither held nor queued. The first 'Q' is used up by
  // clearing the flag, and only the second one reaches the queue.
  EXPECT_FALSE(Send(WM_KEYDOWN, VK_PAUSE));
  EXPECT_EQ(PauseFlag, 1);
  EXPECT_EQ(KeyPressedTable[VK_PAUSE], 0);
  EXPECT_TRUE(KeyQueue.IsEmpty());
  EXPECT_FALSE(Send(WM_KEYDOWN, 'Q'));
  EXPECT_EQ(PauseFlag, 0);
  EXPECT_EQ(KeyPressedTable['Q'], 0);
  EXPECT_TRUE(KeyQueue.IsEmpty());
  Send(WM_KEYDOWN, 'Q');
  EXPECT_EQ(KeyQueue.Take(), 'Q');
}

TEST_F(InputTest, AltGrLeavesOnlyRightAlt) {
  // On layouts with AltGr, Windows reports that key as a Ctrl press followed by an extended Alt
  // press. The Ctrl has to be taken back from the table, the held count and the queue once the Alt
  // arrives.
  Send(WM_KEYDOWN, VK_CONTROL);
  Send(WM_KEYDOWN, VK_MENU, Extended);
  EXPECT_EQ(KeyPressedTable[VK_CONTROL], 0);
  EXPECT_EQ(KeyPressedTable[KeyRightAlt], 1);
  EXPECT_EQ(HeldKeyCount, 1);
  EXPECT_EQ(KeyQueue.Take(), KeyRightAlt);
  EXPECT_TRUE(KeyQueue.IsEmpty());
}

TEST_F(InputTest, CtrlHeldBeforeAltGrStaysHeld) {
  Send(WM_KEYDOWN, VK_CONTROL);
  Send(WM_KEYDOWN, VK_CONTROL);  // repeat: Ctrl was held before
  // Only the Ctrl press that belongs to AltGr is withdrawn: the queue goes from 17, 17 to 17, 165,
  // and Ctrl stays held.
  Send(WM_KEYDOWN, VK_MENU, Extended);
  EXPECT_EQ(KeyPressedTable[VK_CONTROL], 1);
  EXPECT_EQ(KeyPressedTable[KeyRightAlt], 1);
  EXPECT_EQ(KeyQueue.Take(), VK_CONTROL);
  EXPECT_EQ(KeyQueue.Take(), KeyRightAlt);
}

TEST_F(InputTest, OneShiftKeyUpReleasesBothShifts) {
  Send(WM_KEYDOWN, VK_SHIFT, ScanCode(0x2A));
  Send(WM_KEYDOWN, VK_SHIFT, ScanCode(0x36));
  EXPECT_EQ(HeldKeyCount, 2);
  // The left Shift gets no release message of its own here; unless this one cleared both, it would
  // stay held. The count goes from 2 straight to 0.
  Send(WM_KEYUP, VK_SHIFT, ScanCode(0x36));
  EXPECT_EQ(KeyPressedTable[VK_SHIFT], 0);
  EXPECT_EQ(KeyPressedTable[KeyRightShift], 0);
  EXPECT_EQ(HeldKeyCount, 0);
}

TEST_F(InputTest, MouseButtonsSetTheirBytes) {
  struct {
    UINT message;
    WPARAM buttons;
    MouseStateRecord expected;
  } cases[] = {
      {WM_LBUTTONDOWN, MK_LBUTTON, {1, 1, 0, 0, 0, 0, 1}},
      {WM_LBUTTONDBLCLK, MK_LBUTTON, {1, 1, 1, 0, 0, 0, 1}},
      {WM_RBUTTONDOWN, MK_RBUTTON, {0, 0, 0, 1, 1, 0, 1}},
      {WM_RBUTTONDBLCLK, MK_RBUTTON | MK_LBUTTON, {1, 0, 0, 1, 1, 1, 1}},
      {WM_MOUSEMOVE, 0, {0, 0, 0, 0, 0, 0, 1}},
      {WM_NCLBUTTONDOWN, 0, {0, 0, 0, 0, 0, 0, 1}},
  };
  // The held bytes follow the button mask in wParam, not the message: the right double-click row
  // also carries MK_LBUTTON and so expects leftDown to be 1 without a left click.
  for (const auto& c : cases) {
    MouseState = {};
    Send(c.message, c.buttons, MAKELPARAM(10, 20));
    // Walks seven bytes starting at leftDown, so the fields of MouseStateRecord must stay
    // consecutive single bytes in this order.
    const uint8_t* got = &MouseState.leftDown;
    const uint8_t* want = &c.expected.leftDown;
    for (int i = 0; i < 7; ++i) EXPECT_EQ(got[i], want[i]) << "message " << c.message << " byte " << i;
  }
  MouseState = {};
  Send(WM_LBUTTONDOWN, MK_LBUTTON);
  Send(WM_LBUTTONUP, 0);
  EXPECT_EQ(MouseState.leftDown, 0);
  EXPECT_EQ(MouseState.leftClick, 1);  // consumed only by the program's reads
}

TEST_F(InputTest, NonClientButtonUpClearsHeldButton) {
  MouseState.leftDown = MouseState.rightDown = 1;
  // A button released over the window frame must still end the press, and only for that button.
  // The low word of MAKELPARAM(-5, 7) is 0xFFFB, which has to be read as a signed 16-bit value to
  // give -5.
  Send(WM_NCLBUTTONUP, 0, MAKELPARAM(-5, 7));
  EXPECT_EQ(MouseState.leftDown, 0);
  EXPECT_EQ(MouseState.rightDown, 1);
  EXPECT_EQ(MouseScreenPosition.x, -5);
  EXPECT_EQ(MouseScreenPosition.y, 7);
  Send(WM_NCRBUTTONUP, 0);
  EXPECT_EQ(MouseState.rightDown, 0);
}

TEST(WindowTableTest, GrowsByFortyAndReusesFreedIndexes) {
  WindowTable.Init();
  int32_t first = WindowTable.AllocItem();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(WindowTable.capacity, 40);
  for (int32_t i = 1; i < 40; ++i) EXPECT_EQ(WindowTable.AllocItem(), i);
  // A mark written before the table grows from 40 to 80 records, to show that growing keeps their
  // contents.
  WindowTable.items[7].kind = 7;
  EXPECT_EQ(WindowTable.AllocItem(), 40);
  EXPECT_EQ(WindowTable.capacity, 80);
  EXPECT_EQ(WindowTable.items[7].kind, 7);
  EXPECT_EQ(WindowTable.usedCount, 41);
  WindowTable.FreeItem(12);
  WindowTable.FreeItem(12);  // not in use: ignored
  // Index 500 lies beyond the capacity of 80 and is ignored too, so the count falls only once,
  // from 41 to 40.
  WindowTable.FreeItem(500);
  EXPECT_EQ(WindowTable.usedCount, 40);
  EXPECT_FALSE(WindowTable.InUse(12));
  EXPECT_EQ(WindowTable.AllocItem(), 12);
  EXPECT_EQ(WindowTable.AllocItem(), 41);
  WindowTable.Clear();
  EXPECT_EQ(WindowTable.capacity, 0);
  EXPECT_EQ(WindowTable.firstFree, -1);
}

TEST(WindowTableTest, NewRecordIsARingOfItself) {
  WindowTable.Init();
  // Takes up index 0 first, so that the tested record has index 1 and links merely left at zero
  // would fail the test.
  WindowTable.AllocItem();
  int32_t index = WindowTable.AllocItem();
  const WindowItem& item = WindowTable.items[index];
  EXPECT_EQ(item.previous, index);
  EXPECT_EQ(item.next, index);
  EXPECT_EQ(item.range, 9000);
  EXPECT_EQ(item.page, 0.1);
  EXPECT_EQ(item.caption.block->length, 0);
  EXPECT_EQ(item.brush, nullptr);
  EXPECT_EQ(item.paddedRows, nullptr);
  WindowTable.Clear();
}

// A window of the engine's class with record `index`.
HWND MakeProgramWindow(int32_t index) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = WindowProc;
  // These four extra bytes hold the record index stored by SetWindowLongA at offset 0; they are
  // zero until then, also while CreateWindowExA sends its first messages.
  windowClass.cbWndExtra = 4;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "KalvoTestClass";
  // The class stays registered for the whole process, so in later tests this call fails without
  // harm and the first registration is used.
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, "KalvoTestClass", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
  WindowTable.items[index].window = window;
  SetWindowLongA(window, 0, index);
  return window;
}

// Removes every waiting message of the thread without dispatching it, and goes on after finding
// WM_QUIT, so that none is left for the next test.
bool QuitPosted() {
  MSG msg;
  bool quit = false;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) quit |= msg.message == WM_QUIT;
  return quit;
}

TEST(WindowProcTest, CloseQuitsOnlyWhenTheWindowMayClose) {
  WindowTable.Init();
  int32_t index = WindowTable.AllocItem();
  HWND window = MakeProgramWindow(index);
  CloseRequested = false;
  // With mayClose at 0, WM_CLOSE only records the request: the window survives and no WM_QUIT is
  // posted. With 1 the quit message follows.
  WindowTable.items[index].mayClose = 0;
  EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(CloseRequested);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_FALSE(QuitPosted());
  WindowTable.items[index].mayClose = 1;
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(QuitPosted());
  DestroyWindow(window);
  CloseRequested = false;
  WindowTable.Clear();
}

TEST(WindowProcTest, FocusOfTheMainWindowForgetsHeldKeys) {
  WindowTable.Init();
  HWND window = MakeProgramWindow(WindowTable.AllocItem());
  MSG msg = Message(WM_KEYDOWN, 'W');
  PreTranslateMessage(msg);
  EXPECT_EQ(HeldKeyCount, 1);
  // A key released while another program has the focus sends no key-up here, so gaining the focus
  // has to drop all held keys.
  SendMessageA(window, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(HeldKeyCount, 0);
  EXPECT_EQ(KeyPressedTable['W'], 0);
  EXPECT_EQ(FocusWindowIndex, 0);
  KeyQueue.Clear();
  DestroyWindow(window);
  WindowTable.Clear();
}

TEST(WindowProcTest, ActivationClearsHeldButtons) {
  WindowTable.Init();
  HWND window = MakeProgramWindow(WindowTable.AllocItem());
  // Both buttons are held and clicked. Losing activation must end the holds but keep the click,
  // which the program may not have read yet.
  MouseState = {1, 1, 0, 1, 1, 0, 0};
  SendMessageA(window, WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_FALSE(ApplicationActive);
  EXPECT_EQ(MouseState.leftDown, 0);
  EXPECT_EQ(MouseState.rightDown, 0);
  EXPECT_EQ(MouseState.leftClick, 1);
  SendMessageA(window, WM_ACTIVATEAPP, TRUE, 0);
  EXPECT_TRUE(ApplicationActive);
  MouseState = {};
  DestroyWindow(window);
  WindowTable.Clear();
}

TEST(WindowProcTest, ClickCountsByKind) {
  WindowTable.Init();
  int32_t owner = WindowTable.AllocItem();
  HWND window = MakeProgramWindow(owner);
  int32_t control = WindowTable.AllocItem();
  WindowTable.items[control].owner = owner;
  WindowTable.items[control].kind = 2;
  // The control has a record but no window: WM_COMMAND names it by its table index in the low
  // word, with the notification code in the high word. A click marks both the control and its
  // owner as changed.
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED), 0);
  EXPECT_EQ(WindowTable.items[control].changed, 1);
  EXPECT_EQ(WindowTable.items[owner].changed, 1);
  WindowTable.items[control].captionValid = 1;
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(control, EN_CHANGE), 0);
  EXPECT_EQ(WindowTable.items[control].captionValid, 0);
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(control, EN_SETFOCUS), 0);
  EXPECT_EQ(FocusWindowIndex, control);
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(500, BN_CLICKED), 0);  // no such record: ignored
  FocusWindowIndex = 0;
  DestroyWindow(window);
  WindowTable.Clear();
}

}  // namespace
