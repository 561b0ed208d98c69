#include "runtime/CompilerTables.h"

#include "instructions/SystemCommands.h"
#include "runtime/Calls.h"
#include "runtime/ControlFlow.h"
#include "runtime/Variables.h"

// One entry per element table row, in row order. Rows without instructions are structural, or
// compiled by their own rule (constants, variables, calls, case), or wait for their functions.
const ElementInstructions ElementInstructionTable[] = {
    {1},                    // group
    {2, NAMED(ExecIf)},     // if
    {3}, {4}, {5},          // if_cond, then, else
    {6, NAMED(ExecWhile)},  // while
    {7}, {8},               // while_cond, while_body
    {9, NAMED(ExecBreak)},  // break
    {10},                   // num_minus
    {11},                   // case
    {12}, {13}, {14}, {15}, // case_expr, case_on, case_equ, default
    {16},                   // num
    {17}, {18}, {19}, {20}, {21}, {22}, {23}, {24}, {25}, {26},  // digits
    {27}, {28},             // num_point, num_exp
    {43}, {44}, {45}, {46}, {47}, {48}, {49}, {51},  // variables and function
    {53}, {54}, {56},       // iparam, oparam, list
    {63},                   // logic
    {64},                   // text_const
    {65}, {66},             // true, false
    {73, NAMED(ExecReturn)},                        // exit
    {122, NAMED(WaitSeconds), {}, NAMED(WaitOneTick)},  // wait
    {244}, {245, NAMED(SetReturnCode)},  // command_line, return_code
    {246},                  // background
    {247, NAMED(ExecRepeat)},  // repeat
    {248},                  // repeat_num
    {250}, {251}, {252}, {254},  // sprite properties
    {255}, {256}, {257},    // list_size, list_index, list_auto
    {402},                  // comment
    {636}, {637},           // sprite properties
};
const int32_t ElementInstructionCount =
    static_cast<int32_t>(sizeof(ElementInstructionTable) / sizeof(ElementInstructionTable[0]));

#define FORMS(prefix, type) \
  { NAMED(prefix##Global##type), NAMED(prefix##Global##type##Element), NAMED(prefix##Local##type), NAMED(prefix##Local##type##Element) }
#define STORE(type, plural, code)                                                                        \
  {OperandType::type, code, Result##type, NAMED(PushLocal##type), NAMED(PushLocal##type##Copies),         \
   NAMED(PushLocal##type##FromOperand), NAMED(PopLocal##plural), FORMS(Assign, type), FORMS(Read, type), \
   NAMED(Call##type##Function), NAMED(ExecSwitch##type)}

// In FrameStore order.
const StoreInstructions StoreInstructionTable[FrameValueStoreCount] = {
    STORE(Number, Numbers, CodeReal),          STORE(Logic, Logics, CodeLogic), STORE(Icon, Icons, CodePicture),
    STORE(Map, Maps, CodeMap),                 STORE(Music, Musics, CodeMusic), STORE(Picture, Pictures, CodeBackground),
    STORE(Sound, Sounds, CodeSound),           STORE(Sprite, Sprites, CodeSprite), STORE(Text, Texts, CodeText),
};

const ListInstructions ListInstructionSet = {
    NAMED(PushLocalList),
    NAMED(PopLocalLists),
    {NAMED(SetGlobalListIndex), NAMED(SetLocalListIndex)},
    {NAMED(SetGlobalListStep), NAMED(SetLocalListStep)},
    {NAMED(ReadGlobalListIndex), NAMED(ReadLocalListIndex)},
    {NAMED(ReadGlobalListStep), NAMED(ReadLocalListStep)},
};

const NamedInstruction FixedInstructions[] = {
    NAMED(ExecBlock),      NAMED(ExecSingleCommand), NAMED(DoNothing),      NAMED(CallFunctionWithFrame),
    NAMED(CallFunction),   NAMED(NumberConstant),    NAMED(LogicConstant),  NAMED(EmptyTextValue),
    NAMED(EmptyIconValue), NAMED(EmptyPictureValue), NAMED(EmptySoundValue),
};
const int32_t FixedInstructionCount = static_cast<int32_t>(sizeof(FixedInstructions) / sizeof(FixedInstructions[0]));
