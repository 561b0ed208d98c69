#pragma once
#include <cstdint>

#include "runtime/Language.h"
#include "values/Text.h"

// Reads the embedded program once into the stores and the item trees. The block stays where it
// lies: item records, packed pixels, sound data and MIDI images are used in place.

// First byte of a section's data: sections lie back to back from the header's data offset.
const uint8_t* GetSectionData(int32_t section);

// Every section in order: constants into the stores (with one icon, one 15 x 10 map and two
// sprites at least), then the runtime records of GLOBAL, LOCAL and PROGRAM. The block has
// passed CheckProgramBlock.
void LoadProgram();

// Per language row, the next string of its TEXT block, or null when the program has none.
extern const uint8_t* LanguageTextCursors[LanguageCount];
// TEXT index of the next program text.
extern int32_t ProgramTextCounter;
// TextStore items 0 .. ProgramTextCount - 1 are the program texts, those up to
// GlobalListTextEnd the global lists' copies of them; the variables follow.
extern int32_t ProgramTextCount;
extern int32_t GlobalListTextEnd;

// Back to the first program text: every row's cursor at its first string, the counter at 0.
void RewindProgramTexts();

// Constructs `out` as the next program text in the current language, with the fallback row,
// English, then the first row that has a non-empty string; advances every cursor. The text has
// a block of its own that carries its TEXT index.
void ReadNextProgramText(Text& out);
