/*
 * Checks how colours are parsed from hex text and how palettes are ordered by name.
 */
#include <gtest/gtest.h>

#include "model/palettes/palette_library.h"

using objects::Rgb;

TEST(Palettes, ParseHex) {
  struct Case {
    const char* text;
    Rgb rgb;
  };
  // Leading # signs are dropped, and anything but six bytes after them gives black. Each pair is
  // read by itself: in 12345Z, 12 is 18, 34 is 52 and the bad 5Z becomes 0. The last literal is
  // split in two because a hex escape would otherwise swallow the digits that follow it.
  const Case cases[] = {
      {"FF8800", {255, 136, 0}}, {"#ff8800", {255, 136, 0}}, {"##FF8800", {255, 136, 0}},
      {"#FFF", {0, 0, 0}},       {"", {0, 0, 0}},             {"#12345Z", {18, 52, 0}},
      {"#GG8800", {0, 136, 0}},  {"#FF88001", {0, 0, 0}},     {"#\xC3\xA9" "8800", {0, 136, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(palettes::parse_hex(c.text), c.rgb);
  }
}

TEST(Palettes, SortByNameIsByteOrderAndStable) {
  std::vector<palettes::ThreadPalette> p{{"Zebra", {}}, {"apple", {}}, {"Apple", {{1, "x", ""}}},
                                         {"App", {}},   {"Apple", {{2, "y", ""}}}};
  // Byte order puts capitals before small letters, so Zebra precedes apple.
  palettes::sort_by_name(p);
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[0].name, "App");
  EXPECT_EQ(p[1].colors.front().id, 1);  // equal names keep their order
  EXPECT_EQ(p[2].colors.front().id, 2);
  EXPECT_EQ(p[3].name, "Zebra");
  EXPECT_EQ(p[4].name, "apple");
}
