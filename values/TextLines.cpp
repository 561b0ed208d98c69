// Lines of a Text: separated by CR LF (a lone CR or LF is an ordinary byte), counted from 0;
// a column is a byte offset within its line.
#include <cstring>

#include "values/RefBlock.h"
#include "values/Text.h"

namespace {

bool IsLineBreakAt(const TextBlock* block, int32_t position) {
  return position < block->length - 1 && block->bytes[position] == '\r' && block->bytes[position + 1] == '\n';
}

// Advances up to `columns` bytes from `position`, stopping at the line's CR LF or the end.
int32_t AdvanceInLine(const TextBlock* block, int32_t position, int64_t columns) {
  while (columns > 0 && position < block->length && !IsLineBreakAt(block, position)) {
    ++position;
    --columns;
  }
  return position;
}

// Goes past `lines` CR LFs from `position`; the length when the text ends first.
int32_t SkipLines(const TextBlock* block, int32_t position, int64_t lines) {
  while (lines > 0) {
    while (position < block->length && !IsLineBreakAt(block, position)) ++position;
    if (position >= block->length) return block->length;
    position += 2;
    --lines;
  }
  return position;
}

}  // namespace

int32_t Text::CountLines() const {
  int32_t length = block->length;
  int32_t lines = 0;
  for (int32_t position = 0; position < length && block->bytes[position] != 0; ++position) {
    if (IsLineBreakAt(block, position)) {
      ++lines;
      ++position;
    }
  }
  bool endsWithBreak = length >= 2 && IsLineBreakAt(block, length - 2);
  if (length == 1 || (length >= 2 && !endsWithBreak)) ++lines;
  return lines;
}

void Text::GetLine(Text& out, int32_t line) const {
  int32_t start = 0;
  for (int32_t position = 0; position < block->length; ++position) {
    if (!IsLineBreakAt(block, position)) continue;
    if (--line < 0) return out.InitChars(block->bytes + start, position - start);
    start = position + 2;
    ++position;
  }
  if (line > 0) return out.InitEmpty();
  out.InitChars(block->bytes + start, block->length - start);
}

void Text::GetBlock(Text& out, int32_t line1, int32_t column1, int32_t line2, int32_t column2) const {
  bool toEnd = line2 < 0 && column2 < 0;
  if (line1 < 0) line1 = INT32_MAX;
  if (column1 < 0) column1 = INT32_MAX;
  if (line2 < 0) line2 = INT32_MAX;
  if (column2 < 0) column2 = INT32_MAX;

  bool firstIsStart = line1 < line2 || (line1 == line2 && column1 <= column2);
  int32_t startLine = firstIsStart ? line1 : line2;
  int32_t startColumn = firstIsStart ? column1 : column2;
  int32_t endLine = firstIsStart ? line2 : line1;
  int32_t endColumn = firstIsStart ? column2 : column1;
  if (startLine == endLine && startColumn == endColumn) return ShareValue(out, EmptyText);

  int32_t start = AdvanceInLine(block, SkipLines(block, 0, startLine), startColumn);
  int32_t end;
  if (toEnd)
    end = block->length;
  else if (endLine == startLine)
    end = AdvanceInLine(block, start, static_cast<int64_t>(endColumn) - startColumn);
  else
    end = AdvanceInLine(block, SkipLines(block, start, static_cast<int64_t>(endLine) - startLine), endColumn);
  out.InitChars(block->bytes + start, end - start);
}
