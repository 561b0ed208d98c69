/*
 * Answers queries about keys, mouse, lock states and background pixels from state shared with the
 * screen code. Key and character reads remove entries from their queues, and click reads clear
 * their flag, so a second query can give a different answer. Mouse tests work in tiles with y
 * growing upwards, and window rectangles are converted to that system before MouseIn compares
 * them.
 */
#include "instructions/InputFunctions.h"

#include "runtime/Code.h"
#include "runtime/Execution.h"
#include "runtime/Operands.h"
#include "runtime/Palette.h"
#include "runtime/ScreenMetrics.h"
#include "scene3d/FrameRenderer.h"
#include "screen/Compositor.h"
#include "screen/InputState.h"
#include "screen/WindowTable.h"
#include "values/Text.h"

namespace {

// Returns the byte and clears it.
uint8_t TakeFlag(uint8_t& flag) {
  uint8_t value = flag;
  flag = 0;
  return value;
}

bool MouseIn(double left, double bottom, double right, double top) {
  // The left and bottom edges count as inside, the right and top edges do not, so adjoining
  // rectangles never both match.
  return left <= MouseTilePosition.x && MouseTilePosition.x < right && bottom <= MouseTilePosition.y &&
         MouseTilePosition.y < top;
}

}  // namespace

double NextKeyNumber() { return KeyQueue.Take(); }

double WaitForKeyNumber() {
  while (StopFlags == 0) {
    if (!KeyQueue.IsEmpty()) return KeyQueue.Take();
    // Drawing a frame and waiting a tick on each pass keeps the picture updated while no key is
    // available.
    RenderFrame();
    WaitTicks(1);
  }
  // Stopped: the pending key, if any, stays queued.
  return KeyQueue.IsEmpty() ? 0 : KeyQueue.entries[KeyQueue.readIndex];
}

void WaitForKeyCommand() { WaitForKeyNumber(); }

double MouseXNumber() { return MouseTilePosition.x; }
double MouseYNumber() { return MouseTilePosition.y; }

double BackgroundPointColour() {
  int32_t x = EvalPixels();
  int32_t y = EvalPixels();
  // Palette entry 0 is the answer when there is no background or the point lies outside the play
  // area.
  uint32_t colour = static_cast<uint32_t>(PaletteColourTable[0]);
  // The unsigned casts turn negative coordinates into huge values, so one comparison checks both
  // ends of the range.
  if (BackgroundBuffer && static_cast<uint32_t>(x) < static_cast<uint32_t>(PlayAreaSize.pixelWidth) &&
      static_cast<uint32_t>(y) < static_cast<uint32_t>(PlayAreaSize.pixelHeight))
    colour = static_cast<uint32_t>(PaletteColourTable[BackgroundBuffer[y * PlayAreaSize.stride + x]]);
  return colour;
}

uint8_t KeyHeldLogic() {
  int32_t key = EvalInt();
  // Key 0 reports true only when no key is held and PauseFlag is clear.
  if (key == 0) return HeldKeyCount == 0 && !PauseFlag;
  if (key > 0 && key < 256) return KeyPressedTable[key];
  return 0;
}

// LockKeyStates holds Num Lock, Caps Lock, Scroll Lock, Insert in that order.
uint8_t NumLockLogic() { return LockKeyStates.states[0]; }
uint8_t CapsLockLogic() { return LockKeyStates.states[1]; }
// Index 3, because index 2 holds Scroll Lock.
uint8_t InsertLogic() { return LockKeyStates.states[3]; }
uint8_t FrameSavingLogic() { return FrameCapture.requested; }

uint8_t LeftButtonDownLogic() { return MouseState.leftDown; }
uint8_t RightButtonDownLogic() { return MouseState.rightDown; }
// One click is reported once: the next call returns 0 until the flag is set again.
uint8_t LeftClickLogic() { return TakeFlag(MouseState.leftClick); }
uint8_t RightClickLogic() { return TakeFlag(MouseState.rightClick); }
uint8_t LeftDoubleClickLogic() { return TakeFlag(MouseState.leftDoubleClick); }
uint8_t RightDoubleClickLogic() { return TakeFlag(MouseState.rightDoubleClick); }

uint8_t MouseInRectangleLogic() {
  // Named locals fix the operand order x, y, width, height.
  double x = RunNumber();
  double y = RunNumber();
  double width = RunNumber();
  double height = RunNumber();
  return MouseIn(x, y, x + width, y + height);
}

uint8_t MouseOverWindowLogic() {
  int32_t index = EvalInt();
  // A negative index counts as true, while an index past the table or an unused slot gives false.
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(WindowTable.capacity) || !WindowTable.inUse[index])
    return index < 0;
  const WindowItem& item = WindowTable.items[index];
  // Kinds 0 and 1 are measured against the screen; other kinds against their owner's client area,
  // or 0 when the owner is not in use.
  int32_t referenceHeight =
      item.kind == 0 || item.kind == 1 ? ScreenMetrics.screenHeight
      : WindowTable.InUse(item.owner) ? WindowTable.items[item.owner].clientHeight
                                      : 0;
  double left = item.left / 32.0;
  double right = (item.left + item.width) / 32.0;
  // Flips y, since window tops count downwards: reference height 768, top 64 and height 128 give a
  // bottom of 18 tiles and a top of 22.
  double bottom = (referenceHeight - item.top - item.height) / 32.0;
  double top = bottom + item.height / 32.0;
  return MouseIn(left, bottom, right, top);
}

void NextCharacterText(Text& out) {
  // With nothing typed, out keeps its previous content; otherwise the old text is released before
  // the one-character text is set up.
  if (CharQueue.IsEmpty()) return;
  char c = static_cast<char>(CharQueue.Take());
  out.Release();
  out.InitChars(&c, 1);
}
