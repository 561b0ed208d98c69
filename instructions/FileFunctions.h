#pragma once
#include <cstdint>

#include "values/Text.h"

// File functions on the engine's one read file and one write file (values/BinaryFile.h). A read
// past the end gives 0 units and sets FileErrorFlag.

// `file_read`, `file_write`: the names; `file_readoff`, `file_writeoff`: the positions.
void GetReadFileName(Text& out);
void GetWriteFileName(Text& out);
double GetReadPosition();
double GetWritePosition();

// Element 509: FileErrorFlag.
uint8_t GetFileErrorFlag();

// Readers at ReadPosition, little-endian; each advances it by its width.
double ReadSignedByte();
double ReadUnsignedByte();   // `file_byteu`
double ReadSignedWord();
double ReadUnsignedWord();
double ReadSigned24();       // low 16 bits, then bits 16..23
double ReadUnsigned24();
double ReadSignedDword();    // `file_dwords`
double ReadUnsignedDword();  // `file_dwordu`
double ReadDouble();         // `file_double`: 8 bytes

// Text readers, in units (bytes, or 16-bit units when WideFileTexts is set).
void ReadTextZero(Text& out);   // up to the first zero unit, which is consumed
void ReadTextLine(Text& out);   // up to CR, LF or a zero unit; CR LF and LF CR end one line
void ReadTextFixed(Text& out);  // FixedTextLength units, zero units as spaces, trailing spaces removed
