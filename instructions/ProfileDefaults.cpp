/*
 * Builds the default INI path and registry key from the executable's path at the start of the run.
 */
#include "instructions/ProfileDefaults.h"

Text IniFile;
Text RegistryKey;

void ProgramNameFromPath(Text& out, const Text& path) {
  int32_t separator = path.FindLastChar('\\');
  if (separator < 0) separator = path.FindLastChar(':');
  int32_t start = separator + 1;
  // "C:\Games\DEMO.EXE" has length 17 and start 9, leaving 4 characters: "Demo".
  int32_t length = path.block->length - start - 4;
  path.Mid(out, start, length < 0 ? 0 : length);
  out.MakeLower();
  char first = out.GetChar(0);
  if (first >= 'a' && first <= 'z') out.SetChar(0, static_cast<char>(first - 'a' + 'A'));
}

void SetProfileDefaults(const Text& exePath) {
  Text name;
  ProgramNameFromPath(name, exePath);
  RegistryKey.InitChars("Software\\", -1);
  RegistryKey.Append(name);
  IniFile.InitEmpty();
  IniFile.AssignCurrentDirectory();
  // A root directory such as "C:\" already ends in the separator.
  if (IniFile.LastChar() != '\\') IniFile.AppendChar('\\');
  IniFile.Append(name);
  IniFile.AppendChars(".ini");
  name.Release();
}
