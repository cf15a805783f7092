#include "algo/stitches/ties.h"

#include <gtest/gtest.h>

#include <cmath>

using stitches::Stitch;
using stitches::ties::filter_short_stitches;

namespace {

std::vector<Stitch> along_x(std::initializer_list<float> xs) {
  std::vector<Stitch> out;
  for (float x : xs) out.push_back({x, 0});
  return out;
}

std::vector<float> xs_of(const std::vector<Stitch>& st) {
  std::vector<float> out;
  for (const Stitch& s : st) out.push_back(s.x);
  return out;
}

TEST(FilterShortStitches, Table) {
  struct Case {
    const char* name;
    std::vector<Stitch> in;
    float min;
    std::vector<float> out;
  };
  std::vector<Stitch> stop_mid = along_x({0, 0.01f, 0.02f, 1.0f});
  stop_mid[1].stop = true;
  std::vector<Stitch> stop_before_last = along_x({0, 1.0f, 1.1f});
  stop_before_last[1].stop = true;
  std::vector<Stitch> stop_last = along_x({0, 1.0f, 1.1f});
  stop_last[2].stop = true;
  std::vector<Stitch> stop_last_long = along_x({0, 0.1f, 1.0f, 1.1f, 1.2f});
  stop_last_long[4].stop = true;
  std::vector<Stitch> two_pieces = along_x({0, 0.1f, 0.5f, 5.0f, 5.1f, 5.2f, 6.0f});
  two_pieces[3].jump = true;
  std::vector<Stitch> jump_first = along_x({0, 0.1f, 0.2f});
  jump_first[0].jump = true;
  const std::vector<Case> cases = {
      {"short stitches merge", along_x({0, 0.1f, 0.2f, 0.3f, 1.0f}), 0.25f, {0, 0.3f, 1.0f}},
      {"short last replaces the last kept", along_x({0, 1.0f, 1.1f}), 0.25f, {0, 1.1f}},
      {"two stitches stay", along_x({0, 0.01f}), 0.25f, {0, 0.01f}},
      {"stop stitch stays", stop_mid, 0.25f, {0, 0.01f, 1.0f}},
      {"stop is not replaced by the end", stop_before_last, 0.25f, {0, 1.0f, 1.1f}},
      {"a stop at the end keeps the stitch before it", stop_last, 0.25f, {0, 1.0f, 1.1f}},
      {"a stop at the end after dropped stitches", stop_last_long, 0.25f, {0, 1.0f, 1.2f}},
      {"the piece start is not replaced", along_x({0, 0.1f, 0.2f}), 0.25f, {0, 0.2f}},
      {"pieces at jumps", two_pieces, 0.25f, {0, 0.5f, 5.0f, 6.0f}},
      {"leading jump does not split", jump_first, 0.25f, {0, 0.2f}},
      {"minimum 0 copies", along_x({0, 0.01f, 0.02f}), 0.0f, {0, 0.01f, 0.02f}},
      {"NaN minimum copies", along_x({0, 0.01f, 0.02f}), NAN, {0, 0.01f, 0.02f}},
      {"one stitch", along_x({3}), 1.0f, {3}},
      {"empty", {}, 1.0f, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(xs_of(filter_short_stitches(c.in, c.min)), c.out) << c.name;
}

TEST(FilterShortStitches, FlagsAreKept) {
  std::vector<Stitch> in = along_x({0, 1, 2, 2.1f, 3});
  in[2].travel = true;
  in[3].jump = true;
  const auto out = filter_short_stitches(in, 0.5f);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out, in);
}

}  // namespace
