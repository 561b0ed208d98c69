#pragma once
#include <cstdint>

#include "runtime/Code.h"
#include "runtime/ElementTable.h"
#include "runtime/VariableCodes.h"

// The compiler from the PROGRAM tree to threaded code. Each compiler emits the code of one
// PROGRAM item and returns false, emitting nothing, when the item is out of range, disabled,
// nested deeper than MaxCompileDepth, or gives nothing of its type.

// Items nested deeper than this do not compile (a damaged tree cannot exhaust the stack).
constexpr int32_t MaxCompileDepth = 10000;

// Call codes and parameter codes: SlotParameterBase + an element code.
constexpr int32_t CallCommandCode = SlotParameterBase + 47;

using ItemCompiler = bool (*)(int32_t item);

bool CompileCommand(int32_t item);
bool CompileNumber(int32_t item);
bool CompileLogic(int32_t item);
bool CompileText(int32_t item);
bool CompileIcon(int32_t item);
bool CompilePicture(int32_t item);
bool CompileSound(int32_t item);
bool CompileMusic(int32_t item);
bool CompileMap(int32_t item);
bool CompileSprite(int32_t item);

// The expression compiler of a value type; null for the other types.
ItemCompiler ExpressionCompiler(OperandType type);

// The values of each store the call being compiled has pushed so far, by FrameStore; 0 between
// calls. Expressions compiled inside a frame set-up address the caller's locals past them.
extern int32_t CompileLocalDepth[FrameStoreCount];

// The instruction, then the item's first child by `compile`; when that fails nothing stays.
bool EmitWithOperand(ItemCompiler compile, int32_t item, Instruction instruction, int32_t param1 = 0,
                     int32_t param2 = -1);
inline bool EmitWithNumberOperand(int32_t item, Instruction f, int32_t p1 = 0, int32_t p2 = -1) { return EmitWithOperand(CompileNumber, item, f, p1, p2); }
inline bool EmitWithLogicOperand(int32_t item, Instruction f, int32_t p1 = 0, int32_t p2 = -1) { return EmitWithOperand(CompileLogic, item, f, p1, p2); }
inline bool EmitWithTextOperand(int32_t item, Instruction f, int32_t p1 = 0, int32_t p2 = -1) { return EmitWithOperand(CompileText, item, f, p1, p2); }
inline bool EmitWithIconOperand(int32_t item, Instruction f, int32_t p1 = 0, int32_t p2 = -1) { return EmitWithOperand(CompileIcon, item, f, p1, p2); }
inline bool EmitWithPictureOperand(int32_t item, Instruction f, int32_t p1 = 0, int32_t p2 = -1) { return EmitWithOperand(CompilePicture, item, f, p1, p2); }
inline bool EmitWithSoundOperand(int32_t item, Instruction f, int32_t p1 = 0, int32_t p2 = -1) { return EmitWithOperand(CompileSound, item, f, p1, p2); }
inline bool EmitWithMusicOperand(int32_t item, Instruction f, int32_t p1 = 0, int32_t p2 = -1) { return EmitWithOperand(CompileMusic, item, f, p1, p2); }
inline bool EmitWithMapOperand(int32_t item, Instruction f, int32_t p1 = 0, int32_t p2 = -1) { return EmitWithOperand(CompileMap, item, f, p1, p2); }
inline bool EmitWithSpriteOperand(int32_t item, Instruction f, int32_t p1 = 0, int32_t p2 = -1) { return EmitWithOperand(CompileSprite, item, f, p1, p2); }

// [many, param1 = operands - 1][operand 1]...[operand n] over the item's children, groups
// flattened; each compiled operand's skip leads to the end of the list. One operand: the
// instruction becomes `one` (when given). None: a command block becomes DoNothing, any other
// list compiles to nothing and gives false.
bool CompileItemList(ItemCompiler compile, int32_t item, Instruction many, Instruction one);
// The commands of the item's children as a block.
bool CompileCommandBlock(int32_t item);

// Slots: the first child with the parameter code (SlotParameterBase + its element code) that has
// children. A branch is the block of its commands, DoNothing without one; its first item's skip
// is its size. A typed slot is its first child that compiles, else the default.
int32_t CompileBranch(int32_t item, int32_t parameterCode);
void CompileNumberParam(int32_t item, int32_t parameterCode, double defaultValue);
void CompileLogicParam(int32_t item, int32_t parameterCode, bool defaultValue);
void CompileTextParam(int32_t item, int32_t parameterCode);
void CompileIconParam(int32_t item, int32_t parameterCode);
void CompilePictureParam(int32_t item, int32_t parameterCode);
void CompileSoundParam(int32_t item, int32_t parameterCode);
void CompileMapParam(int32_t item, int32_t parameterCode);
// The slot as the element table describes it; false for a type without a slot compiler.
bool CompileSlot(int32_t item, const ElementSlot& slot);

// The general cases: the instructions of the item's row for the result (one ElementResult
// bit), in the row's operand pattern.
bool CompileFromTable(int32_t item, uint16_t result);

// Variables, list properties and their reads (the item's reference addresses them).
bool CompileAssignment(int32_t item);
bool CompileVariableRead(int32_t item, FrameStore store);
// Sprite properties (the item's reference addresses the property under its sprite); a read gives
// the result (one ElementResult bit) of its property or nothing.
bool CompileSpritePropertySetter(int32_t item);
bool CompileSpritePropertyRead(int32_t item, uint16_t result);
bool CompileListSetter(int32_t item);
bool CompileListRead(int32_t item);
bool CompileListSize(int32_t item);

// [switch, param1 = values][selector][value 1]...[value n][default][body 1]...[body m]
bool CompileCase(int32_t item);
// The call of the function an item names (`item` -1: the main definition, LOCAL item 0) with
// the call code of its result (CallCommandCode: none): [call][set-up block][clean-up block].
bool CompileFunctionCall(int32_t item, int32_t callCode);

// Every top-level PROGRAM item (a function body) once, then the main call at MainEntryIndex;
// the calls' body indexes are replaced by the bodies' code entries.
void CompileProgram();

// Virtual-key constants: elements FirstVirtualKeyCode.. give VirtualKeyCodeTable's codes.
constexpr int32_t FirstVirtualKeyCode = 134;
constexpr int32_t VirtualKeyCount = 100;
extern const uint8_t VirtualKeyCodeTable[VirtualKeyCount];
