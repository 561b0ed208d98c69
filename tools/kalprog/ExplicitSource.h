#pragma once
// The explicit text form: every section and every item field as the block holds it, for blocks
// that the readable form cannot give back byte for byte. It starts with the line ".explicit".
#include <string>
#include <vector>

#include "tools/kalprog/ProgramImage.h"
#include "tools/kalprog/SourceText.h"

std::string PrintExplicit(const ProgramImage& image);

// Reads the lines of an explicit source (the first is ".explicit"); false with the line and a message.
bool AssembleExplicit(const std::vector<SourceLine>& lines, ProgramImage& image, int& errorLine, std::string& error);
