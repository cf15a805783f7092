/*
 * Checks UTF-8 encoding of single code points on both sides of each change in byte length, then of
 * whole UTF-32 strings; surrogates and values above 0x10FFFF must come out as the replacement
 * character, EF BF BD.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Utf8, EncodesEachLengthAndReplacesWhatIsNoScalarValue) {
  struct Case {
    char32_t cp;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {U'A', "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x2026, "\xE2\x80\xA6"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F9F5, "\xF0\x9F\xA7\xB5"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},
      {0xDFFF, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
      {0xFFFFFFFF, "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    // Starting from "x" shows that append_utf8 adds to the string and keeps what it held.
    std::string out = "x";
    base::append_utf8(out, c.cp);
    EXPECT_EQ(out, "x" + c.bytes) << std::hex << static_cast<unsigned>(c.cp);
  }
  EXPECT_EQ(base::to_utf8(U"Stich \u2026 \U0001F9F5"), "Stich \xE2\x80\xA6 \xF0\x9F\xA7\xB5");
  EXPECT_EQ(base::to_utf8(U""), "");
}

}  // namespace
