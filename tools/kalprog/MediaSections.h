#pragma once
// Entries of the six media sections, PICTURE, MAP, BACKGRND, SPRITE, SOUND and MUSIC, as the
// engine's loader reads them.
#include <cstdint>
#include <vector>

#include "tools/kalprog/IconFiles.h"
#include "tools/kalprog/ProgramImage.h"

struct MapCell {
  int32_t icon = 0;  // IconStore index
  int32_t parameter = 0;
  bool operator==(const MapCell&) const = default;
};

struct MapConstant {
  int32_t width = 1;
  int32_t height = 1;
  std::vector<MapCell> cells;  // row-major, row 0 at the bottom
};

// A sprite definition: phases x directions pictures of width x height, the picture of phase p
// and direction d at item p + phases x d.
struct SpriteConstant {
  int32_t phases = 1;
  int32_t directions = 1;
  int32_t restingPhases = 1;
  int32_t width = 1;   // 16 bits in the section
  int32_t height = 1;
  int32_t phaseDelay = 55;  // milliseconds
  int32_t layer = 1000;
  uint64_t stepsPerTile = 0x4020000000000000;  // the bits of 8.0
  std::vector<std::vector<uint8_t>> pictures;  // palette indexes, rows bottom-up
};

constexpr uint16_t WaveFormatPcm = 1;
constexpr int32_t WaveFormatHeadSize = 18;  // a WAVEFORMATEX up to its extra-size word

// A sound. PCM data are its samples; any other format's data begin with its WAVEFORMATEX record,
// whose 16-bit word at offset 16 counts the extra bytes behind the record's 18.
struct SoundConstant {
  int32_t samplesPerSecond = 22050;
  uint16_t formatTag = WaveFormatPcm;
  uint8_t channels = 1;
  uint8_t bitsPerSample = 16;
  std::vector<uint8_t> data;
};

// Every entry of the media sections, in store order.
struct MediaConstants {
  std::vector<IconPixels> icons;            // PICTURE
  std::vector<MapConstant> maps;            // MAP
  std::vector<PicturePixels> pictures;      // BACKGRND
  std::vector<SpriteConstant> sprites;      // SPRITE
  std::vector<SoundConstant> sounds;        // SOUND
  std::vector<std::vector<uint8_t>> music;  // MUSIC: MIDI file images

  // Number of entries of a media section (SectionPicture .. SectionMusic).
  int32_t Count(int32_t section) const;
};

// Fills the six sections: entries and counts.
void WriteMediaSections(const MediaConstants& media, ProgramImage& image);

// The entries of the six sections; false unless each section's bytes hold exactly its count of
// well-formed entries whose pictures unpack.
bool ReadMediaSections(const ProgramImage& image, MediaConstants& media);
