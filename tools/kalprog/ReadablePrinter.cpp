/*
 * Prints a ProgramImage as indented source text. The constructor turns the flat item trees into
 * child lists, and Print then walks the global roots, following each function from its global item
 * to its local definition and on to its command tree. Values take a short form where one exists,
 * and most leftovers appear as name=, data=, icon= or flags= attributes. Some details have no
 * place in this form, so DumpProgramBlock assembles the result again before using it.
 */
#include "tools/kalprog/ReadablePrinter.h"

#include <cstdio>

#include "runtime/ElementCodes.h"
#include "runtime/ElementTable.h"
#include "tools/kalprog/ItemScope.h"
#include "tools/kalprog/LanguageNames.h"
#include "tools/kalprog/MediaSource.h"
#include "tools/kalprog/SourceText.h"
#include "tools/kalprog/SourceValues.h"

namespace {

// The character of a digit element inside a number literal, 0 for other codes.
char LiteralChar(int32_t code) {
  // Codes 17 to 26 are the digits in order, so code 22 gives '0' + 22 - 17 = '5'.
  if (code >= 17 && code <= 26) return static_cast<char>('0' + code - 17);
  return code == 10 ? '-' : code == 27 ? '.' : code == 28 ? 'E' : 0;
}

class ReadablePrinter {
 public:
  ReadablePrinter(const ProgramImage& image, MediaConstants media);
  std::string Print();

 private:
  std::string ElementToken(int32_t code) const;
  std::string LanguageTag(size_t block) const;
  std::string TextLiteral(int32_t index) const;
  std::string NameToken(int32_t index) const;
  std::string Attributes(const ProgramItem& item) const;
  std::string StoreIndex(int32_t section, int32_t index) const;
  bool DigitLiteral(int32_t tree, int32_t i, std::string& literal) const;
  std::string RealValue(const ProgramItem& item) const;
  std::string ReferenceToken(int32_t i, int32_t definition) const;

  void PrintGlobal(int32_t i, int indent);
  void PrintDeclaration(int32_t tree, int32_t i, int indent);
  void PrintCommand(int32_t i, int indent, int32_t definition);
  void PrintChildren(int32_t tree, int32_t i, int indent, int32_t definition);

  const ProgramImage& image_;
  const MediaConstants media_;
  TreeShape shapes_[TreeCount];
  // Child indexes by tree and parent item, in stored order; roots_ holds the items that have no
  // parent.
  std::vector<std::vector<int32_t>> children_[TreeCount];
  std::vector<int32_t> roots_[TreeCount];
  std::vector<int32_t> bodyDefinitions_;
  std::string out_;
};

ReadablePrinter::ReadablePrinter(const ProgramImage& image, MediaConstants media)
    : image_(image), media_(std::move(media)) {
  for (int32_t t = 0; t < TreeCount; t++) {
    shapes_[t] = ComputeTreeShape(image.trees[t]);
    children_[t].resize(image.trees[t].size());
    // Ascending order matters: it keeps siblings in the sequence in which they are stored, which
    // is the order they are printed in.
    for (int32_t i = 0; i < static_cast<int32_t>(image.trees[t].size()); i++) {
      int32_t parent = shapes_[t].parent[i];
      (parent < 0 ? roots_[t] : children_[t][parent]).push_back(i);
    }
  }
  bodyDefinitions_ = BodyDefinitions(image, shapes_[TreeLocal]);
}

std::string ReadablePrinter::ElementToken(int32_t code) const {
  const ElementInfo* element = FindElementByCode(code);
  // A code without a table entry is still printable: 900 would become %900.
  return element ? std::string(element->name) : std::string("%").append(std::to_string(code));
}

std::string ReadablePrinter::LanguageTag(size_t block) const {
  const TextLanguageBlock& b = image_.texts[block];
  const LanguageName* known = FindLanguageOf(b.languageId, b.codePage);
  // The count includes the block itself, so 1 means that no other block shares its language and
  // code page.
  int sameLanguage = 0;
  for (const TextLanguageBlock& other : image_.texts)
    sameLanguage += other.languageId == b.languageId && other.codePage == b.codePage;
  if (known && sameLanguage == 1) return known->name;
  return std::to_string(b.languageId);  // the assembler refuses it when the id is not unique
}

// The first language is printed without a tag and the others follow with theirs, such as "Yes"
// 7:"Ja" for a block tagged by its id 7. An index outside the texts gives an empty literal.
std::string ReadablePrinter::TextLiteral(int32_t index) const {
  if (image_.texts.empty() || index < 0 || index >= static_cast<int32_t>(image_.texts[0].strings.size()))
    return "\"\"";
  std::string text = QuoteText(image_.texts[0].strings[index], image_.texts[0].codePage);
  for (size_t b = 1; b < image_.texts.size(); b++) {
    const std::string& s = image_.texts[b].strings[index];
    // Empty translations are left out, so an untranslated text shows only its first language.
    if (!s.empty()) text.append(" ").append(LanguageTag(b)).append(":").append(QuoteText(s, image_.texts[b].codePage));
  }
  return text;
}

std::string ReadablePrinter::NameToken(int32_t index) const {
  std::string first = image_.texts.empty() || index < 0 || index >= static_cast<int32_t>(image_.texts[0].strings.size())
                          ? std::string()
                          : image_.texts[0].strings[index];
  std::string literal = TextLiteral(index);
  if (!IsPlainName(first)) return literal;
  // The literal starts with the quoted first text, so cutting off that length leaves just the
  // tagged translations: "Speed" 7:"Tempo" becomes Speed 7:"Tempo".
  return first + literal.substr(QuoteText(first, image_.texts[0].codePage).size());
}

std::string ReadablePrinter::Attributes(const ProgramItem& item) const {
  std::string text;
  if (item.iconIndex != -1) text += " icon=" + StoreIndex(SectionPicture, item.iconIndex);
  // The two tree flags are masked out because indentation and line order already show the
  // structure.
  if (item.flags & ~(ItemHasChildren | ItemHasNextSibling)) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, " flags=0x%x",
                  static_cast<unsigned>(item.flags & ~(ItemHasChildren | ItemHasNextSibling)));
    text += buffer;
  }
  return text;
}

// A media entry by the name the printed form gives it, other indexes as numbers.
std::string ReadablePrinter::StoreIndex(int32_t section, int32_t index) const {
  if (MediaKind(section) && index >= 0 && index < media_.Count(section)) return MediaName(section, index);
  return std::to_string(index);
}

// The children of a num or list_size item as a literal, when they are plain digit items.
bool ReadablePrinter::DigitLiteral(int32_t tree, int32_t i, std::string& literal) const {
  literal.clear();
  for (int32_t child : children_[tree][i]) {
    const ProgramItem& digit = image_.trees[tree][child];
    char c = LiteralChar(digit.elementCode);
    // A digit item that carries children, data, a name, an icon or other flags would lose them in
    // a literal, so it forces the long form. Plain children with codes 18, 27, 22 give 1.5.
    if (!c || !children_[tree][child].empty() || digit.referenceSection != 0 || digit.dataSection != -1 ||
        digit.dataIndex != -1 || digit.iconIndex != -1 || digit.name != -1 ||
        (digit.flags & ~(ItemHasChildren | ItemHasNextSibling)))
      return false;
    literal += c;
  }
  return IsNumberLiteral(literal);
}

std::string ReadablePrinter::RealValue(const ProgramItem& item) const {
  // Does no range check; both callers test dataIndex against the size of `reals` first.
  return FormatRealBits(image_.reals[item.dataIndex]);
}

// Tries the target's own name, then a two-part path through an ancestor, and finally the tree and
// index, such as $l:12. The index form needs no lookup, so it also serves targets that are out of
// range.
std::string ReadablePrinter::ReferenceToken(int32_t i, int32_t definition) const {
  const ProgramItem& item = image_.trees[TreeProgram][i];
  ItemRef target = {item.referenceSection == SectionGlobal ? TreeGlobal : TreeLocal, item.referencedIndex};
  std::string fallback = (target.tree == TreeGlobal ? "$g:" : "$l:") + std::to_string(target.index);
  if (item.referenceSection != SectionGlobal && item.referenceSection != SectionLocal) return fallback;
  const std::vector<ProgramItem>& items = image_.trees[target.tree];
  if (target.index < 0 || target.index >= static_cast<int32_t>(items.size())) return fallback;
  std::vector<NameScope> scopes = ReferenceScopes(image_, shapes_, i, definition);
  // A name is used only if looking it up from this command's scopes lands on the very same item;
  // one that is hidden or ambiguous there falls through to a longer form.
  auto resolvesTo = [&](const std::vector<std::string>& path) {
    ItemRef found;
    return ResolveItemPath(image_, shapes_, scopes, path, found) == NameLookup::Found && found.tree == target.tree &&
           found.index == target.index;
  };
  std::string name = ItemName(image_, items[target.index]);
  if (items[target.index].name >= 0 && resolvesTo({name})) {
    if (IsPlainName(name)) return "$" + name;
    return std::string("$").append(QuoteText(name, image_.texts[0].codePage));
  }
  const ElementInfo* element = FindElementByCode(items[target.index].elementCode);
  // A target without a plain name can still be the last part of a path under its element's name.
  // If the element is unknown too, `last` stays empty and the loop is skipped.
  std::string last = items[target.index].name >= 0 && IsPlainName(name) ? name : element ? element->name : "";
  for (int32_t a = shapes_[target.tree].parent[target.index]; a >= 0 && !last.empty(); a = shapes_[target.tree].parent[a]) {
    std::string outer = ItemName(image_, items[a]);
    // Unnamed ancestors are passed over. The nearest one with a plain name is the only one tried,
    // and if that path does not resolve the index form is used.
    if (items[a].name < 0 || !IsPlainName(outer)) continue;
    if (resolvesTo({outer, last})) return "$" + outer + "." + last;
    break;
  }
  return fallback;
}

// `definition` is the local item of the enclosing function, which commands need to resolve
// references; declarations have no use for it.
void ReadablePrinter::PrintChildren(int32_t tree, int32_t i, int indent, int32_t definition) {
  for (int32_t child : children_[tree][i]) {
    if (tree == TreeProgram) PrintCommand(child, indent, definition);
    else if (tree == TreeGlobal) PrintGlobal(child, indent);
    else PrintDeclaration(tree, child, indent);
  }
}

void ReadablePrinter::PrintGlobal(int32_t i, int indent) {
  const ProgramItem& item = image_.trees[TreeGlobal][i];
  const int32_t localCount = static_cast<int32_t>(image_.trees[TreeLocal].size());
  // Without a valid link into the local tree the item is printed as an ordinary declaration, which
  // also keeps the index below in range.
  if (item.elementCode != CodeFunction || item.dataSection != SectionLocal || item.dataIndex < 0 ||
      item.dataIndex >= localCount) {
    PrintDeclaration(TreeGlobal, i, indent);
    return;
  }
  out_ += std::string(indent, ' ') + "function";
  if (item.name >= 0) out_.append(" ").append(NameToken(item.name));
  out_ += Attributes(item) + "\n";
  const int32_t definition = item.dataIndex;
  // The definition item gets no line of its own; its children appear directly under the function.
  PrintChildren(TreeLocal, definition, indent + 2, -1);
  const ProgramItem& def = image_.trees[TreeLocal][definition];
  // The definition's data link names the root of the command tree. An empty body prints no .body
  // line.
  if (def.dataSection == SectionProgram && def.dataIndex >= 0 &&
      def.dataIndex < static_cast<int32_t>(image_.trees[TreeProgram].size()) &&
      !children_[TreeProgram][def.dataIndex].empty()) {
    out_ += std::string(indent + 2, ' ') + ".body\n";
    PrintChildren(TreeProgram, def.dataIndex, indent + 4, definition);
  }
}

void ReadablePrinter::PrintDeclaration(int32_t tree, int32_t i, int indent) {
  const ProgramItem& item = image_.trees[tree][i];
  std::string line = std::string(indent, ' ') + ElementToken(item.elementCode);
  const int32_t section = VariableDataSection(item.elementCode);
  const bool positional = item.elementCode == CodeListSize || item.elementCode == CodeListIndex ||
                          item.elementCode == CodeListAuto;
  // Tracks whether the line already expresses the item's data link. It starts true when there is
  // no link, and each short form below sets it; otherwise the link is written out as
  // data=section:index.
  bool dataShown = item.dataSection == -1 && item.dataIndex == -1;
  bool childrenShown = false;
  if (positional) {
    std::string literal;
    // The size's digit children move onto the line itself, so they must not be printed again below
    // it.
    if (item.elementCode == CodeListSize && !children_[tree][i].empty() && DigitLiteral(tree, i, literal)) {
      line += " " + literal;
      childrenShown = true;
    } else if (item.elementCode != CodeListSize && item.dataSection == SectionReal && item.dataIndex >= 0 &&
               item.dataIndex < static_cast<int32_t>(image_.reals.size())) {
      line += " " + RealValue(item);
      dataShown = true;
    }
    if (item.name >= 0) line += " name=" + TextLiteral(item.name);
  } else {
    if (item.name >= 0) line.append(" ").append(NameToken(item.name));
    if (item.dataSection == section && item.dataIndex >= 0) {
      // An index past the end of its section matches none of these branches and ends up in data=,
      // so nothing is read out of range.
      if (section == SectionReal && item.dataIndex < static_cast<int32_t>(image_.reals.size())) {
        line += " = " + RealValue(item);
        dataShown = true;
      } else if (section == SectionBool && item.dataIndex < static_cast<int32_t>(image_.bools.size()) &&
                 image_.bools[item.dataIndex] <= 1) {
        // Only the bytes 0 and 1 have a word; a value such as 2 stays visible through data=.
        line += image_.bools[item.dataIndex] ? " = true" : " = false";
        dataShown = true;
      } else if (section == SectionText && !image_.texts.empty() &&
                 item.dataIndex < static_cast<int32_t>(image_.texts[0].strings.size())) {
        line += " = " + TextLiteral(item.dataIndex);
        dataShown = true;
      } else if (section != SectionReal && section != SectionBool && section != SectionText) {
        // Index 0 is the unwritten default here, so a line with neither a value nor data= can
        // stand for index 0 as well as for no link at all.
        if (item.dataIndex != 0) line += " = " + StoreIndex(section, item.dataIndex);
        dataShown = true;
      }
    }
  }
  if (!dataShown) line += " data=" + std::to_string(item.dataSection) + ":" + std::to_string(item.dataIndex);
  out_ += line + Attributes(item) + "\n";
  if (!childrenShown) PrintChildren(tree, i, indent + 2, -1);
}

// The first matching case decides the token, and a reference comes before everything else,
// whatever its element code is. Parts that the chosen token does not cover are added as attributes
// afterwards.
void ReadablePrinter::PrintCommand(int32_t i, int indent, int32_t definition) {
  const ProgramItem& item = image_.trees[TreeProgram][i];
  std::string line = std::string(indent, ' ');
  bool nameShown = item.name < 0;
  bool childrenShown = false;
  std::string literal;
  if (item.referenceSection != 0) {
    line += ReferenceToken(i, definition);
  } else if (item.elementCode == CodeTextConst && item.name >= 0) {
    line += TextLiteral(item.name);
    nameShown = true;
  } else if (item.elementCode == CodeNum && item.name < 0 && !children_[TreeProgram][i].empty() &&
             DigitLiteral(TreeProgram, i, literal)) {
    // A literal that is also the name of an element gets the word num in front, to tell the number
    // from that element.
    line += FindElementByName(literal.data(), literal.size()) ? "num " + literal : literal;
    childrenShown = true;
  } else if (item.elementCode == CodeComment && item.name >= 0) {
    line += "comment " + TextLiteral(item.name);
    nameShown = true;
  } else {
    line += ElementToken(item.elementCode);
  }
  if (!nameShown) line += " name=" + TextLiteral(item.name);
  if (item.dataSection != -1 || item.dataIndex != -1)
    line += " data=" + std::to_string(item.dataSection) + ":" + std::to_string(item.dataIndex);
  out_ += line + Attributes(item) + "\n";
  // Skipped for a number literal, whose children are already spelled out in the token.
  if (!childrenShown) PrintChildren(TreeProgram, i, indent + 2, definition);
}

std::string ReadablePrinter::Print() {
  out_ = "# Kalvo program\n.languages";
  for (const TextLanguageBlock& block : image_.texts) {
    // Languages are listed in block order, so the first one listed is the one whose texts appear
    // untagged. One without a known name is given as id:codepage, such as 7:1252.
    const LanguageName* known = FindLanguageOf(block.languageId, block.codePage);
    out_.append(" ").append(known ? std::string(known->name)
                                  : std::to_string(block.languageId) + ":" + std::to_string(block.codePage));
  }
  out_ += "\n";
  if (image_.scrambled) out_ += ".scramble\n";
  out_ += "\n";
  const std::string media = PrintMediaSource(media_);
  if (!media.empty()) out_ += media + "\n";
  // Only global roots are walked. Local and program items that no function links to do not show up
  // in the text.
  for (int32_t i : roots_[TreeGlobal]) PrintGlobal(i, 0);
  return out_;
}

}  // namespace

bool PrintReadable(const ProgramImage& image, std::string& text) {
  // If one of these sections is raw, its typed list is empty and the text would silently lack its
  // contents. Sections that are raw by nature are not tested here.
  for (int32_t k : {SectionImport, SectionGlobal, SectionLocal, SectionProgram, SectionReal, SectionText, SectionBool})
    if (image.sections[k].raw) return false;
  // The printer reads `texts[0]` for names and their code page, in places without a check, so at
  // least one language block is required.
  if (image.texts.empty()) return false;
  MediaConstants media;
  if (!ReadMediaSections(image, media)) return false;
  text = ReadablePrinter(image, std::move(media)).Print();
  return true;
}
