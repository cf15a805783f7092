// xxx: header fields, the record stream, the color table, and what the
// reader accepts from other writers.
#include <gtest/gtest.h>

#include "embroidery/bytes.h"
#include "embroidery/formats.h"
#include "format_testing.h"
#include "stitch_kinds.h"

namespace embroidery {
namespace {

TEST(XxxTest, HeaderStreamAndColorTable) {
  Bytes file;
  ASSERT_TRUE(write_xxx(testing::small_pattern(), file));

  Bytes expected(0x100, 0);
  patch_u32le(expected, 0x17, 6);      // records before the end marker
  patch_u32le(expected, 0x27, 2);      // colors
  patch_u16le(expected, 0x2D, 55);     // width
  patch_u16le(expected, 0x2F, 60);     // height
  patch_u16le(expected, 0x31, 0xFFE2); // last x: -30
  patch_u16le(expected, 0x33, 50);     // last y
  patch_u16le(expected, 0x35, 30);     // left of the origin
  patch_u16le(expected, 0x37, 10);     // below the origin
  patch_u16le(expected, 0xF2, 0x20);
  patch_u32le(expected, 0xFC, 0x114);  // the end marker
  const Bytes stream{
      0x7F, 0x01, 0x0A, 0x14,  // jump (10, 20)
      0x0F, 0xE2,              // stitch (15, -30)
      0x7F, 0x03, 0x00, 0x00,  // trim
      0x7F, 0x08, 0x00, 0x00,  // color change
      0x7F, 0x01, 0xC9, 0x32,  // jump (-55, 50)
      0x00, 0x0A,              // stitch (0, 10)
      0x7F, 0x7F, 0x02, 0x14,  // end
      0x00, 0x00,
      0x00, 0xFA, 0x05, 0x05,  // color 1
      0x00, 0x00, 0x00, 0x00,  // color 2: black
  };
  expected.insert(expected.end(), stream.begin(), stream.end());
  put_fill(expected, 19 * 4, 0);  // the table holds 21 entries
  for (std::uint8_t b : {0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x01}) put_u8(expected, b);
  EXPECT_EQ(file, expected);
}

TEST(XxxTest, ReadsBackStitchesAndExactColors) {
  Bytes file;
  ASSERT_TRUE(write_xxx(testing::small_pattern(), file));
  Pattern p;
  ASSERT_TRUE(testing::read_into(read_xxx, file, p));
  EXPECT_EQ(p.stitches, testing::small_pattern_read_back());
  ASSERT_EQ(p.threads.size(), 2u);
  EXPECT_EQ(p.threads[0], (Thread{250, 5, 5, "", ""}));
  EXPECT_EQ(p.threads[1], (Thread{0, 0, 0, "", ""}));
}

TEST(XxxTest, StitchesStayClearOfTheEscapeBytes) {
  // A stitch record's first byte must not be 7D, 7E or 7F: stitches are cut
  // into steps of at most 123 units.
  struct Case {
    double x_mm;
    Bytes first_bytes;  // of the stitch records
  };
  const Case cases[] = {
      {12.3, {123}},
      {12.4, {62, 62}},
      {12.7, {64, 63}},  // 127 would read as an escape
      {24.6, {123, 123}},
      {24.8, {83, 82, 83}},
      {-12.8, {0xC0, 0xC0}},
  };
  for (const Case& c : cases) {
    Pattern p;
    p.add_thread({1, 2, 3, "", ""});
    p.add_stitch_abs(c.x_mm, 0.0, NORMAL, true);
    Bytes file;
    ASSERT_TRUE(write_xxx(p, file));
    Bytes firsts;
    for (std::size_t i = 0; i < c.first_bytes.size(); ++i) firsts.push_back(file[0x100 + 2 * i]);
    EXPECT_EQ(firsts, c.first_bytes) << c.x_mm;
    EXPECT_EQ(file[0x100 + 2 * c.first_bytes.size()], 0x7F) << "end marker after the stitches, " << c.x_mm;
  }
}

TEST(XxxTest, ColorTableBeyondItsPaddedSizeIsNotPadded) {
  // 23 color blocks: more entries than the 21 the table is padded to.
  Pattern p;
  for (int i = 0; i < 23; ++i) {
    p.add_thread({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(100 + i), 7, "", ""});
    p.add_stitch_abs(i * 0.5, 0.0, NORMAL, true);
    if (i < 22) p.add_stitch_abs(i * 0.5, 0.0, STOP, true);
  }
  Bytes file;
  ASSERT_TRUE(write_xxx(p, file));
  ASSERT_EQ(file[0x27], 23);
  const std::size_t table = (file[0xFC] | (file[0xFD] << 8)) + 6;
  ASSERT_EQ(file.size(), table + 23 * 4 + 6);
  for (std::size_t i = 0; i < 23; ++i)
    EXPECT_EQ(Bytes(file.begin() + static_cast<std::ptrdiff_t>(table + 4 * i),
                    file.begin() + static_cast<std::ptrdiff_t>(table + 4 * i + 4)),
              (Bytes{0, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(100 + i), 7}))
        << i;
  EXPECT_EQ(Bytes(file.end() - 6, file.end()), (Bytes{0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x01}));
  Pattern back;
  ASSERT_TRUE(testing::read_into(read_xxx, file, back));
  ASSERT_EQ(back.threads.size(), 23u);
  EXPECT_EQ(back.threads[22], (Thread{22, 122, 7, "", ""}));
}

// A file around a record stream: header with the color count and the end
// marker's offset, the stream, then the table.
Bytes xxx_file(const Bytes& stream, std::uint16_t colors, const Bytes& table) {
  Bytes f(0x100 + stream.size(), 0);
  patch_u16le(f, 0x27, colors);
  std::copy(stream.begin(), stream.end(), f.begin() + 0x100);
  patch_u32le(f, 0xFC, static_cast<std::uint32_t>(f.size() - 4));
  put_u16le(f, 0);
  f.insert(f.end(), table.begin(), table.end());
  return f;
}

TEST(XxxTest, ReadsRecordsOfOtherWriters) {
  const Bytes stream{
      0x7D, 0x2C, 0x01, 0x38, 0xFF,  // long move (300, -200): a jump
      0x05, 0x05,                    // stitch
      0x7F, 0x0B, 0x00, 0x00,        // color change (the 0A ... 17 codes)
      0x7F, 0x05, 0x00, 0x00,        // unknown command: skipped
      0x7E, 0x00, 0x00, 0x0A, 0x00,  // long move (0, 10)
      0x7F, 0x7F, 0x03, 0x14,        // end (variant)
  };
  Pattern p;
  ASSERT_TRUE(testing::read_into(read_xxx, xxx_file(stream, 3, {0, 1, 2, 3, 0, 4, 5, 6}), p));
  const std::vector<Stitch> expected{
      {JUMP, 0.0, 0.0, 0},   {JUMP, 30.0, -20.0, 0}, {NORMAL, 30.5, -19.5, 0}, {STOP, 30.5, -19.5, 0},
      {JUMP, 30.5, -18.5, 1}, {END, 30.5, -18.5, 1},
  };
  EXPECT_EQ(p.stitches, expected);
  // The header claims three colors; the table ends after two.
  ASSERT_GE(p.threads.size(), 2u);
  EXPECT_EQ(p.threads[0], (Thread{1, 2, 3, "", ""}));
  EXPECT_EQ(p.threads[1], (Thread{4, 5, 6, "", ""}));
}

TEST(XxxTest, ReaderKeepsWhatComesBeforeAMissingEnd) {
  Bytes file;
  ASSERT_TRUE(write_xxx(testing::small_pattern(), file));
  using testing::Outcome;
  struct Case {
    const char* name;
    Bytes file;
    Outcome outcome;
    const char* kinds;  // after the home node
  };
  const Case cases[] = {
      {"empty", {}, Outcome::Refused, ""},
      {"header only", Bytes(file.begin(), file.begin() + 0x100), Outcome::Refused, ""},
      {"cut before the end marker", Bytes(file.begin(), file.begin() + 0x112), Outcome::Damaged, "JSTCJE"},
      {"cut inside a long move", xxx_file({0x7D, 0x01, 0x02}, 0, {}), Outcome::Refused, ""},
      {"stream without end marker", Bytes(0x100 + 6, 0x01), Outcome::Damaged, "SSSE"},
  };
  for (const Case& c : cases) {
    Pattern p;
    ASSERT_EQ(testing::read_outcome(read_xxx, c.file, p), c.outcome) << c.name;
    if (c.outcome != Outcome::Refused) {
      EXPECT_EQ(testing::stitch_kinds(p, 1), c.kinds) << c.name;
    }
  }
}

TEST(XxxTest, ReaderSurvivesDamagedInput) {
  Bytes file;
  ASSERT_TRUE(write_xxx(testing::small_pattern(), file));
  testing::fuzz_reader(read_xxx, file, 0x585858u);
}

}  // namespace
}  // namespace embroidery
