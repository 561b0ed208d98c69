/*
 * Tests PackCodec, which packs picture bytes as literals and as repeats of the previous byte, the
 * byte two back or bytes of the row above. Pack and Unpack wrap the codec with buffers sized for
 * each case, and Codes reads a stream without the codec, so that the compressor's choices can be
 * compared as text. The compressor tests fix exact codes and the size bound, the round trips run
 * generated pictures through many row lengths, and the decompressor tests feed cut, malformed and
 * random streams. The last test ties the format to the constants of the shared fixture.
 */
#include "values/PackCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tools/tests/PackCodecFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pack(const Bytes& input, int64_t r) {
  // With the largest possible size as capacity, Compress cannot run out of room. It returns 0 when
  // it refuses, so an empty result here means failure.
  Bytes out(static_cast<size_t>(PackCodec::MaxPackedSize(static_cast<int64_t>(input.size()))));
  const int64_t size = PackCodec::Compress(out.data(), static_cast<int64_t>(out.size()), input.data(),
                                           static_cast<int64_t>(input.size()), r);
  out.resize(static_cast<size_t>(size));
  return out;
}

// Decodes from a heap copy of exactly the stream's length into exactly n bytes, so that a
// sanitizer sees any access outside either buffer.
bool Unpack(const Bytes& stream, size_t length, int64_t n, int64_t r, Bytes& out) {
  // The length is separate from the vector so that a test can pass just the start of a stream. For
  // length 0 the decoder gets a null pointer, and the single allocated byte is never used.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[length ? length : 1]);
  if (length) std::memcpy(copy.get(), stream.data(), length);
  std::unique_ptr<uint8_t[]> output(new uint8_t[n]);
  // The fill is neither zero nor left to chance. After a failure the rest of the output is
  // expected to be zero, and this shows that the decoder wrote those zeros itself.
  std::memset(output.get(), 0xCD, static_cast<size_t>(n));
  const bool ok = PackCodec::Decompress(output.get(), n, length ? copy.get() : nullptr,
                                        static_cast<int64_t>(length), r);
  out.assign(output.get(), output.get() + n);
  return ok;
}

// An independent reading of a stream as code names: L literal, P/A previous/above byte,
// T two back, R above and right, Pk/Ak runs of k bytes.
std::string Codes(const Bytes& stream, int64_t n) {
  size_t at = 0;
  uint32_t word = 0;
  int left = 0;
  bool ended = false;
  // Code bits come from 16-bit words, low byte first and lowest bit first. A word is fetched only
  // when the next bit is needed, so literal bytes lie between the words in the order they are
  // used. When no full word is left, a zero bit is returned and ended stops the outer loop after
  // the current code.
  auto bit = [&]() -> uint32_t {
    if (left == 0) {
      if (at + 2 > stream.size()) {
        ended = true;
        return 0;
      }
      word = stream[at] | stream[at + 1] << 8;
      at += 2;
      left = 16;
    }
    --left;
    const uint32_t b = word & 1;
    word >>= 1;
    return b;
  };
  std::string codes;
  for (int64_t produced = 0; produced < n && !ended;) {
    std::string code;
    if (bit() == 0) {
      code = "L";
      // The literal's byte is skipped and not looked at. Its value is covered by the byte
      // comparisons in the tests.
      ++at;
      ++produced;
    } else {
      // After a leading 1 come the source bit and the run bit, and a run adds three bits for k.
      // The stream word 0x000A reads 0, then 1 0 1 and 000, which is L P22.
      const uint32_t above = bit();
      const uint32_t run = bit();
      const char* kind = above ? "A" : "P";
      if (!run) {
        code = kind;
        ++produced;
      } else {
        const uint32_t k = bit() | bit() << 1 | bit() << 2;
        // A run of one byte already has the short code without k, so k = 1 is free to mean the
        // other two sources.
        if (k == 1) {
          code = above ? "R" : "T";
          ++produced;
        } else {
          // k = 0 stands for 22. The possible runs are thus 2 to 7 and 22, and other lengths are
          // made of several codes.
          const int count = k ? static_cast<int>(k) : 22;
          code = kind + std::to_string(count);
          // The last run may go past n, which simply ends the loop.
          produced += count;
        }
      }
    }
    if (!codes.empty()) codes += ' ';
    codes += code;
  }
  return codes;
}

Bytes Repeat(const Bytes& row, int times) {
  Bytes b;
  for (int i = 0; i < times; ++i) b.insert(b.end(), row.begin(), row.end());
  return b;
}

Bytes Iota(int count) {
  Bytes b(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) b[i] = static_cast<uint8_t>(i);
  return b;
}

// The text in codes uses the notation of Codes. r is the row length given to both directions.
struct PackCase {
  const char* name;
  Bytes input;
  int64_t r;
  const char* codes;
  Bytes stream;  // empty: only the codes are checked
};

TEST(PackCodecCompress, PacksEdgeCasesToTheirExactCodes) {
  // Byte 14 repeats byte 12, which gives a T code of 6 bits. The 14 literals leave just 2 bits in
  // the first word, so a second word is opened: 2 + 14 + 2 + 1 = 19 bytes, one more than the 18
  // that 16 plain literals would take.
  Bytes sixteen = Iota(14);
  sixteen.push_back(12);
  sixteen.push_back(99);
  Bytes sixteenStream = {0x00, 0x40};
  sixteenStream.insert(sixteenStream.end(), sixteen.begin(), sixteen.begin() + 14);
  sixteenStream.insert(sixteenStream.end(), {0x03, 0x00, 99});
  // Runs are split with the longest code first: 9 gives 7 and 2, 8 gives 7 and a single code, 29
  // gives 22 and 7. For the ten rows of 4, five literals and 22 + 7 + 6 bytes from above make 40.
  const PackCase cases[] = {
      {"single byte", {0x5A}, 1, "L", {0x00, 0x00, 0x5A}},
      {"23 equal bytes", Bytes(23, 7), 23, "L P22", {0x0A, 0x00, 0x07}},
      {"run of 23 after the literal", Bytes(24, 7), 24, "L P22 P", {}},
      {"run of 9", Bytes(10, 7), 10, "L P7 P2", {}},
      {"run of 8 ends with the single code", Bytes(9, 7), 9, "L P7 P", {}},
      {"run of 29", Bytes(30, 7), 30, "L P22 P7", {}},
      {"two back in the first row", {1, 2, 1, 2, 3}, 5, "L L T T L", {}},
      {"16 bytes exceeding the all-literal bound", sixteen, 16,
       "L L L L L L L L L L L L L L T L", sixteenStream},
      // The opening phase takes r codes after the first literal, then rows match from above.
      {"equal rows of 4", Repeat({1, 2, 3, 4}, 10), 4, "L L L L L A22 A7 A6",
       {0xE0, 0xF8, 1, 2, 3, 4, 1, 0x6F, 0x00}},
      {"equal rows of 16", Repeat(Iota(16), 4), 16,
       "L L L L L L L L L L L L L L L L L A22 A22 A3", {}},
      {"above-right, two back, above", {1, 2, 3, 4, 9, 3, 9, 4}, 4, "L L L L L R T A", {}},
      {"tie prefers the previous byte", {1, 5, 3, 4, 5, 5, 9}, 4, "L L L L L P L", {}},
      {"longer row match wins", {1, 5, 3, 4, 5, 5, 3}, 4, "L L L L L A2", {}},
      {"row length 1 is one row", Repeat({1, 2, 3, 4}, 3), 1, "L L L L L L L L L L L L", {}},
      {"row length above n is one row", Repeat({1, 2, 3, 4}, 3), 13, "L L L L L L L L L L L L", {}},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes stream = Pack(c.input, c.r);
    EXPECT_EQ(Codes(stream, static_cast<int64_t>(c.input.size())), c.codes);
    if (!c.stream.empty()) {
      EXPECT_EQ(stream, c.stream);
    }
    // The expected codes were compared by name only, so decoding is what checks the literal values
    // of the cases without a fixed stream.
    Bytes out;
    EXPECT_TRUE(Unpack(stream, stream.size(), static_cast<int64_t>(c.input.size()), c.r, out));
    EXPECT_EQ(out, c.input);
  }
}

TEST(PackCodecCompress, RefusesEmptyInputAndShortCapacity) {
  const Bytes input = Repeat({1, 2, 3, 4, 4, 4, 9}, 20);
  const Bytes stream = Pack(input, 7);
  const int64_t n = static_cast<int64_t>(input.size());
  // The buffer is 8 bytes longer than the stream and filled with 0xEE, so both a write on refusal
  // and one past the given capacity are seen.
  Bytes out(stream.size() + 8, 0xEE);
  EXPECT_EQ(PackCodec::Compress(out.data(), static_cast<int64_t>(out.size()), input.data(), 0, 7), 0);
  EXPECT_EQ(PackCodec::Compress(out.data(), static_cast<int64_t>(out.size()), input.data(), -5, 7), 0);
  EXPECT_EQ(PackCodec::Compress(out.data(), 0, input.data(), n, 7), 0);
  EXPECT_EQ(PackCodec::Compress(out.data(), -1, input.data(), n, 7), 0);
  // The sizes passed here are far larger than the real buffers, so the call is valid only because
  // it must return before it reads or writes.
  EXPECT_EQ(PackCodec::Compress(out.data(), PackCodec::MaxInputSize + 1, input.data(),
                                PackCodec::MaxInputSize + 1, 7), 0);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0xEE; }));

  // Capacity of exactly the stream fits; one byte less gives 0 and leaves the byte after alone.
  const int64_t exact = static_cast<int64_t>(stream.size());
  EXPECT_EQ(PackCodec::Compress(out.data(), exact, input.data(), n, 7), exact);
  EXPECT_TRUE(std::equal(stream.begin(), stream.end(), out.begin()));
  std::fill(out.begin(), out.end(), 0xEE);
  EXPECT_EQ(PackCodec::Compress(out.data(), exact - 1, input.data(), n, 7), 0);
  // Bytes before the limit may already hold part of a stream when 0 is returned. The check
  // therefore begins at exact - 1.
  EXPECT_TRUE(std::all_of(out.begin() + exact - 1, out.end(), [](uint8_t b) { return b == 0xEE; }));
}

TEST(PackCodecCompress, MaxPackedSizeHoldsEveryStreamAndIsReached) {
  struct Case { int64_t n, expected; };
  // The values for accepted sizes follow n + ceil(n / 8) + 1: 9 gives 9 + 2 + 1 = 12 and 17 gives
  // 17 + 3 + 1 = 21. Sizes below 1 or above MaxInputSize give 0.
  const Case cases[] = {{-1, 0}, {0, 0}, {1, 3}, {2, 4}, {8, 10}, {9, 12}, {16, 19}, {17, 21},
                        {1024, 1024 + 129}, {PackCodec::MaxInputSize + 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(PackCodec::MaxPackedSize(c.n), c.expected) << c.n;
  // The largest size must still be accepted, and its bound must be a real one rather than the 0
  // that stands for refusal.
  EXPECT_GT(PackCodec::MaxPackedSize(PackCodec::MaxInputSize), PackCodec::MaxInputSize);

  // Every sequence of up to 9 bytes over 3 values: single codes are the costliest per byte.
  int64_t reached = 0;
  for (int n = 1; n <= 9; ++n) {
    int combos = 1;
    for (int i = 0; i < n; ++i) combos *= 3;
    Bytes input(static_cast<size_t>(n));
    for (int combo = 0; combo < combos; ++combo) {
      // The digits of combo in base 3 are the bytes, so counting up to 3 to the power n visits
      // each sequence once, 19683 of them for n = 9.
      for (int i = 0, v = combo; i < n; ++i, v /= 3) input[i] = static_cast<uint8_t>(v % 3);
      for (int64_t r : {int64_t{2}, int64_t{3}, int64_t{n}}) {
        const int64_t size = static_cast<int64_t>(Pack(input, r).size());
        ASSERT_LE(size, PackCodec::MaxPackedSize(n));
        // The bound must be met exactly at least once. Without this count a bound that is far too
        // generous would pass.
        if (size == PackCodec::MaxPackedSize(n)) ++reached;
      }
    }
  }
  EXPECT_GT(reached, 0);
  // Literals mixed with two-back codes, as in the 19-byte case, at larger sizes.
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    Bytes input(static_cast<size_t>(1 + random() % 200));
    // About a quarter of the bytes from the third on copy the one two places back. The condition
    // on i comes first, so input[i - 2] is never read before the start.
    for (size_t i = 0; i < input.size(); ++i)
      input[i] = i >= 2 && random() % 4 == 0 ? input[i - 2] : static_cast<uint8_t>(random());
    ASSERT_LE(static_cast<int64_t>(Pack(input, 1 + random() % 40).size()),
              PackCodec::MaxPackedSize(static_cast<int64_t>(input.size())));
  }
}

// Pictures of width x height with the structure real pixel data has.
using Generator = std::function<uint8_t(int x, int y, std::mt19937& random)>;

struct Picture {
  const char* name;
  // The generator is passed by reference and advances with every draw, so the noisy pictures
  // depend on the order in which the pixels are asked for.
  Generator pixel;
};

// The truncation test picks entries 0, 1 and 10 by number, which are the two noise pictures and
// the dotted one. New entries belong at the end.
const Picture Pictures[] = {
    {"noise", [](int, int, std::mt19937& g) { return static_cast<uint8_t>(g()); }},
    {"three-value noise", [](int, int, std::mt19937& g) { return static_cast<uint8_t>(g() % 3); }},
    {"flat", [](int, int, std::mt19937&) { return uint8_t{17}; }},
    {"gradient", [](int x, int y, std::mt19937&) { return static_cast<uint8_t>(x + 3 * y); }},
    {"slow gradient", [](int x, int y, std::mt19937&) { return static_cast<uint8_t>(x / 5 + y / 3); }},
    {"horizontal stripes", [](int, int y, std::mt19937&) { return static_cast<uint8_t>(y / 2 % 3); }},
    {"vertical stripes", [](int x, int, std::mt19937&) { return static_cast<uint8_t>(x / 3 % 4 + 200); }},
    {"checkerboard", [](int x, int y, std::mt19937&) { return static_cast<uint8_t>((x ^ y) & 1); }},
    {"coarse checkerboard", [](int x, int y, std::mt19937&) { return static_cast<uint8_t>((x / 4 + y / 4) & 1 ? 9 : 0); }},
    {"diagonal", [](int x, int y, std::mt19937&) { return static_cast<uint8_t>((x + y) % 7); }},
    {"dotted flat", [](int, int, std::mt19937& g) { return static_cast<uint8_t>(g() % 13 ? 5 : g()); }},
};

Bytes MakePicture(const Picture& picture, int width, int height, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes b(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b[static_cast<size_t>(y) * width + x] = picture.pixel(x, y, random);
  return b;
}

// A noise row repeated, with some rows changed in a few places.
Bytes RepeatedRows(int width, int height, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes b(static_cast<size_t>(width) * height);
  for (int x = 0; x < width; ++x) b[x] = static_cast<uint8_t>(random() % 6);
  for (int y = 1; y < height; ++y) {
    // Each row starts as a copy of the one before it, so a changed byte also appears in the rows
    // below. About one row in three gets a single new byte.
    std::copy_n(b.begin() + (y - 1) * width, width, b.begin() + y * width);
    if (random() % 3 == 0) b[static_cast<size_t>(y) * width + random() % width] = static_cast<uint8_t>(random());
  }
  return b;
}

// An ASSERT ends only this function, so the caller goes on with its next row length after a
// failure.
void ExpectRoundTrip(const Bytes& input, int64_t r) {
  const int64_t n = static_cast<int64_t>(input.size());
  const Bytes stream = Pack(input, r);
  ASSERT_GT(stream.size(), 0u);
  ASSERT_LE(static_cast<int64_t>(stream.size()), PackCodec::MaxPackedSize(n));
  Bytes out;
  ASSERT_TRUE(Unpack(stream, stream.size(), n, r, out)) << "r " << r;
  ASSERT_EQ(out, input) << "r " << r;
}

TEST(PackCodecRoundTrip, EveryPictureUnpacksToItselfForAnyRowLength) {
  const int widths[] = {1, 2, 3, 7, 16, 23, 45};
  const int heights[] = {1, 2, 5, 13};
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    for (int width : widths) {
      for (int height : heights) {
        std::vector<std::pair<std::string, Bytes>> images;
        for (const Picture& p : Pictures) images.emplace_back(p.name, MakePicture(p, width, height, seed));
        images.emplace_back("repeated rows", RepeatedRows(width, height, seed));
        for (const auto& [name, input] : images) {
          SCOPED_TRACE(name + " " + std::to_string(width) + "x" + std::to_string(height) + " seed " +
                       std::to_string(seed));
          const int64_t n = static_cast<int64_t>(input.size());
          // Small pictures are tried with every row length, including -1, 0 and values above n.
          // For larger ones that would grow too slow, so only the lengths around 1, the width and
          // n are used, where the treatment of rows changes.
          if (n <= 120) {
            for (int64_t r = -1; r <= n + 5; ++r) ExpectRoundTrip(input, r);
          } else {
            for (int64_t r : {int64_t{1}, int64_t{2}, int64_t{width - 1}, int64_t{width}, int64_t{width + 1},
                              n - 1, n, n + 5})
              ExpectRoundTrip(input, r);
          }
          // Out-of-range row lengths are one row.
          EXPECT_EQ(Pack(input, 1), Pack(input, n));
          EXPECT_EQ(Pack(input, n + 1), Pack(input, n));
        }
      }
    }
  }
  // A picture of common size, many rows and long runs.
  for (const Picture& p : Pictures) {
    SCOPED_TRACE(p.name);
    ExpectRoundTrip(MakePicture(p, 320, 200, 99), 320);
  }
  ExpectRoundTrip(RepeatedRows(320, 200, 99), 320);
}

// The expected bytes cover all n positions even when ok is false, so a case also fixes what a
// failed call leaves behind.
struct UnpackCase {
  const char* name;
  Bytes stream;
  int64_t n, r;
  bool ok;
  Bytes expected;
};

TEST(PackCodecDecompress, HandlesRowLengthsAndMalformedStreams) {
  // The word 0x3C reads as two literals and an above-right code, which takes the byte at position
  // - r + 1. At position 2 with r = 2 that is byte 1, BB; with one row of 3 it is byte 0, AA.
  const UnpackCase cases[] = {
      // Literal AA, literal BB, then above-right: with one row it is the byte at 0.
      {"r = 1 is one row", {0x3C, 0x00, 0xAA, 0xBB}, 3, 1, true, {0xAA, 0xBB, 0xAA}},
      {"r = n", {0x3C, 0x00, 0xAA, 0xBB}, 3, 3, true, {0xAA, 0xBB, 0xAA}},
      {"r > n is one row", {0x3C, 0x00, 0xAA, 0xBB}, 3, 100, true, {0xAA, 0xBB, 0xAA}},
      {"r = 2 reads above and right", {0x3C, 0x00, 0xAA, 0xBB}, 3, 2, true, {0xAA, 0xBB, 0xBB}},
      {"a run is cut at n", {0x0A, 0x00, 0x07}, 5, 5, true, Bytes(5, 7)},
      {"extra stream bytes are ignored", {0x00, 0x00, 0x5A, 1, 2, 3}, 1, 1, true, {0x5A}},
      {"previous byte at the start", {0x01, 0x00}, 3, 3, false, Bytes(3, 0)},
      {"long run at the start", {0x05, 0x00}, 3, 3, false, Bytes(3, 0)},
      {"two back after one byte", {0x1A, 0x00, 0xAA}, 4, 4, false, {0xAA, 0, 0, 0}},
      {"row above in the first row", {0x06, 0x00, 0xAA}, 4, 2, false, {0xAA, 0, 0, 0}},
      {"row run in the first row", {0x0E, 0x00, 0xAA}, 4, 2, false, {0xAA, 0, 0, 0}},
      {"above-right of a single byte is itself", {0x0F, 0x00}, 1, 1, false, {0}},
      {"empty stream", {}, 4, 4, false, Bytes(4, 0)},
      {"half a code word", {0x00}, 2, 2, false, Bytes(2, 0)},
      {"literal missing", {0x00, 0x00, 0x33}, 2, 2, false, {0x33, 0}},
      {"code cut at the word's end", {0x00, 0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99,
                                      0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}, 17, 17, false,
       {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0, 0}},
  };
  for (const UnpackCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    EXPECT_EQ(Unpack(c.stream, c.stream.size(), c.n, c.r, out), c.ok);
    EXPECT_EQ(out, c.expected);
  }
  uint8_t untouched = 0x42;
  // Nothing to produce counts as success, even without a stream, and the output must not be
  // touched.
  EXPECT_TRUE(PackCodec::Decompress(&untouched, 0, nullptr, 0, 1));
  EXPECT_TRUE(PackCodec::Decompress(&untouched, -3, nullptr, 0, 1));
  EXPECT_EQ(untouched, 0x42);
}

// What a stopped decoding leaves: a correct prefix, then zeros.
bool IsPrefixThenZeros(const Bytes& out, const Bytes& original) {
  // From the first difference on, all bytes must be zero. If nothing differs, the range is empty
  // and the result is true. The original must be at least as long as out.
  const size_t mismatch = static_cast<size_t>(
      std::mismatch(out.begin(), out.end(), original.begin()).first - out.begin());
  return std::all_of(out.begin() + mismatch, out.end(), [](uint8_t b) { return b == 0; });
}

TEST(PackCodecDecompress, EveryTruncationStopsSafely) {
  std::vector<std::pair<Bytes, int64_t>> inputs = {
      {MakePicture(Pictures[0], 23, 5, 3), 23}, {MakePicture(Pictures[1], 16, 9, 3), 16},
      {MakePicture(Pictures[10], 31, 7, 3), 31}, {RepeatedRows(19, 11, 3), 19},
      {Repeat({1, 2, 3, 4}, 10), 4}, {Bytes(300, 8), 300}};
  for (const auto& [input, r] : inputs) {
    const Bytes stream = Pack(input, r);
    const int64_t n = static_cast<int64_t>(input.size());
    // Every shorter length must fail, which also shows that the compressor leaves no unneeded byte
    // at the end of a stream.
    for (size_t length = 0; length < stream.size(); ++length) {
      Bytes out;
      EXPECT_FALSE(Unpack(stream, length, n, r, out)) << length;
      EXPECT_TRUE(IsPrefixThenZeros(out, input)) << length;
    }
  }
}

TEST(PackCodecDecompress, RandomAndMutatedStreamsDecodeSafely) {
  std::mt19937 random(2024);
  std::vector<std::pair<Bytes, int64_t>> seeds;
  for (const Picture& p : Pictures) seeds.push_back({Pack(MakePicture(p, 17, 6, 5), 17), 17 * 6});
  Bytes out;
  for (int round = 0; round < 1000000; ++round) {
    Bytes stream;
    int64_t n;
    // Odd rounds use random bytes and test mainly early errors. Even rounds damage a valid stream
    // slightly, so decoding gets further before it meets the fault.
    if (round % 2) {
      stream.resize(random() % 48);
      // About a quarter of the bytes are kept below 16, so control words with many zero bits come
      // up more often than in plain noise.
      for (uint8_t& b : stream) b = static_cast<uint8_t>(random() % 4 ? random() : random() % 16);
      n = 1 + random() % 400;
    } else {
      const auto& seed = seeds[random() % seeds.size()];
      stream = seed.first;
      // The picture has 102 bytes, so n runs from 98 to 105 and the output may be shorter or
      // longer than what the stream was made for.
      n = seed.second + static_cast<int64_t>(random() % 8) - 4;
      if (n < 1) n = 1;
      for (int edits = 1 + random() % 4; edits > 0; --edits) {
        // Earlier edits may have emptied the stream, and a remainder by 0 is not allowed. Position
        // 0 is still valid for an insertion into an empty vector.
        const size_t at = stream.empty() ? 0 : random() % stream.size();
        switch (random() % 4) {
          case 0: if (!stream.empty()) stream[at] ^= static_cast<uint8_t>(1 << random() % 8); break;
          case 1: if (!stream.empty()) stream[at] = static_cast<uint8_t>(random()); break;
          case 2: stream.insert(stream.begin() + at, static_cast<uint8_t>(random())); break;
          default: stream.resize(at); break;
        }
      }
    }
    // The row length runs from -2 to n + 3, so values on both sides of the valid range occur.
    const int64_t r = static_cast<int64_t>(random() % (n + 6)) - 2;
    // The result is not checked, since a damaged stream may still decode. What counts is that the
    // decoder stays inside the two buffers, which Unpack allocates at exact size for a sanitizer
    // to watch.
    Unpack(stream, stream.size(), n, r, out);
    ASSERT_EQ(out.size(), static_cast<size_t>(n));
  }
}

TEST(PackCodecFormat, FixedPicturePacksToTheCheckedStream) {
  Bytes picture(PackFixture::Size);
  PackFixture::MakePicture(picture.data());
  const Bytes stream = Pack(picture, PackFixture::Width);
  EXPECT_EQ(static_cast<int64_t>(stream.size()), PackFixture::PackedSize);
  // Size and hash fix the whole stream. A compressor that picks other codes fails here even if its
  // streams still unpack correctly, and the fixture's constants are shared with the target test.
  EXPECT_EQ(PackFixture::Fnv1a(stream.data(), static_cast<int64_t>(stream.size())), PackFixture::PackedHash);
  // Each name is searched with a space on both sides, so P is not found inside P22. The added
  // spaces let the first and the last code match as well.
  const std::string codes = " " + Codes(stream, PackFixture::Size) + " ";
  for (const char* code : {" L ", " P ", " A ", " T ", " R ", " P22 ", " A22 ", " P7 ", " A7 ", " A2 "})
    EXPECT_NE(codes.find(code), std::string::npos) << code;
  Bytes out;
  EXPECT_TRUE(Unpack(stream, stream.size(), PackFixture::Size, PackFixture::Width, out));
  EXPECT_EQ(out, picture);
}

}  // namespace
