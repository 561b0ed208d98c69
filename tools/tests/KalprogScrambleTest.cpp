// The text scrambling of "REL" programs.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/TextScramble.h"

// Scrambles bytes in place and checks that fewer than 16 of 1024 keep their value and that
// unscrambling restores them all; a run of equal characters must come out with no equal
// neighbours.
TEST(TextScramble, RoundTripsEveryByteAtEveryPosition) {
  std::vector<uint8_t> plain;
  // 7 is odd, so 256 steps of i give each byte value once.
  for (int i = 0; i < 1024; i++) plain.push_back(static_cast<uint8_t>(i * 7 + i / 256));
  std::vector<uint8_t> bytes = plain;
  ScrambleTextBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
  int same = 0;
  for (size_t i = 0; i < bytes.size(); i++) same += bytes[i] == plain[i];
  EXPECT_LT(same, 16);
  UnscrambleTextBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(bytes, plain);
}

TEST(TextScramble, RepeatedCharactersDoNotRepeat) {
  std::vector<uint8_t> bytes(8, 'a');
  ScrambleTextBytes(bytes.data(), 8);
  for (size_t i = 1; i < bytes.size(); i++) EXPECT_NE(bytes[i], bytes[i - 1]);
  ScrambleTextBytes(nullptr, 0);  // an empty string is left alone
}
