/*
 * Builds a number from the literal's child items, one character per enabled item, and converts the
 * collected text. Without any such character the item's name is converted instead.
 */
#include "runtime/ItemTree.h"
#include "values/NumberText.h"
#include "values/Stores.h"

char LiteralChar(int32_t code) {
  // Relies on the ten digit codes being consecutive.
  if (code >= CodeDigit0 && code <= CodeDigit9) return static_cast<char>('0' + (code - CodeDigit0));
  switch (code) {
    case CodeMinusSign: return '-';
    case CodeDecimalPoint: return '.';
    case CodeExponentMark: return 'E';
    default: return 0;
  }
}

static double ReadLiteral(const Text& text) {
  const TextBlock* block = text.block;
  // The volatile store drops any extra x87 precision.
  volatile double value = block->length == 1 && block->bytes[0] == '-' ? -1.0 : TextToNumber(block->bytes);
  return value;
}

double ParseNumberLiteral(const ProgramItem* item, const ItemInfo& info) {
  Text collected;
  collected.InitEmpty();
  for (int32_t k = 1; k < info.subtreeSize; ++k) {
    if (!IsItemEnabled(item[k])) continue;
    char c = LiteralChar(item[k].elementCode);
    if (c) collected.AppendChar(c);
  }
  double value = collected.block->length > 0 ? ReadLiteral(collected) : ReadLiteral(*TextStore.Get(item->name));
  // Released only after the conversion, which reads its block.
  collected.Release();
  return value;
}
