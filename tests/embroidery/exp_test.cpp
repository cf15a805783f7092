// exp: record bytes written for each command, and what the reader accepts.
#include <gtest/gtest.h>

#include "embroidery/formats.h"
#include "format_testing.h"

namespace embroidery {
namespace {

// A stitch is two signed bytes, so -30 is 0xE2. Everything else starts with 0x80 and a byte that
// names the command, and takes four bytes.
TEST(ExpWriteTest, RecordBytesOfTheSmallDesign) {
  Bytes b;
  ASSERT_TRUE(write_exp(testing::small_pattern(), b));
  const Bytes expected = {
      0x80, 0x04, 10,   20,    // jump (10, 20)
      15,   0xE2,              // stitch (15, -30)
      0x80, 0x80, 0x07, 0x00,  // trim
      0x80, 0x01, 0x00, 0x00,  // color change
      0x80, 0x04, 0xC9, 50,    // jump (-55, 50)
      0,    10,                // stitch (0, 10)
  };                           // no end record
  EXPECT_EQ(b, expected);
}

// A move of -128 becomes two of -64 (0xC0). For the jump, each half needs its own 0x80 0x04 in
// front.
TEST(ExpWriteTest, NeverWritesTheEscapeAsAMove) {
  // -12.8 mm would be -128, the escape byte: split into two records instead.
  Pattern p;
  p.add_stitch_abs(0.0, 0.0, NORMAL, true);
  p.add_stitch_abs(-12.8, 0.0, NORMAL, true);
  p.add_stitch_abs(-12.8, -12.8, JUMP, true);
  Bytes b;
  ASSERT_TRUE(write_exp(p, b));
  const Bytes expected = {
      0,    0,                  // stitch (0, 0)
      0xC0, 0,    0xC0, 0,      // two stitches of -64
      0x80, 0x04, 0,    0xC0,   // two jumps of -64
      0x80, 0x04, 0,    0xC0,
  };
  EXPECT_EQ(b, expected);
}

using testing::Outcome;

// The expected stitches hold absolute positions in mm, while the bytes are moves in 0.1 mm.
struct ExpReadCase {
  const char* name;
  Bytes file;
  Outcome outcome;
  std::vector<Stitch> stitches;  // after the home node, END excluded
};

// Moves add up: 10 and 0xF6 (-10) lead to (1.0, -1.0), and the jump of (-10, 10) leads back to (0,
// 0). A color change that moves gives a JUMP and then a STOP at the new place. The STOP still has
// the old color index; the next stitch has the new one.
TEST(ExpReadTest, Records) {
  const ExpReadCase cases[] = {
      {"stitch_and_jump", {10, 0xF6, 0x80, 0x04, 0xF6, 10}, Outcome::Clean, {{NORMAL, 1.0, -1.0, 0}, {JUMP, 0.0, 0.0, 0}}},
      {"escaped_stitch", {0x80, 0x02, 5, 5}, Outcome::Clean, {{NORMAL, 0.5, 0.5, 0}}},
      {"trim_and_colour_change",
       {5, 0, 0x80, 0x80, 0x07, 0x00, 0x80, 0x01, 0, 0, 1, 0},
       Outcome::Clean,
       {{NORMAL, 0.5, 0.0, 0}, {TRIM, 0.5, 0.0, 0}, {STOP, 0.5, 0.0, 0}, {NORMAL, 0.6, 0.0, 1}}},
      {"colour_change_with_a_move", {0x80, 0x01, 3, 0}, Outcome::Clean, {{JUMP, 0.3, 0.0, 0}, {STOP, 0.3, 0.0, 0}}},
      {"end_of_file_mark_ignored", {5, 5, 0x1A}, Outcome::Clean, {{NORMAL, 0.5, 0.5, 0}}},
      {"empty_file_is_an_empty_design", {}, Outcome::Clean, {}},
      // A damaged file keeps what comes before the fault.
      {"unknown_escape", {5, 5, 0x80, 0x33, 0, 0, 5, 5}, Outcome::Damaged, {{NORMAL, 0.5, 0.5, 0}}},
      {"control_record_cut_short", {5, 5, 0x80, 0x04, 1}, Outcome::Damaged, {{NORMAL, 0.5, 0.5, 0}}},
      {"nothing_before_the_fault", {0x80, 0x33, 0, 0, 5, 5}, Outcome::Refused, {}},
  };
  for (const ExpReadCase& c : cases) {
    Pattern p;
    ASSERT_EQ(testing::read_outcome(read_exp, c.file, p), c.outcome) << c.name;
    if (c.outcome == Outcome::Refused) continue;
    // The two extra nodes are the home node and the END, which the reader adds, as the records
    // hold neither.
    ASSERT_EQ(p.stitches.size(), c.stitches.size() + 2) << c.name;
    EXPECT_EQ(p.stitches.front(), (Stitch{JUMP, 0.0, 0.0, 0})) << c.name;
    for (std::size_t i = 0; i < c.stitches.size(); ++i) {
      const Stitch& s = p.stitches[i + 1];
      EXPECT_EQ(s.flags, c.stitches[i].flags) << c.name << " " << i;
      // Tenths have no exact binary form, so positions are compared with a tolerance, flags and
      // colors exactly.
      EXPECT_NEAR(s.x, c.stitches[i].x, 1e-9) << c.name << " " << i;
      EXPECT_NEAR(s.y, c.stitches[i].y, 1e-9) << c.name << " " << i;
      EXPECT_EQ(s.color, c.stitches[i].color) << c.name << " " << i;
    }
    EXPECT_EQ(p.stitches.back().flags, END) << c.name;
    // The last color index must have a thread, so one color change calls for at least two threads.
    EXPECT_GT(p.threads.size(), static_cast<std::size_t>(p.stitches.back().color)) << c.name;
  }
}

// Only stitches are compared, as the written bytes hold no thread colors.
TEST(ExpReadTest, ReadsTheSmallDesignBack) {
  Bytes b;
  ASSERT_TRUE(write_exp(testing::small_pattern(), b));
  Pattern p;
  ASSERT_TRUE(testing::read_into(read_exp, b, p));
  EXPECT_EQ(p.stitches, testing::small_pattern_read_back());
}

// The file is 20 bytes long, so each prefix is tried, including cuts inside control records.
TEST(ExpReadTest, SurvivesTruncatedRandomAndMutatedInput) {
  Bytes valid;
  ASSERT_TRUE(write_exp(testing::small_pattern(), valid));
  testing::fuzz_reader(read_exp, valid, 77);
}

}  // namespace
}  // namespace embroidery
