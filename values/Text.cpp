/*
 * Builds, edits, cuts and searches byte strings whose handles share counted blocks. Operations
 * that construct take a block from NewTextBlock, or share EmptyTextBlock when there are no bytes,
 * and overwrite the handle without releasing what it held. Operations that change bytes first pass
 * through MakeUnique or ResizeUnique, which detach a shared block, so other holders keep their
 * contents. Both may move the block, so pointers into it must be taken again afterwards.
 * InitTextGlobals has to run before EmptyText or NumberSignText is read.
 */
#include "values/Text.h"

#include <cstring>

#include "values/Memory.h"
#include "values/RefBlock.h"

// The count starts at 1 for a reference that no Text holds. A Text sharing this block therefore
// sees a count above 1, so ResizeUnique copies it instead of reallocating static memory, and
// balanced releases never bring it to zero.
TextBlock EmptyTextBlock = {1, 0, -1, {0}};
Text EmptyText;
Text NumberSignText;

void InitTextGlobals() {
  EmptyText.InitEmpty();
  NumberSignText.InitChar('#');
}

namespace {

// A 5-byte text takes 18 bytes. sizeof(TextBlock) would not do here, as it includes tail padding.
constexpr int32_t BlockOverhead = 13;  // three int32 fields and the NUL

// Resizes the text's block to `length` bytes, first `min(old, length)` bytes kept, NUL written.
// A shared block is left to its other owners and replaced by a copy of its own.
void ResizeUnique(Text& text, int64_t length) {
  TextBlock* block = text.block;
  if (block->count > 1) {
    TextBlock* copy = NewTextBlock(length);
    // Growth leaves the bytes past the old length undefined; the caller has to fill them.
    std::memcpy(copy->bytes, block->bytes, length < block->length ? length : block->length);
    --block->count;
    text.block = copy;
    return;
  }
  // NewTextBlock makes this check on the shared path; here it must come before the length is
  // narrowed to int32.
  if (length > MaxTextLength) StopOutOfMemory();
  block = static_cast<TextBlock*>(ReallocMemory(block, static_cast<int32_t>(length) + BlockOverhead));
  block->length = static_cast<int32_t>(length);
  block->sourceIndex = -1;
  block->bytes[length] = 0;
  text.block = block;
}

// Appends `count` >= 0 bytes, which may lie inside the text's own block.
void AppendRaw(Text& text, const char* bytes, int32_t count) {
  // The addresses are compared as integers because the two pointers may belong to unrelated
  // objects. A source inside the block is kept as an offset, since resizing may move or replace
  // the block. Appending "ab" to itself saves offset 0, resizes to 4 and copies bytes 0..1 to
  // 2..3, giving "abab".
  uintptr_t own = reinterpret_cast<uintptr_t>(text.block->bytes);
  uintptr_t from = reinterpret_cast<uintptr_t>(bytes);
  bool inside = from >= own && from - own <= static_cast<uintptr_t>(text.block->length);
  int32_t offset = inside ? static_cast<int32_t>(from - own) : 0;
  int32_t oldLength = text.block->length;
  // The resize runs even for a count of 0, so the text still ends up unshared with source index
  // -1. The return after it keeps a null source away from memmove.
  ResizeUnique(text, static_cast<int64_t>(oldLength) + count);
  if (count == 0) return;
  if (inside) bytes = text.block->bytes + offset;
  std::memmove(text.block->bytes + oldLength, bytes, count);
}

int32_t LengthOf(const char* string) {
  return string ? static_cast<int32_t>(std::strlen(string)) : 0;
}

// Constructs `out` from two byte runs, one after the other.
void InitPair(Text& out, const char* first, int32_t firstLength, const char* second,
              int32_t secondLength) {
  // Added in 64 bits so that an oversized sum reaches the limit check in NewTextBlock instead of
  // wrapping.
  int64_t length = static_cast<int64_t>(firstLength) + secondLength;
  if (length == 0) return out.InitEmpty();
  out.block = NewTextBlock(length);
  if (firstLength > 0) std::memcpy(out.block->bytes, first, firstLength);
  if (secondLength > 0) std::memcpy(out.block->bytes + firstLength, second, secondLength);
}

}  // namespace

TextBlock* NewTextBlock(int64_t length) {
  if (length < 0 || length > MaxTextLength) StopOutOfMemory();
  auto* block = static_cast<TextBlock*>(AllocMemory(static_cast<int32_t>(length) + BlockOverhead));
  block->count = 1;
  block->length = static_cast<int32_t>(length);
  block->sourceIndex = -1;
  block->bytes[length] = 0;
  return block;
}

// ---- Construction ----

void Text::InitEmpty() { ShareBlock(*this, &EmptyTextBlock); }

void Text::InitChar(char c) {
  if (c == 0) return InitEmpty();
  block = NewTextBlock(1);
  block->bytes[0] = c;
}

void Text::InitChars(const char* bytes, int32_t length) {
  if (!bytes) return InitEmpty();
  // Only this case stops at a NUL; a given length copies inner NUL bytes too.
  if (length < 0) length = LengthOf(bytes);
  if (length == 0) return InitEmpty();
  block = NewTextBlock(length);
  std::memcpy(block->bytes, bytes, length);
}

void Text::AssignChars(const char* string) {
  // The new block is built before the old one is released, because the string may point into this
  // text's own bytes.
  Text made;
  made.InitChars(string, -1);
  Release();
  block = made.block;
}

void Text::AssignChar(char c) {
  Release();
  InitChar(c);
}

void Text::InitConcat(const Text& first, const Text& second) {
  InitPair(*this, first.block->bytes, first.block->length, second.block->bytes, second.block->length);
}

void Text::InitConcatChars(const Text& first, const char* string) {
  InitPair(*this, first.block->bytes, first.block->length, string, LengthOf(string));
}

void Text::InitCharConcat(char c, const Text& second) {
  InitPair(*this, &c, 1, second.block->bytes, second.block->length);
}

void Text::InitConcatChar(const Text& first, char c) {
  InitPair(*this, first.block->bytes, first.block->length, &c, 1);
}

// ---- Value handling ----

void Text::Release() {
  // The handle still points at the old block afterwards, so it must be constructed again before
  // further use.
  if (--block->count == 0) FreeMemory(block);
}

void Text::SetEmpty() {
  Release();
  InitEmpty();
}

void Text::Assign(const Text& other) { AssignValue(*this, other); }

void Text::MakeUnique() {
  // Resizing to the same length is what makes the private copy. An unshared block stays where it
  // is and only loses its source index.
  if (block->count > 1) ResizeUnique(*this, block->length);
  block->sourceIndex = -1;
}

// ---- Appending ----

void Text::Append(const Text& other) { AppendRaw(*this, other.block->bytes, other.block->length); }

void Text::AppendChars(const char* string) { AppendRaw(*this, string, LengthOf(string)); }

void Text::AppendChar(char c) { AppendRaw(*this, &c, 1); }

void Text::AppendBytes(const void* bytes, int32_t count) {
  if (count <= 0) return;
  AppendRaw(*this, static_cast<const char*>(bytes), count);
}

void Text::AppendWide(const wchar_t* units, int32_t count) {
  // A negative count appends nothing here, although InitWide would read it as up to the first 0
  // unit.
  if (count <= 0) return;
  Text converted;
  converted.InitWide(units, count);
  AppendBytes(converted.block->bytes, converted.block->length);
  converted.Release();
}

// ---- Access and copies ----

char Text::GetChar(int32_t position) const {
  if (position < 0 || position >= block->length) return 0;
  return block->bytes[position];
}

void Text::SetChar(int32_t position, char c) {
  // Checked before MakeUnique, so an ignored write does not copy a shared block.
  if (position < 0 || position >= block->length || c == 0) return;
  MakeUnique();
  block->bytes[position] = c;
}

char Text::LastChar() const { return block->length > 0 ? block->bytes[block->length - 1] : 0; }

// Growing leaves the added bytes undefined. Length 0 keeps a block of the text's own rather than
// sharing EmptyTextBlock.
void Text::SetLength(int32_t length) { ResizeUnique(*this, length < 0 ? 0 : length); }

int32_t Text::CopyBytesTo(char* buffer) const {
  // No NUL is written; the buffer needs room for length bytes.
  std::memcpy(buffer, block->bytes, block->length);
  return block->length;
}

void Text::CutAtNul() {
  const void* nul = std::memchr(block->bytes, 0, block->length);
  if (nul) SetLength(static_cast<int32_t>(static_cast<const char*>(nul) - block->bytes));
}

// ---- Substrings ----

void Text::Left(Text& out, int32_t count) const {
  if (count < 0) count = 0;
  if (count > block->length) count = block->length;
  out.InitChars(block->bytes, count);
}

void Text::Right(Text& out, int32_t count) const {
  if (count < 0) count = 0;
  if (count > block->length) count = block->length;
  out.InitChars(block->bytes + block->length - count, count);
}

void Text::Mid(Text& out, int32_t position, int32_t count) const {
  if (position < 0) position = 0;
  if (position > block->length) position = block->length;
  if (count < 0) count = 0;
  // Comparing with the remaining length avoids the sum position + count, which could overflow. For
  // "hello", position 3 and count 10 leave a count of 2 and give "lo".
  if (count > block->length - position) count = block->length - position;
  out.InitChars(block->bytes + position, count);
}

// ---- In-place changes ----

void Text::Delete(int32_t position, int32_t count) {
  int32_t length = block->length;
  if (position < 0) position = 0;
  if (position > length) position = length;
  if (count < 0) count = 0;
  if (count > length - position) count = length - position;
  if (count == 0) return;
  // The bytes are shifted in place, so a shared block must be detached first. Deleting 3 bytes at
  // position 2 of "abcdef" moves "f" to position 2, and the cut to length 3 leaves "abf".
  MakeUnique();
  std::memmove(block->bytes + position, block->bytes + position + count, length - position - count);
  SetLength(length - count);
}

void Text::TrimLeft() {
  MakeUnique();
  int32_t length = block->length;
  int32_t start = 0;
  while (start < length) {
    // Without the unsigned cast, bytes from 128 up could be negative and count as blanks. A NUL
    // ends the trimming here, while TrimRight removes NULs along with the blanks.
    uint8_t c = static_cast<uint8_t>(block->bytes[start]);
    if (c == 0 || c > 32) break;
    ++start;
  }
  if (start == 0) return;
  std::memmove(block->bytes, block->bytes + start, length - start);
  SetLength(length - start);
}

void Text::TrimRight() {
  MakeUnique();
  int32_t length = block->length;
  while (length > 0 && static_cast<uint8_t>(block->bytes[length - 1]) <= 32) --length;
  if (length != block->length) SetLength(length);
}

// ---- Search and comparison ----

int32_t Text::Find(const Text& pattern) const {
  int32_t patternLength = pattern.block->length;
  // An empty pattern is found at 0, even in an empty text.
  if (patternLength == 0) return 0;
  if (patternLength == 1) return FindChar(pattern.block->bytes[0]);
  // Negative when the pattern is longer than the text, so the loop does not run and the result is
  // -1.
  int32_t last = block->length - patternLength;
  for (int32_t position = 0; position <= last; ++position)
    if (std::memcmp(block->bytes + position, pattern.block->bytes, patternLength) == 0) return position;
  return -1;
}

int32_t Text::FindChar(char c) const {
  // The search ends at the first NUL; FindLastChar looks at the full length.
  for (int32_t position = 0; position < block->length && block->bytes[position] != 0; ++position)
    if (block->bytes[position] == c) return position;
  return -1;
}

int32_t Text::FindLastChar(char c) const {
  for (int32_t position = block->length - 1; position >= 0; --position)
    if (block->bytes[position] == c) return position;
  return -1;
}

bool Text::Equals(const Text& other) const {
  // Equal lengths are established first, so memcmp stays within both blocks and inner NULs take
  // part in the comparison.
  return block->length == other.block->length &&
         std::memcmp(block->bytes, other.block->bytes, block->length) == 0;
}

bool Text::NotEquals(const Text& other) const { return !Equals(other); }

bool Text::EqualsChars(const char* string) const {
  // Null counts as length 0 and equals an empty text. A text with an inner NUL never matches,
  // since the string's length ends at its first NUL.
  int32_t length = LengthOf(string);
  return block->length == length && (length == 0 || std::memcmp(block->bytes, string, length) == 0);
}

bool Text::IsChar(char c) const { return block->length == 1 && block->bytes[0] == c; }
