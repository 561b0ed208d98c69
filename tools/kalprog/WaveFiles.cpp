/*
 * Walks the chunks of a WAV file and fills a SoundConstant from the first data chunk and the fmt
 * chunk before it. The fmt chunk is only remembered when met; its fields are read and checked once
 * the data chunk is reached, and that ends the walk. PCM sounds store the bare samples, while
 * other formats store a rebuilt format record in front of them.
 */
#include "tools/kalprog/WaveFiles.h"

#include <algorithm>
#include <cstring>

#include "tools/kalprog/LittleEndian.h"

namespace {

constexpr int64_t RiffHeadSize = 12;  // "RIFF", size, "WAVE"
constexpr int64_t ChunkHeadSize = 8;  // id, size
constexpr int64_t PcmFormatSize = 16;

bool Fail(std::string& error, const std::string& message) {
  error = message;
  return false;
}

}  // namespace

bool DecodeWaveFile(const std::vector<uint8_t>& bytes, SoundConstant& sound, std::string& error) {
  const int64_t size = static_cast<int64_t>(bytes.size());
  const uint8_t* p = bytes.data();
  if (size < RiffHeadSize || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
    return Fail(error, "not a WAV file (no RIFF WAVE header)");
  // The size in the header leaves out the first 8 bytes, hence the addition. Taking the smaller
  // end ignores chunks that start after the RIFF data and copes with a header that claims more
  // than the file holds.
  const int64_t end = std::min<int64_t>(size, ChunkHeadSize + static_cast<uint32_t>(GetInt32(p + 4)));
  const uint8_t* format = nullptr;
  int64_t formatSize = 0;
  for (int64_t at = RiffHeadSize; at + ChunkHeadSize <= end;) {
    const uint8_t* chunk = p + at;
    // The cast to unsigned keeps lengths from 2^31 up positive, and the 64-bit sum below cannot
    // overflow with them.
    const int64_t length = static_cast<uint32_t>(GetInt32(chunk + 4));
    if (at + ChunkHeadSize + length > size)
      return Fail(error, "the " + std::string(reinterpret_cast<const char*>(chunk), 4) +
                             " chunk runs past the end of the file");
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      format = chunk + ChunkHeadSize;
      formatSize = length;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // A fmt chunk behind the data does not count; if several come before it, the last one is
      // used.
      if (!format) return Fail(error, "the data chunk comes before any fmt chunk");
      if (formatSize < PcmFormatSize)
        return Fail(error, "the fmt chunk has " + std::to_string(formatSize) + " bytes, not at least 16");
      const int64_t tag = GetUint16(format);
      const int64_t channels = GetUint16(format + 2);
      const int64_t rate = static_cast<uint32_t>(GetInt32(format + 4));
      const int64_t bits = GetUint16(format + 14);
      if (rate > INT32_MAX)
        return Fail(error, "the rate of " + std::to_string(rate) + " samples per second is too high");
      const uint8_t* data = chunk + ChunkHeadSize;
      // The tag and rate are stored before the remaining checks, so a failed call can leave
      // `sound` partly changed.
      sound.formatTag = static_cast<uint16_t>(tag);
      sound.samplesPerSecond = static_cast<int32_t>(rate);
      if (tag == WaveFormatPcm) {
        if (channels != 1 && channels != 2)
          return Fail(error, "a PCM sound has 1 or 2 channels, not " + std::to_string(channels));
        if (bits != 8 && bits != 16)
          return Fail(error, "a PCM sound has 8 or 16 bits per sample, not " + std::to_string(bits));
        sound.data.assign(data, data + length);
      } else {
        // Both numbers end up in 8-bit fields, so larger ones would be cut.
        if (channels > 255 || bits > 255)
          return Fail(error, "format " + std::to_string(tag) + " with " + std::to_string(channels) + " channels of " +
                                 std::to_string(bits) + " bits does not fit the sound's bytes");
        // The extra size is worked out from the chunk length, not copied from the file: a fmt
        // chunk of 16 bytes gives 0, one of 50 gives 32.
        const int64_t extra = formatSize < WaveFormatHeadSize ? 0 : formatSize - WaveFormatHeadSize;
        if (extra > UINT16_MAX)
          return Fail(error, "the fmt chunk has " + std::to_string(formatSize) + " bytes, too many for its record");
        sound.data.assign(format, format + PcmFormatSize);
        PutUint16(sound.data, static_cast<uint16_t>(extra));
        // With an extra size of 0 this range is empty and the data follows the record head
        // directly.
        sound.data.insert(sound.data.end(), format + WaveFormatHeadSize, format + WaveFormatHeadSize + extra);
        sound.data.insert(sound.data.end(), data, data + length);
      }
      if (sound.data.size() > static_cast<size_t>(INT32_MAX - 12)) return Fail(error, "the sound is too long");
      sound.channels = static_cast<uint8_t>(channels);
      sound.bitsPerSample = static_cast<uint8_t>(bits);
      return true;
    }
    // Chunks start at even offsets: a length of 5 moves on by 8 + 5 + 1 = 14. The bounds check
    // leaves out the padding byte, so a last odd chunk may lack it.
    at += ChunkHeadSize + length + (length & 1);
  }
  // Getting here means no data chunk was found; the message tells whether a fmt chunk was.
  return Fail(error, format ? "the WAV file has no data chunk" : "the WAV file has no fmt chunk");
}
