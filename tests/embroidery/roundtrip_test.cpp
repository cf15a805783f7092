// Every format: a design written to a file and read back keeps its stitches,
// stitch kinds, color changes and colors (as far as the format stores
// them); long moves are split within the format's limit; writing what was
// read gives the same bytes again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "embroidery/colors.h"
#include "embroidery/formats.h"
#include "format_testing.h"
#include "stitch_kinds.h"

namespace embroidery {
namespace {

enum class Trims { Kept, Dropped };
enum class Colors { Rgb, Chart, None };
// How travels come back: as written, or (a format without a jump command)
// with the travel that opens a color block as one jump to the block's start
// and a trim before every other travel.
enum class Travels { Kept, CutAndJoined };

struct FormatCase {
  const char* ext;
  int max_move;        // per axis and record, units (0.1 mm)
  Trims trims;
  Colors colors;
  std::span<const ChartColor> (*chart)();  // for Chart formats whose chart is known here
  // Bytes that may differ between two writes of the same design (a date).
  std::size_t volatile_from = 0, volatile_to = 0;
  Travels travels = Travels::Kept;
};

// The stitches of `p` as a format of Travels::CutAndJoined reads them back.
std::vector<Stitch> cut_and_joined(const std::vector<Stitch>& in) {
  if (in.empty()) return {};
  std::vector<Stitch> out{in[0]};  // the home node
  for (std::size_t i = 1; i < in.size(); ++i) {
    const Stitch& s = in[i];
    const int before = out.back().flags;
    const bool opens_block = before == STOP || out.size() == 1;
    if (s.flags == JUMP && opens_block) {
      while (i + 1 < in.size() && in[i + 1].flags == JUMP) ++i;  // one jump to the run's end
      out.push_back(in[i]);
      continue;
    }
    if (s.flags == JUMP && before != TRIM && before != JUMP) out.push_back({TRIM, out.back().x, out.back().y, s.color});
    out.push_back(s);
  }
  return out;
}

const Thread kRed{200, 30, 40, "Red", "101"};
const Thread kGreen{30, 160, 60, "Green", "102"};
const Thread kBlue{20, 40, 200, "Blue", "103"};

// A design built the way the export builds one: three colors, a pause on
// the same color, trims, jumps of 5, 30 and 200 mm, coordinates on both
// sides of the centre; then split at 12 mm and rounded to 0.1 mm.
Pattern sample_design() {
  Pattern p;
  auto add = [&p](double x, double y, int flags) { p.add_stitch_abs(x, y, flags, true); };
  p.add_thread(kRed);
  add(-60.0, 20.0, JUMP);
  for (int i = 0; i <= 8; ++i) add(-60.0 + i * 2.5, 20.0 + (i % 2) * 3.0, NORMAL);
  add(-35.0, 20.0, JUMP);  // 5 mm, no cut
  add(-33.0, 18.0, NORMAL);
  add(-30.0, 15.0, NORMAL);
  add(-30.0, 15.0, TRIM);
  add(0.0, 15.0, JUMP);  // 30 mm
  add(2.0, 13.0, NORMAL);
  add(4.0, 11.0, NORMAL);
  add(4.0, 11.0, STOP);  // pause, same color
  p.add_thread(kRed);
  add(4.0, 5.0, NORMAL);
  add(6.0, -5.0, NORMAL);
  add(6.0, -5.0, TRIM);
  add(6.0, -5.0, STOP);
  p.add_thread(kGreen);
  add(-95.0, -20.0, JUMP);
  add(-93.3, -17.7, NORMAL);
  add(-90.0, -20.0, NORMAL);
  add(-90.0, -20.0, TRIM);
  add(-90.0, -20.0, STOP);
  p.add_thread(kBlue);
  add(110.0, -20.0, JUMP);  // 200 mm
  add(112.0, -18.0, NORMAL);
  add(111.5, -25.0, NORMAL);
  add(111.5, -25.0, TRIM);
  add(111.5, -25.0, END);
  p.correct_for_max_stitch_length(12.0, 12.0);
  for (Stitch& s : p.stitches) {
    s.x = std::round(s.x * 10.0) / 10.0;
    s.y = std::round(s.y * 10.0) / 10.0;
  }
  return p;
}

class RoundTripTest : public ::testing::TestWithParam<FormatCase> {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(TOLVANE_BINARY_DIR) / "tests" / "emb_roundtrip" / GetParam().ext;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_P(RoundTripTest, FileKeepsStitchesKindsAndColors) {
  const FormatCase& fc = GetParam();
  const Pattern design = sample_design();
  const std::string path = (dir_ / (std::string("design.") + fc.ext)).string();
  ASSERT_TRUE(write_file(design, path));
  Pattern back;
  ASSERT_TRUE(testing::read_file_into(back, path));

  Pattern expected = design;
  if (fc.trims == Trims::Dropped)
    std::erase_if(expected.stitches, [](const Stitch& s) { return s.flags == TRIM; });
  if (fc.travels == Travels::CutAndJoined) expected.stitches = cut_and_joined(expected.stitches);
  ASSERT_EQ(testing::stitch_kinds(back), testing::stitch_kinds(expected));
  for (std::size_t i = 0; i < back.stitches.size(); ++i) {
    const Stitch& a = back.stitches[i];
    const Stitch& e = expected.stitches[i];
    EXPECT_NEAR(a.x, e.x, 0.1 + 1e-9) << "stitch " << i;
    EXPECT_NEAR(a.y, e.y, 0.1 + 1e-9) << "stitch " << i;
    EXPECT_EQ(a.color, e.color) << "stitch " << i;
    if (i > 0) {
      const Stitch& prev = back.stitches[i - 1];
      EXPECT_LE(std::abs(std::lround((a.x - prev.x) * 10)), fc.max_move) << "stitch " << i;
      EXPECT_LE(std::abs(std::lround((a.y - prev.y) * 10)), fc.max_move) << "stitch " << i;
    }
  }

  ASSERT_GE(back.threads.size(), design.threads.size());
  for (std::size_t b = 0; b < design.threads.size(); ++b) {
    const Thread& want = design.threads[b];
    const Thread& got = back.threads[b];
    switch (fc.colors) {
      case Colors::Rgb:
        EXPECT_EQ(std::tie(got.r, got.g, got.b), std::tie(want.r, want.g, want.b)) << "thread " << b;
        break;
      case Colors::Chart:
        if (fc.chart) {
          const auto chart = fc.chart();
          const ChartColor& c = chart[static_cast<std::size_t>(nearest_chart_index(chart, want.r, want.g, want.b, 1))];
          EXPECT_EQ(std::tie(got.r, got.g, got.b), std::tie(c.r, c.g, c.b)) << "thread " << b;
        }
        break;
      case Colors::None: break;
    }
  }
  if (fc.colors == Colors::Chart) {
    // The three design colors stay three distinct threads.
    auto rgb = [&](std::size_t b) { return std::tie(back.threads[b].r, back.threads[b].g, back.threads[b].b); };
    EXPECT_EQ(rgb(0), rgb(1));  // the pause keeps its color
    EXPECT_NE(rgb(1), rgb(2));
    EXPECT_NE(rgb(2), rgb(3));
    EXPECT_NE(rgb(1), rgb(3));
  }
}

TEST_P(RoundTripTest, WritingWhatWasReadGivesTheSameBytes) {
  const FormatCase& fc = GetParam();
  const Format* f = format_for_extension(fc.ext);
  ASSERT_NE(f, nullptr);
  Bytes first, second;
  ASSERT_TRUE(f->write(sample_design(), first));
  Pattern back;
  ASSERT_TRUE(testing::read_into(f->read, first, back));
  ASSERT_TRUE(f->write(back, second));
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = fc.volatile_from; i < fc.volatile_to; ++i) first[i] = second[i] = 0;
  EXPECT_EQ(first, second);
}

TEST_P(RoundTripTest, WriterSplitsMovesBeyondItsLimit) {
  const FormatCase& fc = GetParam();
  const Format* f = format_for_extension(fc.ext);
  ASSERT_NE(f, nullptr);
  // Not split beforehand: a 45 mm stitch and a 250 mm jump.
  Pattern p;
  p.add_thread(kRed);
  p.add_stitch_abs(-125.0, 3.0, JUMP, true);
  p.add_stitch_abs(-124.0, 3.0, NORMAL, true);
  p.add_stitch_abs(-79.0, 3.0, NORMAL, true);
  p.add_stitch_abs(-79.0, 3.0, TRIM, true);
  p.add_stitch_abs(125.0, -97.0, JUMP, true);
  p.add_stitch_abs(126.0, -97.0, NORMAL, true);
  p.add_stitch_abs(126.0, -97.0, END, true);
  Bytes data;
  ASSERT_TRUE(f->write(p, data));
  Pattern back;
  ASSERT_TRUE(testing::read_into(f->read, data, back));
  // Every original stitch is reached, in order; every step in between keeps
  // the kind of the move it belongs to and stays within the limit.
  std::size_t next = 1;  // skip the home node
  for (std::size_t i = 1; i < back.stitches.size(); ++i) {
    const Stitch& a = back.stitches[i];
    const Stitch& prev = back.stitches[i - 1];
    EXPECT_LE(std::abs(std::lround((a.x - prev.x) * 10)), fc.max_move) << "stitch " << i;
    EXPECT_LE(std::abs(std::lround((a.y - prev.y) * 10)), fc.max_move) << "stitch " << i;
    ASSERT_LT(next, p.stitches.size()) << "extra stitch " << i;
    const Stitch& want = p.stitches[next];
    if (fc.trims == Trims::Dropped && want.flags == TRIM) ++next;
    const Stitch& target = p.stitches[next];
    if (std::fabs(a.x - target.x) < 1e-6 && std::fabs(a.y - target.y) < 1e-6 && a.flags == target.flags) {
      ++next;
    } else {
      EXPECT_EQ(a.flags, target.flags == NORMAL ? NORMAL : JUMP) << "stitch " << i;
    }
  }
  EXPECT_EQ(next, p.stitches.size());
}

TEST_P(RoundTripTest, EmptyDesignStillWritesAValidFile) {
  const Format* f = format_for_extension(GetParam().ext);
  ASSERT_NE(f, nullptr);
  Pattern p;
  p.add_thread(kGreen);
  p.add_stitch_abs(0.0, 0.0, END, true);
  Bytes data;
  ASSERT_TRUE(f->write(p, data));
  Pattern back;
  ASSERT_TRUE(testing::read_into(f->read, data, back));
  ASSERT_FALSE(back.stitches.empty());
  EXPECT_EQ(back.stitches.back().flags, END);
  for (const Stitch& s : back.stitches) {
    EXPECT_EQ(s.x, 0.0);
    EXPECT_EQ(s.y, 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RoundTripTest,
    ::testing::Values(FormatCase{"dst", 121, Trims::Kept, Colors::None, nullptr},
                      FormatCase{"exp", 127, Trims::Kept, Colors::None, nullptr},
                      FormatCase{"jef", 127, Trims::Dropped, Colors::Chart, jef_chart, 8, 22},
                      FormatCase{"pes", 2047, Trims::Kept, Colors::Chart, pec_chart},
                      FormatCase{"vp3", 32767, Trims::Kept, Colors::Rgb, nullptr, 0, 0, Travels::CutAndJoined},
                      FormatCase{"xxx", 32767, Trims::Kept, Colors::Rgb, nullptr},
                      FormatCase{"hus", 127, Trims::Kept, Colors::Chart, nullptr},
                      FormatCase{"tap", 121, Trims::Kept, Colors::Rgb, nullptr}),
    [](const auto& info) { return std::string(info.param.ext); });

}  // namespace
}  // namespace embroidery
