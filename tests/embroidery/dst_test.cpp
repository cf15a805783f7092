// dst: record bit layout, header fields, trims as jump runs, and reader
// robustness. Expected bytes are worked out by hand from the record layout.
#include <gtest/gtest.h>

#include <string>

#include "embroidery/dst_records.h"
#include "embroidery/formats.h"
#include "format_testing.h"
#include "stitch_kinds.h"

namespace embroidery {
namespace {

// One record before and after encoding: a move in units of 0.1 mm and the three bytes it must
// give.
struct EncodeCase {
  DstKind kind;
  int dx, dy;
  std::uint8_t b0, b1, b2;
};

// Each axis is a sum of the weights 81, 27, 9, 3 and 1, each used as plus, minus or not at all,
// with the bits spread over the three bytes. For dx = 2, -1 sets 0x02 in the first byte and +3
// sets 0x01 in the second. The low two bits of the third byte are set in every record and its top
// two bits carry the kind.
TEST(DstRecordTest, EncodesBalancedTernaryBits) {
  const EncodeCase cases[] = {
      {DstKind::Stitch, 0, 0, 0x00, 0x00, 0x03},
      {DstKind::Stitch, 1, 0, 0x01, 0x00, 0x03},
      {DstKind::Stitch, -1, 0, 0x02, 0x00, 0x03},
      {DstKind::Stitch, 0, 1, 0x80, 0x00, 0x03},
      {DstKind::Stitch, 0, -1, 0x40, 0x00, 0x03},
      {DstKind::Stitch, 2, 0, 0x02, 0x01, 0x03},    // +3 -1
      {DstKind::Stitch, 0, 9, 0x20, 0x00, 0x03},
      {DstKind::Stitch, -27, 0, 0x00, 0x08, 0x03},
      {DstKind::Stitch, 0, 81, 0x00, 0x00, 0x23},
      {DstKind::Stitch, 41, 0, 0x0A, 0x0A, 0x07},   // +81 -27 -9 -3 -1
      {DstKind::Stitch, 121, 121, 0xA5, 0xA5, 0x27},
      {DstKind::Stitch, -121, -121, 0x5A, 0x5A, 0x1B},
      {DstKind::Jump, -60, 20, 0x58, 0xA5, 0x8B},  // -81 +27 -9 +3 / +27 -9 +3 -1
      {DstKind::Jump, 0, 0, 0x00, 0x00, 0x83},
      {DstKind::ColorChange, 0, 0, 0x00, 0x00, 0xC3},
      {DstKind::End, 0, 0, 0x00, 0x00, 0xF3},
  };
  for (const EncodeCase& c : cases) {
    // The buffer starts dirty so that an encoder that only sets bits, without clearing the old
    // ones, fails the comparison.
    std::uint8_t b[3] = {0xEE, 0xEE, 0xEE};
    ASSERT_TRUE(encode_dst_record({c.kind, c.dx, c.dy}, b)) << c.dx << "," << c.dy;
    EXPECT_EQ(b[0], c.b0) << c.dx << "," << c.dy;
    EXPECT_EQ(b[1], c.b1) << c.dx << "," << c.dy;
    EXPECT_EQ(b[2], c.b2) << c.dx << "," << c.dy;
    const DstRecord d = decode_dst_record(b[0], b[1], b[2]);
    EXPECT_EQ(d.kind, c.kind);
    // 0xF3 has both 81 bits of y set, a pair that no move uses, so for an end record only the kind
    // is compared.
    if (c.kind != DstKind::End) {
      EXPECT_EQ(d.dx, c.dx);
      EXPECT_EQ(d.dy, c.dy);
    }
  }
}

TEST(DstRecordTest, EveryMoveWithinTheLimitDecodesToItselfAndNoBitPairIsDoubled) {
  for (int dx = -kDstMaxMove; dx <= kDstMaxMove; ++dx) {
    for (int dy = -kDstMaxMove; dy <= kDstMaxMove; ++dy) {
      std::uint8_t b[3];
      ASSERT_TRUE(encode_dst_record({DstKind::Stitch, dx, dy}, b));
      const DstRecord d = decode_dst_record(b[0], b[1], b[2]);
      ASSERT_EQ(d.kind, DstKind::Stitch);
      ASSERT_EQ(d.dx, dx);
      ASSERT_EQ(d.dy, dy);
      // +w and -w of one weight are neighbouring bits; never both set.
      for (int byte = 0; byte < 3; ++byte)
        for (int bit = 0; bit < 8; bit += 2)
          if (byte != 2 || bit >= 2) {
            // The low two bits of the third byte are both set in each record, so the check skips
            // them. Its top two bits are no weight pair either, but they are clear in a stitch; a
            // color change (0xC3) would fail here.
            ASSERT_NE((b[byte] >> bit) & 3, 3) << dx << "," << dy;
          }
    }
  }
  // The weights add up to 121 at most, so 122 has no encoding. The known bytes put in first show
  // whether a refused move touched the buffer.
  std::uint8_t b[3] = {1, 2, 3};
  EXPECT_FALSE(encode_dst_record({DstKind::Stitch, 122, 0}, b));
  EXPECT_FALSE(encode_dst_record({DstKind::Jump, 0, -122}, b));
  EXPECT_EQ(b[0], 1);  // nothing written
}

// 0xF3 contains all the bits of 0xC3, so a decoder has to test for the end record before the color
// change, or the end would be read as one more color.
TEST(DstRecordTest, DecodesControlPatternsFirst) {
  EXPECT_EQ(decode_dst_record(0xFF, 0xFF, 0xF3).kind, DstKind::End);  // move bits ignored
  EXPECT_EQ(decode_dst_record(0x00, 0x00, 0xC3).kind, DstKind::ColorChange);
  EXPECT_EQ(decode_dst_record(0x00, 0x00, 0x43).kind, DstKind::SequinMode);
  EXPECT_EQ(decode_dst_record(0x00, 0x00, 0x83).kind, DstKind::Jump);
  // A color change may carry a move as well, and the move must not be lost.
  const DstRecord moved = decode_dst_record(0x01, 0x00, 0xC3);
  EXPECT_EQ(moved.kind, DstKind::ColorChange);
  EXPECT_EQ(moved.dx, 1);
}

// One thread but two stops, so three color blocks. Positions are absolute and in mm; the file
// holds the differences in 0.1 mm, so the design runs through (-50, 30), (100, -75) and (40, -75)
// to (42, -74).
Pattern small_design() {
  Pattern p;
  p.add_thread({10, 20, 30, "", ""});
  p.add_stitch_abs(-5.0, 3.0, JUMP, true);
  p.add_stitch_abs(10.0, -7.5, NORMAL, true);
  p.add_stitch_abs(10.0, -7.5, STOP, true);
  p.add_stitch_abs(4.0, -7.5, NORMAL, true);
  p.add_stitch_abs(4.0, -7.5, STOP, true);
  p.add_stitch_abs(4.2, -7.4, NORMAL, true);
  p.add_stitch_abs(4.2, -7.4, END, true);
  return p;
}

// The text fields take up the first 125 bytes, the closing 0x1A included. The caller must have
// checked that the file is at least that long.
std::string header_text(const Bytes& b) { return std::string(b.begin(), b.begin() + 125); }

TEST(DstWriteTest, HeaderFieldsAtFixedOffsets) {
  Bytes b;
  ASSERT_TRUE(write_dst(small_design(), b));
  ASSERT_GE(b.size(), 512u);
  EXPECT_EQ((b.size() - 512) % 3, 0u);
  // Jump (-50,30) -> 1 record; stitch to (100,-75): 150 and -105 units -> 2
  // records; stop; stitch (-60, 0); stop; stitch (2, 1); end: 8 records.
  EXPECT_EQ(b.size(), 512u + 8 * 3);
  // ST is 7 for 8 records, as the end record is not counted, and CO is 2 because it counts the
  // changes, not the three blocks. The four extents are distances from the origin without a sign:
  // x runs from -50 to 100 and y from -75 to 30. AX and AY give the last position, (42, -74).
  const std::string expected =
      "LA:Untitled        \r"
      "ST:      7\r"
      "CO:  2\r"
      "+X:  100\r"
      "-X:   50\r"
      "+Y:   30\r"
      "-Y:   75\r"
      "AX:+   42\r"
      "AY:-   74\r"
      "MX:+    0\r"
      "MY:+    0\r"
      "PD:******\r"
      "\x1a";
  EXPECT_EQ(header_text(b), expected);
  for (std::size_t i = 125; i < 512; ++i) ASSERT_EQ(b[i], ' ') << i;
  // The last record is the end record.
  EXPECT_EQ(b[b.size() - 3], 0x00);
  EXPECT_EQ(b[b.size() - 1], 0xF3);
}

// Six records are expected: the stitch of 10 units, three jumps for the trim, the travel of 20
// units and the end. Since the three jumps add up to zero, the travel still starts from the
// stitch's position.
TEST(DstWriteTest, TrimIsThreeJumpsThatCancelBeforeTheTravel) {
  Pattern p;
  p.add_stitch_abs(1.0, 0.0, NORMAL, true);
  p.add_stitch_abs(1.0, 0.0, TRIM, true);
  p.add_stitch_abs(3.0, 0.0, JUMP, true);
  p.add_stitch_abs(3.0, 0.0, END, true);
  Bytes b;
  ASSERT_TRUE(write_dst(p, b));
  const Bytes body(b.begin() + 512, b.end());
  ASSERT_EQ(body.size(), 6u * 3);
  std::vector<DstRecord> recs;
  for (std::size_t i = 0; i < body.size(); i += 3) recs.push_back(decode_dst_record(body[i], body[i + 1], body[i + 2]));
  EXPECT_EQ(recs[0].kind, DstKind::Stitch);
  EXPECT_EQ(recs[0].dx, 10);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(recs[static_cast<std::size_t>(i)].kind, DstKind::Jump);
  EXPECT_EQ(recs[1].dx + recs[2].dx + recs[3].dx, 0);
  EXPECT_EQ(recs[1].dy + recs[2].dy + recs[3].dy, 0);
  // Three empty jumps would add up to zero too; this rules them out.
  EXPECT_NE(recs[1].dx, 0);
  EXPECT_EQ(recs[4].kind, DstKind::Jump);
  EXPECT_EQ(recs[4].dx, 20);
  EXPECT_EQ(recs[5].kind, DstKind::End);
}

// Builds a dst file from records (after a blank header).
Bytes dst_file(std::initializer_list<DstRecord> recs) {
  // The header is nothing but spaces, so the read cases also show that the reader does not depend
  // on any header field.
  Bytes b(512, ' ');
  for (const DstRecord& r : recs) {
    std::uint8_t rec[3];
    EXPECT_TRUE(encode_dst_record(r, rec));
    b.insert(b.end(), rec, rec + 3);
  }
  return b;
}

constexpr DstRecord S{DstKind::Stitch, 5, 0};
constexpr DstRecord J{DstKind::Jump, 20, 0};
// M1, M2 and M3 add up to (0, 0) and form a trim marker. Three J records move 60 units, so they
// can count as a cut only through the length of the run.
constexpr DstRecord M1{DstKind::Jump, 2, 2}, M2{DstKind::Jump, -4, -4}, M3{DstKind::Jump, 2, 2};
constexpr DstRecord C{DstKind::ColorChange, 0, 0};
constexpr DstRecord E{DstKind::End, 0, 0};
constexpr DstRecord Q{DstKind::SequinMode, 0, 0};

struct ReadCase {
  const char* name;
  Bytes file;
  // One letter for each node after the home node: S stitch, J jump, T trim, C color change, E end.
  std::string kinds;
};

// A marker turns into one T and its own jumps disappear. A plain run of three jumps gets a T in
// front and keeps its jumps, but only when it follows a stitch; at the start or after a color
// change it stays plain travel.
TEST(DstReadTest, TrimsFromJumpRuns) {
  const ReadCase cases[] = {
      {"marker_then_travel", dst_file({S, M1, M2, M3, J, S, E}), "STJSE"},
      {"marker_alone_at_the_end", dst_file({S, M1, M2, M3, E}), "STE"},
      {"three_travel_jumps_after_sewing_cut", dst_file({S, J, J, J, S, E}), "STJJJSE"},
      {"two_jumps_do_not_cut", dst_file({S, J, J, S, E}), "SJJSE"},
      {"jumps_before_any_sewing_do_not_cut", dst_file({J, J, J, S, E}), "JJJSE"},
      {"jumps_after_a_colour_change_do_not_cut", dst_file({S, C, J, J, J, S, E}), "SCJJJSE"},
      {"marker_after_a_colour_change_still_cuts", dst_file({S, C, M1, M2, M3, J, S, E}), "SCTJSE"},
      {"two_markers_two_trims", dst_file({S, M1, M2, M3, M1, M2, M3, S, E}), "STTSE"},
      {"sequin_toggle_ignored", dst_file({S, Q, S, E}), "SSE"},
  };
  for (const ReadCase& c : cases) {
    Pattern p;
    ASSERT_TRUE(testing::read_into(read_dst, c.file, p)) << c.name;
    EXPECT_EQ(testing::stitch_kinds(p, 1), c.kinds) << c.name;
  }
}

TEST(DstReadTest, PositionsThreadsAndTrailingBytes) {
  Bytes f = dst_file({{DstKind::Jump, -60, 20}, S, C, S, E});
  f.push_back(0x1A);  // bytes after the end record are ignored
  Pattern p;
  ASSERT_TRUE(testing::read_into(read_dst, f, p));
  ASSERT_EQ(p.stitches.size(), 6u);
  // Index 0 is the home node, so record n is node n + 1. The jump of (-60, 20) units lands at
  // (-6.0, 2.0) mm, and the stitch of 5 units moves x on to -5.5.
  EXPECT_EQ(p.stitches[1], (Stitch{JUMP, -6.0, 2.0, 0}));
  EXPECT_EQ(p.stitches[2], (Stitch{NORMAL, -5.5, 2.0, 0}));
  EXPECT_EQ(p.stitches[4].color, 1);
  EXPECT_EQ(p.threads.size(), 2u);  // a default thread per color block
  EXPECT_NE(p.threads[0], p.threads[1]);
}

// Without an end record, a file that has sewn something is kept: the reader adds the END itself
// and warns. With no stitch at all, as with only a header or only jumps, there is nothing worth
// keeping and the read fails.
TEST(DstReadTest, ShortFilesAreRefusedAndUnendedOnesKeptWithAWarning) {
  using testing::Outcome;
  // Two of the end record's three bytes remain, which must not be taken for a record.
  Bytes cut = dst_file({S, E});
  cut.pop_back();
  struct Case {
    const char* name;
    Bytes file;
    Outcome outcome;
    const char* kinds;  // after the home node
  };
  const Case cases[] = {
      {"shorter_than_the_header", Bytes(511, ' '), Outcome::Refused, ""},
      {"header_only", Bytes(512, ' '), Outcome::Refused, ""},
      {"no_end_record", dst_file({S, S}), Outcome::Damaged, "SSE"},
      {"end_record_cut_short", cut, Outcome::Damaged, "SE"},
      {"jumps_only_and_no_end", dst_file({J, J}), Outcome::Refused, ""},
      {"trailing_jump_run_kept", dst_file({S, J, J, J}), Outcome::Damaged, "STJJJE"},
  };
  for (const Case& c : cases) {
    Pattern p;
    ASSERT_EQ(testing::read_outcome(read_dst, c.file, p), c.outcome) << c.name;
    if (c.outcome != Outcome::Refused) {
      EXPECT_EQ(testing::stitch_kinds(p, 1), c.kinds) << c.name;
    }
  }
}

// The valid file has 536 bytes, 512 of header and 8 records, so the driver tries every prefix of
// it. The fixed seed gives the same inputs on each run.
TEST(DstReadTest, SurvivesTruncatedRandomAndMutatedInput) {
  Bytes valid;
  ASSERT_TRUE(write_dst(small_design(), valid));
  testing::fuzz_reader(read_dst, valid, 1234);
}

}  // namespace
}  // namespace embroidery
