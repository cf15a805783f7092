// The colour swatch's hex field: what a typed text makes of the colour and
// what the field shows on the following frames.

#include "app/shell/ui_widgets/colour_swatch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ui_widgets {
namespace {

TEST(HexColourField, TypedTextsAndTheColourTheyGive) {
  const objects::Rgb orange{255, 136, 0};
  struct Case {
    const char* typed;
    // A text that gives no colour is told apart from black, which "000" gives as a real value.
    std::optional<objects::Rgb> colour;  // none: the colour stays as it was
  };
  // Three digits are each doubled, so f80 becomes ff, 88, 00, which is 255, 136, 0. Blanks around
  // the text, leading hashes and letter case make no difference, while a blank inside does. The
  // last text is six bytes long, as long as a full colour, but holds no hex digits.
  const Case cases[] = {
      {"#f80", orange},
      {"##F80", orange},
      {"#ff8800", orange},
      {"FF8800", orange},
      {"  #Ff8800 ", orange},
      {"000", objects::Rgb{0, 0, 0}},
      {"#0a0B0c", objects::Rgb{10, 11, 12}},
      {"FF880", std::nullopt},
      {"#GG0000", std::nullopt},
      {"#12", std::nullopt},
      {"", std::nullopt},
      {"#", std::nullopt},
      {"#ff88001", std::nullopt},
      {"#f 8", std::nullopt},
      {"\xc3\xa9\xc3\xa9\xc3\xa9", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_hex_colour(c.typed), c.colour) << c.typed;
}

TEST(HexColourField, FormatIsUpperCaseWithAHash) {
  EXPECT_EQ(format_hex_colour({10, 11, 12}), "#0A0B0C");
  EXPECT_EQ(format_hex_colour({255, 136, 0}), "#FF8800");
  EXPECT_EQ(parse_hex_colour(format_hex_colour({1, 254, 127})), (objects::Rgb{1, 254, 127}));
}

// The remembered text is shown only while the colour remembered with it equals the current one;
// otherwise the field shows the current colour formatted afresh. That lets "#12", which is no
// colour yet, survive from frame to frame while the user is typing.
TEST(HexColourField, TypedTextStaysUntilTheColourChangesElsewhere) {
  const objects::Rgb c{10, 20, 30};
  struct Case {
    const char* what;
    HexMemory memory;
    objects::Rgb colour;
    bool picker_changed;
    const char* shown;
  };
  const Case cases[] = {
      {"first frame", {}, c, false, "#0A141E"},
      {"a half-typed text stays", {"#12", c}, c, false, "#12"},
      {"the picker moved", {"#12", c}, {1, 2, 3}, true, "#010203"},
      {"another control changed the colour", {"#12", c}, {1, 2, 3}, false, "#010203"},
      {"no colour remembered", {"#12", std::nullopt}, c, false, "#0A141E"},
  };
  for (const Case& k : cases) EXPECT_EQ(hex_text_after(k.memory, k.colour, k.picker_changed), k.shown) << k.what;
}

}  // namespace
}  // namespace ui_widgets
