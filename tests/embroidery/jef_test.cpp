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
  // From the origin: left 30, top 50, right 25, bottom 10.
  const std::int32_t extents[] = {30, 50, 25, 10};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(i32_at(b, 36 + 4 * static_cast<std::size_t>(i)), extents[i]);
  // Margins per side: 110x110, 50x50, 140x200, 126x110.
  const std::int32_t margins[4][4] = {
      {520, 500, 525, 540}, {220, 200, 225, 240}, {670, 950, 675, 990}, {600, 500, 605, 540}};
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

TEST(JefWriteTest, ExtentsAndMarginsAreMeasuredFromTheOrigin) {
  // A design 40 x 30 mm that is not centred on the origin: it fits the
  // 110 x 110 hoop only while no side reaches past 55 mm from the centre.
  struct Case {
    double left, top, right, bottom;  // mm from the origin
    std::int32_t extents[4];
    std::int32_t margins_110[4];      // -1 when the design leaves the hoop
  };
  const Case cases[] = {
      {20.0, 15.0, 20.0, 15.0, {200, 150, 200, 150}, {350, 400, 350, 400}},
      {5.0, 2.5, 35.0, 27.5, {50, 25, 350, 275}, {500, 525, 200, 275}},
      {0.0, 30.0, 40.0, 0.0, {0, 300, 400, 0}, {550, 250, 150, 550}},
      {-10.0, 40.0, 50.0, -10.0, {0, 400, 500, 0}, {550, 150, 50, 550}},  // wholly up and right
      {0.0, 0.0, 56.0, 30.0, {0, 0, 560, 300}, {-1, -1, -1, -1}},        // 56 mm to the right
  };
  for (const Case& c : cases) {
    Pattern p;
    p.add_stitch_abs(-c.left, c.top, JUMP, true);
    p.add_stitch_abs(c.right, -c.bottom, NORMAL, true);
    Bytes b;
    ASSERT_TRUE(write_jef(p, b));
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(i32_at(b, 36 + 4 * i), c.extents[i]) << c.left << "," << c.right << " extent " << i;
      EXPECT_EQ(i32_at(b, 52 + 4 * i), c.margins_110[i]) << c.left << "," << c.right << " margin " << i;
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
  ASSERT_TRUE(read_jef(f, p));
  ASSERT_EQ(p.threads.size(), 3u);
  const auto chart = jef_chart();
  EXPECT_EQ(std::tie(p.threads[0].r, p.threads[0].g, p.threads[0].b), std::tie(chart[1].r, chart[1].g, chart[1].b));
  EXPECT_EQ(p.threads[0].description, "Black");
  EXPECT_EQ(p.threads[1].description, "White");
  EXPECT_EQ(p.threads[2], p.threads[1]);
  EXPECT_EQ(p.stitches.back().color, 2);
}

struct ReadCase {
  const char* name;
  Bytes file;
  bool ok;
  const char* kinds;  // after the home node
};

TEST(JefReadTest, Records) {
  Bytes bad_offset = jef_file({1}, {5, 5, 0x80, 0x10});
  patch_u32le(bad_offset, 0, 5000);
  Bytes huge_count = jef_file({1}, {5, 5, 0x80, 0x10});
  patch_u32le(huge_count, 24, 0x7FFFFFFF);
  const ReadCase cases[] = {
      {"plain", jef_file({1}, {5, 5, 0x80, 0x02, 10, 0, 5, 5, 0x80, 0x10}), true, "SJSE"},
      {"cut_jumps", jef_file({1}, {5, 5, 0x80, 0x04, 10, 0, 0x80, 0x06, 1, 1, 0x80, 0x10}), true, "STJTJE"},
      {"no_end", jef_file({1}, {5, 5, 5, 5}), false, ""},
      {"unknown_escape", jef_file({1}, {5, 5, 0x80, 0x07, 0, 0, 0x80, 0x10}), false, ""},
      {"offset_beyond_file", bad_offset, false, ""},
      {"colour_count_beyond_file", huge_count, false, ""},
      {"too_short", Bytes(20, 0), false, ""},
  };
  for (const ReadCase& c : cases) {
    Pattern p;
    ASSERT_EQ(read_jef(c.file, p), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(testing::stitch_kinds(p, 1), c.kinds) << c.name;
    }
  }
}

TEST(JefReadTest, ReadsTheSmallDesignBackWithoutItsTrim) {
  Bytes b;
  ASSERT_TRUE(write_jef(testing::small_pattern(), b));
  Pattern p;
  ASSERT_TRUE(read_jef(b, p));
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
