#pragma once
// The text form to a program image: `assemble` and the source form of `link`.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kalprog/ProgramImage.h"

// Assembles a source; `scramble` stores the texts scrambled under the magic "REL". False with
// "file:line: message" in `error`.
bool AssembleSource(const std::string& text, const std::string& fileName, bool scramble, ProgramImage& image,
                    std::string& error);
