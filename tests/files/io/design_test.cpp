// The whole design through its file: live -> saved -> bytes -> saved -> live
// for random designs, the snapshot's rules, the fingerprint, and loading
// (version rule, upgrades, id repairs, hoops, references, fonts).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "algo/stitches/regen.h"
#include "algo/stitches/siphash.h"
#include "files/io/codec.h"
#include "files/io/convert.h"
#include "files/io/design.h"
#include "samples.h"
#include "support/live_compare.h"

namespace {

// The live state that a load fills and a save reads, bundled so that a test can hold two designs
// side by side. Tests may fill the members directly before calling load, save or fingerprint.
struct Editor {
  objects::ObjectList list;
  reference::ReferenceImageList refs;
  hoop::Hoops hoops;
  font::FontStore fonts;
  font_reconcile::FontReconcile reconcile;

  base::Result<void, io::LoadError> load(std::string_view text) {
    return io::apply_save_file(text, list, refs, hoops, fonts, reconcile, {});
  }
  std::string save() const {
    // A failed write is recorded as a test failure and gives an empty string, so the calling test
    // runs on and its own comparisons fail as well.
    auto bytes = io::design_to_json(list, refs, hoops, fonts);
    EXPECT_TRUE(bytes.ok());
    return bytes ? bytes.value() : std::string();
  }
  std::optional<std::uint64_t> fingerprint() const { return io::design_fingerprint(list, refs, hoops, fonts); }
};

// A random stitch font made one the reader takes: an em size within its
// range, and only the letters and joins whose metrics lie within reach.
void settle_random_font(font::TolvFont& f) {
  // Clamping alone would let NaN through, since its comparisons are all false, so any non-finite
  // size becomes 10 mm. This comes first because the probe below copies the settled size.
  f.em_mm = std::isfinite(f.em_mm) ? std::clamp(f.em_mm, font::kMinFontEmMm, font::kMaxFontEmMm) : 10.0f;
  // Checks one letter or one join by itself, in an otherwise empty font of the same em size. One
  // bad record therefore costs only itself and not the whole font.
  auto sound = [&f](std::vector<font::Glyph> glyphs, std::vector<font::JoinGlyph> joins) {
    font::TolvFont probe;
    probe.em_mm = f.em_mm;
    probe.glyphs = std::move(glyphs);
    probe.joins = std::move(joins);
    return font::check_font_metrics(probe).ok();
  };
  std::erase_if(f.glyphs, [&](const font::Glyph& g) { return !sound({g}, {}); });
  std::erase_if(f.joins, [&](const font::JoinGlyph& j) { return !sound({}, {j}); });
}

// A random document as its bytes once written and read (values that only
// memory can hold, such as infinities, are settled by that first pass).
std::string random_document(std::uint32_t seed) {
  io::SaveFile f = codec_test::random_design(seed);
  // Current version numbers on the design and its fonts keep the version refusals and the
  // upgrades, which have their own tests below, out of the round trip.
  f.version = io::kSaveFileVersion;
  for (auto& e : f.embedded_fonts) {
    e.font.version = font::kFontFormatVersion;
    settle_random_font(e.font);
  }
  auto text = io::write_save_file(f);
  EXPECT_TRUE(text.ok());
  return text.ok() ? text.value() : std::string();
}

// Loads a random document, saves it, loads that into a second editor and saves again. The first
// save may drop unused records, so fonts and generators are checked one way only: what the second
// editor holds must be in the first. The other records must match in full.
TEST(DesignFile, LiveSavedBytesSavedLiveKeepsEveryRecord) {
  for (std::uint32_t seed = 0; seed < 100; ++seed) {
    // Names the seed in any failure message, which is enough to rebuild the failing document.
    SCOPED_TRACE(seed);
    Editor first;
    auto loaded = first.load(random_document(seed));
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    const std::string bytes = first.save();
    Editor second;
    ASSERT_TRUE(second.load(bytes).ok());
    EXPECT_TRUE(live_compare::same_objects(first.list.objects, second.list.objects));
    EXPECT_EQ(first.list.text_boxes, second.list.text_boxes);
    EXPECT_EQ(first.list.branch_groups, second.list.branch_groups);
    EXPECT_EQ(first.list.settings, second.list.settings);
    EXPECT_EQ(first.list.selected, second.list.selected);
    EXPECT_EQ(first.refs, second.refs);
    EXPECT_EQ(first.hoops, second.hoops);
    // Fonts no text box uses are dropped by the first save.
    for (const auto& [path, font] : second.fonts.fonts) {
      ASSERT_NE(first.fonts.find(path), nullptr) << path;
      EXPECT_EQ(*first.fonts.find(path), font);
    }
    // Generators no object uses are dropped by the first save.
    for (const auto& g : second.list.generators)
      EXPECT_NE(std::find(first.list.generators.begin(), first.list.generators.end(), g),
                first.list.generators.end());
    // A saved document is a fixed point: loading it and saving again changes no byte, although the
    // first save may differ from the random document it came from.
    EXPECT_EQ(second.save(), bytes);
    EXPECT_EQ(second.fingerprint(), first.fingerprint());
  }
}

// Every record kind, once loaded, is stitched again without fault: among
// them a patterned zigzag whose corners leave rows without a sample.
TEST(DesignFile, EveryRecordKindIsStitchedAfterLoading) {
  // The second pass leaves the optional fields out, so stitching also has to cope with their
  // absence.
  for (bool with_optionals : {true, false}) {
    SCOPED_TRACE(with_optionals);
    io::SaveFile f = codec_test::sample_design(with_optionals);
    f.version = io::kSaveFileVersion;
    auto text = io::write_save_file(f);
    ASSERT_TRUE(text.ok());
    Editor e;
    ASSERT_TRUE(e.load(text.value()).ok());
    // Marks each object as needing new stitches, so that the resample below covers the whole
    // design rather than a part of it.
    for (auto& o : e.list.objects) o.stale = true;
    stitches::ArcTableCache cache;
    stitches::ResampleCost costs;
    stitches::resample_design(e.list, cache, costs, false, nullptr);
    std::size_t sewn = 0;
    for (const auto& o : e.list.objects) {
      if (!o.stitches.empty()) ++sewn;
      // A division by a zero length raises no error in floating point; it turns up as NaN or
      // infinity in the coordinates, so each stitch is looked at.
      for (const auto& s : o.stitches) ASSERT_TRUE(std::isfinite(s.x) && std::isfinite(s.y)) << o.id;
    }
    // The bound is more than half rather than all, so an object without stitches is tolerated
    // while an engine that sews next to nothing is not.
    EXPECT_GT(sewn, e.list.objects.size() / 2);
    // The zigzag is sewn, pattern or none.
    const auto zigzag = std::find_if(e.list.objects.begin(), e.list.objects.end(), [](const auto& o) {
      return o.stitch_style.template get_if<objects::StitchStyle::Zigzag>() != nullptr;
    });
    ASSERT_NE(zigzag, e.list.objects.end());
    EXPECT_FALSE(zigzag->stitches.empty());
  }
}

// Takes each sample object from saved to live, back to saved, through JSON text and to live again.
// The comparison is made between the two live objects, so a field lost in either conversion or in
// the text shows up, and the text is printed with the failure.
TEST(DesignFile, EveryObjectKindConvertsFieldByField) {
  const io::SaveFile sample = codec_test::sample_design(true);
  for (const auto& saved : sample.objects) {
    const auto live = io::saved_to_object(saved);
    const auto text = io::write_json_text(io::object_to_saved(live));
    auto again = io::read_json_text<io::SavedObject>(text);
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(live_compare::same_object(live, io::saved_to_object(again.value()))) << text;
  }
}

// The document of a design without records: lists stay as empty arrays, the selection is null and
// the settings are written out in full. Key order counts, since tests compare it byte for byte.
const char* const kEmptyDesign =
    R"({"version":35,"selected_idx":null,"objects":[],"references":[],"hoops":[],)"
    R"("branch_groups":[],"text_boxes":[],"embedded_fonts":[],"generators":[],)"
    R"("settings":{"ties":{"tie_in":true,"tie_off":true,"pattern":"BackAndForth",)"
    R"("scale_mm":0.4,"repeats":2},"trim":{"after":"Auto","jump_mm":0.0},)"
    R"("hoop_alignment_marks":false}})";

TEST(DesignFile, GoldenDocumentsComeBackByteForByte) {
  // One segment has two anchors, so node_modes and anchor_props hold two entries each. Fields
  // without a value are written as null rather than left out.
  const std::string one_object =
      R"({"version":35,"selected_idx":0,"objects":[{"id":7,"name":"n","visible":true,"stitch_style":)"
      R"({"Running":{"spacing_mm":2.5,"random_fraction":0.0,"redwork":{"enabled":false,"join_gap_mm":0.5,)"
      R"("split_at_crossings":true}}},"segments":[{"p0":[0.0,0.0],"p1":[1.0,0.0],"p2":[2.0,0.0],"p3":[3.0,0.0]}],)"
      R"("node_modes":["Smooth","Sharp"],"meta_nodes":[],"anchor_props":[{"width_mm":null,"angle_deg":null,)"
      R"("interp":"Linear"},{"width_mm":null,"angle_deg":null,"interp":"Linear"}],)"
      R"("thread_color":[200,60,60],"thread_color_source":null,"closed":false,)"
      R"("fill_center":null,"start_point":null,"end_point":null,"extra_subpaths":[],)"
      R"("manual_points":[],"shape":null,"random_seed":2654435769,"generator_id":null,)"
      R"("tie_override":null,"force_trim_after":false}],"references":[],"hoops":[],)"
      R"("branch_groups":[],"text_boxes":[],"embedded_fonts":[],"generators":[],)"
      R"("settings":{"ties":{"tie_in":true,"tie_off":true,"pattern":"BackAndForth",)"
      R"("scale_mm":0.4,"repeats":2},"trim":{"after":"Auto","jump_mm":0.0},)"
      R"("hoop_alignment_marks":false}})";
  for (const std::string& golden : {std::string(kEmptyDesign), one_object}) {
    Editor e;
    // The document is loaded into an empty editor, so whatever save returns came from the text or
    // from defaults.
    ASSERT_TRUE(e.load(golden).ok());
    EXPECT_EQ(e.save(), golden);
  }
}

// A live object with one open, straight path from (0,0) to (3,0), a single cubic segment. Its name
// is "o" followed by the id, which the fingerprint test uses to undo a rename.
objects::DesignObject object(std::uint32_t id) {
  auto o = objects::new_object(id, "o" + std::to_string(id));
  o.subpaths.push_back({{{{0, 0}, {1, 0}, {2, 0}, {3, 0}}}, {}, {}, {}, false});
  return o;
}

TEST(DesignSnapshot, TextBoxObjectsStayOutAndTheSelectionCountsWrittenObjects) {
  objects::ObjectList list;
  list.objects = {object(1), object(2), object(3)};
  // Object 2 now belongs to a text box, so objects 1 and 3 are written, at positions 0 and 1.
  list.objects[1].text_box_id = 50;
  list.selected = {3};
  const auto file = io::snapshot_design(list, {}, {}, {});
  ASSERT_EQ(file.objects.size(), 2u);
  // Object 3 is at index 2 in the live list but at index 1 in the file. Writing the live index
  // would point past the two written objects.
  EXPECT_EQ(file.selected_idx, std::optional<std::uint64_t>(1));
  list.selected = {2};
  // The selected object is not in the file, so there is no index to write.
  EXPECT_FALSE(io::snapshot_design(list, {}, {}, {}).selected_idx);
}

TEST(DesignSnapshot, OnlyUsedGeneratorsAreWritten) {
  objects::ObjectList list;
  list.objects = {object(1), object(2)};
  list.objects[0].generator_id = 10;
  list.objects[1].generator_id = 11;
  list.objects[1].text_box_id = 4;  // a text-box object still counts
  // Generator 10 is used by a written object, 11 only by the text-box object that stays out of the
  // file, and 12 by none. The first two are kept, in list order.
  list.generators = {{10, qr::QrParams{}}, {11, pixel_art::PixelArtParams{}}, {12, qr::QrParams{}}};
  const auto file = io::snapshot_design(list, {}, {}, {});
  ASSERT_EQ(file.generators.size(), 2u);
  EXPECT_EQ(file.generators[0].id, 10u);
  EXPECT_EQ(file.generators[1].id, 11u);
}

font::TolvFont named_font(const std::string& name) {
  font::TolvFont f;
  f.name = name;
  f.em_mm = 10.0f;
  return f;
}

// A text box that takes its typeface from the stitch font at the given path; the path is kept as
// typed, separators included.
text_box::TextBox box_in(const std::string& path) {
  text_box::TextBox t;
  t.font = text_box::font::Custom{path};
  return t;
}

TEST(DesignSnapshot, UsedStitchFontsAreEmbeddedOnceInPathOrder) {
  objects::ObjectList list;
  // Once the escapes are read, the second path holds two backslashes where the third has a slash,
  // yet both name the one stored font. The order goes by the unified path: a slash sorts before a
  // backslash as a raw character, so sorting the text as typed would put b first.
  list.text_boxes = {box_in("fonts/b.tolvfont"), box_in("fonts\\\\a.tolvfont"), box_in("fonts/a.tolvfont"),
                     box_in("gone/missing.tolvfont")};
  list.text_boxes.push_back(text_box::TextBox{});  // a built-in typeface embeds nothing
  font::FontStore store;
  store.put("fonts/a.tolvfont", named_font("A"));
  store.put("fonts/b.tolvfont", named_font("B"));
  store.put("fonts/unused.tolvfont", named_font("U"));
  std::vector<std::string> missing;
  // The last argument collects the paths that have no font in the store. It is optional, as the
  // other snapshot tests leave it out.
  const auto file = io::snapshot_design(list, {}, {}, store, &missing);
  ASSERT_EQ(file.embedded_fonts.size(), 2u);
  EXPECT_EQ(file.embedded_fonts[0].ref_path, "fonts\\\\a.tolvfont");  // as the first text box names it
  EXPECT_EQ(file.embedded_fonts[0].font.name, "A");
  EXPECT_EQ(file.embedded_fonts[1].font.name, "B");
  // The save goes on without the font that cannot be found; the caller is told.
  EXPECT_EQ(missing, std::vector<std::string>{"gone/missing.tolvfont"});
}

TEST(DesignFingerprint, TheSelectionDoesNotCountButEveryEditDoes) {
  Editor e;
  e.list.objects = {object(1), object(2)};
  // The selection is part of the saved text but must not make a design look edited, so the
  // fingerprint stays the same for object 1, for object 2 and for none.
  e.list.selected = {1};
  const auto first = e.fingerprint();
  ASSERT_TRUE(first);
  e.list.selected = {2};
  EXPECT_EQ(e.fingerprint(), first);
  e.list.selected.clear();
  EXPECT_EQ(e.fingerprint(), first);
  e.list.objects[0].name = "renamed";
  const auto edited = e.fingerprint();
  EXPECT_NE(edited, first);
  // Gives back the name that object(1) made. The fingerprint depends on content alone, not on how
  // many edits led there.
  e.list.objects[0].name = "o1";
  EXPECT_EQ(e.fingerprint(), first);  // undone: unchanged again
  // Stitch caches and stale flags are not part of the saved form.
  e.list.objects[0].stale = true;
  e.list.objects[0].stitches.push_back({1, 2});
  EXPECT_EQ(e.fingerprint(), first);
}

TEST(DesignFingerprint, IsSipHash13OfTheDocumentAndAnFFByte) {
  // The shared SipHash-1-3 hasher (tested against the published vectors
  // with the stitch engine) over the saved text and one 0xFF byte.
  Editor e;
  // Nothing is selected, and the comparison needs that: a selection changes the saved text but not
  // the fingerprint, so the hash of the text could not match for every selection.
  e.list.objects = {object(3)};
  const std::string doc = e.save();
  stitches::SipHasher13 h(0, 0);
  // The hasher takes its input in pieces, so the text and the closing byte can go in through
  // separate calls.
  h.write(doc.data(), doc.size());
  const unsigned char ff = 0xFF;
  h.write(&ff, 1);
  EXPECT_EQ(e.fingerprint(), std::optional<std::uint64_t>(h.finish()));
}

TEST(DesignFingerprint, ADesignThatCannotBeWrittenHasNone) {
  Editor e;
  // Motifs nested past the reader's depth limit cannot be written.
  objects::DesignObject inner = object(1);
  // Each round wraps the object built so far in the motif of a new one. After 40 rounds the
  // outermost object has id 41 and the plain object 1 lies 40 motifs deep.
  for (int i = 0; i < 40; ++i) {
    objects::DesignObject outer = object(static_cast<std::uint32_t>(i + 2));
    objects::SatinMotif m;
    // The motif holds a shared, constant list with its own copy of the object, so reassigning
    // inner below leaves the nested one as it is.
    m.objects = std::make_shared<const std::vector<objects::DesignObject>>(std::vector{inner});
    outer.stitch_style = objects::StitchStyle::Motif{3.0f, 0.0f, m};
    inner = outer;
  }
  e.list.objects = {inner};
  // The fingerprint is taken over the written form, so a design that cannot be written gives no
  // value here instead of a hash of partial text.
  EXPECT_FALSE(e.fingerprint());
  EXPECT_FALSE(io::design_to_json(e.list, e.refs, e.hoops, e.fonts).ok());
}

TEST(DesignLoad, AMinimalFileOpens) {
  Editor e;
  // The editor starts with an object, a reference image and an active hoop, so the checks below
  // show that a load replaces the old design rather than adding to it. Lists absent from the file
  // count as empty, and absent settings as defaults.
  e.list.objects = {object(9)};
  e.refs.images.push_back({});
  e.refs.images.back().sprite = 77;
  e.hoops.hoops.push_back({});
  e.hoops.active = 0;
  ASSERT_TRUE(e.load(R"({"version":35,"objects":[]})").ok());
  EXPECT_TRUE(e.list.objects.empty());
  EXPECT_TRUE(e.list.selected.empty());
  EXPECT_TRUE(e.refs.images.empty());
  EXPECT_EQ(e.refs.remove_queue.size(), 1u);  // the old sprite goes
  EXPECT_TRUE(e.hoops.hoops.empty());
  EXPECT_FALSE(e.hoops.active);
  EXPECT_EQ(e.list.settings, project_settings::ProjectSettings{});
}

TEST(DesignLoad, FailuresLeaveTheDesignAlone) {
  struct Case {
    std::string text;
    io::LoadError::Kind kind;
    std::string start;
  };
  // Each text has one reason to be refused. Version 36 is one above the supported 35. In the last
  // case the design's version is fine, but an embedded font of version 3 is enough to refuse the
  // whole file, and the message names that font.
  const Case cases[] = {
      {R"({"version":36,"objects":[]})", io::LoadError::Kind::NewerVersion,
       "This design was created with a newer version of Tolvane (file format v36, this version supports up to v35)."
       "\n\nPlease update Tolvane to open it."},
      {R"({"version":-1,"objects":[]})", io::LoadError::Kind::Parse, "Parse failed: "},
      {R"({"version":3.5,"objects":[]})", io::LoadError::Kind::Parse, "Parse failed: "},
      {R"({"objects":[]})", io::LoadError::Kind::Parse, "Parse failed: missing field `version`"},
      {R"({})", io::LoadError::Kind::Parse, "Parse failed: missing field `version`"},
      {R"({"version":35,"objects":[],"hoops":[],"hoops":[]})", io::LoadError::Kind::Parse,
       "Parse failed: duplicate field `hoops`"},
      {R"({"version":35,"objects":[]} x)", io::LoadError::Kind::Parse, "Parse failed: trailing characters"},
      {R"({"version":35,"objects":[],"embedded_fonts":[{"ref_path":"f.tolvfont","font":)"
       R"({"name":"Next","em_mm":10,"version":3,"glyphs":[]}}]})",
       io::LoadError::Kind::NewerFont, "This design embeds the stitch font \u201cNext\u201d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Editor e;
    e.list.objects = {object(4)};
    // A full copy taken before the load. Comparing all of it afterwards shows that a refused file
    // leaves no half-loaded object list behind, even when the fault lies late in the text.
    const auto before = e.list;
    auto r = e.load(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, c.kind);
    // Parse failures are checked by their technical message, the version refusals by the text
    // meant for the user.
    const std::string shown = c.kind == io::LoadError::Kind::Parse ? r.error().message : r.error().user_text;
    // Only the start is compared, because the message may go on with further detail.
    EXPECT_EQ(shown.substr(0, c.start.size()), c.start);
    EXPECT_EQ(e.list, before);
  }
  // Trailing whitespace is fine.
  Editor e;
  EXPECT_TRUE(e.load("{\"version\":35,\"objects\":[]} \r\n\t").ok());
}

// The saved-form counterpart of object(): one straight segment with the given id and stitch style.
// Ids may repeat, which the repair test needs.
io::SavedObject saved_object(std::uint32_t id, io::SavedStitchStyle style) {
  io::SavedObject o;
  o.id = id;
  o.name = "o";
  o.stitch_style = std::move(style);
  o.segments = {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}};
  return o;
}

// For designs that are expected to be writable; value() has no fallback for a failed write.
std::string written(const io::SaveFile& f) { return io::write_save_file(f).value(); }

TEST(DesignLoad, OldVersionsAreUpgraded) {
  io::FillStyle parallel;
  parallel.algorithm = io::FillParallel{0.4f, 45.0f};
  parallel.underlay.tatami_angle_deg = 135.0f;
  // Copied from the parallel fill so that the two share the underlay angle of 135 and differ only
  // in their algorithm. That makes it visible that one upgrade touches parallel fills alone.
  io::FillStyle meander = parallel;
  meander.algorithm = io::FillMeander{1.0f};
  struct Case {
    std::uint32_t version;
    float zigzag_spacing, applique_border, parallel_underlay, meander_underlay;
  };
  // The versions sit on both sides of two steps. At 19 the zigzag spacing doubles from 0.2 to 0.4
  // and the applique border from 0.25 to 0.5; from 20 on both stay. Up to 22 the parallel fill's
  // underlay angle goes from 135 to 90; at 23 it stays.
  for (const Case c : {Case{19, 0.4f, 0.5f, 90.0f, 135.0f}, Case{20, 0.2f, 0.25f, 90.0f, 135.0f},
                       Case{22, 0.2f, 0.25f, 90.0f, 135.0f}, Case{23, 0.2f, 0.25f, 135.0f, 135.0f}}) {
    SCOPED_TRACE(c.version);
    io::SaveFile f;
    // The writer puts out the version it is given, so records in today's layout can be stored
    // under an old number to trigger the upgrades.
    f.version = c.version;
    io::AppliqueStyle applique;
    applique.border_spacing_mm = 0.25f;
    f.objects = {saved_object(1, io::ZigzagStyle{0.2f, 3.0f}), saved_object(2, parallel), saved_object(3, meander),
                 saved_object(4, applique)};
    Editor e;
    ASSERT_TRUE(e.load(written(f)).ok());
    const auto& objects = e.list.objects;
    EXPECT_EQ(objects[0].stitch_style.get_if<objects::StitchStyle::Zigzag>()->spacing_mm, c.zigzag_spacing);
    EXPECT_EQ(objects[1].stitch_style.get_if<objects::StitchStyle::Fill>()->underlay.tatami_angle_deg,
              c.parallel_underlay);
    EXPECT_EQ(objects[2].stitch_style.get_if<objects::StitchStyle::Fill>()->underlay.tatami_angle_deg,
              c.meander_underlay);
    EXPECT_EQ(objects[3].stitch_style.get_if<objects::StitchStyle::Applique>()->border_spacing_mm,
              c.applique_border);
  }
}

TEST(DesignLoad, IdsAndSelectionAreRepaired) {
  io::SaveFile f;
  f.objects = {saved_object(5, io::GuideStyle{}), saved_object(5, io::GuideStyle{}), saved_object(3, io::GuideStyle{})};
  // Index 1 is the second of the two objects with id 5, the one whose id is about to change.
  f.selected_idx = 1;
  Editor e;
  ASSERT_TRUE(e.load(written(f)).ok());
  // The first 5 is kept and the duplicate gets the number after the highest id, 6, which leaves 7
  // as the next free one. Id 3 is unique and stays.
  EXPECT_EQ(e.list.objects[1].id, 6u);
  EXPECT_EQ(e.list.next_id, 7u);
  // The index is resolved after the repair. Looked up before, it would give 5 and select the wrong
  // object.
  EXPECT_EQ(e.list.selected, std::vector<std::uint32_t>{6});
  // With three objects the last valid index is 2, so this selection is dropped without refusing
  // the file.
  f.selected_idx = 3;
  ASSERT_TRUE(e.load(written(f)).ok());
  EXPECT_TRUE(e.list.selected.empty());
  // A fourth object makes the same index 3 valid, and its unique id 8 is kept.
  f.objects.push_back(saved_object(8, io::StopStyle{}));
  ASSERT_TRUE(e.load(written(f)).ok());
  EXPECT_EQ(e.list.selected, std::vector<std::uint32_t>{8});

  io::SaveFile h;
  // Hoops follow the same rule as objects: the second 2 becomes 3, and 4 is the next free id.
  h.hoops = {io::SavedHoop{2}, io::SavedHoop{2}};
  ASSERT_TRUE(e.load(written(h)).ok());
  EXPECT_EQ(e.hoops.hoops[1].id, 3u);
  EXPECT_EQ(e.hoops.next_id, 4u);
}

TEST(DesignLoad, LegacyHoopAndReferenceNames) {
  // The single "hoop" of earlier versions is never written: put it in by hand.
  auto with_legacy = [](std::size_t hoops) {
    io::SaveFile f;
    for (std::size_t i = 0; i < hoops; ++i) f.hoops.push_back(io::SavedHoop{static_cast<std::uint32_t>(i + 1)});
    std::string text = written(f);
    // Cuts off the document's closing brace, adds the old key as one more member and closes the
    // object again.
    return text.substr(0, text.size() - 1) + R"(,"hoop":)" + io::write_json_text(io::SavedHoop{9}) + "}";
  };
  struct Case {
    std::string text;
    std::vector<std::uint32_t> ids;
  };
  // The single old hoop, id 9, is taken only when the list is empty. With hoops 1 and 2 in the
  // list it is ignored, and with neither there are no hoops.
  for (const auto& c : {Case{with_legacy(0), {9}}, Case{with_legacy(2), {1, 2}}, Case{written(io::SaveFile{}), {}}}) {
    Editor e;
    ASSERT_TRUE(e.load(c.text).ok()) << c.text;
    std::vector<std::uint32_t> ids;
    for (const auto& h : e.hoops.hoops) ids.push_back(h.id);
    EXPECT_EQ(ids, c.ids) << c.text;
  }
  io::SaveFile f;
  for (const char* path : {"C:\\pics\\cat.png", "a/b/", ""}) f.references.push_back({path});
  Editor e;
  ASSERT_TRUE(e.load(written(f)).ok());
  // The name is the part after the last separator, and a backslash counts as one on every
  // platform. A path that ends in a separator has no such part and falls back to "image".
  EXPECT_EQ(e.refs.images[0].name, "cat.png");
  EXPECT_EQ(e.refs.images[1].name, "image");
  EXPECT_EQ(e.refs.images[2].name, "image");
}

TEST(DesignLoad, EmbeddedFontVersionsAreUpgraded) {
  // Font version 1 has its zigzag spacing doubled from 0.2 to 0.4, while version 2 keeps 0.2.
  // Fonts carry their own version, apart from the design's.
  for (const auto& [version, spacing] : {std::pair{1u, 0.4f}, std::pair{2u, 0.2f}}) {
    io::SaveFile f;
    text_box::TextBox box = box_in("lib/x.tolvfont");
    f.text_boxes = io::text_boxes_to_saved({box});
    font::TolvFont font = named_font("X");
    font.version = version;
    font.glyphs.push_back({});
    font.glyphs[0].objects = {saved_object(1, io::ZigzagStyle{0.2f, 1.0f})};
    f.embedded_fonts = {{"lib/x.tolvfont", font}};
    Editor e;
    ASSERT_TRUE(e.load(written(f)).ok());
    const auto* held = e.fonts.find("lib/x.tolvfont");
    ASSERT_NE(held, nullptr);
    // Both fonts end up as version 2, so an upgraded font is not upgraded a second time when it is
    // saved and loaded again.
    EXPECT_EQ(held->version, 2u);
    EXPECT_EQ(std::get<io::ZigzagStyle>(held->glyphs[0].objects[0].stitch_style).spacing_mm, spacing);
    // The embedded font is usable at once, but the load also notes that the library has no copy of
    // it, one entry for the one font.
    ASSERT_EQ(e.reconcile.entries.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<font_reconcile::NotInLibrary>(e.reconcile.entries[0]));
    // Objects that belong to a text box are not stored in the file, so the box has to be laid out
    // again after loading.
    EXPECT_TRUE(e.list.text_boxes[0].needs_layout);
  }
}

TEST(DesignFile, ReadingTakesOnlyRegularFiles) {
  const auto dir = std::filesystem::path(TOLVANE_BINARY_DIR) / "design_read_test";
  std::filesystem::remove_all(dir);
  // The folder carries the design extension, so a check of the name alone would take it for a
  // file.
  std::filesystem::create_directories(dir / "folder.tlvds");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read below.
  std::ofstream(dir / "d.tlvds", std::ios::binary) << kEmptyDesign;
  auto read = io::read_design_file(dir / "d.tlvds");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value(), kEmptyDesign);
  // A folder, a missing file and a network-style path all give the same kind of error, Unreadable,
  // rather than a parse failure.
  for (const auto& bad : {dir / "folder.tlvds", dir / "none.tlvds", std::filesystem::path("//host/share/d.tlvds")}) {
    auto r = io::read_design_file(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().kind, io::LoadError::Kind::Unreadable);
  }
  // A failed ASSERT returns before this line; the removal at the start of the test then clears the
  // folder on the next run.
  std::filesystem::remove_all(dir);
}

}  // namespace
