// The side panel's Guides, References and Hoop lists with hundreds of rows,
// driven through the assembled editor without a window: a frame lays out
// only the rows in view (rows never scrolled to are never drawn), and once
// the list is scrolled to its end a click on a row there acts on that row's
// item, not on the one at the same place before the scroll.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/shell/gui/widgets.h"
#include "app/panel/ui_side_panel/layer_panel_tab.h"
#include "model/hoop/hoops.h"
#include "model/objects/object_list.h"
#include "model/reference/ops.h"
#include "model/reference/reference.h"
#include "support/gui_driver.h"
#include "support/picture_files.h"

namespace {

namespace fs = std::filesystem;
using ui_side_panel::LayerPanelTab;

constexpr std::size_t kLongListRows = 300;

std::string long_list_label(std::size_t k) { return "Row " + std::to_string(k); }

struct LongListPicture {
  fs::path path = fs::temp_directory_path() / "tolvane_long_lists_tab.png";
  LongListPicture() { picture_files::write_png(path, 4, 4); }
  ~LongListPicture() {
    std::error_code ec;
    fs::remove(path, ec);
  }
};

// Guides, in list order Row 0 first.
void fill_guides(engine::App& app, const fs::path&) {
  objects::ObjectList list;
  for (std::size_t k = 0; k < kLongListRows; ++k) list.add_guide();
  list.selected.clear();
  for (std::size_t k = 0; k < kLongListRows; ++k) list.objects[k].name = long_list_label(k);
  app.insert_resource(std::move(list));
}
std::optional<std::size_t> chosen_guide(gui_test::Driver& e) {
  const auto& list = e.res<objects::ObjectList>();
  if (list.selected.size() != 1) return std::nullopt;
  return list.index_of(list.selected.front());
}

void fill_references(engine::App& app, const fs::path& picture) {
  reference::ReferenceImageList refs;
  for (std::size_t k = 0; k < kLongListRows; ++k) {
    refs.images.push_back(reference::record_from_path(picture.string()));
    refs.images.back().name = long_list_label(k);
  }
  app.insert_resource(std::move(refs));
}
std::optional<std::size_t> chosen_reference(gui_test::Driver& e) {
  return e.res<reference::ReferenceImageList>().selected;
}

void fill_hoops(engine::App& app, const fs::path&) {
  hoop::Hoops hoops;
  for (std::size_t k = 0; k < kLongListRows; ++k) hoop::add_frame(hoops, hoop::HoopDefaults{});
  for (std::size_t k = 0; k < kLongListRows; ++k) hoops.hoops[k].name = long_list_label(k);
  app.insert_resource(std::move(hoops));
}
std::optional<std::size_t> chosen_hoop(gui_test::Driver& e) { return e.res<hoop::Hoops>().active_index(); }

struct LongListCase {
  const char* name;
  LayerPanelTab tab;
  const char* scope;  // where the list records its rows
  void (*fill)(engine::App&, const fs::path& picture);
  std::optional<std::size_t> (*chosen)(gui_test::Driver&);
};

const LongListCase kLongListCases[] = {
    {"Guides", LayerPanelTab::Guides, "ui_side_panel.guides", fill_guides, chosen_guide},
    {"References", LayerPanelTab::References, "ui_side_panel.references", fill_references, chosen_reference},
    {"Hoop", LayerPanelTab::Hoop, "ui_side_panel.hoops", fill_hoops, chosen_hoop},
};

class LongSidePanelList : public ::testing::TestWithParam<LongListCase> {};

TEST_P(LongSidePanelList, DrawsOnlyTheRowsInViewAndClicksActOnTheScrolledRow) {
  const LongListCase& c = GetParam();
  LongListPicture picture;
  gui_test::Driver e([&](engine::App& app) {
    c.fill(app, picture.path);
    app.insert_resource(c.tab);
  });
  for (int i = 0; i < 4; ++i) e.frame();
  auto rect_of = [&](std::size_t k) { return gui::item_rect(c.scope, long_list_label(k)); };

  // The rows drawn are a run from the top, a list's height of them: the
  // others were never laid out.
  ASSERT_TRUE(rect_of(0)) << c.name;
  std::size_t drawn = 0;
  while (drawn < kLongListRows && rect_of(drawn)) ++drawn;
  EXPECT_GE(drawn, 2u) << c.name;
  EXPECT_LT(drawn, kLongListRows / 10) << c.name;
  for (std::size_t k = drawn; k < kLongListRows; ++k) EXPECT_FALSE(rect_of(k)) << c.name << " row " << k;

  // The wheel over the list scrolls it to its end.
  const gui::Rect top = *rect_of(0);
  e.move(top.centre_x(), top.centre_y());
  const std::size_t last = kLongListRows - 1;
  auto wheel_down = [&] {
    engine::headless::send(e.app, engine::MouseWheel{engine::MouseScrollUnit::Line, 0, -3, e.window()});
    e.frame();
  };
  for (int i = 0; i < 600 && !rect_of(last); ++i) wheel_down();
  ASSERT_TRUE(rect_of(last)) << c.name << ": the list did not scroll to its end";

  // The last row and the one above it, clicked where they are drawn now. A
  // selection may show a block under the list that makes it shorter: the
  // wheel takes it to its end again before each click.
  for (std::size_t k : {last - 1, last}) {
    for (int i = 0; i < 10; ++i) wheel_down();
    for (int i = 0; i < 2; ++i) e.frame();
    const gui::Rect r = *rect_of(k);
    e.click(r.centre_x(), r.centre_y());
    for (int i = 0; i < 2; ++i) e.frame();
    EXPECT_EQ(c.chosen(e), std::optional<std::size_t>(k)) << c.name << " row " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Tabs, LongSidePanelList, ::testing::ValuesIn(kLongListCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
