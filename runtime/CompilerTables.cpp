#include "runtime/CompilerTables.h"

#include "instructions/DateTime.h"
#include "instructions/FileCommands.h"
#include "instructions/FileFunctions.h"
#include "instructions/InputFunctions.h"
#include "instructions/LogicFunctions.h"
#include "instructions/NumberFunctions.h"
#include "instructions/SpriteProperties.h"
#include "instructions/SystemCommands.h"
#include "instructions/TextFunctions.h"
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
    {29, {}, NAMED(EqualNumbers), NAMED(NumberIsZero)},  // =
    {30, {}, NAMED(DifferentNumbers), NAMED(NumberIsNotZero)},  // <>
    {31, {}, NAMED(DescendingOrEqualNumbers), NAMED(NumberIsNotNegative)},  // >=
    {32, {}, NAMED(AscendingOrEqualNumbers), NAMED(NumberIsNotPositive)},  // <=
    {33, {}, NAMED(DescendingNumbers), NAMED(NumberIsPositive)},  // >
    {34, {}, NAMED(AscendingNumbers), NAMED(NumberIsNegative)},  // <
    {35, {}, NAMED(AndLogic), NAMED(OperandLogic)},  // and
    {36, {}, NAMED(OrLogic), NAMED(OperandLogic)},  // or
    {37, {}, NAMED(XorLogic), NAMED(OperandLogic)},  // xor
    {38, {}, NAMED(NotLogic)},  // not
    {39, {}, NAMED(AddNumbers), NAMED(OperandNumber)},  // +
    {40, {}, NAMED(SubtractNumbers), NAMED(NegateNumber)},  // -
    {41, {}, NAMED(MultiplyNumbers), NAMED(OperandNumber)},  // *
    {42, {}, NAMED(DivideNumbers), NAMED(ReciprocalNumber)},  // /
    {43}, {44}, {45}, {46}, {47}, {48}, {49}, {51},  // variables and function
    {53}, {54}, {56},       // iparam, oparam, list
    {63},                   // logic
    {64},                   // text_const
    {65}, {66},             // true, false
    {72, {}, NAMED(Character0Visible)},  // char0_visible
    {73, NAMED(ExecReturn)},                        // exit
    {74, {}, NAMED(Character1Visible)},  // char1_visible
    {77, {}, NAMED(Character0Direction)},  // char0_angle
    {78, {}, NAMED(Character0X)},  // char0_x
    {79, {}, NAMED(Character0Y)},  // char0_y
    {81, {}, NAMED(Character1Direction)},  // char1_angle
    {82, {}, NAMED(Character1X)},  // char1_x
    {83, {}, NAMED(Character1Y)},  // char1_y
    {89, {}, NAMED(ModuloNumbers), NAMED(OperandNumber)},  // mod
    {90, {}, NAMED(SineNumber)},  // sin
    {91, {}, NAMED(CosineNumber)},  // cos
    {92, {}, NAMED(TangentNumber)},  // tan
    {93, {}, NAMED(CotangentNumber)},  // cot
    {94, {}, NAMED(ArcsineNumber)},  // arcsin
    {95, {}, NAMED(ArccosineNumber)},  // arccos
    {96, {}, NAMED(ArctangentNumber)},  // arctan
    {97, {}, NAMED(ArccotangentNumber)},  // arccot
    {98},  // pi
    {99, {}, NAMED(IntegerPartNumber)},  // integer
    {100, {}, NAMED(FractionNumber)},  // frac
    {101, {}, NAMED(AbsoluteNumber)},  // abs
    {102, {}, NAMED(SquareRootNumber)},  // sqrt
    {103, {}, NAMED(FactorialNumber)},  // factorial
    {104, {}, NAMED(RandomTimesNumber), NAMED(RandomNumber)},  // random
    {105},  // euler
    {106, {}, NAMED(DegreesToRadians)},  // deg_to_rad
    {107, {}, NAMED(RadiansToDegrees)},  // rad_to_deg
    {108, {}, NAMED(CommonLogarithm)},  // log
    {109, {}, NAMED(NaturalLogarithm)},  // ln
    {110, {}, NAMED(ExponentialNumber)},  // exp
    {111, {}, NAMED(PowerNumbers), NAMED(OperandNumber)},  // power
    {113},  // zero
    {114},  // deg45
    {115},  // deg90
    {116},  // deg135
    {117},  // deg180
    {118},  // deg225
    {119},  // deg270
    {120},  // deg315
    {122, NAMED(WaitSeconds), {}, NAMED(WaitOneTick)},  // wait
    {124, {}, NAMED(KeyHeldLogic)},  // key_test
    {125, {}, NAMED(NextKeyNumber)},  // key_vkey
    {126, {}, NAMED(NextCharacterText)},  // key_char
    {235, {}, NAMED(LeftButtonDownLogic)},  // mouse_l_down
    {236, {}, NAMED(RightButtonDownLogic)},  // mouse_r_down
    {237, {}, NAMED(MouseXNumber)},  // mouse_x
    {238, {}, NAMED(MouseYNumber)},  // mouse_y
    {239, {}, NAMED(EqualTexts), NAMED(TextIsEmpty)},  // text_equal
    {240, {}, NAMED(SameIcons), NAMED(IconIsEmpty)},  // picture_equal
    {244, {}, NAMED(CommandLineValue)}, {245, NAMED(SetReturnCode)},  // command_line, return_code
    {246},                  // background
    {247, NAMED(ExecRepeat)},  // repeat
    {248},                  // repeat_num
    {250}, {251}, {252}, {254},  // sprite properties: SpritePropertyTable
    {255}, {256}, {257},    // list_size, list_index, list_auto
    {260, {}, NAMED(CellUnderCharacter0LowBits)},  // char0_cell_low
    {261, {}, NAMED(CellUnderCharacter1LowBits)},  // char1_cell_low
    {262, {}, NAMED(CellUnderCharacter0MiddleBits)},  // char0_cell_middle
    {263, {}, NAMED(CellUnderCharacter1MiddleBits)},  // char1_cell_middle
    {264, {}, NAMED(CellUnderCharacter0HighBits)},  // char0_cell_high
    {265, {}, NAMED(CellUnderCharacter1HighBits)},  // char1_cell_high
    {266, {}, NAMED(CellUnderCharacter0Bit27)},  // char0_cell_bit27
    {267, {}, NAMED(CellUnderCharacter1Bit27)},  // char1_cell_bit27
    {268, {}, NAMED(CellUnderCharacter0Bit28)},  // char0_cell_bit28
    {269, {}, NAMED(CellUnderCharacter1Bit28)},  // char1_cell_bit28
    {270, {}, NAMED(CellUnderCharacter0Bit29)},  // char0_cell_bit29
    {271, {}, NAMED(CellUnderCharacter1Bit29)},  // char1_cell_bit29
    {272, {}, NAMED(CellUnderCharacter0Bit30)},  // char0_cell_bit30
    {273, {}, NAMED(CellUnderCharacter1Bit30)},  // char1_cell_bit30
    {274, {}, NAMED(CellUnderCharacter0Bit31)},  // char0_cell_bit31
    {275, {}, NAMED(CellUnderCharacter1Bit31)},  // char1_cell_bit31
    {277, {}, NAMED(TextLeftPart)},  // text_left
    {278},  // text_left_count
    {279, {}, NAMED(TextFromPosition)},  // text_from
    {280},  // text_from_position
    {281, {}, NAMED(TextMiddlePart)},  // text_mid
    {282},  // text_mid_position
    {283},  // text_mid_count
    {284, {}, NAMED(TextLengthNumber)},  // text_length
    {285, {}, NAMED(ConcatenateTexts), NAMED(OperandText)},  // text_add
    {286, {}, NAMED(TextValueNumber)},  // text_value
    {287, {}, NAMED(NumberAsText)},  // text_format
    {288, {}, NAMED(DescendingTexts), NAMED(TextIsNotEmpty)},  // text_greater
    {289, {}, NAMED(LowerCaseText)},  // text_lower
    {290, {}, NAMED(UpperCaseText)},  // text_upper
    {291, {}, NAMED(TextFindNumber)},  // text_find
    {292},  // text_find_in
    {293},  // text_find_what
    {296, {}, NAMED(TextFirstCodeNumber)},  // text_code
    {297, {}, NAMED(CharacterText)},  // text_char
    {301},  // color: a constant of the item's icon
    {303},  // graph_color
    {345, {}, NAMED(ColourShadeNumber)},  // color_shade
    {346},  // color_shade_level
    {347, NAMED(WaitForKeyCommand), NAMED(WaitForKeyNumber)},  // key_wait
    {349},  // null
    {350},  // vk_win_r
    {351},  // vk_shift_r
    {352},  // vk_ctrl_r
    {353},  // vk_alt_r
    {354, {}, NAMED(NumLockLogic)},  // status_num_lock
    {355, {}, NAMED(CapsLockLogic)},  // status_caps_lock
    {356, {}, NAMED(FrameSavingLogic)},  // status_scroll_lock
    {357, {}, NAMED(InsertLogic)},  // status_insert
    {358, {}, NAMED(LeftClickLogic)},  // mouse_l_click
    {359, {}, NAMED(RightClickLogic)},  // mouse_r_click
    {360, {}, NAMED(LeftDoubleClickLogic)},  // mouse_l_dblclick
    {361, {}, NAMED(RightDoubleClickLogic)},  // mouse_r_dblclick
    {362, {}, NAMED(MouseInRectangleLogic)},  // mouse_in_rect
    {363}, {364}, {365}, {366},  // mouse_in_rect_x, _y, _width, _height
    {380, {}, NAMED(TextLineCountNumber)},  // text_lines
    {381, {}, NAMED(TextLineOf)},  // text_line
    {382},  // text_line_number
    {402},                  // comment
    {417, {}, NAMED(SynthColourNumber)},  // color_synth
    {418},  // color_synth_red
    {419},  // color_synth_green
    {420},  // color_synth_blue
    {421, {}, NAMED(BackgroundPointColour)},  // get_point
    {422}, {423},  // get_point_x, get_point_y
    {424, {}, NAMED(SquareNumber)},  // sqr
    {448, NAMED(SetReadFileName), NAMED(GetReadFileName)},  // file_read
    {449, NAMED(SetWriteFileName), NAMED(GetWriteFileName)},  // file_write
    {466, NAMED(WriteSignedByte), NAMED(ReadSignedByte)},  // file_bytes
    {467, NAMED(WriteUnsignedByte), NAMED(ReadUnsignedByte)},  // file_byteu
    {468, NAMED(WriteSignedWord), NAMED(ReadSignedWord)},  // file_words
    {469, NAMED(WriteUnsignedWord), NAMED(ReadUnsignedWord)},  // file_wordu
    {470, NAMED(WriteSignedDword), NAMED(ReadSignedDword)},  // file_dwords
    {471, NAMED(WriteUnsignedDword), NAMED(ReadUnsignedDword)},  // file_dwordu
    {473, NAMED(WriteDouble), NAMED(ReadDouble)},  // file_double
    {474, NAMED(WriteTextZero), NAMED(ReadTextZero)},  // file_text0
    {475, NAMED(WriteTextLine), NAMED(ReadTextLine)},  // file_textline
    {476, NAMED(WriteTextFixed), NAMED(ReadTextFixed)},  // file_textfix
    {481, NAMED(SetReadPosition), NAMED(GetReadPosition)},  // file_readoff
    {482, NAMED(SetWritePosition), NAMED(GetWritePosition)},  // file_writeoff
    {484, NAMED(SetLocalClock), NAMED(CurrentLocalTime)},  // time_now
    {485, {}, NAMED(LocalToUniversalTime)},  // time_to_utc
    {486, {}, NAMED(UniversalToLocalTime)},  // time_to_local
    {487, {}, NAMED(BuildTimeValue)},  // time_make
    {488}, {489}, {490}, {491}, {492}, {493}, {494},  // its slots
    {495, {}, NAMED(TimeYear)},  // time_year
    {496, {}, NAMED(TimeMonth)},  // time_month
    {497, {}, NAMED(TimeDay)},  // time_day
    {498, {}, NAMED(TimeWeekday)},  // time_weekday
    {499, {}, NAMED(TimeHour)},  // time_hour
    {500, {}, NAMED(TimeMinute)},  // time_minute
    {501, {}, NAMED(TimeSecond)},  // time_second
    {502, {}, NAMED(TimeMillisecond)},  // time_millisecond
    {503, {}, NAMED(DayMonthYearText)},  // time_text_dmy
    {504, {}, NAMED(MonthDayYearText)},  // time_text_mdy
    {505, {}, NAMED(YearMonthDayText)},  // time_text_ymd
    {506, {}, NAMED(HourMinuteSecondText)},  // time_text_hms
    {507, {}, NAMED(TwelveHourText)},  // time_text_12h
    {509, NAMED(SetFileErrorFlag), NAMED(GetFileErrorFlag)},  // file_error
    {512, {}, NAMED(TwoDigitsText)},  // text_2digits
    {513, {}, NAMED(HexadecimalText)},  // text_hex
    {514, NAMED(WriteSigned24), NAMED(ReadSigned24)},  // file_int24s
    {515, NAMED(WriteUnsigned24), NAMED(ReadUnsigned24)},  // file_int24u
    {523, {}, NAMED(NewLineValue)},  // text_newline
    {549, {}, NAMED(MapWidthNumber), NAMED(MainMapWidthNumber)},  // map_width
    {550, {}, NAMED(MapHeightNumber), NAMED(MainMapHeightNumber)},  // map_height
    {551},  // map_cell_x
    {552},  // map_cell_y
    {553},  // map_cell_map
    {555, {}, NAMED(MapCellLowBits)},  // map_cell_low
    {556, {}, NAMED(MapCellMiddleBits)},  // map_cell_middle
    {557, {}, NAMED(MapCellHighBits)},  // map_cell_high
    {558, {}, NAMED(MapCellBit27)},  // map_cell_bit27
    {559, {}, NAMED(MapCellBit28)},  // map_cell_bit28
    {560, {}, NAMED(MapCellBit29)},  // map_cell_bit29
    {561, {}, NAMED(MapCellBit30)},  // map_cell_bit30
    {562, {}, NAMED(MapCellBit31)},  // map_cell_bit31
    {580, {}, NAMED(CommandLineWordText)},  // command_line_word
    {581, {}, NAMED(ExePathValue)},  // exe_path
    {633},  // pi2
    {634},  // bod32
    {635},  // -1
    {636}, {637},           // sprite properties: SpritePropertyTable
    {643, {}, NAMED(SameMaps), NAMED(MapIsDefault)},  // map_equal
    {644, {}, NAMED(SamePictures), NAMED(PictureIsEmpty)},  // background_equal
    {645, {}, NAMED(SameSprites), NAMED(SpriteIsDefault)},  // sprite_equal
    {646, {}, NAMED(SameSounds), NAMED(SoundIsEmpty)},  // sound_equal
    {647, {}, NAMED(SameMusics), NAMED(MusicIsEmpty)},  // music_equal
    {683, {}, NAMED(IncrementNumber)},  // inc
    {684, {}, NAMED(DecrementNumber)},  // dec
    {687, {}, NAMED(PictureWidthNumber)},  // picture_width
    {688, {}, NAMED(PictureHeightNumber)},  // picture_height
    {717, {}, NAMED(EmptyTextValue)},  // text_empty
    {718, {}, NAMED(EmptyTextValue)},  // text_none
    {733, {}, NAMED(AndBits), NAMED(OperandBits)},  // bit_and
    {734, {}, NAMED(OrBits), NAMED(OperandBits)},  // bit_or
    {735, {}, NAMED(XorBits), NAMED(OperandBits)},  // bit_xor
    {736, {}, NAMED(NotBits)},  // bit_not
    {737},  // bit_max
    {738, {}, NAMED(RotateBitsLeft)},  // bit_rol
    {739, {}, NAMED(RotateBitsRight)},  // bit_ror
    {740, {}, NAMED(MouseOverWindowLogic)},  // mouse_over_window
    {892, {}, NAMED(PreciseTimeNumber)},  // precise_time
    {928},  // color_synth_alpha
    {936, {}, NAMED(TextBlockOf)},  // text_block
    {937},  // text_block_line1
    {938},  // text_block_column1
    {939},  // text_block_line2
    {940},  // text_block_column2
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

#define SPRITE_PROPERTY(code, type, name) {code, Result##type, FORMS(Set, Sprite##name), FORMS(Read, Sprite##name)}

const SpritePropertyInstructions SpritePropertyTable[] = {
    SPRITE_PROPERTY(250, Number, X),         SPRITE_PROPERTY(251, Number, Y),
    SPRITE_PROPERTY(252, Number, Direction), SPRITE_PROPERTY(254, Logic, Visible),
    SPRITE_PROPERTY(636, Number, Phase),     SPRITE_PROPERTY(637, Number, Status),
};
const int32_t SpritePropertyCount =
    static_cast<int32_t>(sizeof(SpritePropertyTable) / sizeof(SpritePropertyTable[0]));

const SpritePropertyInstructions* FindSpriteProperty(int32_t code) {
  for (const SpritePropertyInstructions& property : SpritePropertyTable)
    if (property.code == code) return &property;
  return nullptr;
}

const NamedInstruction FixedInstructions[] = {
    NAMED(ExecBlock),      NAMED(ExecSingleCommand), NAMED(DoNothing),      NAMED(CallFunctionWithFrame),
    NAMED(CallFunction),   NAMED(NumberConstant),    NAMED(LogicConstant),  NAMED(EmptyTextValue),
    NAMED(EmptyIconValue), NAMED(EmptyPictureValue), NAMED(EmptySoundValue),
};
const int32_t FixedInstructionCount = static_cast<int32_t>(sizeof(FixedInstructions) / sizeof(FixedInstructions[0]));
