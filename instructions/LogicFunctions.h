#pragma once
#include <cstdint>

// Logic functions: comparisons over n operands, the connectives, and flags of the built-in
// characters and map cells. Each is an instruction of the threaded code; the n-operand forms
// take param1 = operands - 1, and a chain that has decided its result jumps over the operands
// left by the skip of the next operand's first item.

// Comparisons of numbers; NaN follows IEEE rules (every ordered comparison and = false, <> true).
uint8_t EqualNumbers();
uint8_t DifferentNumbers();
uint8_t DescendingOrEqualNumbers();  // a1 >= a2 >= ...
uint8_t AscendingOrEqualNumbers();   // a1 <= a2 <= ...
uint8_t DescendingNumbers();         // a1 > a2 > ...
uint8_t AscendingNumbers();          // a1 < a2 < ...
// Their one-operand forms: the operand against 0.
uint8_t NumberIsZero();
uint8_t NumberIsNotZero();
uint8_t NumberIsNotNegative();
uint8_t NumberIsNotPositive();
uint8_t NumberIsPositive();
uint8_t NumberIsNegative();

// Connectives.
uint8_t AndLogic();
uint8_t OrLogic();
uint8_t XorLogic();
uint8_t NotLogic();
uint8_t OperandLogic();  // the one operand as it is

// Comparisons of texts: byte-wise equality, and the user's collation (each text after the next).
uint8_t EqualTexts();
uint8_t TextIsEmpty();
uint8_t DescendingTexts();
uint8_t TextIsNotEmpty();

// Media values: equal when they share one block; one operand: the type's empty or default block.
uint8_t SameIcons();
uint8_t IconIsEmpty();
uint8_t SameMaps();
uint8_t MapIsDefault();
uint8_t SamePictures();
uint8_t PictureIsEmpty();
uint8_t SameSprites();
uint8_t SpriteIsDefault();
uint8_t SameSounds();
uint8_t SoundIsEmpty();
uint8_t SameMusics();
uint8_t MusicIsEmpty();

// The built-in characters (sprite variables 0 and 1).
uint8_t Character0Visible();
uint8_t Character1Visible();

// Flag bits 27..31 of a map cell's parameter: of the map-0 cell under a built-in character, or
// of the cell of slots map, x, y; false outside the map.
uint8_t CellUnderCharacter0Bit27();
uint8_t CellUnderCharacter0Bit28();
uint8_t CellUnderCharacter0Bit29();
uint8_t CellUnderCharacter0Bit30();
uint8_t CellUnderCharacter0Bit31();
uint8_t CellUnderCharacter1Bit27();
uint8_t CellUnderCharacter1Bit28();
uint8_t CellUnderCharacter1Bit29();
uint8_t CellUnderCharacter1Bit30();
uint8_t CellUnderCharacter1Bit31();
uint8_t MapCellBit27();
uint8_t MapCellBit28();
uint8_t MapCellBit29();
uint8_t MapCellBit30();
uint8_t MapCellBit31();
