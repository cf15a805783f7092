// Reads a DST file with the independent record decoder of the tests and
// writes its records as text, one "kind x y" a line (kind S stitch, J jump,
// T trim, C colour change, E end; the needle position after the record in
// 0.1 mm units, y up), for the window scripts to measure. The decoder's own
// checks of the file's layout run as a test: a malformed file fails.
//   dst_records <file.dst> <records.txt>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/dst_decode.h"

namespace {

std::string g_in, g_out;

TEST(DstRecords, Decoded) {
  std::ifstream in(g_in, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << g_in;
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GT(bytes.size(), 512u) << "no records after the header";
  const std::vector<dst_test::Rec> recs = dst_test::decode_dst_body(bytes, 512, "dst");
  ASSERT_FALSE(recs.empty());
  EXPECT_EQ(recs.back().kind, 'E') << "the file does not end with the end record";
  std::ofstream out(g_out);
  for (const dst_test::Rec& r : recs) out << r.kind << ' ' << r.x << ' ' << r.y << '\n';
  ASSERT_TRUE(out.good()) << "cannot write " << g_out;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: dst_records <file.dst> <records.txt>\n");
    return 2;
  }
  g_in = argv[1];
  g_out = argv[2];
  return RUN_ALL_TESTS();
}
