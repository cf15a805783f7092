#pragma once
// Shared by the format tests: a small design whose records are worked out by
// hand, and a fuzz driver that feeds a reader truncated, random and mutated
// input (deterministic seed, bounded iterations). The reader may accept or
// reject each input; it must not crash or hang, and what it accepts must be
// a well-formed pattern.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "embroidery/formats.h"

namespace embroidery::testing {

// Two color blocks. In units of 0.1 mm, y up, the records are:
//   jump (10, 20)    -> at (10, 20)
//   stitch (15, -30) -> at (25, -10)
//   trim, color change
//   jump (-55, 50)   -> at (-30, 40)
//   stitch (0, 10)   -> at (-30, 50)
//   end
// Extents: x -30 ... 25, y -10 ... 50. Threads: (250, 5, 5), then black.
inline Pattern small_pattern() {
  Pattern p;
  p.add_thread({250, 5, 5, "", ""});
  p.add_thread({0, 0, 0, "", ""});
  p.add_stitch_abs(1.0, 2.0, JUMP, true);
  p.add_stitch_abs(2.5, -1.0, NORMAL, true);
  p.add_stitch_abs(2.5, -1.0, TRIM, true);
  p.add_stitch_abs(2.5, -1.0, STOP, true);
  p.add_stitch_abs(-3.0, 4.0, JUMP, true);
  p.add_stitch_abs(-3.0, 5.0, NORMAL, true);
  p.add_stitch_abs(-3.0, 5.0, END, true);
  return p;
}

// The stitches reading small_pattern() back gives (home node first).
inline std::vector<Stitch> small_pattern_read_back() {
  return {
      {JUMP, 0.0, 0.0, 0},  {JUMP, 1.0, 2.0, 0},  {NORMAL, 2.5, -1.0, 0}, {TRIM, 2.5, -1.0, 0},
      {STOP, 2.5, -1.0, 0}, {JUMP, -3.0, 4.0, 1}, {NORMAL, -3.0, 5.0, 1}, {END, -3.0, 5.0, 1},
  };
}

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
    if (i + 1 < p.stitches.size()) {
      ASSERT_FALSE(s.flags & END) << "END before the last node";
    }
  }
}

using Reader = base::Result<Decoded> (*)(ByteView);

// How a read ended: a sound file, a damaged one read up to the fault (with a
// warning), or a refusal (with an error).
enum class Outcome { Clean, Damaged, Refused };

inline Outcome outcome_of(const base::Result<Decoded>& r) {
  if (!r) return Outcome::Refused;
  return r->warning.empty() ? Outcome::Clean : Outcome::Damaged;
}

inline const char* outcome_name(Outcome o) {
  return o == Outcome::Clean ? "clean" : o == Outcome::Damaged ? "damaged" : "refused";
}

// Reads `in` into `p` (left empty on refusal) and returns how the read ended;
// every warning and error has a message.
inline Outcome read_outcome(Reader read, ByteView in, Pattern& p) {
  auto r = read(in);
  const Outcome o = outcome_of(r);
  EXPECT_FALSE(o == Outcome::Damaged && r->warning.find("damaged") == std::string::npos) << r->warning;
  EXPECT_FALSE(o == Outcome::Refused && r.error().message.empty());
  p = o == Outcome::Refused ? Pattern{} : std::move(r->pattern);
  return o;
}

// Reads `in` with `read` into `out` (a damaged file's warning is accepted);
// on failure the assertion shows the reader's message.
inline ::testing::AssertionResult read_into(Reader read, ByteView in, Pattern& out) {
  auto r = read(in);
  if (!r) return ::testing::AssertionFailure() << r.error().message;
  out = std::move(r->pattern);
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult read_file_into(Pattern& out, const std::string& path) {
  auto r = read_file(path);
  if (!r) return ::testing::AssertionFailure() << r.error().message;
  out = std::move(r->pattern);
  return ::testing::AssertionSuccess();
}

inline void fuzz_reader(Reader read, const Bytes& valid, unsigned seed, std::size_t max_stitches = 0,
                        int iterations = 400) {
  auto check = [&](const Bytes& input) {
    auto r = read(input);
    if (r) {
      expect_well_formed(r->pattern, input.size(), max_stitches);
    } else {
      EXPECT_FALSE(r.error().message.empty()) << "a failure says why";
    }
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
