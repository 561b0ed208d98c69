#pragma once
// Sprite definitions from the engine's sprite files ("KSPR"), in the runtime palette.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kalprog/MediaSections.h"

// The header, the palette and the pictures of a sprite file, read as the engine reads them:
// colour 0 is transparent, colour 1 the shadow when the palette has 224 colours or more, any
// other colour its colour-cube cell. False with a message when the file cannot be taken.
bool DecodeSpriteFile(const std::vector<uint8_t>& bytes, SpriteConstant& sprite, std::string& error);
