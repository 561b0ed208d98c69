/*
 * Gives TestProgramMagic four leading bytes and a size: letter case and the fourth byte must match
 * exactly, and 499 bytes are Bad even with a good magic, while 500 are enough.
 */
#include <gtest/gtest.h>

#include "runtime/ProgramBlock.h"

TEST(ProgramMagic, AcceptsBothMagicsFromFiveHundredBytes) {
  uint8_t block[600] = {};
  struct Case { const char* magic; uint64_t size; ProgramMagic expected; };
  const Case cases[] = {
      {"KAL\x01", 500, ProgramMagic::Plain},   {"REL\x01", 600, ProgramMagic::Scrambled},
      {"KAL\x01", 499, ProgramMagic::Bad},     {"KAL\x02", 600, ProgramMagic::Bad},
      {"kal\x01", 600, ProgramMagic::Bad},
  };
  for (const Case& c : cases) {
    std::copy(c.magic, c.magic + 4, block);
    EXPECT_EQ(TestProgramMagic(block, c.size), c.expected) << c.magic << " size " << c.size;
  }
}
