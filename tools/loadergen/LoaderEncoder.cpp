/*
 * Compresses a byte buffer into the loader's stream of literals and back references. EncodeLoader
 * asks a hash-chain finder for the longest earlier match at a position and passes the chosen token
 * to a writer, which mixes control words and plain bytes in one buffer. The finder's insertion
 * cursor moves only forward, so positions are queried in ascending order. Calls on the writer fix
 * the stream's byte order, with the end code last.
 */
#include "tools/loadergen/LoaderEncoder.h"

#include <algorithm>

#include "runtime/LoaderStream.h"

namespace {

constexpr int HashBits = 16;
constexpr int ChainDepth = 256;

struct FoundMatch {
  uint32_t length, distance;
};

// Hash chains over 3-byte prefixes, and the last position of every byte pair for length-2 matches.
class MatchFinder {
 public:
  MatchFinder(const uint8_t* data, size_t size)
      : data_(data), size_(size), head_(1u << HashBits, -1), prev_(size, -1), pairLast_(1u << 16, -1) {}

  // Makes every position below pos a match candidate.
  void InsertUpTo(size_t pos) {
    for (; inserted_ < pos; ++inserted_) {
      size_t i = inserted_;
      if (i + 1 < size_) pairLast_[Pair(i)] = static_cast<int64_t>(i);
      if (i + 2 < size_) {
        uint32_t h = Hash(i);
        prev_[i] = head_[h];
        head_[h] = static_cast<int64_t>(i);
      }
    }
  }

  // Longest match at pos, the nearest of equal length; length 0 when none.
  FoundMatch Find(size_t pos) {
    InsertUpTo(pos);
    FoundMatch best = {0, 0};
    size_t limit = std::min<size_t>(LoaderMaxMatch, size_ - pos);
    if (limit < static_cast<size_t>(LoaderMinMatch)) return best;
    if (limit >= 3) {
      int depth = ChainDepth;
      // Chains run from the newest position to older ones, so distance only grows: the first one
      // out of range ends the search, and the strict comparison below keeps the nearest of equal
      // lengths. The hash can collide, hence the full count from byte 0.
      for (int64_t c = head_[Hash(pos)]; c >= 0 && depth-- > 0; c = prev_[c]) {
        size_t distance = pos - static_cast<size_t>(c);
        if (distance > static_cast<size_t>(LoaderMaxDistance)) break;
        size_t length = 0;
        while (length < limit && data_[c + length] == data_[pos + length]) ++length;
        if (length >= 3 && length > best.length) {
          best = {static_cast<uint32_t>(length), static_cast<uint32_t>(distance)};
          if (length == limit) break;
        }
      }
    }
    if (best.length < 3) {
      int64_t p = pairLast_[Pair(pos)];
      if (p >= 0 && pos - static_cast<size_t>(p) <= static_cast<size_t>(LoaderMaxPairDistance))
        best = {2, static_cast<uint32_t>(pos - static_cast<size_t>(p))};
    }
    return best;
  }

 private:
  uint32_t Pair(size_t i) const { return data_[i] | data_[i + 1] << 8; }
  uint32_t Hash(size_t i) const {
    uint32_t key = data_[i] | data_[i + 1] << 8 | data_[i + 2] << 16;
    return (key * 2654435761u) >> (32 - HashBits);
  }

  const uint8_t* data_;
  size_t size_;
  size_t inserted_ = 0;
  std::vector<int64_t> head_, prev_, pairLast_;
};

}  // namespace

void LoaderStreamWriter::Bit(uint32_t bit) {
  // The next word is reserved only when a bit needs it, so plain bytes pushed after the 16th bit
  // stand before it. used_ starts at 16, which makes the very first bit reserve a word.
  if (used_ == 16) {
    word_ = out_.size();
    out_.push_back(0);
    out_.push_back(0);
    used_ = 0;
  }
  if (bit) out_[word_ + used_ / 8] |= static_cast<uint8_t>(1u << (used_ % 8));
  ++used_;
}

// Length code n (2..25): its low bit, then pairs added until a 0, which is implied from 24 on.
void LoaderStreamWriter::LengthCode(uint32_t n) {
  uint32_t low = n & 1;
  Bit(low);
  for (uint32_t k = (n - 2 - low) / 2; k > 0; --k) Bit(1);
  if (n < 24) Bit(0);
}

void LoaderStreamWriter::Bits(uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) Bit(value >> i & 1);
}

// High part of the distance, 0..31, as the decoder's tree reads it back.
void LoaderStreamWriter::DistanceHigh(uint32_t d) {
  if (d == 0) {
    Bit(1);
    return;
  }
  Bit(0);
  if (d <= 2) {
    Bits(d - 1, 3);
    return;
  }
  if (d <= 6) {
    Bits((d + 1) >> 1, 3);
    Bit((d + 1) & 1);
    return;
  }
  // Undoes the decoder's two widening steps. For d = 20: v2 = 17, v1 = 12, so after the leading 0
  // come 110, 1, 0 and 0.
  uint32_t v2 = d > 13 ? (d + 14) >> 1 : d;  // value after the second extension
  uint32_t v1 = (v2 + 7) >> 1;               // value after the first extension
  Bits((v1 + 1) >> 1, 3);
  Bit((v1 + 1) & 1);
  Bit((v2 + 7) & 1);
  if (d > 13) Bit((d + 14) & 1);
}

void LoaderStreamWriter::Literal(uint8_t byte) {
  Bit(0);
  out_.push_back(byte);
}

void LoaderStreamWriter::Match(uint32_t length, uint32_t distance) {
  Bit(1);
  // Code 7 is the escape to a length byte, so length 6 is code 6 but length 7 is code 8.
  if (length <= 6) {
    LengthCode(length);
  } else if (length <= static_cast<uint32_t>(LoaderMaxShortMatch)) {
    LengthCode(length + 1);
  } else {
    LengthCode(7);
    out_.push_back(static_cast<uint8_t>(length - LoaderLongMatchBase));
  }
  // Length 2 carries just the low distance byte, hence its limit of 255.
  if (length != 2) DistanceHigh(distance >> 8);
  out_.push_back(static_cast<uint8_t>(distance & 0xFF));
}

void LoaderStreamWriter::End() {
  Bit(1);
  LengthCode(7);
  out_.push_back(LoaderEndByte);
}

std::vector<uint8_t> EncodeLoader(const uint8_t* data, size_t size) {
  LoaderStreamWriter w;
  MatchFinder finder(data, size);
  size_t pos = 0;
  FoundMatch match = finder.Find(0);
  while (pos < size) {
    if (match.length == 0) {
      w.Literal(data[pos++]);
      match = pos < size ? finder.Find(pos) : FoundMatch{0, 0};
      continue;
    }
    // A longer match one byte later is worth a literal now.
    FoundMatch next = pos + 1 < size ? finder.Find(pos + 1) : FoundMatch{0, 0};
    // The match found here is kept for the next round, where it may be put off again; on equal
    // length the earlier one wins.
    if (next.length > match.length) {
      w.Literal(data[pos++]);
      match = next;
      continue;
    }
    w.Match(match.length, match.distance);
    pos += match.length;
    match = pos < size ? finder.Find(pos) : FoundMatch{0, 0};
  }
  w.End();
  return w.Bytes();
}
