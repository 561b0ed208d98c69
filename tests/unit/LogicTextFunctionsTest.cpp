/*
 * Runs the logic and text instructions on small programs built in memory and compares the result
 * and, for most functions with several operands, how many of them were evaluated. A test fills a
 * value table where needed, emits a function and its operands into the shared CodeArray, and calls
 * RunLogicCode or RunTextCode. The counted operands take their value through param1 when they run
 * and add to OperandRuns, which shows where a function stopped. CodeArray, ExecPointer, the tables
 * and the counter are globals, so a new program starts with TruncateCode(0) and a run resets the
 * counter.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "instructions/LogicFunctions.h"
#include "instructions/TextFunctions.h"
#include "runtime/Code.h"
#include "values/Icon.h"
#include "values/Text.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// Operands that count their runs: param1 indexes the value tables.
int32_t OperandRuns;
// The tables are read when the code runs, not when it is emitted, so they must be filled before
// the run, and param1 has to stay below the table's size.
std::vector<double> NumberValues;
std::vector<std::string> TextValues;
std::vector<Icon*> IconValues;

double CountedNumber() {
  ++OperandRuns;
  return NumberValues[CurrentParam1()];
}
// Here param1 is the value itself and not an index, which lets a test pass bytes other than 0 and
// 1.
uint8_t CountedLogic() {
  ++OperandRuns;
  return static_cast<uint8_t>(CurrentParam1());
}
void CountedText(Text& out) {
  ++OperandRuns;
  const std::string& s = TextValues[CurrentParam1()];
  // out already holds a text on entry, which is given up before InitChars sets the new one. The
  // explicit length below keeps an inner NUL as part of the text.
  out.Release();
  out.InitChars(s.data(), static_cast<int32_t>(s.size()));
}
void CountedIcon(Icon& out) {
  ++OperandRuns;
  // Assign takes a reference to the same block instead of copying pixels; the comparison by block
  // depends on that.
  out.Assign(*IconValues[CurrentParam1()]);
}

using Emitter = std::function<void()>;

// [f, param1 = operands - 1][operand]...; each operand's first item skips to the end, as the
// compiler lays out a list.
void EmitList(Instruction f, const std::vector<Emitter>& operands) {
  TruncateCode(0);
  EmitInstruction(f, static_cast<int32_t>(operands.size()) - 1, -1);
  // The distance to the end is unknown until the last operand is emitted, so the starts are noted
  // first and the skips filled in afterwards.
  std::vector<int32_t> starts;
  for (const Emitter& operand : operands) {
    starts.push_back(CodeArray.count);
    operand();
  }
  // A skip counts from its own item. Operands of one, two and one items start at 1, 2 and 4 in a
  // code of 5 items, which gives skips of 4, 3 and 1.
  for (int32_t start : starts) CodeArray.items[start].skip = CodeArray.count - start;
}

// Runs the code as one logic value; checks that it ended past every item.
uint8_t RunLogicCode() {
  OperandRuns = 0;
  ExecPointer = CodeArray.items;
  uint8_t result = RunLogic();
  // Fails when a function stopped early without jumping over its remaining operands, even if its
  // result is right.
  EXPECT_EQ(ExecPointer, CodeArray.items + CodeArray.count);
  return result;
}

std::string RunTextCode() {
  OperandRuns = 0;
  ExecPointer = CodeArray.items;
  Text out;
  // Operands such as CountedText release what out holds before they set it, so out must be a valid
  // text before the run.
  out.InitEmpty();
  RunText(out);
  EXPECT_EQ(ExecPointer, CodeArray.items + CodeArray.count);
  // Copied by length, so inner NULs survive, and before the release, while the block is still
  // held.
  std::string result(out.block->bytes, out.block->length);
  out.Release();
  return result;
}

struct NumberCase {
  const char* what;
  Instruction f;
  std::vector<double> operands;
  uint8_t expected;
  int32_t runs;  // operands evaluated
};

TEST(LogicFunctions, NumberComparisonsStopAtTheFirstFailure) {
  // An f in a label marks an operand that must not be evaluated. DifferentNumbers compares
  // neighbours: 1, 2, 1 is true although the first and last are equal. EqualNumbers on 1, 1, 2, 1
  // fails at the third operand, hence 3 runs. 1.0 + 0x1p-60 rounds to 1.0 as a double, so it is
  // not greater than 1.0.
  const NumberCase cases[] = {
      {"2 = 2 = 2", EqualNumbers, {2, 2, 2}, 1, 3},
      {"2 = 3 = f", EqualNumbers, {2, 3, 2}, 0, 2},
      {"= compares with the first", EqualNumbers, {1, 1, 2, 1}, 0, 3},
      {"1 <> 2 <> 1", DifferentNumbers, {1, 2, 1}, 1, 3},
      {"1 <> 1 <> f", DifferentNumbers, {1, 1, 2}, 0, 2},
      {"3 >= 3 >= 1", DescendingOrEqualNumbers, {3, 3, 1}, 1, 3},
      {"3 > 3 > f", DescendingNumbers, {3, 3, 1}, 0, 2},
      {"3 > 2 > 1", DescendingNumbers, {3, 2, 1}, 1, 3},
      {"1 <= 1 <= 2", AscendingOrEqualNumbers, {1, 1, 2}, 1, 3},
      {"1 < 2 < 2 < f", AscendingNumbers, {1, 2, 2, 9}, 0, 3},
      {"-inf < inf", AscendingNumbers, {-Inf, Inf}, 1, 2},
      {"1 + 2^-60 > 1 as doubles", DescendingNumbers, {1.0 + 0x1p-60, 1.0}, 0, 2},
      // NaN: every ordered comparison and = false, <> true.
      {"NaN = NaN", EqualNumbers, {NaN, NaN}, 0, 2},
      {"1 = NaN = f", EqualNumbers, {1, NaN, 1}, 0, 2},
      {"NaN <> NaN <> 1", DifferentNumbers, {NaN, NaN, 1}, 1, 3},
      {"NaN >= NaN", DescendingOrEqualNumbers, {NaN, NaN}, 0, 2},
      {"NaN <= 1", AscendingOrEqualNumbers, {NaN, 1}, 0, 2},
      {"1 < NaN", AscendingNumbers, {1, NaN}, 0, 2},
      {"NaN > 1", DescendingNumbers, {NaN, 1}, 0, 2},
      // One operand: against 0.
      {"= 0", NumberIsZero, {0}, 1, 1},
      {"= -0", NumberIsZero, {-0.0}, 1, 1},
      {"<> 0", NumberIsNotZero, {0}, 0, 1},
      {">= 0", NumberIsNotNegative, {0}, 1, 1},
      {"<= 1", NumberIsNotPositive, {1}, 0, 1},
      {"> 0", NumberIsPositive, {0}, 0, 1},
      {"< -1", NumberIsNegative, {-1}, 1, 1},
      {"= NaN", NumberIsZero, {NaN}, 0, 1},
      {"<> NaN", NumberIsNotZero, {NaN}, 1, 1},
      {">= NaN", NumberIsNotNegative, {NaN}, 0, 1},
      {"<= NaN", NumberIsNotPositive, {NaN}, 0, 1},
      {"> NaN", NumberIsPositive, {NaN}, 0, 1},
      {"< NaN", NumberIsNegative, {NaN}, 0, 1},
  };
  for (const NumberCase& c : cases) {
    NumberValues = c.operands;
    std::vector<Emitter> operands;
    // k is captured by value, because the lambdas run after the loop has ended.
    for (size_t k = 0; k < c.operands.size(); ++k)
      operands.push_back([k] { EmitInstruction(CountedNumber, static_cast<int32_t>(k), -1); });
    // The functions that compare with 0 are laid out as function and operand alone, without the
    // list's skip.
    if (c.operands.size() == 1) {
      TruncateCode(0);
      EmitInstruction(c.f, 0, -1);
      operands[0]();
    } else {
      EmitList(c.f, operands);
    }
    EXPECT_EQ(RunLogicCode(), c.expected) << c.what;
    EXPECT_EQ(OperandRuns, c.runs) << c.what;
  }
}

// A logic operand of two items: not, then a counted constant.
Emitter Negated(uint8_t value) {
  // value is captured by copy, since the lambda runs after this function has returned. NotLogic is
  // not counted, so the pair adds 1 to OperandRuns; Negated(0) yields 1.
  return [value] {
    EmitInstruction(NotLogic, 0, -1);
    EmitInstruction(CountedLogic, value, -1);
  };
}
Emitter Plain(uint8_t value) {
  return [value] { EmitInstruction(CountedLogic, value, -1); };
}

struct ConnectiveCase {
  const char* what;
  Instruction f;
  std::vector<Emitter> operands;
  uint8_t expected;
  int32_t runs;
};

TEST(LogicFunctions, ConnectivesSkipTheRestOnceDecided) {
  // Once decided, and/or must skip the rest even where an operand spans two items: false, true,
  // Negated(0) fills 5 items, and the run has to end behind them after evaluating one operand. Xor
  // cannot be decided early, so three trues need three runs and give 1.
  const ConnectiveCase cases[] = {
      {"true and true", AndLogic, {Plain(1), Plain(1)}, 1, 2},
      {"false and g and g", AndLogic, {Plain(0), Plain(1), Negated(0)}, 0, 1},
      {"true and not true and g", AndLogic, {Plain(1), Negated(1), Plain(1)}, 0, 2},
      {"true or g", OrLogic, {Plain(1), Negated(1)}, 1, 1},
      {"false or not true or true", OrLogic, {Plain(0), Negated(1), Plain(1)}, 1, 3},
      {"false or false", OrLogic, {Plain(0), Plain(0)}, 0, 2},
      {"xor of three trues", XorLogic, {Plain(1), Plain(1), Plain(1)}, 1, 3},
      {"xor of two trues", XorLogic, {Plain(1), Negated(0)}, 0, 2},
  };
  for (const ConnectiveCase& c : cases) {
    EmitList(c.f, c.operands);
    EXPECT_EQ(RunLogicCode(), c.expected) << c.what;
    EXPECT_EQ(OperandRuns, c.runs) << c.what;
  }
  TruncateCode(0);
  EmitInstruction(NotLogic, 0, -1);
  EmitInstruction(CountedLogic, 3, -1);  // not flips bit 0 only
  // 3 is binary 11; with bit 0 flipped it becomes 10, which is 2.
  EXPECT_EQ(RunLogicCode(), 2);
}

struct TextCompareCase {
  const char* what;
  Instruction f;
  std::vector<std::string> texts;
  uint8_t expected;
  int32_t runs;
};

TEST(LogicFunctions, TextComparisons) {
  // EqualTexts needs the same bytes and the same length. DescendingTexts goes by linguistic order:
  // B is 0x42 and a is 0x61, yet B comes after a, and \xE9 is above f as a byte yet sorts before
  // it. It compares neighbours, so a, B, A fails at the second operand and A is not evaluated.
  const TextCompareCase cases[] = {
      {"empty", TextIsEmpty, {""}, 1, 1},
      {"not empty", TextIsNotEmpty, {""}, 0, 1},
      {"same bytes", EqualTexts, {"ab", "ab", "ab"}, 1, 3},
      {"letter case differs", EqualTexts, {"ab", "AB", "ab"}, 0, 2},
      {"inner NUL counts", EqualTexts, {std::string("a\0b", 3), std::string("a\0c", 3)}, 0, 2},
      {"prefix", EqualTexts, {"ab", "abc"}, 0, 2},
      // Linguistic order where byte order says the opposite.
      {"B after a", DescendingTexts, {"B", "a"}, 1, 2},
      {"a not after B", DescendingTexts, {"a", "B", "A"}, 0, 2},
      {"Z after a", DescendingTexts, {"Z", "a"}, 1, 2},
      {"f after e acute", DescendingTexts, {"f", "\xE9"}, 1, 2},
      {"e acute not after f", DescendingTexts, {"\xE9", "f"}, 0, 2},
      {"each after the next", DescendingTexts, {"c", "B", "a"}, 1, 3},
      {"equal is not after", DescendingTexts, {"b", "b", "a"}, 0, 2},
  };
  for (const TextCompareCase& c : cases) {
    TextValues = c.texts;
    std::vector<Emitter> operands;
    // Operand k finds its text in TextValues[k], so the list runs in the order in which the case
    // gives its texts.
    for (size_t k = 0; k < c.texts.size(); ++k)
      operands.push_back([k] { EmitInstruction(CountedText, static_cast<int32_t>(k), -1); });
    EmitList(c.f, operands);
    if (c.texts.size() == 1) CodeArray.items[0].instruction = c.f;
    EXPECT_EQ(RunLogicCode(), c.expected) << c.what;
    EXPECT_EQ(OperandRuns, c.runs) << c.what;
  }
}

TEST(LogicFunctions, MediaValuesCompareByBlock) {
  Icon empty, shared, separate;
  // Empty icons are expected to use one common block, which is why empty and shared must compare
  // as the same below.
  empty.InitEmpty();
  shared.InitEmpty();
  separate.InitEmpty();
  // Gives separate a block of its own, so that clearing the pixels does not write into the block
  // of the empty icons. With equal pixels, only the identity of the block can tell them apart.
  separate.DetachBlank();
  std::memset(separate.block->pixels, 0, IconPixelCount);  // pixels as the empty one's
  // These point to the locals, so the code must run before the Release calls at the end.
  IconValues = {&empty, &shared, &separate};
  // The third operand settles the result, so the fourth, which would match the first again, must
  // stay unevaluated: 3 runs.
  const std::vector<Emitter> sameThenOther = {[] { EmitInstruction(CountedIcon, 0, -1); },
                                              [] { EmitInstruction(CountedIcon, 1, -1); },
                                              [] { EmitInstruction(CountedIcon, 2, -1); },
                                              [] { EmitInstruction(CountedIcon, 0, -1); }};
  EmitList(SameIcons, sameThenOther);
  EXPECT_EQ(RunLogicCode(), 0);
  EXPECT_EQ(OperandRuns, 3);
  EmitList(SameIcons, {sameThenOther[0], sameThenOther[1]});
  EXPECT_EQ(RunLogicCode(), 1);
  // Icons 0 and 1 count as empty; icon 2 does not, although its pixels are the same.
  for (int32_t k = 0; k < 3; ++k) {
    TruncateCode(0);
    EmitInstruction(IconIsEmpty, 0, -1);
    EmitInstruction(CountedIcon, k, -1);
    EXPECT_EQ(RunLogicCode(), k < 2 ? 1 : 0) << k;
  }
  EXPECT_EQ(separate.block->count, 1);  // every operand taken was released
  empty.Release();
  shared.Release();
  separate.Release();
}

// Text functions with slots: number operands, then the text.
struct SliceCase {
  const char* what;
  Instruction f;
  std::vector<double> numbers;
  std::string text;
  std::string expected;
};

TEST(TextFunctions, SlicesClampPositionsIntoTheText) {
  // The limits of int32, where adding position and length would overflow: 4 + 2147483647 does not
  // fit, yet the expected result is "ef".
  const double Big = 2147483647.0, Least = -2147483648.0;
  const SliceCase cases[] = {
      {"left 0", TextLeftPart, {0}, "abc", ""},
      {"left 2", TextLeftPart, {2}, "abc", "ab"},
      {"left beyond", TextLeftPart, {Big}, "abc", "abc"},
      {"left negative", TextLeftPart, {-1}, "abc", ""},
      {"left NaN", TextLeftPart, {NaN}, "abc", ""},
      {"from 0", TextFromPosition, {0}, "abcdef", "abcdef"},
      {"from 4", TextFromPosition, {4}, "abcdef", "ef"},
      {"from beyond", TextFromPosition, {7}, "abcdef", ""},
      {"from huge", TextFromPosition, {Big}, "abcdef", ""},
      {"from negative", TextFromPosition, {-3}, "abcdef", "abcdef"},
      {"from least int", TextFromPosition, {Least}, "abcdef", "abcdef"},
      {"from NaN", TextFromPosition, {NaN}, "abcdef", "abcdef"},
      {"mid 2 3", TextMiddlePart, {2, 3}, "abcdef", "cde"},
      {"mid -5 2", TextMiddlePart, {-5, 2}, "abcdef", "ab"},
      {"mid 4 huge", TextMiddlePart, {4, Big}, "abcdef", "ef"},
      {"mid huge 2", TextMiddlePart, {Big, 2}, "abcdef", ""},
      {"mid 1 negative", TextMiddlePart, {1, -4}, "abcdef", ""},
      {"mid least least", TextMiddlePart, {Least, Least}, "abcdef", ""},
      {"line 1", TextLineOf, {1}, "a\r\nb", "b"},
      {"line 5", TextLineOf, {5}, "a\r\nb", ""},
      {"line -5", TextLineOf, {-5}, "a\r\nb", "a"},
      {"block", TextBlockOf, {0, 1, 1, 2}, "abc\r\ndef", "bc\r\nde"},
      {"block to the end", TextBlockOf, {1, -1, 0, 1}, "abc\r\ndef", "bc\r\ndef"},
      {"block defaults", TextBlockOf, {0, 0, -1, -1}, "abc\r\ndef", "abc\r\ndef"},
  };
  for (const SliceCase& c : cases) {
    TruncateCode(0);
    EmitInstruction(c.f, 0, -1);
    // The numbers come first and the text last, the order in which these functions take their
    // operands.
    for (double x : c.numbers) EmitNumberConstant(x);
    TextValues = {c.text};
    EmitInstruction(CountedText, 0, -1);
    EXPECT_EQ(RunTextCode(), c.expected) << c.what;
  }
}

struct OneOperandTextCase {
  const char* what;
  Instruction f;
  std::string text;
  std::string expected;
};

// Code page 1252: the accented letters, s, z and oe with caron or ligature, y with diaeresis.
TEST(TextFunctions, CaseConversionOfCodePage1252Letters) {
  // No single offset fits all letters: \xE0 to \xC0 is 0x20, \x9A to \x8A is 0x10 and \xFF to \x9F
  // is 0x60. \xD7 lies among the capitals, and adding 0x20 would turn it into the division sign
  // \xF7. The literal "\xDF" "19" is split because the hex escape would otherwise take in the
  // digits.
  const OneOperandTextCase cases[] = {
      {"upper", UpperCaseText, "abc \xE0\xE9\xFE\x9A\x9E\x9C\xFF", "ABC \xC0\xC9\xDE\x8A\x8E\x8C\x9F"},
      {"lower", LowerCaseText, "ABC \xC0\xC9\xDE\x8A\x8E\x8C\x9F", "abc \xE0\xE9\xFE\x9A\x9E\x9C\xFF"},
      {"sharp s and digits stay", UpperCaseText, "\xDF" "19", "\xDF" "19"},
      {"multiplication sign stays", LowerCaseText, "\xD7", "\xD7"},
  };
  for (const OneOperandTextCase& c : cases) {
    TruncateCode(0);
    EmitInstruction(c.f, 0, -1);
    TextValues = {c.text};
    EmitInstruction(CountedText, 0, -1);
    EXPECT_EQ(RunTextCode(), c.expected) << c.what;
  }
  // The operand's own block is not changed.
  Text source;
  source.InitChars("ab", 2);
  Text out;
  out.InitEmpty();
  // out gets its value from source before the change, so the check on source shows that MakeUpper
  // does not write through to it.
  out.Assign(source);
  out.MakeUpper();
  EXPECT_TRUE(source.EqualsChars("ab"));
  out.Release();
  source.Release();
}

struct NumberTextCase {
  const char* what;
  Instruction f;
  double x;
  std::string expected;
};

TEST(TextFunctions, NumbersAsText) {
  // Two digits are held within 0 to 99, so 123 gives 99 and -4 gives 00; 3e9 becomes a negative
  // number first and gives 00, not 99. Hexadecimal takes 4294967295 without that loss and pads to
  // eight digits. Character 321 is 321 - 256 = 65, and 0 gives an empty text rather than one NUL
  // byte.
  const NumberTextCase cases[] = {
      {"two digits 7", TwoDigitsText, 7, "07"},
      {"two digits 123", TwoDigitsText, 123, "99"},
      {"two digits -4", TwoDigitsText, -4, "00"},
      {"two digits 3e9", TwoDigitsText, 3e9, "00"},  // beyond int32: the conversion gives its least value
      {"two digits 99.4", TwoDigitsText, 99.4, "99"},
      {"hex -1", HexadecimalText, -1, "FFFFFFFF"},
      {"hex 4294967295", HexadecimalText, 4294967295.0, "FFFFFFFF"},
      {"hex 48879", HexadecimalText, 48879, "0000BEEF"},
      {"char 0", CharacterText, 0, ""},
      {"char 65", CharacterText, 65, "A"},
      {"char 233", CharacterText, 233, "\xE9"},
      {"char 321", CharacterText, 321, "A"},  // taken as a byte
      {"format 2.5", NumberAsText, 2.5, "2.5"},
  };
  for (const NumberTextCase& c : cases) {
    TruncateCode(0);
    EmitInstruction(c.f, 0, -1);
    EmitNumberConstant(c.x);
    EXPECT_EQ(RunTextCode(), c.expected) << c.what;
  }
}

TEST(TextFunctions, ConcatenationInOperandOrder) {
  TextValues = {"ab", "", "c", "de"};
  std::vector<Emitter> operands;
  // The second text is empty: it adds nothing to the result but still counts as a run, so 4 are
  // expected.
  for (int32_t k = 0; k < 4; ++k) operands.push_back([k] { EmitInstruction(CountedText, k, -1); });
  EmitList(ConcatenateTexts, operands);
  EXPECT_EQ(RunTextCode(), "abcde");
  EXPECT_EQ(OperandRuns, 4);
  TruncateCode(0);
  // Takes no operand, so this one item is the whole code and the run must end right behind it.
  EmitInstruction(NewLineValue, 0, -1);
  EXPECT_EQ(RunTextCode(), "\r\n");
}

struct WordCase {
  const char* commandLine;
  int32_t n;
  std::string expected;
};

TEST(TextFunctions, CommandLineWordsFollowTheQuoteRules) {
  const char* sample = "prog.exe \"a b\" c\"\"d";
  // A doubled quote yields one quote character, while a lone quote switches quoting on or off and
  // is dropped, so c""d becomes c"d. An unclosed quote runs to the end of the line. Leading
  // separators do not produce an empty word 0, and an index below 0 or past the last word gives an
  // empty text.
  const WordCase cases[] = {
      {sample, 0, "prog.exe"},
      {sample, 1, "a b"},
      {sample, 2, "c\"d"},
      {sample, 3, ""},
      {sample, -1, ""},
      {sample, 2147483647, ""},
      {"\"C:\\my dir\\p.exe\"  \t x", 0, "C:\\my dir\\p.exe"},
      {"\"C:\\my dir\\p.exe\"  \t x", 1, "x"},
      {"p \"\"\"\"", 1, "\"\""},    // two pairs leave two
      {"p \"\"\"", 1, "\""},        // three: one pair and a lone quote
      {"p a\"b c\"d e", 1, "ab cd"},  // quotes inside a word join it
      {"p a\"b c\"d e", 2, "e"},
      {"p \"open to the end", 1, "open to the end"},
      {"  p", 0, "p"},
      {"", 0, ""},
      {"p \x01q\x7F", 1, "q\x7F"},  // bytes 1..32 separate, 127 does not
  };
  for (const WordCase& c : cases) {
    Text line, out;
    // Length -1 takes the characters up to the terminating NUL.
    line.InitChars(c.commandLine, -1);
    out.InitEmpty();
    CommandLineWord(out, line, c.n);
    EXPECT_EQ(std::string(out.block->bytes, out.block->length), c.expected) << c.commandLine << " / " << c.n;
    out.Release();
    line.Release();
  }
  // A NUL inside the text ends the words.
  Text line, out;
  // The length 7 is given because the literal has a NUL inside. If the NUL did not end the line,
  // word 1 would run on into b and word 2 would be "c" instead of empty.
  line.InitChars("p a\0b c", 7);
  out.InitEmpty();
  CommandLineWord(out, line, 1);
  EXPECT_EQ(std::string(out.block->bytes, out.block->length), "a");
  CommandLineWord(out, line, 2);
  EXPECT_EQ(out.block->length, 0);
  out.Release();
  line.Release();
}

}  // namespace
