// Pattern operations, unit records, the format table and file-level I/O.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "embroidery/bytes.h"
#include "embroidery/colors.h"
#include "embroidery/formats.h"
#include "embroidery/records.h"
#include "format_testing.h"

namespace embroidery {
namespace {

// Keeps just the flags in order, so a test can compare the whole node sequence in one expectation.
std::vector<int> flags_of(const Pattern& p) {
  std::vector<int> f;
  for (const Stitch& s : p.stitches) f.push_back(s.flags);
  return f;
}

// A stop is stored with the thread it ends, and only then does auto color move current_color on.
// Here the first stop moves it from 0 to 1. The second passes false, so it leaves 1 in place for
// the end node.
TEST(PatternTest, FirstStitchGetsHomeJumpAndStopsAdvanceThreadWithAutoColor) {
  Pattern p;
  p.add_stitch_abs(3.0, 4.0, NORMAL, true);
  p.add_stitch_abs(3.0, 4.0, STOP, true);
  p.add_stitch_abs(5.0, 4.0, NORMAL, true);
  p.add_stitch_abs(5.0, 4.0, STOP, false);  // no advance without auto color
  p.add_stitch_abs(6.0, 4.0, END, true);
  // Five calls leave six nodes, because the first call on an empty pattern puts a jump at 0, 0 in
  // front.
  ASSERT_EQ(p.stitches.size(), 6u);
  EXPECT_EQ(p.stitches[0], (Stitch{JUMP, 0.0, 0.0, 0}));
  EXPECT_EQ(p.stitches[1], (Stitch{NORMAL, 3.0, 4.0, 0}));
  EXPECT_EQ(p.stitches[2].color, 0);  // the stop itself keeps the old thread
  EXPECT_EQ(p.stitches[3].color, 1);
  EXPECT_EQ(p.stitches[4].color, 1);
  EXPECT_EQ(p.stitches[5].color, 1);
  EXPECT_EQ(p.current_color, 1);
}

// The home node is added even when the first call is itself a jump to 0, 0. The two are not
// merged, and the second call adds no further home node.
TEST(PatternTest, HomeNodeOnlyBeforeTheFirstStitch) {
  Pattern p;
  p.add_stitch_abs(0.0, 0.0, JUMP, true);
  p.add_stitch_abs(1.0, 0.0, NORMAL, true);
  EXPECT_EQ(flags_of(p), (std::vector<int>{JUMP, JUMP, NORMAL}));
}

struct SplitCase {
  const char* name;
  int flags;
  double x, y;        // target of the one stitch after the home node (from 0, 0)
  std::vector<int> expected_flags;  // of the pieces, in order
};

// Holds no state; it only ties the parameter type to the test below.
class SplitTest : public ::testing::TestWithParam<SplitCase> {};

// The stitch limit is 12 mm and the jump limit 10 mm. Two nodes stand before the stitch under
// test, so its pieces start at index 2.
TEST_P(SplitTest, SplitsAlongTheLineWithinTheLimit) {
  const SplitCase& c = GetParam();
  Pattern p;
  p.add_stitch_abs(0.0, 0.0, JUMP, true);  // home, then a jump to 0,0
  p.add_stitch_abs(c.x, c.y, c.flags, true);
  // The count has to be taken before the split, since the split changes the pattern it is compared
  // with.
  const std::size_t counted = p.count_after_split(12.0, 10.0);
  p.correct_for_max_stitch_length(12.0, 10.0);
  ASSERT_EQ(p.stitches.size(), 2 + c.expected_flags.size());
  EXPECT_EQ(counted, p.stitches.size());  // counted without building them
  double px = 0.0, py = 0.0;
  for (std::size_t i = 0; i < c.expected_flags.size(); ++i) {
    const Stitch& s = p.stitches[2 + i];
    EXPECT_EQ(s.flags, c.expected_flags[i]) << "piece " << i;
    const double len = std::hypot(s.x - px, s.y - py);
    // Any target that is not a plain stitch travels as jumps, so trims, stops and ends are held to
    // the 10 mm limit as well.
    const double limit = c.flags == NORMAL ? 12.0 : 10.0;
    EXPECT_LE(len, limit + 1e-9);
    // On the line from the origin to the target.
    EXPECT_NEAR(s.x * c.y - s.y * c.x, 0.0, 1e-9);
    // The next piece is measured from this one, so the limit applies to the step and not to the
    // distance from the origin.
    px = s.x;
    py = s.y;
  }
  // Compared without a tolerance: the last piece must land exactly on the target, or rounding from
  // splits would add up along a design.
  EXPECT_EQ(p.stitches.back().x, c.x);
  EXPECT_EQ(p.stitches.back().y, c.y);
}

// The number of pieces is the length over the limit, rounded up: 30 / 12 gives 3, the diagonal of
// length 15 gives 2, and exactly 12 stays whole. A trim sits on the first piece, so the thread is
// cut before the travel. A stop or end sits on the last, so it takes effect at the target. Case
// names become test names, where gtest allows no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTest,
    ::testing::Values(
        SplitCase{"short_stitch_kept", NORMAL, 12.0, 0.0, {NORMAL}},
        SplitCase{"stitch_30mm", NORMAL, 30.0, 0.0, {NORMAL, NORMAL, NORMAL}},
        SplitCase{"diagonal_stitch", NORMAL, -9.0, 12.0, {NORMAL, NORMAL}},
        SplitCase{"jump_uses_jump_limit", JUMP, 11.0, 0.0, {JUMP, JUMP}},
        SplitCase{"jump_200mm", JUMP, 0.0, -200.0, std::vector<int>(20, JUMP)},
        SplitCase{"trim_once_before_moves", JUMP | TRIM, 25.0, 0.0, {JUMP | TRIM, JUMP, JUMP}},
        SplitCase{"bare_trim_moves_as_jumps", TRIM, 25.0, 0.0, {TRIM, JUMP, JUMP}},
        SplitCase{"stop_after_the_moves", STOP, 25.0, 0.0, {JUMP, JUMP, STOP}},
        SplitCase{"end_after_the_moves", END, 0.0, 15.0, {JUMP, END}}),
    [](const auto& info) { return std::string(info.param.name); });

// The move of 100 mm needs 9 jumps at 12 mm, and the 29 mm stitch after the stop needs 3 pieces.
// With the home node, the short stitch and the stop that makes 1 + 9 + 1 + 1 + 3 = 15.
TEST(PatternTest, SplitStartsFromThePreviousStitchAndKeepsThreads) {
  Pattern p;
  p.add_stitch_abs(100.0, 0.0, JUMP, true);  // 100 mm from home: split too
  p.add_stitch_abs(100.0, 1.0, NORMAL, true);
  p.add_stitch_abs(100.0, 1.0, STOP, true);
  p.add_stitch_abs(100.0, 30.0, NORMAL, true);
  EXPECT_EQ(p.count_after_split(12.0, 12.0), 15u);
  p.correct_for_max_stitch_length(12.0, 12.0);
  // home + 9 jumps + stitch + stop + 3 stitches
  ASSERT_EQ(p.stitches.size(), 15u);
  // Index 9 is the last of the nine jumps, so the travel ends on its target before the stitch at
  // index 10.
  EXPECT_EQ(p.stitches[9].x, 100.0);
  EXPECT_EQ(p.stitches[10].flags, NORMAL);
  // All pieces of a split stitch keep its thread, here 1 because the stop before it advanced the
  // color.
  for (int i = 12; i < 15; ++i) {
    EXPECT_EQ(p.stitches[i].color, 1);
    EXPECT_EQ(p.stitches[i].flags, NORMAL);
  }
  // The thirds are counted from the stop at y = 1, not from the origin: the first piece ends at 1
  // + 29 / 3, about 10.67.
  EXPECT_NEAR(p.stitches[12].y, 1.0 + 29.0 / 3, 1e-9);
}

// With a stitch limit of 0 the 50 mm stitch stays one node after the home node; dividing by such a
// limit would give no usable piece count.
TEST(PatternTest, SplitIgnoresNonPositiveLimits) {
  Pattern p;
  p.add_stitch_abs(50.0, 0.0, NORMAL, true);
  p.correct_for_max_stitch_length(0.0, 12.0);
  EXPECT_EQ(p.stitches.size(), 2u);
}

// A unit is 0.1 mm, so 10.04 is 100.4 units and becomes 100, while -10.06 is -100.6 and becomes
// -101. The halves at 0.05 and -0.05 go outward to 1 and -1, which keeps mirrored designs
// symmetric.
TEST(UnitsTest, RoundsHalfAwayFromZero) {
  EXPECT_EQ(to_units(10.04), 100);
  EXPECT_EQ(to_units(-10.06), -101);
  EXPECT_EQ(to_units(0.05), 1);
  EXPECT_EQ(to_units(-0.05), -1);
  EXPECT_EQ(to_units(-0.04), 0);
}

std::vector<Cmd> cmds_of(const RecordList& r) {
  std::vector<Cmd> c;
  for (const Record& rec : r.records) c.push_back(rec.cmd);
  return c;
}

// The limit of 100 is in units and applies to dx and dy separately. The home node yields no
// record, while the stitch that rounds to no move is kept. The end record appears although the
// pattern has no end node.
TEST(RecordsTest, DropsHomeNodeSplitsPerAxisAndAccumulatesInWholeUnits) {
  Pattern p;
  p.add_stitch_abs(0.04, 0.0, NORMAL, true);  // rounds to 0: a zero stitch
  p.add_stitch_abs(25.0, -0.33, NORMAL, true);
  auto r = to_records(p, "dst", 100);
  ASSERT_TRUE(r);
  ASSERT_EQ(cmds_of(*r), (std::vector<Cmd>{Cmd::Stitch, Cmd::Stitch, Cmd::Stitch, Cmd::Stitch, Cmd::End}));
  EXPECT_EQ(r->records[0].dx, 0);
  // 250 units in three steps: 83, 84, 83 (rounded k/3 points).
  EXPECT_EQ(r->records[1].dx, 83);
  // The rounded points are 83, 167 and 250, so the middle step is 84 and the sum is exactly 250.
  // Rounding the third itself would give 83 three times and lose a unit.
  EXPECT_EQ(r->records[2].dx, 84);
  EXPECT_EQ(r->records[3].dx, 83);
  int sy = 0;
  // -0.33 mm rounds to -3 units, spread over the three steps. Summing checks the total without
  // fixing which step carries which unit.
  for (const Record& rec : r->records) sy += rec.dy;
  EXPECT_EQ(sy, -3);
  EXPECT_EQ(r->records[3].x, 250);
  EXPECT_EQ(r->min_y, -3);
  EXPECT_EQ(r->max_x, 250);
}

// Nodes that both move and command become two records, and the order depends on the command. A
// trim cuts first and then jumps, whereas a stop or end jumps first and then acts at its target.
// So the last three calls give Trim, Jump, then Jump, ColorChange, then Jump, End.
TEST(RecordsTest, ControlRecordsCarryNoMoveAndTravelIsAJump) {
  Pattern p;
  p.add_stitch_abs(1.0, 1.0, NORMAL, true);
  p.add_stitch_abs(1.0, 1.0, TRIM, true);
  p.add_stitch_abs(1.0, 1.0, STOP, true);
  p.add_stitch_abs(5.0, 1.0, JUMP, true);
  p.add_stitch_abs(6.0, 1.0, TRIM, true);  // a trim that also moves
  p.add_stitch_abs(6.0, 3.0, STOP, true);  // a stop that also moves
  p.add_stitch_abs(6.0, 4.0, END, true);
  auto r = to_records(p, "dst", 121);
  ASSERT_TRUE(r);
  EXPECT_EQ(cmds_of(*r), (std::vector<Cmd>{Cmd::Stitch, Cmd::Trim, Cmd::ColorChange, Cmd::Jump, Cmd::Trim,
                                           Cmd::Jump, Cmd::Jump, Cmd::ColorChange, Cmd::Jump, Cmd::End}));
  for (const Record& rec : r->records)
    if (rec.cmd == Cmd::Trim || rec.cmd == Cmd::ColorChange || rec.cmd == Cmd::End) {
      EXPECT_EQ(rec.dx, 0);
      EXPECT_EQ(rec.dy, 0);
    }
  // One entry for the opening block and one for each color change, so the list is always one
  // longer than color_changes() here.
  EXPECT_EQ(r->block_threads, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(r->color_changes(), 2);
}

TEST(RecordsTest, ThreadChangeWithoutStopIsAColorChange) {
  Pattern p;
  p.add_stitch_abs(1.0, 0.0, NORMAL, false);
  // Auto color is off throughout, so setting the thread by hand is what makes the next stitch
  // differ from the one before. That difference alone must produce a color change record.
  p.current_color = 3;
  p.add_stitch_abs(2.0, 0.0, NORMAL, false);
  p.add_stitch_abs(2.0, 0.0, STOP, false);  // a pause on the same thread
  p.add_stitch_abs(3.0, 0.0, NORMAL, false);
  auto r = to_records(p, "dst", 121);
  ASSERT_TRUE(r);
  EXPECT_EQ(cmds_of(*r), (std::vector<Cmd>{Cmd::Stitch, Cmd::ColorChange, Cmd::Stitch, Cmd::ColorChange,
                                           Cmd::Stitch, Cmd::End}));
  // The stop on an unchanged thread still opens a block, so thread 3 is listed twice.
  EXPECT_EQ(r->block_threads, (std::vector<int>{0, 3, 3}));
}

// No stitch follows the stop to show the new block's thread, so it comes from current_color, which
// the stop has just advanced to 1.
TEST(RecordsTest, StopAtTheEndTakesThePatternsCurrentThread) {
  Pattern p;
  p.add_stitch_abs(1.0, 0.0, NORMAL, true);
  p.add_stitch_abs(1.0, 0.0, STOP, true);
  auto r = to_records(p, "dst", 121);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->block_threads, (std::vector<int>{0, 1}));
  EXPECT_EQ(block_thread(p, *r, 1), default_thread(1));  // no thread 1 in the list
}

TEST(RecordsTest, BlockWithoutAThreadKeepsTheLastKnownOne) {
  const Thread green{30, 160, 60, "", ""};
  const Thread blue{20, 40, 200, "", ""};
  struct Case {
    const char* name;
    std::vector<Thread> threads;
    std::vector<Thread> blocks;  // expected thread of each of the three blocks
  };
  const Case cases[] = {
      {"one_thread_two_stops", {green}, {green, green, green}},
      {"second_thread_then_none", {green, blue}, {green, blue, blue}},
      {"no_threads_at_all", {}, {default_thread(0), default_thread(1), default_thread(2)}},
  };
  for (const Case& c : cases) {
    Pattern p;
    p.threads = c.threads;
    p.add_stitch_abs(1.0, 0.0, NORMAL, true);
    p.add_stitch_abs(1.0, 0.0, STOP, true);
    p.add_stitch_abs(2.0, 0.0, NORMAL, true);
    p.add_stitch_abs(2.0, 0.0, STOP, true);
    p.add_stitch_abs(3.0, 0.0, NORMAL, true);
    auto r = to_records(p, "pes", 121);
    ASSERT_TRUE(r) << c.name;
    ASSERT_EQ(r->block_threads.size(), 3u) << c.name;
    // Auto color numbers the blocks 0, 1 and 2. A number past the end of the list falls back to
    // the last thread in it, so with green and blue the third block is blue. Only an empty list
    // leads to the default threads.
    for (std::size_t b = 0; b < 3; ++b) EXPECT_EQ(block_thread(p, *r, b), c.blocks[b]) << c.name << " block " << b;
  }
}

TEST(RecordsTest, RejectsCoordinatesThatCannotBeWritten) {
  // 2.0e6 mm is finite but comes to 20 million units, so checking for NaN and infinity alone would
  // let it through.
  for (double bad : {double(NAN), double(INFINITY), 2.0e6}) {
    Pattern p;
    p.add_stitch_abs(bad, 0.0, NORMAL, true);
    const auto r = to_records(p, "dst", 121);
    ASSERT_FALSE(r) << bad;
    // The format is passed in lower case but named in capitals in the message.
    EXPECT_NE(r.error().message.find("DST"), std::string::npos) << r.error().message;
  }
}

// An empty pattern has no home node either. The width must still come out as 0 although no point
// ever set the extents.
TEST(RecordsTest, EmptyPatternIsJustTheEnd) {
  Pattern p;
  auto r = to_records(p, "dst", 121);
  ASSERT_TRUE(r);
  EXPECT_EQ(cmds_of(*r), std::vector<Cmd>{Cmd::End});
  EXPECT_EQ(r->width(), 0);
}

// The sink takes relative moves in units and stores absolute millimetres: 10 units make x = 1.0,
// and the jump of -20 then leads to -1.0. Commands are placed at the current position, and the
// color advances after the stop is stored.
TEST(PatternSinkTest, BuildsTheReaderShape) {
  Pattern p;
  p.add_thread({1, 2, 3, "", ""});
  PatternSink sink(p);  // clears the pattern
  EXPECT_TRUE(p.threads.empty());
  sink.stitch(10, -5);
  sink.trim();
  sink.color_change();
  sink.jump(-20, 0);
  sink.end();
  // A repeated end adds no node, so the pattern stays at six.
  sink.end();
  sink.stitch(1, 1);  // ignored after the end
  ASSERT_EQ(p.stitches.size(), 6u);
  EXPECT_EQ(p.stitches[0], (Stitch{JUMP, 0.0, 0.0, 0}));
  EXPECT_EQ(p.stitches[1], (Stitch{NORMAL, 1.0, -0.5, 0}));
  EXPECT_EQ(p.stitches[2], (Stitch{TRIM, 1.0, -0.5, 0}));
  EXPECT_EQ(p.stitches[3], (Stitch{STOP, 1.0, -0.5, 0}));
  EXPECT_EQ(p.stitches[4], (Stitch{JUMP, -1.0, -0.5, 1}));
  EXPECT_EQ(p.stitches[5], (Stitch{END, -1.0, -0.5, 1}));
  // Colors 0 and 1 are in use and the list was cleared, so two threads are filled in.
  add_default_threads(p);
  EXPECT_EQ(p.threads.size(), 2u);
}

TEST(ByteReaderTest, ReadsBothByteOrdersAndFailsStickilyAtTheEnd) {
  const std::uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFE};
  ByteReader r(data);
  EXPECT_EQ(r.u16le(), 0x0201);
  EXPECT_EQ(r.u16be(), 0x0304);
  // FF FE read low byte first is 0xFEFF, which is -257 as a signed 16-bit value.
  EXPECT_EQ(r.i16le(), -257);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.u8(), 0);
  EXPECT_FALSE(r.ok());
  // The seek itself succeeds, yet ok() stays false. A caller can therefore do a run of reads and
  // check once at the end.
  EXPECT_TRUE(r.seek(2));
  EXPECT_FALSE(r.ok());  // failure stays
  ByteReader s(data);
  EXPECT_EQ(s.u32be(), 0x01020304u);
  // A read that does not fit gives 0 rather than a value built from the two bytes that remain.
  EXPECT_EQ(s.u32le(), 0u);  // only two bytes left
  EXPECT_FALSE(s.ok());
  ByteReader t(data);
  EXPECT_FALSE(t.seek(7));
  ByteReader u(data);
  EXPECT_EQ(u.u24le(), 0x030201u);
  EXPECT_EQ(u.bytes(4).size(), 0u);
  EXPECT_FALSE(u.ok());
}

TEST(ByteWriterTest, AppendsAndPatchesInBothByteOrders) {
  Bytes b;
  put_u16le(b, 0x1234);
  put_u32be(b, 0xA1B2C3D4);
  put_i16le(b, -2);
  // Reserves three bytes at offset 8, after 2 + 4 + 2 bytes, for the patch below. Patching
  // overwrites in place, so the float behind them stays at offset 11.
  put_u24le(b, 0);
  put_f32le(b, 1.0f);
  patch_u24le(b, 8, 0x0A0B0C);
  EXPECT_EQ(b, (Bytes{0x34, 0x12, 0xA1, 0xB2, 0xC3, 0xD4, 0xFE, 0xFF, 0x0C, 0x0B, 0x0A, 0x00, 0x00,
                      0x80, 0x3F}));
  ByteReader r(b);
  r.seek(11);
  EXPECT_EQ(r.f32le(), 1.0f);
}

TEST(ColorTest, NearestPrefersLaterIndexOnTiesAndSkipsExcluded) {
  const ChartColor chart[] = {{0, 0, 0}, {255, 0, 0}, {0, 0, 0}, {250, 10, 10}};
  EXPECT_EQ(nearest_chart_index(chart, 0, 0, 0), 2);  // tie with 0: later wins
  EXPECT_EQ(nearest_chart_index(chart, 255, 0, 0), 1);
  // The optional arguments are the first index to consider and a table of entries to leave out,
  // indexed like the chart.
  EXPECT_EQ(nearest_chart_index(chart, 252, 5, 5, 0), 3);
  const bool excluded[] = {false, false, false, true};
  EXPECT_EQ(nearest_chart_index(chart, 252, 5, 5, 0, excluded), 1);
  // Entries 0 and 2 match exactly but lie before the start index, so the poorer match at 3 is
  // returned.
  EXPECT_EQ(nearest_chart_index(chart, 0, 0, 0, 3), 3);  // from index 3 on
  const bool all[] = {true, true, true, true};
  // With nothing left to choose the result is -1, which must not be used as an index.
  EXPECT_EQ(nearest_chart_index(chart, 0, 0, 0, 0, all), -1);
  EXPECT_EQ(color_distance(10, 20, 30, 10, 20, 30), 0);
}

TEST(FormatTableTest, EveryExtensionInAnyCase) {
  for (const char* ext : {"pes", "dst", "jef", "vp3", "exp", "xxx", "hus", "tap", "edr"}) {
    const Format* f = format_for_extension(ext);
    ASSERT_NE(f, nullptr) << ext;
    EXPECT_EQ(f->extension, ext);
    std::string upper = ext;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Compares pointers: both spellings must lead to the same table entry.
    EXPECT_EQ(format_for_extension(upper), f);
  }
  EXPECT_EQ(format_for_extension("DsT"), format_for_extension("dst"));
  // The extension has to match in full and come without its dot; a prefix such as "ds" finds
  // nothing.
  for (const char* ext : {"", "ds", "dstx", ".dst", "pec", "svg"}) EXPECT_EQ(format_for_extension(ext), nullptr) << ext;
}

class FileTest : public ::testing::Test {
 protected:
  // The folder is named after the running test, so tests running side by side do not share files.
  // It is cleared first in case an earlier run stopped before TearDown.
  void SetUp() override {
    dir_ = std::filesystem::path(TOLVANE_BINARY_DIR) / "tests" / "emb_file_test" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  static std::string slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }
  // The stream is a temporary that closes at the end of the statement, so the content is written
  // out before the caller goes on.
  static void put(const std::string& p, const std::string& content) {
    std::ofstream(p, std::ios::binary) << content;
  }
  // Gives four nodes with the home node: jump, jump, stitch, end. Other tests rely on index 2
  // being the stitch.
  static Pattern sample() {
    Pattern p;
    p.add_thread({200, 10, 10, "red", "1"});
    p.add_stitch_abs(1.0, 2.0, JUMP, true);
    p.add_stitch_abs(4.0, 2.0, NORMAL, true);
    p.add_stitch_abs(4.0, 2.0, END, true);
    return p;
  }
  std::filesystem::path dir_;
};

TEST_F(FileTest, WritesByExtensionAndReadsBack) {
  const std::string f = path("design.DST");
  ASSERT_TRUE(write_file(sample(), f));
  Pattern back;
  ASSERT_TRUE(testing::read_file_into(back, f));
  ASSERT_EQ(back.stitches.size(), 4u);
  EXPECT_NEAR(back.stitches[2].x, 4.0, 1e-9);
  // No temporary file is left beside the target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

TEST_F(FileTest, FailedWriteLeavesTheOldFile) {
  const std::string f = path("keep.dst");
  put(f, "old content");
  Pattern bad = sample();
  // A NaN coordinate makes the encoding fail, so the old file must survive and no temporary file
  // may stay behind.
  bad.stitches[2].x = NAN;
  EXPECT_FALSE(write_file(bad, f));
  EXPECT_EQ(slurp(f), "old content");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
  EXPECT_FALSE(write_file(sample(), path("missing/dir/x.dst")));
  EXPECT_FALSE(write_file(sample(), path("x.svg")));
  EXPECT_FALSE(write_file(sample(), path("noext")));
}

TEST_F(FileTest, TapWritesItsColorFileBesideIt) {
  ASSERT_TRUE(write_file(sample(), path("design.TAP")));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "design.edr"));
  ASSERT_TRUE(write_file(sample(), path("other.dst")));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "other.edr"));
  // Reading the tap takes its colors from the color file.
  Pattern back;
  ASSERT_TRUE(testing::read_file_into(back, path("design.TAP")));
  ASSERT_FALSE(back.threads.empty());
  // Just the components are compared, since the color file holds four bytes per thread and no
  // description.
  EXPECT_EQ(std::tie(back.threads[0].r, back.threads[0].g, back.threads[0].b),
            std::tie(sample().threads[0].r, sample().threads[0].g, sample().threads[0].b));
}

TEST_F(FileTest, TapFailsWhenItsColorFileCannotBeWrittenAndReplacesNeither) {
  put(path("design.tap"), "old stitches");
  std::filesystem::create_directory(dir_ / "design.edr");  // in the way of the color file
  EXPECT_FALSE(write_file(sample(), path("design.tap")));
  EXPECT_EQ(slurp(path("design.tap")), "old stitches");
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "design.edr"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);  // no stray temporaries
}

TEST_F(FileTest, TapPairIsReplacedTogetherOrNotAtAll) {
  // The color file's name is taken by a folder, so its rename fails after
  // the stitch file's has succeeded: the stitch file is put back as it was,
  // or removed when there was none.
  for (const bool old_tap : {true, false}) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "design.edr");
    if (old_tap) put(path("design.tap"), "old stitches");
    const auto s = write_file(sample(), path("design.tap"));
    ASSERT_FALSE(s) << old_tap;
    // The message must name the color file, the one of the pair that could not be replaced.
    EXPECT_NE(s.error().message.find("design.edr"), std::string::npos) << s.error().message;
    EXPECT_EQ(std::filesystem::exists(dir_ / "design.tap"), old_tap);
    if (old_tap) {
      EXPECT_EQ(slurp(path("design.tap")), "old stitches");
    }
    // The folder in the way counts as one entry, and the restored stitch file as the second when
    // there was one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), old_tap ? 2 : 1) << "no stray files";
  }
  // Both old files are replaced when nothing is in the way.
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
  put(path("design.tap"), "old stitches");
  put(path("design.edr"), "old colors");
  ASSERT_TRUE(write_file(sample(), path("design.tap")));
  EXPECT_NE(slurp(path("design.tap")), "old stitches");
  // The sample's 200, 10, 10 followed by a zero byte. The length is given because a string built
  // from the bare literal would stop at that zero.
  EXPECT_EQ(slurp(path("design.edr")), std::string("\xC8\x0A\x0A\x00", 4));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);
}

TEST_F(FileTest, DamagedFileOpensWithAWarning) {
  Bytes data;
  ASSERT_TRUE(write_dst(sample(), data));
  // A dst record is three bytes, so this removes exactly the last one.
  data.resize(data.size() - 3);  // no end record
  put(path("cut.dst"), std::string(data.begin(), data.end()));
  const auto r = read_file(path("cut.dst"));
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_NE(r->warning.find("DST"), std::string::npos) << r->warning;
  EXPECT_NE(r->warning.find("no end record"), std::string::npos) << r->warning;
  // The reader closes the pattern with an end of its own, so later code finds one even in a
  // damaged design.
  EXPECT_EQ(r->pattern.stitches.back().flags, END);
}

TEST_F(FileTest, TapReadsAColorFileWithAnUpperCaseExtension) {
  ASSERT_TRUE(write_file(sample(), path("design.tap")));
  // The lower-case file has to go first, or the colors could come from it.
  std::filesystem::remove(dir_ / "design.edr");
  // 11, 22, 33 differ from the sample's 200, 10, 10, so a match proves that this file was read.
  put(path("design.EDR"), std::string("\x0B\x16\x21\x00", 4));
  Pattern back;
  ASSERT_TRUE(testing::read_file_into(back, path("design.tap")));
  ASSERT_FALSE(back.threads.empty());
  EXPECT_EQ(std::tie(back.threads[0].r, back.threads[0].g, back.threads[0].b),
            std::make_tuple(std::uint8_t{11}, std::uint8_t{22}, std::uint8_t{33}));
}

TEST_F(FileTest, RefusesFilesBeyondTheSizeCap) {
  Bytes data;
  ASSERT_TRUE(write_dst(sample(), data));
  const std::string f = path("huge.dst");
  put(f, std::string(data.begin(), data.end()));
  Pattern p;
  // Reading the file before it grows shows that its content is accepted, which leaves the size as
  // the reason for the refusal below.
  EXPECT_TRUE(testing::read_file_into(p, f));
  // One byte more than 64 MiB.
  std::filesystem::resize_file(f, (64u << 20) + 1);  // sparse: cheap to make
  EXPECT_FALSE(testing::read_file_into(p, f));
}

TEST_F(FileTest, ReadFailuresLeaveThePatternAlone) {
  Pattern p = sample();
  const Pattern before = p;
  put(path("junk.dst"), "not a design");
  // The extension is unknown, so this fails whatever the content.
  put(path("design.txt"), std::string(600, ' '));
  EXPECT_FALSE(testing::read_file_into(p, path("junk.dst")));
  EXPECT_FALSE(testing::read_file_into(p, path("absent.dst")));
  EXPECT_FALSE(testing::read_file_into(p, path("design.txt")));
  EXPECT_FALSE(testing::read_file_into(p, dir_.string()));  // a folder
  // The four failures run on the same pattern, so a partial result from any of them would show
  // here.
  EXPECT_EQ(p.stitches, before.stitches);
  EXPECT_EQ(p.threads, before.threads);
}

}  // namespace
}  // namespace embroidery
