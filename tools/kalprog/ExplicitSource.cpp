/*
 * Writes a program image as explicit text and reads that text back. The printer leaves out a
 * count, extra word or item field that equals its default, and the reader fills it in again;
 * DefaultCount, DefaultExtra and DefaultImport serve both directions, so changing one changes the
 * meaning of sources already written. AssembleExplicit passes the parsed lines to an
 * ExplicitReader, which takes the sections strictly in numeric order and fills the image as it
 * goes. Reading stops at the first failure, whose line and message are handed to the caller.
 */
#include "tools/kalprog/ExplicitSource.h"

#include <cstdio>
#include <cstring>

#include "runtime/ElementTable.h"
#include "tools/kalprog/ItemScope.h"
#include "tools/kalprog/SourceValues.h"

namespace {

// True for sections whose contents have a text form of their own. The reader treats all others as
// raw hex, so only a typed section needs the word "raw" when its bytes are kept unparsed.
bool IsTyped(int32_t k) {
  return k == SectionImport || (k >= SectionGlobal && k <= SectionProgram) || (k >= SectionReal && k <= SectionBool);
}

// Section names are padded with blanks to 8 bytes. In "AB      " the last other character is at 1,
// so erasing starts at 2; in an all-blank name npos + 1 wraps to 0 and everything goes.
std::string SectionLabel(int32_t k) {
  std::string name(ProgramSectionNames[k]);
  return name.erase(name.find_last_not_of(' ') + 1);
}

// Count and extra words that the explicit form leaves unwritten.
int32_t DefaultCount(const ProgramImage& image, int32_t k) {
  // A raw section has no parsed contents to count, so any count other than 0 is written out for
  // it.
  return image.sections[k].raw ? 0 : ContentCount(image, k);
}

void DefaultExtra(const ProgramImage& image, int32_t k, int32_t extra[4]) {
  ProgramImage empty = MakeEmptyImage();
  std::memcpy(extra, empty.sections[k].extra, sizeof empty.sections[k].extra);
  // The language count follows the number of blocks read, so the reader may ask for this default
  // only after the block lines are in the image.
  if (k == SectionText && !image.sections[k].raw) extra[TextLanguageCountWord] = static_cast<int32_t>(image.texts.size());
}

// The IMPORT position of an element's name, as the default reference of an item.
int32_t DefaultImport(const ProgramImage& image, int32_t code) {
  // Gives -1 both for an unknown code and for an element that is not imported. If a name is
  // imported twice, the first position is the default, and an item that refers to the second gets
  // a written ref=.
  const ElementInfo* element = FindElementByCode(code);
  if (!element) return -1;
  for (size_t i = 0; i < image.imports.size(); i++)
    if (image.imports[i] == element->name) return static_cast<int32_t>(i);
  return -1;
}

// Works out from the parent links the structure flags that the reader will derive from
// indentation, so that flags= appears only where the stored word differs from them.
void PrintItems(const ProgramImage& image, int32_t tree, std::string& out) {
  const std::vector<ProgramItem>& items = image.trees[tree];
  TreeShape shape = ComputeTreeShape(items);
  const int32_t count = static_cast<int32_t>(items.size());
  std::vector<int32_t> depth(count, 0);
  std::vector<bool> hasChild(count, false);
  std::vector<bool> hasNext(count, false);
  // Top-level items have a negative parent and share the extra slot at index count.
  std::vector<int32_t> lastChild(count + 1, -1);  // per parent (count = top level)
  for (int32_t i = 0; i < count; i++) {
    int32_t parent = shape.parent[i];
    // Relies on preorder: a parent stands before its children, so its depth is already known.
    depth[i] = parent < 0 ? 0 : depth[parent] + 1;
    if (parent >= 0) hasChild[parent] = true;
    // Holds the latest child seen for this parent. With children 1 and 3 under item 0, reaching 3
    // finds 1 here and marks it as having a next sibling.
    int32_t& previous = lastChild[parent < 0 ? count : parent];
    if (previous >= 0) hasNext[previous] = true;
    previous = i;
  }
  for (int32_t i = 0; i < count; i++) {
    const ProgramItem& item = items[i];
    // Two blanks set an item below its .section line and two more are added per level, so depth 2
    // gives six. The reader rebuilds the tree from this nesting.
    out += std::string(2 + 2 * depth[i], ' ');
    const ElementInfo* element = FindElementByCode(item.elementCode);
    // A code without a known element is written as % and its decimal number, which ReadItems
    // accepts in place of a name.
    out += element ? element->name : "%" + std::to_string(item.elementCode);
    int32_t structural = (hasChild[i] ? ItemHasChildren : 0) | (hasNext[i] ? ItemHasNextSibling : 0);
    char buffer[48];
    // The whole word is written, not just the extra bits, because a flags= value replaces the
    // derived flags when read.
    if (item.flags != structural) {
      std::snprintf(buffer, sizeof buffer, " flags=0x%x", static_cast<unsigned>(item.flags));
      out += buffer;
    }
    // If either half differs from its default, both are written, since ReadPair needs
    // SECTION:INDEX.
    if (item.referenceSection != 0 || item.referencedIndex != DefaultImport(image, item.elementCode))
      out += " ref=" + std::to_string(item.referenceSection) + ":" + std::to_string(item.referencedIndex);
    if (item.dataSection != -1 || item.dataIndex != -1)
      out += " data=" + std::to_string(item.dataSection) + ":" + std::to_string(item.dataIndex);
    if (item.iconIndex != -1) out += " icon=" + std::to_string(item.iconIndex);
    if (item.name != -1) out += " name=" + std::to_string(item.name);
    out += '\n';
  }
}

}  // namespace

std::string PrintExplicit(const ProgramImage& image) {
  std::string out = ".explicit\n";
  out += ".header magic=" + std::string(image.scrambled ? "REL" : "KAL") + " version=" + std::to_string(image.version) +
         " count=" + std::to_string(image.entryCount) + "\n";
  // The order of output matters: the reader takes .gap only before the first section and .trailing
  // only after the last.
  AppendHexLines(image.gap, ".gap ", out);
  for (int32_t k = 0; k < ProgramSectionCount; k++) {
    const SectionData& section = image.sections[k];
    out += ".section " + SectionLabel(k);
    if (section.count != DefaultCount(image, k)) out += " count=" + std::to_string(section.count);
    // The name field is 8 bytes without a terminator, so it is compared and copied by length.
    if (std::memcmp(section.name, ProgramSectionNames[k], 8) != 0)
      out += " name=" + QuoteText(std::string(section.name, 8), 0);
    int32_t extra[4];
    // Compared as a whole: one differing word writes all four, because the reader insists on four.
    DefaultExtra(image, k, extra);
    if (std::memcmp(extra, section.extra, sizeof extra) != 0) {
      out += " extra=";
      for (int i = 0; i < 4; i++) out += (i ? "," : "") + std::to_string(section.extra[i]);
    }
    if (section.raw && IsTyped(k)) out += " raw";
    out += '\n';
    if (section.raw) {
      AppendHexLines(section.bytes, "  ", out);
      continue;
    }
    switch (k) {
      case SectionImport:
        for (const std::string& name : image.imports) out += "  " + QuoteText(name, 0) + "\n";
        break;
      case SectionGlobal:
      case SectionLocal:
      // The index in image.trees is the distance from SectionGlobal; ReadSection uses the same
      // formula.
      case SectionProgram: PrintItems(image, k - SectionGlobal, out); break;
      case SectionReal:
        for (uint64_t bits : image.reals) out += "  " + FormatRealBits(bits) + "\n";
        break;
      case SectionText:
        for (const TextLanguageBlock& block : image.texts) {
          // The code page precedes the strings because the reader needs it to turn their quoted
          // characters back into bytes.
          out += "  .language " + std::to_string(block.languageId) + " " + std::to_string(block.codePage) + "\n";
          for (const std::string& s : block.strings) out += "    " + QuoteText(s, block.codePage) + "\n";
        }
        break;
      case SectionBool:
        for (uint8_t b : image.bools) out += "  " + std::to_string(b) + "\n";
        break;
      default: break;
    }
  }
  AppendHexLines(image.trailing, ".trailing ", out);
  return out;
}

namespace {

// Holds the state of one pass over the source; errorLine and error mean something only after Run
// has returned false.
class ExplicitReader {
 public:
  bool Run(const std::vector<SourceLine>& lines, ProgramImage& image);
  int errorLine = 0;
  std::string error;

 private:
  // Always returns false, so that a caller can record the error and leave in one return statement.
  bool Fail(int line, const std::string& message) {
    errorLine = line;
    error = message;
    return false;
  }
  bool ReadHex(const SourceLine& line, size_t token, std::vector<uint8_t>& bytes);
  bool ReadInt(const SourceLine& line, const std::string& text, int32_t& value);
  bool ReadPair(const SourceLine& line, const std::string& text, int32_t& first, int32_t& second);
  bool ReadString(const SourceLine& line, int32_t codePage, std::string& bytes);
  bool ReadItems(const std::vector<SourceLine>& lines, ProgramImage& image, std::vector<ProgramItem>& items);
  bool ReadSection(const SourceLine& line, int32_t k, ProgramImage& image);
};

// Takes the word at position `token`, which must be the last on the line: 0 for a content line, 1
// behind a keyword such as .gap. Successive lines of a section pass the same vector, so the bytes
// have to add up in it.
bool ExplicitReader::ReadHex(const SourceLine& line, size_t token, std::vector<uint8_t>& bytes) {
  if (token + 1 != line.tokens.size() || line.tokens[token].kind != SourceToken::Word || !line.children.empty())
    return Fail(line.number, "one word of hex digits expected");
  const std::string& hex = line.tokens[token].word;
  if (hex.size() % 2) return Fail(line.number, "odd number of hex digits");
  if (!ParseHexBytes(hex, bytes)) return Fail(line.number, "hex digits expected");
  return true;
}

bool ExplicitReader::ReadInt(const SourceLine& line, const std::string& text, int32_t& value) {
  int64_t number = 0;
  // Accepts the signed and the unsigned range of 32 bits, so 4294967295 and -1 both store -1. The
  // printer needs this, as it writes flags as an unsigned number.
  if (!ParseInteger(text, number) || number < INT32_MIN || number > UINT32_MAX)
    return Fail(line.number, "integer expected, not '" + text + "'");
  value = static_cast<int32_t>(static_cast<uint32_t>(number));
  return true;
}

// Splits at the first colon: "3:7" gives 3 and 7. When the second number fails, the first has
// already been stored.
bool ExplicitReader::ReadPair(const SourceLine& line, const std::string& text, int32_t& first, int32_t& second) {
  size_t colon = text.find(':');
  if (colon == std::string::npos) return Fail(line.number, "SECTION:INDEX expected");
  return ReadInt(line, text.substr(0, colon), first) && ReadInt(line, text.substr(colon + 1), second);
}

bool ExplicitReader::ReadString(const SourceLine& line, int32_t codePage, std::string& bytes) {
  // A string token keeps what stands directly before its quotes in `word`, as in name="...", so a
  // plain text must have that part empty.
  if (line.tokens.size() != 1 || line.tokens[0].kind != SourceToken::String || !line.tokens[0].word.empty() ||
      !line.children.empty())
    return Fail(line.number, "one text in quotes expected");
  std::string message;
  if (!EncodeUnits(line.tokens[0].units, codePage, bytes, message)) return Fail(line.number, message);
  return true;
}

// Reads one level of siblings and calls itself for the children of each line. Since an item is
// added before its children, the vector ends up in preorder.
bool ExplicitReader::ReadItems(const std::vector<SourceLine>& lines, ProgramImage& image,
                               std::vector<ProgramItem>& items) {
  for (size_t n = 0; n < lines.size(); n++) {
    const SourceLine& line = lines[n];
    const SourceToken& head = line.tokens[0];
    ProgramItem item = {};
    if (head.kind != SourceToken::Word) return Fail(line.number, "element name expected");
    if (const ElementInfo* element = FindElementByName(head.word.data(), head.word.size())) {
      item.elementCode = element->code;
    } else if (head.word.size() < 2 || head.word[0] != '%' || !ReadInt(line, head.word.substr(1), item.elementCode)) {
      return Fail(line.number, "unknown element '" + head.word + "'");
    }
    // Nesting supplies the structure flags: child lines set the first, a following line on the
    // same level the second. The last sibling therefore gets no ItemHasNextSibling.
    item.flags = (line.children.empty() ? 0 : ItemHasChildren) | (n + 1 < lines.size() ? ItemHasNextSibling : 0);
    // Looks in image.imports, so the IMPORT section must have been read before any item tree.
    item.referencedIndex = DefaultImport(image, item.elementCode);
    item.dataSection = item.dataIndex = item.iconIndex = item.name = -1;
    for (size_t t = 1; t < line.tokens.size(); t++) {
      const SourceToken& token = line.tokens[t];
      size_t equals = token.word.find('=');
      if (token.kind != SourceToken::Word || equals == std::string::npos)
        return Fail(line.number, "KEY=VALUE expected");
      std::string key = token.word.substr(0, equals);
      std::string value = token.word.substr(equals + 1);
      // Only the reader of the matching key runs, and an unknown key fails at the end of the
      // chain. When a key is repeated, the last value stands.
      bool ok = key == "flags"  ? ReadInt(line, value, item.flags)
                : key == "ref"  ? ReadPair(line, value, item.referenceSection, item.referencedIndex)
                : key == "data" ? ReadPair(line, value, item.dataSection, item.dataIndex)
                : key == "icon" ? ReadInt(line, value, item.iconIndex)
                : key == "name" ? ReadInt(line, value, item.name)
                                : Fail(line.number, "unknown field '" + key + "'");
      if (!ok) return false;
    }
    items.push_back(item);
    if (!ReadItems(line.children, image, items)) return false;
  }
  return true;
}

// Works in three steps: the words behind the label, then the content lines, then the defaults. The
// word "raw" must be known before the contents, as it decides how they are read.
bool ExplicitReader::ReadSection(const SourceLine& line, int32_t k, ProgramImage& image) {
  SectionData& section = image.sections[k];
  bool countGiven = false;
  bool extraGiven = false;
  for (size_t t = 2; t < line.tokens.size(); t++) {
    const SourceToken& token = line.tokens[t];
    if (token.kind == SourceToken::String && token.word == "name=") {
      std::string name;
      std::string message;
      if (!EncodeUnits(token.units, 0, name, message)) return Fail(line.number, message);
      // The copy below takes exactly 8 bytes, so a shorter name must not get that far; padding
      // blanks have to be written inside the quotes.
      if (name.size() != 8) return Fail(line.number, "a section name has 8 bytes");
      std::memcpy(section.name, name.data(), 8);
    } else if (token.kind == SourceToken::Word && token.word == "raw" && IsTyped(k)) {
      section.raw = true;
    } else if (token.kind == SourceToken::Word && token.word.rfind("count=", 0) == 0) {
      if (!ReadInt(line, token.word.substr(6), section.count)) return false;
      countGiven = true;
    } else if (token.kind == SourceToken::Word && token.word.rfind("extra=", 0) == 0) {
      std::string list = token.word.substr(6);
      for (int i = 0; i < 4; i++) {
        size_t comma = list.find(',');
        // The first three words must be followed by a comma and the fourth must not. "1,2,3" fails
        // at i = 2 and "1,2,3,4,5" at i = 3.
        if ((i < 3) != (comma != std::string::npos)) return Fail(line.number, "extra= needs four words");
        if (!ReadInt(line, list.substr(0, comma), section.extra[i])) return false;
        list = comma == std::string::npos ? "" : list.substr(comma + 1);
      }
      extraGiven = true;
    } else {
      return Fail(line.number, "unexpected word on a .section line");
    }
  }
  for (const SourceLine& child : line.children) {
    if (section.raw) {
      if (!ReadHex(child, 0, section.bytes)) return false;
      continue;
    }
    switch (k) {
      case SectionImport: {
        std::string name;
        if (!ReadString(child, 0, name)) return false;
        if (name.size() > 255) return Fail(child.number, "an import name has at most 255 bytes");
        image.imports.push_back(name);
        break;
      }
      case SectionReal: {
        uint64_t bits = 0;
        if (child.tokens.size() != 1 || !ParseRealBits(child.tokens[0].word, bits))
          return Fail(child.number, "number expected");
        image.reals.push_back(bits);
        break;
      }
      case SectionBool: {
        int32_t value = 0;
        // Any byte value is kept, not just 0 and 1, so that an unusual stored byte is preserved.
        if (child.tokens.size() != 1 || !ReadInt(child, child.tokens[0].word, value) || value < 0 || value > 255)
          return Fail(child.number, "byte value expected");
        image.bools.push_back(static_cast<uint8_t>(value));
        break;
      }
      case SectionText: {
        TextLanguageBlock block;
        if (child.tokens.size() != 3 || child.tokens[0].word != ".language" ||
            !ReadInt(child, child.tokens[1].word, block.languageId) || !ReadInt(child, child.tokens[2].word, block.codePage))
          return Fail(child.number, ".language ID CODEPAGE expected");
        for (const SourceLine& text : child.children) {
          std::string bytes;
          if (!ReadString(text, block.codePage, bytes)) return false;
          block.strings.push_back(bytes);
        }
        // Each block is compared with the first one, which is enough to make all of them equal in
        // length.
        if (!image.texts.empty() && block.strings.size() != image.texts[0].strings.size())
          return Fail(child.number, "every language block has the same number of texts");
        image.texts.push_back(std::move(block));
        break;
      }
      default: break;
    }
  }
  // Trees are read in one call after the loop, because an item's sibling flag depends on whether
  // another line follows it.
  if (!section.raw && k >= SectionGlobal && k <= SectionProgram &&
      !ReadItems(line.children, image, image.trees[k - SectionGlobal]))
    return false;
  // Done last because both defaults are computed from the contents just read; earlier they would
  // describe an empty section.
  if (!countGiven) section.count = DefaultCount(image, k);
  if (!extraGiven) DefaultExtra(image, k, section.extra);
  return true;
}

bool ExplicitReader::Run(const std::vector<SourceLine>& lines, ProgramImage& image) {
  image = MakeEmptyImage();
  for (SectionData& section : image.sections) section.raw = false;
  int32_t next = 0;
  bool headerSeen = false;
  // Starts at 1, as AssembleExplicit has already checked the .explicit line.
  for (size_t n = 1; n < lines.size(); n++) {
    const SourceLine& line = lines[n];
    const std::string& word = line.tokens[0].word;
    // The header may appear once and only before the first section, while .gap lines may repeat
    // there.
    if (word == ".header" && !headerSeen && next == 0) {
      headerSeen = true;
      for (size_t t = 1; t < line.tokens.size(); t++) {
        const std::string& field = line.tokens[t].word;
        if (field == "magic=KAL" || field == "magic=REL") image.scrambled = field == "magic=REL";
        else if (field.rfind("version=", 0) == 0) {
          if (!ReadInt(line, field.substr(8), image.version)) return false;
        } else if (field.rfind("count=", 0) == 0) {
          if (!ReadInt(line, field.substr(6), image.entryCount)) return false;
        } else return Fail(line.number, "unexpected word on the .header line");
      }
    } else if (word == ".gap" && next == 0) {
      if (!ReadHex(line, 1, image.gap)) return false;
    } else if (word == ".section") {
      // The limit on `next` is tested first, so SectionLabel is not asked for a name past the end
      // of the table.
      if (next >= ProgramSectionCount || line.tokens.size() < 2 || line.tokens[1].word != SectionLabel(next))
        return Fail(line.number, next < ProgramSectionCount ? ".section " + SectionLabel(next) + " expected"
                                                            : "the block has 16 sections");
      // Set before ReadSection, where the word "raw" can only switch it on.
      image.sections[next].raw = !IsTyped(next);
      if (!ReadSection(line, next, image)) return false;
      next++;
    } else if (word == ".trailing" && next == ProgramSectionCount) {
      if (!ReadHex(line, 1, image.trailing)) return false;
    } else {
      return Fail(line.number, "unexpected line in an explicit source");
    }
  }
  if (next != ProgramSectionCount) return Fail(lines.back().number, "the block has 16 sections; " + SectionLabel(next) + " is missing");
  return true;
}

}  // namespace

bool AssembleExplicit(const std::vector<SourceLine>& lines, ProgramImage& image, int& errorLine, std::string& error) {
  // Needs at least one line. On failure the image may already be partly filled, so the caller
  // should use it only after true.
  if (lines[0].tokens.size() != 1 || !lines[0].children.empty()) {
    errorLine = lines[0].number;
    error = ".explicit stands alone on its line";
    return false;
  }
  ExplicitReader reader;
  if (reader.Run(lines, image)) return true;
  errorLine = reader.errorLine;
  error = reader.error;
  return false;
}
