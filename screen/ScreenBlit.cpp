// The compositor's side that talks to GDI: the play area blitted to the main window, and the
// fills around it.
#include <windows.h>

#include <initializer_list>

#include "runtime/Execution.h"
#include "runtime/Palette.h"
#include "scene3d/DisplayModes.h"
#include "screen/Compositor.h"
#include "screen/DisplayZoom.h"
#include "screen/MainWindow.h"
#include "screen/StatusBar.h"
#include "screen/WindowTable.h"

namespace {

// Group boxes never cut a fill, so the area inside them is painted like the rest of the window;
// PaintWindow makes them draw themselves again afterwards.
constexpr int32_t GroupBoxKind = 12;

// An image in a DIB's layout (rows bottom-up, stride a multiple of 4) placed in client pixels.
struct BlitSource {
  const uint8_t* bits;
  int32_t left, top;  // client position of its top-left pixel
  int32_t width, height;
  int64_t stride;
  bool trueColour;  // 32-bit B, G, R, 0; else 8-bit runtime palette indexes
};

struct ClientRect {
  int32_t left, top, right, bottom;
};

// Edges are half-open (right and bottom lie outside), so equal edges mean an empty rectangle.
bool HasArea(const ClientRect& r) { return r.left < r.right && r.top < r.bottom; }

// The rectangle of a record owned by the main window, in the main window's client pixels.
ClientRect RecordRect(const WindowItem& item) {
  // These four kinds are measured from the live window; the others use the geometry stored in the
  // record, which is taken as client pixels already.
  if (item.kind == 0 || item.kind == 1 || item.kind == 15 || item.kind == 16) {
    RECT rect;
    GetWindowRect(item.window, &rect);
    // The count of 2 converts the RECT as its two corner points, from screen to client pixels.
    MapWindowPoints(nullptr, MainWindowHandle, reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left, rect.top, rect.right, rect.bottom};
  }
  return {item.left, item.top, item.left + item.width, item.top + item.height};
}

// Passes the parts of `r` that no control of the main window from record `from` on covers to
// `visit`. Outside dialog mode the rectangle goes whole.
template <class Visit>
void SplitAroundControls(ClientRect r, int32_t from, Visit& visit) {
  // This also ends the recursion below: a control flush with or beyond an edge of r yields a strip
  // with no area.
  if (!HasArea(r)) return;
  if (DialogMode) {
    for (int32_t i = from; i < WindowTable.capacity; ++i) {
      if (!WindowTable.InUse(i)) continue;
      const WindowItem& item = WindowTable.items[i];
      if (item.owner != 0 || !item.visible || item.kind == GroupBoxKind) continue;
      const ClientRect c = RecordRect(item);
      // A control that only touches r shares no pixel with it and must not split it.
      if (c.left >= r.right || c.right <= r.left || c.top >= r.bottom || c.bottom <= r.top) continue;
      const int32_t top = c.top > r.top ? c.top : r.top, bottom = c.bottom < r.bottom ? c.bottom : r.bottom;
      // The strips above and below keep the full width, those at the sides only the control's
      // height, so the four never overlap. For r (0,0,100,100) and a control (20,30,60,50) they
      // are (0,0,100,30), (0,50,100,100), (0,30,20,50) and (60,30,100,50). Each goes on at i + 1,
      // since earlier records missed r and so miss its parts too.
      SplitAroundControls({r.left, r.top, r.right, top}, i + 1, visit);
      SplitAroundControls({r.left, bottom, r.right, r.bottom}, i + 1, visit);
      SplitAroundControls({r.left, top, c.left, bottom}, i + 1, visit);
      SplitAroundControls({c.right, top, r.right, bottom}, i + 1, visit);
      return;
    }
  }
  visit(r);
}

// Copies client rectangle r, which lies inside the source, 1:1 from it.
void BlitToWindow(HDC dc, const BlitSource& source, const ClientRect& r) {
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  // A local copy, so that the header changes below leave the shared palette header alone.
  PaletteBitmapInfo info = RuntimePalette;
  // GDI works out the row length from biWidth, so this must be the whole source's width, not w, to
  // agree with source.stride.
  info.header.biWidth = source.width;
  info.header.biHeight = h;
  if (source.trueColour) {
    info.header.biBitCount = 32;
    info.header.biClrImportant = 0;
  }
  // The client rows r.top .. r.bottom - 1, counted from the source's bottom row.
  const int64_t firstRow = source.height - (r.top - source.top) - h;
  // The pointer starts at the lowest wanted row, so source y is 0 and biHeight is just h. With a
  // source 200 rows high at top 10 and r from 30 to 80, h is 50 and firstRow is 200 - 20 - 50 =
  // 130: rows 130 to 179 from the bottom are copied.
  StretchDIBits(dc, r.left, r.top, w, h, r.left - source.left, 0, w, h, source.bits + firstRow * source.stride,
                reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
}

void BlitAroundControls(HDC dc, const BlitSource& source) {
  auto blit = [&](const ClientRect& part) { BlitToWindow(dc, source, part); };
  SplitAroundControls({source.left, source.top, source.left + source.width, source.top + source.height}, 0, blit);
}

void BlitChangedRect() {
  HDC dc = GetDC(MainWindowHandle);
  // The palette has to be selected and realised before the 8-bit blit, and the old one goes back
  // before the DC is released.
  HPALETTE oldPalette = SelectPalette(dc, PaletteHandle, FALSE);
  RealizePalette(dc);
  SetStretchBltMode(dc, COLORONCOLOR);
  const PixelRect& rect = ChangedRect;
  if (!ScaledOutput) {
    // The whole back buffer is the source; only the changed rows and columns are copied.
    const BlitSource whole = {BackBuffer, CentringOffset.x, CentringOffset.y, PlayAreaSize.pixelWidth,
                              PlayAreaSize.pixelHeight, PlayAreaSize.stride, false};
    auto blit = [&](const ClientRect& part) { BlitToWindow(dc, whole, part); };
    // ChangedRect is in play area pixels; adding the centring offset gives client pixels. With an
    // offset of 40, column 5 is copied to client column 45.
    SplitAroundControls({rect.left + whole.left, rect.top + whole.top, rect.right + whole.left,
                         rect.bottom + whole.top}, 0, blit);
  } else {
    OutputPart part;
    // When no part is built, nothing is blitted, but the DC is still cleaned up below.
    if (BuildOutputPart(rect, part)) {
      BlitAroundControls(dc, {part.bits, part.left + CentringOffset.x, part.top + CentringOffset.y, part.width,
                              part.height, part.stride, HalfSizeOutput});
    }
  }
  SelectPalette(dc, oldPalette, FALSE);
  ReleaseDC(MainWindowHandle, dc);
}

void FillAroundControls(HDC dc, HBRUSH brush, const ClientRect& r) {
  auto fill = [&](const ClientRect& part) {
    const RECT rect = {part.left, part.top, part.right, part.bottom};
    FillRect(dc, &rect, brush);
  };
  SplitAroundControls(r, 0, fill);
}

}  // namespace

void RefreshScreen() {
  if (!MainWindowHandle) {
    RedrawCountdown = RedrawTicks;
    return;
  }
  if (!MainWindowShown) {
    ShowMainWindow();  // its layout step repaints and refreshes
    return;
  }
  if (!DialogMode) ComposePlayArea();
  if (!DialogMode && BackBuffer && !IsChangedRectEmpty()) BlitChangedRect();
  // Dialog mode empties the rectangle too, although nothing was composed or blitted.
  if (BackBuffer) EmptyChangedRect();
  RedrawCountdown = RedrawTicks;
}

void UpdateWindowLayout(int32_t index) {
  if (!WindowTable.InUse(index)) return;
  // On WM_SIZE a status bar fits itself to its parent's new client area; this comes first because
  // the geometry read next leaves out the bar.
  if (index == 0 && !FullScreenMode && StatusBarHandle) SendMessageA(StatusBarHandle, WM_SIZE, SIZE_RESTORED, 0);
  UpdateWindowGeometry(index);
  if (index == 0) {
    const double zoom = LayOutPlayArea(MainClientSize.width, MainClientSize.height, FullScreenMode);
    // Full screen, maximised and minimised sizes do not count, so WindowedZoom keeps the value of
    // the last normal window.
    if (!FullScreenMode && !IsZoomed(MainWindowHandle) && !IsIconic(MainWindowHandle)) WindowedZoom = zoom;
  }
  RepaintWindow(index);
}

void SnapSizingRect(RECT& rect, int32_t edge) {
  if (DialogMode || !MainWindowHandle) return;
  RECT window;
  GetWindowRect(MainWindowHandle, &window);
  // The differences are what surrounds the play area's client size: frame, caption and status bar.
  // A window 816 x 659 with a client size of 800 x 600 passes 16 and 59.
  SnapRectToZoom(rect, edge, window.right - window.left - MainClientSize.width,
                 window.bottom - window.top - MainClientSize.height, FullScreenMode);
}

void RepaintWindow(int32_t index) {
  if (!WindowTable.InUse(index)) return;
  const bool main = index == 0;
  if (main && !MainWindowShown) return;
  const WindowItem& item = WindowTable.items[index];
  HDC dc = GetDC(item.window);
  HBRUSH brush = item.brush;
  if (main && FullScreenMode && !DialogMode) {
    brush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  } else {
    SetTextColor(dc, static_cast<COLORREF>(item.textColour));
    SetBkColor(dc, static_cast<COLORREF>(item.backgroundColour));
    if (item.alwaysOnTop && !item.hasBorder && !item.hasCaption) brush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  }
  if (!main || DialogMode) {
    if (main) {
      FillAroundControls(dc, brush, {0, 0, item.clientWidth, item.clientHeight});
    } else {
      const RECT whole = {0, 0, item.clientWidth, item.clientHeight};
      FillRect(dc, &whole, brush);
    }
  } else {
    // Only the margins around the output are filled, so the play area is not wiped before its
    // blit. For an 800 x 600 client and 640 x 480 output at (80, 60) the bands are (0,0,800,60),
    // (0,540,800,600), (0,0,80,540) and (720,0,800,540); the upper corners are simply filled
    // twice.
    const int32_t x = CentringOffset.x, y = CentringOffset.y;
    const int32_t right = x + OutputSize.width, bottom = y + OutputSize.height;
    const int32_t width = MainClientSize.width, height = MainClientSize.height;
    for (const ClientRect band : {ClientRect{0, 0, width, y}, ClientRect{0, bottom, width, height},
                                  ClientRect{0, 0, x, bottom}, ClientRect{right, 0, width, bottom}}) {
      if (HasArea(band)) FillAroundControls(dc, brush, band);
    }
  }
  ReleaseDC(item.window, dc);
  if (main && BackBuffer) {
    // Marking everything changed makes the refresh copy the whole play area, not just what moved
    // since the last one.
    ChangeWholePlayArea();
    RefreshScreen();
  }
}

void PaintWindow(int32_t index) {
  if (!WindowTable.InUse(index)) return;
  HWND window = WindowTable.items[index].window;
  PAINTSTRUCT paint;
  // The pair only validates the update region, without which WM_PAINT would keep coming. The
  // drawing is done by RepaintWindow through its own DC, so it is not clipped to that region.
  BeginPaint(window, &paint);
  EndPaint(window, &paint);
  RepaintWindow(index);
  if (index == 0 && !DialogMode) return;
  for (int32_t i = WindowTable.capacity - 1; i >= 0; --i) {
    if (!WindowTable.InUse(i)) continue;
    const WindowItem& item = WindowTable.items[i];
    if (item.owner != index || item.kind != GroupBoxKind) continue;
    // The fill has just covered the group boxes; UpdateWindow makes each paint at once, without
    // erasing its background.
    InvalidateRect(item.window, nullptr, FALSE);
    UpdateWindow(item.window);
  }
}
