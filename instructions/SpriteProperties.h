#pragma once
#include <cstdint>

// The properties of sprite variables, each setter and read in the four addressing forms of the
// variables (global, global element, local, local element; param1 and param2 address the sprite
// as for its assignment). A setter fixes its sprite before it evaluates its operand.

// X and Y (number, tiles): a move to the value with the other coordinate's current target.
void SetGlobalSpriteX();
void SetGlobalSpriteXElement();
void SetLocalSpriteX();
void SetLocalSpriteXElement();
void SetGlobalSpriteY();
void SetGlobalSpriteYElement();
void SetLocalSpriteY();
void SetLocalSpriteYElement();
// Direction (number, radians): turned to the angle's direction.
void SetGlobalSpriteDirection();
void SetGlobalSpriteDirectionElement();
void SetLocalSpriteDirection();
void SetLocalSpriteDirectionElement();
// Phase (number, EvalInt): the requested phase.
void SetGlobalSpritePhase();
void SetGlobalSpritePhaseElement();
void SetLocalSpritePhase();
void SetLocalSpritePhaseElement();
// Status (number): a changed value is stored; the bar is on while it is above -1.
void SetGlobalSpriteStatus();
void SetGlobalSpriteStatusElement();
void SetLocalSpriteStatus();
void SetLocalSpriteStatusElement();
// Visibility (logic).
void SetGlobalSpriteVisible();
void SetGlobalSpriteVisibleElement();
void SetLocalSpriteVisible();
void SetLocalSpriteVisibleElement();

// Reads: current X and Y in tiles, the direction angle, the phase shown next, the status value,
// the visible byte; 0 for a sprite outside the store.
double ReadGlobalSpriteX();
double ReadGlobalSpriteXElement();
double ReadLocalSpriteX();
double ReadLocalSpriteXElement();
double ReadGlobalSpriteY();
double ReadGlobalSpriteYElement();
double ReadLocalSpriteY();
double ReadLocalSpriteYElement();
double ReadGlobalSpriteDirection();
double ReadGlobalSpriteDirectionElement();
double ReadLocalSpriteDirection();
double ReadLocalSpriteDirectionElement();
double ReadGlobalSpritePhase();
double ReadGlobalSpritePhaseElement();
double ReadLocalSpritePhase();
double ReadLocalSpritePhaseElement();
double ReadGlobalSpriteStatus();
double ReadGlobalSpriteStatusElement();
double ReadLocalSpriteStatus();
double ReadLocalSpriteStatusElement();
uint8_t ReadGlobalSpriteVisible();
uint8_t ReadGlobalSpriteVisibleElement();
uint8_t ReadLocalSpriteVisible();
uint8_t ReadLocalSpriteVisibleElement();
