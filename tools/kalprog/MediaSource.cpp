/*
 * Parses the media directives of the text form into MediaConstants and prints such constants back
 * as text. Read finds the section by the directive's word, records the name with the coming index,
 * appends an empty entry and lets the reader of that kind fill it. Map cells look up icon names
 * while they are read, so an icon must be declared before a map that names it. Errors go through
 * Fail, which keeps line and message; a failed Read leaves its name and partly filled entry
 * behind. PrintMediaSource writes pixels and data inline, never as file references.
 */
#include "tools/kalprog/MediaSource.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/kalprog/LittleEndian.h"
#include "tools/kalprog/SourceValues.h"
#include "tools/kalprog/SpriteFiles.h"
#include "tools/kalprog/WaveFiles.h"

namespace {

constexpr int32_t MaxPictureSide = 32768;
constexpr int64_t MaxMediaPixels = int64_t{1} << 26;  // of one picture or one sprite
// The text repeats the two limits above and has to change with them. A side of 32768 leaves at
// most 2048 for the other, as 32768 x 2048 = 67108864.
const std::string PictureLimits = "from 1 to 32768, at most 67108864 pixels";

// Sprite fields of whole numbers, their ranges as sprite files allow them.
struct SpriteField {
  const char* word;
  int32_t SpriteConstant::*field;
  int32_t low, high;
};
// ReadSpriteFields and PrintMediaSource both work from this table, so a row added here is parsed,
// range-checked and printed. The list of words in the message for unknown sprite lines is separate
// text.
constexpr SpriteField SpriteFields[] = {
    {"phases", &SpriteConstant::phases, 1, 2048},
    {"directions", &SpriteConstant::directions, 1, 1024},
    {"resting", &SpriteConstant::restingPhases, 1, 1024},
    {"width", &SpriteConstant::width, 1, MaxPictureSide},
    {"height", &SpriteConstant::height, 1, MaxPictureSide},
    {"delay", &SpriteConstant::phaseDelay, 0, 3600000},
    {"layer", &SpriteConstant::layer, INT32_MIN, INT32_MAX},
};
constexpr double MaxStepsPerTile = 1000000;

// A position past the last token gives false, so callers may test a word before they have checked
// the number of tokens.
bool IsWord(const SourceLine& line, size_t at, const char* word) {
  return at < line.tokens.size() && line.tokens[at].kind == SourceToken::Word && line.tokens[at].word == word;
}

// A path is a string token whose word is empty; its text is taken from the token's units.
bool IsPath(const SourceToken& token) { return token.kind == SourceToken::String && token.word.empty(); }

// The 64-bit step catches numbers that do not fit 32 bits; value is left alone on failure.
bool ReadInt32(const std::string& word, int32_t& value) {
  int64_t number = 0;
  if (!ParseInteger(word, number) || number < INT32_MIN || number > INT32_MAX) return false;
  value = static_cast<int32_t>(number);
  return true;
}

// The value may already be overwritten when the range test fails, so it counts only after a true
// result.
bool ReadInRange(const SourceToken& token, int64_t low, int64_t high, int64_t& value) {
  return token.kind == SourceToken::Word && ParseInteger(token.word, value) && value >= low && value <= high;
}

// An empty file is read successfully and gives no bytes; refusing it is left to whoever interprets
// them.
bool ReadFileBytes(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

// A MIDI file starts with MThd directly or is wrapped in RIFF. There bytes 4 to 7 hold the size,
// so the form type is compared at offset 8.
bool IsMidiImage(const std::vector<uint8_t>& bytes) {
  return (bytes.size() >= 4 && std::memcmp(bytes.data(), "MThd", 4) == 0) ||
         (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
          std::memcmp(bytes.data() + 8, "RMID", 4) == 0);
}

// An empty range also counts as equal, while the printing code goes on to read element 0, so it
// needs at least one pixel.
template <class Pixels>
bool AllEqual(const Pixels& pixels) {
  return std::all_of(pixels.begin(), pixels.end(), [&](uint8_t p) { return p == pixels[0]; });
}

// Rows of bottom-up pixels as lines of hex digits, the top row first.
void AppendPixelRows(const uint8_t* pixels, int32_t width, int32_t height, const std::string& prefix,
                     std::string& out) {
  // Counting down turns the bottom-up store into text that reads from the top; ReadPixelRows turns
  // it back.
  for (int32_t r = height - 1; r >= 0; r--)
    out += prefix + HexBytes(pixels + static_cast<size_t>(r) * width, static_cast<size_t>(width)) + "\n";
}

// The frame sides a sprite gives, 0 when not given: " of W x H", " of width W", ...
std::string GivenSides(int32_t width, int32_t height) {
  if (width && height) return " of " + std::to_string(width) + " x " + std::to_string(height);
  if (width) return " of width " + std::to_string(width);
  return height ? " of height " + std::to_string(height) : std::string();
}

// An index outside the icon store is printed as a bare number, which ReadCell accepts unchanged,
// so it survives a round trip. A zero parameter is left out because ReadCell assumes it: icon 3
// with parameter 5 gives icon3:5, with parameter 0 just icon3.
std::string CellToken(const MapCell& cell, size_t iconCount) {
  std::string icon = cell.icon >= 0 && static_cast<size_t>(cell.icon) < iconCount
                         ? MediaName(SectionPicture, cell.icon)
                         : std::to_string(cell.icon);
  return cell.parameter == 0 ? icon : icon + ":" + std::to_string(cell.parameter);
}

}  // namespace

const char* MediaKind(int32_t section) {
  switch (section) {
    case SectionPicture: return "icon";
    case SectionMap: return "map";
    case SectionBackground: return "picture";
    case SectionSprite: return "sprite";
    case SectionSound: return "sound";
    case SectionMusic: return "music";
    default: return nullptr;
  }
}

// The section must be a media section, since MediaKind gives nullptr for others and that cannot be
// joined to a string.
std::string MediaName(int32_t section, int32_t index) { return MediaKind(section) + std::to_string(index); }

bool MediaSource::IsMediaDirective(const std::string& word) {
  // This relies on the six section numbers being consecutive from SectionPicture to SectionMusic,
  // as do the search in Read and the indexing of names_.
  for (int32_t k = SectionPicture; k <= SectionMusic; k++)
    if (word == std::string(".") + MediaKind(k)) return true;
  return false;
}

bool MediaSource::Fail(int line, const std::string& message) {
  errorLine = line;
  error = message;
  return false;
}

bool MediaSource::ReadName(const SourceLine& line, int32_t section) {
  const std::string kind = MediaKind(section);
  if (line.tokens.size() < 2 || line.tokens[1].kind != SourceToken::Word || !IsPlainName(line.tokens[1].word))
    return Fail(line.number, "name of the " + kind + " expected");
  // The current count is the index of the entry that Read appends next, so the name must be
  // recorded before the entry exists. Each section has its own names: an icon and a sound may
  // share one, two icons may not.
  if (!names_[section - SectionPicture].emplace(line.tokens[1].word, media_.Count(section)).second)
    return Fail(line.number, "two " + kind + (section == SectionMusic ? " entries" : "s") + " named '" +
                                 line.tokens[1].word + "'");
  return true;
}

// A file named by a quoted path; `name` is the path as written, for messages.
bool MediaSource::ReadFile(const SourceLine& line, const SourceToken& path, const char* kind,
                           std::vector<uint8_t>& bytes, std::string& name) {
  name = UnitsToUtf8(path.units);
  // A relative path is taken from folder_; an absolute one replaces the folder altogether, as the
  // path operator defines.
  const std::filesystem::path full = std::filesystem::path(folder_) / std::filesystem::path(name);
  if (!ReadFileBytes(full, bytes))
    return Fail(line.number, std::string("cannot read ") + kind + " file " + full.string());
  return true;
}

// `height` lines below `line` of `width` palette indexes in hex, the top row first, into
// bottom-up rows.
bool MediaSource::ReadPixelRows(const SourceLine& line, int32_t width, int32_t height, const std::string& what,
                                uint8_t* pixels) {
  if (line.children.size() != static_cast<size_t>(height))
    return Fail(line.number, what + " has " + std::to_string(height) + " rows of pixels, not " +
                                 std::to_string(line.children.size()));
  std::vector<uint8_t> row;
  for (int32_t r = 0; r < height; r++) {
    const SourceLine& text = line.children[r];
    // The first token is touched before the tokens are counted, so a line must have at least one.
    const std::string& hex = text.tokens[0].word;
    // The exact length makes each row decode to width bytes, which is what the copy below may
    // write. An icon row has 64 digits for its 32 pixels.
    if (text.tokens.size() != 1 || text.tokens[0].kind != SourceToken::Word ||
        hex.size() != 2 * static_cast<size_t>(width) || !text.children.empty())
      return Fail(text.number, "a row is " + std::to_string(width) + " palette indexes as " +
                                   std::to_string(2 * static_cast<int64_t>(width)) + " hex digits");
    row.clear();
    if (!ParseHexBytes(hex, row)) return Fail(text.number, "hex digits expected");
    // Text row r lands in stored row height - 1 - r: of 32 rows, the first goes to row 31 and the
    // last to row 0.
    std::copy(row.begin(), row.end(), pixels + static_cast<size_t>(height - 1 - r) * width);
  }
  return true;
}

// The lines below `line`, each one word of hex digits, two per byte.
bool MediaSource::ReadHexData(const SourceLine& line, std::vector<uint8_t>& bytes) {
  // All lines add to the same vector, so the line breaks carry no meaning. Having no lines at all
  // is accepted and gives no data.
  for (const SourceLine& text : line.children)
    if (text.tokens.size() != 1 || text.tokens[0].kind != SourceToken::Word || !text.children.empty() ||
        !ParseHexBytes(text.tokens[0].word, bytes))
      return Fail(text.number, "a line of hex digits, two per byte, expected");
  return true;
}

bool MediaSource::ReadFill(const SourceLine& line, const SourceToken& value, uint8_t& index) {
  int64_t number = 0;
  if (!ReadInRange(value, 0, 255, number)) return Fail(line.number, "palette index 0 to 255 expected after fill");
  index = static_cast<uint8_t>(number);
  return true;
}

bool MediaSource::ReadIcon(const SourceLine& line, IconPixels& pixels) {
  // Two tokens, the directive and the name, select the form with 32 rows below the line. The forms
  // with a value have five tokens and no lines below.
  if (line.tokens.size() == 2) return ReadPixelRows(line, IconSide, IconSide, "an icon", pixels.data());
  if (!line.children.empty()) return Fail(line.children[0].number, "rows belong under an icon without a value");
  if (!IsWord(line, 2, "=") || line.tokens.size() != 5)
    return Fail(line.number, ".icon NAME = file \"PATH\" or = fill INDEX expected");
  const SourceToken& value = line.tokens[4];
  if (IsWord(line, 3, "fill")) {
    uint8_t index = 0;
    if (!ReadFill(line, value, index)) return false;
    pixels.fill(index);
    return true;
  }
  if (!IsWord(line, 3, "file") || !IsPath(value))
    return Fail(line.number, ".icon NAME = file \"PATH\" or = fill INDEX expected");
  std::vector<uint8_t> bytes;
  std::string name;
  std::string message;
  if (!ReadFile(line, value, "icon", bytes, name)) return false;
  // The decoder knows nothing of the file, so its message gets the path in front, as written in
  // the source.
  if (!DecodeIconFile(bytes, pixels, message)) return Fail(line.number, name + ": " + message);
  return true;
}

bool MediaSource::ReadCell(const SourceLine& line, const std::string& word, MapCell& cell) {
  // Without a colon the position is npos, so substr takes the whole word as the icon and the
  // parameter stays 0. The word grass:7 gives the icon named grass and parameter 7.
  const size_t colon = word.find(':');
  const std::string icon = word.substr(0, colon);
  cell.parameter = 0;
  if (colon != std::string::npos && !ReadInt32(word.substr(colon + 1), cell.parameter))
    return Fail(line.number, "cell parameter expected after ':' in '" + word + "'");
  // A number is tried before a name and is not compared with the icon store, so a cell can hold an
  // index that has no icon.
  if (ReadInt32(icon, cell.icon)) return true;
  cell.icon = Find(SectionPicture, icon);
  if (cell.icon < 0) return Fail(line.number, "no icon named '" + icon + "'");
  return true;
}

bool MediaSource::ReadMap(const SourceLine& line, MapConstant& map) {
  const size_t count = line.tokens.size();
  if (!IsWord(line, 2, "=") || (count != 5 && count != 7) || line.tokens[3].kind != SourceToken::Word ||
      line.tokens[4].kind != SourceToken::Word || (count == 7 && !IsWord(line, 5, "fill")))
    return Fail(line.number, ".map NAME = WIDTH HEIGHT [fill CELL] expected");
  // Its cells, 8 bytes each, fit in a section.
  if (!ReadInt32(line.tokens[3].word, map.width) || !ReadInt32(line.tokens[4].word, map.height) || map.width < 1 ||
      map.height < 1 || static_cast<int64_t>(map.width) * map.height > (INT32_MAX - 8) / 8)
    return Fail(line.number, "map width and height from 1 up, at most 268435454 cells");
  // At most 268435454 cells get this far, which is (2147483647 - 8) / 8; the 8 taken off are the
  // width and height in front of the cells.
  map.cells.resize(static_cast<size_t>(map.width) * map.height);
  if (count == 7) {
    if (!line.children.empty()) return Fail(line.children[0].number, "a filled map has no rows");
    MapCell cell;
    if (line.tokens[6].kind != SourceToken::Word || !ReadCell(line, line.tokens[6].word, cell)) {
      // ReadCell has set its own, more exact error when it fails. The general message is for a
      // token that is not a word, where ReadCell was not called.
      if (error.empty()) Fail(line.number, "cell expected after fill");
      return false;
    }
    std::fill(map.cells.begin(), map.cells.end(), cell);
    return true;
  }
  if (line.children.size() != static_cast<size_t>(map.height))
    return Fail(line.number, "a map of height " + std::to_string(map.height) + " has as many rows, not " +
                                 std::to_string(line.children.size()));
  for (int32_t r = 0; r < map.height; r++) {
    const SourceLine& row = line.children[r];
    if (row.tokens.size() != static_cast<size_t>(map.width) || !row.children.empty())
      return Fail(row.number, "a row of this map has " + std::to_string(map.width) + " cells, not " +
                                  std::to_string(row.tokens.size()));
    MapCell* out = map.cells.data() + static_cast<size_t>(map.height - 1 - r) * map.width;  // top row first
    for (int32_t x = 0; x < map.width; x++) {
      if (row.tokens[x].kind != SourceToken::Word) return Fail(row.number, "cell expected");
      // The row is passed instead of the directive's line, so an error names the line on which the
      // cell stands.
      if (!ReadCell(row, row.tokens[x].word, out[x])) return false;
    }
  }
  return true;
}

bool MediaSource::ReadPicture(const SourceLine& line, PicturePixels& picture) {
  const size_t count = line.tokens.size();
  const char* expected = ".picture NAME = file \"PATH\" or = WIDTH HEIGHT [fill INDEX] expected";
  if (!IsWord(line, 2, "=")) return Fail(line.number, expected);
  if (IsWord(line, 3, "file")) {
    if (count != 5 || !IsPath(line.tokens[4])) return Fail(line.number, expected);
    if (!line.children.empty()) return Fail(line.children[0].number, "a picture from a file has no rows");
    std::vector<uint8_t> bytes;
    std::string name;
    std::string message;
    if (!ReadFile(line, line.tokens[4], "picture", bytes, name)) return false;
    if (!DecodeBmpFile(bytes, picture, message)) return Fail(line.number, name + ": " + message);
    // DecodeBmpFile takes bitmaps of any size, so the limits for pictures are applied after
    // decoding.
    if (picture.width > MaxPictureSide || picture.height > MaxPictureSide ||
        static_cast<int64_t>(picture.width) * picture.height > MaxMediaPixels)
      return Fail(line.number, name + ": the bitmap is " + std::to_string(picture.width) + " x " +
                                   std::to_string(picture.height) + "; a picture's sides are " + PictureLimits);
    return true;
  }
  if ((count != 5 && count != 7) || (count == 7 && !IsWord(line, 5, "fill"))) return Fail(line.number, expected);
  int64_t width = 0;
  int64_t height = 0;
  // The product is formed in 64 bits and only after both sides have passed their range, so it is
  // at most 32768 x 32768.
  if (!ReadInRange(line.tokens[3], 1, MaxPictureSide, width) ||
      !ReadInRange(line.tokens[4], 1, MaxPictureSide, height) || width * height > MaxMediaPixels)
    return Fail(line.number, "picture width and height " + PictureLimits);
  picture.width = static_cast<int32_t>(width);
  picture.height = static_cast<int32_t>(height);
  // The pixels get their full size first, because ReadPixelRows writes through a bare pointer and
  // cannot grow them.
  picture.pixels.assign(static_cast<size_t>(width * height), 0);
  if (count == 5) return ReadPixelRows(line, picture.width, picture.height, "this picture", picture.pixels.data());
  if (!line.children.empty()) return Fail(line.children[0].number, "a filled picture has no rows");
  uint8_t index = 0;
  if (!ReadFill(line, line.tokens[6], index)) return false;
  std::fill(picture.pixels.begin(), picture.pixels.end(), index);
  return true;
}

// The field lines of a sprite; its strip line and its frame lines are handed back.
bool MediaSource::ReadSpriteFields(const SourceLine& line, SpriteConstant& sprite, const SourceLine*& strip,
                                   std::vector<const SourceLine*>& frames) {
  // Fields may come in any order but once each; frame lines are left out of this list because they
  // repeat. A field that is not given keeps the value the sprite came in with.
  std::vector<std::string> seen;
  for (const SourceLine& child : line.children) {
    const std::string& word = child.tokens[0].word;
    if (child.tokens[0].kind != SourceToken::Word) return Fail(child.number, "sprite field expected");
    if (word == "frame") {
      // The frames and the strip are handed back as pointers into line.children, so the line must
      // stay alive and unchanged while they are used.
      frames.push_back(&child);
      continue;
    }
    if (std::find(seen.begin(), seen.end(), word) != seen.end()) return Fail(child.number, word + " given twice");
    seen.push_back(word);
    if (child.tokens.size() != 2 || !child.children.empty())
      return Fail(child.number, word + " takes one value on its line");
    const SourceToken& value = child.tokens[1];
    if (word == "strip") {
      if (!IsPath(value)) return Fail(child.number, "strip \"PATH\" expected");
      strip = &child;
      continue;
    }
    if (word == "steps") {
      const bool number = value.kind == SourceToken::Word && ParseRealBits(value.word, sprite.stepsPerTile);
      // The value is stored as the bits of a double and has to be viewed as one for the range
      // test. Written as a negated condition, the test also refuses NaN, for which both
      // comparisons are false.
      const double steps = std::bit_cast<double>(sprite.stepsPerTile);
      if (!number || !(steps >= 0 && steps <= MaxStepsPerTile))
        return Fail(child.number, "steps per tile from 0 to 1000000 expected");
      continue;
    }
    const auto field = std::find_if(std::begin(SpriteFields), std::end(SpriteFields),
                                    [&](const SpriteField& f) { return word == f.word; });
    if (field == std::end(SpriteFields))
      return Fail(child.number,
                  "unknown sprite line '" + word +
                      "' (phases, directions, resting, width, height, delay, layer, steps, strip, frame)");
    int64_t number = 0;
    if (!ReadInRange(value, field->low, field->high, number))
      return Fail(child.number, word + " from " + std::to_string(field->low) + " to " + std::to_string(field->high) +
                                    " expected");
    // The arrow binds tighter than the member-pointer operator, so this writes the sprite's member
    // that the table row names. The row's range has made sure that the number fits.
    sprite.*field->field = static_cast<int32_t>(number);
  }
  return true;
}

// The frames of a strip: the picture of phase p and direction d lies in column p, row d from
// the top.
bool MediaSource::ReadStrip(const SourceLine& line, SpriteConstant& sprite) {
  std::vector<uint8_t> bytes;
  std::string name;
  std::string message;
  PicturePixels strip;
  if (!ReadFile(line, line.tokens[1], "strip", bytes, name)) return false;
  if (!DecodeBmpFile(bytes, strip, message)) return Fail(line.number, name + ": " + message);
  const std::string size = std::to_string(strip.width) + " x " + std::to_string(strip.height);
  // Phases and directions are at least 1 by default and by the field table, so the divisions are
  // defined. A side of 0 was not given and is not compared. A strip of 96 x 64 with 3 phases and 2
  // directions gives frames of 32 x 32; a given width of 16 would call for a strip 48 wide.
  if (strip.width % sprite.phases != 0 || strip.height % sprite.directions != 0 ||
      (sprite.width && strip.width != static_cast<int64_t>(sprite.width) * sprite.phases) ||
      (sprite.height && strip.height != static_cast<int64_t>(sprite.height) * sprite.directions))
    return Fail(line.number, name + ": the strip is " + size + ", not " + std::to_string(sprite.phases) + " x " +
                                 std::to_string(sprite.directions) + " frames (phases across, directions down)" +
                                 GivenSides(sprite.width, sprite.height));
  sprite.width = strip.width / sprite.phases;
  sprite.height = strip.height / sprite.directions;
  // The frame sides are known only after the division, so their limits are tested here and not
  // with the fields. The pixel limit covers all frames, which together are the whole strip.
  if (sprite.width > MaxPictureSide || sprite.height > MaxPictureSide || strip.pixels.size() > MaxMediaPixels)
    return Fail(line.number, name + ": frames of " + std::to_string(sprite.width) + " x " +
                                 std::to_string(sprite.height) + " in a strip of " + size + "; sides " + PictureLimits);
  const size_t stride = static_cast<size_t>(strip.width);
  sprite.pictures.assign(static_cast<size_t>(sprite.phases) * sprite.directions,
                         std::vector<uint8_t>(static_cast<size_t>(sprite.width) * sprite.height));
  for (int32_t d = 0; d < sprite.directions; d++)
    for (int32_t p = 0; p < sprite.phases; p++) {
      // Phases vary fastest: with 3 phases, phase 1 of direction 1 is picture 4.
      std::vector<uint8_t>& frame = sprite.pictures[static_cast<size_t>(p) + static_cast<size_t>(sprite.phases) * d];
      for (int32_t y = 0; y < sprite.height; y++) {  // bottom-up in the frame and in the strip
        // Direction 0 is the top band of the strip, but strip rows count from the bottom. With 2
        // directions of height 32, direction 0 takes stored rows 32 to 63 and direction 1 rows 0
        // to 31.
        const int64_t stripRow = static_cast<int64_t>(sprite.directions - 1 - d) * sprite.height + y;
        const uint8_t* from = strip.pixels.data() + stripRow * stride + static_cast<size_t>(p) * sprite.width;
        std::copy(from, from + sprite.width, frame.begin() + static_cast<size_t>(y) * sprite.width);
      }
    }
  return true;
}

// A sprite file as the engine writes it.
bool MediaSource::ReadSpriteFile(const SourceLine& line, SpriteConstant& sprite) {
  // ReadSprite has already seen the equals sign, so the word after it and the path remain to be
  // checked.
  if (line.tokens.size() != 5 || !IsWord(line, 3, "file") || !IsPath(line.tokens[4]))
    return Fail(line.number, ".sprite NAME = file \"PATH\" expected");
  if (!line.children.empty()) return Fail(line.children[0].number, "a sprite from a file has no field lines");
  std::vector<uint8_t> bytes;
  std::string name;
  std::string message;
  if (!ReadFile(line, line.tokens[4], "sprite", bytes, name)) return false;
  if (!DecodeSpriteFile(bytes, sprite, message)) return Fail(line.number, name + ": " + message);
  return true;
}

bool MediaSource::ReadSprite(const SourceLine& line, SpriteConstant& sprite) {
  if (IsWord(line, 2, "=")) return ReadSpriteFile(line, sprite);
  if (line.tokens.size() != 2)
    return Fail(line.number, ".sprite NAME = file \"PATH\", or .sprite NAME with its fields on the lines below, expected");
  const SourceLine* strip = nullptr;
  std::vector<const SourceLine*> frames;
  sprite.width = sprite.height = 0;  // unset: a strip gives them
  if (!ReadSpriteFields(line, sprite, strip, frames)) return false;
  // This compares two fields, so it has to wait until all field lines are read. With the default
  // of 1 resting phase a sprite may have up to 1025 phases; the full 2048 need at least 1024
  // resting ones.
  if (sprite.restingPhases > sprite.phases || sprite.phases - sprite.restingPhases > 1024)
    return Fail(line.number, "resting phases from 1 to the phases, and at most 1024 phases besides them");
  if (strip && !frames.empty()) return Fail(frames[0]->number, "a sprite takes a strip or frame lines, not both");
  if (strip) return ReadStrip(*strip, sprite);
  const int64_t count = static_cast<int64_t>(sprite.phases) * sprite.directions;
  if (frames.empty()) return Fail(line.number, "a sprite needs strip \"PATH\" or one frame line per picture");
  // A side still 0 was never given. A strip would supply it, but frame lines have nothing to
  // derive it from.
  if (!sprite.width || !sprite.height) return Fail(line.number, "a sprite of frame lines gives its width and height");
  if (static_cast<int64_t>(frames.size()) != count)
    return Fail(line.number, "this sprite has " + std::to_string(count) + " pictures (phases x directions), not " +
                                 std::to_string(frames.size()) + " frame lines");
  // The factors are limited to 2048 x 1024 pictures of 32768 x 32768, so the 64-bit product cannot
  // overflow. The test stands before the pixels are allocated.
  if (count * sprite.width * sprite.height > MaxMediaPixels)
    return Fail(line.number, "a sprite holds at most 67108864 pixels");
  sprite.pictures.assign(static_cast<size_t>(count),
                         std::vector<uint8_t>(static_cast<size_t>(sprite.width) * sprite.height));
  // Frame lines are stored in source order, so they must list all phases of direction 0, then
  // those of direction 1 and so on. With 3 phases, the fourth frame line is phase 0 of direction
  // 1.
  for (size_t k = 0; k < frames.size(); k++) {
    const SourceLine& frame = *frames[k];
    uint8_t* pixels = sprite.pictures[k].data();
    if (frame.tokens.size() == 1) {
      if (!ReadPixelRows(frame, sprite.width, sprite.height, "a frame of this sprite", pixels)) return false;
      continue;
    }
    uint8_t index = 0;
    if (frame.tokens.size() != 3 || !IsWord(frame, 1, "fill"))
      return Fail(frame.number, "frame fill INDEX, or frame with its rows below it, expected");
    if (!frame.children.empty()) return Fail(frame.children[0].number, "a filled frame has no rows");
    if (!ReadFill(frame, frame.tokens[2], index)) return false;
    std::fill(pixels, pixels + sprite.pictures[k].size(), index);
  }
  return true;
}

bool MediaSource::ReadSound(const SourceLine& line, SoundConstant& sound) {
  const size_t count = line.tokens.size();
  if (!IsWord(line, 2, "=") || (count != 5 && count != 7))
    return Fail(line.number, ".sound NAME = file \"PATH\" or = RATE TAG CHANNELS BITS expected");
  // The number of tokens tells the forms apart: five for a file, seven for the four numbers with
  // hex data below.
  if (count == 5) {
    if (!IsWord(line, 3, "file") || !IsPath(line.tokens[4]))
      return Fail(line.number, ".sound NAME = file \"PATH\" or = RATE TAG CHANNELS BITS expected");
    if (!line.children.empty()) return Fail(line.children[0].number, "a sound from a file has no data lines");
    std::vector<uint8_t> bytes;
    std::string name;
    std::string message;
    if (!ReadFile(line, line.tokens[4], "sound", bytes, name)) return false;
    if (!DecodeWaveFile(bytes, sound, message)) return Fail(line.number, name + ": " + message);
    return true;
  }
  int64_t rate = 0, tag = 0, channels = 0, bits = 0;
  // Each range matches the width of its field, so the casts below lose nothing. The values are not
  // checked against each other.
  if (!ReadInRange(line.tokens[3], 0, INT32_MAX, rate) || !ReadInRange(line.tokens[4], 0, UINT16_MAX, tag) ||
      !ReadInRange(line.tokens[5], 0, 255, channels) || !ReadInRange(line.tokens[6], 0, 255, bits))
    return Fail(line.number, "rate, format tag, channels and bits from 0 to 2147483647, 65535, 255 and 255 expected");
  sound.samplesPerSecond = static_cast<int32_t>(rate);
  sound.formatTag = static_cast<uint16_t>(tag);
  sound.channels = static_cast<uint8_t>(channels);
  sound.bitsPerSample = static_cast<uint8_t>(bits);
  if (!ReadHexData(line, sound.data)) return false;
  const int64_t size = static_cast<int64_t>(sound.data.size());
  // The size is tested first, since the word at offset 16 can be read only when 18 bytes are
  // there. If that word is 32, the data must have at least 50 bytes. PCM data carry no such record
  // and may be empty.
  if (sound.formatTag != WaveFormatPcm &&
      (size < WaveFormatHeadSize || WaveFormatHeadSize + GetUint16(sound.data.data() + 16) > size))
    return Fail(line.number, "the data of format " + std::to_string(tag) +
                                 " begin with its format record: 18 bytes and the extra bytes its word at 16 counts");
  return true;
}

bool MediaSource::ReadMusic(const SourceLine& line, std::vector<uint8_t>& image) {
  // Data given as hex lines are taken as they stand; the test for a MIDI header applies to files
  // alone.
  if (line.tokens.size() == 2) return ReadHexData(line, image);
  if (line.tokens.size() != 5 || !IsWord(line, 2, "=") || !IsWord(line, 3, "file") || !IsPath(line.tokens[4]))
    return Fail(line.number, ".music NAME = file \"PATH\", or .music NAME with lines of hex data, expected");
  if (!line.children.empty()) return Fail(line.children[0].number, "music from a file has no data lines");
  std::string name;
  if (!ReadFile(line, line.tokens[4], "music", image, name)) return false;
  if (!IsMidiImage(image)) return Fail(line.number, name + ": not a MIDI file (no \"MThd\" or RIFF \"RMID\" header)");
  return true;
}

bool MediaSource::Read(const SourceLine& line) {
  const std::string& directive = line.tokens[0].word;
  // The search has no end of its own, so Read may be called only with a directive that
  // IsMediaDirective accepts.
  int32_t section = SectionPicture;
  while (directive != std::string(".") + MediaKind(section)) section++;
  // The name goes first because its index is the store's count before the new entry. The reference
  // from emplace_back stays valid while the entry is filled, as the readers add nothing to the
  // stores.
  if (!ReadName(line, section)) return false;
  switch (section) {
    case SectionPicture: return ReadIcon(line, media_.icons.emplace_back());
    case SectionMap: return ReadMap(line, media_.maps.emplace_back());
    case SectionBackground: return ReadPicture(line, media_.pictures.emplace_back());
    case SectionSprite: return ReadSprite(line, media_.sprites.emplace_back());
    case SectionSound: return ReadSound(line, media_.sounds.emplace_back());
    default: return ReadMusic(line, media_.music.emplace_back());
  }
}

int32_t MediaSource::Find(int32_t section, const std::string& name) const {
  // A section without media gives -1 here, before its number could index names_ out of range.
  if (!MediaKind(section)) return -1;
  const std::map<std::string, int32_t>& names = names_[section - SectionPicture];
  auto found = names.find(name);
  return found == names.end() ? -1 : found->second;
}

void MediaSource::WriteSections(ProgramImage& image) const { WriteMediaSections(media_, image); }

std::string PrintMediaSource(const MediaConstants& media) {
  // Icons come first, so the map cells printed after them can use their names when the text is
  // read again. Names are made from the index, and entries keep their order, so reading the text
  // gives them the same positions.
  std::string out;
  for (size_t i = 0; i < media.icons.size(); i++) {
    const IconPixels& pixels = media.icons[i];
    out += ".icon " + MediaName(SectionPicture, static_cast<int32_t>(i));
    if (AllEqual(pixels)) {
      out += " = fill " + std::to_string(pixels[0]) + "\n";
      continue;
    }
    out += "\n";
    AppendPixelRows(pixels.data(), IconSide, IconSide, "  ", out);
  }
  for (size_t m = 0; m < media.maps.size(); m++) {
    const MapConstant& map = media.maps[m];
    out += ".map " + MediaName(SectionMap, static_cast<int32_t>(m)) + " = " + std::to_string(map.width) + " " +
           std::to_string(map.height);
    // A map whose cells are all equal, such as any 1 x 1 map, is printed with fill on the
    // directive's line and gets no rows. The comparison covers icon and parameter.
    if (std::all_of(map.cells.begin(), map.cells.end(), [&](const MapCell& c) { return c == map.cells[0]; })) {
      out += " fill " + CellToken(map.cells[0], media.icons.size()) + "\n";
      continue;
    }
    out += "\n";
    for (int32_t r = map.height - 1; r >= 0; r--) {
      // This space and the one in front of the first cell make up the indent of two; the later
      // cells are set apart by one.
      out += " ";
      for (int32_t x = 0; x < map.width; x++) {
        out += ' ';
        out += CellToken(map.cells[static_cast<size_t>(r) * map.width + x], media.icons.size());
      }
      out += '\n';
    }
  }
  for (size_t i = 0; i < media.pictures.size(); i++) {
    const PicturePixels& picture = media.pictures[i];
    out += ".picture " + MediaName(SectionBackground, static_cast<int32_t>(i)) + " = " +
           std::to_string(picture.width) + " " + std::to_string(picture.height);
    if (AllEqual(picture.pixels)) {
      out += " fill " + std::to_string(picture.pixels[0]) + "\n";
      continue;
    }
    out += "\n";
    AppendPixelRows(picture.pixels.data(), picture.width, picture.height, "  ", out);
  }
  for (size_t i = 0; i < media.sprites.size(); i++) {
    const SpriteConstant& sprite = media.sprites[i];
    out += ".sprite " + MediaName(SectionSprite, static_cast<int32_t>(i)) + "\n";
    // All fields are printed, defaults too, so the text does not depend on the default values when
    // it is read.
    for (const SpriteField& field : SpriteFields)
      out += std::string("  ") + field.word + " " + std::to_string(sprite.*field.field) + "\n";
    out += "  steps " + FormatRealBits(sprite.stepsPerTile) + "\n";
    // Pictures come out as frame lines in store order, which is the order ReadSprite expects. A
    // strip is never written, even if the sprite was read from one.
    for (const std::vector<uint8_t>& picture : sprite.pictures) {
      if (AllEqual(picture)) {
        out += "  frame fill " + std::to_string(picture[0]) + "\n";
        continue;
      }
      out += "  frame\n";
      AppendPixelRows(picture.data(), sprite.width, sprite.height, "    ", out);
    }
  }
  for (size_t i = 0; i < media.sounds.size(); i++) {
    const SoundConstant& sound = media.sounds[i];
    out += ".sound " + MediaName(SectionSound, static_cast<int32_t>(i)) + " = " +
           std::to_string(sound.samplesPerSecond) + " " + std::to_string(sound.formatTag) + " " +
           std::to_string(sound.channels) + " " + std::to_string(sound.bitsPerSample) + "\n";
    // For formats other than PCM the data already begin with the format record, so it is printed
    // as part of the hex lines and checked again on reading.
    AppendHexLines(sound.data, "  ", out);
  }
  for (size_t i = 0; i < media.music.size(); i++) {
    // No equals sign follows the name: two tokens alone make ReadMusic take the lines below as hex
    // data.
    out += ".music " + MediaName(SectionMusic, static_cast<int32_t>(i)) + "\n";
    AppendHexLines(media.music[i], "  ", out);
  }
  return out;
}
