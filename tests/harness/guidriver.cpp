// guidriver.exe: works the windows of another program for the screen tests.
//
//   find [--parent H] [--class C] [--title T] [--id N] [--timeout MS]
//                                   prints "hwnd=0x..." of the first match (top-level windows, or
//                                   every descendant of H), polling until MS ms have passed
//   text H                          writes the window's text (WM_GETTEXT) to stdout as raw bytes
//   key H VK [down|up]              posts WM_KEYDOWN and WM_KEYUP (or one of them)
//   chars H TEXT                    posts one WM_CHAR per byte
//   mouse H ACTION X Y              moves the cursor to client point X,Y and posts the messages of
//                                   ACTION: move, down, up, click, rdown, rup, rclick, dblclick
//   button H ID|TEXT                presses a button of dialog H (WM_COMMAND BN_CLICKED); TEXT
//                                   is compared without its '&'
//   close H                         posts WM_CLOSE
//   resize H W H                    gives the window a client area of W x H pixels
//   capture H FILE [--print]        saves the client area as a 24-bit BMP (BitBlt from the window
//                                   DC of the raised window, or PrintWindow with --print);
//                                   prints "size=WxH"
//
// Handles are numbers (0x... or decimal). Exit status 0 on success, 1 on failure, 2 on a usage
// error.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>

namespace {

// Returns the exit status, so that a caller prints and leaves in one return statement; Failure
// works the same way with status 1.
int Usage(const char* message) {
  std::fprintf(stderr, "guidriver: %s\n", message);
  return 2;
}

int Failure(const char* message) {
  std::fprintf(stderr, "guidriver: %s\n", message);
  return 1;
}

// Base 0 takes decimal, 0x hexadecimal and octal with a leading zero: "0x1F" gives 31 and "010"
// gives 8. The whole text must be a number, so "12a" and an empty text fail; PressButton relies on
// this to tell an id from a caption.
bool ParseNumber(const char* text, unsigned long& value) {
  char* end = nullptr;
  value = std::strtoul(text, &end, 0);
  return *text && !*end;
}

bool ParseWindow(const char* text, HWND& window) {
  unsigned long value;
  if (!ParseNumber(text, value)) return false;
  window = reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
  return IsWindow(window) != FALSE;
}

std::string ClassOf(HWND window) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// For a window of another process GetWindowTextA returns the caption the system keeps and sends no
// message, so a hung program cannot block the search. It does not fetch the contents of another
// program's edit control; ReadText sends WM_GETTEXT for that. Titles are cut at 1023 bytes.
std::string TitleOf(HWND window) {
  char title[1024] = {};
  GetWindowTextA(window, title, sizeof title);
  return title;
}

// The caption and the wanted text both go through this, so "&OK" and "OK" compare equal.
std::string WithoutAmpersands(std::string text) {
  std::string out;
  for (char c : text)
    if (c != '&') out += c;
  return out;
}

// A null className or title is not compared. The id needs its own flag because 0 is a possible id.
struct FindQuery {
  const char* className = nullptr;
  const char* title = nullptr;
  bool byId = false;
  unsigned long id = 0;
  HWND found = nullptr;
};

// Returning TRUE goes on to the next window; FALSE ends the enumeration at the first window that
// meets every given condition. The class is compared without regard to case, the title exactly.
BOOL CALLBACK MatchWindow(HWND window, LPARAM data) {
  FindQuery& query = *reinterpret_cast<FindQuery*>(data);
  if (query.className && lstrcmpiA(ClassOf(window).c_str(), query.className) != 0) return TRUE;
  if (query.title && TitleOf(window) != query.title) return TRUE;
  // The cast makes negative ids comparable: an id of -1 becomes 0xFFFFFFFF, which is also what
  // strtoul makes of "-1" with the 32-bit long of Windows.
  if (query.byId && static_cast<unsigned long>(GetDlgCtrlID(window)) != query.id) return TRUE;
  query.found = window;
  return FALSE;
}

int Find(int argc, char** argv) {
  FindQuery query;
  HWND parent = nullptr;
  unsigned long timeout = 0;
  for (int i = 0; i < argc; i += 2) {
    if (i + 1 >= argc) return Usage("find: an option lacks its value");
    const char* option = argv[i];
    const char* value = argv[i + 1];
    if (!std::strcmp(option, "--parent")) {
      if (!ParseWindow(value, parent)) return Failure("find: no such parent window");
    } else if (!std::strcmp(option, "--class")) {
      query.className = value;
    } else if (!std::strcmp(option, "--title")) {
      query.title = value;
    } else if (!std::strcmp(option, "--id")) {
      if (!ParseNumber(value, query.id)) return Usage("find: --id needs a number");
      query.byId = true;
    } else if (!std::strcmp(option, "--timeout")) {
      if (!ParseNumber(value, timeout)) return Usage("find: --timeout needs milliseconds");
    } else {
      return Usage("find: unknown option");
    }
  }
  if (!query.className && !query.title && !query.byId) return Usage("find: give --class, --title or --id");
  DWORD start = GetTickCount();
  for (;;) {
    query.found = nullptr;
    if (parent)
      EnumChildWindows(parent, MatchWindow, reinterpret_cast<LPARAM>(&query));
    else
      EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&query));
    if (query.found) {
      // Window handles have only 32 significant bits, even in a 64-bit process, so the 32-bit long
      // loses nothing.
      std::printf("hwnd=0x%lx\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(query.found)));
      return 0;
    }
    // Tested after the search, so a timeout of 0 still makes one pass. The unsigned difference
    // stays right when the tick count wraps to 0.
    if (GetTickCount() - start >= timeout) return Failure("find: no matching window");
    Sleep(50);
  }
}

int ReadText(HWND window) {
  DWORD_PTR length = 0;
  // The timeout keeps a program that has stopped handling messages from blocking the driver: it
  // waits at most 5 seconds, or less if the system regards the window as hung.
  if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
    return Failure("text: the window does not answer");
  // One byte more for the terminating zero, which WM_GETTEXT counts in the buffer size but not in
  // its result: for "abc" the length is 3, the buffer 4 and copied 3.
  std::vector<char> text(length + 1);
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, 5000, &copied))
    return Failure("text: the window does not answer");
  // Text mode would write each line feed as a carriage return and line feed, changing the bytes.
  _setmode(_fileno(stdout), _O_BINARY);
  std::fwrite(text.data(), 1, copied, stdout);
  return 0;
}

int PostKey(HWND window, int argc, char** argv) {
  unsigned long key;
  if (argc < 1 || !ParseNumber(argv[0], key) || key > 255) return Usage("key: needs a virtual key 1..255");
  const char* phase = argc > 1 ? argv[1] : "";
  // Without a phase both flags are set and the key goes down and up; with an unknown phase neither
  // is.
  bool down = !*phase || !std::strcmp(phase, "down");
  bool up = !*phase || !std::strcmp(phase, "up");
  if (!down && !up) return Usage("key: the phase is down or up");
  // The scan code belongs in bits 16 to 23 of lParam and the repeat count, 1, in the low word.
  // Scan code 0x1C gives 0x001C0001 for the key down; the key up also sets bits 30 and 31, which
  // say that the key was down and is being released.
  LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(key, 0) & 0xFF) << 16;
  if (down && !PostMessageA(window, WM_KEYDOWN, key, scan | 1)) return Failure("key: post failed");
  if (up && !PostMessageA(window, WM_KEYUP, key, scan | 1 | 0xC0000000)) return Failure("key: post failed");
  return 0;
}

int PostChars(HWND window, const char* text) {
  // The bytes are read as unsigned, since a signed char of 0x80 or more would be sign-extended in
  // wParam: 0xE9 would arrive as a huge value.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (!PostMessageA(window, WM_CHAR, *p, 1)) return Failure("chars: post failed");
  return 0;
}

int PostMouse(HWND window, int argc, char** argv) {
  if (argc < 3) return Usage("mouse: needs ACTION X Y");
  const char* action = argv[0];
  int x = std::atoi(argv[1]);
  int y = std::atoi(argv[2]);
  struct Step { UINT message; WPARAM buttons; };
  // Button messages that follow the WM_MOUSEMOVE posted for every action, which is why move has
  // none. In dblclick the second press is WM_LBUTTONDBLCLK instead of another WM_LBUTTONDOWN, the
  // order Windows itself produces for windows that accept double clicks.
  std::vector<Step> steps;
  if (!std::strcmp(action, "move")) steps = {};
  else if (!std::strcmp(action, "down")) steps = {{WM_LBUTTONDOWN, MK_LBUTTON}};
  else if (!std::strcmp(action, "up")) steps = {{WM_LBUTTONUP, 0}};
  else if (!std::strcmp(action, "click")) steps = {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}};
  else if (!std::strcmp(action, "rdown")) steps = {{WM_RBUTTONDOWN, MK_RBUTTON}};
  else if (!std::strcmp(action, "rup")) steps = {{WM_RBUTTONUP, 0}};
  else if (!std::strcmp(action, "rclick")) steps = {{WM_RBUTTONDOWN, MK_RBUTTON}, {WM_RBUTTONUP, 0}};
  else if (!std::strcmp(action, "dblclick"))
    steps = {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}, {WM_LBUTTONDBLCLK, MK_LBUTTON}, {WM_LBUTTONUP, 0}};
  else return Usage("mouse: unknown action");
  POINT screen = {x, y};
  // SetCursorPos needs screen coordinates while the messages carry client ones. The real cursor is
  // moved too, so that a program asking for its position finds the same point as in the messages.
  ClientToScreen(window, &screen);
  SetCursorPos(screen.x, screen.y);
  // x goes into the low 16 bits and y into the high 16: the point 10,20 becomes 0x0014000A.
  LPARAM point = MAKELPARAM(x, y);
  if (!PostMessageA(window, WM_MOUSEMOVE, 0, point)) return Failure("mouse: post failed");
  for (const Step& step : steps)
    if (!PostMessageA(window, step.message, step.buttons, point))
      return Failure("mouse: post failed");
  return 0;
}

struct ButtonQuery {
  std::string text;
  HWND found = nullptr;
};

// Compares the text only, not the class, so the first descendant with this text is taken.
BOOL CALLBACK MatchButtonText(HWND window, LPARAM data) {
  ButtonQuery& query = *reinterpret_cast<ButtonQuery*>(data);
  if (WithoutAmpersands(TitleOf(window)) != query.text) return TRUE;
  query.found = window;
  return FALSE;
}

int PressButton(HWND dialog, const char* which) {
  unsigned long id;
  HWND button;
  // A number is taken as an id first, so a button captioned "7" cannot be reached by its text.
  // GetDlgItem looks at direct children only, the text search at all descendants.
  if (ParseNumber(which, id)) {
    button = GetDlgItem(dialog, static_cast<int>(id));
  } else {
    ButtonQuery query{WithoutAmpersands(which)};
    EnumChildWindows(dialog, MatchButtonText, reinterpret_cast<LPARAM>(&query));
    button = query.found;
    id = button ? static_cast<unsigned long>(GetDlgCtrlID(button)) : 0;
  }
  if (!button) return Failure("button: no such button");
  // The dialog gets the notification that a click would cause, without any mouse input. Posting
  // returns at once, even if the handler then opens a modal dialog.
  if (!PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button)))
    return Failure("button: post failed");
  return 0;
}

bool WriteBmp(const char* path, const uint8_t* pixels, int width, int height, int stride) {
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  // For 10 x 10 pixels the stride is 32, so the image takes 320 bytes; with the 54 bytes of
  // headers the file has 374.
  uint32_t imageSize = static_cast<uint32_t>(stride) * static_cast<uint32_t>(height);
  // Stored low byte first, this gives the letters "BM" that begin a bitmap file.
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + imageSize;
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;  // bottom-up, as the DIB section holds it
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  info.biSizeImage = imageSize;
  FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  bool written = std::fwrite(&file, sizeof file, 1, out) == 1 && std::fwrite(&info, sizeof info, 1, out) == 1 &&
                 std::fwrite(pixels, 1, imageSize, out) == imageSize;
  // fclose comes first so that the file is closed even after a failed write; it also reports
  // errors in writing out the buffered rest.
  return std::fclose(out) == 0 && written;
}

int Capture(HWND window, int argc, char** argv) {
  if (argc < 1) return Usage("capture: needs a file name");
  bool print = argc > 1 && !std::strcmp(argv[1], "--print");
  RECT client;
  if (!GetClientRect(window, &client)) return Failure("capture: no client area");
  // A client rectangle starts at 0,0, so right and bottom are its width and height.
  int width = client.right, height = client.bottom;
  if (width <= 0 || height <= 0) return Failure("capture: empty client area");

  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A positive height makes the rows run bottom-up, the order WriteBmp declares in its header.
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // bits points at pixel memory that belongs to the bitmap, so the file must be written before
  // DeleteObject.
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!memory || !bitmap) return Failure("capture: no bitmap");
  HGDIOBJ previous = SelectObject(memory, bitmap);
  bool copied;
  if (print) {
    typedef BOOL(WINAPI * PrintWindowProc)(HWND, HDC, UINT);
    // Looked up at run time; if user32 lacks the function, copied becomes false and the capture
    // fails in the normal way.
    auto printWindow =
        reinterpret_cast<PrintWindowProc>(GetProcAddress(GetModuleHandleA("user32.dll"), "PrintWindow"));
    const UINT clientOnly = 1;
    copied = printWindow && printWindow(window, memory, clientOnly);
  } else {
    // Other programs' windows may lie over this one: it is raised and repainted for the copy.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // RDW_UPDATENOW has the window and its children paint before the call returns, so the copy
    // does not show what lay over them.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Sleep(300);
    HDC source = GetDC(window);
    copied = source && BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
    if (source) ReleaseDC(window, source);
    // Runs after a failed copy too, so that the window does not stay above all others.
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // GDI may still hold drawing calls in a batch; they must be finished before the pixels are read
  // directly through bits.
  GdiFlush();
  // Rows of a DIB are padded to a multiple of 4 bytes: a width of 5 takes 15 bytes and gives a
  // stride of 16.
  int stride = (width * 3 + 3) & ~3;
  bool saved = copied && WriteBmp(argv[0], static_cast<const uint8_t*>(bits), width, height, stride);
  // A bitmap cannot be deleted while selected into a DC, so the previous one goes back first.
  // Failures are reported only after this cleanup.
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  if (!copied) return Failure("capture: the window could not be copied");
  if (!saved) return Failure("capture: the file could not be written");
  std::printf("size=%dx%d\n", width, height);
  return 0;
}

// Gives the window a client area of w x h pixels, keeping its top-left corner, as a user's
// dragging of its frame would.
int Resize(HWND window, int argc, char** argv) {
  if (argc < 2) return Usage("resize: needs a client width and height");
  RECT frame, client;
  if (!GetWindowRect(window, &frame) || !GetClientRect(window, &client)) return Failure("resize: no window");
  // Adds what the frame takes up: a window 216 wide with a client width of 200 must become 316
  // wide for a client width of 300. This holds while the frame's thickness does not change with
  // the size.
  const int width = std::atoi(argv[0]) + (frame.right - frame.left) - client.right;
  const int height = std::atoi(argv[1]) + (frame.bottom - frame.top) - client.bottom;
  if (!SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE))
    return Failure("resize: refused");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage("needs a subcommand: find, text, key, chars, mouse, button, close, capture");
  const char* command = argv[1];
  if (!std::strcmp(command, "find")) return Find(argc - 2, argv + 2);
  if (argc < 3) return Usage("needs a window handle");
  HWND window;
  // The handle is checked before the subcommand, so a dead window gives status 1 even when the
  // subcommand is unknown.
  if (!ParseWindow(argv[2], window)) return Failure("no such window");
  int restCount = argc - 3;
  char** rest = argv + 3;
  if (!std::strcmp(command, "text")) return ReadText(window);
  if (!std::strcmp(command, "key")) return PostKey(window, restCount, rest);
  if (!std::strcmp(command, "chars")) return restCount < 1 ? Usage("chars: needs a text") : PostChars(window, rest[0]);
  if (!std::strcmp(command, "mouse")) return PostMouse(window, restCount, rest);
  if (!std::strcmp(command, "button"))
    return restCount < 1 ? Usage("button: needs an id or a text") : PressButton(window, rest[0]);
  // Status 0 means only that the message was queued; the window may still ask the user or refuse
  // to close.
  if (!std::strcmp(command, "close")) return PostMessageA(window, WM_CLOSE, 0, 0) ? 0 : Failure("close: post failed");
  if (!std::strcmp(command, "capture")) return Capture(window, restCount, rest);
  if (!std::strcmp(command, "resize")) return Resize(window, restCount, rest);
  return Usage("unknown subcommand");
}
