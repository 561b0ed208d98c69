#pragma once

#include "values/Text.h"

// Where the per-language aliases of a file's name live: key AliasesFileName in section LangIdKey
// of the INI file AliasesFilePath ("ALIASES.INI" in the file's folder).
extern Text AliasesFilePath;
extern Text AliasesFileName;
extern Text LangIdKey;

// Constructs the three texts empty (part of InitFileGlobals).
void InitAliasTexts();

// AliasesFileName := the path's name part (after one trailing backslash is dropped);
// AliasesFilePath := the full path of "ALIASES.INI" in the path's folder.
void SetAliasesFile(const Text& path);

// LangIdKey := "LANGID " and the decimal LANGID of a language table row (0..LanguageCount-1).
void SetLangIdKey(int row);
