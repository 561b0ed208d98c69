#pragma once
#include <cstddef>
#include <cstdint>

// The language elements: one row per element code, shared by the engine's compiler and the
// program tool. Rows are sorted by code. A table that attaches more to each element (the
// compiler's instructions) is kept parallel: one entry per row, in row order, found through
// FindElementRow.

// What an item of the element gives; a property or variable is both a command (its setter)
// and a value (its getter). 0: structural, gives nothing.
enum ElementResult : uint16_t {
  ResultCommand = 1 << 0,
  ResultNumber = 1 << 1,
  ResultLogic = 1 << 2,
  ResultText = 1 << 3,
  ResultIcon = 1 << 4,
  ResultPicture = 1 << 5,
  ResultSound = 1 << 6,
  ResultMusic = 1 << 7,
  ResultMap = 1 << 8,
  ResultSprite = 1 << 9,
};
constexpr uint16_t ResultAnyValue = ResultNumber | ResultLogic | ResultText | ResultIcon | ResultPicture |
                                    ResultSound | ResultMusic | ResultMap | ResultSprite;

// Type of an operand or slot. Branch: a block of commands. Any: fixed by its context.
enum class OperandType : uint8_t { None, Number, Logic, Text, Icon, Picture, Sound, Music, Map, Sprite, Branch, Any };

// How the command (or setter) form finds its operands; value reads of a variable or property
// take none.
enum class OperandPattern : uint8_t {
  None,     // structural, or a constant or read without operands
  Bare,     // no operands
  Operand,  // the first child, of `operandType`
  Slots,    // slot children in the row's order, each with its default when missing
  List,     // all children (groups flattened), of `operandType`
  Slot,     // the element is a parameter slot of its parent; its first child is the operand
  Special,  // compiled by its own rule (literal, case, function call)
};

// Parameter codes name slots as this base + the slot element's code.
constexpr int32_t SlotParameterBase = 20000;

struct ElementSlot {
  int32_t parameterCode;  // SlotParameterBase + the slot element's code
  OperandType type;
  double defaultValue;    // number default; logic: 0 false, 1 true; unused for other types
};

struct ElementInfo {
  const char* name;  // stored lower-case name
  int32_t code;
  uint16_t results;  // ElementResult bits
  OperandPattern operands;
  OperandType operandType;
  const ElementSlot* slots;
  int32_t slotCount;
  const char* description;
};

extern const ElementInfo ElementTable[];
extern const int32_t ElementTableCount;

// Row index of a code, -1 when the code is not in the table.
int32_t FindElementRow(int32_t code);
const ElementInfo* FindElementByCode(int32_t code);
// Exact name, `length` bytes; null when no element has it.
const ElementInfo* FindElementByName(const char* name, size_t length);
