#pragma once
#include <cstdint>

// The engine's own message texts of one language, as code page 1250 bytes.
struct MessageTexts {
  const char* cancelButton;
  const char* allFilesFilter;
  const char* outOfMemoryCaption;
  const char* outOfMemoryMessage;
};

struct LanguageEntry {
  int32_t languageId;          // primary language number (Windows LANG_*)
  int32_t codePage;            // ANSI code page
  int32_t charset;             // font charset
  const uint8_t* programTexts; // first string of the program's TEXT block in this language, or null
  const MessageTexts* texts;
};

constexpr int LanguageCount = 26;
constexpr int EnglishRow = 6;
constexpr int CzechRow = 2;
constexpr int PolishRow = 16;
constexpr int SlovakRow = 21;

extern LanguageEntry LanguageTable[LanguageCount];

extern int StartLanguageIndex;
extern int LanguageIndex;
extern int32_t LanguageId;
extern int32_t LanguageCharset;
extern int32_t DefaultCharset;
extern int32_t TextCodePage;
extern char DecimalSeparator;
extern int FallbackLanguageIndex;

// Make a row of the language table current.
void ApplyLanguage(int row);

// Row for a language number (the registry value, or the user's language when that is 0);
// no match gives English.
int FindLanguageRow(uint32_t languageNumber);

// The language number start-up uses: the registry value, else the low byte of the user's language.
uint32_t ChooseLanguageNumber(uint32_t registryValue, uint16_t userDefaultLangId);

// Charset of an ANSI code page; for 1250, 1253, 1254 and 1256 the English row takes the system's
// code page and charset.
int32_t CharsetOfCodePage(uint32_t codePage);
void AdaptEnglishRow(uint32_t ansiCodePage);

// Reads HKLM "Software\Tovanic Software\Kalvo" value "Language"; 0 when missing.
uint32_t ReadLanguageSetting();
