// The side panel's built-in icons: the size and colour rewrite, every
// icon's picture, and the system that loads them into
// the icon slots once the GUI exists.

#include <gtest/gtest.h>

#include <string>

#include "app/panel/ui_side_panel/icon_raster.h"
#include "app/panel/ui_side_panel/stitch_icons.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/preferences/preferences.h"
#include "model/objects/object_list.h"
#include "support/gui_driver.h"
#include "support/model_fixtures.h"

namespace {

using ui_side_panel::kIconCount;
using ui_side_panel::kIconNames;
using ui_side_panel::RgbaImage;

struct Pixel {
  int r, g, b, a;
};
Pixel at(const RgbaImage& im, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(im.width) + static_cast<std::size_t>(x)) * 4u;
  return {im.rgba[i], im.rgba[i + 1], im.rgba[i + 2], im.rgba[i + 3]};
}

TEST(IconRewrite, SizeThenColourEveryOccurrence) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"the pair", R"(<svg width="24" height="24">)", R"(<svg width="72" height="72">)"},
      {"width alone", R"(<svg width="24" height="30">)", R"(<svg width="72" height="30">)"},
      {"height alone", R"(<svg height="24">)", R"(<svg height="72">)"},
      {"two spaces are not the pair, each is still rewritten", R"(<svg width="24"  height="24">)",
       R"(<svg width="72"  height="72">)"},
      {"other sizes stay", R"(<svg width="128" height="128"><rect width="240"/></svg>)",
       R"(<svg width="128" height="128"><rect width="240"/></svg>)"},
      {"every colour", R"(<g stroke="currentColor" fill="currentColor"/>)", R"(<g stroke="white" fill="white"/>)"},
      {"stroke widths are not sizes", R"(<path stroke-width="1.5"/>)", R"(<path stroke-width="1.5"/>)"},
      {"nothing to do", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ui_side_panel::rewrite_icon_text(c.in), c.out) << c.what;
}

// Every icon: a 24-unit view box in currentColor; its picture is white
// wherever it is drawn, not empty, and of the size its root declares.
TEST(BuiltinIcons, EveryIconRasterisesWhiteAtItsSize) {
  int at72 = 0, at128 = 0, at24 = 0;
  for (std::size_t i = 0; i < kIconCount; ++i) {
    const std::string_view name = kIconNames[i];
    const std::string_view src = ui_side_panel::icon_source(i);
    EXPECT_NE(src.find(R"(viewBox="0 0 24 24")"), std::string_view::npos) << name;
    EXPECT_NE(src.find("currentColor"), std::string_view::npos) << name;
    // Only the root may declare a 24-unit size.
    const std::size_t root_end = src.find('>');
    EXPECT_EQ(src.find(R"(width="24")", root_end), std::string_view::npos) << name;
    EXPECT_EQ(src.find(R"(height="24")", root_end), std::string_view::npos) << name;
    EXPECT_EQ(ui_side_panel::icon_index(name), i);

    const auto image = ui_side_panel::rasterise_icon(i);
    ASSERT_TRUE(image) << name << ": " << image.error().message;
    const RgbaImage& im = image.value();
    EXPECT_EQ(im.width, im.height) << name;
    if (im.width == 72) ++at72;
    if (im.width == 128) ++at128;
    if (im.width == 24) ++at24;
    const int want = name == "type_stop" ? 24
                     : (name == "type_satin_column" || name == "type_manual" || name == "type_text") ? 128
                                                                                                       : 72;
    EXPECT_EQ(im.width, want) << name;
    int solid = 0, not_white = 0;
    for (int y = 0; y < im.height; ++y)
      for (int x = 0; x < im.width; ++x) {
        const Pixel p = at(im, x, y);
        if (p.a >= 128) ++solid;
        if (p.a > 0 && (p.r != 255 || p.g != 255 || p.b != 255)) ++not_white;
      }
    EXPECT_GT(solid, im.width * im.height / 100) << name << " is (almost) empty";
    EXPECT_LT(solid, im.width * im.height * 9 / 10) << name << " is a blot";
    EXPECT_EQ(not_white, 0) << name;
  }
  EXPECT_EQ(at72, 44);
  EXPECT_EQ(at128, 3);
  EXPECT_EQ(at24, 1);
  EXPECT_FALSE(ui_side_panel::icon_index("no_such_icon"));
}

// In the assembled editor the slots fill in the first frames with a GUI
// pass; emptying the first slot makes the next frame replace all of them.
TEST(StitchIconSystem, FillsEverySlotOnceAndAgainWhenTheFirstIsEmptied) {
  gui_test::Driver d;
  auto& icons = d.res<ui_side_panel::StitchStyleIcons>();
  for (std::size_t i = 0; i < kIconCount; ++i) {
    ASSERT_TRUE(icons.slots[i]) << kIconNames[i];
    EXPECT_EQ(icons.slots[i].name(), kIconNames[i]);
  }
  EXPECT_EQ(icons.slots[0].size().x, 72.0f);
  EXPECT_EQ(icons.get("type_text")->size().x, 128.0f);
  EXPECT_EQ(icons.get("type_stop")->size().y, 24.0f);
  EXPECT_EQ(icons.get("nothing"), nullptr);

  const gui::Texture before = icons.slots[5];
  d.frame();
  EXPECT_TRUE(d.res<ui_side_panel::StitchStyleIcons>().slots[5] == before) << "loaded once, not every frame";

  d.res<ui_side_panel::StitchStyleIcons>().slots[0] = gui::Texture();
  d.frame();
  const auto& again = d.res<ui_side_panel::StitchStyleIcons>();
  EXPECT_TRUE(again.slots[0]);
  EXPECT_FALSE(again.slots[5] == before) << "every slot is replaced";
}

// The panel's square icon button: 26 points (34 with large controls), a
// label widens it; while disabled it reports no click.
TEST(IconButton, SizeLabelTouchAndDisabled) {
  using model_ops_test::object;
  using model_ops_test::square;
  gui_test::Driver d([](engine::App& app) {
    app.world().insert_resource(model_ops_test::list_of({object(1, {square(0, 0, 10)}), object(2, {square(20, 0, 10)})}, {}));
  });
  d.frame();
  auto up = gui::item_rect("ui_side_panel.icon_button", "op_move_up");
  const auto sort = gui::item_rect("ui_side_panel.icon_button", "op_color_sort");
  ASSERT_TRUE(up && sort);
  EXPECT_FLOAT_EQ(up->max_x - up->min_x, 26.0f);
  EXPECT_FLOAT_EQ(up->max_y - up->min_y, 26.0f);
  EXPECT_GT(sort->max_x - sort->min_x, 26.0f + 5.0f + 40.0f) << "the label follows the icon";
  EXPECT_FLOAT_EQ(sort->max_y - sort->min_y, 26.0f);

  // Nothing selected: raising is disabled and the click changes nothing.
  auto order = [&] {
    std::vector<std::uint32_t> ids;
    for (const auto& o : d.res<objects::ObjectList>().objects) ids.push_back(o.id);
    return ids;
  };
  const auto before = order();
  d.click(up->centre_x(), up->centre_y());
  d.frame();
  EXPECT_EQ(order(), before);
  // With an object selected the same click moves it.
  d.res<objects::ObjectList>().selected = {before.back()};
  d.frame();
  d.frame();
  up = gui::item_rect("ui_side_panel.icon_button", "op_move_up");
  ASSERT_TRUE(up);
  d.click(up->centre_x(), up->centre_y());
  d.frame();
  EXPECT_NE(order(), before);

  d.res<preferences::EditorSettings>().ui_mode = preferences::UiMode::Touch;
  for (int i = 0; i < 3; ++i) d.frame();
  up = gui::item_rect("ui_side_panel.icon_button", "op_move_up");
  ASSERT_TRUE(up);
  EXPECT_FLOAT_EQ(up->max_x - up->min_x, 34.0f);
  EXPECT_FLOAT_EQ(up->max_y - up->min_y, 34.0f);
  // The layout is a stored preference: leave the desktop one for the next
  // tests.
  d.res<preferences::EditorSettings>().ui_mode = preferences::UiMode::Desktop;
  for (int i = 0; i < 3; ++i) d.frame();
}

}  // namespace
