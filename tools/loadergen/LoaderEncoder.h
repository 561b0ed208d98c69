#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Writes tokens in the stream format of the resource "LOADER": plain bytes and control bits in
// the order in which the decoder takes them; a control word is reserved where the decoder will
// load it, when its first bit is written.
class LoaderStreamWriter {
 public:
  void Literal(uint8_t byte);
  // length 2..279; distance 1..8191, at most 255 for length 2.
  void Match(uint32_t length, uint32_t distance);
  void End();
  const std::vector<uint8_t>& Bytes() const { return out_; }

 private:
  void Bit(uint32_t bit);
  void Bits(uint32_t value, int count);
  void LengthCode(uint32_t n);
  void DistanceHigh(uint32_t d);

  std::vector<uint8_t> out_;
  size_t word_ = 0;
  int used_ = 16;  // bits taken from the current control word
};

// Compresses data into the stream (without the resource header), ended by the end code.
// Greedy parse with one step of lazy evaluation over hash chains.
std::vector<uint8_t> EncodeLoader(const uint8_t* data, size_t size);
