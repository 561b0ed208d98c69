#pragma once
// Scalar values of the text form, shared by its readable and its explicit variant.
#include <cstdint>
#include <string>

#include "tools/kalprog/SourceText.h"

// A whole-token integer: decimal, or hexadecimal after 0x; negative values allowed.
bool ParseInteger(const std::string& word, int64_t& value);

// A number as the bits of a double: a decimal number, inf, nan, or bits:HEX for any pattern.
bool ParseRealBits(const std::string& word, uint64_t& bits);

// The shortest decimal that reads back to the same bits; bits:HEX when none does.
std::string FormatRealBits(uint64_t bits);

// True when a word is a number literal of the digit elements: -?digits[.digits][E-?digits].
bool IsNumberLiteral(const std::string& word);

// A word that can stand unquoted as a name.
bool IsPlainName(const std::string& name);

// A section given by number or by its directory name without padding ("REAL", "TEXT", ...).
bool ParseSectionWord(const std::string& word, int32_t& section);

// Section of the constant that initialises a variable element, -1 for other elements.
int32_t VariableDataSection(int32_t code);
