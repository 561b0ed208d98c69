/*
 * Reads numbers out of texts, maps, pictures and the two built-in characters. An instruction with
 * operands holds each text, map or picture in an OperandValue while it reads the block, and the
 * number is computed before that holder goes out of scope. The main map and the characters come
 * straight from the stores and take no operands. Cell parameters are split into three fields by a
 * shift and a mask, through one helper for coordinates and one for a cell pointer.
 */
#include "instructions/NumberFunctions.h"
#include "runtime/Code.h"
#include "runtime/Operands.h"
#include "runtime/OutValues.h"
#include "values/NumberText.h"
#include "values/Stores.h"

// Texts.

double TextLengthNumber() {
  OperandValue<Text> text;
  return text.value.block->length;
}

double TextValueNumber() {
  OperandValue<Text> text;
  volatile double value = static_cast<double>(TextToNumber(text.value.block->bytes));
  return value;
}

// The pattern is the first operand in the code, so the two declarations must keep this order.
double TextFindNumber() {
  OperandValue<Text> pattern;
  OperandValue<Text> text;
  return text.value.Find(pattern.value);
}

// The cast keeps bytes above 127 positive: byte 0xE9 gives 233. An empty text gives 0.
double TextFirstCodeNumber() {
  OperandValue<Text> text;
  return text.value.block->length > 0 ? static_cast<uint8_t>(text.value.block->bytes[0]) : 0;
}

double TextLineCountNumber() {
  OperandValue<Text> text;
  return text.value.CountLines();
}

// Maps and pictures.

namespace {

const MapBlock* MainMapBlock() { return MapStore.Get(0)->block; }

// Bits of the parameter of cell (x, y); 0 outside the map.
double CellBits(const MapBlock* map, int32_t x, int32_t y, int32_t shift, int32_t mask) {
  // The unsigned compare also rejects negative coordinates, before the index is formed.
  if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(map->width) ||
      static_cast<uint32_t>(y) >= static_cast<uint32_t>(map->height))
    return 0;
  return (map->cells[x + y * map->width].parameter >> shift) & mask;
}

double MapCellBits(int32_t shift, int32_t mask) {
  OperandValue<Map> map;
  int32_t x = EvalInt();
  int32_t y = EvalInt();
  return CellBits(map.value.block, x, y, shift, mask);
}

// A null cell pointer reads as 0, the same answer as a cell outside the map.
double CellBitsUnder(MapCell* cell, int32_t shift, int32_t mask) {
  return cell ? (cell->parameter >> shift) & mask : 0;
}

}  // namespace

double MapWidthNumber() {
  OperandValue<Map> map;
  return map.value.block->width;
}

double MapHeightNumber() {
  OperandValue<Map> map;
  return map.value.block->height;
}

double MainMapWidthNumber() { return MainMapBlock()->width; }
double MainMapHeightNumber() { return MainMapBlock()->height; }

// The fields are bits 0 to 9, 10 to 19 and 20 to 26. A parameter of 0x00300805 gives 5, 2 and 3.
double MapCellLowBits() { return MapCellBits(0, 0x3FF); }
double MapCellMiddleBits() { return MapCellBits(10, 0x3FF); }
double MapCellHighBits() { return MapCellBits(20, 0x7F); }

// Sizes are given in units of 32 pixels and may be fractional: 48 pixels give 1.5.
double PictureWidthNumber() {
  OperandValue<Picture> picture;
  return picture.value.block->width / 32.0;
}

double PictureHeightNumber() {
  OperandValue<Picture> picture;
  return picture.value.block->height / 32.0;
}

// The built-in characters: the loader makes sprite variables 0 and 1 at least.

double Character0X() { return SpriteStore.items[0].currentX; }
double Character0Y() { return SpriteStore.items[0].currentY; }
double Character0Direction() { return SpriteStore.items[0].directionAngle; }
double Character1X() { return SpriteStore.items[1].currentX; }
double Character1Y() { return SpriteStore.items[1].currentY; }
double Character1Direction() { return SpriteStore.items[1].directionAngle; }

double CellUnderCharacter0LowBits() { return CellBitsUnder(GetCellPtrUnderSprite0(), 0, 0x3FF); }
double CellUnderCharacter0MiddleBits() { return CellBitsUnder(GetCellPtrUnderSprite0(), 10, 0x3FF); }
double CellUnderCharacter0HighBits() { return CellBitsUnder(GetCellPtrUnderSprite0(), 20, 0x7F); }
double CellUnderCharacter1LowBits() { return CellBitsUnder(GetCellPtrUnderSprite1(), 0, 0x3FF); }
double CellUnderCharacter1MiddleBits() { return CellBitsUnder(GetCellPtrUnderSprite1(), 10, 0x3FF); }
double CellUnderCharacter1HighBits() { return CellBitsUnder(GetCellPtrUnderSprite1(), 20, 0x7F); }
