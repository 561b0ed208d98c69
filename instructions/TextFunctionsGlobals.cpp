/*
 * Supplies the line break and the start-up texts, and splits a command line into words. The
 * splitter walks forward word by word until it has the bounds of the wanted one, then copies that
 * stretch while resolving its quotes. CommandLineWordText applies it to CommandLineText.
 */
#include "instructions/TextFunctions.h"
#include "runtime/Code.h"
#include "runtime/Operands.h"
#include "runtime/Startup.h"
#include "values/Text.h"

void NewLineValue(Text& out) { out.AssignChars("\r\n"); }
void CommandLineValue(Text& out) { out.Assign(CommandLineText); }
void ExePathValue(Text& out) { out.Assign(ExePathText); }

namespace {

inline bool IsSeparator(char c) { return static_cast<uint8_t>(c) >= 1 && static_cast<uint8_t>(c) <= 32; }

}  // namespace

void CommandLineWord(Text& out, const Text& commandLine, int32_t n) {
  out.SetEmpty();
  if (n < 0) return;
  const char* bytes = commandLine.block->bytes;
  const int32_t length = commandLine.block->length;
  int32_t at = 0, start = 0, end = 0;
  for (int32_t pass = 0; pass <= n; ++pass) {
    while (at < length && IsSeparator(bytes[at])) ++at;
    start = at;
    bool quoted = false;
    for (; at < length && bytes[at] != 0; ++at) {
      // A doubled quote toggles twice and so leaves the quoted state as it was.
      if (bytes[at] == '"') quoted = !quoted;
      else if (!quoted && IsSeparator(bytes[at])) break;
    }
    end = at;
    if (start == end) return;  // no word on this pass; a NUL ends the text too
  }
  // The word say""hi comes out as say"hi, and "a b" as a b without its quotes.
  for (int32_t k = start; k < end; ++k) {
    if (bytes[k] != '"') {
      out.AppendChar(bytes[k]);
    } else if (k + 1 < end && bytes[k + 1] == '"') {
      out.AppendChar('"');
      ++k;
    }
  }
}

void CommandLineWordText(Text& out) {
  int32_t n = EvalInt();
  CommandLineWord(out, CommandLineText, n);
}
