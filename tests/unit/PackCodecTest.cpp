/*
 * Packs the fixture's picture, compares the stream's length and hash with the fixture's constants,
 * then unpacks it and expects the first picture back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tools/tests/PackCodecFixture.h"
#include "values/PackCodec.h"

// The target build packs the fixed picture to the same stream as the host build.
TEST(PackCodec, FixedPicturePacksToTheHostStream) {
  static uint8_t picture[PackFixture::Size];
  static uint8_t stream[PackFixture::Size + PackFixture::Size / 8 + 2];
  static uint8_t unpacked[PackFixture::Size];
  PackFixture::MakePicture(picture);
  // Compress writes into a buffer sized by hand, so the codec's own bound is checked against it
  // first.
  ASSERT_GE(static_cast<int64_t>(sizeof stream), PackCodec::MaxPackedSize(PackFixture::Size));
  const int64_t size = PackCodec::Compress(stream, sizeof stream, picture, PackFixture::Size, PackFixture::Width);
  EXPECT_EQ(size, PackFixture::PackedSize);
  EXPECT_EQ(PackFixture::Fnv1a(stream, size), PackFixture::PackedHash);
  EXPECT_TRUE(PackCodec::Decompress(unpacked, PackFixture::Size, stream, size, PackFixture::Width));
  EXPECT_EQ(0, memcmp(unpacked, picture, sizeof picture));
}
