#pragma once
// `dump`: the text form of a block that assembles back to the same bytes.
#include <cstdint>
#include <string>
#include <vector>

// The readable form when it gives the block back byte for byte, else the explicit form.
// False with a message when the block cannot be read.
bool DumpProgramBlock(const std::vector<uint8_t>& block, std::string& text, std::string& error);
