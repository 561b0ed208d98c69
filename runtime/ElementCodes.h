#pragma once
#include <cstdint>

// Element codes that the loader, the compiler and the program tool name directly. Every element
// has its row in the element table; these are the ones whose code carries structure.
constexpr int32_t CodeGroup = 1;
constexpr int32_t CodeMinusSign = 10;       // "-" inside a literal
constexpr int32_t CodeCase = 11;            // case: selector, values with their commands, default
constexpr int32_t CodeCaseExpr = 12;
constexpr int32_t CodeCaseOn = 13;
constexpr int32_t CodeCaseEqu = 14;
constexpr int32_t CodeCaseDefault = 15;
constexpr int32_t CodeNum = 16;             // number literal
constexpr int32_t CodeDigit0 = 17;          // digits 0..9 are 17..26
constexpr int32_t CodeDigit9 = 26;
constexpr int32_t CodeDecimalPoint = 27;
constexpr int32_t CodeExponentMark = 28;
constexpr int32_t CodeReal = 43;            // number variable
constexpr int32_t CodePicture = 44;         // icon variable
constexpr int32_t CodeSound = 45;
constexpr int32_t CodeMusic = 46;
constexpr int32_t CodeFunction = 47;
constexpr int32_t CodeMap = 48;
constexpr int32_t CodeSprite = 49;
constexpr int32_t CodeText = 51;
constexpr int32_t CodeIparam = 53;
constexpr int32_t CodeOparam = 54;
constexpr int32_t CodeList = 56;
constexpr int32_t CodeLogic = 63;
constexpr int32_t CodeTextConst = 64;
constexpr int32_t CodeTrue = 65;
constexpr int32_t CodeFalse = 66;
constexpr int32_t CodeCommandLine = 244;
constexpr int32_t CodeReturnCode = 245;
constexpr int32_t CodeBackground = 246;     // picture variable
constexpr int32_t CodeSpriteX = 250;
constexpr int32_t CodeSpriteY = 251;
constexpr int32_t CodeListSize = 255;
constexpr int32_t CodeColor = 301;          // the colour of the item's own icon
constexpr int32_t CodeListIndex = 256;
constexpr int32_t CodeListAuto = 257;
constexpr int32_t CodeComment = 402;
