/*
 * Win32 helpers that put a byte vector on disk and read one back, each opening and closing its own
 * handle.
 */
#include "tests/unit/TestFiles.h"

#include <gtest/gtest.h>
#include <windows.h>

void WriteWholeFile(const std::string& path, const Bytes& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  // The handle is already closed here, because a failing ASSERT_EQ returns from this function at
  // once.
  ASSERT_EQ(written, bytes.size());
}

Bytes ReadWholeFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  Bytes bytes(GetFileSize(file, nullptr));
  DWORD got = 0;
  if (!bytes.empty()) ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(file);
  // Keeps only the bytes ReadFile reported.
  bytes.resize(got);
  return bytes;
}
