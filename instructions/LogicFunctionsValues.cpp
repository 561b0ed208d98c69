/*
 * Gives the 0 or 1 answers about texts, media values, the built-in characters and map cells. The
 * comparing instructions walk a list of param1 + 1 operands and stop at the first pair that fails,
 * jumping over the operands not yet run so that execution goes on behind the list. Texts are
 * compared through their contents, media values through the address of their block. The flag tests
 * pick one bit of a cell's parameter, the cell coming from a map operand with coordinates or from
 * under a built-in character.
 */
#include "instructions/LogicFunctions.h"
#include "instructions/LogicFunctionsChains.h"
#include "runtime/Code.h"
#include "runtime/Operands.h"
#include "runtime/OutValues.h"
#include "values/Stores.h"

// Comparisons of texts and media values. Every operand taken is released before the
// instruction returns.
namespace {

// Two blocks with the same contents at different addresses count as different. With param1 = 0
// there is nothing to compare and the answer is 1.
template <class V>
uint8_t SameBlocks() {
  int32_t more = CurrentParam1();
  OperandValue<V> first;
  for (; more > 0; --more) {
    OperandValue<V> next;
    if (next.value.block != first.value.block) {
      // `more` still counts the operand just run, hence the - 1: with three operands and a
      // mismatch at the second, more is 2 and one operand is left to jump over.
      SkipRemainingOperands(more - 1);
      return 0;
    }
  }
  return 1;
}

template <class V, class B>
uint8_t SharesBlock(const B& block) {
  OperandValue<V> value;
  return value.value.block == &block;
}

}  // namespace

uint8_t EqualTexts() {
  int32_t more = CurrentParam1();
  OperandValue<Text> first;
  for (; more > 0; --more) {
    OperandValue<Text> next;
    if (!next.value.Equals(first.value)) {
      SkipRemainingOperands(more - 1);
      return 0;
    }
  }
  return 1;
}

uint8_t TextIsEmpty() {
  OperandValue<Text> text;
  return text.value.block->length == 0;
}

// Each text against its successor; a failed collation counts as not greater.
uint8_t DescendingTexts() {
  int32_t more = CurrentParam1();
  Text previous;
  InitOutValue(previous);
  RunText(previous);
  for (; more > 0; --more) {
    Text next;
    InitOutValue(next);
    RunText(next);
    bool greater = !previous.LessOrEqual(next);
    previous.Release();
    // `next` is not released by itself: its value passes to `previous`, which is released in the
    // following round or after the loop.
    previous = next;
    if (!greater) {
      SkipRemainingOperands(more - 1);
      break;
    }
  }
  previous.Release();
  // The break comes before --more, so a failed pair leaves at least 1 here, even when it was the
  // last one.
  return more == 0;
}

uint8_t TextIsNotEmpty() {
  OperandValue<Text> text;
  return text.value.block->length != 0;
}

uint8_t SameIcons() { return SameBlocks<Icon>(); }
uint8_t IconIsEmpty() { return SharesBlock<Icon>(EmptyIconBlock); }
uint8_t SameMaps() { return SameBlocks<Map>(); }
uint8_t MapIsDefault() { return SharesBlock<Map>(DefaultMapBlock); }
uint8_t SamePictures() { return SameBlocks<Picture>(); }
uint8_t PictureIsEmpty() { return SharesBlock<Picture>(EmptyPictureBlock); }
uint8_t SameSprites() { return SameBlocks<Sprite>(); }
uint8_t SpriteIsDefault() { return SharesBlock<Sprite>(DefaultSpriteBlock); }
uint8_t SameSounds() { return SameBlocks<Sound>(); }
uint8_t SoundIsEmpty() { return SharesBlock<Sound>(EmptySoundBlock); }
uint8_t SameMusics() { return SameBlocks<Music>(); }
uint8_t MusicIsEmpty() { return SharesBlock<Music>(EmptyMusicBlock); }

// The built-in characters and the flag bits of map cells.

uint8_t Character0Visible() { return SpriteStore.items[0].visible != 0; }
uint8_t Character1Visible() { return SpriteStore.items[1].visible != 0; }

namespace {

// The shift works on the unsigned value, so bit 31 comes down without sign extension.
uint8_t CellBit(const MapCell* cell, int32_t bit) {
  return cell ? (static_cast<uint32_t>(cell->parameter) >> bit) & 1 : 0;
}

// Slots: map, x, y.
uint8_t MapCellBit(int32_t bit) {
  OperandValue<Map> map;
  int32_t x = EvalInt();
  int32_t y = EvalInt();
  const MapBlock* block = map.value.block;
  // As unsigned, a negative coordinate becomes huge and fails the same test as one too large: -1
  // turns into 4294967295.
  if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(block->width) ||
      static_cast<uint32_t>(y) >= static_cast<uint32_t>(block->height))
    return 0;
  return CellBit(&block->cells[x + y * block->width], bit);
}

}  // namespace

uint8_t CellUnderCharacter0Bit27() { return CellBit(GetCellPtrUnderSprite0(), 27); }
uint8_t CellUnderCharacter0Bit28() { return CellBit(GetCellPtrUnderSprite0(), 28); }
uint8_t CellUnderCharacter0Bit29() { return CellBit(GetCellPtrUnderSprite0(), 29); }
uint8_t CellUnderCharacter0Bit30() { return CellBit(GetCellPtrUnderSprite0(), 30); }
uint8_t CellUnderCharacter0Bit31() { return CellBit(GetCellPtrUnderSprite0(), 31); }
uint8_t CellUnderCharacter1Bit27() { return CellBit(GetCellPtrUnderSprite1(), 27); }
uint8_t CellUnderCharacter1Bit28() { return CellBit(GetCellPtrUnderSprite1(), 28); }
uint8_t CellUnderCharacter1Bit29() { return CellBit(GetCellPtrUnderSprite1(), 29); }
uint8_t CellUnderCharacter1Bit30() { return CellBit(GetCellPtrUnderSprite1(), 30); }
uint8_t CellUnderCharacter1Bit31() { return CellBit(GetCellPtrUnderSprite1(), 31); }
uint8_t MapCellBit27() { return MapCellBit(27); }
uint8_t MapCellBit28() { return MapCellBit(28); }
uint8_t MapCellBit29() { return MapCellBit(29); }
uint8_t MapCellBit30() { return MapCellBit(30); }
uint8_t MapCellBit31() { return MapCellBit(31); }
