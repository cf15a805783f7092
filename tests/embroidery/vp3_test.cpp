// vp3: the nested blocks with their lengths, header fields, color blocks and
// stitch data, and what the reader makes of other writers' files.
#include <gtest/gtest.h>

#include <string>

#include "embroidery/bytes.h"
#include "embroidery/formats.h"
#include "format_testing.h"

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
  put_tag(f, 0x02, 293);
  put_u16be(f, 0);  // notes
  put_i32be(f, 2500);   // max x (0.001 mm)
  put_i32be(f, 5000);   // max y
  put_i32be(f, -3000);  // min x
  put_i32be(f, -1000);  // min y
  put_u32be(f, 6);      // stitch records
  for (std::uint8_t b : {0x00, 0x02, 0x0C, 0x00, 0x01}) put_u8(f, b);  // 2 color blocks, 1 design
  EXPECT_EQ(f.size(), 98u);  // where the design block starts with a 28-character producer

  put_tag(f, 0x03, 259);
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

  // Block 1 starts at the origin, ends at (25, -10) units.
  put_tag(f, 0x05, 62);
  put_i32be(f, 250);    // origin minus centre
  put_i32be(f, -2000);
  for (std::uint8_t b : {1, 0, 250, 5, 5, 0, 0, 0, 5, 40}) put_u8(f, b);
  put_u16be(f, 0);  // catalogue number
  put_u16be(f, 7);
  put_text(f, "#fa0505");
  put_u16be(f, 0);  // brand
  put_i32be(f, 2500);
  put_i32be(f, -1000);
  put_tag(f, 0x01, 15);
  for (std::uint8_t b : {0x0A, 0xF6, 0x00,
                         0x80, 0x01, 0x00, 0x0A, 0xFF, 0xEC, 0x80, 0x02,  // jump (10, 20), y down
                         0x0F, 0x1E,                                      // stitch (15, -30)
                         0x80, 0x03,                                      // trim
                         0x00})
    put_u8(f, b);

  // Block 2 starts at (25, -10), ends at (-30, 50).
  put_tag(f, 0x05, 62);
  put_i32be(f, 2750);
  put_i32be(f, -3000);
  for (std::uint8_t b : {1, 0, 0, 0, 0, 0, 0, 0, 5, 40}) put_u8(f, b);
  put_u16be(f, 0);
  put_u16be(f, 7);
  put_text(f, "#000000");
  put_u16be(f, 0);
  put_i32be(f, -5500);
  put_i32be(f, 6000);
  put_tag(f, 0x01, 15);
  for (std::uint8_t b : {0x0A, 0xF6, 0x00,
                         0x80, 0x01, 0xFF, 0xC9, 0xFF, 0xCE, 0x80, 0x02,  // jump (-55, 50)
                         0x00, 0xF6,                                      // stitch (0, 10)
                         0x80, 0x03,                                      // the closing trim
                         0x00})
    put_u8(f, b);
  EXPECT_EQ(f.size(), 364u);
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
  ASSERT_TRUE(read_vp3(file, p));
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
    ASSERT_TRUE(read_vp3(file, p));
    std::vector<int> flags;
    for (const Stitch& s : p.stitches) flags.push_back(s.flags);
    EXPECT_EQ(flags, own_trim ? (std::vector<int>{JUMP, NORMAL, TRIM, END}) : (std::vector<int>{JUMP, NORMAL, END}));
  }
}

TEST(Vp3Test, TravelIsOneLongRecordAndStitchesStayShort) {
  Pattern design;
  design.add_thread({1, 2, 3, "", ""});
  design.add_stitch_abs(200.0, -0.5, JUMP, true);   // 2000 units: one long record
  design.add_stitch_abs(212.7, -0.5, NORMAL, true); // 127: one short record
  design.add_stitch_abs(225.5, -0.5, NORMAL, true); // 128: two short records
  design.add_stitch_abs(225.5, -0.5, END, true);
  Bytes file;
  ASSERT_TRUE(write_vp3(design, file));
  // The stitch data is the last 3 + 8 + 2 + 4 + 2 bytes before the block's 00.
  const Bytes data(file.end() - 20, file.end() - 1);
  EXPECT_EQ(data, (Bytes{0x0A, 0xF6, 0x00, 0x80, 0x01, 0x07, 0xD0, 0x00, 0x05, 0x80, 0x02, 0x7F, 0x00, 0x40,
                         0x00, 0x40, 0x00, 0x80, 0x03}));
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
  ASSERT_TRUE(read_vp3(file, p));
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
  // Block 2 claims to start 1 mm further right than block 1 ended.
  const std::size_t block2_start_x = 98 + 7 + 8 + 3 + 24 + 2 + 2 + 16 + 6 + 58 + 2 + 7 + 62 + 7;
  patch_u32be(file, block2_start_x, 2750 + 1000);
  Pattern p;
  ASSERT_TRUE(read_vp3(file, p));
  const std::vector<Stitch> expected{
      {JUMP, 0.0, 0.0, 0},  {JUMP, 1.0, 2.0, 0},  {NORMAL, 2.5, -1.0, 0}, {TRIM, 2.5, -1.0, 0},
      {STOP, 2.5, -1.0, 0}, {JUMP, 3.5, -1.0, 1}, {JUMP, -2.0, 4.0, 1},   {NORMAL, -2.0, 5.0, 1},
      {END, -2.0, 5.0, 1},
  };
  EXPECT_EQ(p.stitches, expected);
}

TEST(Vp3Test, DesignWithoutColorBlocksReadsAsAnEmptyDesignWithAThread) {
  Bytes file = expected_small_file();
  file[225] = 0;  // no color blocks
  Pattern p;
  ASSERT_TRUE(read_vp3(file, p));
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
         patch_u32be(b, 295 + 3, 62 + 10);
         return b;
       }()},
  };
  for (const Case& c : cases) {
    Pattern p;
    EXPECT_FALSE(read_vp3(c.file, p)) << c.name;
  }
}

TEST(Vp3Test, ReaderSurvivesDamagedInput) {
  testing::fuzz_reader(read_vp3, expected_small_file(), 0x565033u);
}

}  // namespace
}  // namespace embroidery
