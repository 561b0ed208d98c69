/*
 * Checks how a language row is picked and put into effect, and how the stored setting is read. A
 * registry number or the user's LANGID leads to a table row, and ApplyLanguage then sets the
 * globals that the expectations read, such as separator, code page and charset. The English row
 * and DefaultCharset are writable state shared by the tests, so the first fixture saves and
 * restores them. The second fixture works on a real registry value and needs write access to
 * HKEY_LOCAL_MACHINE.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "runtime/Language.h"

namespace {

// Puts the language state and the English row back after each test: the selection and the
// code-page adaptation change globals.
class LanguageTest : public testing::Test {
 protected:
  void SetUp() override {
    // The whole row is copied by value, since AdaptEnglishRow changes the table entry in place.
    englishRow = LanguageTable[EnglishRow];
    defaultCharset = DefaultCharset;
  }
  void TearDown() override {
    // The row goes back before ApplyLanguage runs: the current code page and charset are taken
    // from the row, so the other order would leave adapted values in the globals.
    LanguageTable[EnglishRow] = englishRow;
    DefaultCharset = defaultCharset;
    ApplyLanguage(EnglishRow);
  }
  LanguageEntry englishRow;
  int32_t defaultCharset;
};

// Start-up's selection from the two inputs it reads.
void SelectLanguage(uint32_t registryValue, uint16_t userDefaultLangId) {
  // A nonzero registry value wins; otherwise the low byte of the LANGID is the number to look up.
  // With 0 and 0x041B that number is 0x1B = 27, the Slovak row, just as if 27 stood in the
  // registry.
  ApplyLanguage(FindLanguageRow(ChooseLanguageNumber(registryValue, userDefaultLangId)));
}

TEST_F(LanguageTest, SelectionFromRegistryValueOrUserLanguage) {
  struct Case {
    uint32_t registryValue;
    uint16_t userLangId;
    int row;
    char separator;
    int32_t codePage;
    int fallback;
    const char* cancelText;
  };
  // The source of a number matters: 0x405 from the registry is compared whole and finds no row,
  // while 0x0405 from the user shrinks to 5 and finds Czech. Polish and Slovak fall back to Czech,
  // but Czech falls back to Slovak.
  const Case cases[] = {
      {21, 0x0409, PolishRow, ',', 1250, CzechRow, "Anuluj"},       // registry wins over the user
      {0x405, 0x0405, EnglishRow, '.', 1252, EnglishRow, "Cancel"},  // a full LANGID matches no row
      {0, 0x0405, CzechRow, ',', 1250, SlovakRow, "Storno"},         // low byte of the user's LANGID
      {0, 0x041B, SlovakRow, ',', 1250, CzechRow, "Storno"},
      {0, 0x0C07, 4, ',', 1252, EnglishRow, "Abbrechen"},            // German (Austria)
      {0, 0x0419, 19, ',', 1251, EnglishRow, "Cancel"},              // Russian: English texts
      {0, 0x0412, EnglishRow, '.', 1252, EnglishRow, "Cancel"},      // Korean: no row
      {27, 0x0407, SlovakRow, ',', 1250, CzechRow, "Storno"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "registry " << c.registryValue << ", user 0x" << std::hex << c.userLangId);
    SelectLanguage(c.registryValue, c.userLangId);
    EXPECT_EQ(LanguageIndex, c.row);
    EXPECT_EQ(LanguageId, LanguageTable[c.row].languageId);
    EXPECT_EQ(DecimalSeparator, c.separator);
    EXPECT_EQ(TextCodePage, c.codePage);
    EXPECT_EQ(LanguageCharset, LanguageTable[c.row].charset);
    EXPECT_EQ(FallbackLanguageIndex, c.fallback);
    EXPECT_STREQ(LanguageTable[LanguageIndex].texts->cancelButton, c.cancelText);
  }
}

// Code page 1250 bytes as UTF-8, so that a wrong byte in the table shows as a wrong letter.
std::string Utf8FromCodePage1250(const char* bytes) {
  wchar_t wide[256];
  // Length -1 makes the conversion include the terminating NUL, so n and then m count it.
  int n = MultiByteToWideChar(1250, 0, bytes, -1, wide, 256);
  char utf8[512];
  int m = WideCharToMultiByte(CP_UTF8, 0, wide, n, utf8, sizeof utf8, nullptr, nullptr);
  // Drops that NUL: "Cancel" gives n = 7 and m = 7, then a string of 6 bytes. A failed conversion
  // gives m = 0 and an empty string, which equals none of the expected texts.
  return m > 0 ? std::string(utf8, m - 1) : std::string();
}

TEST_F(LanguageTest, MessageTextsOfEveryRowInCodePage1250) {
  struct TextSet { const char* cancel; const char* filter; const char* caption; const char* message; };
  const TextSet english = {"Cancel", "All files", "Insufficient Memory",
                           "Sorry, this program will be terminated due to the insufficient memory!"};
  const TextSet czech = {"Storno", "Všechny soubory", "Nedostatek paměti",
                         "Lituji, program bude ukončen z důvodu nedostatku paměti!"};
  const TextSet german = {"Abbrechen", "Alle Dateien", "Speicherplatzmangel",
                          "Ich bedauere, das Programm wird wegen Speicherplatzmangel beendet!"};
  const TextSet polish = {"Anuluj", "Wszystkie pliki", "Brak pamięci",
                          "Żałuję, program będzie zakończeny z powodu braku pamięci!"};
  const TextSet slovak = {"Storno", "Všetky súbory", "Nedostatok pamäti",
                          "Ľutujem, program bude ukončený z dôvodu nedostatku pamäti!"};
  for (int row = 0; row < LanguageCount; ++row) {
    SCOPED_TRACE(testing::Message() << "row " << row);
    // Rows without a translation, such as Russian, must carry the English texts. Decoding as code
    // page 1250 also works for English and German, because these texts are plain ASCII.
    const TextSet& expected = row == CzechRow    ? czech
                              : row == 4         ? german
                              : row == PolishRow ? polish
                              : row == SlovakRow ? slovak
                                                 : english;
    const MessageTexts& texts = *LanguageTable[row].texts;
    EXPECT_EQ(Utf8FromCodePage1250(texts.cancelButton), expected.cancel);
    EXPECT_EQ(Utf8FromCodePage1250(texts.allFilesFilter), expected.filter);
    EXPECT_EQ(Utf8FromCodePage1250(texts.outOfMemoryCaption), expected.caption);
    EXPECT_EQ(Utf8FromCodePage1250(texts.outOfMemoryMessage), expected.message);
  }
}

TEST_F(LanguageTest, EnglishRowTakesSomeSystemCodePages) {
  struct Case { uint32_t ansiCodePage; int32_t englishCodePage; int32_t englishCharset; int32_t defaultCharset; };
  // Pages 1250, 1253, 1254 and 1256 move into the English row with their charset; the others here
  // leave it at 1252 and charset 0. DefaultCharset follows the system page regardless: for 1251
  // the row keeps 0 while the default becomes 204.
  const Case cases[] = {
      {1252, 1252, 0, 0},   {1250, 1250, 238, 238}, {1251, 1252, 0, 204}, {1253, 1253, 161, 161},
      {1254, 1254, 162, 162}, {1255, 1252, 0, 177}, {1256, 1256, 178, 178}, {1257, 1252, 0, 186},
      {1258, 1252, 0, 163}, {932, 1252, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ANSI code page " << c.ansiCodePage);
    // An adaptation stays in the table, so without this the case for 1251 would still find the
    // 1250 left by the case before it.
    LanguageTable[EnglishRow] = englishRow;
    AdaptEnglishRow(c.ansiCodePage);
    EXPECT_EQ(DefaultCharset, c.defaultCharset);
    ApplyLanguage(EnglishRow);
    EXPECT_EQ(TextCodePage, c.englishCodePage);
    EXPECT_EQ(LanguageCharset, c.englishCharset);
  }
}

TEST_F(LanguageTest, HebrewRowOnHebrewSystemUsesTheDefaultCharset) {
  AdaptEnglishRow(1255);
  ApplyLanguage(10);
  EXPECT_EQ(TextCodePage, 1255);
  // The font cache asks for DEFAULT_CHARSET when the row's charset is the system's.
  EXPECT_EQ(LanguageCharset, DefaultCharset);
}

// The real HKLM value. Only English-giving values are written, so that an engine started by a
// test running at the same time still sees English; a value that was there before is restored.
class LanguageSettingTest : public testing::Test {
 protected:
  static constexpr const char* KeyPath = "Software\\Tovanic Software\\Kalvo";
  void SetUp() override {
    // disposition records whether the key was opened or created. If this fails, the assertion ends
    // SetUp and the test body does not run.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, KeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    DWORD size = sizeof savedValue;
    hadValue = RegQueryValueExA(key, "Language", nullptr, &savedType, reinterpret_cast<BYTE*>(&savedValue), &size) ==
               ERROR_SUCCESS;
  }
  void TearDown() override {
    // A value that did not exist is deleted rather than written as 0, and the key itself goes only
    // if SetUp created it.
    if (hadValue)
      RegSetValueExA(key, "Language", 0, savedType, reinterpret_cast<const BYTE*>(&savedValue), sizeof savedValue);
    else
      RegDeleteValueA(key, "Language");
    RegCloseKey(key);
    if (disposition == REG_CREATED_NEW_KEY) RegDeleteKeyA(HKEY_LOCAL_MACHINE, KeyPath);
  }
  void SetValue(DWORD value) {
    ASSERT_EQ(RegSetValueExA(key, "Language", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
  }
  HKEY key = nullptr;
  // 0 is neither of the results RegCreateKeyExA reports, so TearDown does not delete the key after
  // a failed SetUp.
  DWORD disposition = 0;
  bool hadValue = false;
  DWORD savedType = 0;
  DWORD savedValue = 0;
};

TEST_F(LanguageSettingTest, ReadsTheWholeDwordAndZeroWhenMissing) {
  SetValue(9);
  EXPECT_EQ(ReadLanguageSetting(), 9u);
  // Reading just the low byte would give 5, the Czech number; the whole value matches no row and
  // so gives English.
  SetValue(0x405);
  EXPECT_EQ(ReadLanguageSetting(), 0x405u);
  EXPECT_EQ(FindLanguageRow(ReadLanguageSetting()), EnglishRow);
  // A missing value reads as 0, the number that leaves the choice to the user's LANGID.
  RegDeleteValueA(key, "Language");
  EXPECT_EQ(ReadLanguageSetting(), 0u);
}

}  // namespace
