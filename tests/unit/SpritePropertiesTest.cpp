/*
 * Runs single property instructions through the interpreter and compiles small item trees, then
 * checks the sprite or the code cell that results. The fixture refills the stores, sprite lists,
 * screen record and code before a test, since the whole process shares them. A table found by
 * property code gives four setters and four reads, and an addressing row picks among them by its
 * form number. The compiler tests set up their own trees and stores instead.
 */
#include <gtest/gtest.h>

#include <vector>

#include "instructions/SpriteProperties.h"
#include "runtime/CodeDump.h"
#include "runtime/Compiler.h"
#include "runtime/CompilerTables.h"
#include "runtime/ItemTree.h"
#include "runtime/Variables.h"
#include "screen/SpriteMotion.h"
#include "tests/unit/TreeFixture.h"
#include "values/Stores.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

// The addressing forms all reach sprite 2: the store holds four sprites, list 0 has index 1.
struct Form {
  const char* name;
  // The meaning depends on the form: a store index or a count back from the store's end, and for
  // element forms also a list; -1 stands where no list is used.
  int32_t param1, param2;
  int32_t form;  // index into the instruction forms
};
const Form Forms[] = {
    {"global", 2, -1, 0},
    {"global element", 1, 0, 1},
    {"local", 2, -1, 2},   // count 4 - 2
    {"local element", 3, 1, 3},  // 4 - 3 + index 1; list count 1 - 1 = list 0
};

class SpriteProperties : public testing::Test {
 protected:
  void SetUp() override {
    FreeStores();
    InitStores();
    for (int k = 0; k < 4; ++k) SpriteStore.AddDefault();
    SpriteStore.items[2].Recreate(4, 4);
    // Index 1, size 3, step 0: with no step, the element forms reach the same sprite on every run,
    // so a setter and the read after it agree.
    ListStore.Push({1, 3, 0});
    // These lists hold sprite indices, so entries left by another test would name sprites of the
    // old store.
    VisibleSprites.count = MovingSprites.count = AnimatedSprites.count = 0;
    SpriteScreen = {};
    TruncateCode(0);
  }
  void TearDown() override {
    ReleaseSpriteVariables(0);
    TruncateCode(0);
  }
  static void RunSetter(Instruction setter, const Form& f, double number) {
    TruncateCode(0);
    EmitInstruction(setter, f.param1, f.param2);
    EmitNumberConstant(number);
    ExecPointer = CodeArray.items;
    RunCommand();
    // One cell for the setter and one for its operand. A setter that left the operand unread would
    // make the constant the next command.
    EXPECT_EQ(ExecPointer, CodeArray.items + 2) << f.name;
  }
  static void RunLogicSetter(Instruction setter, const Form& f, bool value) {
    TruncateCode(0);
    EmitInstruction(setter, f.param1, f.param2);
    EmitInstructionP1(LogicConstant, value ? 1 : 0);
    ExecPointer = CodeArray.items;
    RunCommand();
  }
  static double RunRead(Instruction read, const Form& f) {
    TruncateCode(0);
    EmitInstruction(read, f.param1, f.param2);
    ExecPointer = CodeArray.items;
    return RunNumber();
  }
  static uint8_t RunLogicRead(Instruction read, const Form& f) {
    TruncateCode(0);
    EmitInstruction(read, f.param1, f.param2);
    ExecPointer = CodeArray.items;
    return RunLogic();
  }
  static const SpritePropertyInstructions& Property(int32_t code) { return *FindSpriteProperty(code); }
  static Sprite& Target() { return SpriteStore.items[2]; }
};

}  // namespace

// Calls SetUp and TearDown itself so that each form starts from untouched sprites. The framework
// calls them once more around the test, so both must bear being run repeatedly.
TEST_F(SpriteProperties, EverySetterAndReadInEveryForm) {
  for (const Form& f : Forms) {
    SCOPED_TRACE(f.name);
    SetUp();
    // Y goes first to give the X setter a nonzero value it could lose: passing 0 for Y would show
    // as targetY 0 instead of 3.
    RunSetter(Property(251).set[f.form].instruction, f, 3.0);
    RunSetter(Property(250).set[f.form].instruction, f, 5.0);
    EXPECT_EQ(Target().targetY, 3.0);  // X keeps the current target Y
    EXPECT_EQ(Target().currentX, 5.0);  // hidden: a jump
    EXPECT_EQ(RunRead(Property(250).read[f.form].instruction, f), 5.0);
    EXPECT_EQ(RunRead(Property(251).read[f.form].instruction, f), 3.0);

    // Directions are quarter turns here: (Pi + 0.2) / (Pi / 2) is about 2.13, stored as 2 and read
    // back as Pi.
    RunSetter(Property(252).set[f.form].instruction, f, Pi + 0.2);
    EXPECT_EQ(Target().direction, 2);
    EXPECT_DOUBLE_EQ(RunRead(Property(252).read[f.form].instruction, f), Pi);

    RunSetter(Property(636).set[f.form].instruction, f, 2.4);
    EXPECT_EQ(Target().requestedPhase, 2);
    EXPECT_EQ(RunRead(Property(636).read[f.form].instruction, f), 2.0);

    RunSetter(Property(637).set[f.form].instruction, f, 0.5);
    EXPECT_EQ(Target().statusBarOn, 1);
    EXPECT_EQ(RunRead(Property(637).read[f.form].instruction, f), 0.5);
    RunSetter(Property(637).set[f.form].instruction, f, -1.0);
    EXPECT_EQ(Target().statusBarOn, 0);

    RunLogicSetter(Property(254).set[f.form].instruction, f, true);
    EXPECT_EQ(Target().visible, 1);
    EXPECT_EQ(RunLogicRead(Property(254).read[f.form].instruction, f), 1);
    EXPECT_EQ(VisibleSprites.count, 1);
    for (int32_t k : {0, 1, 3}) EXPECT_EQ(SpriteStore.items[k].currentX, 0.0) << k;
    TearDown();
  }
}

TEST_F(SpriteProperties, ElementFormsAdvanceTheListAndOutsideSpritesAreSkipped) {
  // With step 1 the list moves on after each use; from index 2 the next step reaches the size, 3,
  // and wraps to 0.
  ListStore.items[0].step = 1;
  RunSetter(SetGlobalSpriteXElement, Forms[1], 7.0);  // sprite 1 + 1, then index 2
  EXPECT_EQ(SpriteStore.items[2].currentX, 7.0);
  EXPECT_EQ(ListStore.items[0].currentIndex, 2);
  EXPECT_EQ(RunRead(ReadGlobalSpriteXElement, Forms[1]), 0.0);  // sprite 3, then index 0
  EXPECT_EQ(ListStore.items[0].currentIndex, 0);
  // A sprite outside the store: the operand runs, nothing changes, reads give 0.
  const Form outside = {"outside", 100, -1, 0};
  // RunSetter still expects both cells to be consumed, although index 100 lies far past the four
  // sprites.
  RunSetter(SetGlobalSpriteStatus, outside, 0.75);
  EXPECT_EQ(RunRead(ReadGlobalSpriteStatus, outside), 0.0);
  EXPECT_EQ(RunLogicRead(ReadGlobalSpriteVisible, outside), 0);
}

TEST_F(SpriteProperties, StatusMarksOnlyAChange) {
  static int32_t marks;
  marks = 0;
  SpriteScreen.markPixelRectDirty = [](int32_t, int32_t, int32_t, int32_t) { ++marks; };
  SetSpriteVisible(2, true);
  marks = 0;
  const Form& f = Forms[0];
  RunSetter(SetGlobalSpriteStatus, f, 0.3);
  RunSetter(SetGlobalSpriteStatus, f, 0.3);
  EXPECT_EQ(marks, 1);
  RunSetter(SetGlobalSpriteStatus, f, -2.0);
  EXPECT_EQ(Target().statusBarOn, 0);
  EXPECT_EQ(marks, 2);
  SpriteScreen = {};
}

TEST(SpritePropertyTable, NamedForTheDumpAndFoundByCode) {
  for (int32_t code : {250, 251, 252, 254, 636, 637}) {
    const SpritePropertyInstructions* property = FindSpriteProperty(code);
    ASSERT_NE(property, nullptr) << code;
    for (int32_t form = 0; form < 4; ++form) {
      EXPECT_STREQ(FindInstructionName(property->set[form].instruction), property->set[form].name);
      EXPECT_STREQ(FindInstructionName(property->read[form].instruction), property->read[form].name);
    }
    EXPECT_EQ(property->result, code == 254 ? ResultLogic : ResultNumber);
  }
  // 49 is the code of the sprite items themselves in the trees below, and 253 is a gap between two
  // property codes.
  EXPECT_EQ(FindSpriteProperty(49), nullptr);
  EXPECT_EQ(FindSpriteProperty(253), nullptr);
}

namespace {

using Node = TreeNode;
using NodeTree = TreeFixture;

NodeTree Globals, Locals, Program;

// GLOBAL: sprite 1 with X and visibility items. LOCAL: the main definition with a local sprite
// that has an X item. PROGRAM: `commands` as body 0.
void InstallSpriteTrees(const std::vector<Node>& commands) {
  FreeStores();
  InitStores();
  SpriteStore.AddDefault();
  SpriteStore.AddDefault();
  Globals.Build({{0, 49, 0, -1, SectionSprite, 1}, {1, 250}, {1, 254}}, GlobalTree);
  Locals.Build({{0, 47, 0, -1, SectionProgram, 0}, {1, 49, 0, -1, SectionSprite, 0}, {2, 250}}, LocalTree);
  // The root takes index 0, so the first command is node 1, the index the test compiles.
  std::vector<Node> program = {{0, 47}};
  program.insert(program.end(), commands.begin(), commands.end());
  Program.Build(program, ProgramTree);
  AllocateListVariables(GlobalTree.items, GlobalTree.infos, GlobalTree.count, true);
  PropagateSpriteAddressing(GlobalTree.items, GlobalTree.infos, GlobalTree.count);
  AllocateListVariables(LocalTree.items, LocalTree.infos, LocalTree.count, false);
  // Local offsets must be final before the property items take over their sprite's addressing in
  // the next step.
  AssignLocalOffsets();
  PropagateSpriteAddressing(LocalTree.items, LocalTree.infos, LocalTree.count);
  TruncateCode(0);
  for (int32_t& depth : CompileLocalDepth) depth = 0;
}

}  // namespace

TEST(SpritePropertyCompiler, PropertiesCompileInTheFormOfTheirSprite) {
  struct Case {
    const char* what;
    std::vector<Node> commands;
    ItemCompiler compile;
    Instruction expected;  // empty: must not compile
    int32_t param1;
  };
  // A command node here gives depth, code, section and the index it refers to: in the global tree
  // 1 is the X item, 2 the visibility item and 0 the sprite. The compile function decides between
  // setter and read. The only local sprite lies 1 back from the end, hence param1 1.
  const Case cases[] = {
      {"global X setter", {{1, 250, SectionGlobal, 1}, {2, 20}}, CompileCommand, SetGlobalSpriteX, 1},
      {"global X read", {{1, 250, SectionGlobal, 1}}, CompileNumber, ReadGlobalSpriteX, 1},
      {"visibility setter", {{1, 254, SectionGlobal, 2}, {2, 65}}, CompileCommand, SetGlobalSpriteVisible, 1},
      {"visibility read", {{1, 254, SectionGlobal, 2}}, CompileLogic, ReadGlobalSpriteVisible, 1},
      {"visibility is no number", {{1, 254, SectionGlobal, 2}}, CompileNumber, {}, 0},
      {"X is no logic value", {{1, 250, SectionGlobal, 1}}, CompileLogic, {}, 0},
      {"code and item differ", {{1, 251, SectionGlobal, 1}, {2, 20}}, CompileCommand, {}, 0},
      {"a reference to the sprite itself", {{1, 250, SectionGlobal, 0}, {2, 20}}, CompileCommand, {}, 0},
      {"local X setter", {{1, 250, SectionLocal, 2}, {2, 20}}, CompileCommand, SetLocalSpriteX, 1},
  };
  for (const Case& c : cases) {
    InstallSpriteTrees(c.commands);
    bool compiled = c.compile(1);
    ASSERT_EQ(compiled, c.expected.any != nullptr) << c.what;
    if (!compiled) {
      EXPECT_EQ(CodeArray.count, 0) << c.what;
      continue;
    }
    EXPECT_EQ(CodeArray.items[0].instruction.any, c.expected.any) << c.what;
    EXPECT_EQ(CodeArray.items[0].param1, c.param1) << c.what;
  }
  TruncateCode(0);
}

TEST_F(SpriteProperties, PoppedLocalSpritesLeaveTheListsFirst) {
  SetSpriteVisible(1, true);
  SetSpriteVisible(2, true);
  SetSpriteVisible(3, true);
  SpriteStore.items[2].Recreate(4, 1);
  // Sprite 2 was shown before it got resting phases, so it is hidden and shown again below to
  // enter the animated list.
  SpriteStore.items[2].block->restingPhases = 2;
  // Sprite 3 is visible, so a new target makes it travel and puts it on the moving list.
  SetSpriteTarget(3, 2.0, 0.0);
  SetSpriteVisible(2, false);
  SetSpriteVisible(2, true);  // animated again
  ASSERT_EQ(AnimatedSprites.count, 1);
  ASSERT_EQ(MovingSprites.count, 1);
  TruncateCode(0);
  EmitInstructionP1(PopLocalSprites, 2);
  ExecPointer = CodeArray.items;
  RunCommand();
  // Popping two of four sprites removes 2 and 3, one from the animated list and one from the
  // moving list; only index 1 stays visible.
  EXPECT_EQ(SpriteStore.count, 2);
  EXPECT_EQ(VisibleSprites.count, 1);
  EXPECT_EQ(VisibleSprites.items[0], 1);
  EXPECT_EQ(MovingSprites.count, 0);
  EXPECT_EQ(AnimatedSprites.count, 0);
  MoveSprites();  // nothing left that points past the store
  AnimateSprites();
}
