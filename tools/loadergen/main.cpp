// Placeholder: writes the resource header only.
#include <cstdio>
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) return 1;
  const unsigned char header[6] = {0x1B, 0x58, 0x43, 0x44, 0, 0};
  std::fwrite(header, 1, 6, f);
  return std::fclose(f) == 0 ? 0 : 1;
}
