/*
 * Unit tests for Text, a value that points to a reference-counted block holding bytes, a length
 * and a sourceIndex. OwnedText and OutText drop their reference at scope end, while a plain Text
 * needs a Release by hand, which keeps the checked counts exact. Many tests walk a table of cases
 * and print the failing one. EmptyTextBlock and TextCodePage are shared by all tests, so counts on
 * the empty block are compared with a starting value, and a fixture puts the code page back.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "tests/unit/OutOfMemoryStop.h"
#include "runtime/Language.h"
#include "values/RefBlock.h"
#include "values/Text.h"

using namespace std::literals;

namespace {

// Uses the stored length instead of stopping at a NUL, so comparisons also cover the bytes behind
// an inner NUL.
std::string Bytes(const Text& text) { return std::string(text.block->bytes, text.block->length); }

// A text made from bytes (NULs kept), released at the end of its scope.
struct OwnedText : Text {
  // A plain literal converts to a view that ends at its first NUL, so cases with inner NULs pass a
  // std::string made with the s suffix.
  explicit OwnedText(std::string_view bytes) { InitChars(bytes.data(), static_cast<int32_t>(bytes.size())); }
  ~OwnedText() { Release(); }
};

// An out text that an operation constructs; released at the end of its scope.
struct OutText : Text {
  // Null marks a text that no operation has constructed yet, and the destructor then has nothing
  // to release.
  OutText() { block = nullptr; }
  ~OutText() {
    if (block) Release();
  }
};

// The block invariant: the byte after the last one is NUL.
void ExpectTerminated(const Text& text) { EXPECT_EQ(text.block->bytes[text.block->length], 0); }

}  // namespace

// ---- Sharing and copy-on-write ----

TEST(TextSharing, CopiesShareOneBlockAndAssignIsSafeOnItself) {
  // One block is followed through its owners: a alone is 1, a and b are 2, and with c it is 3.
  OwnedText a("abc");
  Text b;
  ShareValue(b, a);
  EXPECT_EQ(b.block, a.block);
  EXPECT_EQ(a.block->count, 2);

  // In both calls source and target already hold the same block, so the count must stay at 2.
  b.Assign(b);
  b.Assign(a);
  EXPECT_EQ(a.block->count, 2);

  // The assignment gives up the "xyz" block and takes a third reference on the block of a.
  OwnedText c("xyz");
  c.Assign(a);
  EXPECT_EQ(a.block->count, 3);
  c.Assign(b);  // already shared: nothing changes
  EXPECT_EQ(a.block->count, 3);
  // New content moves c to another block, which returns one reference and leaves a and b.
  c.AssignChars("new");
  EXPECT_EQ(a.block->count, 2);
  EXPECT_EQ(Bytes(c), "new");

  // With two owners, MakeUnique must copy: b gets a block of its own with equal bytes, and both
  // counts end at 1.
  b.MakeUnique();
  EXPECT_NE(b.block, a.block);
  EXPECT_EQ(a.block->count, 1);
  EXPECT_EQ(b.block->count, 1);
  EXPECT_EQ(Bytes(b), "abc");
  ExpectTerminated(b);
  b.Release();
}

TEST(TextSharing, EveryMutatorLeavesTheOtherOwnerUntouched) {
  // Each case changes b while a still shares its block. The change must land in a separate block,
  // so a keeps its bytes.
  struct Case { const char* name; std::function<void(Text&)> change; };
  const Case cases[] = {
      {"SetChar", [](Text& t) { t.SetChar(0, 'X'); }},
      {"SetLength", [](Text& t) { t.SetLength(2); }},
      {"CutAtNul", [](Text& t) { t.CutAtNul(); }},
      {"Append", [](Text& t) { t.Append(t); }},
      {"AppendChars", [](Text& t) { t.AppendChars("!"); }},
      {"AppendChar", [](Text& t) { t.AppendChar('!'); }},
      {"AppendBytes", [](Text& t) { t.AppendBytes("!?", 2); }},
      {"AppendWide", [](Text& t) { t.AppendWide(L"w", 1); }},
      {"Delete", [](Text& t) { t.Delete(1, 2); }},
      {"TrimLeft", [](Text& t) { t.TrimLeft(); }},
      {"TrimRight", [](Text& t) { t.TrimRight(); }},
      {"MakeUpper", [](Text& t) { t.MakeUpper(); }},
      {"MakeLower", [](Text& t) { t.MakeLower(); }},
      {"StripFileNameChars", [](Text& t) { t.StripFileNameChars(0); }},
      {"MakeNumberedName", [](Text& t) { t.MakeNumberedName(5); }},
  };
  // Chosen so that every mutator in the table has something to change: blanks at both ends, both
  // letter cases, the file name characters < and >, and an inner NUL. For example, SetLength(2)
  // leaves " a" and CutAtNul leaves " a<B>".
  const std::string original = " a<B>\0c 7 "s;
  for (const Case& c : cases) {
    OwnedText a(original);
    Text b;
    ShareValue(b, a);
    c.change(b);
    EXPECT_EQ(Bytes(a), original) << c.name;
    // The count was 2 before the change. A 1 on both sides shows that b left the shared block and
    // gave its reference back.
    EXPECT_EQ(a.block->count, 1) << c.name;
    EXPECT_EQ(b.block->count, 1) << c.name;
    EXPECT_NE(Bytes(b), original) << c.name;
    ExpectTerminated(b);
    b.Release();
  }
}

TEST(TextSharing, EmptyTextsShareTheEmptyBlock) {
  // Other holders may already be counted, so only the difference from this value is checked.
  int32_t before = EmptyTextBlock.count;
  OwnedText abc("abc");
  // Eight ways to get an empty result, each of which must take one reference on the common block.
  // InitChar(0) gives no one-byte text, a null pointer is empty even with length 5, and Mid at 3
  // starts at the end of "abc".
  Text made[8];
  made[0].InitEmpty();
  made[1].InitChar(0);
  made[2].InitChars("", 0);
  made[3].InitChars(nullptr, 5);
  made[4].InitWide(L"", -1);
  made[5].InitConcat(EmptyText, EmptyText);
  abc.Left(made[6], 0);
  abc.Mid(made[7], 3, 4);
  for (Text& t : made) {
    EXPECT_EQ(t.block, &EmptyTextBlock);
  }
  EXPECT_EQ(EmptyTextBlock.count, before + 8);
  for (Text& t : made) t.Release();
  // Eight releases must undo the eight references exactly.
  EXPECT_EQ(EmptyTextBlock.count, before);
}

TEST(TextSharing, MutatorsOnAnEmptyTextNeverWriteIntoTheEmptyBlock) {
  // A write into the common block would change every empty text at once, so its length,
  // sourceIndex and first byte are checked again after each mutator.
  struct Case { const char* name; std::function<void(Text&)> change; };
  const Case cases[] = {
      {"MakeUnique", [](Text& t) { t.MakeUnique(); }},
      {"SetChar", [](Text& t) { t.SetChar(0, 'x'); }},
      {"SetLength 0", [](Text& t) { t.SetLength(0); }},
      {"SetLength 3", [](Text& t) { t.SetLength(3); }},
      {"CutAtNul", [](Text& t) { t.CutAtNul(); }},
      {"Append empty", [](Text& t) { t.Append(EmptyText); }},
      {"Append itself", [](Text& t) { t.Append(t); }},
      {"AppendChars", [](Text& t) { t.AppendChars("xy"); }},
      {"AppendChar 0", [](Text& t) { t.AppendChar(0); }},
      {"AppendBytes", [](Text& t) { t.AppendBytes("xy", 2); }},
      {"AppendWide", [](Text& t) { t.AppendWide(L"xy", 2); }},
      {"Delete", [](Text& t) { t.Delete(0, 5); }},
      {"TrimLeft", [](Text& t) { t.TrimLeft(); }},
      {"TrimRight", [](Text& t) { t.TrimRight(); }},
      {"MakeUpper", [](Text& t) { t.MakeUpper(); }},
      {"MakeLower", [](Text& t) { t.MakeLower(); }},
      {"StripFileNameChars", [](Text& t) { t.StripFileNameChars(0); }},
      {"MakeNumberedName 1", [](Text& t) { t.MakeNumberedName(1); }},
      {"MakeNumberedName 3", [](Text& t) { t.MakeNumberedName(3); }},
  };
  int32_t before = EmptyTextBlock.count;
  for (const Case& c : cases) {
    Text t;
    t.InitEmpty();
    c.change(t);
    EXPECT_EQ(EmptyTextBlock.length, 0) << c.name;
    EXPECT_EQ(EmptyTextBlock.sourceIndex, -1) << c.name;
    EXPECT_EQ(EmptyTextBlock.bytes[0], 0) << c.name;
    // The result may also be one of two common blocks, whose counts include other holders.
    // MakeNumberedName(1), for example, yields the "#" block. Any other block must belong to t
    // alone.
    if (t.block != &EmptyTextBlock && t.block != NumberSignText.block) {
      EXPECT_EQ(t.block->count, 1) << c.name;
      ExpectTerminated(t);
    }
    t.Release();
    // Back to the starting count: the mutator neither kept a reference on the empty block nor
    // returned one too many.
    EXPECT_EQ(EmptyTextBlock.count, before) << c.name;
  }
}

TEST(TextSharing, SourceIndexSurvivesSharingAndNoOpsButNotChanges) {
  // With kept set, the call must leave the copy on the shared block with index 7. Otherwise the
  // copy moves to its own block with index -1. Trimming with nothing to trim and appending an
  // empty text still count as changes, while SetChar with byte 0 or at position 5 of the five-byte
  // text does not.
  struct Case { const char* name; std::function<void(Text&)> change; bool kept; };
  const Case cases[] = {
      {"share only", [](Text&) {}, true},
      {"Delete n 0", [](Text& t) { t.Delete(1, 0); }, true},
      {"Delete beyond end", [](Text& t) { t.Delete(99, 3); }, true},
      {"Delete negative n", [](Text& t) { t.Delete(1, -4); }, true},
      {"AppendBytes n 0", [](Text& t) { t.AppendBytes("x", 0); }, true},
      {"AppendWide n -1", [](Text& t) { t.AppendWide(L"x", -1); }, true},
      {"SetChar byte 0", [](Text& t) { t.SetChar(1, 0); }, true},
      {"SetChar outside", [](Text& t) { t.SetChar(5, 'x'); }, true},
      {"TrimLeft, nothing to trim", [](Text& t) { t.TrimLeft(); }, false},
      {"TrimRight, nothing to trim", [](Text& t) { t.TrimRight(); }, false},
      {"MakeUnique", [](Text& t) { t.MakeUnique(); }, false},
      {"Append empty", [](Text& t) { t.Append(EmptyText); }, false},
      {"SetChar", [](Text& t) { t.SetChar(0, 'Z'); }, false},
  };
  for (const Case& c : cases) {
    OwnedText loaded("ab cd");
    // Set by hand, because a freshly built block starts at -1.
    loaded.block->sourceIndex = 7;
    Text copy;
    ShareValue(copy, loaded);
    c.change(copy);
    EXPECT_EQ(loaded.block->sourceIndex, 7) << c.name;
    EXPECT_EQ(copy.block->sourceIndex, c.kept ? 7 : -1) << c.name;
    EXPECT_EQ(copy.block == loaded.block, c.kept) << c.name;
    copy.Release();
  }

  // A sole owner needs no copy, so MakeUnique keeps the same block, yet it still resets the index
  // to -1.
  OwnedText alone("ab");
  alone.block->sourceIndex = 3;
  TextBlock* block = alone.block;
  alone.MakeUnique();
  EXPECT_EQ(alone.block, block);
  EXPECT_EQ(alone.block->sourceIndex, -1);
}

// ---- Construction and appending ----


TEST(TextDeathTest, LengthsWhoseBlockOverflowsInt32StopOutOfMemory) {
  // GoogleTest runs suites whose names end in DeathTest before the others.
  struct Case { const char* name; std::function<void(Text&)> grow; };
  const Case cases[] = {
      {"SetLength", [](Text& t) { t.SetLength(INT32_MAX); }},
      {"SetLength of a shared block",
       [](Text& t) {
         // The second reference sends SetLength down the path that needs a new block instead of
         // growing the old one.
         Text other;
         ShareValue(other, t);
         t.SetLength(MaxTextLength + 1);
       }},
      {"AppendBytes", [](Text& t) { t.AppendBytes("x", INT32_MAX); }},
  };
  for (const Case& c : cases) {
    // The statement runs in a child process, which must end with exit code 253. In the AppendBytes
    // case the stop has to come before any copying, since "x" supplies far fewer bytes than the
    // length claims.
    EXPECT_EXIT(
        {
          WatchForOutOfMemoryBox();
          Text t;
          t.InitChars("ab", 2);
          c.grow(t);
        },
        testing::ExitedWithCode(253), "")
        << c.name;
  }
}

TEST(TextBuild, ConstructionsKeepEveryByteValue) {
  OwnedText ab("ab");
  // A zero byte is treated differently by the operations: InitCharConcat, InitConcatChar and
  // AppendChar store it as a real byte, while AssignChar(0) gives an empty text. A length of -1
  // reads up to the first NUL. In the "own bytes" case the source lies inside the block being
  // replaced, so it must be copied before that block goes away.
  struct Case { const char* name; std::function<void(Text&)> make; std::string expected; };
  const Case cases[] = {
      {"InitChars with NULs", [](Text& t) { t.InitChars("ab\0cd", 5); }, "ab\0cd"s},
      {"InitChars to NUL", [](Text& t) { t.InitChars("ab\0cd", -1); }, "ab"},
      {"InitChar", [](Text& t) { t.InitChar('\xFF'); }, "\xFF"},
      {"InitConcat", [&](Text& t) { t.InitConcat(ab, ab); }, "abab"},
      {"InitConcatChars", [&](Text& t) { t.InitConcatChars(ab, "cd"); }, "abcd"},
      {"InitConcatChars null", [&](Text& t) { t.InitConcatChars(ab, nullptr); }, "ab"},
      {"InitCharConcat 0", [&](Text& t) { t.InitCharConcat(0, ab); }, "\0ab"s},
      {"InitConcatChar 0", [&](Text& t) { t.InitConcatChar(ab, 0); }, "ab\0"s},
      {"AssignChars", [](Text& t) { t.InitChars("x", 1); t.AssignChars("hello"); }, "hello"},
      {"AssignChars null", [](Text& t) { t.InitChars("x", 1); t.AssignChars(nullptr); }, ""},
      {"AssignChars own bytes", [](Text& t) { t.InitChars("xyz", 3); t.AssignChars(t.block->bytes + 1); }, "yz"},
      {"AssignChar", [](Text& t) { t.InitChars("x", 1); t.AssignChar('q'); }, "q"},
      {"AssignChar 0", [](Text& t) { t.InitChars("x", 1); t.AssignChar(0); }, ""},
      {"AppendChar 0", [](Text& t) { t.InitChars("a", 1); t.AppendChar(0); }, "a\0"s},
      {"AppendChars null", [](Text& t) { t.InitChars("a", 1); t.AppendChars(nullptr); }, "a"},
      {"AppendBytes negative", [](Text& t) { t.InitChars("a", 1); t.AppendBytes("xy", -2); }, "a"},
      {"AppendBytes with NUL", [](Text& t) { t.InitChars("a", 1); t.AppendBytes("\0x", 2); }, "a\0x"s},
  };
  for (const Case& c : cases) {
    // Starts without a block, so the cases that assign or append first call InitChars.
    OutText t;
    c.make(t);
    EXPECT_EQ(Bytes(t), c.expected) << c.name;
    EXPECT_EQ(t.block->sourceIndex, -1) << c.name;
    ExpectTerminated(t);
  }
  // All results are released by now, so a count of 1 shows that the joins left no reference on ab.
  EXPECT_EQ(ab.block->count, 1);
}

TEST(TextBuild, AppendingATextToItselfDoublesIt) {
  // Long enough that growing moves the block.
  std::string bytes(100, 'x');
  // The distinct tail makes a misplaced copy visible. The text is 103 bytes long and must become
  // 206.
  bytes += "end";
  OwnedText t(bytes);
  t.Append(t);
  EXPECT_EQ(Bytes(t), bytes + bytes);

  // Here source and target are two texts on one block. Appending must split t off, giving it 412
  // bytes while shared keeps its 206.
  Text shared;
  ShareValue(shared, t);
  t.Append(shared);
  EXPECT_EQ(Bytes(t), bytes + bytes + bytes + bytes);
  EXPECT_EQ(Bytes(shared), bytes + bytes);
  shared.Release();

  OwnedText small("abc");
  // The source is the tail "bc" of the same text, and its end is the terminator that the append
  // overwrites. Its length must therefore be known before the copy starts.
  small.AppendChars(small.block->bytes + 1);
  EXPECT_EQ(Bytes(small), "abcbc");
  ExpectTerminated(small);
}

TEST(TextBuild, AppendingByteByByteBuildsTheText) {
  Text t;
  t.InitEmpty();
  std::string expected;
  for (int i = 0; i < 10000; ++i) {
    // Multiplying by 7 steps through all 256 byte values, NUL included, and the first append
    // already adds a NUL to the empty text.
    char c = static_cast<char>(i * 7);
    t.AppendChar(c);
    expected += c;
  }
  EXPECT_EQ(Bytes(t), expected);
  ExpectTerminated(t);
  t.Release();
}

// ---- Access ----

TEST(TextAccess, PositionsOutsideTheTextReadZeroAndWriteNothing) {
  OwnedText t("abc");
  // Position 3 is the terminator, just past the text. The two extremes would expose arithmetic on
  // the position that overflows.
  const int32_t outside[] = {-1, 3, INT32_MIN, INT32_MAX};
  for (int32_t p : outside) EXPECT_EQ(t.GetChar(p), 0) << p;
  EXPECT_EQ(t.GetChar(2), 'c');
  EXPECT_EQ(t.LastChar(), 'c');
  EXPECT_EQ(EmptyText.LastChar(), 0);

  for (int32_t p : outside) t.SetChar(p, 'x');
  // Byte 0 is refused even inside the text, so SetChar cannot plant an inner NUL.
  t.SetChar(1, 0);
  EXPECT_EQ(Bytes(t), "abc");
  t.SetChar(1, 'B');
  EXPECT_EQ(Bytes(t), "aBc");
}

TEST(TextAccess, SetLengthCopyBytesAndCutAtNul) {
  OwnedText t("abcdef");
  // A negative length counts as 0.
  t.SetLength(-5);
  EXPECT_EQ(t.block->length, 0);
  ExpectTerminated(t);

  t.AssignChars("abc");
  // Growing keeps the first three bytes. The other 297 are not checked, only the terminator behind
  // them.
  t.SetLength(300);
  EXPECT_EQ(t.block->length, 300);
  EXPECT_EQ(std::string(t.block->bytes, 3), "abc");
  ExpectTerminated(t);

  char buffer[8];
  // The filler shows where copying ends: three bytes are written, the inner NUL among them, and
  // the '#' at index 3 survives because no terminator is added.
  std::memset(buffer, '#', sizeof buffer);
  OwnedText inner("a\0b"s);
  EXPECT_EQ(inner.CopyBytesTo(buffer), 3);
  EXPECT_EQ(std::string(buffer, 4), "a\0b#"s);

  Text built;
  built.InitChars("ab\0cd", 5);
  built.CutAtNul();
  EXPECT_EQ(Bytes(built), "ab");
  // Without an inner NUL the second cut changes nothing.
  built.CutAtNul();
  EXPECT_EQ(Bytes(built), "ab");
  built.Release();
}

// ---- Substrings and deletion ----

TEST(TextSubstrings, LeftRightMidClampWithoutOverflow) {
  OwnedText t("abcdef");
  // Field p is used by Mid only. A negative start moves to 0 without shortening n, so (-3, 2)
  // gives "ab". The count is limited to what remains, and p + n must not overflow when both are
  // INT32_MAX.
  struct Case { char op; int32_t p, n; const char* expected; };
  const Case cases[] = {
      {'M', 4, 10, "ef"},         {'M', -3, 2, "ab"},         {'M', 2, INT32_MAX, "cdef"},
      {'M', INT32_MAX, INT32_MAX, ""}, {'M', INT32_MIN, 3, "abc"}, {'M', 1, -1, ""},
      {'M', 6, 1, ""},            {'M', 0, 6, "abcdef"},
      {'L', 0, -1, ""},           {'L', 0, 2, "ab"},          {'L', 0, INT32_MAX, "abcdef"},
      {'R', 0, 2, "ef"},          {'R', 0, -1, ""},           {'R', 0, INT32_MAX, "abcdef"},
  };
  for (const Case& c : cases) {
    OutText out;
    if (c.op == 'M') t.Mid(out, c.p, c.n);
    if (c.op == 'L') t.Left(out, c.n);
    if (c.op == 'R') t.Right(out, c.n);
    EXPECT_EQ(Bytes(out), c.expected) << c.op << " " << c.p << " " << c.n;
    ExpectTerminated(out);
  }
  EXPECT_EQ(t.block->count, 1);
}

TEST(TextSubstrings, DeleteClamps) {
  // A negative start becomes 0 and n stays whole: (-3, 2) removes "ab" and leaves "cdef". A start
  // past the end or a negative n removes nothing.
  struct Case { int32_t p, n; const char* expected; };
  const Case cases[] = {
      {1, 2, "adef"},      {4, 10, "abcd"},        {-3, 2, "cdef"},   {2, INT32_MAX, "ab"},
      {INT32_MAX, 5, "abcdef"}, {0, -1, "abcdef"}, {INT32_MIN, INT32_MAX, ""}, {5, 1, "abcde"},
  };
  for (const Case& c : cases) {
    OwnedText t("abcdef");
    t.Delete(c.p, c.n);
    EXPECT_EQ(Bytes(t), c.expected) << c.p << " " << c.n;
    ExpectTerminated(t);
  }
}

// ---- Lines ----

TEST(TextLines, CountLines) {
  // Only the pair \r\n separates lines, and text after the last pair counts as one more. So
  // "a\r\n" is 1 and "a\r\nb" is 2, while a lone \r or \n belongs to its line.
  struct Case { std::string text; int32_t lines; };
  const Case cases[] = {
      {"", 0},        {"x", 1},        {"a\r\nb", 2},   {"a\r\n", 1},   {"\r\n", 1},
      {"\r", 1},      {"\n\r", 1},     {"a\rb\nc", 1},  {"a\r\n\r\n", 2},
      {"a\r\nb\0\r\nc"s, 2},  // pairs are counted up to the first NUL
  };
  for (const Case& c : cases) {
    OwnedText t(c.text);
    EXPECT_EQ(t.CountLines(), c.lines) << c.text;
  }
}

TEST(TextLines, GetLine) {
  struct Case { const char* text; int32_t line; const char* expected; };
  const Case cases[] = {
      {"a\r\nb", 0, "a"},  {"a\r\nb", 1, "b"},     {"a\r\nb", 2, ""},      {"a\r\nb", -5, "a"},
      {"a\r\n", 1, ""},    {"x\r\n\r\ny", 1, ""},  {"x\r\n\r\ny", 2, "y"}, {"a\rb\nc", 0, "a\rb\nc"},
      {"abc", INT32_MAX, ""}, {"", 0, ""},
  };
  for (const Case& c : cases) {
    OwnedText t(c.text);
    OutText out;
    t.GetLine(out, c.line);
    EXPECT_EQ(Bytes(out), c.expected) << c.text << " line " << c.line;
  }
}

TEST(TextLines, GetBlockBetweenCorners) {
  // Each corner is a line and a column, and the two may come in either order. In "abc\r\ndef" the
  // corners (0,1) and (1,2) are offsets 1 and 7, which gives "bc\r\nde". Column -1 or one too
  // large means the end of the line, line -1 means the last line, and a line past the last means
  // the end of the text.
  struct Case { int32_t l1, c1, l2, c2; const char* expected; };
  const Case cases[] = {
      {0, 1, 1, 2, "bc\r\nde"},     {1, 2, 0, 1, "bc\r\nde"},    {1, -1, 0, 1, "bc\r\ndef"},
      {0, 1, 0, 1, ""},             {0, 0, -1, -1, "abc\r\ndef"}, {1, 0, 1, -1, "def"},
      {0, 5, 0, 10, ""},            {0, 2, 0, 99, "c"},           {0, 0, 9, 0, "abc\r\ndef"},
      {5, 0, 0, 0, "abc\r\ndef"},   {1, 1, 1, 2, "e"},            {-1, -1, -1, -1, ""},
  };
  OwnedText t("abc\r\ndef");
  for (const Case& c : cases) {
    OutText out;
    t.GetBlock(out, c.l1, c.c1, c.l2, c.c2);
    EXPECT_EQ(Bytes(out), c.expected) << c.l1 << "," << c.c1 << " " << c.l2 << "," << c.c2;
  }
  // Equal corners must yield the common empty block, not a new block of length 0.
  OutText same;
  t.GetBlock(same, 0, 1, 0, 1);
  EXPECT_EQ(same.block, EmptyText.block);
}

// ---- In-place changes ----

TEST(TextChanges, Trimming) {
  // The two directions treat NUL differently. Trimming on the left stops at it, so "\0 x" stays
  // whole, while trimming on the right removes it along with blanks and \x01. Byte \x80 must stay,
  // although it is negative as a signed char.
  struct Case { bool left; std::string text, expected; };
  const Case cases[] = {
      {true, " \t\x01" "abc ", "abc "},     {true, "\0 x"s, "\0 x"s},  {true, "   ", ""},
      {true, "\x80x", "\x80x"},             {false, " abc \0\x01 "s, " abc"}, {false, "\t \0"s, ""},
  };
  for (const Case& c : cases) {
    OwnedText t(c.text);
    if (c.left) t.TrimLeft(); else t.TrimRight();
    EXPECT_EQ(Bytes(t), c.expected) << (c.left ? "left " : "right ") << c.text;
    ExpectTerminated(t);
  }
}

TEST(TextChanges, StripFileNameCharsMovesTheCursor) {
  // The cursor moves back by the number of characters removed before it. In "a<b>c" with cursor 3
  // only '<' lies before it, so it becomes 2. It is not limited to the text length: 20 becomes 19
  // after one removal. The backslash and colon of a path stay.
  struct Case { std::string text; int32_t cursor; const char* expected; int32_t newCursor; };
  const Case cases[] = {
      {"a<b>c", 3, "abc", 2},
      {"C:\\dir\\f?.txt", 20, "C:\\dir\\f.txt", 19},
      {"\"x*/|\x01y\0"s, 0, "xy", 0},
      {"\"x*/|\x01y\0"s, 8, "xy", 2},
      {"ab", 5, "ab", 5},
  };
  for (const Case& c : cases) {
    OwnedText t(c.text);
    EXPECT_EQ(t.StripFileNameChars(c.cursor), c.newCursor) << c.text;
    EXPECT_EQ(Bytes(t), c.expected) << c.text;
  }
}

TEST(TextChanges, MakeNumberedName) {
  // A trailing number and the blanks before it are dropped, then a space and the new number are
  // added: "Bob\t 12" with 10 gives "Bob 10". Numbers below 2 are not written. If no name is left,
  // '#' takes its place, so "42" with 2 gives "# 2".
  struct Case { const char* name; int32_t number; const char* expected; };
  const Case cases[] = {
      {"Player 2", 3, "Player 3"}, {"  ", 1, "#"},        {"42", 2, "# 2"},
      {"Bob", 1, "Bob"},           {"Bob\t 12", 10, "Bob 10"}, {"x", INT32_MAX, "x 2147483647"},
      {"", -7, "#"},
  };
  for (const Case& c : cases) {
    OwnedText t(c.name);
    t.MakeNumberedName(c.number);
    EXPECT_EQ(Bytes(t), c.expected) << c.name << " " << c.number;
  }
  OwnedText blank(" ");
  blank.MakeNumberedName(0);
  // A bare "#" shares the block of NumberSignText instead of building a new one.
  EXPECT_EQ(blank.block, NumberSignText.block);
}

TEST(TextChanges, CaseFollowsTheWindowsTablesOf1252) {
  // The expected bytes hold for code page 1252 only, so the test is skipped on systems with
  // another ANSI page.
  if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << GetACP();
  OwnedText t("abc\xE9\x9A\xFF-z\0q"s);
  t.MakeUpper();
  // Conversion ends at the first NUL, which is why q stays lower case.
  EXPECT_EQ(Bytes(t), "ABC\xC9\x8A\x9F-Z\0q"s);
  t.MakeLower();
  EXPECT_EQ(Bytes(t), "abc\xE9\x9A\xFF-z\0q"s);
}

// ---- Search and comparison ----

TEST(TextSearch, FindWithInnerNuls) {
  // Kind c is FindChar, l is FindLastChar and f is Find. FindChar stops at the first NUL, while
  // FindLastChar covers the whole length, so only the latter finds the b in "a\0b". A Find match
  // may begin at the first NUL but not behind it: "\0b" is found at 1, "b" is not found.
  struct Case { std::string text; char kind; std::string pattern; int32_t expected; };
  const Case cases[] = {
      {"a\0b"s, 'c', "b", -1},     {"a\0b"s, 'l', "b", 2},      {"a\0b"s, 'f', "\0b"s, 1},
      {"a\0b"s, 'c', "\0"s, -1},   {"a\0b"s, 'l', "\0"s, 1},    {"a\0b"s, 'f', "", 0},
      {"a\0b"s, 'f', "b", -1},     {"a\0b"s, 'f', "a", 0},      {"abcabc", 'f', "ca", 2},
      {"abcabc", 'f', "bc", 1},    {"abcabc", 'f', "abcabcd", -1}, {"abcabc", 'f', "bcx", -1},
      {"abcabc", 'l', "c", 5},     {"abcabc", 'c', "z", -1},    {"", 'f', "", 0},
  };
  for (const Case& c : cases) {
    OwnedText t(c.text);
    OwnedText pattern(c.pattern);
    int32_t found = c.kind == 'f' ? t.Find(pattern)
                    : c.kind == 'c' ? t.FindChar(c.pattern[0])
                                    : t.FindLastChar(c.pattern[0]);
    EXPECT_EQ(found, c.expected) << c.kind << " in " << c.text.size() << " bytes: " << c.pattern;
  }
}

TEST(TextSearch, EqualityIsByteExact) {
  OwnedText a("a\0b"s), same("a\0b"s), other("a\0c"s), shorter("a");
  EXPECT_TRUE(a.Equals(same));
  EXPECT_FALSE(a.Equals(other));
  EXPECT_TRUE(a.NotEquals(shorter));
  // The text is compared at its full length, so "a\0b" differs from "a" although a C string
  // comparison would call them equal.
  EXPECT_FALSE(a.EqualsChars("a"));
  EXPECT_TRUE(shorter.EqualsChars("a"));
  EXPECT_FALSE(shorter.EqualsChars("A"));
  EXPECT_TRUE(EmptyText.EqualsChars(nullptr));
  EXPECT_TRUE(EmptyText.EqualsChars(""));
  EXPECT_TRUE(shorter.IsChar('a'));
  EXPECT_FALSE(a.IsChar('a'));
  // IsChar needs exactly one byte in the text; the terminator of an empty text does not count.
  EXPECT_FALSE(EmptyText.IsChar(0));
}

TEST(TextSearch, LessOrEqualFollowsTheUserCollation) {
  // Byte order would fail here: 'a' is 0x61 and 'B' is 0x42, yet "a" must come before "B".
  struct Case { const char* a; const char* b; bool lessOrEqual; };
  const Case cases[] = {
      {"a", "B", true}, {"B", "a", false}, {"a", "a", true}, {"", "a", true},
      {"b", "A", false}, {"abc", "abd", true}, {"abd", "abc", false},
  };
  for (const Case& c : cases) {
    OwnedText a(c.a), b(c.b);
    EXPECT_EQ(a.LessOrEqual(b), c.lessOrEqual) << c.a << " <= " << c.b;
  }
}

// ---- Code pages ----

class TextCodePages : public testing::Test {
 protected:
  // TextCodePage is global, and TearDown also runs after a failed assertion, so a changed page
  // cannot leak into later tests.
  void SetUp() override { saved = TextCodePage; }
  void TearDown() override { TextCodePage = saved; }
  int32_t saved = 0;
};

TEST_F(TextCodePages, BytesAndUtf16RoundTripThroughTheCurrentPage) {
  // The same byte means different characters on different pages: \xE8 is U+010D on 1250 and U+00E8
  // on 1252. A conversion that ignores TextCodePage would fail one of the cases.
  struct Case { int32_t codePage; std::string bytes; std::wstring units; };
  const Case cases[] = {
      {1250, "\x9A\x8A\xE8\xF8", L"\u0161\u0160\u010D\u0159"},
      {1252, "\x80\xE9\xE8\x9A", L"\u20AC\u00E9\u00E8\u0161"},
      {1252, "a\0b"s, L"a\0b"s},
  };
  for (const Case& c : cases) {
    TextCodePage = c.codePage;
    OwnedText t(c.bytes);
    wchar_t wide[16];
    int32_t count = t.ToWide(wide);
    // The string is built from the returned count, so a zero unit inside the text is compared too.
    EXPECT_EQ(std::wstring(wide, count), c.units) << c.codePage;

    OutText back;
    back.InitWide(c.units.data(), static_cast<int32_t>(c.units.size()));
    EXPECT_EQ(Bytes(back), c.bytes) << c.codePage;
    ExpectTerminated(back);
  }
}

TEST_F(TextCodePages, WideInputToItsFirstZeroAndAppended) {
  TextCodePage = 1250;
  OutText t;
  t.InitWide(L"\u0161ab", -1);
  EXPECT_EQ(Bytes(t), "\x9A" "ab");
  // With an explicit count the zero unit is data, so three units add three bytes. The -1 above
  // reads to the first zero instead.
  t.AppendWide(L"\u010D\0x", 3);
  EXPECT_EQ(Bytes(t), "\x9A" "ab\xE8\0x"s);
  OutText none;
  // A null source gives the empty text even though the count says 4.
  none.InitWide(nullptr, 4);
  EXPECT_EQ(none.block, &EmptyTextBlock);
}

TEST_F(TextCodePages, MultiBytePagesKeepTheWholeConversion) {
  // Code-page command values are not limited to single-byte pages.
  TextCodePage = CP_UTF8;
  OutText t;
  // Three units become six bytes here, 2 + 3 + 1, so room for one byte per unit would not be
  // enough.
  t.InitWide(L"\u0161\u20ACx", 3);
  EXPECT_EQ(Bytes(t), "\xC5\xA1\xE2\x82\xAC" "x");
  ExpectTerminated(t);
  wchar_t wide[8];
  // ToWide fills the buffer while the arguments are evaluated, before the string constructor reads
  // it.
  EXPECT_EQ(std::wstring(wide, t.ToWide(wide)), L"\u0161\u20ACx");
}

// ---- Platform texts ----

TEST(TextPlatform, WindowAndDialogItemTexts) {
  HWND parent = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(parent, nullptr);
  // For a child window the menu argument carries the control id, here 7, by which the dialog item
  // calls find it.
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 50, 20, parent, reinterpret_cast<HMENU>(7),
                              GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(edit, nullptr);

  // Long enough to show that neither direction cuts the text at a few hundred bytes.
  std::string longText(1000, 'w');
  OwnedText source(longText);
  source.ApplyToWindow(parent);
  OwnedText read("old");
  read.AssignWindowText(parent);
  EXPECT_EQ(Bytes(read), longText);
  ExpectTerminated(read);

  OwnedText item("item \xE9");
  item.ApplyToDialogItem(parent, 7);
  item.ApplyToDialogItem(parent, 8);  // no such item: nothing
  OwnedText got("old");
  got.AssignDialogItemText(parent, 7);
  EXPECT_EQ(Bytes(got), "item \xE9");
  // A missing item empties the text instead of leaving "old" in place.
  got.AssignDialogItemText(parent, 8);
  EXPECT_EQ(got.block, &EmptyTextBlock);

  EmptyText.ApplyToWindow(parent);
  read.AssignWindowText(parent);
  EXPECT_EQ(read.block, &EmptyTextBlock);
  // Destroying the parent also destroys its edit control.
  DestroyWindow(parent);
}

TEST(TextPlatform, CurrentDirectory) {
  // The current directory belongs to the whole process, so it is saved here and restored before
  // any result is checked.
  char saved[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, saved);
  char windows[MAX_PATH];
  UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
  ASSERT_TRUE(SetCurrentDirectoryA(windows));
  OwnedText t("old");
  t.AssignCurrentDirectory();
  SetCurrentDirectoryA(saved);
  EXPECT_EQ(t.block->length, static_cast<int32_t>(length));
  // Windows paths ignore case, and the two calls may spell the same folder differently.
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, t.block->bytes, t.block->length, windows,
                           static_cast<int>(length)),
            CSTR_EQUAL)
      << Bytes(t);
}

TEST(TextPlatform, MakeTempFileNameCreatesAnEmptyKalFile) {
  char folder[MAX_PATH];
  DWORD folderLength = GetTempPathA(MAX_PATH, folder);
  OwnedText first("old"), second("old");
  // Both names are made before either file is deleted, so the final comparison cannot be upset by
  // a name that became free again.
  first.MakeTempFileName();
  second.MakeTempFileName();
  const Text* names[] = {&first, &second};
  for (const Text* t : names) {
    std::string name = Bytes(*t);
    // Seven is the prefix "KAL" plus ".tmp", and at least one character must stand between them.
    // This also keeps the substr calls below in range.
    ASSERT_GT(name.size(), folderLength + 7) << name;
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, name.data(), folderLength, folder,
                             folderLength),
              CSTR_EQUAL)
        << name;
    EXPECT_EQ(name.substr(folderLength, 3), "KAL") << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;
    WIN32_FILE_ATTRIBUTE_DATA data;
    // Success proves that the call has created the file, not just a name for it.
    ASSERT_TRUE(GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data)) << name;
    EXPECT_EQ(data.nFileSizeLow, 0u);
    // The test has to remove the file itself, since releasing the text frees only the name.
    DeleteFileA(name.c_str());
  }
  EXPECT_NE(Bytes(first), Bytes(second));
}
