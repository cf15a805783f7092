// The design label that dst carries in its header and pes in its pec block:
// a 16-character ASCII field, space-padded, longer labels cut, characters
// outside printable ASCII replaced so no header field moves.
#include <gtest/gtest.h>

#include <string>

#include "embroidery/formats.h"
#include "embroidery/pattern.h"
#include "format_testing.h"

namespace embroidery {
namespace {

std::uint32_t label_u32_at(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24));
}
std::string label_text_at(const Bytes& b, std::size_t at, std::size_t n) {
  return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

struct LabelCase {
  const char* what;
  std::string label;
  std::string field;  // the 16 characters after "LA:"
};

const LabelCase kLabelCases[] = {
    {"short: padded with spaces", "rose", "rose            "},
    {"exactly sixteen", "sixteen_chars_ok", "sixteen_chars_ok"},
    {"longer: cut after sixteen", "a_much_longer_design_name", "a_much_longer_de"},
    {"empty: all spaces", "", std::string(16, ' ')},
    {"inner and leading spaces kept", " tea rose", " tea rose       "},
    {"two-byte character: one '_'", "Ros\xC3\xA9", "Ros_            "},
    {"three- and four-byte characters", "\xE8\x96\x94\xE8\x96\x87 \xF0\x9F\x8C\xB9", "__ _            "},
    {"a wide character at the cut counts as one", "fifteen_chars_x\xC3\xA9z", "fifteen_chars_x_"},
    {"control bytes that end a field or the header", "a\rb\n\x1A\tc\x7F", "a_b___c_        "},
    {"broken UTF-8: stray and cut-short bytes", "\x80x\xFFy\xE2\x82", "_x_y_           "},
};

TEST(LabelField, AsciiSixteenCharactersPaddedOrCut) {
  for (const LabelCase& c : kLabelCases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.field.size(), kLabelWidth);
    EXPECT_EQ(label_field(c.label), c.field);
  }
}

// The label reaches both formats at its place, and the fields after it stay
// where readers and machines look for them.
TEST(LabelField, WrittenIntoDstHeaderAndPecBlock) {
  for (const LabelCase& c : kLabelCases) {
    SCOPED_TRACE(c.what);
    Pattern p = testing::small_pattern();
    p.label = c.label;

    Bytes dst;
    ASSERT_TRUE(write_dst(p, dst));
    EXPECT_EQ(label_text_at(dst, 0, 20), "LA:" + c.field + "\r");
    EXPECT_EQ(label_text_at(dst, 20, 3), "ST:");
    EXPECT_EQ(dst[124], 0x1A);
    ASSERT_TRUE(read_dst(dst));

    Bytes pes;
    ASSERT_TRUE(write_pes(p, pes));
    const std::uint32_t pec = label_u32_at(pes, 8);
    ASSERT_LT(pec + 20u, pes.size());
    EXPECT_EQ(label_text_at(pes, pec, 20), "LA:" + c.field + "\r");
    EXPECT_EQ(pes[pec + 32], 0xFF);
    const auto back = read_pes(pes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->warning, "");
  }
}

TEST(LabelField, APatternWithoutANameIsUntitled) {
  Bytes dst;
  ASSERT_TRUE(write_dst(testing::small_pattern(), dst));
  EXPECT_EQ(label_text_at(dst, 0, 20), "LA:Untitled        \r");
}

}  // namespace
}  // namespace embroidery
