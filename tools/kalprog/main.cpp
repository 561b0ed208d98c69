// Placeholder: `assemble SOURCE -o BLOCK` writes an empty program block.
#include <cstdio>
#include <cstring>
#include <vector>
int main(int argc, char** argv) {
  if (argc != 5 || std::strcmp(argv[1], "assemble") || std::strcmp(argv[3], "-o")) return 2;
  std::vector<unsigned char> block(528, 0);
  std::memcpy(block.data(), "KAL\x01", 4);
  block[8] = 0x10; block[9] = 0x02;  // data offset 528
  block[12] = 16;
  FILE* f = std::fopen(argv[4], "wb");
  if (!f) return 1;
  std::fwrite(block.data(), 1, block.size(), f);
  return std::fclose(f) == 0 ? 0 : 1;
}
