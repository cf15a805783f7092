#pragma once
// An independent decoder of the DST stitch records (3-byte balanced ternary
// moves after the 512-byte header), written from the format's layout and
// shared by the writer checks and the export tests.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dst_test {

// One decoded record: kind S stitch, J jump, T trim, C color change or
// pause, E end; the needle position after it (units, y up).
struct Rec {
  char kind;
  int x, y;
};

// Appends a move to a record list.
inline void add(std::vector<Rec>& recs, char kind, int dx, int dy) {
  const Rec last = recs.empty() ? Rec{'S', 0, 0} : recs.back();
  recs.push_back({kind, last.x + dx, last.y + dy});
}

// Balanced ternary digits: (byte, bit) of +w and -w for x and y.
struct TernaryBit {
  int byte, bit, weight;
  bool is_x;
};
inline constexpr TernaryBit kTernary[] = {
    {0, 0, 1, true},   {0, 1, -1, true},  {0, 2, 9, true},   {0, 3, -9, true},   {0, 4, -9, false},
    {0, 5, 9, false},  {0, 6, -1, false}, {0, 7, 1, false},  {1, 0, 3, true},    {1, 1, -3, true},
    {1, 2, 27, true},  {1, 3, -27, true}, {1, 4, -27, false}, {1, 5, 27, false}, {1, 6, -3, false},
    {1, 7, 3, false},  {2, 2, 81, true},  {2, 3, -81, true}, {2, 4, -81, false}, {2, 5, 81, false},
};

// Decodes 3-byte records; three jumps that cancel are the trim marker.
template <class Bytes>
std::vector<Rec> decode_dst_body(const Bytes& b, std::size_t from, const char* fmt) {
  std::vector<Rec> recs;
  EXPECT_EQ((b.size() - from) % 3, 0u) << fmt;
  std::vector<std::array<int, 2>> jumps;  // pending jumps
  auto flush = [&] {
    std::size_t i = 0;
    for (; i + 3 <= jumps.size(); i += 3) {
      const auto &a = jumps[i], &c = jumps[i + 1], &d = jumps[i + 2];
      if (a[0] + c[0] + d[0] != 0 || a[1] + c[1] + d[1] != 0 || (a[0] == 0 && a[1] == 0)) break;
      add(recs, 'T', 0, 0);
    }
    for (; i < jumps.size(); ++i) add(recs, 'J', jumps[i][0], jumps[i][1]);
    jumps.clear();
  };
  for (std::size_t at = from; at + 3 <= b.size(); at += 3) {
    const std::uint8_t r[3] = {b[at], b[at + 1], b[at + 2]};
    EXPECT_EQ(r[2] & 3, 3) << fmt << ": low bits of byte 2 at " << at;
    if (r[2] == 0xF3 || r[2] == 0xC3) {
      EXPECT_EQ(r[0] | r[1], 0) << fmt << ": control record with movement at " << at;
      flush();
      add(recs, r[2] == 0xF3 ? 'E' : 'C', 0, 0);
      if (r[2] == 0xF3) {
        EXPECT_EQ(at + 3, b.size()) << fmt << ": bytes after the end record";
      }
      continue;
    }
    EXPECT_EQ(r[2] & 0x40, 0) << fmt << ": unexpected command bits at " << at;
    int dx = 0, dy = 0;
    for (const TernaryBit& t : kTernary) {
      if (!(r[t.byte] >> t.bit & 1)) continue;
      (t.is_x ? dx : dy) += t.weight;
    }
    if (r[2] & 0x80) {
      jumps.push_back({dx, dy});
    } else {
      flush();
      add(recs, 'S', dx, dy);
    }
  }
  return recs;
}

}  // namespace dst_test
