// Stream coding of hus files.
//
// A stream is a sequence of blocks. Each block starts with a 16-bit token
// count and three code tables sent as code lengths: a small table that codes
// the lengths of the literal/length table, the literal/length table itself
// (symbols 0-255 are bytes, 256-509 back-references of 3-256 bytes) and the
// distance table (symbol d means an offset of 2^(d-1) plus d-1 more bits;
// offset 0 is the byte just before).
// Bits are taken most significant first.
#include "embroidery/hus_codec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "embroidery/bytes.h"

namespace embroidery {

namespace {

// The longest code a table may use: decoding looks at 16 bits at a time.
constexpr int kMaxCodeBits = 16;

class BitReader {
 public:
  explicit BitReader(ByteView data) : data_(data), total_(data.size() * 8) {}

  // The next n bits (n at most 24) without consuming them; zero past the end.
  std::uint32_t peek(int n) const {
    if (n <= 0) return 0;
    std::size_t byte = pos_ >> 3;
    int shift = static_cast<int>(pos_ & 7);
    std::uint32_t w = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      w = (w << 8) | (byte + i < data_.size() ? data_[byte + i] : 0u);
    }
    return (w << shift) >> (32 - n);
  }
  void consume(int n) {
    pos_ += static_cast<std::size_t>(n);
    if (pos_ > total_) overrun_ = true;
  }
  // Reads n bits (n at most 31).
  std::uint32_t read(int n) {
    std::uint32_t v = 0;
    while (n > 0) {
      int k = std::min(n, 16);
      v = (v << k) | peek(k);
      consume(k);
      n -= k;
    }
    return v;
  }
  bool exhausted() const { return pos_ >= total_; }
  bool overrun() const { return overrun_; }

 private:
  ByteView data_;
  std::size_t total_;
  std::size_t pos_ = 0;
  bool overrun_ = false;
};

// A canonical prefix code, or a table that always yields one value.
//
// Codes are handed out in order of length, and within one length in order of
// symbol. Decoding compares the next bits with the first code of each length
// in turn, so building a table costs time in proportion to its symbol count
// (at most 510), never to 2^16: a hostile stream that starts a new block
// every few bytes cannot make each block cost a large table.
class Code {
 public:
  void set_single(int value) {
    single_ = value;
    width_ = 0;
  }

  // Builds the code from code lengths (0 = symbol unused). Fails when a length
  // exceeds 16 bits or the lengths ask for more codes than exist. An
  // incomplete code is accepted; decoding an unassigned code fails.
  bool build(const std::vector<std::uint8_t>& lengths) {
    single_ = -1;
    width_ = 0;
    count_.fill(0);
    for (std::uint8_t l : lengths) {
      if (l > kMaxCodeBits) return false;
      ++count_[l];
      width_ = std::max<int>(width_, l);
    }
    // Room left in the code space, and the first code and the first entry
    // of `symbols_` of each length.
    std::int64_t room = 1;
    std::uint32_t code = 0;
    std::uint32_t index = 0;
    for (int len = 1; len <= width_; ++len) {
      room = 2 * room - count_[static_cast<std::size_t>(len)];
      if (room < 0) return false;
      first_code_[static_cast<std::size_t>(len)] = code;
      first_index_[static_cast<std::size_t>(len)] = index;
      code = (code + count_[static_cast<std::size_t>(len)]) << 1;
      index += count_[static_cast<std::size_t>(len)];
    }
    symbols_.resize(index);
    std::array<std::uint32_t, kMaxCodeBits + 1> next = first_index_;
    for (std::size_t s = 0; s < lengths.size(); ++s)
      if (lengths[s] != 0) symbols_[next[lengths[s]]++] = static_cast<std::int16_t>(s);
    return true;
  }

  // The next symbol, or -1 when the bits match no code.
  int decode(BitReader& bits) const {
    if (single_ >= 0) return single_;
    if (width_ == 0) return -1;
    const std::uint32_t window = bits.peek(width_);
    for (int len = 1; len <= width_; ++len) {
      const std::uint32_t code = window >> (width_ - len);
      const std::uint32_t k = code - first_code_[static_cast<std::size_t>(len)];
      if (code >= first_code_[static_cast<std::size_t>(len)] && k < count_[static_cast<std::size_t>(len)]) {
        bits.consume(len);
        return symbols_[first_index_[static_cast<std::size_t>(len)] + k];
      }
    }
    return -1;
  }

 private:
  int single_ = -1;
  int width_ = 0;
  std::array<std::uint32_t, kMaxCodeBits + 1> count_{};
  std::array<std::uint32_t, kMaxCodeBits + 1> first_code_{};
  std::array<std::uint32_t, kMaxCodeBits + 1> first_index_{};
  std::vector<std::int16_t> symbols_;  // symbols in code order
};

// A code length sent as 3 bits; 7 is followed by up to 13 one-bits, each
// adding one, ended by a zero bit unless all 13 are ones.
int read_length(BitReader& bits) {
  int m = static_cast<int>(bits.read(3));
  if (m == 7) {
    for (int k = 0; k < 13; ++k) {
      if (bits.read(1) == 0) break;
      ++m;
    }
  }
  return m;
}

// Reads a table sent as a count and code lengths (the code-length table and
// the distance table). `skip_at` is the index after which a 2-bit count of
// zero lengths follows (-1: none).
bool read_length_table(BitReader& bits, int count_bits, int skip_at, Code& code) {
  int count = static_cast<int>(bits.read(count_bits));
  if (count == 0) {
    code.set_single(static_cast<int>(bits.read(count_bits)));
    return !bits.overrun();
  }
  std::vector<std::uint8_t> lengths(static_cast<std::size_t>(count), 0);
  int i = 0;
  while (i < count && !bits.overrun()) {
    lengths[static_cast<std::size_t>(i++)] = static_cast<std::uint8_t>(read_length(bits));
    if (i == skip_at) i = std::min(count, i + static_cast<int>(bits.read(2)));
  }
  return !bits.overrun() && code.build(lengths);
}

// Reads the literal/length table, whose lengths are coded with `lengths_code`.
bool read_symbol_table(BitReader& bits, const Code& lengths_code, Code& code) {
  int count = static_cast<int>(bits.read(9));
  if (count == 0) {
    code.set_single(static_cast<int>(bits.read(9)));
    return !bits.overrun();
  }
  std::vector<std::uint8_t> lengths(static_cast<std::size_t>(count), 0);
  int i = 0;
  while (i < count) {
    int t = lengths_code.decode(bits);
    if (t < 0 || bits.overrun()) return false;
    if (t <= 2) {
      int zeros = t == 0 ? 1 : t == 1 ? 3 + static_cast<int>(bits.read(4)) : 20 + static_cast<int>(bits.read(9));
      i = std::min(count, i + zeros);  // lengths are already zero
    } else {
      lengths[static_cast<std::size_t>(i++)] = static_cast<std::uint8_t>(t - 2);
    }
  }
  return !bits.overrun() && code.build(lengths);
}

}  // namespace

void hus_compress(ByteView data, Bytes& out) {
  constexpr std::size_t kChunk = 65535;
  out.reserve(out.size() + data.size() + 8 * (data.size() / kChunk + 1));
  std::uint32_t acc = 0;  // bits not yet written, right-aligned
  int pending = 0;
  auto put = [&](std::uint32_t value, int bits) {
    acc = (acc << bits) | (value & ((1u << bits) - 1));
    pending += bits;
    while (pending >= 8) {
      pending -= 8;
      out.push_back(static_cast<std::uint8_t>(acc >> pending));
    }
  };
  for (std::size_t at = 0; at < data.size(); at += kChunk) {
    const std::size_t n = std::min(kChunk, data.size() - at);
    put(static_cast<std::uint32_t>(n), 16);
    // Length table: a single value, 10, so each literal/length entry costs
    // no bits and reads as length 10 - 2 = 8. Literal/length table: 256
    // entries, all of length 8: every byte codes as itself. Distance table:
    // a single value (no copies are made). Every table is either a single
    // value or a complete code, as strict decoders require.
    put(0, 5);
    put(10, 5);
    put(256, 9);
    put(0, 5);
    put(0, 5);
    for (std::size_t i = at; i < at + n; ++i) put(data[i], 8);
  }
  if (pending > 0) put(0, 8 - pending);
}

bool hus_expand(ByteView in, std::size_t count, Bytes& out) {
  out.clear();
  out.reserve(count);
  BitReader bits(in);
  Code lengths_code, symbols, distances;
  std::uint32_t tokens_left = 0;
  while (out.size() < count) {
    if (tokens_left == 0) {
      if (bits.exhausted()) return false;
      tokens_left = bits.read(16);
      // A count of 0 stands for 65,536 tokens (the counter wraps).
      if (tokens_left == 0) tokens_left = 65536;
      if (!read_length_table(bits, 5, 3, lengths_code)) return false;
      if (!read_symbol_table(bits, lengths_code, symbols)) return false;
      if (!read_length_table(bits, 5, -1, distances)) return false;
    }
    --tokens_left;
    int s = symbols.decode(bits);
    if (s < 0 || bits.overrun()) return false;
    if (s < 256) {
      out.push_back(static_cast<std::uint8_t>(s));
      continue;
    }
    if (s >= 510) break;  // end-of-stream symbol
    std::size_t length = static_cast<std::size_t>(s - 253);
    int d = distances.decode(bits);
    if (d < 0 || d > 31) return false;
    std::size_t offset = d == 0 ? 0 : (std::size_t{1} << (d - 1)) + bits.read(d - 1);
    if (bits.overrun() || offset >= out.size()) return false;
    std::size_t from = out.size() - offset - 1;
    length = std::min(length, count - out.size());
    // Byte by byte: source and destination may overlap.
    for (std::size_t k = 0; k < length; ++k) {
      std::uint8_t b = out[from + k];
      out.push_back(b);
    }
  }
  return out.size() == count;
}

}  // namespace embroidery
