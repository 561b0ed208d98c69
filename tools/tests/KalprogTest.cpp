// kalprog: the text form assembled to blocks, the written trees, dumps back to text, errors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/ElementTable.h"
#include "runtime/PaletteColours.h"
#include "runtime/TextScramble.h"
#include "tools/kalprog/ProgramDump.h"
#include "tools/kalprog/SourceAssembler.h"

namespace {

// EXPECT_TRUE does not end the test, so after a failed assembly the block is still written from
// whatever the image holds. The default for scramble matters to the round trips: a dumped text
// that must give a scrambled block has to ask for it itself.
std::vector<uint8_t> Assemble(const std::string& source, bool scramble = false) {
  ProgramImage image;
  std::string error;
  EXPECT_TRUE(AssembleSource(source, "test.kal", scramble, image, error)) << error;
  return WriteProgramBlock(image);
}

// The block must be one the tool can read. A test that expects a refusal calls DumpProgramBlock
// directly, since any failure here is reported as a test failure.
std::string Dump(const std::vector<uint8_t>& block) {
  std::string text;
  std::string error;
  EXPECT_TRUE(DumpProgramBlock(block, text, error)) << error;
  return text;
}

// The block read straight from its bytes, independent of the tool's reader.
struct RawBlock {
  // The getters rely on this layout: 16 header bytes, then 16 directory entries of 32 bytes, then
  // the sections. An entry holds its size at 0, its count at 4, an eight-character name at 8 and
  // four extra words at 16, so section 2 has its size at byte 80 and its count at 84. No getter
  // checks its offset against the length of the block, so section, item and string numbers must be
  // in range.
  std::vector<uint8_t> bytes;
  int32_t Int(size_t at) const {
    int32_t v;
    // Copied rather than cast, because names and texts of odd length leave the values after them
    // at unaligned addresses. The bytes are taken in the machine's own order.
    std::memcpy(&v, &bytes[at], 4);
    return v;
  }
  int32_t Size(int k) const { return Int(16 + 32 * k); }
  int32_t Count(int k) const { return Int(20 + 32 * k); }
  int32_t Extra(int k, int i) const { return Int(32 + 32 * k + 4 * i); }
  // The directory stores sizes but no positions, so a section starts where the sizes of all
  // sections before it end. Offset(16) adds up all 16 sizes and gives the end of the last section.
  size_t Offset(int k) const {
    size_t at = static_cast<size_t>(Int(8));
    for (int j = 0; j < k; j++) at += static_cast<size_t>(Size(j));
    return at;
  }
  ProgramItem Item(int tree, int i) const {
    ProgramItem item;
    // Trees 0, 1 and 2 are GLOBAL, LOCAL and PROGRAM, which are sections 2, 3 and 4. The 32 stored
    // bytes land directly in the struct, so the fields of ProgramItem must keep the stored order
    // and widths. Item(1, 3) reads from byte 96 of LOCAL.
    std::memcpy(&item, &bytes[Offset(2 + tree) + 32 * static_cast<size_t>(i)], 32);
    return item;
  }
  double Real(int i) const {
    double d;
    std::memcpy(&d, &bytes[Offset(6) + 8 * static_cast<size_t>(i)], 8);
    return d;
  }
  // String i of language block b.
  std::string Text(int b, int i) const {
    // Strings have no index, so the walk steps over every earlier one: 8 bytes of block header,
    // then a 4-byte length and the characters for each string. Count(7) is the number of strings
    // in one language block, not in the whole section. A string number outside that count gives an
    // empty string, but b must be an existing block.
    size_t at = Offset(7);
    for (int block = 0; block <= b; block++) {
      at += 8;
      for (int s = 0; s < Count(7); s++) {
        int32_t length = Int(at);
        if (block == b && s == i) return std::string(reinterpret_cast<const char*>(&bytes[at + 4]), length);
        at += 4 + static_cast<size_t>(length);
      }
    }
    return "";
  }
  std::vector<std::string> Imports() const {
    std::vector<std::string> names;
    size_t at = Offset(0);
    for (int i = 0; i < Count(0); i++) {
      // A name is one length byte and then its characters without a terminator, so the length has
      // to be passed to the string.
      names.emplace_back(reinterpret_cast<const char*>(&bytes[at + 1]), bytes[at]);
      at += 1 + bytes[at];
    }
    return names;
  }
};

// Several tests find items of this program by position: score, greeting and done are GLOBAL items
// 0, 1 and 2, and main is the first function. New declarations therefore belong after these. The
// two variables called a have different values, 2.5 in main and 0 in add, so that a test can tell
// which one a reference reached.
const char SampleProgram[] = R"(# a program with globals, two functions, a list and a call
.languages en cs

real score = 5
text greeting = "Hello" cs:"Ahoj"
logic done = true
list scores
  list_size 3
  list_index 1
  real value = 7
function main
  iparam
    command_line
  oparam
    return_code
  real a = 2.5
  .body
    $add
      $a (1)
    if
      if_cond $done
      then
        $value 9
    return_code 0

group tools
  function add
    iparam
      real a = 0
    .body
      $score $a
)";

}  // namespace

TEST(KalprogRoundTrip, DumpAssemblesToTheIdenticalBlock) {
  const struct {
    const char* name;
    const char* source;
  } cases[] = {
      {"empty", ""},
      {"variables of each type",
       "real r = -1.25e-3\nlogic l = false\ntext t = \"a \\\"q\\\" \\x01\"\npicture i\nbackground p = 2\n"
       "sound s\nmusic m\nmap k\nsprite hero\n  sprite_x\n  sprite_visible\n"},
      {"sample", SampleProgram},
      {"lists with index and step",
       "list a\n  list_size 4\n  list_index -1\n  list_auto 2\n  text names = \"x\"\n  list inner\n    logic f\n"},
      {"several languages",
       ".languages cs en de 16:1252\ntext t = \"čeština\" en:\"English\" de:\"Grüße\" 16:\"ciao\"\n"
       "text only_german = \"\" de:\"nur\"\n"},
      {"texts and numbers in bodies",
       ".languages en cs\nfunction main\n  .body\n    wait 0.5\n    wait\n    return_code (num 3)\n    \"loose text\" cs:\"volný\"\n"
       "    comment \"note\"\n    %9999 icon=3 flags=0x10\n    num\n      1\n      num_minus\n"},
      {"sprite properties and paths",
       "sprite hero\n  sprite_x\nlist l\n  real v\nfunction main\n  .body\n    $hero.sprite_x 1\n    $l.v 2\n"
       "    $\"hero\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool scramble : {false, true}) {
      std::vector<uint8_t> block = Assemble(c.source, scramble);
      std::string text = Dump(block);
      // A block the assembler wrote itself must fit the readable form. The .explicit directive
      // marks the fallback that spells a block out, and a dump that used it would still
      // round-trip, so the comparison below would not notice.
      EXPECT_EQ(text.find(".explicit"), std::string::npos) << text;
      // Blocks are compared, not texts, because the dump need not repeat the spelling of the
      // source. Assemble runs with scramble off here, so in the second pass the text alone must
      // bring the scrambling back.
      EXPECT_EQ(Assemble(text), block) << text;
    }
  }
}

TEST(KalprogBlock, HeaderDirectoryAndSectionsAsTheLoaderReadsThem) {
  RawBlock raw{Assemble(SampleProgram)};
  // 528 is 16 header bytes plus 16 directory entries of 32 bytes. The test stops here if the block
  // is shorter, as the reads below would leave the buffer.
  ASSERT_GE(raw.bytes.size(), 528u);
  EXPECT_EQ(std::memcmp(raw.bytes.data(), "KAL\x01", 4), 0);
  EXPECT_EQ(raw.Int(4), 2500);
  EXPECT_EQ(raw.Int(8), 528);
  EXPECT_EQ(raw.Int(12), 16);
  const char* names[] = {"IMPORT  ", "CLASS   ", "GLOBAL  ", "LOCAL   ", "PROGRAM ", "STRUC   ",
                         "REAL    ", "TEXT    ", "BOOL    ", "PICTURE ", "MAP     ", "BACKGRND",
                         "SPRITE  ", "SOUND   ", "MUSIC   ", "PALETTE "};
  for (int k = 0; k < 16; k++) EXPECT_EQ(std::memcmp(&raw.bytes[24 + 32 * k], names[k], 8), 0) << k;
  EXPECT_EQ(raw.Offset(16), raw.bytes.size());  // back to back, nothing after
  EXPECT_EQ(raw.Extra(7, 1), 2);               // two language blocks
  EXPECT_EQ(raw.Size(2), raw.Count(2) * 32);
  EXPECT_EQ(raw.Size(6), raw.Count(6) * 8);
  // The sample declares nothing that would fill these sections, yet each still has its named
  // directory entry.
  for (int k : {1, 5, 9, 10, 11, 12, 13, 14}) EXPECT_EQ(raw.Size(k), 0) << k;
  // PALETTE: the 224 colours as {blue, green, red, 0}
  ASSERT_EQ(raw.Count(15), 224);
  PaletteRgb colours[PaletteColourCount];
  ComputePaletteColours(colours);
  size_t palette = raw.Offset(15);
  // The colours are computed again here rather than listed, so the test fixes the byte order and
  // the zero fourth byte, while the values come from ComputePaletteColours.
  for (int i = 0; i < 224; i++) {
    EXPECT_EQ(raw.bytes[palette + 4 * i], colours[i].blue);
    EXPECT_EQ(raw.bytes[palette + 4 * i + 1], colours[i].green);
    EXPECT_EQ(raw.bytes[palette + 4 * i + 2], colours[i].red);
    EXPECT_EQ(raw.bytes[palette + 4 * i + 3], 0);
  }
  // TEXT blocks: language number and code page first, texts in the code page of the block
  size_t text = raw.Offset(7);
  // The sample says .languages en cs, so block 0 is the English one.
  EXPECT_EQ(raw.Int(text), 9);
  EXPECT_EQ(raw.Int(text + 4), 1252);
}

TEST(KalprogBlock, TreesAreLinkedAsTheLoaderAndCompilerExpect) {
  RawBlock raw{Assemble(SampleProgram)};
  const int globals = raw.Count(2);
  const int locals = raw.Count(3);
  const int bodies = raw.Count(4);
  // Preorder with the two flags: walking them closes every level exactly at the end.
  for (int tree = 0; tree < 3; tree++) {
    // One entry for each open level, telling whether another item must follow on it. Flag 1 means
    // children come next and opens a level, flag 2 means a sibling follows. For flags 3, 0, 0 the
    // stack goes from {true} to {true, true}, back to {true} after the only child, and ends as
    // {false}.
    std::vector<bool> levelHasNext = {true};
    for (int i = 0; i < raw.Count(2 + tree); i++) {
      ASSERT_TRUE(levelHasNext.back()) << "item after a closed level, tree " << tree << " item " << i;
      ProgramItem item = raw.Item(tree, i);
      levelHasNext.back() = item.flags & 2;
      if (item.flags & 1) {
        levelHasNext.push_back(true);
      } else {
        while (levelHasNext.size() > 1 && !levelHasNext.back()) levelHasNext.pop_back();
      }
    }
    // The loop never pops the outermost level, so a well-formed tree ends with exactly that one
    // left and closed. An empty tree would fail the second check.
    EXPECT_EQ(levelHasNext.size(), 1u) << tree;
    EXPECT_FALSE(levelHasNext.back()) << tree;
  }
  // Function items of GLOBAL -> LOCAL definitions -> PROGRAM bodies; main is LOCAL item 0.
  const std::vector<std::string> imports = raw.Imports();
  int functions = 0;
  for (int i = 0; i < globals; i++) {
    ProgramItem item = raw.Item(0, i);
    // A GLOBAL item refers to its element by position in the IMPORT names, and also carries the
    // element's code. The two must agree, which is checked through the element table.
    ASSERT_EQ(item.referenceSection, 0);
    ASSERT_LT(item.referencedIndex, static_cast<int>(imports.size()));
    EXPECT_EQ(imports[item.referencedIndex], FindElementByCode(item.elementCode)->name);
    // Code 47 is the function element. The loop runs over the flat item list, so add is found as
    // well although it sits inside a group.
    if (item.elementCode != 47) continue;
    functions++;
    ASSERT_EQ(item.dataSection, 3);
    ASSERT_LT(item.dataIndex, locals);
    ProgramItem definition = raw.Item(1, item.dataIndex);
    EXPECT_EQ(definition.elementCode, 47);
    ASSERT_EQ(definition.dataSection, 4);
    ASSERT_LT(definition.dataIndex, bodies);
    EXPECT_EQ(raw.Item(2, definition.dataIndex).elementCode, 47);
    // The name is the same TEXT index in both items, not merely an equal string stored twice.
    EXPECT_EQ(definition.name, item.name);
    if (item.dataIndex == 0) {
      EXPECT_EQ(raw.Text(0, item.name), "main");  // the first function of the source
    }
  }
  EXPECT_EQ(functions, 2);
  EXPECT_EQ(imports.front(), "real");  // names in order of first use
  // Variables: their constants in REAL/TEXT/BOOL; names in TEXT.
  ProgramItem score = raw.Item(0, 0);
  EXPECT_EQ(raw.Text(0, score.name), "score");
  EXPECT_EQ(score.dataSection, 6);
  EXPECT_EQ(raw.Real(score.dataIndex), 5.0);
  ProgramItem greeting = raw.Item(0, 1);
  EXPECT_EQ(greeting.dataSection, 7);
  // One text index serves all language blocks: the same dataIndex gives Hello in block 0 and Ahoj
  // in block 1.
  EXPECT_EQ(raw.Text(0, greeting.dataIndex), "Hello");
  EXPECT_EQ(raw.Text(1, greeting.dataIndex), "Ahoj");
  EXPECT_EQ(raw.Text(1, greeting.name), "");  // a plain name is stored in the first language only
  EXPECT_EQ(raw.Item(0, 2).dataSection, 8);
  // References of PROGRAM items resolve and repeat the referenced element's code.
  for (int i = 0; i < bodies; i++) {
    ProgramItem item = raw.Item(2, i);
    if (item.referenceSection == 0) {
      EXPECT_EQ(imports[item.referencedIndex], FindElementByCode(item.elementCode)->name);
      continue;
    }
    ASSERT_TRUE(item.referenceSection == 2 || item.referenceSection == 3);
    ASSERT_LT(item.referencedIndex, raw.Count(item.referenceSection));
    // Subtracting 2 turns a section number into a tree number: section 2, GLOBAL, is tree 0 and
    // section 3, LOCAL, is tree 1.
    EXPECT_EQ(raw.Item(item.referenceSection - 2, item.referencedIndex).elementCode, item.elementCode);
  }
}

TEST(KalprogBlock, CallArgumentsNameTheCalleesParameters) {
  RawBlock raw{Assemble(SampleProgram)};
  // main's body: the call $add with the argument $a, which is add's parameter, not main's local a.
  int call = -1;
  // A body also begins with an item of code 47, so the search asks for a reference into GLOBAL
  // too. It keeps the last match, which is enough because the sample holds a single call.
  for (int i = 0; i < raw.Count(4); i++)
    if (raw.Item(2, i).elementCode == 47 && raw.Item(2, i).referenceSection == 2) call = i;
  ASSERT_GE(call, 0);
  // Items are stored in preorder, so the first argument directly follows the call.
  ProgramItem argument = raw.Item(2, call + 1);
  ASSERT_EQ(argument.referenceSection, 3);
  ProgramItem parameter = raw.Item(1, argument.referencedIndex);
  EXPECT_EQ(raw.Text(0, parameter.name), "a");
  // Both variables are named a, so the name alone proves nothing. Only the constant shows that the
  // reference went to the parameter.
  EXPECT_EQ(raw.Real(parameter.dataIndex), 0.0);  // add's a = 0, main's a = 2.5
  // The global list variable keeps its own constant; list_index its number.
  EXPECT_EQ(raw.Real(1), 1.0);
  EXPECT_EQ(raw.Real(2), 7.0);
}

TEST(KalprogBlock, TextsUseTheCodePageOfTheirBlock) {
  RawBlock raw{Assemble(".languages cs en\ntext t = \"ěšč\" en:\"café\"\n")};
  // Text 0 is the variable's name and text 1 its value. The three letters take two bytes each in
  // the UTF-8 source but one each in the block.
  EXPECT_EQ(raw.Text(0, 1), "\xEC\x9A\xE8");  // code page 1250
  EXPECT_EQ(raw.Text(1, 1), "caf\xE9");       // code page 1252
}

TEST(KalprogBlock, ScrambledBlocksHideTheirTexts) {
  const char source[] = "text t = \"Hello secret\"\n";
  RawBlock plain{Assemble(source)};
  RawBlock scrambled{Assemble(source, true)};
  EXPECT_EQ(std::memcmp(scrambled.bytes.data(), "REL\x01", 4), 0);
  std::string stored = scrambled.Text(0, 1);
  // Scrambling must keep the length, as the stored length is what readers use to step to the next
  // string. The text has 12 characters and takes 12 bytes.
  EXPECT_EQ(stored.size(), 12u);
  EXPECT_EQ(std::string(scrambled.bytes.begin(), scrambled.bytes.end()).find("secret"), std::string::npos);
  UnscrambleTextBytes(reinterpret_cast<uint8_t*>(stored.data()), static_cast<int64_t>(stored.size()));
  EXPECT_EQ(stored, "Hello secret");
  // Only the magic may differ in the first 528 bytes. The comparison starts after its 4 bytes and
  // covers the version and the whole directory, so sizes and counts are equal in both forms.
  EXPECT_EQ(std::memcmp(plain.bytes.data() + 4, scrambled.bytes.data() + 4, 528 - 4), 0);
  std::string dumped = Dump(scrambled.bytes);
  EXPECT_NE(dumped.find(".scramble"), std::string::npos);
  EXPECT_NE(dumped.find("Hello secret"), std::string::npos);
}

TEST(KalprogDump, BlocksNotLaidOutByTheAssemblerStillRoundTrip) {
  std::vector<uint8_t> block = Assemble(SampleProgram);
  // The positions of the changed bytes are taken from the intact block, and each case changes its
  // own copy, so no change affects another case.
  RawBlock raw{block};
  const struct {
    const char* name;
    size_t offset;  // byte changed
    uint8_t mask;   // by this xor
    bool readable;  // the readable form still carries it
  } cases[] = {
      {"icon index of an item", raw.Offset(2) + 20, 0xF8, true},
      {"disabled flag", raw.Offset(4) + 32, 0x10, true},
      {"flags that change the tree's shape", raw.Offset(4) + 32, 0x02, false},
      {"renamed import", raw.Offset(0) + 1, 0x20, false},
      {"version word", 4, 0x11, false},
      {"unread extra word", 16 + 32 * 5 + 28, 9, false},
      {"text length running past its section", raw.Offset(7) + 8, 0xFF, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> changed = block;
    changed[c.offset] ^= c.mask;
    std::string text = Dump(changed);
    // A change the readable form can express must not push the dump into .explicit, and a change
    // it cannot express must do so. Renaming an import is of the second kind: the xor with 0x20
    // turns real into Real.
    EXPECT_EQ(text.find(".explicit") == std::string::npos, c.readable) << text;
    // Whichever form the dump chose, the result has to match the changed block byte for byte,
    // damage included.
    EXPECT_EQ(Assemble(text), changed) << text;
  }
  // Bytes after the last section are kept too.
  std::vector<uint8_t> trailing = block;
  trailing.insert(trailing.end(), {1, 2, 3});
  EXPECT_EQ(Assemble(Dump(trailing)), trailing);
}

TEST(KalprogDump, RefusesBlocksItCannotRead) {
  std::vector<uint8_t> block = Assemble(SampleProgram);
  // 100 bytes end inside the directory. 600 bytes hold the full 528 bytes of header and directory
  // but not the sections they announce, so this case gets past the first length check and fails on
  // a section.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"short", std::vector<uint8_t>(block.begin(), block.begin() + 100), "too short"},
      {"magic", [&] { auto b = block; b[0] = 'X'; return b; }(), "magic"},
      {"truncated", std::vector<uint8_t>(block.begin(), block.begin() + 600), "runs past the end"},
  };
  for (const auto& c : cases) {
    std::string text;
    std::string error;
    EXPECT_FALSE(DumpProgramBlock(c.bytes, text, error)) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
  }
}

TEST(KalprogSource, ErrorsNameFileAndLine) {
  const struct {
    const char* source;
    const char* expected;  // start of the message
  } cases[] = {
      {"real x\nfoo y\n", "test.kal:2: unknown element 'foo'"},
      {"function main\n  .body\n    $nothing 1\n", "test.kal:3: no variable or function named 'nothing'"},
      {"real x\nreal x\nfunction main\n  .body\n    $x 1\n", "test.kal:5: 'x' names more than one item"},
      {"real x\n   real y\n  real z\n", "test.kal:3: indentation does not match"},
      {"real x\n\treal y\n", "test.kal:2: indent with spaces"},
      {"text t = \"open\n", "test.kal:1: string not closed"},
      {"text t = \"a\" fr:\"b\"\n", "test.kal:1: no language block 'fr'"},
      {".languages en\ntext t = \"ě\"\n", "test.kal:2: character U+011B has no byte in code page 1252"},
      {"function f\n  .body\n  .body\n", "test.kal:3: a function has one .body"},
      {"function f\n  function g\n", "test.kal:2: functions are declared at the top level"},
      {"comment c = 1\n", "test.kal:1: comment takes no value"},
      {"real x = abc\n", "test.kal:1: number expected"},
      {"function main\n  .body\n    return_code (num 1\n", "test.kal:3: ')' expected"},
      {"function main\n  .body\n    return_code 1x\n", "test.kal:3: unknown element '1x'"},
      {"function main\n  .body\n    $g:4 1\n", "test.kal:3: no item 4 in GLOBAL"},
      {"\n\n.nothing\n", "test.kal:3: unknown directive .nothing"},
      {".explicit\n.section CLASS\n", "test.kal:2: .section IMPORT expected"},
  };
  for (const auto& c : cases) {
    ProgramImage image;
    std::string error;
    EXPECT_FALSE(AssembleSource(c.source, "test.kal", false, image, error)) << c.source;
    // With a start position of 0, rfind can match only at the beginning, so this tests for a
    // prefix. File and line must open the message, while the words after the expected part are
    // free.
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.source << "\n-> " << error;
  }
}
