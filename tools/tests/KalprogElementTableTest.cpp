// The shared element table: lookups, uniqueness, slots, and the codes the loader and compiler rely on.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "runtime/ElementTable.h"

// Names are checked through a set, but codes need none: a strict less-than between neighbours
// proves both order and uniqueness.
TEST(ElementTable, NamesAndCodesAreUniqueAndCodesSorted) {
  std::set<std::string> names;
  for (int32_t row = 0; row < ElementTableCount; row++) {
    const ElementInfo& element = ElementTable[row];
    EXPECT_TRUE(names.insert(element.name).second) << element.name;
    if (row > 0) {
      EXPECT_LT(ElementTable[row - 1].code, element.code) << element.name;
    }
    EXPECT_EQ(FindElementRow(element.code), row);
    // Compares addresses: the lookup must return the table's own entry, not merely an equal one.
    EXPECT_EQ(FindElementByName(element.name, std::strlen(element.name)), &element);
    EXPECT_NE(element.description[0], '\0') << element.name;
  }
  EXPECT_EQ(FindElementByCode(30000), nullptr);
  // "re" begins "real" and "repeat", so a lookup that accepted prefixes would find a row.
  EXPECT_EQ(FindElementByName("re", 2), nullptr);
}

TEST(ElementTable, EverySlotNamesASlotElement) {
  for (int32_t row = 0; row < ElementTableCount; row++) {
    const ElementInfo& element = ElementTable[row];
    // Elements of other patterns must have no slots; for Slots and Special any count passes,
    // including 0.
    EXPECT_EQ(element.operands == OperandPattern::Slots || element.operands == OperandPattern::Special ||
                  element.slotCount == 0,
              true)
        << element.name;
    for (int32_t s = 0; s < element.slotCount; s++) {
      const ElementSlot& slot = element.slots[s];
      // This check and the null check below are fatal because the steps after them need a positive
      // element code and a non-null pointer.
      ASSERT_GT(slot.parameterCode, SlotParameterBase) << element.name;
      // A slot stores the code of its element plus SlotParameterBase; taking the base off must
      // lead to an element of the Slot pattern that yields no result.
      const ElementInfo* slotElement = FindElementByCode(slot.parameterCode - SlotParameterBase);
      ASSERT_NE(slotElement, nullptr) << element.name << " slot " << slot.parameterCode;
      EXPECT_EQ(slotElement->operands, OperandPattern::Slot) << slotElement->name;
      EXPECT_EQ(slotElement->results, 0) << slotElement->name;
    }
  }
}

// The codes are written out here instead of being read from the table, so renumbering an element
// fails even if the table stays sorted and unique. Gaps, such as 10 after break, are codes this
// list doesn't check.
TEST(ElementTable, ControlFlowVariablesAndStructureHaveTheirCodes) {
  const struct {
    const char* name;
    int32_t code;
  } cases[] = {
      {"group", 1},      {"if", 2},          {"if_cond", 3},     {"then", 4},          {"else", 5},
      {"while", 6},      {"while_cond", 7},  {"while_body", 8},  {"break", 9},         {"case", 11},
      {"case_expr", 12}, {"case_on", 13},    {"case_equ", 14},   {"default", 15},      {"num", 16},
      {"0", 17},         {"4", 21},          {"real", 43},       {"picture", 44},      {"function", 47},
      {"map", 48},       {"sprite", 49},     {"text", 51},       {"iparam", 53},       {"oparam", 54},
      {"list", 56},      {"logic", 63},      {"text_const", 64}, {"true", 65},         {"false", 66},
      {"exit", 73},      {"wait", 122},      {"command_line", 244}, {"return_code", 245}, {"background", 246},
      {"repeat", 247},   {"repeat_num", 248}, {"list_size", 255}, {"list_index", 256},  {"list_auto", 257},
      {"comment", 402},
  };
  for (const auto& c : cases) {
    const ElementInfo* element = FindElementByName(c.name, std::strlen(c.name));
    ASSERT_NE(element, nullptr) << c.name;
    EXPECT_EQ(element->code, c.code) << c.name;
  }
}

TEST(ElementTable, SlotDefaultsAndPatterns) {
  const ElementInfo* ifElement = FindElementByCode(2);
  ASSERT_EQ(ifElement->slotCount, 3);
  // Parameter codes pair with the elements checked above: 20003 with if_cond 3, 20007 with
  // while_cond 7, 20248 with repeat_num 248 and 20008 with while_body 8.
  EXPECT_EQ(ifElement->slots[0].parameterCode, 20003);
  EXPECT_EQ(ifElement->slots[0].type, OperandType::Logic);
  EXPECT_EQ(ifElement->slots[0].defaultValue, 1);  // a missing condition is true
  EXPECT_EQ(ifElement->slots[1].type, OperandType::Branch);
  const ElementInfo* whileElement = FindElementByCode(6);
  EXPECT_EQ(whileElement->slots[0].parameterCode, 20007);
  EXPECT_EQ(whileElement->slots[0].defaultValue, 0);  // a missing condition is false
  const ElementInfo* repeat = FindElementByCode(247);
  EXPECT_EQ(repeat->slots[0].parameterCode, 20248);
  EXPECT_EQ(repeat->slots[1].parameterCode, 20008);  // shares while_body
  // return_code: a command with a number operand and a number read
  const ElementInfo* returnCode = FindElementByCode(245);
  // results is a set of flags, so equality also rules out extra kinds of result.
  EXPECT_EQ(returnCode->results, ResultCommand | ResultNumber);
  EXPECT_EQ(returnCode->operands, OperandPattern::Operand);
  EXPECT_EQ(returnCode->operandType, OperandType::Number);
  EXPECT_EQ(FindElementByCode(254)->operandType, OperandType::Logic);  // sprite visibility
  EXPECT_EQ(FindElementByCode(244)->results, ResultText);
}
