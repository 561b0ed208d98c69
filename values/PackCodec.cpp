#include "values/PackCodec.h"

#include <cstddef>
#include <cstring>

namespace {

// Code values as put into a code word, first bit read in bit 0.
constexpr uint32_t LiteralCode = 0;    // 0
constexpr uint32_t PreviousCode = 1;   // 1 0 0
constexpr uint32_t AboveCode = 3;      // 1 1 0
constexpr uint32_t PreviousRun = 5;    // 1 0 1, then k in three bits
constexpr uint32_t AboveRun = 7;       // 1 1 1, then k in three bits
constexpr uint32_t LongRun = 22;       // the count that k = 0 stands for
constexpr uint32_t MaxShortRun = 7;

// The row length the codes use: one row when r is out of range.
ptrdiff_t RowLength(int64_t r, ptrdiff_t n) { return r > n || r <= 1 ? n : static_cast<ptrdiff_t>(r); }

// Packer state: the current code word and its literals are staged until the word is full.
struct Packer {
  uint8_t* output;
  ptrdiff_t capacity;
  ptrdiff_t written;
  uint32_t word;
  int bits;                 // bits of the word in use, 0..16
  int staged;               // bytes in stage: the word's two, then its literals (at most 16)
  bool overflow;            // the stream would not fit in the capacity
  uint8_t stage[2 + 16];
};

void FlushStage(Packer& k) {
  k.stage[0] = static_cast<uint8_t>(k.word);
  k.stage[1] = static_cast<uint8_t>(k.word >> 8);
  if (k.capacity - k.written < k.staged) {
    k.overflow = true;
  } else {
    std::memcpy(k.output + k.written, k.stage, static_cast<size_t>(k.staged));
    k.written += k.staged;
  }
  k.staged = 2;
}

void PutBits(Packer& k, uint32_t value, int width) {
  k.word |= value << k.bits;
  if (k.bits + width > 16) {
    FlushStage(k);
    k.word = value >> (16 - k.bits);
    k.bits += width - 16;
  } else {
    k.bits += width;
  }
}

void PutLiteral(Packer& k, uint8_t byte) {
  PutBits(k, LiteralCode, 1);
  k.stage[k.staged++] = byte;
}

void PutRun(Packer& k, ptrdiff_t count, uint32_t singleCode, uint32_t runPrefix) {
  while (count > 0) {
    if (count == 1) {
      PutBits(k, singleCode, 3);
      count = 0;
    } else if (count >= static_cast<ptrdiff_t>(LongRun)) {
      PutBits(k, runPrefix, 6);
      count -= LongRun;
    } else {
      const uint32_t run = count < static_cast<ptrdiff_t>(MaxShortRun) ? static_cast<uint32_t>(count) : MaxShortRun;
      PutBits(k, runPrefix | run << 3, 6);
      count -= run;
    }
  }
}

// Bytes from `at` on equal to the byte `back` positions before each of them.
ptrdiff_t MatchLength(const uint8_t* input, ptrdiff_t at, ptrdiff_t n, ptrdiff_t back) {
  ptrdiff_t length = 0;
  while (at + length < n && input[at + length] == input[at + length - back]) ++length;
  return length;
}

// Bytes from `at` on equal to the byte before `at`.
ptrdiff_t RunLength(const uint8_t* input, ptrdiff_t at, ptrdiff_t n) {
  const uint8_t byte = input[at - 1];
  ptrdiff_t length = 0;
  while (at + length < n && input[at + length] == byte) ++length;
  return length;
}

// Code-word reader; the literal bytes are read from the same position between the words.
struct Reader {
  const uint8_t* next;
  const uint8_t* end;
  uint32_t word;
  int bits;  // unread bits of the word
};

bool ReadBits(Reader& in, int width, uint32_t& value) {
  if (in.bits >= width) {
    value = in.word & ((1u << width) - 1);
    in.word >>= width;
    in.bits -= width;
    return true;
  }
  const int low = in.bits;
  value = in.word;
  if (in.end - in.next < 2) return false;
  in.word = in.next[0] | static_cast<uint32_t>(in.next[1]) << 8;
  in.next += 2;
  const int high = width - low;
  value |= (in.word & ((1u << high) - 1)) << low;
  in.word >>= high;
  in.bits = 16 - high;
  return true;
}

}  // namespace

namespace PackCodec {

// Every code the packer writes yields at least one byte. A literal costs one bit and one byte;
// any other code costs at most 6 bits per byte it yields. With L literals among n bytes the code
// bits are B <= L + 6 (n - L), and the stream of L + 2 ceil(B / 16) bytes is at most
// L + (6n - 5L + 15) / 8 = (3L + 6n + 15) / 8 <= (9n + 15) / 8, so n + floor((n + 15) / 8).
// That is never more than one byte above n + 2 ceil(n / 16), and reached by 16 bytes 0..13, 12, 99.
int64_t MaxPackedSize(int64_t n) {
  if (n < 1 || n > MaxInputSize) return 0;
  return n + n / 8 + (n % 8 + 15) / 8;
}

int64_t Compress(uint8_t* output, int64_t outputCapacity, const uint8_t* input, int64_t n, int64_t r) {
  if (n < 1 || n > MaxInputSize) return 0;
  const ptrdiff_t size = static_cast<ptrdiff_t>(n);
  const ptrdiff_t row = RowLength(r, size);
  const int64_t worstCase = MaxPackedSize(n);  // no stream is longer, and it fits in ptrdiff_t
  Packer k{};
  k.output = output;
  k.capacity = static_cast<ptrdiff_t>(outputCapacity < 0 ? 0 : outputCapacity < worstCase ? outputCapacity : worstCase);
  k.staged = 2;

  PutLiteral(k, input[0]);
  ptrdiff_t at = 1;
  // Opening phase: r codes after the first literal, none looking a row back; afterwards more than
  // a row lies behind.
  for (ptrdiff_t codes = 0; codes < row && at < size && !k.overflow; ++codes) {
    const ptrdiff_t run = RunLength(input, at, size);
    if (run > 0) {
      PutRun(k, run, PreviousCode, PreviousRun);
      at += run;
      continue;
    }
    if (at >= 2 && input[at] == input[at - 2]) {
      PutBits(k, PreviousRun | 1 << 3, 6);
    } else {
      PutLiteral(k, input[at]);
    }
    ++at;
  }
  while (at < size && !k.overflow) {
    const ptrdiff_t run = RunLength(input, at, size);
    const ptrdiff_t match = MatchLength(input, at, size, row);
    if (run == 0 && match == 0) {
      if (input[at] == input[at - 2]) {
        PutBits(k, PreviousRun | 1 << 3, 6);
      } else if (input[at] == input[at - row + 1]) {
        PutBits(k, AboveRun | 1 << 3, 6);
      } else {
        PutLiteral(k, input[at]);
      }
      ++at;
    } else if (run >= match) {
      PutRun(k, run, PreviousCode, PreviousRun);
      at += run;
    } else {
      PutRun(k, match, AboveCode, AboveRun);
      at += match;
    }
  }
  FlushStage(k);
  return k.overflow ? 0 : k.written;
}

bool Decompress(uint8_t* output, int64_t n, const uint8_t* stream, int64_t streamLength, int64_t r) {
  if (n < 1) return true;
  if (n > INTPTR_MAX) return false;
  const ptrdiff_t size = static_cast<ptrdiff_t>(n);
  const ptrdiff_t row = RowLength(r, size);
  Reader in{stream, stream + (streamLength > 0 ? static_cast<ptrdiff_t>(streamLength) : 0), 0, 0};
  ptrdiff_t at = 0;
  while (at < size) {
    uint32_t code;
    if (!ReadBits(in, 1, code)) break;
    if (code == LiteralCode) {
      if (in.next == in.end) break;
      output[at++] = *in.next++;
      continue;
    }
    // Every other code copies count bytes, each from `back` positions before it.
    if (!ReadBits(in, 2, code)) break;
    ptrdiff_t back = code & 1 ? row : 1;
    ptrdiff_t count = 1;
    if (code & 2) {
      uint32_t run;
      if (!ReadBits(in, 3, run)) break;
      if (run == 1) {
        back = code & 1 ? row - 1 : 2;
      } else {
        count = run == 0 ? LongRun : run;
      }
    }
    if (back < 1 || back > at) break;
    if (count > size - at) count = size - at;
    for (ptrdiff_t i = 0; i < count; ++i) output[at + i] = output[at + i - back];
    at += count;
  }
  if (at == size) return true;
  std::memset(output + at, 0, static_cast<size_t>(size - at));
  return false;
}

}  // namespace PackCodec
