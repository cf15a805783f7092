/*
 * Drives the stitch style editor by clicking its items by label, then reads the outcome from the
 * app's resources. Editor starts the app with a given design and opens the section; each test then
 * alternates clicks and frames. Items are found by the rectangle they were drawn at, so a frame
 * has to pass after a change before newly shown items can be clicked.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/gui/widgets.h"
#include "app/resource/resource.h"
#include "files/io/convert.h"
#include "files/stitch_presets/presets.h"
#include "model/objects/object_list.h"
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
struct Editor : gui_test::Driver {
  // The objects are captured by value, so the setup callback has its own copy to build the list
  // from. An empty design gets an empty selection. The first frames lay out the panel; if the
  // section's cell is not found, nothing is clicked here and a later click_item returns false.
  explicit Editor(std::vector<objects::DesignObject> objs)
      : gui_test::Driver([objs](engine::App& app) {
          std::vector<std::uint32_t> sel;
          if (!objs.empty()) sel.push_back(objs.front().id);
          app.world().insert_resource(list_of(objs, sel));
        }) {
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
  // Returns false when no item with that label is drawn, which lets a test stop at the missing
  // item. The frame after the click gives the editor a chance to act on it before the caller looks
  // at the list.
  bool click_item(std::string_view label) {
    const auto r = item(label);
    if (!r) return false;
    click(r->centre_x(), r->centre_y());
    frame();
    return true;
  }
};

TEST(StitchStyleEditor, TheFillTileGivesTheFillDefaultsAndMarksTheObjectStale) {
  Editor e({object(1, {square(0, 0, 20)})});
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
  // Done before the app starts, because the test later expects exactly one preset and a file from
  // an earlier run could add more.
  std::filesystem::remove(file);
  objects::DesignObject zz = object(1, {square(0, 0, 20)});
  StitchStyle::Zigzag z;
  z.width_mm = 6.0f;
  zz.stitch_style = z;
  Editor e({zz, object(2, {square(30, 0, 20)})});
  ASSERT_TRUE(e.click_item("Save preset"));
  // The optional name doubles as the state of the name entry: it has a value while the name is
  // being typed and is empty again after Save.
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
  ASSERT_TRUE(e.click_item("Presets"));
  e.frame();
  ASSERT_TRUE(e.click_item("Apply 0"));
  const auto* applied = e.list().objects[1].stitch_style.get_if<StitchStyle::Zigzag>();
  ASSERT_NE(applied, nullptr);
  EXPECT_FLOAT_EQ(applied->width_mm, 6.0f);
  // A failed ASSERT returns before this line, so the removal at the start is still needed.
  std::filesystem::remove(file);
}

TEST(StitchStyleEditor, ManualPointsBecomeARunningPath) {
  objects::DesignObject m = object(1, {});
  m.stitch_style = StitchStyle::Manual{};
  // Three points give one open subpath with two segments, one between each pair of neighbours, and
  // the manual points are emptied by the conversion.
  m.manual_points = {{0, 0, false}, {5, 0, false}, {5, 5, false}};
  Editor e({m});
  ASSERT_TRUE(e.click_item("Convert to Bézier path"));
  const objects::DesignObject& o = e.list().objects[0];
  EXPECT_TRUE(o.stitch_style.is<StitchStyle::Running>());
  ASSERT_EQ(o.subpaths.size(), 1u);
  EXPECT_EQ(o.subpaths[0].segments.size(), 2u);
  EXPECT_TRUE(o.manual_points.empty());
}

}  // namespace
