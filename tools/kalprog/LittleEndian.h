/*
 * Assembles and splits integers byte by byte, so the result depends on neither the host's byte
 * order nor the pointer's alignment. The Get functions check no length: the caller guarantees 2, 4
 * or 8 readable bytes.
 */
#pragma once
// Little-endian integers of the block and of the media files.
#include <cstdint>
#include <vector>

inline uint16_t GetUint16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline int32_t GetInt32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// The low half passes through uint32_t, or a set bit 31 would be sign-extended and fill the high
// half with ones.
inline uint64_t GetUint64(const uint8_t* p) {
  return static_cast<uint32_t>(GetInt32(p)) | static_cast<uint64_t>(static_cast<uint32_t>(GetInt32(p + 4))) << 32;
}

inline void PutUint16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void PutInt32(std::vector<uint8_t>& out, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void PutUint64(std::vector<uint8_t>& out, uint64_t value) {
  for (int i = 0; i < 8; i++) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
