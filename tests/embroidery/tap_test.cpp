// tap: dst records without a header, and the .edr color file beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "embroidery/formats.h"
#include "format_testing.h"

namespace embroidery {
namespace {

// Moves are one or two units of 0.1 mm at most, so each stitch fits in a single three-byte record
// and the bytes can be checked by hand. TRIM, STOP and END repeat the last position and so add no
// movement of their own.
Pattern tiny_design() {
  Pattern p;
  p.add_thread({10, 20, 30, "", ""});
  p.add_stitch_abs(0.1, 0.0, NORMAL, true);
  p.add_stitch_abs(0.1, 0.1, NORMAL, true);
  p.add_stitch_abs(0.1, 0.1, TRIM, true);
  p.add_stitch_abs(0.1, 0.1, STOP, true);
  p.add_thread({40, 50, 60, "", ""});
  p.add_stitch_abs(0.1, 0.1, END, true);
  return p;
}

TEST(TapTest, RecordsFromTheFirstByteWithTrimsAsJumpRuns) {
  Bytes file;
  ASSERT_TRUE(write_tap(tiny_design(), file));
  // The three jumps of the trim cancel out on each axis (2 - 4 + 2 = 0), leaving the needle at (1,
  // 1). The first, for instance, makes 2 as 3 - 1: 0x42 holds the -1 of both axes, 0x81 the +3.
  EXPECT_EQ(file, (Bytes{
                      0x01, 0x00, 0x03,  // stitch (1, 0)
                      0x80, 0x00, 0x03,  // stitch (0, 1)
                      0x42, 0x81, 0x83,  // trim: jump (2, 2),
                      0x42, 0x42, 0x83,  //       jump (-4, -4),
                      0x42, 0x81, 0x83,  //       jump (2, 2)
                      0x00, 0x00, 0xC3,  // color change
                      0x00, 0x00, 0xF3,  // end
                  }));
}

TEST(TapTest, ReadsBackWithADefaultThreadPerColorBlock) {
  Bytes file;
  ASSERT_TRUE(write_tap(testing::small_pattern(), file));
  Pattern p;
  ASSERT_TRUE(testing::read_into(read_tap, file, p));
  EXPECT_EQ(p.stitches, testing::small_pattern_read_back());
  // Only the count is checked: read_tap gets bytes alone, which mark color changes but carry no
  // colors.
  EXPECT_EQ(p.threads.size(), 2u);
}

TEST(TapTest, ReaderKeepsWhatComesBeforeAMissingEndRecord) {
  Bytes file;
  ASSERT_TRUE(write_tap(tiny_design(), file));
  using testing::Outcome;
  // The full file is 21 bytes, seven records. 3 leaves one stitch, 18 drops just the end record,
  // and 20 cuts into that record.
  const std::pair<std::size_t, Outcome> cases[] = {
      {0, Outcome::Refused}, {3, Outcome::Damaged}, {18, Outcome::Damaged}, {20, Outcome::Damaged}};
  for (const auto& [cut, outcome] : cases) {
    Pattern p;
    EXPECT_EQ(testing::read_outcome(read_tap, Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)), p),
              outcome)
        << cut;
  }
}

TEST(TapTest, FileWriteLeavesAColorFileBesideItWhateverTheCase) {
  const auto dir = std::filesystem::path(TOLVANE_BINARY_DIR) / "tests" / "emb_tap";
  // A failed ASSERT returns before the cleanup at the bottom, so a color file left by an earlier
  // run must go first or it could satisfy the checks.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(write_file(tiny_design(), (dir / "design.TAP").string()));
  std::ifstream f(dir / "design.edr", std::ios::binary);
  ASSERT_TRUE(f.good());
  // The extra parentheses keep this from being parsed as a function declaration.
  const Bytes edr((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Four bytes per thread, in block order: red, green, blue and a zero.
  EXPECT_EQ(edr, (Bytes{10, 20, 30, 0, 40, 50, 60, 0}));

  // Reading the tap takes the colors from there.
  Pattern p;
  ASSERT_TRUE(testing::read_file_into(p, (dir / "design.TAP").string()));
  ASSERT_EQ(p.threads.size(), 2u);
  EXPECT_EQ(p.threads[1], (Thread{40, 50, 60, "", ""}));
  std::filesystem::remove_all(dir);
}

TEST(TapTest, ReaderSurvivesDamagedInput) {
  Bytes file;
  ASSERT_TRUE(write_tap(testing::small_pattern(), file));
  // The fixed seed makes a failure repeatable.
  testing::fuzz_reader(read_tap, file, 0x544150u);
}

}  // namespace
}  // namespace embroidery
