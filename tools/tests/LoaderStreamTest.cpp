/*
 * Exercises UnpackLoader, the decoder of a packed byte stream, with streams from three sources: a
 * byte list written by hand, EncodeLoader, and LoaderStreamWriter, which builds a stream one
 * literal or match at a time. Decode is the common path: it runs the decoder into a guarded buffer
 * and returns the output together with the decoder's counts, which the tests then judge. Inputs
 * are computed or come from fixed seeds, so every run sees the same bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "runtime/LoaderStream.h"
#include "runtime/PaletteColours.h"
#include "tools/loadergen/LoaderEncoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t Guard = 0xA5;
constexpr size_t GuardSize = 64;

// Decodes into a buffer of destSize bytes followed by guard bytes, which must stay untouched.
LoaderUnpackResult Decode(const Bytes& stream, size_t destSize, Bytes& out) {
  // The output part is filled as well, so bytes the decoder did not reach still read 0xA5 after
  // the guard is cut off.
  out.assign(destSize + GuardSize, Guard);
  // The source gets a buffer of exactly its size.
  std::vector<uint8_t> src(stream);
  LoaderUnpackResult r = UnpackLoader(out.data(), static_cast<int64_t>(destSize), src.data(),
                                      static_cast<int64_t>(src.size()));
  for (size_t i = destSize; i < out.size(); ++i)
    EXPECT_EQ(out[i], Guard) << "written past the output at " << i;
  out.resize(destSize);
  return r;
}

Bytes Cube() {
  Bytes cube(ColourCubeSize);
  ComputeColourCube(cube.data());
  return cube;
}

// The standard fixes the sequence of mt19937, so a seed gives the same bytes with every library.
Bytes RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes data(size);
  for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
  return data;
}

// Runs longer than the longest match, repeats at distances 2, 255, 256, 8191 and 8192, and
// short pairs, over random filler.
Bytes StructuredBytes() {
  Bytes data = RandomBytes(9000, 7);
  data.insert(data.end(), 1000, 'r');
  Bytes block = RandomBytes(300, 8);
  for (size_t distance : {2u, 255u, 256u, 8191u, 8192u}) {
    // For distance 8191 the gap is 7891 bytes, and with the 300 bytes of the block before it the
    // second copy starts exactly 8191 bytes after the first.
    Bytes gap = RandomBytes(distance > block.size() ? distance - block.size() : 0, distance);
    data.insert(data.end(), block.begin(), block.end());
    data.insert(data.end(), gap.begin(), gap.end());
    data.insert(data.end(), block.begin(), block.begin() + std::min(distance, block.size()));
  }
  for (int i = 0; i < 200; ++i) {
    data.push_back('a' + i % 3);
    data.push_back(static_cast<uint8_t>(i * 37));
  }
  return data;
}

void ExpectRoundTrip(const Bytes& data, const char* what) {
  Bytes stream = EncodeLoader(data.data(), data.size());
  Bytes out;
  LoaderUnpackResult r = Decode(stream, data.size(), out);
  EXPECT_TRUE(r.endCode) << what;
  EXPECT_EQ(r.written, static_cast<int64_t>(data.size())) << what;
  // Equality means the encoder puts nothing after the end code and the decoder needs every byte it
  // was given.
  EXPECT_EQ(r.consumed, static_cast<int64_t>(stream.size())) << what;
  // Compared inside EXPECT_TRUE so that a failure does not print two long byte vectors.
  EXPECT_TRUE(out == data) << what;
}

}  // namespace

TEST(LoaderStream, HandAssembledStreamDecodes) {
  // Literals A, B; match 2 at distance 2; match 4 at distance 1; end code. One control word:
  // bits 0 0 | 1 00 | 1 010 1 | 1 110 -> 0x3EA4.
  const Bytes stream = {0xA4, 0x3E, 'A', 'B', 0x02, 0x01, 0xFF, 0x00, 0x00, 0x00};
  Bytes out;
  LoaderUnpackResult r = Decode(stream, 16, out);
  EXPECT_TRUE(r.endCode);
  // Two literals, two bytes from the first match and four from the second make 8.
  EXPECT_EQ(r.written, 8);
  // The control word takes 2 bytes, the literals 2, the two matches and the end code one each: 7
  // of the 10 bytes.
  EXPECT_EQ(r.consumed, 7) << "nothing after the end code is read";
  EXPECT_EQ(std::string(out.begin(), out.begin() + 8), "ABABBBBB");
}

TEST(LoaderStream, EncoderRoundTrips) {
  ExpectRoundTrip(Cube(), "colour cube");
  ExpectRoundTrip(RandomBytes(100000, 1), "random");
  ExpectRoundTrip(StructuredBytes(), "structured");
  ExpectRoundTrip(Bytes(), "empty");
  ExpectRoundTrip(Bytes(1, 'x'), "one byte");
  ExpectRoundTrip(Bytes(280, 0), "run of 280");
}

TEST(LoaderStream, CubeStreamIsCompact) {
  Bytes cube = Cube();
  // The round trip would also pass if the encoder wrote only literals. This limit is what notices
  // a loss of compression.
  EXPECT_LT(EncodeLoader(cube.data(), cube.size()).size(), 32000u);
}

TEST(LoaderStream, EveryLengthAndDistanceClassDecodes) {
  // With this many bytes written first, every tested distance lies inside the output.
  const Bytes prefix = RandomBytes(LoaderMaxDistance, 3);
  struct Case { uint32_t length, distance; };
  std::vector<Case> cases;
  for (uint32_t length = LoaderMinMatch; length <= LoaderMaxMatch; ++length)
    cases.push_back({length, 1 + length % 200});
  // The high parts 0 to 31 with three low bytes each reach up to 31 * 256 + 255 = 8191. The pair
  // 0, 0 is left out, since a distance of 0 is no match.
  for (uint32_t high = 0; high < 32; ++high)
    for (uint32_t low : {0u, 1u, 255u})
      if (high << 8 | low) cases.push_back({3 + high % 30, high << 8 | low});
  for (const Case& c : cases) {
    LoaderStreamWriter w;
    for (uint8_t b : prefix) w.Literal(b);
    w.Match(c.length, c.distance);
    w.End();
    Bytes expected = prefix;
    // Built byte by byte because a match may overlap its own output. The case with length 3 and
    // distance 1 reads the last byte of the prefix and then the copies just appended.
    for (uint32_t i = 0; i < c.length; ++i) expected.push_back(expected[expected.size() - c.distance]);
    Bytes out;
    LoaderUnpackResult r = Decode(w.Bytes(), expected.size(), out);
    EXPECT_TRUE(r.endCode && out == expected) << "length " << c.length << " distance " << c.distance;
  }
}

TEST(LoaderStream, MatchBeforeOutputStartEndsDecoding) {
  struct Case { int literals; uint32_t length, distance; bool reachable; };
  const Case cases[] = {
      {0, 3, 1, false},   // nothing written yet
      {2, 2, 3, false},   // one byte too far
      {2, 5, 2, true},    // reaching exactly the start is fine
      {10, 30, 300, false},
  };
  for (const Case& c : cases) {
    LoaderStreamWriter w;
    for (int i = 0; i < c.literals; ++i) w.Literal(static_cast<uint8_t>('a' + i));
    w.Match(c.length, c.distance);
    w.Literal('z');
    w.End();
    Bytes out;
    LoaderUnpackResult r = Decode(w.Bytes(), 64, out);
    // When the match is refused, neither it nor the z after it may reach the output. In the
    // reachable case 2 literals, 5 copied bytes and the z make 8.
    EXPECT_EQ(r.written, c.reachable ? c.literals + c.length + 1 : c.literals) << "distance " << c.distance;
    EXPECT_EQ(r.endCode, c.reachable) << "distance " << c.distance;
  }
}

TEST(LoaderStream, TruncatedStreamIsSafeAtEveryCut) {
  Bytes data = StructuredBytes();
  // The first 9000 bytes of the data are random filler, so what remains is nearly all literals.
  // The run added next supplies the match codes.
  data.resize(1500);
  data.insert(data.end(), 400, 'q');  // a long match near the end
  Bytes stream = EncodeLoader(data.data(), data.size());
  // The full length is left out, so each cut loses at least the last byte and the end code can
  // never be complete.
  for (size_t cut = 0; cut < stream.size(); ++cut) {
    Bytes part(stream.begin(), stream.begin() + cut);
    Bytes out;
    LoaderUnpackResult r = Decode(part, data.size(), out);
    ASSERT_FALSE(r.endCode) << "cut " << cut;
    ASSERT_LE(r.consumed, static_cast<int64_t>(cut)) << "cut " << cut;
    ASSERT_LE(r.written, static_cast<int64_t>(data.size())) << "cut " << cut;
  }
}

TEST(LoaderStream, FullOutputStopsWriting) {
  Bytes cube = Cube();
  Bytes stream = EncodeLoader(cube.data(), cube.size());
  for (size_t size : {0u, 1u, 1000u, 262143u}) {
    Bytes out;
    LoaderUnpackResult r = Decode(stream, size, out);
    EXPECT_EQ(r.written, static_cast<int64_t>(size));
    EXPECT_TRUE(std::equal(out.begin(), out.end(), cube.begin())) << "output size " << size;
  }
  // Matches copy what fits, even nothing, and decoding goes on; a literal that finds the output
  // full ends it.
  struct Case { bool literalAfterFull; bool endCode; };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    LoaderStreamWriter w;
    w.Literal('a');
    // The output holds 10 bytes. After the literal this match has room for 9 of its 100, and the
    // next one for none, yet the end code is still reached unless a literal comes first.
    w.Match(100, 1);
    w.Match(5, 1);
    if (c.literalAfterFull) w.Literal('b');
    w.End();
    Bytes out;
    LoaderUnpackResult r = Decode(w.Bytes(), 10, out);
    EXPECT_EQ(r.written, 10);
    EXPECT_EQ(r.endCode, c.endCode) << "literal after full output " << c.literalAfterFull;
    EXPECT_EQ(out, Bytes(10, 'a'));
  }
}
