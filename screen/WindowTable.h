#pragma once
#include <windows.h>

#include <cstdint>

#include "values/Icon.h"
#include "values/Picture.h"
#include "values/Text.h"

// Every window the engine shows is one record: the main window (record 0), the program's
// top-level windows and their controls. Records are held by index; an index stays valid while
// its record is in use.

struct WindowItem {
  union {
    HWND window;
    int32_t nextFree;  // in a free record: the next free record, -1 at the end
  };
  int32_t owner;     // the top-level window holding this record; -1 for the main window
  int32_t kind;      // WindowKind; 0 and 1 are top-level windows
  int32_t previous;  // ring of a top-level window and its controls, in creation order
  int32_t next;
  Text caption;      // the last text read from or written to the window
  Icon icon;         // icon buttons and icon statics
  Picture picture;   // picture statics
  uint8_t* paddedRows;  // the picture's rows padded to 4 bytes; null until needed
  int32_t left, top, width, height;  // top-level windows: screen; controls: owner's client area
  int32_t clientWidth, clientHeight;
  uint8_t hasCaption, hasBorder, resizable, alwaysOnTop, mayClose, tabStop, visible;
  uint8_t disabled;      // for edit kinds: read-only
  uint8_t changed;       // an event for the program: clicked, selection changed, moved
  uint8_t captionValid;  // caption equals the control's text
  uint8_t checked, indeterminate;
  uint8_t bold, italic, underline, strikeout, serif, fixedPitch;
  int32_t fontHeight;  // pixels; 0 means 16
  double widthFactor;
  double angle;  // radians
  int32_t textColour, backgroundColour;  // 0x00BBGGRR
  HBRUSH brush;  // of the background colour, or a shared system brush
  HFONT font;    // held from FontCache
  // List views.
  int32_t headerShown, currentColumn, currentRow, lastSelectedRow, columns, rows;
  Text* cells;  // columns x rows, row-major
  uint8_t* alignments;  // one per column: 0 left, 1 right, 2 centre
  int32_t cellCapacity;
  // Scroll bars.
  int32_t range;    // the largest position
  double page;      // fraction of the whole
  double position;  // fraction of the range, 0..1
};

struct WindowTableRecord {
  WindowItem* items;
  uint8_t* inUse;  // one byte per record
  int32_t usedCount;
  int32_t capacity;
  int32_t firstFree;  // -1 when there is none

  // The empty table.
  void Init();
  // 40 zeroed records more, chained in index order in front of the free list.
  void Grow();
  // A fresh record: empty texts and pictures, a ring of itself, scroll range 9000, page 0.1.
  int32_t AllocItem();
  // Releases what the record holds and frees it; the window itself is not destroyed. An index
  // outside the table or of a free record is ignored.
  void FreeItem(int32_t index);
  // Exit: every record freed, highest index first, and both arrays.
  void Clear();
  // Whether index names a record in use; every index taken from a message is checked here.
  bool InUse(int32_t index) const { return index >= 0 && index < capacity && inUse[index] != 0; }
};
extern WindowTableRecord WindowTable;

constexpr int32_t WindowTableGrowth = 40;
constexpr int32_t DefaultScrollRange = 9000;

// The top-level window that new controls go into and whose client area is the mouse reference.
extern int32_t ActiveWindowIndex;
// The record that has or is to get the keyboard focus.
extern int32_t FocusWindowIndex;
// The record that window and control instructions act on; -1 for none.
extern int32_t CurrentWindowIndex;
// The record that Esc marks as changed; -1 for none.
extern int32_t EscapeControlIndex;
