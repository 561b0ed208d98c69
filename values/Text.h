#pragma once
#include <cstdint>

struct HWND__;

// One heap block of length + 13 bytes: three int32 fields, the bytes, a NUL.
struct TextBlock {
  int32_t count;
  int32_t length;       // bytes, NUL not counted; inner NUL bytes allowed
  int32_t sourceIndex;  // index in the program's TEXT section, -1 once made or changed at run time
  char bytes[1];
};

// Longest text whose block size still fits in int32; longer results are the out-of-memory stop.
constexpr int32_t MaxTextLength = INT32_MAX - 13;

// Reference-counted copy-on-write byte string in the ANSI code page of the current language.
// Trivially constructible: an Init operation constructs it, Release ends it. Operations that
// construct their result into an out Text expect it unconstructed.
struct Text {
  TextBlock* block;

  // Construction (each Init constructs; each Assign replaces the current block).
  void InitEmpty();
  void InitChar(char c);                             // byte 0 gives the empty text
  void InitChars(const char* bytes, int32_t length); // negative length: up to the first NUL
  void InitWide(const wchar_t* units, int32_t count); // negative count: up to the first 0 unit
  void AssignChars(const char* string);
  void AssignChar(char c);
  void InitConcat(const Text& first, const Text& second);
  void InitConcatChars(const Text& first, const char* string);
  void InitCharConcat(char c, const Text& second);
  void InitConcatChar(const Text& first, char c);

  // Value handling.
  void Release();
  void SetEmpty();
  void Assign(const Text& other);
  void MakeUnique();

  // Appending.
  void Append(const Text& other);  // appending a text to itself doubles it
  void AppendChars(const char* string);
  void AppendChar(char c);
  void AppendBytes(const void* bytes, int32_t count);
  void AppendWide(const wchar_t* units, int32_t count);

  // Access and copies.
  char GetChar(int32_t position) const;
  void SetChar(int32_t position, char c);
  char LastChar() const;
  void SetLength(int32_t length);
  int32_t CopyBytesTo(char* buffer) const;
  int32_t ToWide(wchar_t* buffer) const;  // buffer of length + 1 units; returns units written
  void CutAtNul();

  // Substrings.
  void Left(Text& out, int32_t count) const;
  void Right(Text& out, int32_t count) const;
  void Mid(Text& out, int32_t position, int32_t count) const;
  void GetLine(Text& out, int32_t line) const;
  void GetBlock(Text& out, int32_t line1, int32_t column1, int32_t line2, int32_t column2) const;

  // In-place changes.
  void Delete(int32_t position, int32_t count);
  void TrimLeft();
  void TrimRight();
  void MakeUpper();
  void MakeLower();
  int32_t StripFileNameChars(int32_t cursor);  // returns the moved cursor
  void MakeNumberedName(int32_t number);

  // Integer texts (with the number texts in NumberText.cpp).
  void AssignInt(int32_t value);              // decimal, "-" before negative values
  void AssignHex8(uint32_t value);            // exactly 8 upper-case hexadecimal digits
  void AppendTwoDigits(int8_t value);         // 100..127 append "99", negative values "00"
  void AppendFourDigits(int16_t value);       // above 9999 "9999", negative values "0000"
  void AppendTwoDigitsSpaced(int8_t value);   // as AppendTwoDigits, a leading "0" as a space

  // Search and comparison.
  int32_t Find(const Text& pattern) const;
  int32_t FindChar(char c) const;
  int32_t FindLastChar(char c) const;
  int32_t CountLines() const;
  bool Equals(const Text& other) const;
  bool NotEquals(const Text& other) const;
  bool EqualsChars(const char* string) const;
  bool IsChar(char c) const;
  bool LessOrEqual(const Text& other) const;  // user's collation

  // Platform texts.
  void AssignWindowText(HWND__* window);
  void ApplyToWindow(HWND__* window) const;
  void AssignDialogItemText(HWND__* dialog, int32_t itemId);
  void ApplyToDialogItem(HWND__* dialog, int32_t itemId) const;
  void AssignCurrentDirectory();
  void MakeTempFileName();  // creates the empty file KAL*.tmp in the temporary folder
};

// Shared by every empty Text; never freed, its count only counts.
extern TextBlock EmptyTextBlock;
// Handed out where a reference to no text is needed.
extern Text EmptyText;
// "#", the name MakeNumberedName gives a name with nothing left.
extern Text NumberSignText;

// Builds the global texts; start-up calls it once the memory manager runs.
void InitTextGlobals();

// New block of `length` bytes (contents undefined, NUL written), count 1, source index -1.
// A length beyond MaxTextLength is the out-of-memory stop.
TextBlock* NewTextBlock(int64_t length);
