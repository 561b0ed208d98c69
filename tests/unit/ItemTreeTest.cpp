/*
 * Checks the passes that turn a flat, depth-first array of program items into addresses for their
 * variables. BuildItemInfo first derives parents and subtree sizes from the item flags;
 * AllocateListVariables then adds list descriptors and, on request, copies of the listed values;
 * AssignLocalOffsets works out frame positions through LocalTree; PropagateSpriteAddressing comes
 * last and hands a sprite's address to its properties. TestTree owns the items and their infos and
 * runs the first pass when constructed, so each test calls only the later ones it needs.
 * Constants, names and descriptors go into global stores, which the ItemTreeTest fixture cuts back
 * afterwards.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "runtime/ElementCodes.h"
#include "runtime/ItemTree.h"
#include "runtime/VariableCodes.h"
#include "values/Stores.h"
#include "values/Text.h"

namespace {

// One of two flag values that switch an item off in these tests; some fixtures use 0x80 instead,
// with the same result.
constexpr int32_t Disabled = 0x10;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// One item of a fixture: its depth decides the has-children and next-sibling flags.
struct Node {
  // Nodes are listed parent first, and a child is one deeper than its parent.
  int depth;
  int32_t code;
  // An index into the store that fits the code; -1 means that the item has no constant.
  int32_t data = -1;
  // An index into TextStore, or -1 for no name.
  int32_t name = -1;
  int32_t flags = 0;  // extra flag bits, such as Disabled
};

// Derives the shape flags from the depths. For depths 0, 1, 2, 1, 0 the first two nodes get both
// flags, and the other three get none.
std::vector<ProgramItem> MakeItems(const std::vector<Node>& nodes) {
  std::vector<ProgramItem> items;
  for (size_t i = 0; i < nodes.size(); ++i) {
    int32_t flags = nodes[i].flags;
    if (i + 1 < nodes.size() && nodes[i + 1].depth > nodes[i].depth) flags |= ItemHasChildren;
    // The scan ends at the first shallower node, because a node of equal depth beyond it belongs
    // to another parent.
    for (size_t j = i + 1; j < nodes.size() && nodes[j].depth >= nodes[i].depth; ++j)
      if (nodes[j].depth == nodes[i].depth) {
        flags |= ItemHasNextSibling;
        break;
      }
    // Every item with a constant gets the same section, whatever its code, so a pass can choose
    // the right store only by the element code.
    items.push_back({flags, 0, -1, nodes[i].data >= 0 ? SectionReal : -1, nodes[i].data, -1, nodes[i].name,
                     nodes[i].code});
  }
  return items;
}

// items is declared before infos because members are initialised in that order, and infos takes
// its size from items.
struct TestTree {
  std::vector<ProgramItem> items;
  std::vector<ItemInfo> infos;

  explicit TestTree(const std::vector<Node>& nodes) : items(MakeItems(nodes)), infos(items.size()) {
    BuildItemInfo(items.data(), infos.data(), Count());
  }
  int32_t Count() const { return static_cast<int32_t>(items.size()); }
  // Descriptors are made either way. Passing true also copies each listed variable once per
  // element into its store; false leaves the stores of values as they are.
  void AllocateLists(bool allocate) { AllocateListVariables(items.data(), infos.data(), Count(), allocate); }
  void PropagateSprites() { PropagateSpriteAddressing(items.data(), infos.data(), Count()); }
  // The reference points into ListStore, so use it before anything more is pushed there.
  const ListDescriptor& Descriptor(int32_t item) const { return ListStore.items[infos[item].listIndex]; }
};

// Every test leaves the stores and LocalTree as it found them.
class ItemTreeTest : public ::testing::Test {
 protected:
  // Remembers how long each store is, so tests may append to the stores but must not remove
  // entries that were there before.
  void SetUp() override {
    numbers_ = NumberStore.count;
    logics_ = BoolStore.count;
    texts_ = TextStore.count;
    lists_ = ListStore.count;
    icons_ = IconStore.count;
    maps_ = MapStore.count;
    pictures_ = PictureStore.count;
    sounds_ = SoundStore.count;
    musics_ = MusicStore.count;
    sprites_ = SpriteStore.count;
    localTree_ = LocalTree;
  }
  void TearDown() override {
    NumberStore.DropLast(NumberStore.count - numbers_);
    BoolStore.DropLast(BoolStore.count - logics_);
    TextStore.DropLast(TextStore.count - texts_);
    ListStore.DropLast(ListStore.count - lists_);
    IconStore.DropLast(IconStore.count - icons_);
    MapStore.DropLast(MapStore.count - maps_);
    PictureStore.DropLast(PictureStore.count - pictures_);
    SoundStore.DropLast(SoundStore.count - sounds_);
    MusicStore.DropLast(MusicStore.count - musics_);
    SpriteStore.DropLast(SpriteStore.count - sprites_);
    // LocalTree may still point at the arrays of a TestTree that was destroyed when the test body
    // ended, so it must not stay in place.
    LocalTree = localTree_;
  }

  static int32_t Number(double value) { return NumberStore.Push(value); }
  // Returns the index and not a pointer, which is the form in which items refer to their names.
  static int32_t Name(const char* string) {
    int32_t at = TextStore.AddEmpty();
    TextStore.items[at].AssignChars(string);
    return at;
  }
  // LocalTree borrows the arrays, so the tree must outlive each use of it.
  static void UseAsLocalTree(TestTree& tree) { LocalTree = {tree.items.data(), tree.infos.data(), tree.Count()}; }
  // The order matters: a listed local takes as many places as its list has elements, so the
  // descriptors must exist before offsets are counted. No copies are made, as the values of locals
  // are pushed by each call.
  static void BuildLocals(TestTree& tree) {
    tree.AllocateLists(false);
    UseAsLocalTree(tree);
    AssignLocalOffsets();
  }

 private:
  int32_t numbers_, logics_, texts_, lists_, icons_, maps_, pictures_, sounds_, musics_, sprites_;
  ItemTree localTree_;
};

// ---- Shape ----

struct ShapeCase {
  const char* what;
  // The flags are given directly, not through MakeItems, so that shapes no list of depths could
  // produce can be tried.
  std::vector<int32_t> flags;
  std::vector<int32_t> parents;
  std::vector<int32_t> sizes;
  // Whether the flags describe a complete tree, which is what CheckTreeShape must answer.
  bool exact;
};

constexpr int32_t H = ItemHasChildren;
constexpr int32_t S = ItemHasNextSibling;

// In the second case item 3 has no flags, so it closes its own level and that of item 2, which has
// no sibling either. Item 0 does have one, so item 4 is top-level and item 0 spans 4 items. The
// inexact cases must still give usable parents and sizes.
TEST(ItemTreeShape, ParentsAndSubtreeSizesFromFlags) {
  const ShapeCase cases[] = {
      {"flat siblings", {S, S, 0}, {-1, -1, -1}, {1, 1, 1}, true},
      {"nested with a sibling after", {H | S, S, H, 0, 0}, {-1, 0, 0, 2, -1}, {4, 1, 2, 1, 1}, true},
      {"one leaf closes three levels", {H | S, H, H, 0, 0}, {-1, 0, 1, 2, -1}, {4, 3, 2, 1, 1}, true},
      {"single item", {0}, {-1}, {1}, true},
      {"children flag on the last item", {S, H}, {-1, -1}, {1, 1}, false},
      {"sibling flag on the last child", {H, S}, {-1, 0}, {2, 1}, false},
      {"sibling flag on the last top-level item", {S}, {-1}, {1}, false},
      {"levels left open", {H, H | S, S, H}, {-1, 0, 1, 1}, {4, 3, 1, 1}, false},
      {"an item after the last top-level item", {0, 0}, {-1, -1}, {1, 1}, false},
      {"children flag on every item", {H, H, H}, {-1, 0, 1}, {3, 2, 1}, false},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t count = static_cast<int32_t>(c.flags.size());
    std::vector<ProgramItem> items;
    for (int32_t i = 0; i < count; ++i) items.push_back({c.flags[i], 0, -1, SectionReal, 100 + i, -1, -1, CodeReal});
    // One guard record behind the array: nothing may be written there.
    std::vector<ItemInfo> infos(count + 1);
    // Filled with a pattern no valid record would have, so that any write past the last item shows
    // in the comparison below.
    std::memset(&infos[count], 0x5A, sizeof(ItemInfo));
    ItemInfo guard = infos[count];
    BuildItemInfo(items.data(), infos.data(), count);
    EXPECT_EQ(std::memcmp(&infos[count], &guard, sizeof(ItemInfo)), 0);
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(infos[i].parent, c.parents[i]) << "item " << i;
      EXPECT_EQ(infos[i].subtreeSize, c.sizes[i]) << "item " << i;
      // Loops step through the array by subtreeSize, so no size may reach past the end, even when
      // the flags promise more items.
      EXPECT_LE(i + infos[i].subtreeSize, count);
    }
    EXPECT_EQ(CheckTreeShape(items.data(), count), c.exact);
  }
  // An empty tree is well formed, and its null pointer must not be read.
  EXPECT_TRUE(CheckTreeShape(nullptr, 0));
}

// -1 stands for no address in each of these fields; the later passes replace it only where an item
// gets one.
TEST(ItemTreeShape, FreshInfosCopyTheDataIndexAndHaveNoAddresses) {
  TestTree tree({{0, CodeReal, 5}, {0, CodeText, -1}});
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(tree.infos[i].dataIndex, tree.items[i].dataIndex);
    EXPECT_EQ(tree.infos[i].listIndex, -1);
    EXPECT_EQ(tree.infos[i].localOffset, -1);
    EXPECT_EQ(tree.infos[i].localListOffset, -1);
    EXPECT_EQ(tree.infos[i].codeEntry, -1);
  }
}

// ---- Number literals ----

constexpr int32_t Digit(int d) { return CodeDigit0 + d; }

// One literal: the digit, sign and point items below it, and the name used when they spell
// nothing.
struct LiteralCase {
  const char* what;
  std::vector<Node> children;  // at depth 1
  const char* name;            // null: no name
  double expected;
};

// The enabled children spell the number in order: minus, 1, exponent mark and 2 read as -1E2,
// which is -100. Digits deeper down count too, so the 7 inside a group is read. The name matters
// only when no child adds anything; its leading number is taken, and a lone minus sign means -1.
TEST_F(ItemTreeTest, NumberLiteralFromDigitsOrName) {
  const LiteralCase cases[] = {
      {"digits and a point", {{1, Digit(1)}, {1, Digit(2)}, {1, CodeDecimalPoint}, {1, Digit(5)}}, "99", 12.5},
      {"name without digits", {}, "3E2", 300},
      {"name that is a minus sign", {}, "-", -1},
      {"minus child alone", {{1, CodeMinusSign}}, nullptr, -1},
      {"sign and exponent", {{1, CodeMinusSign}, {1, Digit(1)}, {1, CodeExponentMark}, {1, Digit(2)}}, nullptr, -100},
      {"leading number of a described name", {}, "262144 elements", 262144},
      {"disabled digit left out", {{1, Digit(1)}, {1, Digit(9), -1, -1, Disabled}, {1, Digit(2)}}, nullptr, 12},
      {"only disabled digits: the name", {{1, Digit(9), -1, -1, 0x80}}, "4", 4},
      {"other codes add nothing", {{1, 1, -1}, {2, Digit(7)}, {1, CodeReal}}, nullptr, 7},
      {"no digits and no name", {}, nullptr, 0},
  };
  for (const LiteralCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The literal is the first item, so its children follow at depth 1 and the closing sibling
    // ends its subtree.
    std::vector<Node> nodes = {{0, CodeNum, -1, c.name ? Name(c.name) : -1}};
    nodes.insert(nodes.end(), c.children.begin(), c.children.end());
    nodes.push_back({0, CodeNum, -1, Name("5")});  // a sibling is not read
    TestTree tree(nodes);
    EXPECT_EQ(ParseNumberLiteral(&tree.items[0], tree.infos[0]), c.expected);
  }
}

// ---- List variables ----

struct SizeCase {
  const char* sizeName;
  int32_t expected;
};

// The size is rounded, 2.5 up to 3 and 2.49 down to 2, then held between 1 and MaxListSize. Text
// without a number counts as 0 and so becomes 1, and values too large for a double end at one
// limit or the other.
TEST_F(ItemTreeTest, ListSizeIsCutIntoOneToInt32Max) {
  const SizeCase cases[] = {
      {"262144 elements", 262144}, {"3", 3},          {"2.5", 3},           {"2.49", 2},
      {"0", 1},                    {"-5", 1},         {"", 1},              {"2147483647", MaxListSize},
      {"3000000000", MaxListSize}, {"1e999", MaxListSize}, {"-1e999", 1}, {"2147483646.5", MaxListSize},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.sizeName);
    TestTree tree({{0, CodeList}, {1, CodeListSize, -1, Name(c.sizeName)}, {1, CodeReal, Number(1)}});
    // Counted after the tree is built, because Number(1) in the fixture pushes an entry of its
    // own.
    int32_t numbers = NumberStore.count;
    tree.AllocateLists(false);
    EXPECT_EQ(tree.Descriptor(0).size, c.expected);
    EXPECT_EQ(NumberStore.count, numbers);  // no copies without allocation
    EXPECT_EQ(tree.infos[2].dataIndex, tree.items[2].dataIndex);
  }
}

// The disabled size item is ignored, which leaves a single element. The variable's own constant
// serves as that element, so even with allocation nothing is copied and the data index stays.
TEST_F(ItemTreeTest, ListWithoutEnabledSizeHasSizeOne) {
  TestTree tree({{0, CodeList}, {1, CodeListSize, -1, Name("4"), Disabled}, {1, CodeReal, Number(1)}});
  int32_t numbers = NumberStore.count;
  tree.AllocateLists(true);
  EXPECT_EQ(tree.Descriptor(0).size, 1);
  EXPECT_EQ(NumberStore.count, numbers);
  EXPECT_EQ(tree.infos[2].dataIndex, tree.items[2].dataIndex);
}

TEST_F(ItemTreeTest, GlobalListVariableMovesToItsCopies) {
  int32_t seven = Number(7);
  TestTree tree({{0, CodeReal, Number(1)}, {0, CodeList}, {1, CodeListSize, -1, Name("3")}, {1, CodeReal, seven}});
  int32_t numbers = NumberStore.count;
  int32_t lists = ListStore.count;
  tree.AllocateLists(true);
  // Asserted, since the loop below would otherwise read entries that do not exist.
  ASSERT_EQ(NumberStore.count, numbers + 3);
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(NumberStore.Get(numbers + k), 7.0);
  // The three copies lie next to each other and the data index moves to the first, so element k is
  // found at dataIndex + k.
  EXPECT_EQ(tree.infos[3].dataIndex, numbers);
  EXPECT_EQ(ListStore.count, lists + 1);
  // The list, its size item and its variable share one descriptor, while item 0, outside the list,
  // keeps -1.
  EXPECT_EQ(tree.infos[1].listIndex, lists);
  EXPECT_EQ(tree.infos[2].listIndex, lists);
  EXPECT_EQ(tree.infos[3].listIndex, lists);
  EXPECT_EQ(tree.infos[0].listIndex, -1);
  EXPECT_EQ(tree.Descriptor(1).size, 3);
  EXPECT_EQ(tree.Descriptor(1).currentIndex, 0);
  EXPECT_EQ(tree.Descriptor(1).step, 0);
}

// The stores have different types, so each case reaches its own through plain functions.
struct StoreCase {
  int32_t code;
  int32_t (*count)();
  int32_t (*addSource)();  // an entry the copies share
  // Numbers and logic values are compared by value. The other kinds must share the source's block,
  // which shows that a copy refers to the same data and does not duplicate it.
  bool (*isCopy)(int32_t source, int32_t copy);
};

// Each variable code must put its four copies at the end of its own store and point the data index
// at the first of them.
TEST_F(ItemTreeTest, ListCopiesGoToTheStoreOfEachVariableCode) {
  const StoreCase cases[] = {
      {CodeReal, [] { return NumberStore.count; }, [] { return NumberStore.Push(2.5); },
       [](int32_t s, int32_t c) { return NumberStore.Get(s) == NumberStore.Get(c); }},
      {CodeLogic, [] { return BoolStore.count; }, [] { return BoolStore.Push(1); },
       [](int32_t s, int32_t c) { return BoolStore.Get(c) == 1; }},
      {CodeText, [] { return TextStore.count; }, [] { return Name("value"); },
       [](int32_t s, int32_t c) { return TextStore.Get(s)->block == TextStore.Get(c)->block; }},
      {CodePicture, [] { return IconStore.count; }, [] { return IconStore.AddBlank(); },
       [](int32_t s, int32_t c) { return IconStore.Get(s)->block == IconStore.Get(c)->block; }},
      {CodeMap, [] { return MapStore.count; }, [] { return MapStore.AddNew(2, 2); },
       [](int32_t s, int32_t c) { return MapStore.Get(s)->block == MapStore.Get(c)->block; }},
      {CodeBackground, [] { return PictureStore.count; }, [] { return PictureStore.AddEmpty(); },
       [](int32_t s, int32_t c) { return PictureStore.Get(s)->block == PictureStore.Get(c)->block; }},
      {CodeSound, [] { return SoundStore.count; }, [] { return SoundStore.AddEmpty(); },
       [](int32_t s, int32_t c) { return SoundStore.Get(s)->block == SoundStore.Get(c)->block; }},
      {CodeMusic, [] { return MusicStore.count; }, [] { return MusicStore.AddEmpty(); },
       [](int32_t s, int32_t c) { return MusicStore.Get(s)->block == MusicStore.Get(c)->block; }},
      {CodeSprite, [] { return SpriteStore.count; }, [] { return SpriteStore.AddDefault(); },
       [](int32_t s, int32_t c) { return SpriteStore.items[s].block == SpriteStore.items[c].block; }},
  };
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(c.code);
    int32_t source = c.addSource();
    TestTree tree({{0, CodeList}, {1, CodeListSize, -1, Name("4")}, {1, c.code, source}});
    // Taken after the fixture is complete: for text the size name "4" goes into the same store and
    // would otherwise be counted as a copy.
    int32_t before = c.count();
    tree.AllocateLists(true);
    ASSERT_EQ(c.count(), before + 4);
    EXPECT_EQ(tree.infos[2].dataIndex, before);
    for (int32_t k = 0; k < 4; ++k) EXPECT_TRUE(c.isCopy(source, before + k));
  }
}

// A list index constant, the list size as text, and the zero-based element it must select.
struct IndexCase {
  double constant;
  const char* size;
  int32_t expected;
};

TEST_F(ItemTreeTest, ListIndexIsRoundedAndReducedIntoTheList) {
  // Halves round away from zero, and the result is reduced to 0 up to size - 1 even when negative:
  // -2.5 becomes -3, and -3 + 5 = 2. The value just below 0.5 must give 0, where adding 0.5 and
  // cutting would give 1. Huge values saturate to 64 bits first: 2^63 - 1 is divisible by 7, so
  // 1e300 gives 0. NaN counts as 0.
  const IndexCase cases[] = {
      {7, "5", 2},
      {-1, "5", 4},
      {2.5, "5", 3},
      {-2.5, "5", 2},  // -3
      {4.4, "5", 4},
      {0.49999999999999994, "5", 0},
      {NaN, "5", 0},
      {1e300, "7", 0},  // saturated to 2^63 - 1
      {-1e300, "7", 6},
      {Inf, "7", 0},
      {-1, "2147483647", 2147483646},
      {5e9, "2147483647", 705032706},
      {1e10, "3", 1},
      {3, "1", 0},
  };
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.constant << " in " << c.size);
    TestTree tree({{0, CodeList}, {1, CodeListSize, -1, Name(c.size)}, {1, CodeListIndex, Number(c.constant)}});
    // The index goes into the descriptor, so no copies are needed to check it.
    tree.AllocateLists(false);
    EXPECT_EQ(tree.Descriptor(0).currentIndex, c.expected);
  }
}

// A step constant and the whole number stored for it.
struct StepCase {
  double constant;
  int32_t expected;
};

TEST_F(ItemTreeTest, ListStepIsRoundedToEvenAndSaturated) {
  // Unlike the index, a step rounds halves to the even neighbour: 2.5 gives 2 but 3.5 gives 4. It
  // is not reduced by the size either, so 7 stays 7 in a list of 5. Values beyond 32 bits stop at
  // the limits, and NaN gives 0.
  const StepCase cases[] = {
      {2.5, 2},         {3.5, 4},          {-2.5, -2},         {-0.5, 0},
      {1.6, 2},         {7, 7},            {-7, -7},           {NaN, 0},
      {1e300, INT32_MAX}, {-1e300, INT32_MIN}, {Inf, INT32_MAX}, {2147483647.4, INT32_MAX},
      {-2147483648.4, INT32_MIN}, {0.49999999999999994, 0},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.constant);
    TestTree tree({{0, CodeList}, {1, CodeListSize, -1, Name("5")}, {1, CodeListAuto, Number(c.constant)}});
    tree.AllocateLists(false);
    EXPECT_EQ(tree.Descriptor(0).step, c.expected);
  }
}

// A list inside another gets no descriptor of its own: it takes the outer index, and its size of 5
// is ignored. The number therefore gets 2 copies, not 5 or 10.
TEST_F(ItemTreeTest, NestedListBelongsToTheOuterList) {
  TestTree tree({{0, CodeList},
                 {1, CodeListSize, -1, Name("2")},
                 {1, CodeList},
                 {2, CodeListSize, -1, Name("5")},
                 {2, CodeReal, Number(3)}});
  int32_t lists = ListStore.count;
  int32_t numbers = NumberStore.count;
  tree.AllocateLists(true);
  EXPECT_EQ(ListStore.count, lists + 1);
  EXPECT_EQ(tree.infos[2].listIndex, tree.infos[0].listIndex);
  EXPECT_EQ(tree.infos[4].listIndex, tree.infos[0].listIndex);
  EXPECT_EQ(tree.Descriptor(0).size, 2);
  EXPECT_EQ(NumberStore.count, numbers + 2);
  EXPECT_EQ(tree.infos[4].dataIndex, numbers);
}

// A disabled list claims nothing below it, so items 0 to 2 stay without a descriptor. In the
// enabled list the variable and the index item that are switched off are passed over: the current
// index stays 0 instead of becoming 2, and only item 7 gets its three copies.
TEST_F(ItemTreeTest, DisabledItemsAreLeftOutOfLists) {
  TestTree tree({{0, CodeList, -1, -1, Disabled},
                 {1, CodeListSize, -1, Name("3")},
                 {1, CodeReal, Number(1)},
                 {0, CodeList},
                 {1, CodeListSize, -1, Name("3")},
                 {1, CodeReal, Number(1), -1, 0x80},
                 {1, CodeListIndex, Number(2), -1, Disabled},
                 {1, CodeReal, Number(1)}});
  int32_t lists = ListStore.count;
  int32_t numbers = NumberStore.count;
  tree.AllocateLists(true);
  EXPECT_EQ(ListStore.count, lists + 1);
  for (int32_t i : {0, 1, 2, 5, 6}) EXPECT_EQ(tree.infos[i].listIndex, -1) << "item " << i;
  EXPECT_EQ(tree.infos[2].dataIndex, tree.items[2].dataIndex);
  EXPECT_EQ(tree.infos[5].dataIndex, tree.items[5].dataIndex);
  EXPECT_EQ(tree.Descriptor(3).currentIndex, 0);
  EXPECT_EQ(NumberStore.count, numbers + 3);
  EXPECT_EQ(tree.infos[7].dataIndex, numbers);
}

// ---- Locals ----

// Pushes the frame values and lists of each definition in subtree order, as a call's set-up
// does, and checks that every offset finds its own values and descriptor.
void ExpectFrameFindsEveryValue(const TestTree& tree) {
  // Stepping by subtreeSize goes from one top-level definition to the next. All counters start
  // afresh for each, because a frame holds the values of one definition.
  for (int32_t d = 0; d < tree.Count(); d += tree.infos[d].subtreeSize) {
    // One counter for each value store, in 64 bits because the element counts of large lists can
    // add up beyond 32.
    int64_t pushed[FrameValueStoreCount] = {};
    // -1 marks the items that push no value; their local offset must then be -1 as well.
    std::vector<int64_t> first(tree.Count(), -1);
    std::vector<int32_t> listPushes;  // list index of each pushed descriptor
    for (int32_t j = d; j < d + tree.infos[d].subtreeSize; ++j) {
      if (tree.items[j].elementCode == CodeList) {
        // Every list item takes a place here, nested and disabled ones included, so the offsets
        // have to allow for those too.
        listPushes.push_back(tree.infos[j].listIndex);
      } else if (IsFrameValue(tree.items[j], tree.infos[j])) {
        int64_t& count = pushed[FindVariableKind(tree.items[j].elementCode)->store];
        first[j] = count;
        // A listed variable takes one place per element, and first keeps the position of element
        // 0.
        count += FrameValueCount(tree.infos[j]);
      }
    }
    // A second pass is needed because offsets are measured from the end, and the totals are known
    // only when everything has been pushed.
    for (int32_t j = d; j < d + tree.infos[d].subtreeSize; ++j) {
      const ItemInfo& info = tree.infos[j];
      if (first[j] >= 0) {
        EXPECT_EQ(pushed[FindVariableKind(tree.items[j].elementCode)->store] - info.localOffset, first[j]) << "item " << j;
      } else {
        EXPECT_EQ(info.localOffset, -1) << "item " << j;
      }
      if (info.listIndex >= 0) {
        int64_t at = static_cast<int64_t>(listPushes.size()) - info.localListOffset;
        // Both bounds are asserted, since a wrong offset would make the next lookup read outside
        // the vector.
        ASSERT_GE(at, 0) << "item " << j;
        ASSERT_LT(at, static_cast<int64_t>(listPushes.size())) << "item " << j;
        EXPECT_EQ(listPushes[at], info.listIndex) << "item " << j;
      }
    }
  }
}

// The frame pushes a, the two elements of v, then b: four numbers at positions 0 to 3. Counted
// back from 4, a is at 4, v starts at 3 and b is at 1. One descriptor is pushed, so the list and
// its items all have list offset 1, and a and b have none.
TEST_F(ItemTreeTest, LocalOffsetsCountFromTheEndOfEachStore) {
  int32_t zero = Number(0);
  TestTree tree({{0, CodeFunction},
                 {1, CodeReal, zero},  // a
                 {1, CodeList},
                 {2, CodeListSize, -1, Name("2")},
                 {2, CodeReal, zero},  // v
                 {1, CodeReal, zero}});  // b
  BuildLocals(tree);
  EXPECT_EQ(tree.infos[1].localOffset, 4);
  EXPECT_EQ(tree.infos[4].localOffset, 3);
  EXPECT_EQ(tree.infos[5].localOffset, 1);
  EXPECT_EQ(tree.infos[2].localListOffset, 1);
  EXPECT_EQ(tree.infos[3].localListOffset, 1);
  EXPECT_EQ(tree.infos[4].localListOffset, 1);
  EXPECT_EQ(tree.infos[1].localListOffset, -1);
  EXPECT_EQ(tree.infos[5].localListOffset, -1);
  ExpectFrameFindsEveryValue(tree);
}

// Numbers and texts are counted apart: items 5 and 9 are the two numbers, at 2 and 1, and items 7
// and 10 the two texts, also at 2 and 1. The disabled logic variable still takes its place. The
// command line and the return code are no frame values although they have a constant.
TEST_F(ItemTreeTest, FrameValuesAreTheVariablesWithAConstant) {
  int32_t zero = Number(0);
  int32_t empty = Name("");
  TestTree tree({{0, CodeFunction},  // the main definition
                 {1, CodeIparam},
                 {2, CodeCommandLine, empty},
                 {1, CodeOparam},
                 {2, CodeReturnCode, zero},
                 {1, CodeReal, zero},
                 {1, CodeReal, -1},  // no constant: not pushed, shifts nothing
                 {1, CodeText, empty},
                 {1, 1},  // group
                 {2, CodeReal, zero},
                 {2, CodeText, empty},
                 {1, CodeLogic, zero, -1, Disabled},
                 {0, CodeFunction},  // counters restart
                 {1, CodeIparam},
                 {2, CodeReal, zero},
                 {1, CodeOparam},
                 {2, CodeText, empty}});
  BuildLocals(tree);
  EXPECT_FALSE(IsFrameValue(tree.items[2], tree.infos[2]));
  EXPECT_FALSE(IsFrameValue(tree.items[4], tree.infos[4]));
  EXPECT_FALSE(IsFrameValue(tree.items[6], tree.infos[6]));
  const int32_t expected[][2] = {{2, -1}, {4, -1}, {5, 2}, {6, -1}, {7, 2}, {9, 1}, {10, 1}, {11, 1},
                                 {14, 1}, {16, 1}};
  for (const auto& e : expected) EXPECT_EQ(tree.infos[e[0]].localOffset, e[1]) << "item " << e[0];
  ExpectFrameFindsEveryValue(tree);
}

// Item 6 lies in a disabled list within an enabled one and still takes the outer 3 places. Item 11
// lies directly in a disabled list without an enabled one around it, so it counts once and has no
// list offset.
TEST_F(ItemTreeTest, NestedAndDisabledLocalListsKeepTheFrameConsistent) {
  int32_t zero = Number(0);
  TestTree tree({{0, CodeFunction},
                 {1, CodeList},
                 {2, CodeListSize, -1, Name("3")},
                 {2, CodeList},  // belongs to the outer list
                 {3, CodeReal, zero},
                 {2, CodeList, -1, -1, Disabled},
                 {3, CodeText, zero},
                 {1, CodeList, -1, -1, Disabled},
                 {2, CodeList},  // a list of its own
                 {3, CodeListSize, -1, Name("2")},
                 {3, CodeReal, zero},
                 {2, CodeReal, zero},
                 {1, CodeReal, zero}});
  BuildLocals(tree);
  EXPECT_EQ(FrameValueCount(tree.infos[4]), 3);
  EXPECT_EQ(FrameValueCount(tree.infos[6]), 3);
  EXPECT_EQ(FrameValueCount(tree.infos[10]), 2);
  EXPECT_EQ(FrameValueCount(tree.infos[11]), 1);
  // Nested items point to the descriptor pushed for the outer list, not to the place their own
  // list item takes.
  EXPECT_EQ(tree.infos[4].localListOffset, tree.infos[1].localListOffset);
  EXPECT_EQ(tree.infos[3].localListOffset, tree.infos[1].localListOffset);
  EXPECT_EQ(tree.infos[10].localListOffset, tree.infos[8].localListOffset);
  EXPECT_EQ(tree.infos[11].localListOffset, -1);
  ExpectFrameFindsEveryValue(tree);
}

// The true distance from the end is 2147483648 for item 6 and 4294967295 for item 3, both beyond
// 32 bits, so they stop at INT32_MAX and do not wrap to a negative offset. Such an offset no
// longer finds its value, which is why the frame check is not run here.
TEST_F(ItemTreeTest, HugeLocalListsSaturateTheirOffsets) {
  int32_t zero = Number(0);
  TestTree tree({{0, CodeFunction},
                 {1, CodeList},
                 {2, CodeListSize, -1, Name("2147483647")},
                 {2, CodeReal, zero},
                 {1, CodeList},
                 {2, CodeListSize, -1, Name("2147483647")},
                 {2, CodeReal, zero},
                 {1, CodeReal, zero}});
  BuildLocals(tree);
  EXPECT_EQ(tree.infos[7].localOffset, 1);
  EXPECT_EQ(tree.infos[6].localOffset, INT32_MAX);
  EXPECT_EQ(tree.infos[3].localOffset, INT32_MAX);
}

// ---- Sprites ----

TEST_F(ItemTreeTest, SpritePropertiesAreAddressedLikeTheSprite) {
  // The data index 4 is only a number here: without allocation no sprite is copied.
  TestTree global({{0, CodeList},
                   {1, CodeListSize, -1, Name("2")},
                   {1, CodeSprite, 4},
                   {2, CodeSpriteX},
                   {2, CodeSpriteY, 9},
                   {0, CodeReal, Number(1)}});
  global.AllocateLists(false);
  // Comes after the lists are built, since the properties take over the sprite's list index
  // together with its data index. The 9 that item 4 brought along is replaced by 4.
  global.PropagateSprites();
  for (int32_t i : {3, 4}) {
    EXPECT_EQ(global.infos[i].dataIndex, 4);
    EXPECT_EQ(global.infos[i].listIndex, global.infos[0].listIndex);
  }
  EXPECT_EQ(global.infos[5].dataIndex, global.items[5].dataIndex);

  // Three sprites share one store in this frame, so they lie at offsets 3, 2 and 1. The list has
  // no size item and therefore adds a single place.
  TestTree local({{0, CodeFunction},
                  {1, CodeSprite, 0},
                  {2, CodeSpriteX},
                  {2, CodeSpriteY},
                  {1, CodeList},
                  {2, CodeSprite, 1},
                  {3, CodeSpriteX},
                  {1, CodeSprite, 2}});
  BuildLocals(local);
  // Must follow BuildLocals: the properties copy the sprite's local offsets, which are still -1
  // before that.
  local.PropagateSprites();
  EXPECT_EQ(local.infos[1].localOffset, 3);
  EXPECT_EQ(local.infos[2].localOffset, 3);
  EXPECT_EQ(local.infos[3].localOffset, 3);
  // The first sprite is in no list, so its properties must not pick up a list offset from the list
  // that follows.
  EXPECT_EQ(local.infos[3].localListOffset, -1);
  EXPECT_EQ(local.infos[6].localOffset, local.infos[5].localOffset);
  EXPECT_EQ(local.infos[6].localListOffset, 1);
  EXPECT_EQ(local.infos[6].listIndex, local.infos[4].listIndex);
  EXPECT_EQ(local.infos[6].dataIndex, 1);
}

}  // namespace
