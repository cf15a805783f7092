// "Add to font": opening on the selection, the record and font "Done"
// writes, the colour slots, the refusals that write nothing, and the glyph
// canvas's guides and hit test.

#include "app/windows/font_authoring/add_to_font.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/font_library/library.h"
#include "files/font/library.h"
#include "files/io/codec.h"
#include "model/objects/object_list.h"

namespace font_authoring {
namespace {

namespace fs = std::filesystem;

// kBlue has the same channels as the palette entry "Blue" in
// RowsFollowTheTargetAndColourFontStartsFromThem; that equality is what makes the entry count as
// reused, so the two values have to change together.
constexpr objects::Rgb kRed{200, 0, 0};
constexpr objects::Rgb kBlue{0, 0, 200};

// A straight vertical stroke from (x, y0) to (x, y1), control points on it.
objects::DesignObject stroke_piece(std::uint32_t id, float x, float y0, float y1, objects::Rgb colour = kRed) {
  objects::DesignObject o;
  o.id = id;
  o.name = "piece " + std::to_string(id);
  o.thread_color = colour;
  objects::Subpath sp;
  // Control points at one and two thirds keep the bounding box equal to the end points: from 0 to
  // 9 they sit at 3 and 6. With y1 below y0 the step is negative and the stroke runs the other
  // way.
  const float dy = (y1 - y0) / 3.0f;
  sp.segments.push_back({{x, y0}, {x, y0 + dy}, {x, y0 + 2 * dy}, {x, y1}});
  o.subpaths.push_back(sp);
  return o;
}

// The ids in `selected` are not checked against `objects`, which lets a test select an id that has
// no object. next_id stays above the ids used in these tests.
objects::ObjectList design_of(std::vector<objects::DesignObject> objects, std::vector<std::uint32_t> selected) {
  objects::ObjectList d;
  d.objects = std::move(objects);
  d.selected = std::move(selected);
  d.next_id = 100;
  return d;
}

// Fresh per-test folders: a bundled one (with one sub-folder of fonts) and
// the user's fonts folder.
struct FontDirs {
  // Owns the folder tree: the destructor removes `root`, so an instance must outlive every read of
  // the files and must not be copied, or the first copy destroyed would take the folders from the
  // other.
  fs::path root;
  FontFolders folders;
  explicit FontDirs(const std::string& name) {
    // The process id keeps test processes running at the same time apart. Within one process the
    // name is reused from case to case, which works because each instance is destroyed before the
    // next is made.
    root = fs::temp_directory_path() / ("tolvane-add-to-font-" + name + "-" + std::to_string(::getpid()));
    // Clears what an interrupted run under the same process id may have left, since stray fonts
    // would change the results of the name checks.
    fs::remove_all(root);
    folders = {root / "bundled", root / "user"};
    fs::create_directories(folders.bundled / "set");
    fs::create_directories(folders.user);
  }
  ~FontDirs() { fs::remove_all(root); }
};

// Reads in binary mode so that comparisons are byte for byte. A file that cannot be opened gives
// an empty string, not a failure.
std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every file under `dir` with its bytes.
std::vector<std::pair<std::string, std::string>> snapshot(const fs::path& dir) {
  // Only regular files are recorded, with full path and content; a folder that is added or removed
  // without files does not show up in the comparison.
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out.emplace_back(e.path().string(), file_text(e.path()));
  // Directory iteration has no defined order, so the list is sorted; otherwise two snapshots of
  // the same tree could compare unequal.
  std::sort(out.begin(), out.end());
  return out;
}

// Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function that
// returns one. After a failure the caller gets an empty font, so checks that index into glyphs
// need a size assertion first.
font::TolvFont loaded(const fs::path& p) {
  auto f = font::load_font_file(p.string());
  EXPECT_TRUE(f.ok()) << (f.ok() ? "" : f.error().message);
  return f.ok() ? f.value() : font::TolvFont{};
}

// A dialog opened on strokes at x = 2 (0..10 mm) and x = 9 (1..5 mm),
// character "a", going into a new font "Probe".
AddToFontState letter_state(std::vector<objects::Rgb> colours = {kRed, kRed}) {
  std::vector<objects::DesignObject> objects;
  std::vector<std::uint32_t> ids;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // Piece i stands at x = 2 + 7i and runs from y = i to 10 - 5i. A third colour therefore gives
    // a stroke at x = 16 running downwards from 2 to 0.
    objects.push_back(stroke_piece(static_cast<std::uint32_t>(i + 1), 2.0f + 7.0f * static_cast<float>(i),
                                   static_cast<float>(i), 10.0f - 5.0f * static_cast<float>(i), colours[i]));
    ids.push_back(static_cast<std::uint32_t>(i + 1));
  }
  AddToFontState s;
  // With no font files listed the target is a new font. The guides come from the pieces' box: for
  // two strokes left 2, right 9 and baseline 0, an advance of 7. A single colour leaves both
  // guides at x = 2, so such a state needs its right guide moved before it can be saved.
  EXPECT_TRUE(open_add_to_font(s, design_of(objects, ids), {}, {}));
  // Set after the opening, which empties the character.
  s.character = "a";
  s.new_font_name = "Probe";
  // Opening leaves the slot rows unbuilt, so they are built here, with the empty palette of a new
  // font.
  rebuild_slot_rows(s, {});
  return s;
}

// Each case opens the dialog on one selection and compares the pieces taken, their box and the
// values derived from it.
TEST(AddToFontOpening, PiecesInListOrderBoundsGuidesAndEmSize) {
  struct Case {
    const char* what;
    std::vector<objects::DesignObject> objects;
    std::vector<std::uint32_t> selected;
    std::vector<std::uint32_t> piece_ids;
    // In the order least x, least y, greatest x, greatest y. Left guide, baseline and right guide
    // start at the first, second and third of them.
    std::array<float, 4> bounds;
    // The height of the box, but at least 1: strokes reaching from 0 to 30 give 30, while a piece
    // 0.4 tall and one without points both give 1.
    float em;
  };
  objects::DesignObject curved = stroke_piece(7, 0.0f, 0.0f, 4.0f);
  // The curve itself reaches only x = -1.33 (4/9 of -3), so the expected left bound of -3 shows
  // that the box is taken over the control points and not over the drawn curve.
  curved.subpaths[0].segments[0].p1 = {-3.0f, 1.0f};  // a control point outside the curve
  objects::DesignObject manual;
  manual.id = 8;
  // This piece has no subpaths, so its box can come from the stitch points alone: y from -2 to 3
  // gives an em of 5 and a baseline at -2.
  manual.manual_points = {{1.0f, -2.0f, false}, {5.0f, 3.0f, false}};
  objects::DesignObject empty;
  empty.id = 9;
  const Case cases[] = {
      {"selection order does not matter",
       {stroke_piece(10, 0, 0, 1), stroke_piece(11, 1, 0, 1), stroke_piece(12, 2, 0, 1), stroke_piece(13, 3, 0, 1),
        stroke_piece(14, 4, 0, 1), stroke_piece(15, 5, 0, 30)},
       {15, 11, 13},
       {11, 13, 15},
       {1, 0, 5, 30},
       30.0f},
      {"control points widen the box", {curved}, {7}, {7}, {-3, 0, 0, 4}, 4.0f},
      {"manual stitch points count", {manual}, {8}, {8}, {1, -2, 5, 3}, 5.0f},
      {"no points at all", {empty}, {9}, {9}, {0, 0, 0, 0}, 1.0f},
      {"a thin piece", {stroke_piece(3, 0, 0, 0.4f)}, {3}, {3}, {0, 0, 0, 0.4f}, 1.0f},
      {"an id without object is skipped", {stroke_piece(3, 0, 0, 2)}, {77, 3}, {3}, {0, 0, 0, 2}, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AddToFontState s;
    // Values left from an earlier use of the dialog, set before opening to tell the fields that
    // are emptied from the one that is kept.
    s.character = "q";
    s.after = "o";
    s.entry_class = "in";
    ASSERT_TRUE(open_add_to_font(s, design_of(c.objects, c.selected), {}, {}));
    std::vector<std::uint32_t> ids;
    for (const auto& p : s.pieces) ids.push_back(p.id);
    EXPECT_EQ(ids, c.piece_ids);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(s.bounds[k], c.bounds[k]) << k;
    EXPECT_FLOAT_EQ(s.left_bound, c.bounds[0]);
    EXPECT_FLOAT_EQ(s.right_bound, c.bounds[2]);
    EXPECT_FLOAT_EQ(s.baseline_y, c.bounds[1]);
    EXPECT_FLOAT_EQ(s.em_mm, c.em);
    EXPECT_TRUE(s.open);
    EXPECT_EQ(s.zoom, 0.0f);
    // One mark per piece taken, all unset; the length follows the pieces found, not the ids
    // selected.
    EXPECT_EQ(s.detached, std::vector<bool>(ids.size(), false));
    // An unset value means that the rows have yet to be built for this target.
    EXPECT_FALSE(s.slots_built_for.has_value());
    // The character and alternate start empty; the classes stay.
    EXPECT_EQ(s.character, "");
    EXPECT_EQ(s.after, "");
    EXPECT_EQ(s.entry_class, "in");
    EXPECT_EQ(s.target, FontTarget::new_font());
  }
}

TEST(AddToFontOpening, NothingSelectedOpensNothing) {
  AddToFontState s;
  EXPECT_FALSE(open_add_to_font(s, design_of({stroke_piece(1, 0, 0, 1)}, {}), {}, {"/f/A.tolvfont"}));
  // A selection whose ids match no object counts as empty.
  EXPECT_FALSE(open_add_to_font(s, design_of({stroke_piece(1, 0, 0, 1)}, {5}), {}, {"/f/A.tolvfont"}));
  EXPECT_FALSE(s.open);
  // A refused opening does not take over the list of fonts either.
  EXPECT_TRUE(s.font_files.empty());
}

// The test creates none of these fonts, so the match rests on the path text, with a trailing
// separator and back slashes evened out. When the last path is not in the list, the first font is
// chosen, and with an empty list a new font.
TEST(AddToFontOpening, PreselectsTheLastFontWrittenOrTheFirst) {
  const std::vector<fs::path> files = {"/lib/set/A.tolvfont", "/home/u/fonts/B.tolvfont"};
  struct Case {
    const char* what;
    std::vector<fs::path> files;
    std::optional<fs::path> last;
    FontTarget expected;
  };
  const Case cases[] = {
      {"no fonts", {}, fs::path("/home/u/fonts/B.tolvfont"), FontTarget::new_font()},
      {"nothing written yet", files, std::nullopt, FontTarget::existing(0)},
      {"the last font written", files, fs::path("/home/u/fonts/B.tolvfont"), FontTarget::existing(1)},
      {"written with a trailing separator", files, fs::path("/home/u/fonts/B.tolvfont/"), FontTarget::existing(1)},
      {"written with back slashes", files, fs::path("\\home\\u\\fonts\\B.tolvfont"), FontTarget::existing(1)},
      {"no longer listed", files, fs::path("/home/u/fonts/C.tolvfont"), FontTarget::existing(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AddToFontState s;
    // Has to be set before opening, which reads it to choose the target.
    s.last_font_path = c.last;
    ASSERT_TRUE(open_add_to_font(s, design_of({stroke_piece(1, 0, 0, 1)}, {1}), {}, c.files));
    EXPECT_EQ(s.target, c.expected);
  }
}

// The last import fills the fields only if its objects and the selection are the same set; order
// is ignored, while one id more or fewer gives an ordinary opening.
TEST(AddToFontOpening, PrefillsFromTheLastImportOnExactlyItsObjects) {
  const std::vector<fs::path> files = {"/f/A.tolvfont", "/f/B.tolvfont"};
  LastImportedGlyph letter;
  letter.object_ids = {1, 2};
  letter.detached_ids = {2};
  letter.font_path = fs::path("/f/B.tolvfont");
  letter.entry_class = "in";
  letter.after = "o";
  letter.character = U'\u00e9';
  // Comes back as the right guide, with the left guide and the baseline at 0.
  letter.advance = 6.5f;
  letter.form = font::GlyphForm::Final;
  LastImportedGlyph join;
  join.object_ids = {2, 1};
  join.join = std::pair<std::string, std::string>{"o", "n"};
  struct Case {
    const char* what;
    LastImportedGlyph last;
    std::vector<std::uint32_t> selected;
    bool prefilled;
  };
  const Case cases[] = {
      {"the same objects in another order", letter, {2, 1}, true},
      {"one object more", letter, {1, 2, 3}, false},
      {"one object fewer", letter, {1}, false},
      {"a join", join, {1, 2}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AddToFontState s;
    // Tells the two outcomes apart: an ordinary opening keeps the class, while a prefilled one
    // overwrites it even with nothing, as neither import above has an exit class.
    s.exit_class = "kept";
    const auto design =
        design_of({stroke_piece(1, 1, 0, 4), stroke_piece(2, 3, 0, 6), stroke_piece(3, 5, 0, 1)}, c.selected);
    ASSERT_TRUE(open_add_to_font(s, design, c.last, files));
    if (!c.prefilled) {
      EXPECT_EQ(s.character, "");
      EXPECT_EQ(s.target, FontTarget::existing(0));
      EXPECT_FALSE(s.is_join);
      EXPECT_EQ(s.exit_class, "kept");
      continue;
    }
    // The box of pieces 1 and 2 starts at x = 1, so a left guide at 0 can only come from the
    // prefill.
    EXPECT_EQ(s.left_bound, 0.0f);
    EXPECT_EQ(s.baseline_y, 0.0f);
    EXPECT_FLOAT_EQ(s.right_bound, c.last.advance);
    EXPECT_EQ(s.is_join, c.last.join.has_value());
    if (c.last.join) {
      EXPECT_EQ(s.join_from, "o");
      EXPECT_EQ(s.join_to, "n");
      EXPECT_EQ(s.exit_class, "");
    } else {
      EXPECT_EQ(s.character, "\u00e9");
      EXPECT_EQ(s.form, font::GlyphForm::Final);
      EXPECT_EQ(s.entry_class, "in");
      EXPECT_EQ(s.exit_class, "");
      EXPECT_EQ(s.after, "o");
      // Imported ids become marks by piece position: detached id 2 is the second of the pieces 1
      // and 2.
      EXPECT_EQ(s.detached, (std::vector<bool>{false, true}));
      EXPECT_EQ(s.target, FontTarget::existing(1));
    }
  }
}

TEST(AddToFontFields, CharacterKeepsItsFirstCharacter) {
  // A character is a whole code point, not a byte: é takes two bytes in UTF-8 and the emoji four,
  // and both are kept whole. A space is kept, and a byte that is not valid UTF-8 turns into the
  // replacement character.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},   {"a", "a"},         {"ab", "a"}, {"ba", "b"}, {"\u00e9x", "\u00e9"}, {"\U0001F600z", "\U0001F600"},
      {" ", " "}, {"\xff", "\uFFFD"},
  };
  for (const auto& [typed, kept] : cases) EXPECT_EQ(first_character(typed), kept) << typed;
}

TEST(AddToFontFields, DoneNeedsACharacterAndAdvanceOrBothJoinClasses) {
  struct Case {
    const char* what;
    // Changes a state in which Done is already enabled, so a disabled result comes from this
    // change alone.
    std::function<void(AddToFontState&)> setup;
    bool enabled;
  };
  // Join classes are trimmed before they are tested, so blanks count as empty there, whereas a
  // blank is a full character for a letter. The advance, right guide minus left, must be above
  // zero: it starts at 9 - 2 = 7. A join needs only its two classes.
  const Case cases[] = {
      {"a letter with its guides apart", [](AddToFontState&) {}, true},
      {"no character", [](AddToFontState& s) { s.character.clear(); }, false},
      {"a space is a letter", [](AddToFontState& s) { s.character = " "; }, true},
      {"equal guides", [](AddToFontState& s) { s.right_bound = s.left_bound; }, false},
      {"right guide left of the left one", [](AddToFontState& s) { s.right_bound = s.left_bound - 1; }, false},
      {"a join with both classes", [](AddToFontState& s) { s.is_join = true, s.join_from = "a", s.join_to = "b"; },
       true},
      {"a join of spaces", [](AddToFontState& s) { s.is_join = true, s.join_from = "  ", s.join_to = " b"; }, false},
      {"a join without character needs none",
       [](AddToFontState& s) { s.is_join = true, s.character.clear(), s.join_from = "a", s.join_to = "b"; }, true},
  };
  for (const Case& c : cases) {
    AddToFontState s = letter_state();
    c.setup(s);
    EXPECT_EQ(done_enabled(s), c.enabled) << c.what;
  }
}

// The record "Done" builds, before it meets a font.
TEST(AddToFontRecord, PlainLettersJoiningLettersAndJoins) {
  // One state is carried through all three records, each step adding to the fields set before it,
  // so the order of the blocks matters. std::get throws if the record is of the other kind, which
  // fails the test.
  AddToFontState s = letter_state();
  s.pieces[0].start_point = objects::Vec2{2.0f, 1.0f};
  s.pieces[0].end_point = objects::Vec2{2.0f, 9.0f};
  s.form = font::GlyphForm::Medial;
  s.after = "x";
  s.detached = {false, true};

  // Without classes: a plain letter whatever the other fields hold.
  auto plain = std::get<font::Glyph>(build_record(s));
  EXPECT_EQ(plain.form, font::GlyphForm::Isolated);
  EXPECT_FALSE(plain.after.has_value());
  EXPECT_TRUE(plain.detached.empty());
  EXPECT_FALSE(plain.objects[0].start_point.has_value());
  EXPECT_FALSE(plain.objects[0].end_point.has_value());

  // An exit class makes it joining: form, alternate, marks and end points kept.
  s.exit_class = " o ";
  auto joining = std::get<font::Glyph>(build_record(s));
  EXPECT_EQ(joining.exit_class, "o");
  EXPECT_FALSE(joining.entry_class.has_value());
  EXPECT_EQ(joining.form, font::GlyphForm::Medial);
  EXPECT_EQ(joining.after, "x");
  EXPECT_EQ(joining.detached, (std::vector<bool>{false, true}));
  ASSERT_TRUE(joining.objects[0].start_point.has_value());
  // With no mark set the record holds an empty list instead of one false per piece.
  s.detached = {false, false};
  EXPECT_TRUE(std::get<font::Glyph>(build_record(s)).detached.empty());

  // The exit class is still set here; is_join alone decides that a join is built.
  s.is_join = true;
  s.join_from = " a ";
  s.join_to = " b ";
  auto join = std::get<font::JoinGlyph>(build_record(s));
  EXPECT_EQ(join.from, "a");
  EXPECT_EQ(join.to, "b");
  // The guides still stand 7 apart, yet the join's advance is 0: it is not taken from them.
  EXPECT_EQ(join.advance, 0.0f);
  EXPECT_TRUE(join.objects[0].end_point.has_value());
}

// A font "Two" with the palette [A, B] (B from a thread chart) and an
// identity of its own: glyph "x" of two pieces on slots [0, 1], glyph "y"
// of one piece without slots.
constexpr font::Uuid kTwoId{{0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0x4d, 0xef, 0x80, 1, 2, 3, 4, 5, 6, 7}};
// Saving tests rely on the order here: x is glyph 0, y is glyph 1 and a newly added letter becomes
// glyph 2.
font::TolvFont two_slot_font() {
  font::TolvFont f;
  f.name = "Two";
  f.em_mm = 10.0f;
  f.id = kTwoId;
  f.palette = {{"A", {1, 1, 1}, std::nullopt}, {"B", {2, 2, 2}, io::ColorSource{3, "Gold", "Chart"}}};
  font::Glyph two;
  two.character = U'x';
  two.right_bound = 1.0f;
  two.objects.resize(2);
  // Slot numbers index the palette, so a change in the palette's order has to be matched in every
  // glyph.
  two.color_slots = {0, 1};
  font::Glyph one;
  one.character = U'y';
  one.right_bound = 1.0f;
  one.objects.resize(1);
  f.glyphs = {two, one};
  return f;
}

// "Done" through to the written file.
TEST(AddToFontDone, WritesTheFont) {
  struct Case {
    const char* what;
    // Prepares the state, and files if needed, for the final save, which the loop below makes
    // itself.
    std::function<void(AddToFontState&, const FontFolders&)> setup;
    const char* written;
    std::function<void(const font::TolvFont&, const AddToFontState&)> check;
  };
  const Case cases[] = {
      {"guides at 2.0, 9.5 and -1.0 move the pieces to the origin",
       [](AddToFontState& s, const FontFolders&) { s.left_bound = 2.0f, s.right_bound = 9.5f, s.baseline_y = -1.0f; },
       "Probe.tolvfont",
       [](const font::TolvFont& f, const AddToFontState&) {
         ASSERT_EQ(f.glyphs.size(), 1u);
         const font::Glyph& g = f.glyphs[0];
         EXPECT_EQ(g.left_bound, 0.0f);
         // 9.5 - 2.0: the stored bounds are relative to the left guide, which becomes 0.
         EXPECT_EQ(g.right_bound, 7.5f);
         EXPECT_EQ(g.baseline_y, 0.0f);
         // The first stroke ran from (2, 0) to (2, 10): now (0, 1) to (0, 11).
         EXPECT_FLOAT_EQ(g.objects[0].segments[0].p0.x, 0.0f);
         // Subtracting the baseline of -1 lifts the stroke's start from y = 0 to 1; the second
         // stroke's x is 9 - 2 = 7.
         EXPECT_FLOAT_EQ(g.objects[0].segments[0].p0.y, 1.0f);
         EXPECT_FLOAT_EQ(g.objects[0].segments[0].p3.y, 11.0f);
         EXPECT_FLOAT_EQ(g.objects[1].segments[0].p0.x, 7.0f);
       }},
      {"a saved twice as Isolated leaves one glyph; a as Initial lives beside it",
       [](AddToFontState& s, const FontFolders& folders) {
         // Without a class the letter would be plain and stored as Isolated whatever its form, so
         // the later Initial save would replace the glyph instead of standing beside it.
         s.exit_class = "o";
         ASSERT_TRUE(save_add_to_font(s, folders));
         // A successful save closes the dialog, so it is marked open again by hand.
         s.open = true;
         // Aims at the font just written; as a new font, a second "Probe" would be refused because
         // the name is taken.
         s.target = FontTarget::existing(0);
         s.font_files = {*s.last_font_path};
         // Moves the right guide from 9 to 10, so the glyph of the second save (advance 8) can be
         // told from that of the first (7).
         s.right_bound += 1.0f;
         ASSERT_TRUE(save_add_to_font(s, folders));
         s.open = true;
         s.form = font::GlyphForm::Initial;
       },
       "Probe.tolvfont",
       [](const font::TolvFont& f, const AddToFontState& s) {
         ASSERT_EQ(f.glyphs.size(), 2u);
         EXPECT_EQ(f.glyphs[0].form, font::GlyphForm::Isolated);
         EXPECT_FLOAT_EQ(f.glyphs[0].right_bound, s.right_bound - s.left_bound);
         EXPECT_EQ(f.glyphs[1].form, font::GlyphForm::Initial);
         EXPECT_EQ(f.glyphs[1].character, U'a');
       }},
      {"em 0.05 is written 0.1 with a fresh identity",
       [](AddToFontState& s, const FontFolders&) {
         // A letter half a millimetre tall, within ten ems of 0.1 mm.
         s = AddToFontState{};
         ASSERT_TRUE(open_add_to_font(s, design_of({stroke_piece(1, 0.0f, 0.0f, 0.5f)}, {1}), {}, {}));
         // The lone vertical stroke leaves both guides at 0 and the em at its minimum of 1, so the
         // advance and the too small em are set by hand.
         s.character = "a", s.new_font_name = "Probe", s.right_bound = 0.5f, s.em_mm = 0.05f;
       },
       "Probe.tolvfont",
       [](const font::TolvFont& f, const AddToFontState&) {
         EXPECT_EQ(f.em_mm, 0.1f);
         EXPECT_EQ(f.version, 2u);
         ASSERT_TRUE(f.id.has_value());
         // The upper half of byte 6 holds a UUID's version; 4 marks a randomly generated one.
         EXPECT_EQ(f.id->bytes[6] >> 4, 4);
         EXPECT_EQ(f.name, "Probe");
       }},
      {"red, blue, red in a new colour font",
       [](AddToFontState& s, const FontFolders&) {
         s = letter_state({kRed, kBlue, kRed});
         // Two different colours in a new font switch the colour font on without the user's doing.
         EXPECT_TRUE(s.colour_font);
       },
       "Probe.tolvfont",
       [](const font::TolvFont& f, const AddToFontState&) {
         ASSERT_EQ(f.palette.size(), 2u);
         EXPECT_EQ(f.palette[0].name, "Colour 1");
         EXPECT_EQ(f.palette[0].color, (io::Rgb{200, 0, 0}));
         EXPECT_EQ(f.palette[1].name, "Colour 2");
         EXPECT_EQ(f.palette[1].color, (io::Rgb{0, 0, 200}));
         // One slot per piece in piece order; both red pieces share slot 0, so three pieces need
         // only two palette entries.
         EXPECT_EQ(f.glyphs[0].color_slots, (std::vector<std::uint16_t>{0, 1, 0}));
       }},
      {"a font [A, B] with B moved up renumbers its glyphs' slots",
       [](AddToFontState& s, const FontFolders& folders) {
         const font::TolvFont f = two_slot_font();
         ASSERT_TRUE(font::save_user_font(f, folders.user / "Two.tolvfont").ok());
         s = letter_state({kBlue});
         // One stroke has no width, so both guides start at x = 2 and Done would be refused
         // without this advance.
         s.right_bound = s.left_bound + 5.0f;
         s.font_files = {folders.user / "Two.tolvfont"};
         s.target = FontTarget::existing(0);
         // letter_state built the rows for a new font. They are built again once the target is
         // set, so that they start with the font's own palette.
         rebuild_slot_rows(s, f.palette);
         EXPECT_TRUE(s.colour_font);
         EXPECT_TRUE(s.font_has_palette);
         ASSERT_EQ(s.slot_rows.size(), 3u);  // A, B and the new blue
         move_slot_row(s, 1, 0);             // B up
         // The blue piece is linked to row 2, and swapping rows 0 and 1 leaves that link alone.
         EXPECT_EQ(s.slot_map, (std::vector<SlotLink>{{kBlue, 2}}));
       },
       "Two.tolvfont",
       [](const font::TolvFont& f, const AddToFontState&) {
         ASSERT_EQ(f.palette.size(), 3u);
         EXPECT_EQ(f.palette[0].name, "B");
         EXPECT_EQ(f.palette[0].source, (io::ColorSource{3, "Gold", "Chart"}));
         EXPECT_EQ(f.palette[1].name, "A");
         EXPECT_EQ(f.palette[2].color, (io::Rgb{0, 0, 200}));
         ASSERT_EQ(f.glyphs.size(), 3u);
         // The slots were {0, 1}. A is now entry 1 and B entry 0, so {1, 0} keeps each piece in
         // its old colour.
         EXPECT_EQ(f.glyphs[0].color_slots, (std::vector<std::uint16_t>{1, 0}));
         // A glyph without slots is shown in the first entry, which was A. With A now second, the
         // slot has to be written out or the glyph would change to B's colour.
         EXPECT_EQ(f.glyphs[1].color_slots, (std::vector<std::uint16_t>{1}));
         EXPECT_EQ(f.glyphs[2].color_slots, (std::vector<std::uint16_t>{2}));
         EXPECT_EQ(f.id, kTwoId);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FontDirs dirs("done");
    AddToFontState s = letter_state();
    // An ASSERT failing inside a setup or check function leaves only that function; the loop
    // carries on with the case.
    c.setup(s, dirs.folders);
    ASSERT_TRUE(save_add_to_font(s, dirs.folders)) << s.error.value_or("");
    EXPECT_FALSE(s.open);
    EXPECT_FALSE(s.error.has_value());
    EXPECT_EQ(s.last_font_path, dirs.folders.user / c.written);
    // Reads the font back from disk, so the checks cover what was written and not just the state
    // in memory.
    c.check(loaded(dirs.folders.user / c.written), s);
  }
}

// Saving to a font in the bundled folder leaves that file alone and puts the extended font under
// the same file name in the user folder.
TEST(AddToFontDone, ABundledFontIsWrittenToTheUserFolder) {
  FontDirs dirs("bundled");
  font::TolvFont f;
  f.name = "Script";
  f.em_mm = 10.0f;
  const fs::path bundled = dirs.folders.bundled / "set" / "Script.tolvfont";
  ASSERT_TRUE(font::save_user_font(f, bundled).ok());
  const std::string before = file_text(bundled);

  AddToFontState s = letter_state();
  s.font_files = {bundled};
  s.target = FontTarget::existing(0);
  ASSERT_TRUE(save_add_to_font(s, dirs.folders)) << s.error.value_or("");
  EXPECT_EQ(file_text(bundled), before);
  const fs::path copy = dirs.folders.user / "Script.tolvfont";
  EXPECT_EQ(s.last_font_path, copy);
  // The bundled font had no glyphs, so the one found is the letter just added.
  EXPECT_EQ(loaded(copy).glyphs.size(), 1u);

  // The next opening finds the user copy where the listing puts it.
  ASSERT_TRUE(open_add_to_font(s, design_of({stroke_piece(1, 0, 0, 1)}, {1}), {},
                               font::list_font_files_in(dirs.folders.bundled, dirs.folders.user)));
  ASSERT_EQ(s.target.kind, FontTarget::Kind::Existing);
  // last_font_path now names the user copy, so that copy is preselected. The kind is asserted
  // first because the index has a meaning only for an existing font.
  EXPECT_EQ(s.font_files[s.target.index], copy);
}

// Refusals leave every file as it was and keep the dialog open with the
// reason.
TEST(AddToFontDone, RefusedNamesAndFailedWritesWriteNothing) {
  struct Case {
    const char* what;
    std::string name;
    std::function<void(const FontFolders&)> setup;
  };
  // Writes a real "Probe" through the same save, so the case that follows meets a name already
  // taken in the user folder.
  const auto existing_probe = [](const FontFolders& folders) {
    AddToFontState first = letter_state();
    ASSERT_TRUE(save_add_to_font(first, folders));
  };
  const auto bundled_probe = [](const FontFolders& folders) {
    font::TolvFont f;
    // The name inside differs from "Probe" on purpose: the refusal must come from the file's stem
    // PROBE, compared without regard to case.
    f.name = "Other";
    f.em_mm = 5.0f;
    ASSERT_TRUE(font::save_user_font(f, folders.bundled / "set" / "PROBE.tolvfont").ok());
  };
  // A regular file stands where the folder should be, so no font can be created below that path.
  const auto user_folder_is_a_file = [](const FontFolders& folders) {
    fs::remove_all(folders.user);
    std::ofstream(folders.user) << "not a folder";
  };
  const Case cases[] = {
      {"a device name", "CON", [](const FontFolders&) {}},
      {"a colon", "a:b", [](const FontFolders&) {}},
      {"a trailing dot", "x.", [](const FontFolders&) {}},
      {"a path", "../Probe", [](const FontFolders&) {}},
      {"only spaces", "   ", [](const FontFolders&) {}},
      {"a second Probe", "Probe", existing_probe},
      {"a second probe, case aside and spaced", " probe ", existing_probe},
      {"the stem of a bundled font", "Probe", bundled_probe},
      {"a fonts folder that cannot be made", "Probe", user_folder_is_a_file},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FontDirs dirs("refused");
    c.setup(dirs.folders);
    // Taken after the setup, so that only changes made by the refused save would show.
    const auto before = snapshot(dirs.root);
    AddToFontState s = letter_state();
    s.new_font_name = c.name;
    // A path from an earlier save, which a failed one must not replace.
    s.last_font_path = fs::path("/earlier/Font.tolvfont");
    EXPECT_FALSE(save_add_to_font(s, dirs.folders));
    EXPECT_TRUE(s.open);
    ASSERT_TRUE(s.error.has_value());
    EXPECT_FALSE(s.error->empty());
    EXPECT_EQ(s.last_font_path, fs::path("/earlier/Font.tolvfont"));
    EXPECT_EQ(snapshot(dirs.root), before);
  }
}

TEST(AddToFontDone, AnUnreadableTargetFontIsReported) {
  FontDirs dirs("unreadable");
  const fs::path broken = dirs.folders.user / "Broken.tolvfont";
  std::ofstream(broken) << "{\"name\":";
  AddToFontState s = letter_state();
  s.font_files = {broken};
  s.target = FontTarget::existing(0);
  EXPECT_FALSE(save_add_to_font(s, dirs.folders));
  EXPECT_TRUE(s.open);
  ASSERT_TRUE(s.error.has_value());
  EXPECT_NE(s.error->find("line 1"), std::string::npos) << *s.error;
  // The unreadable font is left as it is, not replaced by a new one holding only the letter.
  EXPECT_EQ(file_text(broken), "{\"name\":");
}

// Rows begin with the target's palette, and colours not found there are appended. Generated names
// count all rows: after "Blue" in row 1, red becomes "Colour 2". An existing font without a
// palette keeps the colour font off even for two colours.
TEST(AddToFontSlots, RowsFollowTheTargetAndColourFontStartsFromThem) {
  struct Case {
    const char* what;
    std::vector<objects::Rgb> colours;
    std::vector<font::FontColor> palette;
    FontTarget target;
    std::vector<std::string> rows;
    bool colour_font;
  };
  const std::vector<font::FontColor> palette = {{"Blue", {0, 0, 200}, std::nullopt}};
  const Case cases[] = {
      {"one colour in a new font", {kRed, kRed}, {}, FontTarget::new_font(), {"Colour 1"}, false},
      {"two colours in a new font, sewing order",
       {kBlue, kRed},
       {},
       FontTarget::new_font(),
       {"Colour 1", "Colour 2"},
       true},
      {"two colours in a font without palette",
       {kBlue, kRed},
       {},
       FontTarget::existing(0),
       {"Colour 1", "Colour 2"},
       false},
      {"a palette colour is reused", {kBlue, kRed}, palette, FontTarget::existing(0), {"Blue", "Colour 2"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AddToFontState s = letter_state(c.colours);
    s.target = c.target;
    // Starts at the opposite of the expected value, so the check passes only if the rebuild sets
    // it.
    s.colour_font = !c.colour_font;
    rebuild_slot_rows(s, c.palette);
    std::vector<std::string> names;
    for (const SlotRow& r : s.slot_rows) names.push_back(r.name);
    EXPECT_EQ(names, c.rows);
    EXPECT_EQ(s.colour_font, c.colour_font);
    EXPECT_FALSE(slots_need_rebuild(s));
  }
  // The last piece is sewn first: its colour takes the first new row.
  AddToFontState s = letter_state({kBlue, kRed});
  EXPECT_EQ(s.slot_rows[0].color, kRed);
  // A piece's catalogue name names its row.
  s.pieces[0].thread_color_source = objects::ColorSource{4, "Navy", "Chart"};
  // Puts the state back to what a fresh opening leaves, with no rows built yet, before building
  // them with the new name.
  s.slots_built_for.reset();
  rebuild_slot_rows(s, {});
  EXPECT_EQ(s.slot_rows[1].name, "Navy");
  // Another target asks for a rebuild; the same one does not.
  s.target = FontTarget::existing(0);
  EXPECT_TRUE(slots_need_rebuild(s));
}

// A glyph is identified by character, form and the letter it follows; a join by its two classes.
// Inserting the same identity again overwrites the entry in its place, and anything else is
// appended.
TEST(AddToFontSlots, InsertReplacesTheSameGlyphOrJoinOnly) {
  const auto glyph = [](char32_t c, font::GlyphForm form, std::optional<std::string> after, float right) {
    font::Glyph g;
    g.character = c;
    g.form = form;
    g.after = std::move(after);
    g.right_bound = right;
    return g;
  };
  font::TolvFont f;
  insert_into_font(f, glyph(U'a', font::GlyphForm::Isolated, std::nullopt, 1), std::nullopt);
  insert_into_font(f, glyph(U'a', font::GlyphForm::Initial, std::nullopt, 2), std::nullopt);
  insert_into_font(f, glyph(U'a', font::GlyphForm::Isolated, "x", 3), std::nullopt);
  // Same identity as the first insert, so it takes over index 0 and the count stays at three. The
  // slots passed along are stored on the glyph.
  insert_into_font(f, glyph(U'a', font::GlyphForm::Isolated, std::nullopt, 4), std::vector<std::uint16_t>{3});
  ASSERT_EQ(f.glyphs.size(), 3u);
  EXPECT_EQ(f.glyphs[0].right_bound, 4.0f);
  EXPECT_EQ(f.glyphs[0].color_slots, std::vector<std::uint16_t>{3});
  EXPECT_EQ(f.glyphs[2].after, "x");
  font::JoinGlyph j;
  j.from = "a", j.to = "b", j.advance = 1.0f;
  insert_into_font(f, j, std::nullopt);
  j.advance = 2.0f;
  insert_into_font(f, j, std::nullopt);
  // Another second class makes another join, so the one from a to b stays with its advance of 2.
  j.to = "c";
  insert_into_font(f, j, std::nullopt);
  ASSERT_EQ(f.joins.size(), 2u);
  EXPECT_EQ(f.joins[0].advance, 2.0f);
}

TEST(GlyphCanvas, GuideGrabPicksTheNearestWithinReach) {
  AddToFontState s;
  s.left_bound = 0.0f, s.right_bound = 10.0f, s.baseline_y = 0.0f;
  // Screen x is 100 + (x - 5) * 2, and screen y falls as glyph y rises.
  const GlyphView view{{100.0f, 100.0f}, {5.0f, 0.0f}, 2.0f};  // left at x 90, right at 110, baseline at y 100
  struct Case {
    engine::Vec2 pointer;
    std::uint8_t guide;
  };
  // Ten pixels from a guide still counts as a hit, as at x = 100, while 13 pixels from the
  // baseline does not.
  const Case cases[] = {
      {{91.0f, 50.0f}, kGuideLeft},    {{109.0f, 50.0f}, kGuideRight}, {{150.0f, 103.0f}, kGuideBaseline},
      {{100.0f, 50.0f}, kGuideLeft},    // as near the left guide as the right: left first
      {{108.0f, 102.0f}, kGuideRight},  // 2 from both the right guide and the baseline: right first
      {{150.0f, 113.0f}, kNoGuide},
  };
  for (const Case& c : cases) EXPECT_EQ(guide_at(s, view, c.pointer), c.guide) << c.pointer.x << ", " << c.pointer.y;
  // drag_guide_to moves the guide named here and reads only the coordinate that guide can move
  // along: y 90 gives (100 - 90) / 2 = 5 for the baseline, x 120 gives 5 + 20 / 2 = 15 for the
  // right guide.
  s.drag_guide = kGuideBaseline;
  drag_guide_to(s, view, {0.0f, 90.0f});
  EXPECT_FLOAT_EQ(s.baseline_y, 5.0f);
  s.drag_guide = kGuideRight;
  drag_guide_to(s, view, {120.0f, 0.0f});
  EXPECT_FLOAT_EQ(s.right_bound, 15.0f);
}

TEST(GlyphCanvas, PieceHitTestAndMarks) {
  // Results are positions in this list, so the empty piece is never hit but still counts, leaving
  // the last line at 3.
  const std::vector<std::vector<engine::Vec2>> pieces = {
      {{0, 0}, {100, 0}},  // a line along y = 0
      {{50, 4}},           // one point, 4 below the line
      {},
      {{0, 3}, {100, 3}},  // a line along y = 3
  };
  struct Case {
    engine::Vec2 pointer;
    std::optional<std::size_t> hit;
  };
  // The nearest piece wins and a tie goes to the earlier one: at y = 1.5 both lines are 1.5 away
  // and 0 is returned. A distance of 5 is a hit, 6.5 is not. The pointer at x = 200 misses because
  // lines end at their last point.
  const Case cases[] = {
      {{50, 5}, 1}, {{20, 1}, 0}, {{20, 2}, 3}, {{20, 1.5f}, 0}, {{20, 8}, 3}, {{20, 9.5f}, {}}, {{200, 0}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(piece_at(pieces, c.pointer), c.hit) << c.pointer.x << ", " << c.pointer.y;

  AddToFontState s = letter_state({kRed, kRed, kBlue});
  // With the list empty, toggling piece 2 first has to bring it up to one mark per piece.
  s.detached.clear();
  toggle_separate_mark(s, 2);
  EXPECT_EQ(s.detached, (std::vector<bool>{false, false, true}));
  s.pieces[0].name = "";
  s.pieces[2].name = "";
  toggle_separate_mark(s, 0);
  // Marked pieces without a name still get an entry, so the number of entries equals the number of
  // marks.
  EXPECT_EQ(marked_piece_names(s), (std::vector<std::string>{"", ""}));
  // A class of blanks counts as none. Either class alone is enough to allow marks, and a join
  // never allows them, even with a class still set.
  s.exit_class = "  ";
  EXPECT_FALSE(marking_enabled(s));
  s.entry_class = "in";
  EXPECT_TRUE(marking_enabled(s));
  s.is_join = true;
  EXPECT_FALSE(marking_enabled(s));
}

TEST(GlyphCanvas, FitAndZoom) {
  AddToFontState s;
  s.bounds = {0, 0, 0, 0};
  fit_glyph_view(s, 100.0f, 100.0f);
  // Fitting leaves 48 of the view free, 52 of 100, and takes 0.001 for a box without extent so as
  // not to divide by zero.
  EXPECT_FLOAT_EQ(s.zoom, 52.0f / 0.001f);
  // A factor of 1 changes nothing by itself, so this shows that zooming applies the upper limit,
  // which fitting did not.
  zoom_glyph_view(s, {50, 50}, {50, 50}, 1.0f);
  EXPECT_EQ(s.zoom, kMaxGlyphZoom);
  // 40 - 48 is negative; the zoom is held at 0.001 so that it stays positive.
  fit_glyph_view(s, 40.0f, 100.0f);
  EXPECT_EQ(s.zoom, 0.001f);

  s.bounds = {-10, 0, 30, 20};
  fit_glyph_view(s, 448.0f, 248.0f);
  // The box is 40 by 20, so both directions agree: (448 - 48) / 40 and (248 - 48) / 20 are 10. The
  // pan is the middle of the box, (10, 10).
  EXPECT_FLOAT_EQ(s.zoom, 10.0f);
  EXPECT_EQ(s.pan, (engine::Vec2{10.0f, 10.0f}));
  // The glyph point under the pointer stays there.
  const GlyphView before{{224, 120}, s.pan, s.zoom};
  const engine::Vec2 at{300, 80};
  // Here the pointer is over x = 10 + (300 - 224) / 10 = 17.6 and y = 10 + (120 - 80) / 10 = 14.
  // It has to be read before zooming, which changes both pan and zoom.
  const engine::Vec2 g = before.to_glyph(at);
  zoom_glyph_view(s, {224, 120}, at, 2.0f);
  const engine::Vec2 moved = GlyphView{{224, 120}, s.pan, s.zoom}.to_screen(g.x, g.y);
  EXPECT_NEAR(moved.x, at.x, 1e-3);
  EXPECT_NEAR(moved.y, at.y, 1e-3);
}

}  // namespace
}  // namespace font_authoring
