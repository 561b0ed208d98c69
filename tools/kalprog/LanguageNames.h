#pragma once
#include <cstdint>
#include <string>

// Short names of the languages of the engine's own messages for the text form: en, cs, sk,
// pl, de, each with its language number and ANSI code page.
struct LanguageName {
  const char* name;
  int32_t languageId;
  int32_t codePage;
};

const LanguageName* FindLanguageName(const std::string& name);
const LanguageName* FindLanguageOf(int32_t languageId, int32_t codePage);
