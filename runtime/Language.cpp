/*
 * Holds the language table and the globals that describe the current language. The number picked
 * by ChooseLanguageNumber becomes a table row through FindLanguageRow, and ApplyLanguage copies
 * that row's fields into the globals. AdaptEnglishRow edits the table itself, so it has to run
 * before ApplyLanguage for its change to reach TextCodePage and LanguageCharset.
 */
#include "runtime/Language.h"

#include <windows.h>

namespace {

const MessageTexts EnglishTexts = {
    "Cancel", "All files", "Insufficient Memory",
    "Sorry, this program will be terminated due to the insufficient memory!"};
// The literals are split after an escape because \x takes every hex digit that follows: "\x9A"
// joined to "echny" would be read as one longer, out-of-range character code.
const MessageTexts CzechTexts = {
    "Storno", "V\x9A" "echny soubory", "Nedostatek pam\xEC" "ti",
    "Lituji, program bude ukon\xE8" "en z d\xF9" "vodu nedostatku pam\xEC" "ti!"};
const MessageTexts GermanTexts = {
    "Abbrechen", "Alle Dateien", "Speicherplatzmangel",
    "Ich bedauere, das Programm wird wegen Speicherplatzmangel beendet!"};
const MessageTexts PolishTexts = {
    "Anuluj", "Wszystkie pliki", "Brak pami\xEA" "ci",
    "\xAF" "a\xB3" "uj\xEA" ", program b\xEA" "dzie zako\xF1" "czeny z powodu braku pami\xEA" "ci!"};
const MessageTexts SlovakTexts = {
    "Storno", "V\x9A" "etky s\xFA" "bory", "Nedostatok pam\xE4" "ti",
    "\xBC" "utujem, program bude ukon\xE8" "en\xFD" " z d\xF4" "vodu nedostatku pam\xE4" "ti!"};

}  // namespace

// The row constants (CzechRow 2, EnglishRow 6, PolishRow 16, SlovakRow 21) are positions in this
// table, so inserting or moving a row means changing them too.
LanguageEntry LanguageTable[LanguageCount] = {
    {1, 1256, 178, nullptr, &EnglishTexts},   // Arabic
    {2, 1251, 204, nullptr, &EnglishTexts},   // Bulgarian
    {5, 1250, 238, nullptr, &CzechTexts},     // Czech
    {6, 1252, 0, nullptr, &EnglishTexts},     // Danish
    {7, 1252, 0, nullptr, &GermanTexts},      // German
    {8, 1253, 161, nullptr, &EnglishTexts},   // Greek
    {9, 1252, 0, nullptr, &EnglishTexts},     // English
    {10, 1252, 0, nullptr, &EnglishTexts},    // Spanish
    {11, 1257, 186, nullptr, &EnglishTexts},  // Finnish
    {12, 1252, 0, nullptr, &EnglishTexts},    // French
    {13, 1255, 177, nullptr, &EnglishTexts},  // Hebrew
    {14, 1250, 238, nullptr, &EnglishTexts},  // Hungarian
    {15, 1257, 186, nullptr, &EnglishTexts},  // Icelandic
    {16, 1252, 0, nullptr, &EnglishTexts},    // Italian
    {19, 1252, 0, nullptr, &EnglishTexts},    // Dutch
    {20, 1257, 186, nullptr, &EnglishTexts},  // Norwegian
    {21, 1250, 238, nullptr, &PolishTexts},   // Polish
    {22, 1252, 0, nullptr, &EnglishTexts},    // Portuguese
    {24, 1251, 204, nullptr, &EnglishTexts},  // Romanian
    {25, 1251, 204, nullptr, &EnglishTexts},  // Russian
    {26, 1250, 238, nullptr, &EnglishTexts},  // Croatian
    {27, 1250, 238, nullptr, &SlovakTexts},   // Slovak
    {28, 1253, 161, nullptr, &EnglishTexts},  // Albanian
    {29, 1257, 186, nullptr, &EnglishTexts},  // Swedish
    {31, 1254, 162, nullptr, &EnglishTexts},  // Turkish
    {42, 1258, 163, nullptr, &EnglishTexts},  // Vietnamese
};

int StartLanguageIndex = EnglishRow;
int LanguageIndex = EnglishRow;
int32_t LanguageId = 9;
int32_t LanguageCharset = 1;
// 1 is the Windows DEFAULT_CHARSET; it stays until AdaptEnglishRow stores the charset of the
// system's code page.
int32_t DefaultCharset = 1;
int32_t TextCodePage = 1252;
char DecimalSeparator = '.';
int FallbackLanguageIndex = EnglishRow;

void ApplyLanguage(int row) {
  LanguageIndex = row;
  const LanguageEntry& entry = LanguageTable[row];
  LanguageId = entry.languageId;
  TextCodePage = entry.codePage;
  LanguageCharset = entry.charset;
  // Every row except English gets a decimal comma.
  DecimalSeparator = row == EnglishRow ? '.' : ',';
  // Czech and Slovak fall back to each other and Polish falls back to Czech; the other rows,
  // English included, use English.
  if (row == CzechRow)
    FallbackLanguageIndex = SlovakRow;
  else if (row == PolishRow || row == SlovakRow)
    FallbackLanguageIndex = CzechRow;
  else
    FallbackLanguageIndex = EnglishRow;
}

int FindLanguageRow(uint32_t languageNumber) {
  for (int row = 0; row < LanguageCount; ++row)
    if (static_cast<uint32_t>(LanguageTable[row].languageId) == languageNumber) return row;
  return EnglishRow;
}

uint32_t ChooseLanguageNumber(uint32_t registryValue, uint16_t userDefaultLangId) {
  // The low byte of a LANGID carries the primary language: 0x0405 gives 5, which FindLanguageRow
  // turns into row 2, Czech.
  return registryValue != 0 ? registryValue : (userDefaultLangId & 0xFFu);
}

// The pairs match those in LanguageTable; a code page outside them, such as 932, gives
// DEFAULT_CHARSET.
int32_t CharsetOfCodePage(uint32_t codePage) {
  switch (codePage) {
    case 1250: return 238;
    case 1251: return 204;
    case 1252: return 0;
    case 1253: return 161;
    case 1254: return 162;
    case 1255: return 177;
    case 1256: return 178;
    case 1257: return 186;
    case 1258: return 163;
    default: return 1;
  }
}

void AdaptEnglishRow(uint32_t ansiCodePage) {
  DefaultCharset = CharsetOfCodePage(ansiCodePage);
  // For 1250 the English row becomes 1250 with charset 238. For 1251 only DefaultCharset changes,
  // to 204, and the row keeps its code page and charset.
  if (ansiCodePage == 1250 || ansiCodePage == 1253 || ansiCodePage == 1254 || ansiCodePage == 1256) {
    LanguageTable[EnglishRow].codePage = static_cast<int32_t>(ansiCodePage);
    LanguageTable[EnglishRow].charset = DefaultCharset;
  }
}

uint32_t ReadLanguageSetting() {
  DWORD value = 0;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tovanic Software\\Kalvo", 0, KEY_QUERY_VALUE, &key) ==
      ERROR_SUCCESS) {
    DWORD type = REG_DWORD;
    DWORD size = sizeof(value);
    // A failed query, for example on a stored value longer than four bytes, may leave the buffer
    // in any state, so it is set back to 0, which ChooseLanguageNumber takes as no setting.
    if (RegQueryValueExA(key, "Language", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
      value = 0;
    RegCloseKey(key);
  }
  return value;
}
