#include "runtime/ElementTable.h"

#include <cstring>

namespace {

using P = OperandPattern;
using T = OperandType;

constexpr uint16_t Cmd = ResultCommand;

constexpr ElementSlot IfSlots[] = {
    {SlotParameterBase + 3, T::Logic, 1},  // if_cond, true when missing
    {SlotParameterBase + 4, T::Branch, 0},
    {SlotParameterBase + 5, T::Branch, 0},
};
constexpr ElementSlot WhileSlots[] = {
    {SlotParameterBase + 7, T::Logic, 0},  // while_cond, false when missing
    {SlotParameterBase + 8, T::Branch, 0},
};
constexpr ElementSlot RepeatSlots[] = {
    {SlotParameterBase + 248, T::Number, 0},
    {SlotParameterBase + 8, T::Branch, 0},
};
constexpr ElementSlot CaseSlots[] = {
    {SlotParameterBase + 12, T::Any, 0},     // the selector: number, logic, icon, map, sprite, music, picture, sound, text
    {SlotParameterBase + 13, T::Branch, 0},  // one per group of values with its commands
    {SlotParameterBase + 15, T::Branch, 0},
};
constexpr ElementSlot CaseOnSlots[] = {
    {SlotParameterBase + 14, T::Any, 0},  // values of the selector's type
};

#define SLOTS(array) array, static_cast<int32_t>(sizeof(array) / sizeof(array[0]))
#define NO_SLOTS nullptr, 0

}  // namespace

const ElementInfo ElementTable[] = {
    {"group", 1, 0, P::None, T::None, NO_SLOTS, "container: its children stand in its place"},
    {"if", 2, Cmd, P::Slots, T::None, SLOTS(IfSlots), "runs then when the condition holds, else else"},
    {"if_cond", 3, 0, P::Slot, T::Logic, NO_SLOTS, "condition of if"},
    {"then", 4, 0, P::Slot, T::Branch, NO_SLOTS, "commands of if when the condition holds"},
    {"else", 5, 0, P::Slot, T::Branch, NO_SLOTS, "commands of if when the condition fails"},
    {"while", 6, Cmd, P::Slots, T::None, SLOTS(WhileSlots), "loop while the condition holds"},
    {"while_cond", 7, 0, P::Slot, T::Logic, NO_SLOTS, "condition of while"},
    {"while_body", 8, 0, P::Slot, T::Branch, NO_SLOTS, "commands of a while or repeat loop"},
    {"break", 9, Cmd, P::Bare, T::None, NO_SLOTS, "ends the innermost loop"},
    {"num_minus", 10, 0, P::None, T::None, NO_SLOTS, "minus sign inside a number literal"},
    {"case", 11, Cmd, P::Special, T::None, SLOTS(CaseSlots), "runs the commands of the first value equal to the selector"},
    {"case_expr", 12, 0, P::Slot, T::Any, NO_SLOTS, "selector of case"},
    {"case_on", 13, 0, P::Slot, T::Branch, NO_SLOTS, "values of case with the commands they select"},
    {"case_equ", 14, 0, P::Slot, T::Any, NO_SLOTS, "one value of case_on"},
    {"default", 15, 0, P::Slot, T::Branch, NO_SLOTS, "commands of case when no value matches"},
    {"num", 16, ResultNumber, P::Special, T::None, NO_SLOTS, "number literal: digit children, else its name"},
    {"0", 17, ResultNumber, P::Bare, T::None, NO_SLOTS, "digit 0"},
    {"1", 18, ResultNumber, P::Bare, T::None, NO_SLOTS, "digit 1"},
    {"2", 19, ResultNumber, P::Bare, T::None, NO_SLOTS, "digit 2"},
    {"3", 20, ResultNumber, P::Bare, T::None, NO_SLOTS, "digit 3"},
    {"4", 21, ResultNumber, P::Bare, T::None, NO_SLOTS, "digit 4"},
    {"5", 22, ResultNumber, P::Bare, T::None, NO_SLOTS, "digit 5"},
    {"6", 23, ResultNumber, P::Bare, T::None, NO_SLOTS, "digit 6"},
    {"7", 24, ResultNumber, P::Bare, T::None, NO_SLOTS, "digit 7"},
    {"8", 25, ResultNumber, P::Bare, T::None, NO_SLOTS, "digit 8"},
    {"9", 26, ResultNumber, P::Bare, T::None, NO_SLOTS, "digit 9"},
    {"num_point", 27, 0, P::None, T::None, NO_SLOTS, "decimal point inside a number literal"},
    {"num_exp", 28, 0, P::None, T::None, NO_SLOTS, "exponent mark inside a number literal"},
    {"real", 43, Cmd | ResultNumber, P::Operand, T::Number, NO_SLOTS, "number variable"},
    {"picture", 44, Cmd | ResultIcon, P::Operand, T::Icon, NO_SLOTS, "icon variable"},
    {"sound", 45, Cmd | ResultSound, P::Operand, T::Sound, NO_SLOTS, "sound variable"},
    {"music", 46, Cmd | ResultMusic, P::Operand, T::Music, NO_SLOTS, "music variable"},
    {"function", 47, Cmd | ResultAnyValue, P::Special, T::None, NO_SLOTS,
     "function item, definition, body or call"},
    {"map", 48, Cmd | ResultMap, P::Operand, T::Map, NO_SLOTS, "map variable"},
    {"sprite", 49, Cmd | ResultSprite, P::Operand, T::Sprite, NO_SLOTS, "sprite variable"},
    {"text", 51, Cmd | ResultText, P::Operand, T::Text, NO_SLOTS, "text variable"},
    {"iparam", 53, 0, P::None, T::None, NO_SLOTS, "input parameters of a function definition"},
    {"oparam", 54, 0, P::None, T::None, NO_SLOTS, "output variable of a function definition"},
    {"list", 56, 0, P::None, T::None, NO_SLOTS, "list of variables"},
    {"logic", 63, Cmd | ResultLogic, P::Operand, T::Logic, NO_SLOTS, "logic variable"},
    {"text_const", 64, ResultText, P::Bare, T::None, NO_SLOTS, "text constant: the item's name text"},
    {"true", 65, ResultLogic, P::Bare, T::None, NO_SLOTS, "logic constant true"},
    {"false", 66, ResultLogic, P::Bare, T::None, NO_SLOTS, "logic constant false"},
    {"exit", 73, Cmd, P::Bare, T::None, NO_SLOTS, "ends the current function"},
    {"wait", 122, Cmd, P::Operand, T::Number, NO_SLOTS, "waits a number of seconds; one tick without an operand"},
    {"command_line", 244, ResultText, P::Bare, T::None, NO_SLOTS, "the command line handed to the program"},
    {"return_code", 245, Cmd | ResultNumber, P::Operand, T::Number, NO_SLOTS, "the program's exit code"},
    {"background", 246, Cmd | ResultPicture, P::Operand, T::Picture, NO_SLOTS, "picture variable"},
    {"repeat", 247, Cmd, P::Slots, T::None, SLOTS(RepeatSlots), "loop a counted number of times"},
    {"repeat_num", 248, 0, P::Slot, T::Number, NO_SLOTS, "count of repeat"},
    {"sprite_x", 250, Cmd | ResultNumber, P::Operand, T::Number, NO_SLOTS, "sprite property: X in tiles"},
    {"sprite_y", 251, Cmd | ResultNumber, P::Operand, T::Number, NO_SLOTS, "sprite property: Y in tiles"},
    {"sprite_direction", 252, Cmd | ResultNumber, P::Operand, T::Number, NO_SLOTS,
     "sprite property: direction in radians"},
    {"sprite_visible", 254, Cmd | ResultLogic, P::Operand, T::Logic, NO_SLOTS, "sprite property: visibility"},
    {"list_size", 255, ResultNumber, P::None, T::None, NO_SLOTS, "size of a list: digit children, else its name"},
    {"list_index", 256, Cmd | ResultNumber, P::Operand, T::Number, NO_SLOTS, "current index of a list"},
    {"list_auto", 257, Cmd | ResultNumber, P::Operand, T::Number, NO_SLOTS, "automatic index step of a list"},
    {"comment", 402, 0, P::None, T::None, NO_SLOTS, "comment: compiles to nothing"},
    {"sprite_phase", 636, Cmd | ResultNumber, P::Operand, T::Number, NO_SLOTS, "sprite property: phase"},
    {"sprite_status", 637, Cmd | ResultNumber, P::Operand, T::Number, NO_SLOTS, "sprite property: status value"},
};

const int32_t ElementTableCount = static_cast<int32_t>(sizeof(ElementTable) / sizeof(ElementTable[0]));

int32_t FindElementRow(int32_t code) {
  int32_t low = 0;
  int32_t high = ElementTableCount - 1;
  while (low <= high) {
    int32_t middle = low + (high - low) / 2;
    if (ElementTable[middle].code == code) return middle;
    if (ElementTable[middle].code < code) low = middle + 1;
    else high = middle - 1;
  }
  return -1;
}

const ElementInfo* FindElementByCode(int32_t code) {
  int32_t row = FindElementRow(code);
  return row < 0 ? nullptr : &ElementTable[row];
}

const ElementInfo* FindElementByName(const char* name, size_t length) {
  for (int32_t row = 0; row < ElementTableCount; row++) {
    const char* candidate = ElementTable[row].name;
    if (std::strlen(candidate) == length && std::memcmp(candidate, name, length) == 0) return &ElementTable[row];
  }
  return nullptr;
}
