#pragma once
#include <cstdint>

struct Text;
struct Icon;
struct Map;
struct Picture;
struct Sound;
struct Music;
struct Sprite;

// One instruction of the threaded code. It runs with ExecPointer already past its own CodeItem,
// reads its params from ExecPointer[-1], and evaluates an operand by running the next item
// (RunNumber() and its twins). Value instructions fill an out-value that the caller constructed
// empty and releases.
union Instruction {
  void (*command)();
  double (*number)();
  uint8_t (*logic)();
  void (*text)(Text& out);
  void (*icon)(Icon& out);
  void (*map)(Map& out);
  void (*picture)(Picture& out);
  void (*sound)(Sound& out);
  void (*music)(Music& out);
  void (*sprite)(Sprite& out);
  const void* any;  // identity only: compares and dumps

  constexpr Instruction() : any(nullptr) {}
  constexpr Instruction(void (*f)()) : command(f) {}
  constexpr Instruction(double (*f)()) : number(f) {}
  constexpr Instruction(uint8_t (*f)()) : logic(f) {}
  constexpr Instruction(void (*f)(Text&)) : text(f) {}
  constexpr Instruction(void (*f)(Icon&)) : icon(f) {}
  constexpr Instruction(void (*f)(Map&)) : map(f) {}
  constexpr Instruction(void (*f)(Picture&)) : picture(f) {}
  constexpr Instruction(void (*f)(Sound&)) : sound(f) {}
  constexpr Instruction(void (*f)(Music&)) : music(f) {}
  constexpr Instruction(void (*f)(Sprite&)) : sprite(f) {}
};

struct CodeItem {
  Instruction instruction;
  int32_t param1;
  int32_t param2;
  int32_t skip;  // relative jump in items, used by the enclosing construct; 0 when unused
};

// All compiled code; grows by 256 items while compiling, fixed afterwards. Compilers address
// items by index, since growth moves the array.
struct CodeArrayRecord {
  CodeItem* items;
  int32_t count;
  int32_t capacity;
};
extern CodeArrayRecord CodeArray;

// Index of the compiled call of the main function, where the program starts.
extern int32_t MainEntryIndex;

// The next item to run.
extern CodeItem* ExecPointer;

// Parameters of the instruction that is running.
inline int32_t CurrentParam1() { return ExecPointer[-1].param1; }
inline int32_t CurrentParam2() { return ExecPointer[-1].param2; }

// Runs the next item as a command or as an operand of the given type.
inline void RunCommand() { (ExecPointer++)->instruction.command(); }
inline double RunNumber() { return (ExecPointer++)->instruction.number(); }
inline uint8_t RunLogic() { return (ExecPointer++)->instruction.logic(); }
inline void RunText(Text& out) { (ExecPointer++)->instruction.text(out); }
inline void RunIcon(Icon& out) { (ExecPointer++)->instruction.icon(out); }
inline void RunMap(Map& out) { (ExecPointer++)->instruction.map(out); }
inline void RunPicture(Picture& out) { (ExecPointer++)->instruction.picture(out); }
inline void RunSound(Sound& out) { (ExecPointer++)->instruction.sound(out); }
inline void RunMusic(Music& out) { (ExecPointer++)->instruction.music(out); }
inline void RunSprite(Sprite& out) { (ExecPointer++)->instruction.sprite(out); }

// Emitting (compile time). Each returns the index of the new item.
int32_t EmitInstruction(Instruction instruction, int32_t param1, int32_t param2);
int32_t EmitInstructionBare(Instruction instruction);                   // param1 0, param2 -1
int32_t EmitInstructionP1(Instruction instruction, int32_t param1);     // param2 -1
int32_t EmitNumberConstant(double value);
int32_t EmitDigitConstant(uint8_t value);

// Constants and empty values the compiler emits. NumberConstant holds its double in param1 (low
// 32 bits) and param2 (high 32 bits); LogicConstant gives param1. The empty-value instructions
// leave the out-value as its caller constructed it: empty.
double NumberConstant();
double NumberConstantValue(const CodeItem& item);
uint8_t LogicConstant();
void EmptyTextValue(Text& out);
void EmptyIconValue(Icon& out);
void EmptyPictureValue(Picture& out);
void EmptySoundValue(Sound& out);

// Drops every item from index `count` on (a failed compilation restores the count it found).
void TruncateCode(int32_t count);
