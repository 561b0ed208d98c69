#pragma once

#include "values/Text.h"

// The INI file and registry key that the profile instructions use until the program names others.
extern Text IniFile;
extern Text RegistryKey;

// Constructs `out` as the program's name from the executable's path: the part after the last
// "\" (or ":"), less its 4-byte extension, lower case with its first letter upper case.
void ProgramNameFromPath(Text& out, const Text& path);

// Start of the run: RegistryKey := "Software\" + name; IniFile := current directory + "\" + name
// + ".ini".
void SetProfileDefaults(const Text& exePath);
