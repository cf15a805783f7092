// pes with its pec block: header and object fields, segments and color log,
// the pec color list, stitch section, thumbnails, and what the reader
// accepts. Expected values are worked out by hand from the layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "embroidery/bytes.h"
#include "embroidery/colors.h"
#include "embroidery/formats.h"
#include "embroidery/pec.h"
#include "format_testing.h"
#include "stitch_kinds.h"

namespace embroidery {
namespace {

std::uint32_t u16_at(const Bytes& b, std::size_t at) { return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8)); }
std::int32_t i16_at(const Bytes& b, std::size_t at) { return static_cast<std::int16_t>(u16_at(b, at)); }
std::uint32_t u32_at(const Bytes& b, std::size_t at) { return u16_at(b, at) | (u16_at(b, at + 2) << 16); }
float f32_at(const Bytes& b, std::size_t at) {
  const std::uint32_t u = u32_at(b, at);
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}
std::string text_at(const Bytes& b, std::size_t at, std::size_t n) {
  return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

int pec_nearest(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return nearest_chart_index(pec_chart(), r, g, b, 1); }

class PesSmallDesignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(write_pes(testing::small_pattern(), b));
    pec = u32_at(b, 8);
    ASSERT_LT(pec + 528, b.size());
  }
  Bytes b;
  std::size_t pec = 0;
  const int red = pec_nearest(250, 5, 5);
  const int black = pec_nearest(0, 0, 0);
};

TEST_F(PesSmallDesignTest, HeaderAndEmbroideryObject) {
  EXPECT_EQ(text_at(b, 0, 8), "#PES0001");
  EXPECT_EQ(u16_at(b, 12), 1u);
  EXPECT_EQ(u16_at(b, 14), 1u);
  EXPECT_EQ(u16_at(b, 16), 1u);  // one object
  EXPECT_EQ(u32_at(b, 18), 0x0000FFFFu);
  EXPECT_EQ(u16_at(b, 22), 7u);
  EXPECT_EQ(text_at(b, 24, 7), "CEmbOne");
  for (std::size_t i = 31; i < 47; ++i) EXPECT_EQ(b[i], 0) << i;
  // Width 55, height 60 (x -30 ... 25, y -10 ... 50).
  const float transform[] = {1.0f, 0.0f, 0.0f, 1.0f, 1000.0f - 27.5f, 1000.0f + 30.0f};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(f32_at(b, 47 + 4 * i), transform[i]) << i;
  EXPECT_EQ(u16_at(b, 71), 1u);
  EXPECT_EQ(u32_at(b, 73), 0u);
  EXPECT_EQ(u16_at(b, 77), 55u);
  EXPECT_EQ(u16_at(b, 79), 60u);
  for (std::size_t i = 81; i < 89; ++i) EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(u16_at(b, 89), 4u);  // segments
  EXPECT_EQ(u32_at(b, 91), 0x0000FFFFu);
  EXPECT_EQ(u16_at(b, 95), 7u);
  EXPECT_EQ(text_at(b, 97, 7), "CSewSeg");
}

TEST_F(PesSmallDesignTest, SegmentsAndColorLog) {
  // Each: type, color, count, points as (x - min x, min y - y).
  struct Seg {
    std::uint32_t type;
    int color;
    std::vector<std::pair<int, int>> pts;
  };
  const Seg segs[] = {
      {1, red, {{30, -10}, {40, -30}}},   // jump from the origin to (10, 20)
      {0, red, {{40, -30}, {55, 0}}},     // stitch to (25, -10)
      {1, black, {{55, 0}, {0, -50}}},    // jump to (-30, 40) after the color change
      {0, black, {{0, -50}, {0, -60}}},   // stitch to (-30, 50)
  };
  std::size_t at = 104;
  for (std::size_t s = 0; s < 4; ++s) {
    if (s > 0) {
      EXPECT_EQ(u16_at(b, at), 0x8003u) << s;
      at += 2;
    }
    EXPECT_EQ(u16_at(b, at), segs[s].type) << s;
    EXPECT_EQ(static_cast<int>(u16_at(b, at + 2)), segs[s].color) << s;
    ASSERT_EQ(u16_at(b, at + 4), segs[s].pts.size()) << s;
    at += 6;
    for (const auto& [x, y] : segs[s].pts) {
      EXPECT_EQ(i16_at(b, at), x) << s;
      EXPECT_EQ(i16_at(b, at + 2), y) << s;
      at += 4;
    }
  }
  EXPECT_EQ(u16_at(b, at), 2u);  // color log entries
  EXPECT_EQ(u16_at(b, at + 2), 0u);
  EXPECT_EQ(static_cast<int>(u16_at(b, at + 4)), red);
  EXPECT_EQ(u16_at(b, at + 6), 2u);
  EXPECT_EQ(static_cast<int>(u16_at(b, at + 8)), black);
  EXPECT_EQ(u32_at(b, at + 10), 0u);
  EXPECT_EQ(pec, at + 14);  // the pec block follows directly
}

TEST_F(PesSmallDesignTest, PecHeaderColorListAndStitchSection) {
  EXPECT_EQ(text_at(b, pec, 3), "LA:");
  EXPECT_EQ(b[pec + 19], 0x0D);
  EXPECT_EQ(text_at(b, pec + 20, 12), std::string(12, ' '));
  EXPECT_EQ(b[pec + 32], 0xFF);
  EXPECT_EQ(b[pec + 33], 0x00);
  EXPECT_EQ(b[pec + 34], 6);
  EXPECT_EQ(b[pec + 35], 38);
  EXPECT_EQ(text_at(b, pec + 36, 12), std::string(12, ' '));
  EXPECT_EQ(b[pec + 48], 1);  // two colors
  EXPECT_EQ(b[pec + 49], red);
  EXPECT_EQ(b[pec + 50], black);
  EXPECT_NE(red, black);
  for (std::size_t i = pec + 51; i < pec + 512; ++i) ASSERT_EQ(b[i], ' ') << i - pec;
  EXPECT_EQ(u16_at(b, pec + 512), 0u);
  const Bytes section_head = {0x31, 0xFF, 0xF0, 55, 0, 60, 0, 0xE0, 0x01, 0xB0, 0x01};
  EXPECT_EQ(Bytes(b.begin() + static_cast<std::ptrdiff_t>(pec + 517), b.begin() + static_cast<std::ptrdiff_t>(pec + 528)),
            section_head);
  const Bytes stream = {
      0x90, 0x00, 0x90, 0x00,  // lead-in jump from the origin
      0x90, 0x0A, 0x9F, 0xEC,  // jump (10, 20): y down -20
      0x0F, 0x1E,              // stitch (15, -30): short form, y down +30
      0xA0, 0x00, 0xA0, 0x00,  // trim without a move
      0xFE, 0xB0, 0x02,        // color change
      0x9F, 0xC9, 0x9F, 0xCE,  // jump (-55, 50)
      0x00, 0x76,              // stitch (0, 10): y down -10 in 7 bits
      0xFF,                    // end
  };
  const std::size_t length = b[pec + 514] | (b[pec + 515] << 8) | (b[pec + 516] << 16);
  EXPECT_EQ(length, 16 + stream.size());
  EXPECT_EQ(Bytes(b.begin() + static_cast<std::ptrdiff_t>(pec + 528),
                  b.begin() + static_cast<std::ptrdiff_t>(pec + 528 + stream.size())),
            stream);
  // Three thumbnails (the design, then each color block) end the file.
  EXPECT_EQ(b.size(), pec + 512 + length + 3 * 228);
}

TEST_F(PesSmallDesignTest, ThumbnailsHaveAFrameAndTheirOwnStitches) {
  const std::size_t first = b.size() - 3 * 228;
  auto row = [&](int image, int y) {
    const std::size_t at = first + 228 * static_cast<std::size_t>(image) + 6 * static_cast<std::size_t>(y);
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 6));
  };
  auto pixel = [&](int image, int x, int y) { return (row(image, y)[static_cast<std::size_t>(x / 8)] >> (x % 8)) & 1; };
  for (int img = 0; img < 3; ++img) {
    EXPECT_EQ(row(img, 0), Bytes(6, 0));
    EXPECT_EQ(row(img, 1), (Bytes{0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));
    EXPECT_EQ(row(img, 36), row(img, 1));
    EXPECT_EQ(row(img, 37), Bytes(6, 0));
    // Rows 2 ... 35: the frame's sides are set and nothing lies outside them.
    for (int y = 2; y <= 35; ++y) {
      const int left = y == 2 || y == 35 ? 3 : y == 3 || y == 34 ? 2 : 1;
      const int right = 47 - left;
      for (int x = 0; x < 48; ++x) {
        if (x == left || x == right) {
          EXPECT_EQ(pixel(img, x, y), 1) << img << " " << x << "," << y;
        }
        if (x < left || x > right) {
          EXPECT_EQ(pixel(img, x, y), 0) << img << " " << x << "," << y;
        }
      }
    }
    // Inside the frame: the block's stitches only.
    int set = 0;
    for (int y = 2; y <= 35; ++y)
      for (int x = 3; x <= 44; ++x)
        if (!((y == 2 || y == 35) && (x == 3 || x == 44)))
          set += pixel(img, x, y);
    EXPECT_GT(set, 0) << img;
  }
  // Block 1 ends at (25, -10), the right, lower end of the design; block 2
  // lies on the left edge: their pictures differ.
  EXPECT_NE(Bytes(b.begin() + static_cast<std::ptrdiff_t>(first + 228), b.begin() + static_cast<std::ptrdiff_t>(first + 456)),
            Bytes(b.begin() + static_cast<std::ptrdiff_t>(first + 456), b.end()));
}

// The pixels set inside the frame of one thumbnail (rows 2 ... 35, columns
// 3 ... 44), as (x, y) with y down.
std::vector<std::pair<int, int>> thumbnail_pixels(const Bytes& b, std::size_t at) {
  std::vector<std::pair<int, int>> set;
  for (int y = 2; y <= 35; ++y)
    for (int x = 3; x <= 44; ++x) {
      const bool frame = (y == 2 || y == 35) && (x == 3 || x == 44);
      if (!frame && ((b[at + 6 * static_cast<std::size_t>(y) + static_cast<std::size_t>(x / 8)] >> (x % 8)) & 1))
        set.emplace_back(x, y);
    }
  return set;
}

TEST(PesWriteTest, ThumbnailScalesTheDesignIntoTheFrameWithYDown) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> stitches;  // mm, y up
    std::vector<std::pair<int, int>> pixels;          // sorted by x, then y
  };
  const Case cases[] = {
      // 10 x 0 mm: 41 pixels across, on the middle row.
      {"horizontal", {{0.0, 0.0}, {5.0, 0.0}, {10.0, 0.0}}, {{3, 19}, {24, 19}, {44, 19}}},
      // 10 x 10 mm: height decides, 31 pixels; the upper right corner of the
      // design is the upper right of the picture.
      {"rising_diagonal", {{0.0, 0.0}, {10.0, 10.0}}, {{8, 34}, {39, 3}}},
      {"falling_diagonal", {{0.0, 10.0}, {10.0, 0.0}}, {{8, 3}, {39, 34}}},
  };
  for (const Case& c : cases) {
    Pattern p;
    for (const auto& [x, y] : c.stitches) p.add_stitch_abs(x, y, NORMAL, true);
    p.add_stitch_abs(c.stitches.back().first, c.stitches.back().second, END, true);
    Bytes b;
    ASSERT_TRUE(write_pes(p, b));
    auto px = thumbnail_pixels(b, b.size() - 2 * 228);  // the whole design
    std::sort(px.begin(), px.end());
    EXPECT_EQ(px, c.pixels) << c.name;
    px = thumbnail_pixels(b, b.size() - 228);
    std::sort(px.begin(), px.end());
    EXPECT_EQ(px, c.pixels) << c.name << ": the only colour block";
  }
}

TEST(PesWriteTest, LongStitchRunSpillsIntoMoreSegmentsAndALongStitchSection) {
  // 70,000 stitches of one color: 140,000 bytes of stitch data, beyond what
  // two bytes of section length could hold; one segment holds 65,535 points.
  Pattern p;
  for (int i = 0; i < 70000; ++i) {
    const int col = (i / 100) % 2 == 0 ? i % 100 : 99 - i % 100;  // rows sewn back and forth
    p.add_stitch_abs(col * 0.5, (i / 100) * 0.1, NORMAL, true);
  }
  Bytes b;
  ASSERT_TRUE(write_pes(p, b));
  const std::size_t pec = u32_at(b, 8);
  const std::size_t length = b[pec + 514] | (b[pec + 515] << 8) | (static_cast<std::size_t>(b[pec + 516]) << 16);
  EXPECT_GT(length, 0xFFFFu);
  EXPECT_EQ(b[pec + 512 + length - 1], 0xFF);  // the end byte closes the section
  EXPECT_EQ(b.size(), pec + 512 + length + 2 * 228);
  // Segments: stitch runs of at most 65,535 points (the first stitch is at
  // the origin: no jump); the second run begins where the first ended.
  ASSERT_EQ(u16_at(b, 89), 2u);
  std::size_t at = 104;
  std::pair<int, int> last_end{};
  std::size_t points = 0;
  for (int s = 0; s < 2; ++s) {
    ASSERT_EQ(u16_at(b, at), 0u) << s;
    const std::size_t n = u16_at(b, at + 4);
    EXPECT_EQ(n, s == 0 ? 65535u : 70000u + 2 - 65535u);
    at += 6;
    if (s > 0) {
      EXPECT_EQ(std::make_pair(i16_at(b, at), i16_at(b, at + 2)), last_end);
    }
    last_end = {i16_at(b, at + 4 * (n - 1)), i16_at(b, at + 4 * (n - 1) + 2)};
    points += n;
    at += 4 * n + 2;
  }
  EXPECT_EQ(points, 70000u + 2);  // every stitch, plus each run's starting point
  Pattern back;
  ASSERT_TRUE(testing::read_into(read_pes, b, back));
  EXPECT_EQ(back.stitches.size(), p.stitches.size() + 1);  // END added
}

TEST(PesWriteTest, DistinctColorsClaimDistinctEntriesAndPausesRepeat) {
  Pattern p;
  p.add_thread({255, 255, 0, "", ""});
  p.add_thread({254, 254, 1, "", ""});  // also nearest to yellow
  p.add_thread({255, 255, 0, "", ""});  // the first color again, later on
  p.add_stitch_abs(1.0, 0.0, NORMAL, true);
  p.add_stitch_abs(1.0, 0.0, STOP, true);
  p.add_stitch_abs(2.0, 0.0, NORMAL, true);
  p.add_stitch_abs(2.0, 0.0, STOP, true);
  p.add_stitch_abs(3.0, 0.0, NORMAL, true);
  auto list = to_records(p, "pes", kPecMaxStitch, kPecMaxJump);
  ASSERT_TRUE(list);
  const std::vector<std::uint8_t> idx = pec_block_indices(p, *list);
  ASSERT_EQ(idx.size(), 3u);
  EXPECT_EQ(idx[0], 13);  // Yellow
  EXPECT_NE(idx[1], idx[0]);
  EXPECT_NE(idx[1], 0);
  EXPECT_EQ(idx[2], idx[0]);
}

TEST(PesWriteTest, ColorChangesAlternateTheirLastByte) {
  Pattern p;
  for (int i = 0; i < 3; ++i) {
    p.add_stitch_abs(i, 0.0, NORMAL, true);
    p.add_stitch_abs(i, 0.0, STOP, true);
  }
  Bytes b;
  ASSERT_TRUE(write_pes(p, b));
  std::vector<int> tags;
  for (std::size_t i = u32_at(b, 8) + 528; i + 2 < b.size() && b[i] != 0xFF; ++i)
    if (b[i] == 0xFE && b[i + 1] == 0xB0) tags.push_back(b[i + 2]);
  EXPECT_EQ(tags, (std::vector<int>{2, 1, 2}));
}

TEST(PesWriteTest, EmptyDesignHasNoObject) {
  Pattern p;
  p.add_stitch_abs(0.0, 0.0, END, true);
  Bytes b;
  ASSERT_TRUE(write_pes(p, b));
  EXPECT_EQ(u32_at(b, 8), 22u);
  EXPECT_EQ(u16_at(b, 16), 0u);
  EXPECT_EQ(u32_at(b, 18), 0u);
  EXPECT_EQ(text_at(b, 22, 3), "LA:");
}

TEST(PesWriteTest, RefusesMoreColorBlocksThanTheListHolds) {
  Pattern p;
  for (int i = 0; i < 255; ++i) p.add_stitch_abs(0.1 * i, 0.0, STOP, true);  // 256 blocks
  Bytes b;
  EXPECT_FALSE(write_pes(p, b));
  p.stitches.pop_back();  // 255 blocks fit
  EXPECT_TRUE(write_pes(p, b));
}

// A pec block with the given colors and stitch stream (no thumbnails).
Bytes pec_block(std::initializer_list<int> colors, std::initializer_list<int> stream) {
  const std::string_view label = "LA:x               \r";
  Bytes b(label.begin(), label.end());
  put_fill(b, 48 - b.size(), ' ');
  put_u8(b, static_cast<std::uint32_t>(colors.size() - 1));
  put_bytes(b, colors);
  put_fill(b, 512 - b.size(), ' ');
  put_fill(b, 16, 0);
  put_bytes(b, stream);
  return b;
}

// A version 1 pes file with no object, then the pec block.
Bytes pes_file(std::initializer_list<int> colors, std::initializer_list<int> stream) {
  Bytes b;
  put_text(b, "#PES0001");
  put_u32le(b, 22);
  put_u16le(b, 1);
  put_u16le(b, 1);
  put_u16le(b, 0);
  put_fill(b, 4, 0);
  const Bytes pec = pec_block(colors, stream);
  b.insert(b.end(), pec.begin(), pec.end());
  return b;
}

using testing::Outcome;

struct PesReadCase {
  const char* name;
  Bytes file;
  Outcome outcome;
  const char* kinds;  // after the home node
  double last_x = 0.0, last_y = 0.0;
};

TEST(PesReadTest, StitchSection) {
  Bytes bad_magic = pes_file({1}, {0x0A, 0x0A, 0xFF});
  bad_magic[1] = 'X';
  Bytes bad_offset = pes_file({1}, {0xFF});
  patch_u32le(bad_offset, 8, 100000);
  const PesReadCase cases[] = {
      {"lead_in_skipped", pes_file({1}, {0x90, 0x00, 0x90, 0x00, 0x0A, 0x76, 0xFF}), Outcome::Clean, "SE", 1.0, 1.0},
      {"lead_in_with_a_move_is_a_jump", pes_file({1}, {0x90, 0x05, 0x90, 0x00, 0xFF}), Outcome::Clean, "JE", 0.5, 0.0},
      {"long_stitch_without_flags", pes_file({1}, {0x87, 0xD0, 0x00, 0xFF}), Outcome::Clean, "SE", 200.0, 0.0},
      {"mixed_short_and_long_axes", pes_file({1}, {0x05, 0x8F, 0xFF, 0xFF}), Outcome::Clean, "SE", 0.5, 0.1},
      {"trim_with_a_move", pes_file({1}, {0x0A, 0x00, 0xA0, 0x14, 0xA0, 0x00, 0xFF}), Outcome::Clean, "STJE", 3.0, 0.0},
      {"trim_without_a_move", pes_file({1}, {0x0A, 0x00, 0xA0, 0x00, 0xA0, 0x00, 0xFF}), Outcome::Clean, "STE", 1.0, 0.0},
      {"both_flags_read_as_a_jump", pes_file({1}, {0xB0, 0x0A, 0xB0, 0x00, 0xFF}), Outcome::Clean, "JE", 1.0, 0.0},
      {"colour_change", pes_file({1, 2}, {0x0A, 0x00, 0xFE, 0xB0, 0x02, 0x0A, 0x00, 0xFF}), Outcome::Clean, "SCSE", 2.0, 0.0},
      // A damaged file keeps what comes before the fault.
      {"no_end", pes_file({1}, {0x0A, 0x00, 0x0A, 0x00}), Outcome::Damaged, "SSE", 2.0, 0.0},
      {"long_form_with_bit_6", pes_file({1}, {0x0A, 0x00, 0xC0, 0x00, 0x00, 0xFF}), Outcome::Damaged, "SE", 1.0, 0.0},
      {"colour_change_cut_short", pes_file({1}, {0x0A, 0x00, 0xFE, 0xB0}), Outcome::Damaged, "SE", 1.0, 0.0},
      {"nothing_before_the_fault", pes_file({1}, {0xC0, 0x00, 0x00, 0xFF}), Outcome::Refused, ""},
      {"wrong_magic", bad_magic, Outcome::Refused, ""},
      {"pec_offset_beyond_file", bad_offset, Outcome::Refused, ""},
  };
  for (const PesReadCase& c : cases) {
    Pattern p;
    ASSERT_EQ(testing::read_outcome(read_pes, c.file, p), c.outcome) << c.name;
    if (c.outcome == Outcome::Refused) continue;
    EXPECT_EQ(testing::stitch_kinds(p, 1), c.kinds) << c.name;
    EXPECT_NEAR(p.stitches.back().x, c.last_x, 1e-9) << c.name;
    EXPECT_NEAR(p.stitches.back().y, c.last_y, 1e-9) << c.name;
  }
}

TEST(PesWriteTest, StopsWithoutThreadsOfTheirOwnKeepTheLastColor) {
  // One green thread and two stops: the machine is asked for green three
  // times (two pauses), not for colors the design never had.
  Pattern p;
  p.add_thread({30, 160, 60, "", ""});
  p.add_stitch_abs(1.0, 0.0, NORMAL, true);
  p.add_stitch_abs(1.0, 0.0, STOP, true);
  p.add_stitch_abs(2.0, 0.0, NORMAL, true);
  p.add_stitch_abs(2.0, 0.0, STOP, true);
  p.add_stitch_abs(3.0, 0.0, NORMAL, true);
  auto list = to_records(p, "pes", kPecMaxStitch, kPecMaxJump);
  ASSERT_TRUE(list);
  const std::vector<std::uint8_t> idx = pec_block_indices(p, *list);
  const auto chart = pec_chart();
  const std::uint8_t green = static_cast<std::uint8_t>(nearest_chart_index(chart, 30, 160, 60, 1));
  EXPECT_EQ(idx, (std::vector<std::uint8_t>{green, green, green}));
}

TEST(PesReadTest, ColorListGivesChartThreads) {
  // 70 is taken modulo 65 (-> 5, Red); 0 is an unknown color.
  const Bytes f = pes_file({70, 0, 20}, {0x0A, 0x00, 0xFE, 0xB0, 0x02, 0x0A, 0x00, 0xFE, 0xB0, 0x01, 0xFF});
  Pattern p;
  ASSERT_TRUE(testing::read_into(read_pes, f, p));
  ASSERT_EQ(p.threads.size(), 3u);
  EXPECT_EQ(p.threads[0], (Thread{237, 23, 31, "Red", ""}));
  EXPECT_EQ(p.threads[2], (Thread{0, 0, 0, "Black", ""}));
}

struct ListedThread {
  std::string catalog;
  std::uint8_t r, g, b;
  std::string description;
};

// A version 5 or 6 header laid out field by field, with its thread list;
// `fills` is the count of programmable fills before the list.
Bytes pes_with_threads(const char* version, const std::vector<ListedThread>& threads, Bytes pec, int fills = 0) {
  const bool v6 = std::string(version) == "0060";
  Bytes b;
  put_text(b, "#PES");
  put_text(b, version);
  const std::size_t pec_at = b.size();
  put_u32le(b, 0);
  put_u16le(b, 1);
  put_text(b, "02");
  for (const char* s : {"name", "", "author", "", "notes"}) {
    put_u8(b, static_cast<std::uint32_t>(std::strlen(s)));
    put_text(b, s);
  }
  for (int i = 0; i < (v6 ? 18 : 12); ++i) put_u16le(b, 100);
  put_u8(b, 0);  // no image file
  for (float f : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) put_f32le(b, f);
  put_u16le(b, static_cast<std::uint32_t>(fills));
  put_u16le(b, 0);
  put_u16le(b, 0);
  put_u16le(b, static_cast<std::uint32_t>(threads.size()));
  for (const ListedThread& t : threads) {
    put_u8(b, static_cast<std::uint32_t>(t.catalog.size()));
    put_text(b, t.catalog);
    put_bytes(b, {t.r, t.g, t.b, 0});
    put_u32le(b, 0x0A);
    put_u8(b, static_cast<std::uint32_t>(t.description.size()));
    put_text(b, t.description);
    put_u8(b, 5);
    put_text(b, "Brand");
    put_u8(b, 0);
  }
  put_u16le(b, 0);  // no objects
  put_fill(b, 4, 0);
  patch_u32le(b, pec_at, static_cast<std::uint32_t>(b.size()));
  b.insert(b.end(), pec.begin(), pec.end());
  return b;
}

TEST(PesReadTest, ThreadListOfLaterVersionsGivesExactColors) {
  const std::initializer_list<int> stream = {0x0A, 0x00, 0xFE, 0xB0, 0x02, 0x0A, 0x00, 0xFE, 0xB0, 0x01, 0x0A, 0x00, 0xFF};
  const ListedThread a{"1001", 12, 34, 56, "Sea"}, c{"1002", 200, 100, 0, "Amber"}, d{"1003", 1, 2, 3, "Ink"};
  struct Case {
    const char* name;
    Bytes file;
    std::vector<std::array<int, 3>> rgb;  // per color block
  };
  const Case cases[] = {
      {"v6_full_list", pes_with_threads("0060", {a, c, d}, pec_block({5, 20, 5}, stream)),
       {{12, 34, 56}, {200, 100, 0}, {1, 2, 3}}},
      {"v5_full_list", pes_with_threads("0050", {a, c, d}, pec_block({5, 20, 5}, stream)),
       {{12, 34, 56}, {200, 100, 0}, {1, 2, 3}}},
      // Fewer listed threads than blocks: each distinct chart entry takes the next.
      {"v6_short_list", pes_with_threads("0060", {a, c}, pec_block({5, 20, 5}, stream)),
       {{12, 34, 56}, {200, 100, 0}, {12, 34, 56}}},
      // A header with fills is not followed: chart colors.
      {"v6_with_fills", pes_with_threads("0060", {a, c, d}, pec_block({5, 20, 5}, stream), 1),
       {{237, 23, 31}, {0, 0, 0}, {237, 23, 31}}},
      {"v1_ignores_the_list", [&] {
         Bytes f = pes_with_threads("0060", {a, c, d}, pec_block({5, 20, 5}, stream));
         std::memcpy(f.data() + 4, "0001", 4);
         return f;
       }(),
       {{237, 23, 31}, {0, 0, 0}, {237, 23, 31}}},
  };
  for (const Case& k : cases) {
    Pattern p;
    ASSERT_TRUE(testing::read_into(read_pes, k.file, p)) << k.name;
    ASSERT_EQ(p.threads.size(), k.rgb.size()) << k.name;
    for (std::size_t i = 0; i < k.rgb.size(); ++i)
      EXPECT_EQ((std::array<int, 3>{p.threads[i].r, p.threads[i].g, p.threads[i].b}), k.rgb[i]) << k.name << " " << i;
  }
  Pattern p;
  ASSERT_TRUE(testing::read_into(read_pes, cases[0].file, p));
  EXPECT_EQ(p.threads[1].description, "Amber");
  EXPECT_EQ(p.threads[1].catalog_number, "1002");
  testing::fuzz_reader(read_pes, cases[0].file, 31337, 0, 200);
}

TEST(PesReadTest, ReadsTheSmallDesignBack) {
  Bytes b;
  ASSERT_TRUE(write_pes(testing::small_pattern(), b));
  Pattern p;
  ASSERT_TRUE(testing::read_into(read_pes, b, p));
  EXPECT_EQ(p.stitches, testing::small_pattern_read_back());
}

TEST(PesReadTest, SurvivesTruncatedRandomAndMutatedInput) {
  Bytes valid;
  ASSERT_TRUE(write_pes(testing::small_pattern(), valid));
  testing::fuzz_reader(read_pes, valid, 9001);
}

}  // namespace
}  // namespace embroidery
