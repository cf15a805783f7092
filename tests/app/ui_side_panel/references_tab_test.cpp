// The References tab driven through the assembled editor without a window:
// pictures added with "Add reference" are listed and shown on the canvas,
// the selected one gets the reference image block, whose "Replace image…"
// loads another picture at the same place and scale.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/file_dialog/native.h"
#include "app/gui/widgets.h"
#include "app/ui_side_panel/layer_panel_tab.h"
#include "engine/components.h"
#include "model/reference/ops.h"
#include "model/reference/reference.h"
#include "support/gui_driver.h"
#include "support/picture_files.h"

namespace {

namespace fs = std::filesystem;

// Open dialogs answer with the queued paths, front first; none = cancel.
struct Answers final : file_dialog::NativeDialogs {
  std::vector<fs::path> queue;
  std::vector<std::vector<std::string>> extensions;  // what each open dialog offered
  std::optional<fs::path> save_file(const file_dialog::Filter&, const std::string&) override { return std::nullopt; }
  std::optional<fs::path> open_file(const file_dialog::Filter& f) override {
    extensions.push_back(f.extensions);
    if (queue.empty()) return std::nullopt;
    fs::path p = queue.front();
    queue.erase(queue.begin());
    return p;
  }
  std::optional<fs::path> pick_folder(const std::optional<fs::path>&) override { return std::nullopt; }
  void error_box(const std::string&, const std::string&) override {}
};

struct Editor : gui_test::Driver {
  std::shared_ptr<Answers> answers;
  explicit Editor(std::shared_ptr<Answers> a)
      : gui_test::Driver([a](engine::App& app) { app.insert_resource(file_dialog::Dialogs{a}); }), answers(a) {}
  reference::ReferenceImageList& refs() { return res<reference::ReferenceImageList>(); }
  bool click_item(std::string_view scope, std::string_view label) {
    const auto r = gui::item_rect(scope, label);
    if (!r) return false;
    click(r->centre_x(), r->centre_y());
    for (int i = 0; i < 3; ++i) frame();
    return true;
  }
};

struct Folder {
  fs::path path = fs::temp_directory_path() /
                  ("tolvane_refs_tab_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  Folder() {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

TEST(ReferencesTab, AddedPicturesAreListedShownReplacedAndDeleted) {
  Folder dir;
  picture_files::write_webp(dir.path / "sketch.webp", 378, 189);
  picture_files::write_png(dir.path / "scan.png", 20, 60);
  auto answers = std::make_shared<Answers>();
  answers->queue = {dir.path / "sketch.webp"};
  Editor e(answers);
  ASSERT_TRUE(e.click_item("ui_side_panel.tabs", "References"));
  EXPECT_EQ(e.res<ui_side_panel::LayerPanelTab>(), ui_side_panel::LayerPanelTab::References);

  ASSERT_TRUE(e.click_item("ui_side_panel.references", "Add reference"));
  ASSERT_EQ(answers->extensions.size(), 1u);
  EXPECT_EQ(answers->extensions[0], (std::vector<std::string>{"png", "jpg", "jpeg", "bmp", "gif", "webp"}));
  ASSERT_EQ(e.refs().images.size(), 1u);
  const reference::ReferenceImage& r = e.refs().images[0];
  EXPECT_EQ(r.name, "sketch");
  EXPECT_FLOAT_EQ(r.opacity, 0.5f);
  EXPECT_FALSE(e.refs().selected);
  // Loaded and on the canvas: its natural size, a visible sprite.
  const auto size = reference::size_mm(r);
  ASSERT_TRUE(size);
  EXPECT_NEAR(size->x, 100.013f, 1e-3f);
  ASSERT_TRUE(r.sprite);
  const auto* vis = e.app.world().get<engine::Visibility>(engine::Entity::from_bits(*r.sprite));
  ASSERT_TRUE(vis);
  EXPECT_NE(*vis, engine::Visibility::Hidden);

  // Its row: a click selects it and shows the reference image block.
  ASSERT_TRUE(e.click_item("ui_side_panel.references", "sketch"));
  EXPECT_EQ(e.refs().selected, 0u);
  ASSERT_TRUE(gui::item_rect("ui_side_panel.reference", "Convert to stitches\xE2\x80\xA6"));
  // The greyed convert button does nothing.
  ASSERT_TRUE(e.click_item("ui_side_panel.reference", "Convert to stitches\xE2\x80\xA6"));
  EXPECT_EQ(e.refs().images.size(), 1u);
  EXPECT_EQ(answers->extensions.size(), 1u);

  // Replace: a new picture at the same place and scale.
  e.refs().images[0].scale = {2, 0.5f};
  e.refs().images[0].position_mm = {12, -4};
  answers->queue = {dir.path / "scan.png"};
  ASSERT_TRUE(e.click_item("ui_side_panel.reference", "Replace image\xE2\x80\xA6"));
  const reference::ReferenceImage& after = e.refs().images[0];
  EXPECT_EQ(after.path, (dir.path / "scan.png").string());
  EXPECT_EQ(after.name, "sketch");
  EXPECT_EQ(after.scale, geom::Vec2(2, 0.5f));
  EXPECT_EQ(after.position_mm, geom::Vec2(12, -4));
  ASSERT_TRUE(after.pixel_size);
  EXPECT_EQ(*after.pixel_size, (std::pair<std::uint32_t, std::uint32_t>{20, 60}));
  EXPECT_EQ(e.refs().selected, 0u);

  // Delete with the select tool on this tab removes it.
  e.key(engine::KeyCode::Delete);
  e.frame();
  EXPECT_TRUE(e.refs().images.empty());
  EXPECT_FALSE(e.refs().selected);
}

TEST(ReferencesTab, ACancelledDialogAddsNothing) {
  auto answers = std::make_shared<Answers>();
  Editor e(answers);
  ASSERT_TRUE(e.click_item("ui_side_panel.tabs", "References"));
  ASSERT_TRUE(e.click_item("ui_side_panel.references", "Add reference"));
  EXPECT_EQ(answers->extensions.size(), 1u);
  EXPECT_TRUE(e.refs().images.empty());
}

}  // namespace
