#pragma once
// The readable text form of a program image, as a person writes it.
#include <string>

#include "tools/kalprog/ProgramImage.h"

// False when the image holds a section that the readable form cannot carry (damaged or raw,
// or media sections that do not read as their entries).
// The text may still assemble to other bytes when the block was not laid out as the assembler
// lays it out; the dump checks that.
bool PrintReadable(const ProgramImage& image, std::string& text);
