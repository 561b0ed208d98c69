/*
 * Splits a file path into folder and name and keeps the results in three shared texts, which
 * InitAliasTexts must construct before either setter releases or assigns them.
 */
#include "values/Aliases.h"

#include <windows.h>

#include "runtime/Language.h"

Text AliasesFilePath;
Text AliasesFileName;
Text LangIdKey;

void InitAliasTexts() {
  AliasesFilePath.InitEmpty();
  AliasesFileName.InitEmpty();
  LangIdKey.InitEmpty();
}

void SetAliasesFile(const Text& path) {
  Text file;
  file.InitEmpty();
  file.Assign(path);
  if (file.LastChar() == '\\') file.SetLength(file.block->length - 1);
  int32_t cut = file.FindLastChar('\\');
  // Without a backslash, "C:a.txt" is cut after the colon into "C:" and "a.txt"; with neither
  // separator the folder is empty and the INI path is resolved against the current directory.
  if (cut < 0) cut = file.FindLastChar(':');
  int32_t folderLength = cut + 1;

  AliasesFileName.Release();
  file.Mid(AliasesFileName, folderLength, file.block->length - folderLength);
  AliasesFilePath.Release();
  file.Left(AliasesFilePath, folderLength);
  AliasesFilePath.AppendChars("ALIASES.INI");
  file.Release();

  constexpr DWORD BufferLength = 1023;
  char full[BufferLength];
  DWORD length = GetFullPathNameA(AliasesFilePath.block->bytes, BufferLength, full, nullptr);
  if (length > 0 && length < BufferLength) {  // a larger result is the size the path would need
    AliasesFilePath.Release();
    AliasesFilePath.InitChars(full, static_cast<int32_t>(length));
  }
}

void SetLangIdKey(int row) {
  Text digits;
  digits.InitEmpty();
  digits.AssignInt(LanguageTable[row].languageId);
  LangIdKey.AssignChars("LANGID ");
  LangIdKey.Append(digits);
  digits.Release();
}
