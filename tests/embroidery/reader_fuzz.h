#pragma once
// Feeds a format reader truncated, random and mutated input (deterministic
// seed, bounded iterations). The reader may accept or reject each input; it
// must not crash or hang, and what it accepts must be a well-formed pattern.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "embroidery/formats.h"

namespace embroidery::testing {

// What every pattern a reader returns satisfies.
// `max_stitches` bounds the stitch count (0: eight per input byte, as no
// record is shorter than a byte; compressed formats pass their own bound).
inline void expect_well_formed(const Pattern& p, std::size_t input_size, std::size_t max_stitches = 0) {
  if (p.stitches.empty()) return;
  EXPECT_EQ(p.stitches.front(), (Stitch{JUMP, 0.0, 0.0, 0})) << "home node first";
  EXPECT_EQ(p.stitches.back().flags, END) << "END last";
  EXPECT_LE(p.stitches.size(), max_stitches != 0 ? max_stitches : 8 * input_size + 2);
  for (std::size_t i = 0; i < p.stitches.size(); ++i) {
    const Stitch& s = p.stitches[i];
    ASSERT_TRUE(std::isfinite(s.x) && std::isfinite(s.y));
    ASSERT_GE(s.color, 0);
    ASSERT_LT(static_cast<std::size_t>(s.color), p.threads.size()) << "stitch " << i << " has no thread";
    if (i + 1 < p.stitches.size()) ASSERT_FALSE(s.flags & END) << "END before the last node";
  }
}

inline void fuzz_reader(bool (*read)(ByteView, Pattern&), const Bytes& valid, unsigned seed,
                        std::size_t max_stitches = 0, int iterations = 400) {
  auto check = [&](const Bytes& input) {
    Pattern p;
    if (read(input, p)) expect_well_formed(p, input.size(), max_stitches);
  };
  // Every prefix (sampled for long files).
  const std::size_t step = std::max<std::size_t>(1, valid.size() / 500);
  for (std::size_t n = 0; n < valid.size(); n += step) check(Bytes(valid.begin(), valid.begin() + n));

  std::mt19937 rng(seed);
  auto byte = [&] { return static_cast<std::uint8_t>(rng() & 0xFF); };
  for (int it = 0; it < iterations; ++it) {
    // Random bytes, half of them behind the valid file's first bytes so the
    // reader gets past its signature check.
    Bytes junk(rng() % 700);
    for (auto& b : junk) b = byte();
    if (it % 2 == 0) std::copy_n(valid.begin(), std::min(valid.size(), std::min<std::size_t>(junk.size(), 64)), junk.begin());
    check(junk);

    // The valid file with a few bytes changed, sometimes cut short.
    Bytes mutated = valid;
    const int flips = 1 + static_cast<int>(rng() % 8);
    for (int f = 0; f < flips && !mutated.empty(); ++f) mutated[rng() % mutated.size()] = byte();
    if (it % 5 == 0 && !mutated.empty()) mutated.resize(rng() % mutated.size());
    check(mutated);
  }
}

}  // namespace embroidery::testing
