#pragma once
#include <cstdint>

// Number functions: arithmetic over n operands, functions of one operand, colours, and numbers
// of texts, maps, pictures and the built-in characters. Each is an instruction of the threaded
// code; the n-operand forms take param1 = operands - 1.

// The value of a constant element, which the compiler emits as a number constant; false for
// every other code.
bool FindElementConstant(int32_t code, double& value);

// The `color` constant of an item with this icon: the colour number of pixel (16, 16) of the
// icon; palette index 212 when the item has no icon (an index outside the store).
double IconColourConstant(int32_t iconIndex);

// Rules shared by the instructions and their tests.
double FlooredModulo(double a, double b);  // in [0, b) for b > 0, (b, 0] for b < 0; 0 for b = 0
double DivideStep(double a, double c);     // a / c, exactly 1 when a equals c
int32_t IntegerPartOf(double x);           // truncated into int64, low 32 bits; 0 beyond int64
double FactorialOf(int32_t n);
double ShadeColour(uint8_t paletteIndex, double level);
uint32_t SynthColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
// Sine, cosine and tangent with the argument reduced exactly by pi / 2.
double ReducedSin(double x);
double ReducedCos(double x);
double ReducedTan(double x);

// Arithmetic (n operands) and their one-operand forms.
double AddNumbers();
double SubtractNumbers();
double NegateNumber();
double MultiplyNumbers();
double DivideNumbers();
double ReciprocalNumber();
double ModuloNumbers();
double PowerNumbers();
double AndBits();
double OrBits();
double XorBits();
double OperandNumber();  // the one operand as it is
double OperandBits();    // the one operand as unsigned 32-bit

// Functions of one operand.
double IncrementNumber();
double DecrementNumber();
double SineNumber();
double CosineNumber();
double TangentNumber();
double CotangentNumber();
double ArcsineNumber();
double ArccosineNumber();
double ArctangentNumber();
double ArccotangentNumber();
double IntegerPartNumber();
double FractionNumber();
double AbsoluteNumber();
double SquareRootNumber();
double SquareNumber();
double FactorialNumber();
double RandomTimesNumber();
double RandomNumber();
double DegreesToRadians();
double RadiansToDegrees();
double CommonLogarithm();
double NaturalLogarithm();
double ExponentialNumber();
double NotBits();
double RotateBitsLeft();
double RotateBitsRight();

// Colours.
double ColourShadeNumber();  // slots: colour, level
double SynthColourNumber();  // slots: red, green, blue, alpha

// Texts.
double TextLengthNumber();
double TextValueNumber();
double TextFindNumber();      // slots: the text searched for, the text searched in
double TextFirstCodeNumber();
double TextLineCountNumber();

// Maps and pictures.
double MapWidthNumber();
double MapHeightNumber();
double MainMapWidthNumber();
double MainMapHeightNumber();
double MapCellLowBits();     // slots: map, x, y
double MapCellMiddleBits();
double MapCellHighBits();
double PictureWidthNumber();
double PictureHeightNumber();

// The built-in characters (sprite variables 0 and 1) and the map-0 cells under them.
double Character0X();
double Character0Y();
double Character0Direction();
double Character1X();
double Character1Y();
double Character1Direction();
double CellUnderCharacter0LowBits();
double CellUnderCharacter0MiddleBits();
double CellUnderCharacter0HighBits();
double CellUnderCharacter1LowBits();
double CellUnderCharacter1MiddleBits();
double CellUnderCharacter1HighBits();
