/*
 * Holds the language's elements as one constant table and looks rows up in it. A row gives an
 * element's name and code, the kinds of result it can yield, how it takes its operands and, where
 * these are separate parameter elements, the slot array that lists them with their types and
 * defaults. The slot arrays come first because the rows point to them through the SLOTS macro.
 * FindElementRow is the base of the lookup by code, and its row number also fits
 * ElementInstructionTable, which runs parallel to this table; the lookup by name walks the rows
 * instead.
 */
#include "runtime/ElementTable.h"

#include <cstring>

namespace {

using P = OperandPattern;
using T = OperandType;

// The result column is a set of bits, so this one can be joined with a value bit. Cmd |
// ResultNumber on `real` marks an element that works both as a setter and as a number, while Cmd
// alone on `wait` marks one that gives no value. A row with 0 is neither command nor value, such
// as the parameter if_cond or the comment.
constexpr uint16_t Cmd = ResultCommand;

// An entry pairs the code of a parameter element, raised by SlotParameterBase, with the operand
// type it takes and the number used when the program leaves it out. The order is the one in which
// ExecIf meets its parts: condition, then, else. With the default of 1, an `if` without a
// condition runs its then branch. ExecIf steps over the branch it does not run, so both branches
// need an item in the code even when one of them is empty.
constexpr ElementSlot IfSlots[] = {
    {SlotParameterBase + 3, T::Logic, 1},  // if_cond, true when missing
    {SlotParameterBase + 4, T::Branch, 0},
    {SlotParameterBase + 5, T::Branch, 0},
};
// The condition's default is the opposite of the one in IfSlots. With 0, ExecWhile finds a missing
// condition false on the first test and steps over the body; with 1 such a loop would run until a
// break or exit stopped it. The condition comes before the body because ExecWhile returns to it at
// the start of every pass.
constexpr ElementSlot WhileSlots[] = {
    {SlotParameterBase + 7, T::Logic, 0},  // while_cond, false when missing
    {SlotParameterBase + 8, T::Branch, 0},
};
// A missing count is 0, so ExecRepeat makes no pass and goes on behind the body. The body is
// parameter element 8, the same one that WhileSlots names, so the single row while_body serves
// both loops and a change to its code or type must be made with both arrays in mind. The count
// stands first because it is evaluated once, before the first pass.
constexpr ElementSlot RepeatSlots[] = {
    {SlotParameterBase + 248, T::Number, 0},
    {SlotParameterBase + 8, T::Branch, 0},
};
// The selector's type is left open here and is settled for each case by the value it yields, since
// each type has a switch instruction of its own; the values compared with it have that same type.
// Code 13 can occur more than once, and one group may hold several values: groups of 2 and 1
// values give a switch with 3 values to test and 2 bodies besides the default. The row that uses
// this array is marked Special, while every other row with slots is marked Slots.
constexpr ElementSlot CaseSlots[] = {
    {SlotParameterBase + 12, T::Any, 0},     // the selector: number, logic, icon, map, sprite, music, picture, sound, text
    {SlotParameterBase + 13, T::Branch, 0},  // one per group of values with its commands
    {SlotParameterBase + 15, T::Branch, 0},
};
constexpr ElementSlot CaseOnSlots[] = {
    {SlotParameterBase + 14, T::Any, 0},  // values of the selector's type
};

// Both operands are texts, so their type cannot tell them apart; only the codes and the order do.
// The text to look for comes first although its code, 293, is the higher one, so the array must
// not be sorted by code. The type and code of each entry have to agree with the parameter's own
// row in ElementTable.
constexpr ElementSlot TextFindSlots[] = {
    {SlotParameterBase + 293, T::Text, 0},  // searched for
    {SlotParameterBase + 292, T::Text, 0},  // searched in
};
// With both operands left out the function is asked for white at level 1, the upper end of its
// range from 0 to 1. The number is 256 * 256 * 256 - 1, which is 255 in each of three colour
// bytes. The colour is the parameter graph_color, whose row is not bound to this function by name,
// while the level belongs to color_shade alone.
constexpr ElementSlot ColourShadeSlots[] = {
    {SlotParameterBase + 303, T::Number, 16777215},  // white
    {SlotParameterBase + 346, T::Number, 1},
};
// The three colour parts default to 0 and the opacity to 1, so a part that is left out adds
// nothing while the colour stays visible. Red 1 alone gives full, opaque red, and no operand at
// all gives opaque black. A default of 0 for the last entry would make every colour without a
// stated alpha fully transparent. Its code, 928, lies far from 418 to 420: the slots of one
// element need not have neighbouring codes.
constexpr ElementSlot ColourSynthSlots[] = {
    {SlotParameterBase + 418, T::Number, 0},
    {SlotParameterBase + 419, T::Number, 0},
    {SlotParameterBase + 420, T::Number, 0},
    {SlotParameterBase + 928, T::Number, 1},  // opaque
};
// One array serves the eight rows from map_cell_low to map_cell_bit31, so a change here reaches
// all of them. Together these rows split one 32-bit cell parameter: two fields of ten bits, which
// hold up to 1023, one of seven bits, which holds up to 127, and five single bits read as logic;
// 10 + 10 + 7 + 5 makes 32. Without operands they read column 0, row 0 of the main map. The map
// stands first although its code is the highest of the three.
constexpr ElementSlot MapCellSlots[] = {
    {SlotParameterBase + 553, T::Map, 0},  // the main map
    {SlotParameterBase + 551, T::Number, 0},
    {SlotParameterBase + 552, T::Number, 0},
};

// Without operands the pixel at X 0, Y 0 is read. The coordinates are in tiles and may have a
// fraction, which picks a pixel inside the tile: at 1 / 32 tile per pixel, the value of the bod32
// row, X 1.5 lies 48 pixels from 0.
constexpr ElementSlot GetPointSlots[] = {
    {SlotParameterBase + 422, T::Number, 0},
    {SlotParameterBase + 423, T::Number, 0},
};
// The defaults describe an area that is open to the right and to the top. A size of 2000000 tiles
// is 64000000 pixels at 32 pixels per tile, far beyond any screen, so with X 5 alone the test
// becomes whether the mouse is right of X 5 and above Y 0. A default size of 0 would leave no area
// to hit. The first two entries give the lower left corner, because Y grows upward; a missing edge
// is 0, not the far left or bottom.
constexpr ElementSlot MouseInRectSlots[] = {
    {SlotParameterBase + 363, T::Number, 0},
    {SlotParameterBase + 364, T::Number, 0},
    {SlotParameterBase + 365, T::Number, 2000000},
    {SlotParameterBase + 366, T::Number, 2000000},
};

// A missing count is 1, so the first byte alone comes back: "map" gives "m". The count is in
// bytes, not in characters. The text is parameter 292, the one TextFindSlots also uses, and the
// arrays of text_from, text_mid, text_line and text_block name it too. Its one row therefore
// carries the text operand of six elements, although its name speaks only of text_find.
constexpr ElementSlot TextLeftSlots[] = {
    {SlotParameterBase + 278, T::Number, 1},
    {SlotParameterBase + 292, T::Text, 0},
};
// A missing position is 0. There is no count, as the result runs from the position to the end of
// the text, where text_left takes its bytes from the front. The position has its own code, 280,
// apart from the 282 of text_mid, so each of the two functions can have a default of its own.
constexpr ElementSlot TextFromSlots[] = {
    {SlotParameterBase + 280, T::Number, 0},
    {SlotParameterBase + 292, T::Text, 0},
};
// Each operand falls back by itself. With neither number given, one byte at position 0 is asked
// for; with a count of 4 alone, four bytes from position 0. Position and count are both numbers,
// so mixing up their entries would not show in the types, only in the result.
constexpr ElementSlot TextMidSlots[] = {
    {SlotParameterBase + 282, T::Number, 0},
    {SlotParameterBase + 283, T::Number, 1},
    {SlotParameterBase + 292, T::Text, 0},
};
constexpr ElementSlot TextLineSlots[] = {
    {SlotParameterBase + 382, T::Number, 0},
    {SlotParameterBase + 292, T::Text, 0},
};
constexpr ElementSlot TextBlockSlots[] = {
    {SlotParameterBase + 937, T::Number, 0},
    {SlotParameterBase + 938, T::Number, 0},
    {SlotParameterBase + 939, T::Number, -1},  // -1: the end
    {SlotParameterBase + 940, T::Number, -1},
    {SlotParameterBase + 292, T::Text, 0},
};

// The defaults are the smallest values the parameters' rows allow, which is why month and day are
// 1 while the parts of the time of day are 0. Without operands the result is the first moment of
// 1601, the point from which time_now counts its seconds, so it stands for 0 on that scale. The
// year 1602 alone stands for 365 * 86400 = 31536000 seconds, since 1601 has no leap day. The
// entries run from the largest unit to the smallest, and all are plain numbers, so only their
// order and codes keep them apart.
constexpr ElementSlot TimeMakeSlots[] = {
    {SlotParameterBase + 488, T::Number, 1601},
    {SlotParameterBase + 489, T::Number, 1},
    {SlotParameterBase + 490, T::Number, 1},
    {SlotParameterBase + 491, T::Number, 0},
    {SlotParameterBase + 492, T::Number, 0},
    {SlotParameterBase + 493, T::Number, 0},
    {SlotParameterBase + 494, T::Number, 0},
};

// Expands to two initializers at once, the array's address and its number of entries, and so fills
// two neighbouring fields of a row. SLOTS(IfSlots) gives the address of IfSlots and 3. The count
// comes from sizeof, so it follows when an entry is added, but this works only with the array
// itself: given a pointer, the division would yield a wrong number without an error. The arrays
// have static storage, so the addresses stay valid as long as the table.
#define SLOTS(array) array, static_cast<int32_t>(sizeof(array) / sizeof(array[0]))
// Fills the same two fields for an element without slots. The count of 0 goes with the null
// address, so a loop over the count never touches the pointer.
#define NO_SLOTS nullptr, 0

}  // namespace

// The columns are name, code, result bits, operand pattern, operand type, slot array with its
// length, and description. Rows must stand in strictly ascending order of code, because
// FindElementRow halves the table; a misplaced row could no longer be found reliably. Gaps do no
// harm, as between 49 and 51. A row added or removed here needs the same change in
// ElementInstructionTable, which holds one entry per row in the same order. Names must differ too,
// since the lookup by name stops at the first match. Rows with the Slots pattern have type None,
// because their slots carry the types.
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
    {"=", 29, ResultLogic, P::List, T::Number, NO_SLOTS, "true when every operand equals the first; one operand: it is 0"},
    {"<>", 30, ResultLogic, P::List, T::Number, NO_SLOTS, "true when every operand differs from the one before it; one operand: it is not 0"},
    {">=", 31, ResultLogic, P::List, T::Number, NO_SLOTS, "true when each operand is at least the next; one operand: it is at least 0"},
    {"<=", 32, ResultLogic, P::List, T::Number, NO_SLOTS, "true when each operand is at most the next; one operand: it is at most 0"},
    {">", 33, ResultLogic, P::List, T::Number, NO_SLOTS, "true when each operand is greater than the next; one operand: it is above 0"},
    {"<", 34, ResultLogic, P::List, T::Number, NO_SLOTS, "true when each operand is less than the next; one operand: it is below 0"},
    {"and", 35, ResultLogic, P::List, T::Logic, NO_SLOTS, "true when all operands are true; stops at the first false"},
    {"or", 36, ResultLogic, P::List, T::Logic, NO_SLOTS, "true when any operand is true; stops at the first true"},
    {"xor", 37, ResultLogic, P::List, T::Logic, NO_SLOTS, "true when an odd number of the operands is true"},
    {"not", 38, ResultLogic, P::Operand, T::Logic, NO_SLOTS, "negation of the operand"},
    {"+", 39, ResultNumber, P::List, T::Number, NO_SLOTS, "sum of the operands"},
    {"-", 40, ResultNumber, P::List, T::Number, NO_SLOTS, "difference of the operands; one operand: its negation"},
    {"*", 41, ResultNumber, P::List, T::Number, NO_SLOTS, "product of the operands"},
    {"/", 42, ResultNumber, P::List, T::Number, NO_SLOTS, "quotient of the operands, x / x = 1; one operand: 1 / x"},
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
    {"char0_visible", 72, ResultLogic, P::Bare, T::None, NO_SLOTS, "built-in character 0 is visible"},
    {"exit", 73, Cmd, P::Bare, T::None, NO_SLOTS, "ends the current function"},
    {"char1_visible", 74, ResultLogic, P::Bare, T::None, NO_SLOTS, "built-in character 1 is visible"},
    {"char0_angle", 77, ResultNumber, P::Bare, T::None, NO_SLOTS, "built-in character 0: direction angle in radians"},
    {"char0_x", 78, ResultNumber, P::Bare, T::None, NO_SLOTS, "built-in character 0: X in tiles"},
    {"char0_y", 79, ResultNumber, P::Bare, T::None, NO_SLOTS, "built-in character 0: Y in tiles"},
    {"char1_angle", 81, ResultNumber, P::Bare, T::None, NO_SLOTS, "built-in character 1: direction angle in radians"},
    {"char1_x", 82, ResultNumber, P::Bare, T::None, NO_SLOTS, "built-in character 1: X in tiles"},
    {"char1_y", 83, ResultNumber, P::Bare, T::None, NO_SLOTS, "built-in character 1: Y in tiles"},
    {"mod", 89, ResultNumber, P::List, T::Number, NO_SLOTS, "floored modulo of the operands in turn"},
    {"sin", 90, ResultNumber, P::Operand, T::Number, NO_SLOTS, "sine of radians"},
    {"cos", 91, ResultNumber, P::Operand, T::Number, NO_SLOTS, "cosine of radians"},
    {"tan", 92, ResultNumber, P::Operand, T::Number, NO_SLOTS, "tangent of radians"},
    {"cot", 93, ResultNumber, P::Operand, T::Number, NO_SLOTS, "cotangent of radians: 1 / tan"},
    {"arcsin", 94, ResultNumber, P::Operand, T::Number, NO_SLOTS, "arcsine"},
    {"arccos", 95, ResultNumber, P::Operand, T::Number, NO_SLOTS, "arccosine"},
    {"arctan", 96, ResultNumber, P::Operand, T::Number, NO_SLOTS, "arctangent"},
    {"arccot", 97, ResultNumber, P::Operand, T::Number, NO_SLOTS, "arccotangent: arctangent of 1 / x"},
    {"pi", 98, ResultNumber, P::None, T::None, NO_SLOTS, "constant pi"},
    {"integer", 99, ResultNumber, P::Operand, T::Number, NO_SLOTS, "integer part, truncated, as a 32-bit integer"},
    {"frac", 100, ResultNumber, P::Operand, T::Number, NO_SLOTS, "x minus its integer part"},
    {"abs", 101, ResultNumber, P::Operand, T::Number, NO_SLOTS, "absolute value"},
    {"sqrt", 102, ResultNumber, P::Operand, T::Number, NO_SLOTS, "square root"},
    {"factorial", 103, ResultNumber, P::Operand, T::Number, NO_SLOTS, "factorial of the rounded operand; 0! = 0"},
    {"random", 104, ResultNumber, P::Operand, T::Number, NO_SLOTS, "random number in [0, 1), times the operand when there is one"},
    {"euler", 105, ResultNumber, P::None, T::None, NO_SLOTS, "constant e"},
    {"deg_to_rad", 106, ResultNumber, P::Operand, T::Number, NO_SLOTS, "degrees to radians"},
    {"rad_to_deg", 107, ResultNumber, P::Operand, T::Number, NO_SLOTS, "radians to degrees"},
    {"log", 108, ResultNumber, P::Operand, T::Number, NO_SLOTS, "common logarithm"},
    {"ln", 109, ResultNumber, P::Operand, T::Number, NO_SLOTS, "natural logarithm"},
    {"exp", 110, ResultNumber, P::Operand, T::Number, NO_SLOTS, "e to the power of the operand"},
    {"power", 111, ResultNumber, P::List, T::Number, NO_SLOTS, "the operands raised to the power in turn"},
    {"zero", 113, ResultNumber, P::None, T::None, NO_SLOTS, "constant 0"},
    {"deg45", 114, ResultNumber, P::None, T::None, NO_SLOTS, "constant pi / 4"},
    {"deg90", 115, ResultNumber, P::None, T::None, NO_SLOTS, "constant pi / 2"},
    {"deg135", 116, ResultNumber, P::None, T::None, NO_SLOTS, "constant 3 pi / 4"},
    {"deg180", 117, ResultNumber, P::None, T::None, NO_SLOTS, "constant pi"},
    {"deg225", 118, ResultNumber, P::None, T::None, NO_SLOTS, "constant 5 pi / 4"},
    {"deg270", 119, ResultNumber, P::None, T::None, NO_SLOTS, "constant 3 pi / 2"},
    {"deg315", 120, ResultNumber, P::None, T::None, NO_SLOTS, "constant 7 pi / 4"},
    {"wait", 122, Cmd, P::Operand, T::Number, NO_SLOTS, "waits a number of seconds; one tick without an operand"},
    {"key_test", 124, ResultLogic, P::Operand, T::Number, NO_SLOTS, "true while the key of the code is held; code 0: no key is held and not paused"},
    {"key_vkey", 125, ResultNumber, P::Bare, T::None, NO_SLOTS, "the next key code taken from the key queue, 0 when it is empty"},
    {"key_char", 126, ResultText, P::Bare, T::None, NO_SLOTS, "the next typed character taken from the character queue, empty when none"},
    {"mouse_l_down", 235, ResultLogic, P::Bare, T::None, NO_SLOTS, "true while the left mouse button is held"},
    {"mouse_r_down", 236, ResultLogic, P::Bare, T::None, NO_SLOTS, "true while the right mouse button is held"},
    {"mouse_x", 237, ResultNumber, P::Bare, T::None, NO_SLOTS, "mouse X in tiles"},
    {"mouse_y", 238, ResultNumber, P::Bare, T::None, NO_SLOTS, "mouse Y in tiles, upward"},
    {"text_equal", 239, ResultLogic, P::List, T::Text, NO_SLOTS, "true when every text has the bytes of the first; one operand: it is empty"},
    {"picture_equal", 240, ResultLogic, P::List, T::Icon, NO_SLOTS, "true when every icon is the first one; one operand: it is the empty icon"},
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
    {"char0_cell_low", 260, ResultNumber, P::Bare, T::None, NO_SLOTS, "map-0 cell under character 0: parameter bits 0..9"},
    {"char1_cell_low", 261, ResultNumber, P::Bare, T::None, NO_SLOTS, "map-0 cell under character 1: parameter bits 0..9"},
    {"char0_cell_middle", 262, ResultNumber, P::Bare, T::None, NO_SLOTS, "map-0 cell under character 0: parameter bits 10..19"},
    {"char1_cell_middle", 263, ResultNumber, P::Bare, T::None, NO_SLOTS, "map-0 cell under character 1: parameter bits 10..19"},
    {"char0_cell_high", 264, ResultNumber, P::Bare, T::None, NO_SLOTS, "map-0 cell under character 0: parameter bits 20..26"},
    {"char1_cell_high", 265, ResultNumber, P::Bare, T::None, NO_SLOTS, "map-0 cell under character 1: parameter bits 20..26"},
    {"char0_cell_bit27", 266, ResultLogic, P::Bare, T::None, NO_SLOTS, "map-0 cell under character 0: parameter bit 27"},
    {"char1_cell_bit27", 267, ResultLogic, P::Bare, T::None, NO_SLOTS, "map-0 cell under character 1: parameter bit 27"},
    {"char0_cell_bit28", 268, ResultLogic, P::Bare, T::None, NO_SLOTS, "map-0 cell under character 0: parameter bit 28"},
    {"char1_cell_bit28", 269, ResultLogic, P::Bare, T::None, NO_SLOTS, "map-0 cell under character 1: parameter bit 28"},
    {"char0_cell_bit29", 270, ResultLogic, P::Bare, T::None, NO_SLOTS, "map-0 cell under character 0: parameter bit 29"},
    {"char1_cell_bit29", 271, ResultLogic, P::Bare, T::None, NO_SLOTS, "map-0 cell under character 1: parameter bit 29"},
    {"char0_cell_bit30", 272, ResultLogic, P::Bare, T::None, NO_SLOTS, "map-0 cell under character 0: parameter bit 30"},
    {"char1_cell_bit30", 273, ResultLogic, P::Bare, T::None, NO_SLOTS, "map-0 cell under character 1: parameter bit 30"},
    {"char0_cell_bit31", 274, ResultLogic, P::Bare, T::None, NO_SLOTS, "map-0 cell under character 0: parameter bit 31"},
    {"char1_cell_bit31", 275, ResultLogic, P::Bare, T::None, NO_SLOTS, "map-0 cell under character 1: parameter bit 31"},
    {"text_left", 277, ResultText, P::Slots, T::None, SLOTS(TextLeftSlots), "the first bytes of a text"},
    {"text_left_count", 278, 0, P::Slot, T::Number, NO_SLOTS, "count of text_left"},
    {"text_from", 279, ResultText, P::Slots, T::None, SLOTS(TextFromSlots), "the bytes of a text from a position to the end"},
    {"text_from_position", 280, 0, P::Slot, T::Number, NO_SLOTS, "position of text_from"},
    {"text_mid", 281, ResultText, P::Slots, T::None, SLOTS(TextMidSlots), "bytes of a text from a position"},
    {"text_mid_position", 282, 0, P::Slot, T::Number, NO_SLOTS, "position of text_mid"},
    {"text_mid_count", 283, 0, P::Slot, T::Number, NO_SLOTS, "count of text_mid"},
    {"text_length", 284, ResultNumber, P::Operand, T::Text, NO_SLOTS, "length of a text in bytes"},
    {"text_add", 285, ResultText, P::List, T::Text, NO_SLOTS, "the operands joined in order"},
    {"text_value", 286, ResultNumber, P::Operand, T::Text, NO_SLOTS, "the number a text writes"},
    {"text_format", 287, ResultText, P::Operand, T::Number, NO_SLOTS, "a number written as text"},
    {"text_greater", 288, ResultLogic, P::List, T::Text, NO_SLOTS, "true when each text sorts after the next; one operand: it is not empty"},
    {"text_lower", 289, ResultText, P::Operand, T::Text, NO_SLOTS, "the text in lower case"},
    {"text_upper", 290, ResultText, P::Operand, T::Text, NO_SLOTS, "the text in upper case"},
    {"text_find", 291, ResultNumber, P::Slots, T::None, SLOTS(TextFindSlots), "byte position of a text in another, -1 when absent"},
    {"text_find_in", 292, 0, P::Slot, T::Text, NO_SLOTS, "text searched in by text_find"},
    {"text_find_what", 293, 0, P::Slot, T::Text, NO_SLOTS, "text searched for by text_find"},
    {"text_code", 296, ResultNumber, P::Operand, T::Text, NO_SLOTS, "code of the first byte of a text, 0 when empty"},
    {"text_char", 297, ResultText, P::Operand, T::Number, NO_SLOTS, "the one-byte text of a code, empty for 0"},
    {"color", 301, ResultNumber, P::None, T::None, NO_SLOTS, "colour number of the centre pixel of the item's own icon"},
    {"graph_color", 303, 0, P::Slot, T::Number, NO_SLOTS, "colour of a drawing or colour function"},
    {"color_shade", 345, ResultNumber, P::Slots, T::None, SLOTS(ColourShadeSlots), "shade of a colour's group at a level from 0 to 1"},
    {"color_shade_level", 346, 0, P::Slot, T::Number, NO_SLOTS, "level of color_shade"},
    {"key_wait", 347, Cmd | ResultNumber, P::Bare, T::None, NO_SLOTS, "waits for a key and takes it from the key queue; as a number its code"},
    {"null", 349, ResultNumber, P::None, T::None, NO_SLOTS, "constant 0"},
    {"vk_win_r", 350, ResultNumber, P::None, T::None, NO_SLOTS, "key code of the right Windows key"},
    {"vk_shift_r", 351, ResultNumber, P::None, T::None, NO_SLOTS, "key code of the right Shift key"},
    {"vk_ctrl_r", 352, ResultNumber, P::None, T::None, NO_SLOTS, "key code of the right Ctrl key"},
    {"vk_alt_r", 353, ResultNumber, P::None, T::None, NO_SLOTS, "key code of the right Alt key"},
    {"status_num_lock", 354, ResultLogic, P::Bare, T::None, NO_SLOTS, "Num Lock is on"},
    {"status_caps_lock", 355, ResultLogic, P::Bare, T::None, NO_SLOTS, "Caps Lock is on"},
    {"status_scroll_lock", 356, ResultLogic, P::Bare, T::None, NO_SLOTS, "rendered frames are being saved"},
    {"status_insert", 357, ResultLogic, P::Bare, T::None, NO_SLOTS, "Insert is on"},
    {"mouse_l_click", 358, ResultLogic, P::Bare, T::None, NO_SLOTS, "a left click happened since the last read"},
    {"mouse_r_click", 359, ResultLogic, P::Bare, T::None, NO_SLOTS, "a right click happened since the last read"},
    {"mouse_l_dblclick", 360, ResultLogic, P::Bare, T::None, NO_SLOTS, "a left double click happened since the last read"},
    {"mouse_r_dblclick", 361, ResultLogic, P::Bare, T::None, NO_SLOTS, "a right double click happened since the last read"},
    {"mouse_in_rect", 362, ResultLogic, P::Slots, T::None, SLOTS(MouseInRectSlots), "the mouse lies in a rectangle in tiles"},
    {"mouse_in_rect_x", 363, 0, P::Slot, T::Number, NO_SLOTS, "left edge of mouse_in_rect"},
    {"mouse_in_rect_y", 364, 0, P::Slot, T::Number, NO_SLOTS, "bottom edge of mouse_in_rect"},
    {"mouse_in_rect_width", 365, 0, P::Slot, T::Number, NO_SLOTS, "width of mouse_in_rect"},
    {"mouse_in_rect_height", 366, 0, P::Slot, T::Number, NO_SLOTS, "height of mouse_in_rect"},
    {"text_lines", 380, ResultNumber, P::Operand, T::Text, NO_SLOTS, "number of lines of a text"},
    {"text_line", 381, ResultText, P::Slots, T::None, SLOTS(TextLineSlots), "one line of a text without its CR LF"},
    {"text_line_number", 382, 0, P::Slot, T::Number, NO_SLOTS, "line number of text_line"},
    {"comment", 402, 0, P::None, T::None, NO_SLOTS, "comment: compiles to nothing"},
    {"color_synth", 417, ResultNumber, P::Slots, T::None, SLOTS(ColourSynthSlots), "colour number of red, green, blue and alpha from 0 to 1"},
    {"color_synth_red", 418, 0, P::Slot, T::Number, NO_SLOTS, "red of color_synth"},
    {"color_synth_green", 419, 0, P::Slot, T::Number, NO_SLOTS, "green of color_synth"},
    {"color_synth_blue", 420, 0, P::Slot, T::Number, NO_SLOTS, "blue of color_synth"},
    {"get_point", 421, ResultNumber, P::Slots, T::None, SLOTS(GetPointSlots), "colour number of a background pixel; palette index 0 outside the play area"},
    {"get_point_x", 422, 0, P::Slot, T::Number, NO_SLOTS, "X in tiles of get_point"},
    {"get_point_y", 423, 0, P::Slot, T::Number, NO_SLOTS, "Y in tiles of get_point"},
    {"sqr", 424, ResultNumber, P::Operand, T::Number, NO_SLOTS, "square of the operand"},
    {"file_read", 448, Cmd | ResultText, P::Operand, T::Text, NO_SLOTS, "read file name; setting it closes the files"},
    {"file_write", 449, Cmd | ResultText, P::Operand, T::Text, NO_SLOTS, "write file name; setting it closes the files"},
    {"file_bytes", 466, Cmd | ResultNumber, P::Operand, T::Number, NO_SLOTS, "signed byte in the files"},
    {"file_byteu", 467, Cmd | ResultNumber, P::Operand, T::Number, NO_SLOTS, "unsigned byte in the files"},
    {"file_words", 468, Cmd | ResultNumber, P::Operand, T::Number, NO_SLOTS, "signed 16-bit integer in the files"},
    {"file_wordu", 469, Cmd | ResultNumber, P::Operand, T::Number, NO_SLOTS, "unsigned 16-bit integer in the files"},
    {"file_dwords", 470, Cmd | ResultNumber, P::Operand, T::Number, NO_SLOTS, "signed 32-bit integer in the files"},
    {"file_dwordu", 471, Cmd | ResultNumber, P::Operand, T::Number, NO_SLOTS, "unsigned 32-bit integer in the files"},
    {"file_double", 473, Cmd | ResultNumber, P::Operand, T::Number, NO_SLOTS, "8-byte double in the files"},
    {"file_text0", 474, Cmd | ResultText, P::Operand, T::Text, NO_SLOTS, "text ended by a zero unit in the files"},
    {"file_textline", 475, Cmd | ResultText, P::Operand, T::Text, NO_SLOTS, "line of text ended by CR LF in the files"},
    {"file_textfix", 476, Cmd | ResultText, P::Operand, T::Text, NO_SLOTS, "text of the fixed length in the files"},
    {"file_readoff", 481, Cmd | ResultNumber, P::Operand, T::Number, NO_SLOTS, "byte position of the read file"},
    {"file_writeoff", 482, Cmd | ResultNumber, P::Operand, T::Number, NO_SLOTS, "byte position of the write file"},
    {"time_now", 484, Cmd | ResultNumber, P::Operand, T::Number, NO_SLOTS, "current local time in seconds since 1601; setting it sets the system clock"},
    {"time_to_utc", 485, ResultNumber, P::Operand, T::Number, NO_SLOTS, "a local time value as universal time"},
    {"time_to_local", 486, ResultNumber, P::Operand, T::Number, NO_SLOTS, "a universal time value as local time"},
    {"time_make", 487, ResultNumber, P::Slots, T::None, SLOTS(TimeMakeSlots), "time value of its parts; day 31 is the last day of the month"},
    {"time_make_year", 488, 0, P::Slot, T::Number, NO_SLOTS, "year of time_make, 1601..9999"},
    {"time_make_month", 489, 0, P::Slot, T::Number, NO_SLOTS, "month of time_make, 1..12"},
    {"time_make_day", 490, 0, P::Slot, T::Number, NO_SLOTS, "day of time_make, 1..31"},
    {"time_make_hour", 491, 0, P::Slot, T::Number, NO_SLOTS, "hour of time_make, 0..23"},
    {"time_make_minute", 492, 0, P::Slot, T::Number, NO_SLOTS, "minute of time_make, 0..59"},
    {"time_make_second", 493, 0, P::Slot, T::Number, NO_SLOTS, "second of time_make, 0..59"},
    {"time_make_millisecond", 494, 0, P::Slot, T::Number, NO_SLOTS, "millisecond of time_make, 0..999"},
    {"time_year", 495, ResultNumber, P::Operand, T::Number, NO_SLOTS, "year of a time value"},
    {"time_month", 496, ResultNumber, P::Operand, T::Number, NO_SLOTS, "month of a time value, 1..12"},
    {"time_day", 497, ResultNumber, P::Operand, T::Number, NO_SLOTS, "day of the month of a time value, 1..31"},
    {"time_weekday", 498, ResultNumber, P::Operand, T::Number, NO_SLOTS, "day of the week of a time value, 0 Sunday .. 6"},
    {"time_hour", 499, ResultNumber, P::Operand, T::Number, NO_SLOTS, "hour of a time value"},
    {"time_minute", 500, ResultNumber, P::Operand, T::Number, NO_SLOTS, "minute of a time value"},
    {"time_second", 501, ResultNumber, P::Operand, T::Number, NO_SLOTS, "second of a time value"},
    {"time_millisecond", 502, ResultNumber, P::Operand, T::Number, NO_SLOTS, "millisecond of a time value"},
    {"time_text_dmy", 503, ResultText, P::Operand, T::Number, NO_SLOTS, "date of a time value as day.month.year"},
    {"time_text_mdy", 504, ResultText, P::Operand, T::Number, NO_SLOTS, "date of a time value as month/day/year"},
    {"time_text_ymd", 505, ResultText, P::Operand, T::Number, NO_SLOTS, "date of a time value as year-month-day"},
    {"time_text_hms", 506, ResultText, P::Operand, T::Number, NO_SLOTS, "time of day of a time value as hour:minute:second"},
    {"time_text_12h", 507, ResultText, P::Operand, T::Number, NO_SLOTS, "time of day of a time value on the 12-hour clock, a or p"},
    {"file_error", 509, Cmd | ResultLogic, P::Operand, T::Logic, NO_SLOTS, "set by every failed file operation"},
    {"text_2digits", 512, ResultText, P::Operand, T::Number, NO_SLOTS, "two decimal digits, 00 below 0 and 99 above 99"},
    {"text_hex", 513, ResultText, P::Operand, T::Number, NO_SLOTS, "eight upper-case hexadecimal digits of an unsigned 32-bit value"},
    {"file_int24s", 514, Cmd | ResultNumber, P::Operand, T::Number, NO_SLOTS, "signed 24-bit integer in the files"},
    {"file_int24u", 515, Cmd | ResultNumber, P::Operand, T::Number, NO_SLOTS, "unsigned 24-bit integer in the files"},
    {"text_newline", 523, ResultText, P::Bare, T::None, NO_SLOTS, "the line break CR LF"},
    {"map_width", 549, ResultNumber, P::Operand, T::Map, NO_SLOTS, "width of a map in cells, of the main map without an operand"},
    {"map_height", 550, ResultNumber, P::Operand, T::Map, NO_SLOTS, "height of a map in cells, of the main map without an operand"},
    {"map_cell_x", 551, 0, P::Slot, T::Number, NO_SLOTS, "cell column of a map cell function"},
    {"map_cell_y", 552, 0, P::Slot, T::Number, NO_SLOTS, "cell row of a map cell function"},
    {"map_cell_map", 553, 0, P::Slot, T::Map, NO_SLOTS, "map of a map cell function"},
    {"map_cell_low", 555, ResultNumber, P::Slots, T::None, SLOTS(MapCellSlots), "map cell parameter bits 0..9"},
    {"map_cell_middle", 556, ResultNumber, P::Slots, T::None, SLOTS(MapCellSlots), "map cell parameter bits 10..19"},
    {"map_cell_high", 557, ResultNumber, P::Slots, T::None, SLOTS(MapCellSlots), "map cell parameter bits 20..26"},
    {"map_cell_bit27", 558, ResultLogic, P::Slots, T::None, SLOTS(MapCellSlots), "map cell parameter bit 27"},
    {"map_cell_bit28", 559, ResultLogic, P::Slots, T::None, SLOTS(MapCellSlots), "map cell parameter bit 28"},
    {"map_cell_bit29", 560, ResultLogic, P::Slots, T::None, SLOTS(MapCellSlots), "map cell parameter bit 29"},
    {"map_cell_bit30", 561, ResultLogic, P::Slots, T::None, SLOTS(MapCellSlots), "map cell parameter bit 30"},
    {"map_cell_bit31", 562, ResultLogic, P::Slots, T::None, SLOTS(MapCellSlots), "map cell parameter bit 31"},
    {"command_line_word", 580, ResultText, P::Operand, T::Number, NO_SLOTS, "word n of the command line, 0 the program path"},
    {"exe_path", 581, ResultText, P::Bare, T::None, NO_SLOTS, "full path of the executable"},
    {"pi2", 633, ResultNumber, P::None, T::None, NO_SLOTS, "constant 2 pi"},
    {"bod32", 634, ResultNumber, P::None, T::None, NO_SLOTS, "constant 1 / 32, one pixel in tiles"},
    {"-1", 635, ResultNumber, P::None, T::None, NO_SLOTS, "constant -1"},
    {"sprite_phase", 636, Cmd | ResultNumber, P::Operand, T::Number, NO_SLOTS, "sprite property: phase"},
    {"sprite_status", 637, Cmd | ResultNumber, P::Operand, T::Number, NO_SLOTS, "sprite property: status value"},
    {"map_equal", 643, ResultLogic, P::List, T::Map, NO_SLOTS, "true when every map is the first one; one operand: it is the default map"},
    {"background_equal", 644, ResultLogic, P::List, T::Picture, NO_SLOTS, "true when every picture is the first one; one operand: it is the empty picture"},
    {"sprite_equal", 645, ResultLogic, P::List, T::Sprite, NO_SLOTS, "true when every sprite is the first one; one operand: it is the default sprite"},
    {"sound_equal", 646, ResultLogic, P::List, T::Sound, NO_SLOTS, "true when every sound is the first one; one operand: it is the empty sound"},
    {"music_equal", 647, ResultLogic, P::List, T::Music, NO_SLOTS, "true when every music is the first one; one operand: it is the empty music"},
    {"inc", 683, ResultNumber, P::Operand, T::Number, NO_SLOTS, "the operand plus 1"},
    {"dec", 684, ResultNumber, P::Operand, T::Number, NO_SLOTS, "the operand minus 1"},
    {"picture_width", 687, ResultNumber, P::Operand, T::Picture, NO_SLOTS, "width of a picture in tiles"},
    {"picture_height", 688, ResultNumber, P::Operand, T::Picture, NO_SLOTS, "height of a picture in tiles"},
    {"text_empty", 717, ResultText, P::Bare, T::None, NO_SLOTS, "the empty text"},
    {"text_none", 718, ResultText, P::Bare, T::None, NO_SLOTS, "the empty text"},
    {"bit_and", 733, ResultNumber, P::List, T::Number, NO_SLOTS, "bitwise and of the operands as unsigned 32-bit"},
    {"bit_or", 734, ResultNumber, P::List, T::Number, NO_SLOTS, "bitwise or of the operands as unsigned 32-bit"},
    {"bit_xor", 735, ResultNumber, P::List, T::Number, NO_SLOTS, "bitwise exclusive or of the operands as unsigned 32-bit"},
    {"bit_not", 736, ResultNumber, P::Operand, T::Number, NO_SLOTS, "bitwise not of the operand as unsigned 32-bit"},
    {"bit_max", 737, ResultNumber, P::None, T::None, NO_SLOTS, "constant 4294967295"},
    {"bit_rol", 738, ResultNumber, P::Operand, T::Number, NO_SLOTS, "the operand as unsigned 32-bit rotated left by one bit"},
    {"bit_ror", 739, ResultNumber, P::Operand, T::Number, NO_SLOTS, "the operand as unsigned 32-bit rotated right by one bit"},
    {"mouse_over_window", 740, ResultLogic, P::Operand, T::Number, NO_SLOTS, "the mouse lies over a window or control; true for a negative index"},
    {"precise_time", 892, ResultNumber, P::Bare, T::None, NO_SLOTS, "seconds of the precise monotonic clock"},
    {"color_synth_alpha", 928, 0, P::Slot, T::Number, NO_SLOTS, "opacity of color_synth"},
    {"text_block", 936, ResultText, P::Slots, T::None, SLOTS(TextBlockSlots), "the block of a text between two corners of line and column"},
    {"text_block_line1", 937, 0, P::Slot, T::Number, NO_SLOTS, "line of the first corner of text_block"},
    {"text_block_column1", 938, 0, P::Slot, T::Number, NO_SLOTS, "column of the first corner of text_block"},
    {"text_block_line2", 939, 0, P::Slot, T::Number, NO_SLOTS, "line of the second corner of text_block, -1 the end"},
    {"text_block_column2", 940, 0, P::Slot, T::Number, NO_SLOTS, "column of the second corner of text_block, -1 the end"},
};

// Taken from the array itself, so a new row needs no second edit. The cast brings the size down to
// the signed 32-bit type of the row numbers, which the search needs: its upper bound falls to -1
// when the code is below the first one, and an unsigned type would wrap there.
const int32_t ElementTableCount = static_cast<int32_t>(sizeof(ElementTable) / sizeof(ElementTable[0]));

// Binary search over the codes. For code 43 among 279 rows it tests row 139 (code 281), row 69
// (code 92), row 34 (code 35), row 51 (code 54) and then row 42, which matches. Callers that want
// the instructions of an element use this form, as the number returned is the position in
// ElementInstructionTable as well.
int32_t FindElementRow(int32_t code) {
  int32_t low = 0;
  int32_t high = ElementTableCount - 1;
  // If the code is in the table, its row lies between low and high, both included. The range is
  // empty once low has passed high, so the test must allow them to be equal: the last row left
  // still has to be looked at.
  while (low <= high) {
    // Half the distance is added to low so that no sum of two row numbers is formed that could
    // overflow. The division rounds down, which keeps the middle inside the range; for rows 35 to
    // 68 it gives 35 + 16 = 51.
    int32_t middle = low + (high - low) / 2;
    if (ElementTable[middle].code == code) return middle;
    // The row just tested is dropped from whichever half remains. Without the + 1 and - 1 a range
    // of one row would never shrink, and the loop would not end for a code that has no row.
    if (ElementTable[middle].code < code) low = middle + 1;
    else high = middle - 1;
  }
  // A row number is never negative, so -1 is free to mean that the code has no row. Code 50 ends
  // here: the search closes between row 48 (code 49) and row 49 (code 51), with low at 49 and high
  // at 48.
  return -1;
}

// Gives the row itself to callers that do not need its number. The result points into the constant
// table, so it stays valid for the whole run and is not the caller's to free. An unknown code
// gives null, which has to be tested before the row is used.
const ElementInfo* FindElementByCode(int32_t code) {
  int32_t row = FindElementRow(code);
  // The sign is tested before the address is formed, because row -1 would lie in front of the
  // array.
  return row < 0 ? nullptr : &ElementTable[row];
}

// The caller passes the length, so the name need not end in a zero byte and can be a piece of a
// longer text. The comparison is exact, byte by byte: "If" does not find "if". The rows are
// ordered by code and not by name, so they are tried one after another, and a name that is not
// there costs a walk through the whole table. A length of 0 finds nothing, as no row has an empty
// name.
const ElementInfo* FindElementByName(const char* name, size_t length) {
  for (int32_t row = 0; row < ElementTableCount; row++) {
    const char* candidate = ElementTable[row].name;
    // The lengths are compared first for two reasons. memcmp then reads no further than either
    // name reaches, and a name that merely begins like another is refused: "text_line" with 9
    // bytes matches neither text_lines with 10 nor text_line_number with 16. The order of the two
    // tests must stay, since the second one relies on the first.
    if (std::strlen(candidate) == length && std::memcmp(candidate, name, length) == 0) return &ElementTable[row];
  }
  // An unknown name gives null, just as an unknown code does in FindElementByCode, so both results
  // can be tested in the same way.
  return nullptr;
}
