// vp3: the nested blocks with their lengths, header fields, color blocks and
// stitch data, and what the reader makes of other writers' files.
#include <gtest/gtest.h>

#include <string>

#include "embroidery/bytes.h"
#include "embroidery/formats.h"
#include "format_testing.h"
#include "stitch_kinds.h"

namespace embroidery {
namespace {

void put_wide(Bytes& out, const std::string& s) {
  put_u16be(out, static_cast<std::uint32_t>(2 * s.size()));
  for (char c : s) put_u16be(out, static_cast<std::uint8_t>(c));
}

void put_tag(Bytes& out, std::uint8_t tag, std::uint32_t length) {
  for (std::uint8_t b : {std::uint8_t{0}, tag, std::uint8_t{0}}) put_u8(out, b);
  put_u32be(out, length);
}

// small_pattern() as a vp3 file, every length counted by hand.
Bytes expected_small_file() {
  const std::string producer = "Produced by Tolvane software";
  Bytes f;
  put_text(f, std::string_view("%vsm%\0", 6));
  put_wide(f, producer);
  put_tag(f, 0x02, 277);
  put_u16be(f, 0);  // notes
  put_i32be(f, 2500);   // max x (0.001 mm)
  put_i32be(f, 5000);   // max y
  put_i32be(f, -3000);  // min x
  put_i32be(f, -1000);  // min y
  put_u32be(f, 4);      // stitch records
  for (std::uint8_t b : {0x00, 0x02, 0x0C, 0x00, 0x01}) put_u8(f, b);  // 2 color blocks, 1 design
  EXPECT_EQ(f.size(), 98u);  // where the design block starts with a 28-character producer

  put_tag(f, 0x03, 243);
  put_i32be(f, -250);  // centre x
  put_i32be(f, 2000);  // centre y
  put_fill(f, 3, 0);
  for (int v : {-2750, 2750, -3000, 3000, 5500, 6000}) put_i32be(f, v);
  put_u16be(f, 0);
  put_u8(f, 0x64);
  put_u8(f, 0x64);
  for (std::uint32_t v : {4096u, 0u, 0u, 4096u}) put_u32be(f, v);
  put_text(f, "xxPP");
  put_u8(f, 1);
  put_u8(f, 0);
  put_wide(f, producer);
  put_u16be(f, 2);

  // Block 1 starts at its first needle position (10, 20) units, after the
  // travel from the origin, and ends at (25, -10).
  put_tag(f, 0x05, 54);
  put_i32be(f, 1250);  // start minus centre
  put_i32be(f, 0);
  for (std::uint8_t b : {1, 0, 250, 5, 5, 0, 0, 0, 5, 40}) put_u8(f, b);
  put_u16be(f, 0);  // catalogue number
  put_u16be(f, 7);
  put_text(f, "#fa0505");
  put_u16be(f, 0);  // brand
  put_i32be(f, 1500);   // block shift
  put_i32be(f, -3000);
  put_tag(f, 0x01, 7);
  for (std::uint8_t b : {0x0A, 0xF6, 0x00,
                         0x0F, 0x1E,                                      // stitch (15, -30), y down
                         0x80, 0x03,                                      // trim
                         0x00})
    put_u8(f, b);

  // Block 2 starts at (-30, 40), after the travel, and ends at (-30, 50).
  put_tag(f, 0x05, 54);
  put_i32be(f, -2750);
  put_i32be(f, 2000);
  for (std::uint8_t b : {1, 0, 0, 0, 0, 0, 0, 0, 5, 40}) put_u8(f, b);
  put_u16be(f, 0);
  put_u16be(f, 7);
  put_text(f, "#000000");
  put_u16be(f, 0);
  put_i32be(f, 0);
  put_i32be(f, 1000);
  put_tag(f, 0x01, 7);
  for (std::uint8_t b : {0x0A, 0xF6, 0x00,
                         0x00, 0xF6,                                      // stitch (0, 10)
                         0x80, 0x03,                                      // the closing trim
                         0x00})
    put_u8(f, b);
  EXPECT_EQ(f.size(), 348u);
  return f;
}

TEST(Vp3Test, BlocksLengthsHeaderAndStitchData) {
  Bytes file;
  ASSERT_TRUE(write_vp3(testing::small_pattern(), file));
  EXPECT_EQ(file, expected_small_file());
}

TEST(Vp3Test, ReadsBackStitchesAndThreads) {
  Pattern design = testing::small_pattern();
  design.threads[1] = {0, 0, 0, "Midnight", "C-42"};
  Bytes file;
  ASSERT_TRUE(write_vp3(design, file));
  Pattern p;
  ASSERT_TRUE(testing::read_into(read_vp3, file, p));
  EXPECT_EQ(p.stitches, testing::small_pattern_read_back());
  ASSERT_EQ(p.threads.size(), 2u);
  EXPECT_EQ(p.threads[0], (Thread{250, 5, 5, "#fa0505", ""}));
  EXPECT_EQ(p.threads[1], (Thread{0, 0, 0, "Midnight", "C-42"}));
}

TEST(Vp3Test, ClosingTrimIsTheEndMarkAndADesignTrimSurvives) {
  // Ending with stitches, the file ends in one trim which reads as the end;
  // ending with a trim of its own, the file holds two and one comes back.
  for (bool own_trim : {false, true}) {
    Pattern design;
    design.add_thread({1, 2, 3, "", ""});
    design.add_stitch_abs(1.0, 0.0, NORMAL, true);
    if (own_trim) design.add_stitch_abs(1.0, 0.0, TRIM, true);
    design.add_stitch_abs(1.0, 0.0, END, true);
    Bytes file;
    ASSERT_TRUE(write_vp3(design, file));
    const Bytes tail(file.end() - 5, file.end());
    EXPECT_EQ(tail, own_trim ? (Bytes{0x80, 0x03, 0x80, 0x03, 0x00}) : (Bytes{0x0A, 0x00, 0x80, 0x03, 0x00}));
    Pattern p;
    ASSERT_TRUE(testing::read_into(read_vp3, file, p));
    std::vector<int> flags;
    for (const Stitch& s : p.stitches) flags.push_back(s.flags);
    EXPECT_EQ(flags, own_trim ? (std::vector<int>{JUMP, NORMAL, TRIM, END}) : (std::vector<int>{JUMP, NORMAL, END}));
  }
}

TEST(Vp3Test, TravelIsCutAndOneLongRecordAndStitchesStayShort) {
  Pattern design;
  design.add_thread({1, 2, 3, "", ""});
  design.add_stitch_abs(0.1, 0.0, NORMAL, true);
  design.add_stitch_abs(200.0, -0.5, JUMP, true);   // 1999, -5 units: one long record
  design.add_stitch_abs(212.7, -0.5, NORMAL, true); // 127: one short record
  design.add_stitch_abs(225.5, -0.5, NORMAL, true); // 128: two short records
  design.add_stitch_abs(225.5, -0.5, END, true);
  Bytes file;
  ASSERT_TRUE(write_vp3(design, file));
  // The stitch data is the last 3 + 2 + 2 + 8 + 2 + 4 + 2 bytes before the
  // block's 00. The travel was not asked to be cut, but a long move without
  // a trim before it would be sewn by other readers.
  const Bytes data(file.end() - 24, file.end() - 1);
  EXPECT_EQ(data, (Bytes{0x0A, 0xF6, 0x00, 0x01, 0x00, 0x80, 0x03, 0x80, 0x01, 0x07, 0xCF, 0x00, 0x05, 0x80,
                         0x02, 0x7F, 0x00, 0x40, 0x00, 0x40, 0x00, 0x80, 0x03}));
}

// A one-block file around the given stitch data (after 0A F6 00), starting
// at the origin, which is also the design centre.
Bytes one_block_file(const Bytes& data) {
  Bytes f;
  put_text(f, std::string_view("%vsm%\0", 6));
  put_wide(f, "x");
  const std::size_t file_len = f.size() + 3;
  put_tag(f, 0x02, 0);
  put_u16be(f, 0);
  put_fill(f, 16 + 4, 0);
  for (std::uint8_t b : {0x00, 0x01, 0x0C, 0x00, 0x01}) put_u8(f, b);
  const std::size_t design_len = f.size() + 3;
  put_tag(f, 0x03, 0);
  put_fill(f, 8 + 3 + 24, 0);
  put_u16be(f, 0);
  put_fill(f, 2 + 16 + 6, 0);
  put_wide(f, "x");
  put_u16be(f, 1);
  const std::size_t color_len = f.size() + 3;
  put_tag(f, 0x05, 0);
  put_fill(f, 8, 0);
  for (std::uint8_t b : {1, 0, 9, 9, 9, 0, 0, 0, 5, 40}) put_u8(f, b);
  put_fill(f, 6 + 8, 0);  // three empty strings, block shift
  const std::size_t stitch_len = f.size() + 3;
  put_tag(f, 0x01, 0);
  put_bytes(f, {0x0A, 0xF6, 0x00});
  f.insert(f.end(), data.begin(), data.end());
  patch_u32be(f, stitch_len, static_cast<std::uint32_t>(f.size() - stitch_len - 4));
  put_u8(f, 0);
  for (std::size_t at : {color_len, design_len, file_len})
    patch_u32be(f, at, static_cast<std::uint32_t>(f.size() - at - 4));
  return f;
}

TEST(Vp3Test, ReaderSewsALongMoveUnlessATrimComesFirst) {
  // Other writers put stitches longer than 12.7 mm in the long form; only
  // after a trim (until the next stitch) is such a move a travel.
  struct Case {
    const char* name;
    Bytes data;
    const char* kinds;  // after the home node
    double last_x;
  };
  const Case cases[] = {
      {"long_stitch", {0x0A, 0x00, 0x80, 0x01, 0x00, 0xC8, 0x00, 0x00, 0x80, 0x02, 0x80, 0x03}, "SSE", 21.0},
      {"travel_after_a_trim",
       {0x0A, 0x00, 0x80, 0x03, 0x80, 0x01, 0x00, 0xC8, 0x00, 0x00, 0x80, 0x02, 0x05, 0x00, 0x80, 0x03},
       "STJSE",
       21.5},
      {"travel_in_two_pieces_after_a_trim",
       {0x80, 0x03, 0x80, 0x01, 0x00, 0xC8, 0x00, 0x00, 0x80, 0x02, 0x80, 0x01, 0x00, 0xC8, 0x00, 0x00, 0x80, 0x02,
        0x05, 0x00, 0x80, 0x03},
       "TJJSE",
       40.5},
      {"long_form_without_its_closing_pair", {0x80, 0x01, 0x00, 0xC8, 0x00, 0x00, 0x80, 0x03}, "SE", 20.0},
  };
  for (const Case& c : cases) {
    Pattern p;
    ASSERT_TRUE(testing::read_into(read_vp3, one_block_file(c.data), p)) << c.name;
    EXPECT_EQ(testing::stitch_kinds(p, 1), c.kinds) << c.name;
    EXPECT_NEAR(p.stitches.back().x, c.last_x, 1e-9) << c.name;
  }
}

TEST(Vp3Test, StopIsANewBlockWithTheSameColor) {
  Pattern design;
  design.add_thread({9, 8, 7, "", ""});
  design.add_stitch_abs(1.0, 0.0, NORMAL, true);
  design.add_stitch_abs(1.0, 0.0, STOP, true);
  design.add_thread({9, 8, 7, "", ""});
  design.add_stitch_abs(2.0, 0.0, NORMAL, true);
  design.add_stitch_abs(2.0, 0.0, END, true);
  Bytes file;
  ASSERT_TRUE(write_vp3(design, file));
  EXPECT_EQ(file[98 - 4], 2);  // color blocks in the file header
  Pattern p;
  ASSERT_TRUE(testing::read_into(read_vp3, file, p));
  ASSERT_EQ(p.threads.size(), 2u);
  EXPECT_EQ(p.threads[0], p.threads[1]);
  EXPECT_EQ(p.stitches.at(2).flags, STOP);
}

TEST(Vp3Test, WriterRefusesMoreBlocksThanTheHeaderCounts) {
  Pattern design;
  design.add_thread({});
  for (int i = 0; i < 255; ++i) {
    design.add_stitch_abs(i * 0.1, 0.0, NORMAL, true);
    design.add_stitch_abs(i * 0.1, 0.0, STOP, true);
    design.add_thread({});
  }
  design.add_stitch_abs(30.0, 0.0, END, true);  // 256 blocks
  Bytes file;
  EXPECT_FALSE(write_vp3(design, file));
  design.stitches.resize(design.stitches.size() - 3);  // 255 blocks
  design.add_stitch_abs(30.0, 0.0, END, true);
  EXPECT_TRUE(write_vp3(design, file));
}

TEST(Vp3Test, ReaderTravelsToABlockThatStartsElsewhere) {
  Bytes file = expected_small_file();
  // Block 2 starts 1 mm further right than the design's own travel goes.
  const std::size_t block2_start_x = 98 + 7 + 8 + 3 + 24 + 2 + 2 + 16 + 6 + 58 + 2 + 7 + 54 + 7;
  patch_u32be(file, block2_start_x, static_cast<std::uint32_t>(-2750 + 1000));
  Pattern p;
  ASSERT_TRUE(testing::read_into(read_vp3, file, p));
  const std::vector<Stitch> expected{
      {JUMP, 0.0, 0.0, 0},  {JUMP, 1.0, 2.0, 0},  {NORMAL, 2.5, -1.0, 0}, {TRIM, 2.5, -1.0, 0},
      {STOP, 2.5, -1.0, 0}, {JUMP, -2.0, 4.0, 1}, {NORMAL, -2.0, 5.0, 1}, {END, -2.0, 5.0, 1},
  };
  EXPECT_EQ(p.stitches, expected);
}

TEST(Vp3Test, DesignWithoutColorBlocksReadsAsAnEmptyDesignWithAThread) {
  Bytes file = expected_small_file();
  file[225] = 0;  // no color blocks
  Pattern p;
  ASSERT_TRUE(testing::read_into(read_vp3, file, p));
  EXPECT_EQ(p.stitches, (std::vector<Stitch>{{JUMP, 0.0, 0.0, 0}, {END, 0.0, 0.0, 0}}));
  EXPECT_EQ(p.threads.size(), 1u);
}

TEST(Vp3Test, ReaderRejectsBrokenStructure) {
  const Bytes good = expected_small_file();
  auto with_byte = [&](std::size_t at, std::uint8_t v) {
    Bytes b = good;
    b[at] = v;
    return b;
  };
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"empty", {}},
      {"bad magic", with_byte(0, '#')},
      {"wrong file tag", with_byte(65, 0x03)},
      {"wrong design tag", with_byte(99, 0x05)},
      {"more colour blocks than present", with_byte(225, 3)},
      {"cut in the design header", Bytes(good.begin(), good.begin() + 150)},
      {"cut in the second colour block", Bytes(good.begin(), good.begin() + 320)},
      {"cut in the last stitch data", Bytes(good.begin(), good.end() - 3)},
      {"colour block longer than the design", [&] {
         Bytes b = good;
         patch_u32be(b, 287 + 3, 54 + 10);
         return b;
       }()},
  };
  for (const Case& c : cases) {
    Pattern p;
    EXPECT_FALSE(testing::read_into(read_vp3, c.file, p)) << c.name;
  }
}

TEST(Vp3Test, ReaderSurvivesDamagedInput) {
  testing::fuzz_reader(read_vp3, expected_small_file(), 0x565033u);
}

}  // namespace
}  // namespace embroidery
