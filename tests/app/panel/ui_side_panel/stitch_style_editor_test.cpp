/*
 * Drives the side panel's stitch style section with clicks and frames, then reads the results from
 * shared app resources: the object list, the preset library, the meander designer's state and the
 * swatch caches. The tests hold references into these resources and change them between frames,
 * and the panel picks the changes up when it next draws. Positions to click come from the
 * rectangles of drawn items, so a frame must pass before a new control can be found. The swatch
 * tests compare texture handles: an equal handle means the cached picture was kept, a different
 * one that it was redrawn.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "app/designers/meander_authoring/designer.h"
#include "app/pickers/meander_preview/meander_preview.h"
#include "app/pickers/motif_preview/motif_preview.h"
#include "app/shell/resource/resource.h"
#include "app/pickers/satin_preview/satin_preview.h"
#include "app/pickers/tatami_preview/tatami_preview.h"
#include "files/io/convert.h"
#include "files/io/motif_file.h"
#include "files/tatami/library_file.h"
#include "files/stitch_presets/presets.h"
#include "model/objects/object_list.h"
#include "model/swatch_picker/pattern_view.h"
#include "support/gui_driver.h"
#include "support/model_fixtures.h"

namespace {

using model_ops_test::list_of;
using model_ops_test::object;
using model_ops_test::square;
using objects::FillAlgorithm;
using objects::ObjectList;
using objects::StitchStyle;

// The editor over a design of the given objects, the first one selected.
struct StyleEditor : gui_test::Driver {
  // The setup lambda keeps its own copy of objs. An empty vector gives a design with nothing
  // selected; otherwise the selection holds the first object's id, not its position.
  explicit StyleEditor(std::vector<objects::DesignObject> objs)
      : gui_test::Driver([objs](engine::App& app) {
          std::vector<std::uint32_t> sel;
          if (!objs.empty()) sel.push_back(objs.front().id);
          app.world().insert_resource(list_of(objs, sel));
        }) {
    // item_rect can only find the section heading once the panel has been drawn. If the heading is
    // missing, the constructor carries on silently and the failure shows up in a test's first
    // click_item.
    for (int i = 0; i < 3; ++i) frame();
    // The editor is the panel's "Stitch style" section.
    if (const auto cell = gui::item_rect("ui_side_panel.sections", "Stitch style")) {
      click(cell->centre_x(), cell->centre_y());
      frame();
      frame();
    }
  }
  ObjectList& list() { return res<ObjectList>(); }
  std::optional<gui::Rect> item(std::string_view label) { return gui::item_rect("stitch_style", label); }
  // Clicks the middle of the item's drawn rectangle and runs one frame so the click takes effect.
  // Returns false without clicking when no such item is drawn. Controls that appear as a result
  // may need a further frame.
  bool click_item(std::string_view label) {
    const auto r = item(label);
    if (!r) return false;
    click(r->centre_x(), r->centre_y());
    frame();
    return true;
  }
};

TEST(StitchStyleEditor, TheFillTileGivesTheFillDefaultsAndMarksTheObjectStale) {
  StyleEditor e({object(1, {square(0, 0, 20)})});
  e.list().objects[0].stale = false;
  ASSERT_TRUE(e.click_item("Fill"));
  const objects::DesignObject& o = e.list().objects[0];
  const auto* fill = o.stitch_style.get_if<StitchStyle::Fill>();
  ASSERT_NE(fill, nullptr);
  const auto* parallel = fill->algorithm.get_if<FillAlgorithm::Parallel>();
  ASSERT_NE(parallel, nullptr);
  EXPECT_FLOAT_EQ(parallel->spacing_mm, 0.3f);
  EXPECT_FLOAT_EQ(parallel->angle_deg, 45.0f);
  // The fill section draws its own tiles from the next frame on.
  e.frame();
  ASSERT_TRUE(e.click_item("Circular"));
  EXPECT_TRUE(e.list().objects[0].stitch_style.get_if<StitchStyle::Fill>()->algorithm.is<FillAlgorithm::Circular>());
}

TEST(StitchStyleEditor, SavedPresetsReachTheFileAndApplyToTheSelection) {
  const std::filesystem::path file = stitch_presets::presets_path(resource::app_data_dir());
  // The check on the library further down expects exactly one preset, so a file left over from an
  // earlier run has to go before the editor is built.
  std::filesystem::remove(file);
  objects::DesignObject zz = object(1, {square(0, 0, 20)});
  StitchStyle::Zigzag z;
  z.width_mm = 6.0f;
  zz.stitch_style = z;
  StyleEditor e({zz, object(2, {square(30, 0, 20)})});
  ASSERT_TRUE(e.click_item("Save preset"));
  // new_preset_name doubles as the state of the naming step: it holds a value while the name is
  // being entered and is empty again after Save.
  ASSERT_TRUE(e.res<stitch_presets::StitchPresetLibrary>().new_preset_name.has_value());
  e.type("Wide zigzag");
  e.frame();
  ASSERT_TRUE(e.click_item("Save"));
  auto& lib = e.res<stitch_presets::StitchPresetLibrary>();
  EXPECT_FALSE(lib.new_preset_name.has_value());
  ASSERT_EQ(lib.presets.size(), 1u);
  EXPECT_EQ(lib.presets[0].name, "Wide zigzag");
  ASSERT_TRUE(std::filesystem::exists(file));

  // Select the running object and apply the preset from the popup.
  e.list().selected = {2};
  e.frame();
  e.frame();
  // The rows exist only once the popup has opened, so a frame follows this click before one is
  // looked up. Rows are labelled by index, hence "Apply 0" for the single preset.
  ASSERT_TRUE(e.click_item("Presets"));
  e.frame();
  ASSERT_TRUE(e.click_item("Apply 0"));
  // Index 1 is the object with id 2: the selection takes ids, the list is read by position. The
  // test gave this object no zigzag style, so the 6 mm must come from the preset.
  const auto* applied = e.list().objects[1].stitch_style.get_if<StitchStyle::Zigzag>();
  ASSERT_NE(applied, nullptr);
  EXPECT_FLOAT_EQ(applied->width_mm, 6.0f);
  // Keeps the preset out of the app data folder for whatever runs next. A failed ASSERT returns
  // before this line; the removal at the start then clears the file on the next run.
  std::filesystem::remove(file);
}

TEST(StitchStyleEditor, ManualPointsBecomeARunningPath) {
  objects::DesignObject m = object(1, {});
  m.stitch_style = StitchStyle::Manual{};
  // Three points make one chain of two segments, from (0, 0) to (5, 0) and on to (5, 5).
  m.manual_points = {{0, 0, false}, {5, 0, false}, {5, 5, false}};
  StyleEditor e({m});
  ASSERT_TRUE(e.click_item("Convert to Bézier path"));
  const objects::DesignObject& o = e.list().objects[0];
  EXPECT_TRUE(o.stitch_style.is<StitchStyle::Running>());
  ASSERT_EQ(o.subpaths.size(), 1u);
  EXPECT_EQ(o.subpaths[0].segments.size(), 2u);
  EXPECT_TRUE(o.manual_points.empty());
}

}  // namespace

namespace {

// Swatches are drawn once per entry and kept: later frames reuse them; a
// new thread colour adds swatches, and a plain fill's stitch length redraws
// only the plain entry.
TEST(StitchStyleEditorSwatches, DrawnOnceAndRedrawnOnlyWhenTheirPictureChanges) {
  objects::DesignObject zz = object(1, {square(0, 0, 20)});
  zz.stitch_style = StitchStyle::Zigzag{};
  zz.thread_color = {200, 30, 30};
  StyleEditor e({zz});
  e.frame();
  auto& satin = e.res<satin_preview::SatinSwatchCache>();
  ASSERT_EQ(satin.textures.size(), 7u) << "plain and six built-in patterns";
  std::vector<const gui::Texture*> before;
  for (const auto& [k, t] : satin.textures) before.push_back(&t);
  // A copy of the handle, not a reference, so that the comparison after two more frames is against
  // the earlier texture and not the cache entry with itself.
  const gui::Texture first = satin.textures.begin()->second;
  e.frame();
  e.frame();
  EXPECT_EQ(satin.textures.size(), 7u);
  EXPECT_TRUE(satin.textures.begin()->second == first) << "reused, not drawn again";
  ASSERT_TRUE(gui::item_rect("satin_patterns", "Crossover"));

  e.list().objects[0].thread_color = {30, 30, 200};
  e.frame();
  e.frame();
  // The swatches of the old colour stay in the cache: 7 for red plus 7 for blue.
  EXPECT_EQ(satin.textures.size(), 14u);

  // Picking an entry in the picker sets the pattern.
  const auto cross = gui::item_rect("satin_patterns", "Crossover");
  ASSERT_TRUE(cross);
  ASSERT_GT(cross->height(), 10.0f) << "the entry lies below the panel";
  e.click(cross->centre_x(), cross->centre_y());
  e.frame();
  const auto* z = e.list().objects[0].stitch_style.get_if<StitchStyle::Zigzag>();
  ASSERT_NE(z, nullptr);
  ASSERT_TRUE(z->pattern.has_value());
  EXPECT_EQ(z->pattern->name, "Crossover");
}

TEST(StitchStyleEditorSwatches, APlainFillsStitchLengthRedrawsOnlyItsSwatch) {
  objects::DesignObject f = object(1, {square(0, 0, 20)});
  f.stitch_style = StitchStyle::Fill{};
  StyleEditor e({f});
  e.frame();
  auto& tatami = e.res<tatami_preview::TatamiSwatchCache>();
  ASSERT_EQ(tatami.swatches.count("(plain)"), 1u);
  const gui::Texture plain = tatami.swatches.at("(plain)").texture;
  // One swatch per entry: the plain one and one per library pattern.
  const std::size_t entries = 1 + e.res<tatami::TatamiLibrary>().patterns.size();
  ASSERT_EQ(tatami.swatches.size(), entries);
  ASSERT_EQ(tatami.swatches.count("Basket 6 mm"), 1u);
  const gui::Texture basket = tatami.swatches.at("Basket 6 mm").texture;
  e.frame();
  EXPECT_TRUE(tatami.swatches.at("(plain)").texture == plain);
  auto& fill = *e.list().objects[0].stitch_style.get_if<StitchStyle::Fill>();
  // Written straight into the style, as an edit of the stitch length would be. The pointer isn't
  // checked: the test relies on a default Fill holding the Parallel algorithm.
  fill.algorithm.get_if<FillAlgorithm::Parallel>()->stitch_mm = 2.0f;
  e.frame();
  // The key stays the same and only the texture under it changes, so the count can't grow: this
  // cache replaces a changed swatch where the satin cache above adds new ones.
  EXPECT_EQ(tatami.swatches.size(), entries);
  EXPECT_FALSE(tatami.swatches.at("(plain)").texture == plain);
  EXPECT_TRUE(tatami.swatches.at("Basket 6 mm").texture == basket) << "the library swatches are reused";

  // A meander fill's stipple swatch follows the object's seed.
  ASSERT_TRUE(e.click_item("Meander"));
  e.frame();
  auto& meander = e.res<meander_preview::MeanderSwatchCache>();
  ASSERT_EQ(meander.swatches.count("(stipple)"), 1u);
  const gui::Texture stipple = meander.swatches.at("(stipple)").texture;
  e.list().objects[0].random_seed += 1;
  e.frame();
  EXPECT_FALSE(meander.swatches.at("(stipple)").texture == stipple);
}

// A meander fill's "New pattern…" opens the designer on a 10 mm straight
// line and "Edit pattern…" on the fill's own tile; either way the fill is
// the tile's target when it is saved.
TEST(StitchStyleEditor, MeanderPatternButtonsOpenTheDesignerForTheFill) {
  objects::DesignObject o = object(1, {square(0, 0, 20)});
  objects::style::Fill fill;
  objects::style::Meander meander;
  meander.pattern = meander_pattern::builtin_patterns()[4];
  fill.algorithm = meander;
  o.stitch_style = fill;
  StyleEditor e({o});
  e.frame();
  // Node count and name tell the two ways in apart: a new pattern has two nodes, the ends of its
  // line, and an empty name; an edited one brings those of the built-in tile set above.
  struct Case {
    const char* button;
    std::size_t nodes;
    const char* name;
  } const cases[] = {
      {"New pattern\u2026", 2, ""},
      {"Edit pattern\u2026", 3, "Zigzag 4 mm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    auto& state = e.res<meander_authoring::MeanderDesignerState>();
    // The first case leaves the designer open. Closing it and drawing a frame makes the later
    // check on state.open speak for this button's click alone.
    state.open = false;
    e.frame();
    const auto r = gui::item_rect("ui_side_panel.meander", c.button);
    ASSERT_TRUE(r);
    ASSERT_LT(r->max_y, ImGui::GetIO().DisplaySize.y) << "the button is out of sight";
    e.click(r->centre_x(), r->centre_y());
    e.frame();
    e.frame();
    ASSERT_TRUE(state.open);
    EXPECT_EQ(state.pattern.nodes.size(), c.nodes);
    EXPECT_EQ(state.pattern.name, c.name);
    EXPECT_EQ(state.targets, (std::vector<std::uint32_t>{1}));
    EXPECT_TRUE(state.use_on_selection);
  }
}

// The meander picker lists the library's tiles; picking one copies it into
// the fill.
TEST(StitchStyleEditor, MeanderPickerOffersTheLibraryTiles) {
  objects::DesignObject o = object(1, {square(0, 0, 20)});
  objects::style::Fill fill;
  fill.algorithm = objects::style::Meander{};
  o.stitch_style = fill;
  StyleEditor e({o});
  auto& library = e.res<meander_pattern::MeanderLibrary>();
  // The tile is a built-in with another name and row pitch, so the final comparison of whole
  // patterns can't be met by the built-in it was copied from.
  objects::MeanderPattern zed = meander_pattern::builtin_patterns()[4];
  zed.name = "Zed";
  zed.row_pitch_mm = 3.25f;
  library.patterns.push_back(zed);
  // The grid shows every swatch without scrolling.
  e.res<swatch_picker::PatternView>().grid = true;
  e.frame();
  e.frame();
  const auto entry = gui::item_rect("fill_meander_patterns", "Zed");
  ASSERT_TRUE(entry) << "the library tile is not listed";
  e.click(entry->centre_x(), entry->centre_y());
  e.frame();
  const auto* m = e.list().objects[0].stitch_style.get_if<StitchStyle::Fill>()->algorithm.get_if<FillAlgorithm::Meander>();
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(m->pattern.has_value());
  EXPECT_EQ(*m->pattern, zed);
}

// The motif picker's two entries show swatches drawn once; a change of the
// repeat length keeps them, turning the motif over redraws only its own.
TEST(StitchStyleEditorSwatches, MotifSwatchesFollowWhatTheyShow) {
  objects::DesignObject part = object(7, {square(0, 0, 4)});
  part.stitch_style = StitchStyle::Running{};
  part.thread_color = {0, 150, 0};
  objects::SatinMotif leaf;
  leaf.name = "Leaf";
  leaf.length_mm = 8.0f;
  leaf.width_mm = 4.0f;
  leaf.objects = std::make_shared<const std::vector<objects::DesignObject>>(std::vector<objects::DesignObject>{part});
  objects::DesignObject band = object(1, {square(0, 0, 20)});
  StitchStyle::Motif m;
  m.motif = leaf;
  band.stitch_style = m;
  band.thread_color = {200, 30, 30};
  StyleEditor e({band});
  e.frame();
  auto& cache = e.res<motif_preview::MotifSwatchCache>();
  // The keys begin with a null character, so the length must be given: built from the literal
  // alone, the string would end at that character and be empty. The lengths count it, 1 + 4 for
  // "none" and 1 + 7 for "current".
  const std::string plain_key("\0none", 5), current_key("\0current", 8);
  ASSERT_EQ(cache.swatches.count(plain_key), 1u);
  ASSERT_EQ(cache.swatches.count(current_key), 1u);
  EXPECT_EQ(cache.swatches.size(), 2u);
  const gui::Texture plain = cache.swatches.at(plain_key).texture;
  const gui::Texture current = cache.swatches.at(current_key).texture;
  EXPECT_TRUE(current) << "the saved motif has a swatch, not an empty well";
  // Looks the motif up anew on every call, so a change lands in the style the list holds now. The
  // object must have a Motif style with a motif in it, as neither step is checked.
  auto motif = [&]() -> objects::SatinMotif& { return *e.list().objects[0].stitch_style.get_if<StitchStyle::Motif>()->motif; };
  motif().length_scale = 1.5f;
  e.frame();
  e.frame();
  EXPECT_TRUE(cache.swatches.at(plain_key).texture == plain);
  EXPECT_TRUE(cache.swatches.at(current_key).texture == current);
  motif().flip = true;
  e.frame();
  EXPECT_TRUE(cache.swatches.at(plain_key).texture == plain);
  EXPECT_FALSE(cache.swatches.at(current_key).texture == current);

  // "None" drops the motif.
  const auto none = gui::item_rect("satin_motifs", "None");
  ASSERT_TRUE(none);
  ASSERT_GT(none->height(), 10.0f) << "the entry lies below the panel";
  e.click(none->centre_x(), none->centre_y());
  e.frame();
  EXPECT_FALSE(e.list().objects[0].stitch_style.get_if<StitchStyle::Motif>()->motif.has_value());
}

// The motif picker lists the motif library after "None" and the style's own
// motif: picking a library motif puts it into the style with the repeat
// settings the style had.
TEST(StitchStyleEditorSwatches, PickingALibraryMotifKeepsTheRepeatSettings) {
  objects::DesignObject part = object(7, {square(0, 0, 4)});
  objects::SatinMotif own;
  own.name = "Own";
  own.length_mm = 8.0f;
  own.width_mm = 4.0f;
  own.objects = std::make_shared<const std::vector<objects::DesignObject>>(std::vector<objects::DesignObject>{part});
  own.length_scale = 1.5f;
  own.flip = true;
  own.color_overrides = {objects::SlotColor{{1, 2, 3}, std::nullopt}};
  // Vine starts as a copy of the style's own motif and then differs in each field read back below,
  // so each value shows which side it came from: name, objects, colours and the 12 mm length from
  // the library, scale 1.5 and the flip from the style.
  objects::SatinMotif vine = own;
  vine.name = "Vine";
  vine.length_mm = 12.0f;
  vine.objects = std::make_shared<const std::vector<objects::DesignObject>>(std::vector<objects::DesignObject>{part, part});
  vine.length_scale = 1.0f;
  vine.flip = false;
  vine.color_overrides.clear();
  objects::DesignObject band = object(1, {square(0, 0, 20)});
  StitchStyle::Motif m;
  m.motif = own;
  band.stitch_style = m;
  StyleEditor e({band});
  e.res<motif::MotifLibrary>().motifs = {{"/nowhere/vine.tolvmotif", vine}};
  e.res<swatch_picker::PatternView>().grid = true;
  e.frame();
  e.frame();
  ASSERT_TRUE(gui::item_rect("satin_motifs", "Own")) << "the style's own motif is listed";
  const auto entry = gui::item_rect("satin_motifs", "Vine");
  ASSERT_TRUE(entry) << "the library motif is not listed";
  e.click(entry->centre_x(), entry->centre_y());
  e.frame();
  e.frame();
  const auto& picked = e.list().objects[0].stitch_style.get_if<StitchStyle::Motif>()->motif;
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->name, "Vine");
  // Equality of shared pointers compares addresses, so a copy of the two parts would fail here.
  EXPECT_EQ(picked->objects, vine.objects) << "the library's shared objects";
  EXPECT_EQ(picked->length_mm, 12.0f);
  EXPECT_EQ(picked->length_scale, 1.5f);
  EXPECT_TRUE(picked->flip);
  EXPECT_TRUE(picked->color_overrides.empty()) << "another motif's colours start from its own";
}

}  // namespace
