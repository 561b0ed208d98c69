/*
 * Builds small GLOBAL, LOCAL and PROGRAM item trees from node lists, compiles them and compares
 * the resulting instruction entries with expected dumps or single fields. Layout and call tests
 * mostly hand their commands to InstallMain, which wraps them into a main body, adds a body for f
 * and passes the three lists to InstallTrees; CompileProgram then fills the global CodeArray,
 * which Dump turns into text. Trees, value stores, CodeArray and CompileLocalDepth are global
 * state shared by the tests, so InstallTrees has to run before a compile. The table tests at the
 * end compile a minimal item for each row and result type.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "runtime/CodeDump.h"
#include "runtime/Compiler.h"
#include "runtime/CompilerTables.h"
#include "runtime/ControlFlow.h"
#include "runtime/ItemTree.h"
#include "tests/unit/TreeFixture.h"
#include "values/Stores.h"

namespace {

constexpr int32_t G = SectionGlobal;
constexpr int32_t L = SectionLocal;
constexpr int32_t P = SectionProgram;
// Goes into the seventh field of a Node. An item that carries it compiles to nothing, and a body
// that carries it gets no code entry.
constexpr int32_t Disabled = 0x10;

using Node = TreeNode;
using Tree = TreeFixture;

// Rebuilt by each InstallTrees call, so a test sees the trees of its latest install and cannot
// keep two sets side by side.
Tree GlobalNodes, LocalNodes, ProgramNodes;

// GLOBAL: one variable of each store, the function f, a list of three numbers.
enum GlobalIndex { GReal, GLogic, GText, GIcon, GPicture, GSound, GMusic, GMap, GSprite, GFunction, GList, GListReal = 13, GMain };
// The order has to match GlobalIndex. GList stands at 10 and its nested nodes at 11 and 12, which
// is why GListReal is set to 13 by hand. GFunction and GMain point into LOCAL at LF and LMain,
// whose definitions in turn point at bodies in PROGRAM, so a call is resolved through all three
// trees.
const std::vector<Node> StandardGlobals = {
    {0, 43, 0, -1, SectionReal, 0},   {0, 63, 0, -1, SectionBool, 0},     {0, 51, 0, -1, SectionText, 0},
    {0, 44, 0, -1, SectionPicture, 0}, {0, 246, 0, -1, SectionBackground, 0}, {0, 45, 0, -1, SectionSound, 0},
    {0, 46, 0, -1, SectionMusic, 0},  {0, 48, 0, -1, SectionMap, 0},      {0, 49, 0, -1, SectionSprite, 0},
    {0, 47, 0, -1, L, 2},             {0, 56},                           {1, 255},
    {2, 20},                          {1, 43, 0, -1, SectionReal, 0},  {0, 47, 0, -1, L, 0},
};

// LOCAL: the main definition (body 0) with local m; f (body 1) with parameter a, an output of
// each type, and local b.
enum LocalIndex { LMain, LMainM = 1, LF = 2, LFa = 4, LFb = 16 };
// The order has to match LocalIndex: LFa is 4 because the node holding the parameters takes 3, and
// LFb is 16 because the outputs fill 5 to 14 and the empty second group 15. The body index 1 in
// f's definition is a placeholder that InstallMain replaces.
const std::vector<Node> StandardLocals = {
    {0, 47, 0, -1, P, 0},  {1, 43, 0, -1, SectionReal, 0},
    {0, 47, 0, -1, P, 1},  {1, 53},
    {2, 43, 0, -1, SectionReal, 0},
    {1, 54},               {2, 43, 0, -1, SectionReal, 0}, {2, 63, 0, -1, SectionBool, 0}, {2, 51, 0, -1, SectionText, 0},
    {2, 44, 0, -1, SectionPicture, 0}, {2, 246, 0, -1, SectionBackground, 0}, {2, 45, 0, -1, SectionSound, 0},
    {2, 46, 0, -1, SectionMusic, 0},   {2, 48, 0, -1, SectionMap, 0},         {2, 49, 0, -1, SectionSprite, 0},
    {2, 54},  // an empty oparam further on is not looked at
    {1, 43, 0, -1, SectionReal, 0},
};

void InstallTrees(const std::vector<Node>& globals, const std::vector<Node>& locals, const std::vector<Node>& program) {
  FreeStores();
  InitStores();
  // Each store gets at least one entry, so the data index 0 that the standard globals carry names
  // an existing value.
  NumberStore.Push(7.0);
  BoolStore.Push(1);
  TextStore.AddEmpty();
  IconStore.AddEmpty();
  PictureStore.AddEmpty();
  SoundStore.AddEmpty();
  MusicStore.AddEmpty();
  MapStore.AddEmpty();
  SpriteStore.AddDefault();
  SpriteStore.AddDefault();
  GlobalNodes.Build(globals, GlobalTree);
  LocalNodes.Build(locals, LocalTree);
  ProgramNodes.Build(program, ProgramTree);
  AllocateListVariables(GlobalTree.items, GlobalTree.infos, GlobalTree.count, true);
  PropagateSpriteAddressing(GlobalTree.items, GlobalTree.infos, GlobalTree.count);
  AllocateListVariables(LocalTree.items, LocalTree.infos, LocalTree.count, false);
  AssignLocalOffsets();
  PropagateSpriteAddressing(LocalTree.items, LocalTree.infos, LocalTree.count);
  // Clearing the code makes entry numbers start at 0 again, which the dumps and the checks of
  // CodeArray.items[0] rely on.
  TruncateCode(0);
  // These counters are added to the offsets of locals while arguments are compiled. A value left
  // over from a test that stopped midway would shift the local reads of the next one.
  for (int32_t& depth : CompileLocalDepth) depth = 0;
}

std::string Dump(int32_t first, int32_t end) {
  Text text;
  text.InitEmpty();
  DumpCode(first, end, text);
  // Copied by length, and before Release gives up the text's block.
  std::string result(text.block->bytes, text.block->length);
  text.Release();
  return result;
}

// Nodes of a program whose body 0 holds `commands` (at depth 1 and below) and whose body 1 is f's.
std::vector<Node> MainBody(std::vector<Node> commands) {
  // The command at position k of the argument becomes node k + 1, since the body's own node comes
  // first. The two nodes added last are f's body and its single command, so f's body can be found
  // at the node count minus 2 whatever the commands are.
  std::vector<Node> nodes = {{0, 47}};
  nodes.insert(nodes.end(), commands.begin(), commands.end());
  nodes.push_back({0, 47});
  nodes.push_back({1, 9});
  return nodes;
}

// The standard trees with body 0 holding `commands`; f's definition names body 1.
void InstallMain(const std::vector<Node>& commands, std::vector<Node> locals = StandardLocals) {
  std::vector<Node> program = MainBody(commands);
  // Repoints f at its real body: with one command the program has four nodes and f's body is node
  // 2, not the placeholder 1. A caller that passes a changed list of locals keeps its own target,
  // provided the target differs from the placeholder.
  if (locals.size() == StandardLocals.size() && locals[LF].dataIndex == StandardLocals[LF].dataIndex)
    locals[LF].dataIndex = static_cast<int32_t>(program.size()) - 2;
  InstallTrees(StandardGlobals, locals, program);
}

// A dump line gives the entry's index, instruction, two parameters and skip; a NumberConstant line
// gives its value and skip. Within a command list, index plus skip is the entry behind the list:
// in the case with flattened groups, 1 + 3, 2 + 2 and 3 + 1 all give 4. The first parameter of a
// block is its number of commands minus one, so three commands give 2 and an empty list gives -1.
struct LayoutCase {
  const char* name;
  std::vector<Node> commands;  // of body 0
  const char* body;            // dump of body 0
};

const Node ReadLogic = {0, 63, G, GLogic};  // depths are set where used

// Works on a copy, so a shared constant such as ReadLogic can be placed at several depths.
Node At(int depth, Node node) {
  node.depth = depth;
  return node;
}

// In the number case the labels come first, then the default commands, then the commands of the
// match. Labels 1 and 2 stand at entries 3 and 4 with skips 4 and 3, so both lead to entry 7, the
// block with ExecBreak. The default block at 5 has skip 4 and leads to 9, behind the whole switch.
// A missing condition depends on its owner: an if gets the constant 1, a while gets 0 and so does
// not loop.
const LayoutCase LayoutCases[] = {
    {"empty block", {}, "0 DoNothing -1 -1 0\n"},
    {"one command", {{1, 9}}, "0 ExecSingleCommand 0 -1 0\n1 ExecBreak 0 -1 1\n"},
    {"comment and disabled items are left out",
     {{1, 402}, {1, 73, 0, -1, -1, -1, Disabled}, {1, 9}},
     "0 ExecSingleCommand 0 -1 0\n1 ExecBreak 0 -1 1\n"},
    {"groups are flattened",
     {{1, 9}, {1, 1}, {2, 73}, {2, 1}, {3, 9}},
     "0 ExecBlock 2 -1 0\n1 ExecBreak 0 -1 3\n2 ExecReturn 0 -1 2\n3 ExecBreak 0 -1 1\n"},
    {"if with condition and then, else missing",
     {{1, 2}, {2, 3}, At(3, ReadLogic), {2, 4}, {3, 9}},
     "0 ExecSingleCommand 0 -1 0\n1 ExecIf 0 -1 5\n2 ReadGlobalLogic 0 -1 0\n3 ExecSingleCommand 0 -1 2\n"
     "4 ExecBreak 0 -1 1\n5 DoNothing 0 -1 1\n"},
    {"if slot without operand counts as missing: true",
     {{1, 2}, {2, 3}, {2, 5}, {3, 9}, {3, 73}},
     "0 ExecSingleCommand 0 -1 0\n1 ExecIf 0 -1 6\n2 LogicConstant 1 -1 0\n3 DoNothing 0 -1 1\n"
     "4 ExecBlock 1 -1 3\n5 ExecBreak 0 -1 2\n6 ExecReturn 0 -1 1\n"},
    {"while without condition",
     {{1, 6}, {2, 8}, {3, 9}},
     "0 ExecSingleCommand 0 -1 0\n1 ExecWhile 0 -1 4\n2 LogicConstant 0 -1 0\n3 ExecSingleCommand 0 -1 2\n"
     "4 ExecBreak 0 -1 1\n"},
    {"repeat with a count",
     {{1, 247}, {2, 248}, {3, 20}, {2, 8}, {3, 73}, {3, 9}},
     "0 ExecSingleCommand 0 -1 0\n1 ExecRepeat 0 -1 5\n2 NumberConstant 3 0\n3 ExecBlock 1 -1 3\n"
     "4 ExecReturn 0 -1 2\n5 ExecBreak 0 -1 1\n"},
    {"case on a number",
     {{1, 11}, {2, 12}, {3, 43, G, GReal}, {2, 13}, {3, 14}, {4, 18}, {3, 14}, {4, 19}, {3, 9},
      {2, 15}, {3, 73}},
     "0 ExecSingleCommand 0 -1 0\n1 ExecSwitchNumber 2 -1 8\n2 ReadGlobalNumber 0 -1 0\n3 NumberConstant 1 4\n"
     "4 NumberConstant 2 3\n5 ExecSingleCommand 0 -1 4\n6 ExecReturn 0 -1 1\n7 ExecSingleCommand 0 -1 2\n"
     "8 ExecBreak 0 -1 1\n"},
    {"case on a text compares texts only",
     {{1, 11}, {2, 12}, {3, 51, G, GText}, {2, 13}, {3, 14}, {4, 18}, {3, 14}, {4, 51, G, GText}},
     "0 ExecSingleCommand 0 -1 0\n1 ExecSwitchText 1 -1 5\n2 ReadGlobalText 0 -1 0\n3 ReadGlobalText 0 -1 2\n"
     "4 DoNothing 0 -1 2\n5 DoNothing -1 -1 1\n"},
    {"case without a selector compiles to nothing", {{1, 11}, {2, 13}, {3, 9}}, "0 DoNothing -1 -1 0\n"},
    {"wait with a number and with a text",
     {{1, 122}, {2, 19}, {1, 122}, {2, 51, G, GText}},
     "0 ExecBlock 1 -1 0\n1 WaitSeconds 0 -1 3\n2 NumberConstant 2 0\n3 WaitOneTick 0 -1 1\n"},
    {"assignments address globals and list elements",
     {{1, 43, G, GReal}, {2, 21}, {1, 43, G, GListReal}, {2, 43, G, GListReal}},
     "0 ExecBlock 1 -1 0\n1 AssignGlobalNumber 0 -1 4\n2 NumberConstant 4 0\n"
     "3 AssignGlobalNumberElement 1 0 2\n4 ReadGlobalNumberElement 1 0 0\n"},
    {"codes 0 and 44 read an icon variable",
     {{1, 44, G, GIcon}, {2, 0, G, GIcon}, {1, 44, G, GIcon}, {2, 44, G, GIcon}},
     "0 ExecBlock 1 -1 0\n1 AssignGlobalIcon 0 -1 4\n2 ReadGlobalIcon 0 -1 0\n3 AssignGlobalIcon 0 -1 2\n"
     "4 ReadGlobalIcon 0 -1 0\n"},
    {"an assignment without a usable operand is dropped",
     {{1, 43, G, GReal}, {2, 402}, {1, 43, G, GReal}, {2, 51, G, GText}, {1, 43, G, GText}, {2, 20}},
     "0 DoNothing -1 -1 0\n"},
    {"a reference outside its tree or of another store is refused",
     {{1, 43, G, 99}, {2, 20}, {1, 43, L, -1}, {2, 20}, {1, 43, G, GLogic}, {2, 20}}, "0 DoNothing -1 -1 0\n"},
    {"a call of a function without a number output does not compile as a number",
     {{1, 43, G, GReal}, {2, 47, G, GMain}, {1, 43, G, GReal}, {2, 47, G, GFunction}},
     // f's frame: parameter a, the outputs r (offset 2), logic .. sprite, local b
     "0 ExecSingleCommand 0 -1 0\n1 AssignGlobalNumber 0 -1 24\n2 CallNumberFunction 25 2 0\n"
     "3 ExecBlock 10 -1 0\n4 PushLocalNumber 0 -1 11\n5 PushLocalNumber 0 -1 10\n6 PushLocalLogic 0 -1 9\n"
     "7 PushLocalText 0 -1 8\n8 PushLocalIcon 0 -1 7\n9 PushLocalPicture 0 -1 6\n10 PushLocalSound 0 -1 5\n"
     "11 PushLocalMusic 0 -1 4\n12 PushLocalMap 0 -1 3\n13 PushLocalSprite 0 -1 2\n14 PushLocalNumber 0 -1 1\n"
     "15 ExecBlock 8 -1 0\n16 PopLocalNumbers 3 -1 9\n17 PopLocalTexts 1 -1 8\n18 PopLocalLogics 1 -1 7\n"
     "19 PopLocalIcons 1 -1 6\n20 PopLocalMaps 1 -1 5\n21 PopLocalPictures 1 -1 4\n22 PopLocalSprites 1 -1 3\n"
     "23 PopLocalSounds 1 -1 2\n24 PopLocalMusics 1 -1 1\n"},
};

class CompilerLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(CompilerLayout, BodyDump) {
  InstallMain(GetParam().commands);
  CompileProgram();
  // Body 0 is compiled first and f's body follows directly, so f's code entry marks the end of
  // body 0's dump.
  EXPECT_EQ(Dump(0, ProgramTree.infos[ProgramTree.count - 2].codeEntry), GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(Layouts, CompilerLayout, testing::ValuesIn(LayoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                           std::string name;
                           // Test names may hold only letters, digits and underscores and must be
                           // unique, so two case names must not differ in punctuation alone.
                           for (const char* c = info.param.name; *c; ++c) name += isalnum(*c) ? *c : '_';
                           return name;
                         });

TEST(Compiler, MainCallComesAfterTheBodiesAndCallsArePatchedForward) {
  // Body 0 calls f before f's body (1) is compiled.
  InstallMain({{1, 47, G, GFunction}});
  CompileProgram();
  int32_t fEntry = ProgramTree.infos[ProgramTree.count - 2].codeEntry;
  // Entry 0 is the ExecSingleCommand around the body and entry 1 the call. Its target was unknown
  // when it was compiled and is filled in once f's body has its place.
  EXPECT_EQ(CodeArray.items[1].param1, fEntry);
  // f's body takes two entries, ExecSingleCommand and ExecBreak, so the code that calls main
  // begins right behind them.
  EXPECT_EQ(MainEntryIndex, fEntry + 2);
  // The main definition has the local m: one push and one pop.
  EXPECT_EQ(Dump(MainEntryIndex, CodeArray.count),
            std::to_string(MainEntryIndex) + " CallFunctionWithFrame 0 -1 0\n" + std::to_string(MainEntryIndex + 1) +
                " ExecBlock 0 -1 0\n" + std::to_string(MainEntryIndex + 2) + " PushLocalNumber 0 -1 1\n" +
                std::to_string(MainEntryIndex + 3) + " ExecBlock 0 -1 0\n" + std::to_string(MainEntryIndex + 4) +
                " PopLocalNumbers 1 -1 1\n");
}

TEST(Compiler, ArgumentsReadTheCallersLocalsPastTheValuesAlreadyPushed) {
  // In body 0 (main, local m at offset 1): f(a := m, b := m).
  InstallMain({{1, 47, G, GFunction}, {2, 43, L, LFa}, {3, 43, L, LMainM}, {2, 43, L, LFb}, {3, 43, L, LMainM}});
  CompileProgram();
  // a := m with nothing pushed yet; b := m after a and f's outputs: two numbers lie past m.
  EXPECT_EQ(Dump(2, 5), "2 ExecBlock 10 -1 0\n3 PushLocalNumberFromOperand 0 -1 13\n4 ReadLocalNumber 1 -1 0\n");
  // Offsets count back from the top and separately for each type. Ten values have been pushed by
  // now, but just a and the output r are numbers, so m moves from offset 1 to 1 + 2 = 3.
  EXPECT_EQ(Dump(14, 16), "14 PushLocalNumberFromOperand 0 -1 2\n15 ReadLocalNumber 3 -1 0\n");
  // The counters must be back at zero after the call, or locals read by later commands would get
  // wrong offsets.
  for (int32_t depth : CompileLocalDepth) EXPECT_EQ(depth, 0);
}

TEST(Compiler, CallsOfBodiesThatGetNoCodeEntryAreLeftOut) {
  std::vector<Node> locals = StandardLocals;
  std::vector<Node> program = MainBody({{1, 47, G, GFunction}, {1, 47, L, LF}});
  program.push_back({0, 47, 0, -1, -1, -1, Disabled});
  for (int32_t target : {1, static_cast<int32_t>(program.size()) - 1, 99, -1}) {  // nested, disabled, outside, none
    locals[LF].dataIndex = target;
    // InstallMain would not do here: it would take target 1 for the placeholder and repoint it at
    // f's proper body.
    InstallTrees(StandardGlobals, locals, program);
    CompileProgram();
    // Both the call through GLOBAL and the direct one through LOCAL are dropped, which leaves an
    // empty command list.
    EXPECT_EQ(Dump(0, 1), "0 DoNothing -1 -1 0\n") << target;
    EXPECT_EQ(ProgramTree.infos[ProgramTree.count - 1].codeEntry, -1);
  }
}

TEST(Compiler, ALocalDefinitionReferenceRunsTheBodyInTheCurrentFrame) {
  InstallMain({{1, 47, L, LF}, {1, 43, G, GReal}, {2, 47, L, LF}});
  CompileProgram();
  // No pushes or pops surround the call, unlike a call through GFunction. Such a reference yields
  // no number either, so the assignment is dropped and a single command remains.
  EXPECT_EQ(Dump(0, 2), "0 ExecSingleCommand 0 -1 0\n1 CallFunction 2 -1 1\n");
}

TEST(Compiler, WithoutAMainDefinitionTheProgramStartsAtTheFirstBody) {
  InstallTrees(StandardGlobals, {}, MainBody({{1, 9}}));
  CompileProgram();
  EXPECT_EQ(MainEntryIndex, 0);
  InstallTrees({}, {}, {});
  CompileProgram();
  EXPECT_EQ(MainEntryIndex, 0);
  // Even an empty program gets one entry, so that MainEntryIndex 0 names an instruction that
  // exists.
  EXPECT_EQ(Dump(0, CodeArray.count), "0 DoNothing 0 -1 0\n");
}

TEST(Compiler, ItemListsCountOperandsAndTakeTheOneOperandForm) {
  static auto many = []() -> double { return 0; };
  static auto one = []() -> double { return 0; };
  InstallTrees(StandardGlobals, StandardLocals,
               {{0, 47}, {1, 1}, {2, 18}, {2, 1}, {3, 19}, {2, 402}, {1, 20}, {0, 47}, {1, 19}, {0, 47}, {1, 402}});
  // Item 0 holds the operands 1, 2 and 3, the second inside a nested group, and a comment that
  // does not count: three operands give the parameter 2 and skips 3, 2 and 1. Item 7 has one
  // operand and takes the separate one-operand function. Item 9 holds nothing but a comment, so
  // compiling fails and leaves no code.
  struct {
    int32_t item;
    bool compiles;
    int32_t param1;
    bool oneForm;
    std::vector<int32_t> skips;
  } cases[] = {{0, true, 2, false, {3, 2, 1}}, {7, true, 0, true, {1}}, {9, false, 0, false, {}}};
  for (const auto& c : cases) {
    TruncateCode(0);
    ASSERT_EQ(CompileItemList(CompileNumber, c.item, +many, +one), c.compiles) << c.item;
    if (!c.compiles) {
      EXPECT_EQ(CodeArray.count, 0);
      continue;
    }
    EXPECT_EQ(CodeArray.items[0].param1, c.param1);
    // Both functions return the same value, so the form chosen shows in the function pointer and
    // not in a result.
    EXPECT_EQ(CodeArray.items[0].instruction.any, c.oneForm ? Instruction(+one).any : Instruction(+many).any);
    for (size_t k = 0; k < c.skips.size(); ++k) EXPECT_EQ(CodeArray.items[1 + k].skip, c.skips[k]);
  }
}

TEST(Compiler, NestingBeyondTheDepthLimitDoesNotCompile) {
  std::vector<Node> commands;
  // One level takes two tree depths, the if at 1 + 2k and its then slot at 2 + 2k, so the break
  // inside the innermost slot stands at 1 + 2 * levels.
  const int levels = MaxCompileDepth + 50;
  for (int k = 0; k < levels; ++k) {
    commands.push_back({1 + 2 * k, 2});
    commands.push_back({2 + 2 * k, 4});
  }
  commands.push_back({1 + 2 * levels, 9});
  InstallTrees(StandardGlobals, StandardLocals, MainBody(commands));
  CompileProgram();
  int32_t ifs = 0;
  for (int32_t k = 0; k < CodeArray.count; ++k) ifs += CodeArray.items[k].instruction.any == Instruction(ExecIf).any;
  // The ifs down to the limit are kept and the 50 deeper ones dropped; going too deep does not
  // discard the whole program.
  EXPECT_EQ(ifs, MaxCompileDepth);
}

TEST(Compiler, VirtualKeyConstants) {
  // The codes do not map to keys by one fixed difference. Letters run straight, 146 + 25 = 171 for
  // 'Z', but the digits start at '1' and end with '0', so 198 is not '1' + 9. The rows probe the
  // ends of such runs.
  const struct {
    int32_t code;
    int32_t key;
  } cases[] = {{134, 0x70}, {140, 0x76}, {145, 0x7B}, {146, 'A'}, {171, 'Z'}, {172, 0x60}, {182, 0x6E},
               {186, 0x6F}, {187, 0xAD}, {188, 0x90}, {189, '1'}, {198, '0'}, {199, 0xC0}, {209, 0xBF},
               {210, 0x1B}, {214, 0x08}, {217, 0x25}, {220, 0x28}, {225, 0x21}, {227, 0x2A}, {228, 0x91},
               {230, 0x10}, {233, 0x20}};
  for (const auto& c : cases) {
    InstallTrees({}, {}, {{0, c.code}});
    ASSERT_TRUE(CompileNumber(0)) << c.code;
    EXPECT_EQ(NumberConstantValue(CodeArray.items[0]), c.key) << c.code;
  }
}

// Rows and results whose instruction functions are not written yet: they must not compile, and
// leave this list once they do.
const std::set<std::pair<int32_t, uint16_t>> ResultsWithoutInstructions = {
    {245, ResultNumber},  {250, ResultCommand}, {250, ResultNumber},
    {251, ResultCommand}, {251, ResultNumber},  {252, ResultCommand}, {252, ResultNumber},  {254, ResultCommand},
    {254, ResultLogic},   {636, ResultCommand}, {636, ResultNumber},  {637, ResultCommand}, {637, ResultNumber},
};

TEST(CompilerTable, ParallelToTheElementTable) {
  // Has to stop the test on failure, since the loop uses one row number for both tables.
  ASSERT_EQ(ElementInstructionCount, ElementTableCount);
  for (int32_t row = 0; row < ElementTableCount; ++row) {
    EXPECT_EQ(ElementInstructionTable[row].code, ElementTable[row].code) << ElementTable[row].name;
    const ElementInfo& element = ElementTable[row];
    for (int32_t s = 0; s < element.slotCount; ++s)
      if (ElementInstructionTable[row].command.instruction.any || ElementInstructionTable[row].value.instruction.any) {
        // A row that has an instruction needs a definite type in each slot; Any would not tell
        // which kind of operand to compile.
        EXPECT_NE(element.slots[s].type, OperandType::Any) << element.name;
      }
  }
}

// A minimal item of each row for each result it claims: a reference to a global of its kind,
// and an operand of its operand type where it takes one.
std::vector<Node> FixtureFor(const ElementInfo& element, uint16_t result) {
  std::vector<Node> nodes;
  Node item = {1, element.code};
  if (const VariableKind* kind = FindVariableKind(element.code)) {
    // Indexed by the store number of the variable kind, whose order differs from GlobalIndex: icon
    // comes third here and text last.
    static const int32_t globals[] = {GReal, GLogic, GIcon, GMap, GMusic, GPicture, GSound, GSprite, GText};
    item.refSection = G;
    item.refIndex = globals[kind->store];
  }
  // f has an output of each of the nine value types, so one call can serve whichever value result
  // is asked for.
  if (element.code == CodeFunction) item = {1, 47, G, GFunction};
  if (element.code >= CodeListSize && element.code <= CodeListAuto) item = {1, element.code, G, GListReal};
  nodes.push_back(item);
  if (element.code == CodeCase) {
    // A case without a selector compiles to nothing, so it gets one, and a label with the same
    // number.
    nodes.insert(nodes.end(), {{2, 12}, {3, 20}, {2, 13}, {3, 14}, {4, 20}});
  } else if (result == ResultCommand || !(element.results & ResultCommand)) {
    // Both arrays follow the order of OperandType from Number on. A row that can be a command as
    // well as a value gets an operand just for the command: a variable is assigned from it, but
    // read without one.
    static const int32_t reads[] = {GReal, GLogic, GText, GIcon, GPicture, GSound, GMusic, GMap, GSprite};
    static const int32_t codes[] = {43, 63, 51, 44, 246, 45, 46, 48, 49};
    int type = static_cast<int>(element.operandType) - static_cast<int>(OperandType::Number);
    // A type outside 0 to 8 has no matching global, and the item then stays without an operand.
    if ((element.operands == OperandPattern::Operand || element.operands == OperandPattern::List) && type >= 0 &&
        type < 9)
      nodes.push_back({2, codes[type], G, reads[type]});
  }
  return nodes;
}

TEST(CompilerTable, EveryRowThatClaimsAResultCompiles) {
  const struct {
    uint16_t result;
    ItemCompiler compile;
  } results[] = {{ResultCommand, CompileCommand}, {ResultNumber, CompileNumber}, {ResultLogic, CompileLogic},
                 {ResultText, CompileText},       {ResultIcon, CompileIcon},     {ResultPicture, CompilePicture},
                 {ResultSound, CompileSound},     {ResultMusic, CompileMusic},   {ResultMap, CompileMap},
                 {ResultSprite, CompileSprite}};
  for (int32_t row = 0; row < ElementTableCount; ++row) {
    const ElementInfo& element = ElementTable[row];
    for (const auto& r : results) {
      bool claimed = (element.results & r.result) != 0;
      InstallMain(FixtureFor(element, r.result));
      // Node 1 is the fixture's item, directly below body 0. It is compiled alone, without
      // CompileProgram, so the code array holds nothing but its entries.
      bool compiled = r.compile(1);
      if (!claimed || ResultsWithoutInstructions.count({element.code, r.result})) {
        EXPECT_FALSE(compiled) << element.name << " result " << r.result;
      } else {
        EXPECT_TRUE(compiled) << element.name << " result " << r.result;
      }
      if (!compiled) {
        // A failed compile must take back what it had already emitted, or a dropped command would
        // leave stray entries in the code around it.
        EXPECT_EQ(CodeArray.count, 0) << element.name;
      }
    }
  }
}

}  // namespace
