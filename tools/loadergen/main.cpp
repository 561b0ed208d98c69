// loadergen OUT: writes the resource "LOADER": its header, then the colour cube compressed.
#include <cstdio>
#include <vector>

#include "runtime/LoaderStream.h"
#include "runtime/PaletteColours.h"
#include "tools/loadergen/LoaderEncoder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: loadergen OUT\n");
    return 2;
  }
  std::vector<uint8_t> cube(ColourCubeSize);
  ComputeColourCube(cube.data());
  std::vector<uint8_t> stream = EncodeLoader(cube.data(), cube.size());

  // Decodes the stream before the output is opened, so a stream that fails the round trip leaves
  // an existing file untouched.
  std::vector<uint8_t> check(cube.size());
  LoaderUnpackResult result = UnpackLoader(check.data(), static_cast<int64_t>(check.size()), stream.data(),
                                           static_cast<int64_t>(stream.size()));
  if (!result.endCode || check != cube) {
    std::fprintf(stderr, "loadergen: the stream does not decode to the colour cube\n");
    return 1;
  }

  FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  const uint8_t header[LoaderHeaderSize] = {0x1B, 0x58, 0x43, 0x44, 0, 0};
  // The && skips the stream when the header was not written in full.
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header &&
            std::fwrite(stream.data(), 1, stream.size(), f) == stream.size();
  // Buffered bytes may reach the disk only on closing, so a full disk can show up first here; the
  // file is closed even after a failed write.
  if (std::fclose(f) != 0) ok = false;
  if (!ok) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
