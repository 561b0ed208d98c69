#pragma once
// Media of the readable text form, written and read:
//   .icon NAME = file "PATH"          an ICO or a 32 x 32 BMP; a relative PATH starts at the source's folder
//   .icon NAME = fill INDEX           every pixel one palette index
//   .icon NAME                        with 32 lines below it of 64 hex digits, the top row first
//   .map NAME = WIDTH HEIGHT fill CELL
//   .map NAME = WIDTH HEIGHT          with HEIGHT lines below it of WIDTH cells, the top row first
//   .picture NAME = file "PATH"       a background from a BMP of any size
//   .picture NAME = WIDTH HEIGHT fill INDEX
//   .picture NAME = WIDTH HEIGHT      with HEIGHT lines below it of 2 x WIDTH hex digits, the top row first
//   .sprite NAME                      with lines below it: phases N, directions N, resting N,
//                                     width N, height N, delay MS, layer N, steps X, then either
//                                     strip "PATH" or one frame line per picture in item order
//                                     (frame fill INDEX, or frame with HEIGHT rows below it)
//   .sound NAME = file "PATH"         a WAV file
//   .sound NAME = RATE TAG CHANNELS BITS   with lines of hex data below it
//   .music NAME = file "PATH"         a MIDI file, kept byte for byte
//   .music NAME                       with lines of hex data below it
// A cell is ICON or ICON:PARAMETER, ICON the name of an icon or its store index. A sprite strip
// is a BMP of phases x width by directions x height pixels: the phase runs left to right, the
// direction top to bottom, so that the frames read like text in item order. Each kind takes
// store indexes in the order of its lines; variables and icon= refer to them by name.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/kalprog/MediaSections.h"
#include "tools/kalprog/ProgramImage.h"
#include "tools/kalprog/SourceText.h"

class MediaSource {
 public:
  explicit MediaSource(std::string folder) : folder_(std::move(folder)) {}

  // The directive of a media line: .icon, .map, .picture, .sprite, .sound or .music.
  static bool IsMediaDirective(const std::string& word);

  // A media line with the lines below it; false with errorLine and error. Maps name icons:
  // every .icon line is to be read before them.
  bool Read(const SourceLine& line);

  // The store index of a named entry of a media section; -1 when there is none.
  int32_t Find(int32_t section, const std::string& name) const;

  // Fills the media sections.
  void WriteSections(ProgramImage& image) const;

  int errorLine = 0;
  std::string error;

 private:
  bool Fail(int line, const std::string& message);
  bool ReadName(const SourceLine& line, int32_t section);
  bool ReadFile(const SourceLine& line, const SourceToken& path, const char* kind, std::vector<uint8_t>& bytes,
                std::string& name);
  bool ReadPixelRows(const SourceLine& line, int32_t width, int32_t height, const std::string& what, uint8_t* pixels);
  bool ReadHexData(const SourceLine& line, std::vector<uint8_t>& bytes);
  bool ReadFill(const SourceLine& line, const SourceToken& value, uint8_t& index);
  bool ReadIcon(const SourceLine& line, IconPixels& pixels);
  bool ReadCell(const SourceLine& line, const std::string& word, MapCell& cell);
  bool ReadMap(const SourceLine& line, MapConstant& map);
  bool ReadPicture(const SourceLine& line, PicturePixels& picture);
  bool ReadSpriteFields(const SourceLine& line, SpriteConstant& sprite, const SourceLine*& strip,
                        std::vector<const SourceLine*>& frames);
  bool ReadStrip(const SourceLine& line, SpriteConstant& sprite);
  bool ReadSprite(const SourceLine& line, SpriteConstant& sprite);
  bool ReadSpriteFile(const SourceLine& line, SpriteConstant& sprite);
  bool ReadSound(const SourceLine& line, SoundConstant& sound);
  bool ReadMusic(const SourceLine& line, std::vector<uint8_t>& image);

  std::string folder_;
  MediaConstants media_;
  std::map<std::string, int32_t> names_[SectionMusic - SectionPicture + 1];
};

// What an entry of a media section is called in messages and by its directive: "icon", "map",
// "picture", "sprite", "sound", "music"; nullptr for other sections.
const char* MediaKind(int32_t section);

// The name that the printed form gives entry `index` of a media section: icon0, map0, picture0, ...
std::string MediaName(int32_t section, int32_t index);

// The media lines of the entries: inline hex, or fill when all pixels or cells of a picture are
// equal; a map cell names its icon when the icon is one of these.
std::string PrintMediaSource(const MediaConstants& media);
