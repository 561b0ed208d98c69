#pragma once
#include <cstdint>

struct Text;

// Values read from the keyboard, mouse and background state. The reads of a queue take the entry
// they return; the click reads clear the click they report.

// Numbers.
double NextKeyNumber();       // the next key code taken from KeyQueue, 0 when empty
double WaitForKeyNumber();    // waits for a key and takes it
double MouseXNumber();        // the mouse position in tiles
double MouseYNumber();
double BackgroundPointColour();  // slots x, y in tiles: the colour number of a background pixel

// Commands.
void WaitForKeyCommand();     // waits for a key and drops it

// Logic values.
uint8_t KeyHeldLogic();       // operand: key code; 0 asks whether no key is held
uint8_t NumLockLogic();
uint8_t CapsLockLogic();
uint8_t FrameSavingLogic();
uint8_t InsertLogic();
uint8_t LeftButtonDownLogic();
uint8_t RightButtonDownLogic();
uint8_t LeftClickLogic();
uint8_t RightClickLogic();
uint8_t LeftDoubleClickLogic();
uint8_t RightDoubleClickLogic();
uint8_t MouseInRectangleLogic();  // slots x, y, width, height in tiles
uint8_t MouseOverWindowLogic();   // operand: window index

// Texts.
void NextCharacterText(Text& out);  // the next typed character taken from CharQueue
