#include "runtime/Directories.h"

#include <windows.h>

#include "values/RefBlock.h"

namespace {

// Leading blanks, then trailing blanks and backslashes, as many as there are.
void TrimPath(Text& path) {
  path.TrimLeft();
  for (;;) {
    path.TrimRight();
    if (path.LastChar() != '\\') return;
    path.SetLength(path.block->length - 1);
  }
}

// Creates the directory named by a trimmed path; true when it exists afterwards.
bool CreateTrimmed(const Text& path) {
  if (CreateDirectoryA(path.block->bytes, nullptr)) return true;
  DWORD attributes = GetFileAttributesA(path.block->bytes);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreatePrefix(const Text& path, int32_t length) {
  Text prefix;
  path.Left(prefix, length);
  bool exists = CreateSingleDirectory(prefix);
  prefix.Release();
  return exists;
}

int32_t LastBackslashBefore(const Text& path, int32_t end) {
  for (int32_t i = end - 1; i >= 0; --i)
    if (path.GetChar(i) == '\\') return i;
  return -1;
}

int32_t NextBackslashFrom(const Text& path, int32_t start) {
  for (int32_t i = start; i < path.block->length; ++i)
    if (path.GetChar(i) == '\\') return i;
  return path.block->length;
}

// The walk up to an existing or creatable ancestor and down again, on a trimmed path.
bool CreateWithParents(const Text& whole) {
  int32_t partial = whole.block->length;
  for (int32_t cut; (cut = LastBackslashBefore(whole, partial)) >= 0;) {
    partial = cut;
    if (CreatePrefix(whole, partial)) break;
  }
  while (partial < whole.block->length) {
    partial = NextBackslashFrom(whole, partial + 1);
    if (!CreatePrefix(whole, partial)) return false;
  }
  return CreateTrimmed(whole);
}

}  // namespace

bool CreateSingleDirectory(const Text& path) {
  Text trimmed;
  ShareValue(trimmed, path);
  TrimPath(trimmed);
  bool exists = CreateTrimmed(trimmed);
  trimmed.Release();
  return exists;
}

bool CreateDirectoryPath(const Text& path) {
  if (CreateSingleDirectory(path)) return true;
  Text whole;
  ShareValue(whole, path);
  TrimPath(whole);
  bool exists = CreateWithParents(whole);
  whole.Release();
  return exists;
}
