/*
 * Follows a QR code from text to design and back. encode_text makes a square grid of modules,
 * apply_answer makes one object for each module, light ones included, and stores the settings as a
 * generator entry, and open_for_edit loads such an entry into QrState again. The id in editing
 * decides whether an answer updates that entry or adds another; the settings outlive a closed
 * window. The last tests pass a design through its JSON form with changed numbers, to see which
 * values the loader keeps and which the window limits.
 */
#include "app/generators/qr/qr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "app/panel/ui_side_panel/panel_model.h"
#include "files/io/design.h"
#include "model/objects/object_list.h"

namespace qr {
namespace {

struct EncodeCase {
  const char* name;
  std::string text;
  // 1 is Medium and 3 is High, the last level; larger numbers are read as Medium.
  std::uint8_t level;
  std::uint64_t width;  // 0: the message below instead
  std::string message;
};

TEST(EncodeText, WorkedExamples) {
  // A version adds four modules a side, so 21 is version 1 and 25 is version 2. The stronger level
  // leaves less room for text, which is why the same eight characters move up at High.
  const EncodeCase cases[] = {
      {"a URL start at Medium", "https://", 1, 21, ""},
      {"the same at High needs the next version", "https://", 3, 25, ""},
      {"a level beyond High reads as Medium", "https://", 9, 21, ""},
      {"spaces are encoded, not trimmed", "   ", 1, 21, ""},
      {"empty text", "", 1, 0, "Enter some text or a URL"},
      {"3,000 bytes at High do not fit", std::string(3000, 'a'), 3, 0, "Cannot encode: data too long"},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = encode_text(c.text, c.level);
    if (c.width == 0) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().message, c.message);
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->width, c.width);
    ASSERT_EQ(r->modules.size(), c.width * c.width);
    EXPECT_TRUE(std::all_of(r->modules.begin(), r->modules.end(), [](std::uint8_t m) { return m <= 1; }));
    // The top-left finder pattern: a dark 7 x 7 ring around a light one.
    EXPECT_EQ(r->modules[0], 1);
    // Modules are stored row by row, so width + 1 is row 1, column 1, on the light ring, and 3 ×
    // width + 3 is the middle of the dark centre.
    EXPECT_EQ(r->modules[c.width + 1], 0);
    EXPECT_EQ(r->modules[3 * c.width + 3], 1);
  }
}

// The window's kept encoding, fed one edit after another (the text alone,
// the level alone, both, back again): each answer is the encoding of what
// is there now, never the one before.
TEST(EncodeText, KeptEncodingFollowsEveryChange) {
  // The repeated first pair asks for the kept answer again. The later pairs pass from a code to an
  // error and back, so neither may outlive the text and level it was made for.
  const std::pair<std::string, std::uint8_t> edits[] = {
      {"https://", 1}, {"https://", 1}, {"https://", 3}, {"https://x", 3}, {"", 3},
      {"", 1},         {std::string(3000, 'a'), 3},    {std::string(3000, 'a'), 0}, {"https://", 1},
  };
  QrEncoding kept;
  for (const auto& [text, level] : edits) {
    // Cut to 12 characters, as two of the texts are 3,000 bytes long.
    SCOPED_TRACE(text.substr(0, 12) + " at " + std::to_string(level));
    const auto& got = encoded_for(kept, text, level);
    const auto want = encode_text(text, level);
    ASSERT_EQ(got.ok(), want.ok());
    if (want.ok())
      EXPECT_EQ(got.value(), want.value());
    else
      EXPECT_EQ(got.error().message, want.error().message);
  }
}

TEST(EncodeText, ResultLinesOfTheStartSettings) {
  QrParams p;
  EXPECT_EQ(result_line(p, encode_text(p.text, 1).value()), "21\u00D721 modules \u00B7 63\u00D763 mm \u00B7 441 squares");
  EXPECT_EQ(result_line(p, encode_text(p.text, 3).value()), "25\u00D725 modules \u00B7 75\u00D775 mm \u00B7 625 squares");
}

TEST(GenerateFromText, ModuleZeroZeroSitsAtTheTopLeft) {
  objects::ObjectList design;
  QrState state;
  open_for_new(state);
  apply_answer(state, {.generate = true}, encode_text(state.settings.text, state.settings.ec_level), design);
  EXPECT_FALSE(state.open);
  ASSERT_EQ(design.objects.size(), 441u);
  // The middle of the box around an object's points, which does not depend on the order in which
  // they are sewn.
  auto centre = [&](const std::string& name) {
    const auto it = std::find_if(design.objects.begin(), design.objects.end(),
                                 [&](const objects::DesignObject& o) { return o.name == name; });
    EXPECT_NE(it, design.objects.end());
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const auto& p : it->manual_points) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return objects::Vec2{(x0 + x1) / 2, (y0 + y1) / 2};
  };
  // The code is 63 mm wide and centred on the origin, so its left edge is at -31.5 and the first
  // module's centre 1.5 further in, at -30. Row 0 has the positive y because y runs upwards.
  EXPECT_EQ(centre("QR r0 c0"), (objects::Vec2{-30, 30}));
  EXPECT_EQ(centre("QR r20 c20"), (objects::Vec2{30, -30}));
}

// A design with one QR generator (id 1) and one pixel-art generator (id 2).
objects::ObjectList two_generators() {
  objects::ObjectList d;
  QrParams q;
  q.text = "saved";
  q.ec_level = 2;
  d.set_generator(1, q);
  d.set_generator(2, pixel_art::PixelArtParams{});
  // The ids 1 and 2 were given by hand, so the counter must be moved past them or a later code
  // would take one of them.
  d.next_id = 3;
  return d;
}

TEST(OpenForEdit, Table) {
  struct Case {
    const char* name;
    std::uint32_t id;
    std::uint8_t saved_level;
    bool opens;
    std::uint8_t level_shown;
  };
  const Case cases[] = {
      {"a QR entry opens with its settings", 1, 2, true, 2},
      {"a saved level beyond High shows Medium", 1, 7, true, 1},
      {"a pixel-art entry is not ours", 2, 2, false, 1},
      {"an unknown id changes nothing", 9, 2, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    objects::ObjectList d = two_generators();
    // Entry 0 is the QR one, as id 1 was set first. The level is written past the window, the way
    // a saved file could hold it.
    std::get<QrParams>(d.generators[0].source).ec_level = c.saved_level;
    QrState state;
    EXPECT_EQ(open_for_edit(state, d, c.id), c.opens);
    EXPECT_EQ(state.open, c.opens);
    EXPECT_EQ(state.editing.has_value(), c.opens);
    EXPECT_EQ(state.settings.ec_level, c.level_shown);
    EXPECT_EQ(state.settings.text, c.opens ? "saved" : "https://");
  }
}

// A new code after an edit starts from the edited settings but is a second,
// independent code.
TEST(OpenForNew, KeepsTheSettingsButEditsNothing) {
  objects::ObjectList d = two_generators();
  QrState state;
  ASSERT_TRUE(open_for_edit(state, d, 1));
  close_window(state);
  open_for_new(state);
  EXPECT_TRUE(state.open);
  EXPECT_FALSE(state.editing.has_value());
  EXPECT_EQ(state.settings.text, "saved");
  apply_answer(state, {.generate = true}, encode_text(state.settings.text, state.settings.ec_level), d);
  // A third entry and not a rewritten first one, because editing was empty when the answer came.
  EXPECT_EQ(d.generators.size(), 3u);
}

TEST(ApplyAnswer, CancelAndFailedEncodingLeaveTheDesign) {
  objects::ObjectList d = two_generators();
  const objects::ObjectList before = d;
  QrState state;
  open_for_new(state);
  apply_answer(state, {.generate = true}, encode_text("", 1), d);
  EXPECT_TRUE(state.open) << "nothing to generate: the window stays";
  EXPECT_EQ(d, before);
  // This encoding succeeds, so it is the cancel alone that keeps the design unchanged.
  apply_answer(state, {.cancel = true}, encode_text("x", 1), d);
  EXPECT_FALSE(state.open);
  EXPECT_EQ(d, before);
}

TEST(GeneratorButton, NamesTheKindOfTheObjectsGenerator) {
  objects::ObjectList d = two_generators();
  for (std::uint32_t id : {10u, 11u, 12u, 13u}) d.objects.push_back(objects::new_object(id, "o"));
  // Object 13 is left without a generator id, and 77 below is no object at all; both get no
  // button, like the id that names no entry.
  d.objects[0].generator_id = 1;
  d.objects[1].generator_id = 2;
  d.objects[2].generator_id = 99;  // names no entry
  using ui_side_panel::GeneratorButton;
  EXPECT_EQ(ui_side_panel::generator_button(d, 10), (GeneratorButton{"Edit QR code\u2026", 1}));
  EXPECT_EQ(ui_side_panel::generator_button(d, 11), (GeneratorButton{"Edit pixel art\u2026", 2}));
  EXPECT_FALSE(ui_side_panel::generator_button(d, 12));
  EXPECT_FALSE(ui_side_panel::generator_button(d, 13));
  EXPECT_FALSE(ui_side_panel::generator_button(d, 77));
}

// Every number saved under `key` replaced by `value`.
std::string with_number(std::string text, const std::string& key, const std::string& value) {
  // Matches the key only when the colon follows it directly and the number follows the colon. If
  // the key is not found the text comes back unchanged, so the callers check that the replacement
  // took place.
  const std::string head = "\"" + key + "\":";
  for (std::size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
    const std::size_t from = at + head.size();
    std::size_t to = from;
    while (to < text.size() && std::string_view("0123456789.eE+-").find(text[to]) != std::string_view::npos) ++to;
    text.replace(from, to - from, value);
  }
  return text;
}

// A damaged saved code (a module of 1e9 mm, a spacing at the loader's
// floor) opens and updates at once: the generation keeps to the window's
// ranges instead of building billions of rows.
TEST(SavedCode, HugeModuleOpensAndUpdatesAtOnce) {
  objects::ObjectList made;
  QrState state;
  open_for_new(state);
  apply_answer(state, {.generate = true}, encode_text("https://", 1), made);
  auto text = io::design_to_json(made, {}, {}, {});
  ASSERT_TRUE(text.ok());
  const std::string damaged = with_number(with_number(*text, "module_mm", "1e9"), "spacing_mm", "1e-9");
  ASSERT_NE(damaged, *text);
  auto file = io::parse_save_file(damaged);
  ASSERT_TRUE(file.ok()) << file.error().message;
  objects::ObjectList loaded;
  loaded.apply_design(io::rebuild_objects(std::move(file.value())).design);
  ASSERT_EQ(loaded.generators.size(), 1u);
  const std::uint32_t id = loaded.generators[0].id;
  // The loader keeps the huge value as it is, so the limits have to come in later, when the code
  // is generated.
  EXPECT_EQ(std::get<QrParams>(loaded.generators[0].source).module_mm, 1e9f);

  QrState edit;
  ASSERT_TRUE(open_for_edit(edit, loaded, id));
  apply_answer(edit, {.generate = true}, encode_text(edit.settings.text, edit.settings.ec_level), loaded);
  // The update replaces the 441 loaded objects; adding to them would give 882.
  ASSERT_EQ(loaded.objects.size(), 441u);
  float reach = 0.0f;
  std::size_t most_points = 0;
  for (const auto& o : loaded.objects) {
    EXPECT_EQ(o.generator_id, id);
    most_points = std::max(most_points, o.manual_points.size());
    for (const auto& p : o.manual_points) reach = std::max({reach, std::abs(p.x), std::abs(p.y)});
  }
  // 21 modules of 20 mm; 200 rows of 0.1 mm a module.
  EXPECT_LE(reach, 210.0f);
  // The whole code is 21 × 20 = 420 mm wide and centred, so no point lies beyond 210. The 402
  // points are 2 × 201, which fits two points a row with a row at both ends of the 200 gaps.
  EXPECT_EQ(most_points, 402u);
}

// A saved level opens in the window as the loading rules read it: the
// four levels as they are, any other number as Medium (a loader that
// clamped it would show High).
TEST(SavedCode, LevelOpensAsSaved) {
  struct Case {
    const char* saved;
    std::uint8_t shown;
  };
  // 4 is the first number past High and 255 the largest that the one-byte level can hold.
  const Case cases[] = {{"0", 0}, {"3", 3}, {"4", 1}, {"7", 1}, {"255", 1}};
  objects::ObjectList made;
  QrState state;
  open_for_new(state);
  // None of the cases uses level 2, so each replacement below really changes the text, and a level
  // left at 2 would fail.
  state.settings.ec_level = 2;
  apply_answer(state, {.generate = true}, encode_text("https://", 2), made);
  auto text = io::design_to_json(made, {}, {}, {});
  ASSERT_TRUE(text.ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    const std::string saved = with_number(*text, "ec_level", c.saved);
    ASSERT_NE(saved.find(std::string("\"ec_level\":") + c.saved), std::string::npos);
    auto file = io::parse_save_file(saved);
    ASSERT_TRUE(file.ok()) << file.error().message;
    objects::ObjectList loaded;
    loaded.apply_design(io::rebuild_objects(std::move(file.value())).design);
    ASSERT_EQ(loaded.generators.size(), 1u);
    QrState edit;
    ASSERT_TRUE(open_for_edit(edit, loaded, loaded.generators[0].id));
    EXPECT_EQ(edit.settings.ec_level, c.shown);
  }
}

}  // namespace
}  // namespace qr
