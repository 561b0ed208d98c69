#include "runtime/Directories.h"

#include <windows.h>

#include "runtime/ByteSpan.h"

namespace {

// Leading blanks, then trailing blanks and backslashes, as many as there are.
ByteSpan TrimPath(ByteSpan path) {
  path.TrimLeft();
  for (;;) {
    path.TrimRight();
    if (!path.EndsWith('\\')) return path;
    --path.length;
  }
}

bool CreateOne(ByteSpan path) {
  path = TrimPath(path);
  Text name;
  name.InitChars(path.bytes, path.length);
  bool exists = CreateDirectoryA(name.block->bytes, nullptr) != FALSE;
  if (!exists) {
    DWORD attributes = GetFileAttributesA(name.block->bytes);
    exists = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  name.Release();
  return exists;
}

int32_t LastBackslashBefore(ByteSpan path, int32_t end) {
  for (int32_t i = end - 1; i >= 0; --i)
    if (path.bytes[i] == '\\') return i;
  return -1;
}

int32_t NextBackslashFrom(ByteSpan path, int32_t start) {
  for (int32_t i = start; i < path.length; ++i)
    if (path.bytes[i] == '\\') return i;
  return path.length;
}

}  // namespace

bool CreateSingleDirectory(const Text& path) { return CreateOne(ByteSpan::Of(path)); }

bool CreateDirectoryPath(const Text& path) {
  ByteSpan whole = ByteSpan::Of(path);
  if (CreateOne(whole)) return true;
  whole = TrimPath(whole);

  // Up to the nearest ancestor that exists or can be made; the partial path is a prefix of whole.
  int32_t partial = whole.length;
  for (int32_t cut; (cut = LastBackslashBefore(whole, partial)) >= 0;) {
    partial = cut;
    if (CreateOne({whole.bytes, partial})) break;
  }
  // Down again, one component at a time.
  while (partial < whole.length) {
    partial = NextBackslashFrom(whole, partial + 1);
    if (!CreateOne({whole.bytes, partial})) return false;
  }
  return CreateOne(whole);
}
