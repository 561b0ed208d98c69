/*
 * Finds an entry of a fixed table by exact, case-sensitive name, or by language number and code
 * page together. A miss gives nullptr; a hit points into the static table, so it is never freed.
 */
#include "tools/kalprog/LanguageNames.h"

namespace {

const LanguageName LanguageNames[] = {
    {"en", 9, 1252}, {"cs", 5, 1250}, {"sk", 27, 1250}, {"pl", 21, 1250}, {"de", 7, 1252},
};

}  // namespace

const LanguageName* FindLanguageName(const std::string& name) {
  for (const LanguageName& entry : LanguageNames)
    if (name == entry.name) return &entry;
  return nullptr;
}

const LanguageName* FindLanguageOf(int32_t languageId, int32_t codePage) {
  for (const LanguageName& entry : LanguageNames)
    if (entry.languageId == languageId && entry.codePage == codePage) return &entry;
  return nullptr;
}
