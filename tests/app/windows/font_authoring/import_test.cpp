// The glyph import: labels, choosing and loading a font, and what an import
// places on the canvas and records.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/windows/font_authoring/font_authoring.h"
#include "files/font/library.h"
#include "model/objects/object_list.h"

namespace font_authoring {
namespace {

namespace fs = std::filesystem;

// Builds one piece with a single segment of four points running up from y 0 to 3 at the given x.
// Every piece has the name "piece", so the numbered names the tests expect after an import cannot
// have come from the pieces themselves.
io::SavedObject glyph_piece(std::uint32_t id, io::Rgb colour, float x) {
  io::SavedObject o;
  o.id = id;
  o.name = "piece";
  o.thread_color = colour;
  o.segments = {{{x, 0.0f}, {x, 1.0f}, {x, 2.0f}, {x, 3.0f}}};
  return o;
}

font::Glyph letter(char32_t c, font::GlyphForm form = font::GlyphForm::Isolated,
                   std::optional<std::string> after = std::nullopt) {
  font::Glyph g;
  g.character = c;
  g.form = form;
  g.after = std::move(after);
  return g;
}

TEST(GlyphLabel, FormsAndAlternates) {
  struct Case {
    font::Glyph glyph;
    const char* label;
    const char* hover;
  };
  // The form adds a suffix and `after` adds a slash part, each independently of the other.
  // Isolated has no suffix, so a plain "a" stays bare and has no hover text, but "c/x" does say
  // "Isolated form" because there is an `after` to explain.
  const Case cases[] = {
      {letter(U'a'), "a", ""},
      {letter(U'a', font::GlyphForm::Initial), "a.ini", "Word start form"},
      {letter(U'a', font::GlyphForm::Initial, "o"), "a.ini/o", "Word start form, sewn after a letter exiting by o"},
      {letter(U'b', font::GlyphForm::Medial), "b.med", "Mid-word form"},
      {letter(U'\u00e9', font::GlyphForm::Final), "\u00e9.fin", "Word end form"},
      {letter(U'c', font::GlyphForm::Isolated, "x"), "c/x", "Isolated form, sewn after a letter exiting by x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(glyph_label(c.glyph), c.label);
    EXPECT_EQ(glyph_hover(c.glyph), c.hover) << c.label;
  }
}

// A font with a two-slot palette: glyph "a.ini" of three pieces with slots
// [1] (the second and third fall back to slot 0), the second piece a
// separate mark; glyph "z" whose slot 5 lies outside the palette; glyph
// "e" without objects; a join o → n.
font::TolvFont palette_font() {
  font::TolvFont f;
  f.name = "Probe";
  f.em_mm = 10.0f;
  // Only the second slot carries a thread source, so whether a placed object has one shows which
  // slot its colour was taken from.
  f.palette = {{"Main", {10, 20, 30}, std::nullopt}, {"Accent", {200, 100, 0}, io::ColorSource{7, "Gold", "Madeira"}}};
  font::Glyph a = letter(U'a', font::GlyphForm::Initial);
  // Ids 40 to 42 lie well away from those the design hands out, so an id that was not renumbered
  // on import would show.
  a.objects = {glyph_piece(40, {1, 1, 1}, 0.0f), glyph_piece(41, {2, 2, 2}, 1.0f), glyph_piece(42, {3, 3, 3}, 2.0f)};
  a.color_slots = {1};
  a.detached = {false, true};
  // The recorded advance is the distance between the bounds: 6.0 - 0.5 = 5.5.
  a.left_bound = 0.5f;
  a.right_bound = 6.0f;
  a.entry_class = "in";
  a.exit_class = "out";
  f.glyphs.push_back(a);
  font::Glyph z = letter(U'z');
  z.objects = {glyph_piece(1, {9, 8, 7}, 0.0f)};
  z.color_slots = {5};
  f.glyphs.push_back(z);
  f.glyphs.push_back(letter(U'e'));
  font::JoinGlyph join;
  join.from = "o";
  join.to = "n";
  // The join sets no colour slots, so both of its pieces fall back to slot 0, "Main".
  join.objects = {glyph_piece(3, {4, 4, 4}, 0.0f), glyph_piece(4, {5, 5, 5}, 1.0f)};
  f.joins.push_back(join);
  return f;
}

// Sets the font directly instead of reading a file. The path in `font_files` is there to be
// recorded by the import, and `selected_font` must index it.
ImportGlyphState loaded_state(GlyphPick pick) {
  ImportGlyphState s;
  s.font_files = {"/fonts/Probe.tolvfont"};
  s.selected_font = 0;
  s.font = palette_font();
  s.picked = pick;
  s.open = true;
  return s;
}

// The one object takes id 10, so the next ones get 11 and up. `changed` is cleared afterwards so
// that a later true value can only come from the import.
objects::ObjectList design_with_one_object() {
  objects::ObjectList design;
  design.next_id = 10;
  design.add_new_object();  // id 10
  design.changed = false;
  return design;
}

TEST(GlyphImport, PlacesNamedColouredSelectedObjectsAtTheFront) {
  struct Expected {
    const char* name;
    io::Rgb colour;
    bool sourced;
  };
  struct Case {
    const char* what;
    GlyphPick pick;
    std::vector<Expected> placed;
    std::vector<std::uint32_t> detached;
  };
  // Detached flags turn into the new ids. The glyph's flags are {false, true}, so its second piece
  // is the separate mark and gets id 11 + 1 = 12; the third piece has no flag and counts as
  // attached.
  const Case cases[] = {
      {"a word-start form with one slot for three pieces",
       {GlyphPick::Kind::Letter, 0},
       {{"a.ini glyph 1", {200, 100, 0}, true}, {"a.ini glyph 2", {10, 20, 30}, false},
        {"a.ini glyph 3", {10, 20, 30}, false}},
       {12}},
      {"a slot beyond the palette keeps the piece's colour", {GlyphPick::Kind::Letter, 1},
       {{"z glyph 1", {9, 8, 7}, false}}, {}},
      {"a join", {GlyphPick::Kind::Join, 0}, {{"join o-n glyph 1", {10, 20, 30}, false},
       {"join o-n glyph 2", {10, 20, 30}, false}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    objects::ObjectList design = design_with_one_object();
    LastImportedGlyph last;
    ASSERT_TRUE(import_picked(loaded_state(c.pick), design, last));
    // Checked with an assert because the loop below indexes `design.objects` by the expected
    // count.
    ASSERT_EQ(design.objects.size(), c.placed.size() + 1);
    std::vector<std::uint32_t> ids;
    for (std::size_t k = 0; k < c.placed.size(); ++k) {
      const objects::DesignObject& o = design.objects[k];
      EXPECT_EQ(o.name, c.placed[k].name);
      // New ids follow the design's own counter in piece order, whatever ids the glyph's pieces
      // had.
      EXPECT_EQ(o.id, 11 + k);
      EXPECT_EQ(o.thread_color.r, c.placed[k].colour.r) << o.name;
      EXPECT_EQ(o.thread_color.g, c.placed[k].colour.g) << o.name;
      EXPECT_EQ(o.thread_color_source.has_value(), c.placed[k].sourced) << o.name;
      ids.push_back(o.id);
    }
    // The object that was there before ends up last, behind all the new ones.
    EXPECT_EQ(design.objects.back().id, 10u);
    EXPECT_EQ(design.selected, ids);
    EXPECT_TRUE(design.changed);
    EXPECT_EQ(last.object_ids, ids);
    EXPECT_EQ(last.detached_ids, c.detached);
    EXPECT_EQ(last.font_path, fs::path("/fonts/Probe.tolvfont"));
  }
}

TEST(GlyphImport, RecordsTheGlyphOrJoin) {
  objects::ObjectList design = design_with_one_object();
  LastImportedGlyph last;
  ASSERT_TRUE(import_picked(loaded_state({GlyphPick::Kind::Letter, 0}), design, last));
  EXPECT_EQ(last.character, U'a');
  EXPECT_EQ(last.form, font::GlyphForm::Initial);
  EXPECT_FLOAT_EQ(last.advance, 5.5f);
  EXPECT_EQ(last.entry_class, "in");
  EXPECT_EQ(last.exit_class, "out");
  EXPECT_FALSE(last.join.has_value());

  // The same `last` is used again, so the join has to clear what the letter left in it: character,
  // form, classes, advance and the detached id 12.
  ASSERT_TRUE(import_picked(loaded_state({GlyphPick::Kind::Join, 0}), design, last));
  EXPECT_EQ(last.join, (std::pair<std::string, std::string>{"o", "n"}));
  EXPECT_FALSE(last.character.has_value());
  EXPECT_FALSE(last.entry_class.has_value());
  EXPECT_EQ(last.advance, 0.0f);
  EXPECT_EQ(last.form, font::GlyphForm::Isolated);
  EXPECT_TRUE(last.detached_ids.empty());
}

TEST(GlyphImport, AnEmptyGlyphEmptiesTheSelection) {
  objects::ObjectList design = design_with_one_object();
  LastImportedGlyph last;
  // A stale id, to show that the record is replaced even when the glyph places nothing.
  last.object_ids = {99};
  // Glyph 2 is the "e" without objects. Importing it still counts as done: the call returns true,
  // marks the design changed and drops the selection.
  ASSERT_TRUE(import_picked(loaded_state({GlyphPick::Kind::Letter, 2}), design, last));
  EXPECT_EQ(design.objects.size(), 1u);
  EXPECT_TRUE(design.selected.empty());
  EXPECT_TRUE(design.changed);
  EXPECT_TRUE(last.object_ids.empty());
  EXPECT_EQ(last.character, U'e');
}

TEST(GlyphImport, NothingValidPickedChangesNothing) {
  struct Case {
    const char* what;
    std::optional<GlyphPick> pick;
    bool loaded;
  };
  // The font has three glyphs (0 to 2) and one join (0), so indices 3 and 1 are the first ones out
  // of range.
  const Case cases[] = {
      {"no pick", std::nullopt, true},
      {"a glyph index past the list", GlyphPick{GlyphPick::Kind::Letter, 3}, true},
      {"a join index past the list", GlyphPick{GlyphPick::Kind::Join, 1}, true},
      {"no font loaded", GlyphPick{GlyphPick::Kind::Letter, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The empty pick only fills the parameter; the next line replaces it with the case's own.
    ImportGlyphState s = loaded_state({});
    s.picked = c.pick;
    if (!c.loaded) s.font.reset();
    objects::ObjectList design = design_with_one_object();
    const objects::ObjectList before = design;
    LastImportedGlyph last;
    last.object_ids = {99};
    EXPECT_FALSE(import_picked(s, design, last));
    EXPECT_EQ(design, before);
    // A refused import leaves the earlier record in place too, unlike that of the empty glyph,
    // which clears it.
    EXPECT_EQ(last.object_ids, std::vector<std::uint32_t>{99});
  }
}

// References between pieces must follow the renumbering. Guide 40 becomes object 11, so the fill's
// `guide_id` becomes 11 and its cut guides {40, 10} become {11}. Id 10 goes although the design
// has such an object, because it is no piece of the glyph.
TEST(GlyphImport, ImportedFillsKeepOnlyGuidesOfTheirOwnGlyph) {
  ImportGlyphState s = loaded_state({GlyphPick::Kind::Letter, 0});
  font::Glyph& g = s.font->glyphs[0];
  g.objects[0].stitch_style = io::GuideStyle{};
  io::FillStyle fill;
  fill.guide_id = 40;             // the glyph's own guide
  fill.cut_guide_ids = {40, 10};  // 10 is an object of the design, not of the glyph
  g.objects[1].stitch_style = fill;
  objects::ObjectList design = design_with_one_object();
  LastImportedGlyph last;
  ASSERT_TRUE(import_picked(s, design, last));
  // The fill was the glyph's second piece, so it sits at index 1. `get_if` gives null for another
  // style, hence the assert before the pointer is used.
  const auto* placed = design.objects[1].stitch_style.get_if<objects::StitchStyle::Fill>();
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->guide_id, design.objects[0].id);
  EXPECT_EQ(placed->cut_guide_ids, std::vector<std::uint32_t>{design.objects[0].id});
}

TEST(GlyphImportDialog, ChoosingAndLoadingFonts) {
  // The process id keeps test runs going on at the same time out of each other's folder, and
  // `remove_all` clears what an earlier run may have left.
  const fs::path dir = fs::temp_directory_path() / ("tolvane-import-glyph-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  ASSERT_TRUE(font::save_user_font(palette_font(), dir / "Probe.tolvfont").ok());
  // JSON cut off after a key, so parsing fails. The temporary stream closes at the end of the
  // statement, which puts the text on disk before the load below.
  std::ofstream(dir / "Broken.tolvfont") << "{\"name\":";

  ImportGlyphState s;
  s.error = "from before";
  // The list order matters below: index 0 is the broken file and index 1 the good one.
  open_import_glyph(s, {dir / "Broken.tolvfont", dir / "Probe.tolvfont"});
  EXPECT_TRUE(s.open);
  EXPECT_FALSE(s.error.has_value());

  choose_font(s, 0);
  // Choosing and loading are separate steps: `choose_font` only selects, and the file is read
  // here.
  load_chosen_font(s);
  EXPECT_FALSE(s.font.has_value());
  ASSERT_TRUE(s.error.has_value());
  // The message has to tell the user where in the file reading stopped.
  EXPECT_NE(s.error->find("line 1"), std::string::npos) << *s.error;

  // The error stays until another file loads.
  choose_font(s, 1);
  EXPECT_TRUE(s.error.has_value());
  load_chosen_font(s);
  ASSERT_TRUE(s.font.has_value());
  EXPECT_EQ(s.font->name, "Probe");
  EXPECT_FALSE(s.error.has_value());

  s.picked = GlyphPick{GlyphPick::Kind::Letter, 1};
  choose_font(s, 1);  // the chosen one again: nothing forgotten
  EXPECT_TRUE(s.font.has_value());
  EXPECT_TRUE(s.picked.has_value());
  // Choosing a different file drops both the font and the pick, since a pick is an index into the
  // font that was loaded.
  choose_font(s, 0);
  EXPECT_FALSE(s.font.has_value());
  EXPECT_FALSE(s.picked.has_value());

  // A file that reads on a later try loads then.
  ASSERT_TRUE(font::save_user_font(palette_font(), dir / "Broken.tolvfont").ok());
  // Index 0 is still chosen, so loading again without a new choice must read the file afresh
  // rather than remember the earlier failure.
  load_chosen_font(s);
  EXPECT_TRUE(s.font.has_value());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace font_authoring
