#pragma once
// Linking a program block into the engine executable and reading it back out.
//
// The engine carries its program in the section ".kalprg" and finds it through the record
// "KALVOLOC" + uint32 RVA + uint32 size in its ".data" section.
#include <cstdint>
#include <string>
#include <vector>

// Writes to `out` a copy of `engine` whose ".kalprg" section holds `block` byte for byte and
// whose location words give that section's RVA and the block's size. When ".kalprg" is the last
// section its data is replaced in place; otherwise the old section is renamed ".kalold" (its
// contents stay, nothing refers to them) and a new ".kalprg" is appended after the last section.
// Bytes past the last section (an overlay) are not carried over. The PE checksum is recomputed.
// Returns false with a message in `error` when the engine is not a usable image.
bool LinkProgramImage(const std::vector<uint8_t>& engine, const std::vector<uint8_t>& block,
                      std::vector<uint8_t>& out, std::string& error);

// Reads the program block that the location words of `exe` point at.
// Returns false with a message in `error` when the image or the words are damaged.
bool ExtractProgramBlock(const std::vector<uint8_t>& exe, std::vector<uint8_t>& block,
                         std::string& error);
