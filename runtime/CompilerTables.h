#pragma once
#include <cstdint>

#include "runtime/Code.h"
#include "runtime/ElementTable.h"
#include "runtime/VariableCodes.h"

// The instructions the compiler emits, each with its name for the code dump.

struct NamedInstruction {
  Instruction instruction;
  const char* name;
};
#define NAMED(function) NamedInstruction{Instruction(function), #function}

// The instructions of one element table row; ElementInstructionTable holds one per row, in row
// order. The row's operand pattern applies to the command form when the row has one (its value
// form is then a read without operands), else to the value form.
struct ElementInstructions {
  int32_t code;                // the row's code
  NamedInstruction command = {};    // the command or setter; empty when none
  NamedInstruction value = {};      // the value of the row's one result type; empty when none
  NamedInstruction alternate = {};  // Operand: the form without its operand (empty: the operand is
                                    // required); List: the one-operand form
};
extern const ElementInstructions ElementInstructionTable[];
extern const int32_t ElementInstructionCount;

// The instructions of one value store, indexed by FrameStore.
struct StoreInstructions {
  OperandType type;
  int32_t variableCode;  // the element code of its variables; a call code is SlotParameterBase + it
  uint16_t result;       // its ElementResult bit
  NamedInstruction push, pushCopies, pushOperand, pop;
  // Assignment and read in the addressing forms global, global element, local, local element.
  NamedInstruction assign[4];
  NamedInstruction read[4];
  NamedInstruction call;    // a call that returns a value of the store's type
  NamedInstruction select;  // the case switch on a selector of the type
};
extern const StoreInstructions StoreInstructionTable[FrameValueStoreCount];

// List descriptors: a local's push and pop, the index and step in the forms global and local.
struct ListInstructions {
  NamedInstruction push, pop;
  NamedInstruction setIndex[2], setStep[2], readIndex[2], readStep[2];
};
extern const ListInstructions ListInstructionSet;

// The setter and read of one sprite property in the addressing forms of its sprite variable.
struct SpritePropertyInstructions {
  int32_t code;     // the property's element code
  uint16_t result;  // the ElementResult bit of its read
  NamedInstruction set[4];
  NamedInstruction read[4];
};
extern const SpritePropertyInstructions SpritePropertyTable[];
extern const int32_t SpritePropertyCount;
// Null for a code that is no sprite property.
const SpritePropertyInstructions* FindSpriteProperty(int32_t code);

// Every other instruction the compiler emits by name.
extern const NamedInstruction FixedInstructions[];
extern const int32_t FixedInstructionCount;
