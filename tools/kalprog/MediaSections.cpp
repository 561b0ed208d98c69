/*
 * Converts media constants to the byte form of their sections and back. WriteSection runs one
 * append function over a store's entries, and ReadSection runs the matching read function over an
 * EntryReader that moves through the bytes. Entries carry no tag or total length, so each append
 * and read pair must handle the same fields in the same order; a change to one side alone shifts
 * everything behind it. Pixels go through PackCodec, with their packed size in front.
 */
#include "tools/kalprog/MediaSections.h"

#include "tools/kalprog/LittleEndian.h"
#include "values/PackCodec.h"

namespace {

// A packed stream turns each 6 bits into at most 22 bytes: fewer than 30 bytes per stream byte.
constexpr int64_t MaxUnpackedPerStreamByte = 30;

// Appends {int32 packed size, the pixels packed in rows of rowLength}.
void AppendPacked(std::vector<uint8_t>& bytes, const uint8_t* pixels, int64_t count, int64_t rowLength) {
  // The buffer has the codec's worst-case size, and just the part that Compress filled is
  // appended.
  std::vector<uint8_t> packed(static_cast<size_t>(PackCodec::MaxPackedSize(count)));
  const int64_t size =
      PackCodec::Compress(packed.data(), static_cast<int64_t>(packed.size()), pixels, count, rowLength);
  PutInt32(bytes, static_cast<int32_t>(size));
  bytes.insert(bytes.end(), packed.begin(), packed.begin() + size);
}

void AppendMap(std::vector<uint8_t>& bytes, const MapConstant& map) {
  PutInt32(bytes, map.width);
  PutInt32(bytes, map.height);
  // The number of cells is not written; the reader works it out as width x height, so cells must
  // hold exactly that many.
  for (const MapCell& cell : map.cells) {
    PutInt32(bytes, cell.icon);
    PutInt32(bytes, cell.parameter);
  }
}

void AppendBackground(std::vector<uint8_t>& bytes, const PicturePixels& picture) {
  PutInt32(bytes, picture.width);
  PutInt32(bytes, picture.height);
  AppendPacked(bytes, picture.pixels.data(), static_cast<int64_t>(picture.pixels.size()), picture.width);
}

void AppendSprite(std::vector<uint8_t>& bytes, const SpriteConstant& sprite) {
  PutInt32(bytes, sprite.phases);
  PutInt32(bytes, sprite.directions);
  PutInt32(bytes, sprite.restingPhases);
  // The sides take 16 bits each in the section, so they have to stay within 65535.
  PutUint16(bytes, static_cast<uint16_t>(sprite.width));
  PutUint16(bytes, static_cast<uint16_t>(sprite.height));
  PutInt32(bytes, sprite.phaseDelay);
  PutInt32(bytes, sprite.layer);
  PutUint64(bytes, sprite.stepsPerTile);
  // No picture count is written either: the reader expects phases x directions pictures, each of
  // width x height pixels.
  for (const std::vector<uint8_t>& picture : sprite.pictures)
    AppendPacked(bytes, picture.data(), static_cast<int64_t>(picture.size()), sprite.width);
}

void AppendSound(std::vector<uint8_t>& bytes, const SoundConstant& sound) {
  // The size comes first but the data last, behind the format fields, so ReadSound reads the two
  // apart instead of through SizedBytes.
  PutInt32(bytes, static_cast<int32_t>(sound.data.size()));
  PutInt32(bytes, sound.samplesPerSecond);
  PutUint16(bytes, sound.formatTag);
  bytes.push_back(sound.channels);
  bytes.push_back(sound.bitsPerSample);
  bytes.insert(bytes.end(), sound.data.begin(), sound.data.end());
}

void AppendMusic(std::vector<uint8_t>& bytes, const std::vector<uint8_t>& image) {
  PutInt32(bytes, static_cast<int32_t>(image.size()));
  bytes.insert(bytes.end(), image.begin(), image.end());
}

template <class Entry, class Append>
void WriteSection(const std::vector<Entry>& entries, Append append, SectionData& section) {
  // Old bytes are dropped, so writing again replaces a section and does not extend it.
  section.bytes.clear();
  for (const Entry& entry : entries) append(section.bytes, entry);
  section.count = static_cast<int32_t>(entries.size());
}

// Reads a section's entries front to back; every read fails rather than pass the end.
class EntryReader {
 public:
  // The reader holds a reference to the section's bytes, so the section must outlive it and stay
  // unchanged meanwhile.
  explicit EntryReader(const SectionData& section) : bytes_(section.bytes) {}

  bool AtEnd() const { return at_ == static_cast<int64_t>(bytes_.size()); }
  // Comparing with the remainder avoids adding n to the position, which could overflow. A negative
  // n is refused, so a size read from the bytes can be passed in directly.
  bool Left(int64_t n) const { return n >= 0 && n <= static_cast<int64_t>(bytes_.size()) - at_; }

  bool Int32(int32_t& value) {
    if (!Left(4)) return false;
    value = GetInt32(bytes_.data() + at_);
    at_ += 4;
    return true;
  }
  bool Uint16(uint16_t& value) {
    if (!Left(2)) return false;
    value = GetUint16(bytes_.data() + at_);
    at_ += 2;
    return true;
  }
  bool Byte(uint8_t& value) {
    if (!Left(1)) return false;
    value = bytes_[at_++];
    return true;
  }
  bool Uint64(uint64_t& value) {
    if (!Left(8)) return false;
    value = GetUint64(bytes_.data() + at_);
    at_ += 8;
    return true;
  }
  bool Bytes(int64_t n, std::vector<uint8_t>& out) {
    if (!Left(n)) return false;
    out.assign(bytes_.begin() + at_, bytes_.begin() + at_ + n);
    at_ += n;
    return true;
  }
  // {int32 n, n bytes}.
  bool SizedBytes(std::vector<uint8_t>& out) {
    int32_t n = 0;
    return Int32(n) && Bytes(n, out);
  }
  // {int32 packed size, stream} unpacked to `count` pixels in rows of rowLength.
  bool Packed(int64_t count, int64_t rowLength, uint8_t* pixels) {
    int32_t n = 0;
    // The stream must be long enough to yield count pixels at all before it is unpacked. For an
    // icon's 1024 pixels, 32 bytes allow 30 x 34 = 1020 and are refused, while 33 allow 1050 and
    // go on to the codec.
    if (!Int32(n) || !Left(n) || count > MaxUnpackedPerStreamByte * (n + 2)) return false;
    const bool ok = PackCodec::Decompress(pixels, count, bytes_.data() + at_, n, rowLength);
    // The position moves by the stated size, not by what the codec used, so the next entry starts
    // where the writer put it.
    at_ += n;
    return ok;
  }
  bool Packed(int64_t count, int64_t rowLength, std::vector<uint8_t>& pixels) {
    pixels.assign(static_cast<size_t>(count), 0);
    return Packed(count, rowLength, pixels.data());
  }

 private:
  const std::vector<uint8_t>& bytes_;
  int64_t at_ = 0;
};

bool ReadMap(EntryReader& reader, MapConstant& map) {
  if (!reader.Int32(map.width) || !reader.Int32(map.height) || map.width < 1 || map.height < 1 ||
      !reader.Left(static_cast<int64_t>(map.width) * map.height * 8))
    return false;
  map.cells.resize(static_cast<size_t>(map.width) * map.height);
  for (MapCell& cell : map.cells) {
    reader.Int32(cell.icon);
    reader.Int32(cell.parameter);
  }
  return true;
}

bool ReadBackground(EntryReader& reader, PicturePixels& picture) {
  return reader.Int32(picture.width) && reader.Int32(picture.height) && picture.width >= 1 && picture.height >= 1 &&
         reader.Packed(static_cast<int64_t>(picture.width) * picture.height, picture.width, picture.pixels);
}

bool ReadSprite(EntryReader& reader, SpriteConstant& sprite) {
  uint16_t width = 0;
  uint16_t height = 0;
  if (!reader.Int32(sprite.phases) || !reader.Int32(sprite.directions) || !reader.Int32(sprite.restingPhases) ||
      !reader.Uint16(width) || !reader.Uint16(height) || !reader.Int32(sprite.phaseDelay) ||
      !reader.Int32(sprite.layer) || !reader.Uint64(sprite.stepsPerTile))
    return false;
  sprite.width = width;
  sprite.height = height;
  // Each picture starts with a 4-byte packed size, so a sprite of 3 phases and 2 directions needs
  // at least 24 more bytes.
  const int64_t count = static_cast<int64_t>(sprite.phases) * sprite.directions;
  if (sprite.phases < 1 || sprite.directions < 1 || sprite.width < 1 || sprite.height < 1 || !reader.Left(4 * count))
    return false;
  sprite.pictures.resize(static_cast<size_t>(count));
  for (std::vector<uint8_t>& picture : sprite.pictures)
    if (!reader.Packed(static_cast<int64_t>(sprite.width) * sprite.height, sprite.width, picture)) return false;
  return true;
}

bool ReadSound(EntryReader& reader, SoundConstant& sound) {
  int32_t size = 0;
  // A negative size is refused by Bytes, after the format fields have been read.
  return reader.Int32(size) && reader.Int32(sound.samplesPerSecond) && reader.Uint16(sound.formatTag) &&
         reader.Byte(sound.channels) && reader.Byte(sound.bitsPerSample) && reader.Bytes(size, sound.data);
}

template <class Entry, class Read>
bool ReadSection(const SectionData& section, Read read, std::vector<Entry>& entries) {
  EntryReader reader(section);
  if (section.count < 0) return false;
  for (int32_t i = 0; i < section.count; i++) {
    if (reader.AtEnd()) return false;  // bounds the count by the bytes
    Entry entry;
    if (!read(reader, entry)) return false;
    entries.push_back(std::move(entry));
  }
  // Bytes left over after the last entry make the section fail, just as missing ones do.
  return reader.AtEnd();
}

}  // namespace

// A section that holds no media counts as empty.
int32_t MediaConstants::Count(int32_t section) const {
  switch (section) {
    case SectionPicture: return static_cast<int32_t>(icons.size());
    case SectionMap: return static_cast<int32_t>(maps.size());
    case SectionBackground: return static_cast<int32_t>(pictures.size());
    case SectionSprite: return static_cast<int32_t>(sprites.size());
    case SectionSound: return static_cast<int32_t>(sounds.size());
    case SectionMusic: return static_cast<int32_t>(music.size());
    default: return 0;
  }
}

void WriteMediaSections(const MediaConstants& media, ProgramImage& image) {
  auto appendIcon = [](std::vector<uint8_t>& bytes, const IconPixels& pixels) {
    // An icon's sides are fixed, so its entry is the packed stream alone, with no width or height
    // in front.
    AppendPacked(bytes, pixels.data(), IconPixelCount, IconSide);
  };
  WriteSection(media.icons, appendIcon, image.sections[SectionPicture]);
  WriteSection(media.maps, AppendMap, image.sections[SectionMap]);
  WriteSection(media.pictures, AppendBackground, image.sections[SectionBackground]);
  WriteSection(media.sprites, AppendSprite, image.sections[SectionSprite]);
  WriteSection(media.sounds, AppendSound, image.sections[SectionSound]);
  WriteSection(media.music, AppendMusic, image.sections[SectionMusic]);
}

bool ReadMediaSections(const ProgramImage& image, MediaConstants& media) {
  // Starting from empty stores keeps old entries from mixing with new ones. After a failure media
  // holds what was read up to that point, so it is of use only when the result is true.
  media = MediaConstants();
  auto readIcon = [](EntryReader& reader, IconPixels& pixels) {
    return reader.Packed(IconPixelCount, IconSide, pixels.data());
  };
  auto readMusic = [](EntryReader& reader, std::vector<uint8_t>& bytes) { return reader.SizedBytes(bytes); };
  return ReadSection(image.sections[SectionPicture], readIcon, media.icons) &&
         ReadSection(image.sections[SectionMap], ReadMap, media.maps) &&
         ReadSection(image.sections[SectionBackground], ReadBackground, media.pictures) &&
         ReadSection(image.sections[SectionSprite], ReadSprite, media.sprites) &&
         ReadSection(image.sections[SectionSound], ReadSound, media.sounds) &&
         ReadSection(image.sections[SectionMusic], readMusic, media.music);
}
