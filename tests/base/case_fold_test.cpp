#include "base/case_fold.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CaseFold, FoldsEachScriptsLettersOneToOne) {
  struct Case {
    char32_t cp;
    char32_t folded;
  };
  const std::vector<Case> cases = {
      {U'A', U'a'},       {U'Z', U'z'},       {U'a', U'a'},       {U'@', U'@'},       {U'[', U'['},
      {U'\u00C4', U'\u00E4'},  // Ä
      {U'\u00D7', U'\u00D7'},  // × sits between the Latin-1 capitals and stays
      {U'\u00DE', U'\u00FE'},  // Þ
      {U'\u00DF', U'\u00DF'},  // ß has no one-letter fold
      {U'\u1E9E', U'\u00DF'},  // capital ẞ folds to ß
      {U'\u0100', U'\u0101'},  // Latin Extended-A pairs: even capitals
      {U'\u0101', U'\u0101'},
      {U'\u017F', U'\u0073'},  // long s
      {U'\u0178', U'\u00FF'},  // Ÿ
      {U'\u01C5', U'\u01C6'},  // title-case ǅ
      {U'\u0130', U'\u0130'},  // İ folds only in full or Turkish folding
      {U'\u0391', U'\u03B1'},  // Greek Α
      {U'\u03A3', U'\u03C3'},  // Σ
      {U'\u03C2', U'\u03C3'},  // final ς
      {U'\u03A2', U'\u03A2'},  // unassigned gap in the Greek capitals
      {U'\u0401', U'\u0451'},  // Cyrillic Ё
      {U'\u0416', U'\u0436'},  // Ж
      {U'\u0460', U'\u0461'},  // Ѡ, an alternating pair
      {U'\u212A', U'\u006B'},  // Kelvin sign
      {U'\u212B', U'\u00E5'},  // Ångström sign
      {U'\u13F8', U'\u13F0'},  // Cherokee folds to its capitals
      {U'\uFF21', U'\uFF41'},  // fullwidth A
      {U'\U00010400', U'\U00010428'},  // Deseret
      {U'\U0010FFFF', U'\U0010FFFF'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<std::uint32_t>(base::fold_case(c.cp)), static_cast<std::uint32_t>(c.folded))
        << std::hex << static_cast<std::uint32_t>(c.cp);
}

TEST(CaseFold, NamesCompareWithoutCase) {
  struct Case {
    std::string a, b;
    bool same;
  };
  const std::vector<Case> cases = {
      {"Foo", "foo", true},
      {"FOO", "foo", true},
      {"Foo", "Fo", false},
      {"\u00C4rmel", "\u00E4rmel", true},                      // Ärmel / ärmel
      {"\u00C4RMEL", "\u00E4rmel", true},
      {"\u00C4rmel", "Armel", false},                          // no accent stripping
      {"\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2", true},  // ΟΔΟΣ / οδος
      {"\u0416\u0443\u043A", "\u0436\u0423\u041A", true},      // Жук / жУК
      {"Stra\u00DFe", "STRASSE", false},                       // simple folding keeps ß
      {"Stra\u1E9Ee", "stra\u00DFe", true},
      {"", "", true},
      {"a\xFF", "A\xFF", true},  // a stray byte is kept and compared as it is
      {"a\xFF", "a\xFE", false},
      {"\xC3", "\xC3", true},    // a cut sequence
  };
  for (const Case& c : cases) EXPECT_EQ(base::same_ignoring_case(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(CaseFold, FoldedTextKeepsItsLengthInCodePoints) {
  EXPECT_EQ(base::fold_case(std::string_view("\u00C4RMEL.TOLVFONT")), "\u00E4rmel.tolvfont");
  EXPECT_EQ(base::fold_case(std::string_view("\u212A")), "k");  // 3 bytes in, 1 out: code points, not bytes
}

}  // namespace
