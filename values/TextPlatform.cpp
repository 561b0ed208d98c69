// Text operations that go through the platform: code-page conversion, case mapping, collation,
// window texts, the current directory and temporary files.
#include <windows.h>

#include <cwchar>

#include "runtime/Language.h"
#include "values/Text.h"

void Text::InitWide(const wchar_t* units, int32_t count) {
  if (!units) return InitEmpty();
  if (count < 0) count = static_cast<int32_t>(std::wcslen(units));
  // One byte per unit in the single-byte code pages; asking first keeps any other page whole.
  int needed = count > 0 ? WideCharToMultiByte(TextCodePage, 0, units, count, nullptr, 0, nullptr, nullptr) : 0;
  if (needed <= 0) return InitEmpty();
  block = NewTextBlock(needed);
  int written = WideCharToMultiByte(TextCodePage, 0, units, count, block->bytes, needed, nullptr, nullptr);
  if (written != needed) SetLength(written > 0 ? written : 0);
}

int32_t Text::ToWide(wchar_t* buffer) const {
  if (block->length == 0) return 0;
  return MultiByteToWideChar(TextCodePage, 0, block->bytes, block->length, buffer, block->length + 1);
}

void Text::MakeUpper() {
  MakeUnique();
  CharUpperA(block->bytes);
}

void Text::MakeLower() {
  MakeUnique();
  CharLowerA(block->bytes);
}

bool Text::LessOrEqual(const Text& other) const {
  int result = CompareStringA(LOCALE_USER_DEFAULT, 0, block->bytes, block->length, other.block->bytes,
                              other.block->length);
  return result != CSTR_GREATER_THAN;
}

void Text::AssignWindowText(HWND window) {
  int length = GetWindowTextLengthA(window);
  Release();
  if (length <= 0) return InitEmpty();
  block = NewTextBlock(length);
  // The length asked for may exceed what is copied; the text ends where the copy ends.
  int copied = GetWindowTextA(window, block->bytes, length + 1);
  if (copied < length) SetLength(copied);
}

void Text::ApplyToWindow(HWND window) const { SetWindowTextA(window, block->bytes); }

void Text::AssignDialogItemText(HWND dialog, int32_t itemId) {
  HWND item = GetDlgItem(dialog, itemId);
  if (item) return AssignWindowText(item);
  SetEmpty();
}

void Text::ApplyToDialogItem(HWND dialog, int32_t itemId) const {
  HWND item = GetDlgItem(dialog, itemId);
  if (item) SetWindowTextA(item, block->bytes);
}

void Text::AssignCurrentDirectory() {
  char path[MAX_PATH] = {};
  DWORD length = GetCurrentDirectoryA(MAX_PATH, path);
  // A count of MAX_PATH or more is the size the path would need: nothing was written.
  Release();
  InitChars(path, length < MAX_PATH ? static_cast<int32_t>(length) : 0);
}

void Text::MakeTempFileName() {
  char folder[256] = {};
  char name[512] = {};
  GetTempPathA(255, folder);
  GetTempFileNameA(folder, "KAL", 0, name);
  AssignChars(name);
}
