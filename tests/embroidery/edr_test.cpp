// edr: one R, G, B, 0 entry per color block.
#include <gtest/gtest.h>

#include "embroidery/formats.h"
#include "format_testing.h"

namespace embroidery {
namespace {

// Three blocks give 12 bytes. Equal neighbors must not be merged: entry n belongs to block n, so
// dropping the repeated color would shift the later colors by one block.
TEST(EdrTest, OneEntryPerColorBlockAStopRepeatingItsColor) {
  Pattern p;
  p.add_thread({10, 20, 30, "a", "1"});
  p.add_stitch_abs(1.0, 1.0, NORMAL, true);
  p.add_stitch_abs(1.0, 1.0, STOP, true);  // pause: same color again
  p.add_thread({10, 20, 30, "a", "1"});
  p.add_stitch_abs(2.0, 1.0, NORMAL, true);
  p.add_stitch_abs(2.0, 1.0, STOP, true);
  p.add_thread({40, 50, 60, "b", "2"});
  p.add_stitch_abs(3.0, 1.0, NORMAL, true);
  p.add_stitch_abs(3.0, 1.0, END, true);
  Bytes file;
  ASSERT_TRUE(write_edr(p, file));
  EXPECT_EQ(file, (Bytes{10, 20, 30, 0, 10, 20, 30, 0, 40, 50, 60, 0}));
}

// The stop opens a second block although no stitch follows it, hence two entries of four bytes.
// Which colors are filled in is left open; only the zero fourth bytes are checked.
TEST(EdrTest, DesignWithoutThreadsStillGetsAnEntryPerBlock) {
  Pattern p;
  p.add_stitch_abs(1.0, 1.0, NORMAL, true);
  p.add_stitch_abs(1.0, 1.0, STOP, true);
  p.add_stitch_abs(2.0, 1.0, END, true);
  Bytes file;
  ASSERT_TRUE(write_edr(p, file));
  EXPECT_EQ(file.size(), 8u);
  EXPECT_EQ(file[3], 0);
  EXPECT_EQ(file[7], 0);
}

// The entry count is the size divided by four, rounded down, so 7 bytes give one thread; a count
// of zero is refused. The fourth byte is not checked.
TEST(EdrTest, ReaderTakesWholeEntries) {
  struct Case {
    const char* name;
    Bytes file;
    bool ok;
    std::size_t threads;
  };
  const Case cases[] = {
      {"one entry", {1, 2, 3, 0}, true, 1},
      {"partial entry at the end is ignored", {1, 2, 3, 0, 4, 5, 6}, true, 1},
      {"fourth byte not zero", {1, 2, 3, 9, 4, 5, 6, 0}, true, 2},
      {"empty", {}, false, 0},
      {"less than an entry", {1, 2, 3}, false, 0},
      {"more entries than any design has", Bytes(4 * 65537, 0), false, 0},
  };
  for (const Case& c : cases) {
    Pattern p;
    ASSERT_EQ(static_cast<bool>(testing::read_into(read_edr, c.file, p)), c.ok) << c.name;
    if (!c.ok) continue;
    EXPECT_EQ(p.threads.size(), c.threads) << c.name;
    // Every accepted case begins with 1, 2, 3, so one check serves them all.
    EXPECT_EQ(p.threads[0], (Thread{1, 2, 3, "", ""})) << c.name;
    EXPECT_TRUE(p.stitches.empty()) << c.name;
  }
}

// With two entries, the prefixes include the empty file, partial entries and one whole entry.
TEST(EdrTest, ReaderSurvivesDamagedInput) {
  testing::fuzz_reader(read_edr, Bytes{1, 2, 3, 0, 4, 5, 6, 0}, 0x454452u);
}

}  // namespace
}  // namespace embroidery
