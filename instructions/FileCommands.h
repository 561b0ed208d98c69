#pragma once
#include <cstdint>

#include "values/Text.h"

// File commands on the engine's one read file and one write file (values/BinaryFile.h). Every
// failure sets FileErrorFlag; nothing here clears it except SetFileErrorFlag.

// Length in units of a fixed-length text field; at least 1.
extern int32_t FixedTextLength;
// When set, the text commands and functions move 16-bit little-endian units (UTF-16 through
// TextCodePage) instead of bytes.
extern uint8_t WideFileTexts;

// The next item as a text with leading bytes 1..32 and trailing bytes 0..32 removed.
void EvalFileName(Text& out);

// `file_read`, `file_write` (text operand): the trimmed name becomes the file's name; both files
// are closed first and the file's position is 0. The operand is evaluated before the files
// close, so an operand that reads or writes a file cannot leave it open under the new name.
void SetReadFileName();
void SetWriteFileName();

// `file_readoff`, `file_writeoff` (number operand): the position := EvalInt, negative gives 0.
void SetReadPosition();
void SetWritePosition();

// Element 509 (logic operand): FileErrorFlag := the operand.
void SetFileErrorFlag();

// Writers at WritePosition, little-endian; each clamps EvalInt to its range.
void WriteSignedByte();     // -128..127
void WriteUnsignedByte();   // `file_byteu`, 0..255
void WriteSignedWord();     // -32768..32767
void WriteUnsignedWord();   // 0..65535
void WriteSigned24();       // -8388608..8388607: low 16 bits, then bits 16..23
void WriteUnsigned24();     // 0..16777215
void WriteSignedDword();    // `file_dwords`: EvalInt
void WriteUnsignedDword();  // `file_dwordu`: x + 0.5 truncated into 64 bits, negative 0, low 32 bits
void WriteDouble();         // `file_double`: the 8 bytes of the double

// The number written by WriteUnsignedDword for x.
uint32_t UnsignedDwordOf(double x);

// Text writers (text operand), in units.
void WriteTextZero();   // the units, then one zero unit
void WriteTextLine();   // the units, then CR and LF
void WriteTextFixed();  // FixedTextLength units: the text's first ones, then spaces
