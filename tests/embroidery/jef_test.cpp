// jef: header fields (offsets, counts, extents, hoop code and margins), the
// color list, record bytes, and what the reader accepts.
#include <gtest/gtest.h>

#include <cstring>

#include "embroidery/bytes.h"
#include "embroidery/colors.h"
#include "embroidery/formats.h"
#include "format_testing.h"
#include "stitch_kinds.h"

namespace embroidery {
namespace {

std::int32_t i32_at(const Bytes& b, std::size_t at) {
  ByteReader r(b);
  r.seek(at);
  return r.i32le();
}

TEST(JefWriteTest, HeaderAndStreamOfTheSmallDesign) {
  Bytes b;
  ASSERT_TRUE(write_jef(testing::small_pattern(), b));
  // Two color blocks: the list holds two indices and two 0x0D words.
  EXPECT_EQ(i32_at(b, 0), 116 + 8 * 2);
  EXPECT_EQ(i32_at(b, 4), 0x14);
  for (std::size_t i = 8; i < 22; ++i) EXPECT_TRUE(b[i] >= '0' && b[i] <= '9') << "date digit " << i;
  EXPECT_EQ(b[22], 0);
  EXPECT_EQ(b[23], 0);
  EXPECT_EQ(i32_at(b, 24), 2);
  // Extents x -30 ... 25, y -10 ... 50: width 55, height 60.
  EXPECT_EQ(i32_at(b, 32), 1);  // fits the 50 x 50 hoop
  // From the design centre: left 27, top 30, right 28, bottom 30.
  const std::int32_t extents[] = {27, 30, 28, 30};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(i32_at(b, 36 + 4 * static_cast<std::size_t>(i)), extents[i]);
  // Margins per side: 110x110, 50x50, 140x200, 126x110.
  const std::int32_t margins[4][4] = {
      {523, 520, 522, 520}, {223, 220, 222, 220}, {673, 970, 672, 970}, {603, 520, 602, 520}};
  for (int h = 0; h < 4; ++h)
    for (int side = 0; side < 4; ++side)
      EXPECT_EQ(i32_at(b, 52 + 16 * static_cast<std::size_t>(h) + 4 * static_cast<std::size_t>(side)),
                margins[h][side])
          << "hoop " << h << " side " << side;
  // (250, 5, 5) is nearest to Red (10); black to Black (1).
  EXPECT_EQ(i32_at(b, 116), 10);
  EXPECT_EQ(i32_at(b, 120), 1);
  EXPECT_EQ(i32_at(b, 124), 0x0D);
  EXPECT_EQ(i32_at(b, 128), 0x0D);
  const Bytes stream(b.begin() + 132, b.end());
  const Bytes expected = {
      0x80, 0x02, 10,   20,    // jump (10, 20)
      15,   0xE2,              // stitch (15, -30)
      0x80, 0x01, 0x00, 0x00,  // color change (the trim writes nothing)
      0x80, 0x02, 0xC9, 50,    // jump (-55, 50)
      0,    10,                // stitch (0, 10)
      0x80, 0x10,              // end
  };
  EXPECT_EQ(stream, expected);
  EXPECT_EQ(i32_at(b, 28), static_cast<std::int32_t>(stream.size() / 2));
}

struct HoopCase {
  double w, h;  // millimetres
  std::int32_t code;
  bool fits_110;
};

TEST(JefWriteTest, HoopCodeAndMarginsFollowTheDesignSize) {
  const HoopCase cases[] = {
      {49.0, 49.0, 1, true},   {50.0, 20.0, 3, true},   {120.0, 100.0, 3, false},
      {130.0, 190.0, 2, false}, {190.0, 190.0, 4, false}, {210.0, 100.0, 0, false},
  };
  for (const HoopCase& c : cases) {
    Pattern p;
    p.add_stitch_abs(-c.w / 2, -c.h / 2, NORMAL, true);
    p.add_stitch_abs(c.w / 2, c.h / 2, NORMAL, true);
    Bytes b;
    ASSERT_TRUE(write_jef(p, b));
    EXPECT_EQ(i32_at(b, 32), c.code) << c.w << "x" << c.h;
    if (c.fits_110) {
      EXPECT_EQ(i32_at(b, 52), 550 - static_cast<int>(c.w * 10) / 2) << c.w << "x" << c.h;
    } else {
      for (std::size_t i = 52; i < 68; i += 4) EXPECT_EQ(i32_at(b, i), -1) << c.w << "x" << c.h;
    }
  }
}

TEST(JefWriteTest, ExtentsAndMarginsAreMeasuredFromTheDesignCentre) {
  // Machines centre the design in the hoop, so where it lies relative to the
  // origin does not matter; an odd size gives the extra unit to the right
  // and the bottom.
  struct Case {
    const char* name;
    double left, top, right, bottom;  // mm from the origin
    std::int32_t extents[4];
    std::int32_t margins_110[4];  // -1 when the design is larger than the hoop
  };
  const Case cases[] = {
      {"centred", 20.0, 15.0, 20.0, 15.0, {200, 150, 200, 150}, {350, 400, 350, 400}},
      {"off_centre", 5.0, 2.5, 35.0, 27.5, {200, 150, 200, 150}, {350, 400, 350, 400}},
      {"odd_size", 20.0, 15.0, 20.1, 15.1, {200, 150, 201, 151}, {350, 400, 349, 399}},
      {"large_and_off_centre", 124.0, 62.0, 81.1, 45.0, {1025, 535, 1026, 535}, {-1, -1, -1, -1}},
      {"wider_than_the_hoop", 56.0, 15.0, 56.0, 15.0, {560, 150, 560, 150}, {-1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    Pattern p;
    p.add_stitch_abs(-c.left, c.top, JUMP, true);
    p.add_stitch_abs(c.right, -c.bottom, NORMAL, true);
    Bytes b;
    ASSERT_TRUE(write_jef(p, b));
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(i32_at(b, 36 + 4 * i), c.extents[i]) << c.name << " extent " << i;
      EXPECT_EQ(i32_at(b, 52 + 4 * i), c.margins_110[i]) << c.name << " margin " << i;
    }
  }
}

TEST(JefWriteTest, NeighbouringBlocksWithDifferentColorsGetDifferentEntries) {
  Pattern p;
  p.add_thread({255, 0, 0, "", ""});
  p.add_thread({250, 2, 2, "", ""});  // nearest entry is red too
  p.add_thread({250, 2, 2, "", ""});  // a pause keeps the entry
  p.add_stitch_abs(1.0, 0.0, NORMAL, true);
  p.add_stitch_abs(1.0, 0.0, STOP, true);
  p.add_stitch_abs(2.0, 0.0, NORMAL, true);
  p.add_stitch_abs(2.0, 0.0, STOP, true);
  p.add_stitch_abs(3.0, 0.0, NORMAL, true);
  Bytes b;
  ASSERT_TRUE(write_jef(p, b));
  ASSERT_EQ(i32_at(b, 24), 3);
  const int first = i32_at(b, 116), second = i32_at(b, 120), third = i32_at(b, 124);
  EXPECT_EQ(first, 10);
  EXPECT_NE(second, first);
  EXPECT_NE(second, 0);
  EXPECT_EQ(third, second);
  // The second block takes the entry nearest to its color apart from red.
  const auto chart = jef_chart();
  bool excluded[79] = {};
  excluded[10] = true;
  EXPECT_EQ(second, nearest_chart_index(chart, 250, 2, 2, 1, excluded));
}

// A jef file with the given color list and stream.
Bytes jef_file(std::initializer_list<std::int32_t> colors, std::initializer_list<int> stream) {
  Bytes b;
  put_u32le(b, static_cast<std::uint32_t>(116 + 8 * colors.size()));
  put_u32le(b, 0x14);
  put_text(b, "20240101120000");
  put_fill(b, 2, 0);
  put_u32le(b, static_cast<std::uint32_t>(colors.size()));
  put_u32le(b, static_cast<std::uint32_t>(stream.size() / 2));
  put_fill(b, 116 - b.size(), 0);
  for (std::int32_t c : colors) put_i32le(b, c);
  for (std::size_t i = 0; i < colors.size(); ++i) put_u32le(b, 0x0D);
  put_bytes(b, stream);
  return b;
}

TEST(JefReadTest, ColorListEntries) {
  // 80 -> 1 (modulo 79), -2 -> 2, 0 -> pause keeping the previous color.
  const Bytes f = jef_file({80, -2, 0}, {5, 5, 0x80, 0x01, 0, 0, 5, 5, 0x80, 0x01, 0, 0, 5, 5, 0x80, 0x10});
  Pattern p;
  ASSERT_TRUE(testing::read_into(read_jef, f, p));
  ASSERT_EQ(p.threads.size(), 3u);
  const auto chart = jef_chart();
  EXPECT_EQ(std::tie(p.threads[0].r, p.threads[0].g, p.threads[0].b), std::tie(chart[1].r, chart[1].g, chart[1].b));
  EXPECT_EQ(p.threads[0].description, "Black");
  EXPECT_EQ(p.threads[1].description, "White");
  EXPECT_EQ(p.threads[2], p.threads[1]);
  EXPECT_EQ(p.stitches.back().color, 2);
}

using testing::Outcome;

struct JefReadCase {
  const char* name;
  Bytes file;
  Outcome outcome;
  const char* kinds;  // after the home node
};

TEST(JefReadTest, Records) {
  Bytes bad_offset = jef_file({1}, {5, 5, 0x80, 0x10});
  patch_u32le(bad_offset, 0, 5000);
  Bytes huge_count = jef_file({1}, {5, 5, 0x80, 0x10});
  patch_u32le(huge_count, 24, 0x7FFFFFFF);
  const JefReadCase cases[] = {
      {"plain", jef_file({1}, {5, 5, 0x80, 0x02, 10, 0, 5, 5, 0x80, 0x10}), Outcome::Clean, "SJSE"},
      {"cut_jumps", jef_file({1}, {5, 5, 0x80, 0x04, 10, 0, 0x80, 0x06, 1, 1, 0x80, 0x10}), Outcome::Clean, "STJTJE"},
      // A damaged file keeps what comes before the fault.
      {"no_end", jef_file({1}, {5, 5, 5, 5}), Outcome::Damaged, "SSE"},
      {"unknown_escape", jef_file({1}, {5, 5, 0x80, 0x07, 0, 0, 0x80, 0x10}), Outcome::Damaged, "SE"},
      {"control_record_cut_short", jef_file({1}, {5, 5, 0x80, 0x02, 1}), Outcome::Damaged, "SE"},
      {"nothing_before_the_fault", jef_file({1}, {0x80, 0x07, 0, 0, 5, 5, 0x80, 0x10}), Outcome::Refused, ""},
      {"offset_beyond_file", bad_offset, Outcome::Refused, ""},
      {"colour_count_beyond_file", huge_count, Outcome::Refused, ""},
      {"too_short", Bytes(20, 0), Outcome::Refused, ""},
  };
  for (const JefReadCase& c : cases) {
    Pattern p;
    ASSERT_EQ(testing::read_outcome(read_jef, c.file, p), c.outcome) << c.name;
    if (c.outcome != Outcome::Refused) {
      EXPECT_EQ(testing::stitch_kinds(p, 1), c.kinds) << c.name;
    }
  }
}

TEST(JefReadTest, ReadsTheSmallDesignBackWithoutItsTrim) {
  Bytes b;
  ASSERT_TRUE(write_jef(testing::small_pattern(), b));
  Pattern p;
  ASSERT_TRUE(testing::read_into(read_jef, b, p));
  std::vector<Stitch> expected = testing::small_pattern_read_back();
  std::erase_if(expected, [](const Stitch& s) { return s.flags == TRIM; });
  EXPECT_EQ(p.stitches, expected);
}

TEST(JefReadTest, SurvivesTruncatedRandomAndMutatedInput) {
  Bytes valid;
  ASSERT_TRUE(write_jef(testing::small_pattern(), valid));
  testing::fuzz_reader(read_jef, valid, 4242);
}

}  // namespace
}  // namespace embroidery
