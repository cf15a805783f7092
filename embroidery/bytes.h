#pragma once
// Byte helpers shared by the format readers and writers: a bounded read
// cursor over a byte view and append/patch helpers for an output buffer.
//
// The cursor never reads outside its view. A read past the end returns 0 and
// marks the cursor as failed; the flag stays set, so a reader can decode a
// whole header and check ok() once.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "embroidery/formats.h"

namespace embroidery {

class ByteReader {
 public:
  explicit ByteReader(ByteView data) : data_(data) {}

  std::size_t pos() const { return pos_; }
  std::size_t size() const { return data_.size(); }
  std::size_t remaining() const { return data_.size() - pos_; }
  bool at_end() const { return pos_ >= data_.size(); }
  // False once any read, skip or seek went outside the view.
  bool ok() const { return ok_; }

  // Moves to an absolute offset (at most size()); fails beyond the end.
  bool seek(std::size_t pos) {
    if (pos > data_.size()) return fail();
    pos_ = pos;
    return true;
  }
  bool skip(std::size_t n) {
    if (n > remaining()) return fail();
    pos_ += n;
    return true;
  }
  // True when at least n more bytes can be read.
  bool has(std::size_t n) const { return n <= remaining(); }

  std::uint8_t u8() {
    if (!has(1)) return fail(), 0;
    return data_[pos_++];
  }
  std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
  // Byte at the current position plus `ahead`, without moving; 0 past the end.
  std::uint8_t peek(std::size_t ahead = 0) const {
    return ahead < remaining() ? data_[pos_ + ahead] : 0;
  }

  std::uint16_t u16le() { return static_cast<std::uint16_t>(le(2)); }
  std::uint16_t u16be() { return static_cast<std::uint16_t>(be(2)); }
  std::uint32_t u24le() { return static_cast<std::uint32_t>(le(3)); }
  std::uint32_t u32le() { return static_cast<std::uint32_t>(le(4)); }
  std::uint32_t u32be() { return static_cast<std::uint32_t>(be(4)); }
  std::int16_t i16le() { return static_cast<std::int16_t>(u16le()); }
  std::int16_t i16be() { return static_cast<std::int16_t>(u16be()); }
  std::int32_t i32le() { return static_cast<std::int32_t>(u32le()); }
  std::int32_t i32be() { return static_cast<std::int32_t>(u32be()); }
  float f32le() {
    std::uint32_t bits = u32le();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }

  // The next n bytes as a view (empty and failed when fewer remain).
  ByteView bytes(std::size_t n) {
    if (!has(n)) return fail(), ByteView{};
    ByteView v = data_.subspan(pos_, n);
    pos_ += n;
    return v;
  }
  // The next n bytes as text (no terminator expected).
  std::string_view text(std::size_t n) {
    ByteView v = bytes(n);
    return {reinterpret_cast<const char*>(v.data()), v.size()};
  }

 private:
  bool fail() {
    ok_ = false;
    pos_ = data_.size();
    return false;
  }
  std::uint64_t le(int n) {
    if (!has(static_cast<std::size_t>(n))) return fail(), 0;
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | data_[pos_ + static_cast<std::size_t>(i)];
    pos_ += static_cast<std::size_t>(n);
    return v;
  }
  std::uint64_t be(int n) {
    if (!has(static_cast<std::size_t>(n))) return fail(), 0;
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | data_[pos_ + static_cast<std::size_t>(i)];
    pos_ += static_cast<std::size_t>(n);
    return v;
  }

  ByteView data_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Appending values. Signed values are written in two's complement.
inline void put_u8(Bytes& out, std::uint32_t v) { out.push_back(static_cast<std::uint8_t>(v)); }
inline void put_le(Bytes& out, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void put_be(Bytes& out, std::uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void put_u16le(Bytes& out, std::uint32_t v) { put_le(out, v, 2); }
inline void put_u16be(Bytes& out, std::uint32_t v) { put_be(out, v, 2); }
inline void put_u24le(Bytes& out, std::uint32_t v) { put_le(out, v, 3); }
inline void put_u32le(Bytes& out, std::uint32_t v) { put_le(out, v, 4); }
inline void put_u32be(Bytes& out, std::uint32_t v) { put_be(out, v, 4); }
inline void put_i16le(Bytes& out, std::int32_t v) { put_le(out, static_cast<std::uint16_t>(v), 2); }
inline void put_i16be(Bytes& out, std::int32_t v) { put_be(out, static_cast<std::uint16_t>(v), 2); }
inline void put_i32le(Bytes& out, std::int32_t v) { put_le(out, static_cast<std::uint32_t>(v), 4); }
inline void put_i32be(Bytes& out, std::int32_t v) { put_be(out, static_cast<std::uint32_t>(v), 4); }
inline void put_f32le(Bytes& out, float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  put_u32le(out, bits);
}
// Appends bytes given as ints (signed values as two's complement bytes).
inline void put_bytes(Bytes& out, std::initializer_list<int> bytes) {
  for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
}
inline void put_text(Bytes& out, std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }
// Appends n copies of a byte.
inline void put_fill(Bytes& out, std::size_t n, std::uint8_t b) { out.insert(out.end(), n, b); }

// Overwriting a value already in the buffer (back-filled lengths and offsets).
// The caller guarantees that the field lies inside the buffer.
inline void patch_le(Bytes& out, std::size_t at, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void patch_be(Bytes& out, std::size_t at, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i)
    out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * (n - 1 - i)));
}
inline void patch_u16le(Bytes& out, std::size_t at, std::uint32_t v) { patch_le(out, at, v, 2); }
inline void patch_u24le(Bytes& out, std::size_t at, std::uint32_t v) { patch_le(out, at, v, 3); }
inline void patch_u32le(Bytes& out, std::size_t at, std::uint32_t v) { patch_le(out, at, v, 4); }
inline void patch_u32be(Bytes& out, std::size_t at, std::uint32_t v) { patch_be(out, at, v, 4); }

}  // namespace embroidery
