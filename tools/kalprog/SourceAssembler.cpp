/*
 * Turns source text into a ProgramImage, either through AssembleExplicit when the first line
 * starts with .explicit or through the Assembler class here. Assembler::Run first settles the
 * languages, then the media, then builds a tree of Nodes for the declarations and for each
 * function's definition and body. Those trees are flattened into the GLOBAL, LOCAL and PROGRAM
 * item lists, after which names, constants and imports get their indexes. References are resolved
 * last, because the lookup works on the finished image. The steps share the member vectors, so
 * their order matters, and the first failure recorded is the one reported.
 */
#include "tools/kalprog/SourceAssembler.h"

#include <cstring>
#include <filesystem>
#include <map>

#include "runtime/ElementCodes.h"
#include "runtime/ElementTable.h"
#include "runtime/PaletteColours.h"
#include "tools/kalprog/ExplicitSource.h"
#include "tools/kalprog/ItemScope.h"
#include "tools/kalprog/LanguageNames.h"
#include "tools/kalprog/MediaSource.h"
#include "tools/kalprog/SourceText.h"
#include "tools/kalprog/SourceValues.h"

namespace {

// One string per language block, bytes in the block's code page.
struct TextValue {
  // Runs parallel to Assembler::blocks_: entry 0 is the first language, and a language that was
  // not given keeps an empty string. The text sections are filled by this index, so a text in use
  // needs one entry for each block.
  std::vector<std::string> perBlock;
};

// Tells Run what an item's data fields point at. Definition marks the GLOBAL item of a function,
// which points at its LOCAL definition; Body marks that definition, which points at its PROGRAM
// body. Explicit takes section and index as the source or the defaults gave them.
enum class DataKind { None, Real, Text, Logic, Explicit, Definition, Body };

// One item of the source before it has a position in a tree. Children are held by value, so moving
// or growing a vector of Nodes changes addresses; that must be over before Flatten stores pointers
// to them.
struct Node {
  int line = 0;
  int32_t code = 0;
  // Set only when the code is in the element table. Run dereferences the table entry to get the
  // import name, so a wrong true here would be a null access.
  bool knownElement = false;
  int32_t flagBits = 0;  // flags beyond the two structure bits
  int32_t icon = -1;
  bool named = false;
  TextValue name;
  int32_t nameOfFunction = -1;  // definitions and bodies carry their function's name
  DataKind data = DataKind::None;
  uint64_t real = 0;
  TextValue text;
  uint8_t logic = 0;
  int32_t dataSection = -1;
  int32_t dataIndex = -1;
  // Index into functions_, not an item index; Run translates it once the trees are flat.
  int32_t function = -1;
  // A reference gets no import, and its code stays 0 until ResolveReferences copies the target's
  // code.
  bool isRef = false;
  std::vector<std::string> refPath;
  // When its tree is zero or more it names the target directly and refPath stays empty; otherwise
  // refPath is looked up.
  ItemRef explicitRef;  // $g:N or $l:N
  std::vector<Node> children;
};

// The two parts of a function that live outside GLOBAL. The item that declares it sits in globals_
// and is tied to this record by its index in functions_.
struct FunctionSource {
  Node definition;
  Node body;
  // Filled when Run reaches the GLOBAL item, and read later for the definition and the body, so
  // that all three share one name entry.
  int32_t nameIndex = -1;
  int32_t definitionIndex = -1;
  int32_t bodyIndex = -1;
};

// Serves one Run: the member vectors only grow and are not reset, so a second source needs a new
// object.
class Assembler {
 public:
  // `folder`: where relative file names of the source start.
  Assembler(bool scramble, const std::string& folder) : scramble_(scramble), media_(folder) {}

  bool Run(const std::vector<SourceLine>& lines, ProgramImage& image);
  int errorLine = 0;
  std::string error;

 private:
  // Always returns false so that callers can return it directly. Later messages are dropped, which
  // keeps the innermost cause when callers up the chain fail too.
  bool Fail(int line, const std::string& message) {
    if (error.empty()) {
      errorLine = line;
      error = message;
    }
    return false;
  }

  bool ReadDirective(const SourceLine& line);
  bool ReadMedia(const std::vector<SourceLine>& lines);
  bool ReadStoreIndex(const SourceLine& line, const std::string& word, int32_t section, int32_t& index);
  bool ReadLanguages(const SourceLine& line);
  int32_t LanguageBlockOfTag(const std::string& tag, int line);
  // How the first token of a text may be written besides "text" and tag:"text".
  enum class FirstText { Quoted, PlainWord, NameAttribute };
  bool ReadTextValue(const SourceLine& line, size_t& pos, TextValue& value, FirstText first = FirstText::Quoted);
  bool ReadAttribute(const SourceLine& line, size_t& pos, Node& node);
  bool ReadElement(const SourceLine& line, const SourceToken& token, Node& node);
  bool MakeNumberLiteral(const SourceLine& line, const std::string& word, Node& num);

  bool BuildGlobal(const SourceLine& line, Node& node);
  bool BuildFunction(const SourceLine& line, Node& node);
  bool BuildDeclaration(const SourceLine& line, Node& node, bool inGlobal);
  bool ReadDeclarationValue(const SourceLine& line, size_t& pos, Node& node);
  bool BuildCommandLine(const SourceLine& line, Node& node);
  bool BuildCommand(const SourceLine& line, size_t& pos, Node& node, bool takeArguments);

  void Flatten(std::vector<Node*> siblings, std::vector<ProgramItem>& items, std::vector<Node*>& nodes);
  int32_t AddText(const TextValue& value);
  int32_t ImportIndex(const char* name);
  bool ResolveReferences(ProgramImage& image);

  bool scramble_;
  MediaSource media_;
  // Must hold its final set before any text is read, because each TextValue is sized from it.
  std::vector<TextLanguageBlock> blocks_;
  // Complete before flattening; growing it afterwards would leave the pointers in nodes_ and
  // itemIndex_ dangling. The same holds for functions_.
  std::vector<Node> globals_;
  std::vector<FunctionSource> functions_;
  // One list for all languages: an index here is the string's index in every language block of the
  // image.
  std::vector<TextValue> texts_;
  std::map<std::string, int32_t> importIndex_;
  std::vector<std::string> imports_;
  // Parallel to image.trees: entry i of a tree's list is the source of item i, which lets the
  // later passes go back from an item to its line and its data.
  std::vector<Node*> nodes_[TreeCount];
  std::map<const Node*, int32_t> itemIndex_;  // position of each node in its tree
};

// Appends the blocks in the order they are written, and the first becomes the target of untagged
// texts. A non-empty blocks_ can stand for "given twice" because Run adds its default only after
// this has had its chance.
bool Assembler::ReadLanguages(const SourceLine& line) {
  if (!blocks_.empty()) return Fail(line.number, ".languages given twice");
  for (size_t i = 1; i < line.tokens.size(); i++) {
    const SourceToken& token = line.tokens[i];
    if (token.kind != SourceToken::Word) return Fail(line.number, "language name or ID:CODEPAGE expected");
    TextLanguageBlock block;
    if (const LanguageName* known = FindLanguageName(token.word)) {
      block.languageId = known->languageId;
      block.codePage = known->codePage;
    } else {
      // The word splits at its first colon, so 9:1252 gives language 9 with code page 1252.
      size_t colon = token.word.find(':');
      int64_t id = 0;
      int64_t codePage = 0;
      if (colon == std::string::npos || !ParseInteger(token.word.substr(0, colon), id) ||
          !ParseInteger(token.word.substr(colon + 1), codePage))
        return Fail(line.number, "unknown language '" + token.word + "' (names: en cs sk pl de, or ID:CODEPAGE)");
      block.languageId = static_cast<int32_t>(id);
      block.codePage = static_cast<int32_t>(codePage);
    }
    blocks_.push_back(block);
  }
  if (blocks_.empty()) return Fail(line.number, ".languages needs at least one language");
  return true;
}

// Handles the top-level dot lines that Run has not dealt with in an earlier pass. A directive with
// indented lines below it is refused before its name is looked at.
bool Assembler::ReadDirective(const SourceLine& line) {
  const std::string& word = line.tokens[0].word;
  if (!line.children.empty()) return Fail(line.children[0].number, "nothing belongs under " + word);
  if (word == ".languages") return ReadLanguages(line);
  if (word == ".scramble") {
    if (line.tokens.size() != 1) return Fail(line.number, ".scramble takes nothing");
    // Can only switch scrambling on; a source without the directive leaves the caller's choice as
    // it was.
    scramble_ = true;
    return true;
  }
  // AssembleSource looks for .explicit on the first line before an Assembler exists, so meeting it
  // here means it came later.
  if (word == ".explicit") return Fail(line.number, ".explicit must be the first line");
  return Fail(line.number, "unknown directive " + word);
}

// Icons first, so that map cells and variables may name the media of any line.
bool Assembler::ReadMedia(const std::vector<SourceLine>& lines) {
  // Two passes over all the lines: the first takes only .icon lines, the second only the other
  // media directives. Everything else is skipped and left to Run.
  for (bool icons : {true, false}) {
    for (const SourceLine& line : lines) {
      const SourceToken& first = line.tokens[0];
      if (first.kind != SourceToken::Word || !MediaSource::IsMediaDirective(first.word) ||
          (first.word == ".icon") != icons)
        continue;
      if (!media_.Read(line)) return Fail(media_.errorLine, media_.error);
    }
  }
  return true;
}

// A store index of a section: a number, or the name of a media entry.
bool Assembler::ReadStoreIndex(const SourceLine& line, const std::string& word, int32_t section, int32_t& index) {
  // The number is tried first, so a media entry whose name reads as an integer in range cannot be
  // reached by that name here. A number outside 32 bits falls through to the name lookup.
  int64_t number = 0;
  if (ParseInteger(word, number) && number >= INT32_MIN && number <= INT32_MAX) {
    index = static_cast<int32_t>(number);
    return true;
  }
  if (const char* kind = MediaKind(section)) {
    index = media_.Find(section, word);
    if (index >= 0) return true;
    // A word that could have been a name gets the message about the missing entry; anything else
    // gets the general one below.
    if (IsPlainName(word)) return Fail(line.number, std::string("no ") + kind + " named '" + word + "'");
  }
  return Fail(line.number, "store index expected, not '" + word + "'");
}

// Returns the block's index, or -1 with the error already recorded. A known name must match both
// language and code page, while a numeric tag matches the language alone. With blocks 9:1252 and
// 9:1250, the tag 9 therefore fits two blocks and is refused.
int32_t Assembler::LanguageBlockOfTag(const std::string& tag, int line) {
  const LanguageName* known = FindLanguageName(tag);
  int64_t id = 0;
  bool numeric = ParseInteger(tag, id);
  int32_t found = -1;
  for (size_t b = 0; b < blocks_.size(); b++) {
    bool match = known ? blocks_[b].languageId == known->languageId && blocks_[b].codePage == known->codePage
                       : numeric && blocks_[b].languageId == id;
    if (!match) continue;
    if (found >= 0) {
      Fail(line, "language '" + tag + "' has more than one block");
      return -1;
    }
    found = static_cast<int32_t>(b);
  }
  if (found < 0) Fail(line, "no language block '" + tag + "' in .languages");
  return found;
}

// A text: "first language" and/or tag:"text" for the others, e.g. "Hello" cs:"Ahoj".
bool Assembler::ReadTextValue(const SourceLine& line, size_t& pos, TextValue& value, FirstText first) {
  // On return pos stands at the first token that is not part of the text. Running into such a
  // token is no error as long as one text was read.
  value.perBlock.assign(blocks_.size(), std::string());
  std::vector<bool> given(blocks_.size(), false);
  bool any = false;
  // The bare word goes to the first language as it stands, without EncodeUnits. BuildDeclaration
  // lets a word get this far only when IsPlainName accepts it.
  if (first == FirstText::PlainWord && pos < line.tokens.size() && line.tokens[pos].kind == SourceToken::Word) {
    value.perBlock[0] = line.tokens[pos++].word;
    given[0] = any = true;
  }
  while (pos < line.tokens.size()) {
    const SourceToken& token = line.tokens[pos];
    if (token.kind != SourceToken::String) break;
    int32_t block = 0;
    // Only the first token may carry name=, and it fills block 0. The tokens after it follow the
    // ordinary rules, so further languages need their tags.
    if (!any && first == FirstText::NameAttribute) {
      if (token.word != "name=") break;
    } else if (!token.word.empty()) {
      // A prefix without a closing colon, such as name=, starts something else and is left for the
      // caller.
      if (token.word.back() != ':') break;
      if (token.word.size() == 1) return Fail(line.number, "language tag expected before ':'");
      block = LanguageBlockOfTag(token.word.substr(0, token.word.size() - 1), line.number);
      if (block < 0) return false;
    } else if (any) {
      // An untagged string counts only as the first token of a text. After any other text it ends
      // the value, so "Hello" cs:"Ahoj" "x" stops before "x".
      break;
    }
    // Catches a repeated tag, and also a tag that names the first language after an untagged text
    // has filled it.
    if (given[block]) return Fail(line.number, "text given twice for one language");
    given[block] = true;
    std::string message;
    if (!EncodeUnits(token.units, blocks_[block].codePage, value.perBlock[block], message))
      return Fail(line.number, message);
    any = true;
    pos++;
  }
  if (!any) return Fail(line.number, "text in quotes expected");
  return true;
}

// False has two meanings. With error still empty the token is not an attribute and pos has not
// moved, so the caller may try another reading; with error set the line has failed. Callers have
// to check error before going on.
bool Assembler::ReadAttribute(const SourceLine& line, size_t& pos, Node& node) {
  const SourceToken& token = line.tokens[pos];
  if (token.kind == SourceToken::String && token.word == "name=") {
    if (!ReadTextValue(line, pos, node.name, FirstText::NameAttribute)) return false;
    node.named = true;
    return true;
  }
  if (token.kind != SourceToken::Word) return false;
  size_t equals = token.word.find('=');
  // A lone "=" has its sign at position 0 and is turned down here, which lets BuildDeclaration see
  // it as the start of a value.
  if (equals == std::string::npos || equals == 0) return false;
  std::string key = token.word.substr(0, equals);
  std::string value = token.word.substr(equals + 1);
  int64_t number = 0;
  // Here the name wins over the number, the other way round from ReadStoreIndex: an icon whose
  // name reads as an integer is found by name.
  if (key == "icon" && media_.Find(SectionPicture, value) >= 0) {
    node.icon = media_.Find(SectionPicture, value);
  } else if (key == "icon" || key == "flags") {
    // The range spans signed and unsigned 32-bit values, so both -1 and 4294967295 are accepted
    // and end up as the same bits.
    if (!ParseInteger(value, number) || number < INT32_MIN || number > UINT32_MAX)
      return Fail(line.number, key == "icon" ? "icon= needs an integer or an icon's name" : "flags= needs an integer");
    if (key == "icon") node.icon = static_cast<int32_t>(number);
    else node.flagBits = static_cast<int32_t>(static_cast<uint32_t>(number)) & ~(ItemHasChildren | ItemHasNextSibling);
  } else if (key == "data") {
    size_t colon = value.find(':');
    int32_t section = 0;
    if (colon == std::string::npos || !ParseSectionWord(value.substr(0, colon), section) ||
        !ParseInteger(value.substr(colon + 1), number))
      return Fail(line.number, "data= needs SECTION:INDEX");
    // Setting the kind here also keeps BuildDeclaration from giving the item its default data.
    node.data = DataKind::Explicit;
    node.dataSection = section;
    node.dataIndex = static_cast<int32_t>(number);
  } else {
    return false;
  }
  pos++;
  return true;
}

// Accepts a name from the element table or % followed by a code. A code outside the table is
// allowed, but knownElement stays false and Run then gives the item no import.
bool Assembler::ReadElement(const SourceLine& line, const SourceToken& token, Node& node) {
  node.line = line.number;
  if (token.kind != SourceToken::Word) return Fail(line.number, "element name expected");
  if (const ElementInfo* element = FindElementByName(token.word.data(), token.word.size())) {
    node.code = element->code;
    node.knownElement = true;
    return true;
  }
  int64_t code = 0;
  if (token.word.size() > 1 && token.word[0] == '%' && ParseInteger(token.word.substr(1), code) &&
      code >= INT32_MIN && code <= INT32_MAX) {
    node.code = static_cast<int32_t>(code);
    node.knownElement = FindElementByCode(node.code) != nullptr;
    return true;
  }
  return Fail(line.number, "unknown element '" + token.word + "'");
}

// Digit children of a num or list_size item: 0..9, "-", ".", "E".
bool Assembler::MakeNumberLiteral(const SourceLine& line, const std::string& word, Node& num) {
  // Appends one child per character, so -1.5 becomes the codes 10, 18, 27 and 22. The last case
  // takes whatever remains as a digit, so the check has to come before the loop.
  if (!IsNumberLiteral(word)) return Fail(line.number, "number literal expected, not '" + word + "'");
  for (char c : word) {
    Node digit;
    digit.line = line.number;
    digit.knownElement = true;
    digit.code = c == '-' ? 10 : c == '.' ? 27 : (c == 'E' || c == 'e') ? 28 : 17 + (c - '0');
    num.children.push_back(digit);
  }
  return true;
}

// Reads the value that suits node.code and moves pos past it. Code 51 is the only one that takes
// strings, so it is handled before the test that demands a word.
bool Assembler::ReadDeclarationValue(const SourceLine& line, size_t& pos, Node& node) {
  if (pos >= line.tokens.size()) return Fail(line.number, "value expected");
  const SourceToken& token = line.tokens[pos];
  int32_t section = VariableDataSection(node.code);
  if (node.code == 51) {
    node.data = DataKind::Text;
    return ReadTextValue(line, pos, node.text);
  }
  if (token.kind != SourceToken::Word) return Fail(line.number, "value expected");
  pos++;
  if (node.code == 43 || node.code == CodeListIndex || node.code == CodeListAuto) {
    node.data = DataKind::Real;
    if (!ParseRealBits(token.word, node.real)) return Fail(line.number, "number expected, not '" + token.word + "'");
    return true;
  }
  if (node.code == 63) {
    if (token.word != "true" && token.word != "false") return Fail(line.number, "true or false expected");
    node.data = DataKind::Logic;
    node.logic = token.word == "true";
    return true;
  }
  // The size becomes digit children and not a data entry, so node.data stays None. The digits come
  // before any child lines, which BuildDeclaration appends later.
  if (node.code == CodeListSize) return MakeNumberLiteral(line, token.word, node);
  // The remaining variable kinds point into a section by index, written as a number or, for media,
  // as a name.
  if (section >= 0) {
    if (!ReadStoreIndex(line, token.word, section, node.dataIndex)) return false;
    node.data = DataKind::Explicit;
    node.dataSection = section;
    return true;
  }
  const ElementInfo* element = FindElementByCode(node.code);
  return Fail(line.number, std::string(element ? element->name : "this element") + " takes no value");
}

// A line of GLOBAL or LOCAL: ELEMENT [NAME [tag:"name"...]] [attributes] [= VALUE].
bool Assembler::BuildDeclaration(const SourceLine& line, Node& node, bool inGlobal) {
  if (!ReadElement(line, line.tokens[0], node)) return false;
  // These elements take their value without "=", so their first free token is read as the value
  // and not as a name.
  const bool positional = node.code == CodeListSize || node.code == CodeListIndex || node.code == CodeListAuto;
  bool valueGiven = false;
  size_t pos = 1;
  // The order of the tests decides how a token is read: attribute, then "=", then positional
  // value, then name. Testing the name earlier would swallow the value of a positional element.
  while (pos < line.tokens.size()) {
    if (ReadAttribute(line, pos, node)) continue;
    if (!error.empty()) return false;
    const SourceToken& token = line.tokens[pos];
    if (token.kind == SourceToken::Word && token.word == "=" && !valueGiven) {
      pos++;
      if (!ReadDeclarationValue(line, pos, node)) return false;
      valueGiven = true;
      continue;
    }
    if (positional && !valueGiven) {
      if (!ReadDeclarationValue(line, pos, node)) return false;
      valueGiven = true;
      continue;
    }
    // A name is taken once and only before the value.
    if (!node.named && !valueGiven &&
        ((token.kind == SourceToken::Word && IsPlainName(token.word)) ||
         (token.kind == SourceToken::String && token.word.empty()))) {
      if (!ReadTextValue(line, pos, node.name, FirstText::PlainWord)) return false;
      node.named = true;
      continue;
    }
    return Fail(line.number, "unexpected '" + (token.kind == SourceToken::Word ? token.word : std::string("\"...\"")) + "'");
  }
  // A variable without a value still gets data: a zero real, a false logic value, an empty text or
  // index 0 of its section. An item with data= already has its kind set and skips this.
  if (node.data == DataKind::None) {
    switch (node.code) {
      case 43:
      case CodeListIndex:
      case CodeListAuto: node.data = DataKind::Real; break;
      case 63: node.data = DataKind::Logic; break;
      case 51:
        node.data = DataKind::Text;
        // Run reads one string per block from each text, so even an empty one needs its full
        // length.
        node.text.perBlock.assign(blocks_.size(), std::string());
        break;
      default:
        if (VariableDataSection(node.code) >= 0) {
          node.data = DataKind::Explicit;
          node.dataSection = VariableDataSection(node.code);
          node.dataIndex = 0;
        }
        break;
    }
  }
  // Below a GLOBAL line the children go back through BuildGlobal, which lets functions stand
  // inside groups. Below a LOCAL line only plain declarations are built.
  for (const SourceLine& child : line.children) {
    Node built;
    if (child.tokens[0].kind == SourceToken::Word && child.tokens[0].word == ".body")
      return Fail(child.number, ".body belongs directly under a function");
    bool ok = inGlobal ? BuildGlobal(child, built) : BuildDeclaration(child, built, false);
    if (!ok) return false;
    node.children.push_back(std::move(built));
  }
  return true;
}

bool Assembler::BuildGlobal(const SourceLine& line, Node& node) {
  if (line.tokens[0].kind == SourceToken::Word && line.tokens[0].word == "function") return BuildFunction(line, node);
  return BuildDeclaration(line, node, true);
}

// function NAME: its definition's lines, then .body with the commands.
bool Assembler::BuildFunction(const SourceLine& line, Node& node) {
  // The copy without children lets BuildDeclaration read just the name and attributes. The
  // indented lines belong to the definition and the body, not to the GLOBAL item.
  SourceLine head = line;
  head.children.clear();
  if (!BuildDeclaration(head, node, true)) return false;
  if (node.data != DataKind::None) return Fail(line.number, "a function takes no data");
  // The slot number follows the order of appearance in the source, and the definitions in LOCAL
  // and the bodies in PROGRAM later keep that order.
  const int32_t f = static_cast<int32_t>(functions_.size());
  functions_.emplace_back();
  FunctionSource function;
  node.data = DataKind::Definition;
  node.function = f;
  // Both parts are function items like the GLOBAL one and take their name from it through
  // nameOfFunction, so the name is stored once.
  for (Node* part : {&function.definition, &function.body}) {
    part->line = line.number;
    part->code = CodeFunction;
    part->knownElement = true;
    part->nameOfFunction = f;
    part->function = f;
  }
  // Only the definition points onward, to the body; the body itself carries no data.
  function.definition.data = DataKind::Body;
  bool bodySeen = false;
  for (const SourceLine& child : line.children) {
    const SourceToken& first = child.tokens[0];
    if (first.kind == SourceToken::Word && first.word == ".body") {
      if (bodySeen) return Fail(child.number, "a function has one .body");
      if (child.tokens.size() != 1) return Fail(child.number, ".body takes nothing on its line");
      bodySeen = true;
      for (const SourceLine& command : child.children) {
        Node built;
        if (!BuildCommandLine(command, built)) return false;
        function.body.children.push_back(std::move(built));
      }
      continue;
    }
    if (bodySeen) return Fail(child.number, "the definition's lines come before .body");
    if (first.kind == SourceToken::Word && first.word == "function")
      return Fail(child.number, "functions are declared at the top level or in groups");
    Node built;
    if (!BuildDeclaration(child, built, false)) return false;
    function.definition.children.push_back(std::move(built));
  }
  functions_[f] = std::move(function);
  return true;
}

// Arguments written on the line become children first and indented lines are appended after them,
// so both forms end up in one list of children.
bool Assembler::BuildCommandLine(const SourceLine& line, Node& node) {
  size_t pos = 0;
  if (!BuildCommand(line, pos, node, true)) return false;
  // With takeArguments set, BuildCommand normally stops at the end of the line or at a closing
  // parenthesis, so a leftover token means one without a partner.
  if (pos < line.tokens.size()) return Fail(line.number, "unexpected ')'");
  for (const SourceLine& child : line.children) {
    Node built;
    if (!BuildCommandLine(child, built)) return false;
    node.children.push_back(std::move(built));
  }
  return true;
}

// A PROGRAM item: $reference, "text", number literal or element, then its attributes and, when
// `takeArguments`, its inline children: atoms or (parenthesised items).
bool Assembler::BuildCommand(const SourceLine& line, size_t& pos, Node& node, bool takeArguments) {
  // The caller must make sure that pos is within the line. On success pos stands behind the item.
  const SourceToken& head = line.tokens[pos];
  node.line = line.number;
  // The parentheses make no node of their own: the inner item is built into the same node and may
  // take arguments. Attributes after the closing one belong to the enclosing item.
  if (head.kind == SourceToken::Open) {
    pos++;
    if (pos >= line.tokens.size() || line.tokens[pos].kind == SourceToken::Close)
      return Fail(line.number, "item expected after '('");
    if (!BuildCommand(line, pos, node, true)) return false;
    if (pos >= line.tokens.size() || line.tokens[pos].kind != SourceToken::Close)
      return Fail(line.number, "')' expected");
    pos++;
    return true;
  }
  if (head.kind == SourceToken::Close) return Fail(line.number, "unexpected ')'");
  // A bare string is a text constant, and its text is kept in the item's name and not in its data.
  if (head.kind == SourceToken::String && head.word.empty()) {
    node.code = CodeTextConst;
    node.knownElement = true;
    node.named = true;
    if (!ReadTextValue(line, pos, node.name)) return false;
  } else if (head.kind == SourceToken::String && head.word == "$") {
    // The quoted form is one path part as a whole, so it can reach a name that contains dots. It
    // is encoded in the first language's code page.
    node.isRef = true;
    std::string name;
    std::string message;
    if (!EncodeUnits(head.units, blocks_[0].codePage, name, message)) return Fail(line.number, message);
    node.refPath = {name};
    pos++;
  } else if (head.kind == SourceToken::String) {
    return Fail(line.number, "unexpected '" + head.word + "' before a string");
  } else if (head.word.size() > 1 && head.word[0] == '$') {
    node.isRef = true;
    std::string path = head.word.substr(1);
    int64_t index = 0;
    // An index needs no lookup here; ResolveReferences checks its range once the trees exist.
    if ((path.rfind("g:", 0) == 0 || path.rfind("l:", 0) == 0) && ParseInteger(path.substr(2), index)) {
      node.explicitRef = {path[0] == 'g' ? TreeGlobal : TreeLocal, static_cast<int32_t>(index)};
    } else {
      // Splits at the dots, so $list.name gives the parts "list" and "name". Doubled, leading or
      // trailing dots leave an empty part and are refused.
      size_t start = 0;
      for (;;) {
        size_t dot = path.find('.', start);
        std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (part.empty()) return Fail(line.number, "malformed reference '" + head.word + "'");
        node.refPath.push_back(part);
        if (dot == std::string::npos) break;
        start = dot + 1;
      }
    }
    // An element name has priority; only a word that is not one can stand for a number by itself.
    pos++;
  } else if (!FindElementByName(head.word.data(), head.word.size()) && IsNumberLiteral(head.word)) {
    node.code = CodeNum;
    node.knownElement = true;
    if (!MakeNumberLiteral(line, head.word, node)) return false;
    pos++;
  } else {
    if (!ReadElement(line, head, node)) return false;
    pos++;
    // Writing num 12 gives the same item as 12 alone. Without a literal after it, the item can
    // still get its digits as ordinary children.
    if (node.code == CodeNum && pos < line.tokens.size() && line.tokens[pos].kind == SourceToken::Word &&
        IsNumberLiteral(line.tokens[pos].word)) {
      if (!MakeNumberLiteral(line, line.tokens[pos].word, node)) return false;
      pos++;
    }
    if (node.code == CodeComment && pos < line.tokens.size() && line.tokens[pos].kind == SourceToken::String &&
        line.tokens[pos].word.empty()) {
      node.named = true;
      if (!ReadTextValue(line, pos, node.name)) return false;
    }
  }
  if (!takeArguments) return true;  // an atom: attributes after it belong to the item it is an argument of
  // Attributes and children may be mixed, and an attribute applies to this item even when it
  // follows a child. Children are read as atoms, so in "a b c" both b and c belong to a; making c
  // a child of b takes (b c).
  while (pos < line.tokens.size() && line.tokens[pos].kind != SourceToken::Close) {
    if (ReadAttribute(line, pos, node)) continue;
    if (!error.empty()) return false;
    Node child;
    if (!BuildCommand(line, pos, child, false)) return false;
    node.children.push_back(std::move(child));
  }
  return true;
}

// Appends in preorder: an item, then its whole subtree, then its next sibling. The shape survives
// only in the two flags. A with child B followed by C gives A both flags at index 0, and B and C
// neither at 1 and 2.
void Assembler::Flatten(std::vector<Node*> siblings, std::vector<ProgramItem>& items, std::vector<Node*>& nodes) {
  for (size_t i = 0; i < siblings.size(); i++) {
    Node* node = siblings[i];
    ProgramItem item = {};
    item.flags = node->flagBits | (node->children.empty() ? 0 : ItemHasChildren) |
                 (i + 1 < siblings.size() ? ItemHasNextSibling : 0);
    // The -1 values mean "none"; Run and ResolveReferences fill in those that apply.
    item.referencedIndex = -1;
    item.dataSection = -1;
    item.dataIndex = -1;
    item.iconIndex = node->icon;
    item.name = -1;
    item.elementCode = node->code;
    // The node's address is the key, which is why the source vectors must not change from here on.
    itemIndex_[node] = static_cast<int32_t>(items.size());
    items.push_back(item);
    nodes.push_back(node);
    std::vector<Node*> children;
    for (Node& child : node->children) children.push_back(&child);
    Flatten(children, items, nodes);
  }
}

// Equal texts are not merged: each call adds an entry and returns its index.
int32_t Assembler::AddText(const TextValue& value) {
  texts_.push_back(value);
  return static_cast<int32_t>(texts_.size() - 1);
}

// Each element name is listed once, in the order of first use, and later uses get the same index.
int32_t Assembler::ImportIndex(const char* name) {
  auto found = importIndex_.find(name);
  if (found != importIndex_.end()) return found->second;
  int32_t index = static_cast<int32_t>(imports_.size());
  imports_.push_back(name);
  importIndex_[name] = index;
  return index;
}

// Needs the flat trees as well as the names and texts in the image, so Run calls it after filling
// them. Only PROGRAM is searched, since only command lines can create references.
bool Assembler::ResolveReferences(ProgramImage& image) {
  TreeShape shapes[TreeCount];
  for (int32_t t = 0; t < TreeCount; t++) shapes[t] = ComputeTreeShape(image.trees[t]);
  const std::vector<int32_t> definitions = BodyDefinitions(image, shapes[TreeLocal]);
  std::vector<ProgramItem>& program = image.trees[TreeProgram];
  for (int32_t i = 0; i < static_cast<int32_t>(program.size()); i++) {
    const Node* node = nodes_[TreeProgram][i];
    if (!node->isRef) continue;
    ItemRef target = node->explicitRef;
    if (target.tree >= 0) {
      if (target.index < 0 || target.index >= static_cast<int32_t>(image.trees[target.tree].size()))
        return Fail(node->line, "no item " + std::to_string(target.index) + " in " +
                                    (target.tree == TreeGlobal ? "GLOBAL" : "LOCAL"));
    } else {
      // Climbs to the top-level item, which is the function's body. Its definition decides which
      // local names are in scope for the reference.
      int32_t root = i;
      while (shapes[TreeProgram].parent[root] >= 0) root = shapes[TreeProgram].parent[root];
      std::vector<NameScope> scopes = ReferenceScopes(image, shapes, i, definitions[root]);
      std::string path;
      for (const std::string& part : node->refPath) path += (path.empty() ? "" : ".") + part;
      switch (ResolveItemPath(image, shapes, scopes, node->refPath, target)) {
        case NameLookup::Found: break;
        case NameLookup::NotFound: return Fail(node->line, "no variable or function named '" + path + "'");
        case NameLookup::Ambiguous:
          return Fail(node->line, "'" + path + "' names more than one item; write a path such as $list.name");
      }
    }
    program[i].referenceSection = TreeSection(target.tree);
    program[i].referencedIndex = target.index;
    // A reference takes on the element code of its target, replacing the 0 that Flatten copied
    // from the node.
    program[i].elementCode = image.trees[target.tree][target.index].elementCode;
  }
  return true;
}

bool Assembler::Run(const std::vector<SourceLine>& lines, ProgramImage& image) {
  // Languages are read ahead of everything else, so .languages may stand on any top-level line and
  // still govern the texts before it.
  for (const SourceLine& line : lines)
    if (line.tokens[0].kind == SourceToken::Word && line.tokens[0].word == ".languages" && !ReadLanguages(line))
      return false;
  if (blocks_.empty()) blocks_.push_back({9, 1252, {}});  // English
  if (!ReadMedia(lines)) return false;
  for (const SourceLine& line : lines) {
    const SourceToken& first = line.tokens[0];
    if (first.kind == SourceToken::Word && !first.word.empty() && first.word[0] == '.') {
      // These were handled in the passes above; sending .languages through ReadDirective again
      // would fail as given twice.
      bool readBefore = first.word == ".languages" || MediaSource::IsMediaDirective(first.word);
      if (!readBefore && !ReadDirective(line)) return false;
      continue;
    }
    Node node;
    if (!BuildGlobal(line, node)) return false;
    globals_.push_back(std::move(node));
  }

  image = MakeEmptyImage();
  image.scrambled = scramble_;
  std::vector<Node*> top;
  for (Node& node : globals_) top.push_back(&node);
  // From here on globals_ and functions_ must stay as they are, because nodes_ and itemIndex_
  // point into them.
  Flatten(top, image.trees[TreeGlobal], nodes_[TreeGlobal]);
  top.clear();
  for (FunctionSource& function : functions_) top.push_back(&function.definition);
  Flatten(top, image.trees[TreeLocal], nodes_[TreeLocal]);
  top.clear();
  for (FunctionSource& function : functions_) top.push_back(&function.body);
  Flatten(top, image.trees[TreeProgram], nodes_[TreeProgram]);
  // Has to be done before the next loop: the GLOBAL items need the positions of definitions in
  // LOCAL, and the definitions need those of the bodies in PROGRAM.
  for (FunctionSource& function : functions_) {
    function.definitionIndex = itemIndex_[&function.definition];
    function.bodyIndex = itemIndex_[&function.body];
  }

  // Constants, names and imports in tree order: GLOBAL, LOCAL, PROGRAM, each in preorder.
  for (int32_t t = 0; t < TreeCount; t++) {
    for (size_t i = 0; i < nodes_[t].size(); i++) {
      const Node* node = nodes_[t][i];
      ProgramItem& item = image.trees[t][i];
      if (!node->isRef && node->knownElement) item.referencedIndex = ImportIndex(FindElementByCode(node->code)->name);
      // This works because GLOBAL comes first: its function item has stored nameIndex before the
      // definition and the body ask for it. An unnamed function passes on -1.
      if (node->nameOfFunction >= 0) item.name = functions_[node->nameOfFunction].nameIndex;
      else if (node->named) item.name = AddText(node->name);
      if (node->data == DataKind::Definition) functions_[node->function].nameIndex = item.name;
      switch (node->data) {
        case DataKind::None: break;
        case DataKind::Real:
          item.dataSection = SectionReal;
          // The size before the push is the index of the new entry.
          item.dataIndex = static_cast<int32_t>(image.reals.size());
          image.reals.push_back(node->real);
          break;
        case DataKind::Text:
          item.dataSection = SectionText;
          item.dataIndex = AddText(node->text);
          break;
        case DataKind::Logic:
          item.dataSection = SectionBool;
          item.dataIndex = static_cast<int32_t>(image.bools.size());
          image.bools.push_back(node->logic);
          break;
        case DataKind::Explicit:
          item.dataSection = node->dataSection;
          item.dataIndex = node->dataIndex;
          break;
        case DataKind::Definition:
          item.dataSection = SectionLocal;
          item.dataIndex = functions_[node->function].definitionIndex;
          break;
        case DataKind::Body:
          item.dataSection = SectionProgram;
          item.dataIndex = functions_[node->function].bodyIndex;
          break;
      }
    }
  }
  image.imports = imports_;
  for (TextLanguageBlock block : blocks_) {
    // image.texts grows by one per round, so its size is the number of the current block: 0 reads
    // each text's first language, 1 the second.
    for (const TextValue& text : texts_) block.strings.push_back(text.perBlock[image.texts.size()]);
    image.texts.push_back(std::move(block));
  }
  if (!ResolveReferences(image)) return false;

  PaletteRgb colours[PaletteColourCount];
  ComputePaletteColours(colours);
  SectionData& palette = image.sections[SectionPalette];
  // Four bytes per colour, in the order blue, green, red, zero.
  for (const PaletteRgb& colour : colours) palette.bytes.insert(palette.bytes.end(), {colour.blue, colour.green, colour.red, 0});
  palette.count = PaletteColourCount;
  media_.WriteSections(image);
  // Counts are taken last, from the finished contents; anything added to a section after this loop
  // would not be counted.
  for (int32_t k = 0; k < ProgramSectionCount; k++) image.sections[k].count = ContentCount(image, k);
  image.sections[SectionText].extra[TextLanguageCountWord] = static_cast<int32_t>(image.texts.size());
  return true;
}

}  // namespace

// The error text is written only on failure, in the form file:line: message. The image may already
// be filled in part by then, since references are resolved after it is built, so callers should
// use it only when this returns true.
bool AssembleSource(const std::string& text, const std::string& fileName, bool scramble, ProgramImage& image,
                    std::string& error) {
  std::vector<SourceLine> lines;
  int errorLine = 0;
  std::string message;
  bool ok = ParseSourceLines(text, lines, errorLine, message);
  if (ok && !lines.empty() && lines[0].tokens[0].kind == SourceToken::Word && lines[0].tokens[0].word == ".explicit") {
    ok = AssembleExplicit(lines, image, errorLine, message);
    // The parameter can add scrambling to an explicit source but does not remove it.
    if (ok && scramble) image.scrambled = true;
  } else if (ok) {
    // Relative media names start from the folder of the source file, not from the current
    // directory.
    Assembler assembler(scramble, std::filesystem::path(fileName).parent_path().string());
    ok = assembler.Run(lines, image);
    errorLine = assembler.errorLine;
    message = assembler.error;
  }
  if (!ok) error = fileName + ":" + std::to_string(errorLine) + ": " + message;
  return ok;
}
