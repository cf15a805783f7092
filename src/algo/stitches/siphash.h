#pragma once
// SipHash-1-3 (one compression round, three finalisation rounds) as a
// streaming hasher. Used for geometry digests: equal input bytes give equal
// digests on every platform, since integers are fed little-endian.

#include <cstddef>
#include <cstdint>

namespace stitches {

class SipHasher13 {
 public:
  explicit SipHasher13(std::uint64_t k0 = 0, std::uint64_t k1 = 0);

  void write(const void* data, std::size_t size);
  void write_u32(std::uint32_t v);
  void write_u64(std::uint64_t v);
  // The bit pattern of a float, as a 32-bit little-endian integer.
  void write_f32(float v);

  // The digest of everything written so far; the hasher stays usable.
  std::uint64_t finish() const;

 private:
  void compress(std::uint64_t m);

  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;       // pending bytes, little-endian
  std::size_t tail_len_ = 0;     // 0..7
  std::uint64_t total_len_ = 0;  // bytes written
};

}  // namespace stitches
