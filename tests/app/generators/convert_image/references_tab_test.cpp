// The References tab driven through the assembled editor without a window:
// pictures added with "Add reference" are listed and shown on the canvas,
// the selected one gets the reference image block, whose "Replace image…"
// loads another picture at the same place and scale.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/generators/convert_image/state.h"
#include "app/shell/file_dialog/native.h"
#include "app/shell/gui/widgets.h"
#include "app/panel/ui_side_panel/layer_panel_tab.h"
#include "engine/components.h"
#include "model/preferences/editor_settings.h"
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

struct ReferencesEditor : gui_test::Driver {
  std::shared_ptr<Answers> answers;
  explicit ReferencesEditor(std::shared_ptr<Answers> a)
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
  ReferencesEditor e(answers);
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
  // The convert button opens the wizard on this picture, where it lies,
  // without asking for a file; Cancel leaves the references as they were.
  e.refs().images[0].scale = {2, 2};
  ASSERT_TRUE(e.click_item("ui_side_panel.reference", "Convert to stitches\xE2\x80\xA6"));
  e.frame();
  auto& wizard = e.res<convert_image::ConvertImageState>();
  EXPECT_TRUE(wizard.open);
  EXPECT_TRUE(wizard.has_source);
  ASSERT_TRUE(wizard.placement);
  EXPECT_EQ(wizard.placement->scale_x, 2.0);
  EXPECT_NEAR(wizard.width_mm, 2.0f * float(r.pixel_size->first) / 3.7795f, 0.01f);
  convert_image::close_wizard(wizard);
  e.frame();
  e.refs().images[0].scale = {1, 1};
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
  ReferencesEditor e(answers);
  ASSERT_TRUE(e.click_item("ui_side_panel.tabs", "References"));
  ASSERT_TRUE(e.click_item("ui_side_panel.references", "Add reference"));
  EXPECT_EQ(answers->extensions.size(), 1u);
  EXPECT_TRUE(e.refs().images.empty());
}

}  // namespace

namespace {

// Thirty pictures p00 ... p29 in a long References list; the row of `label`
// is dragged by `dy` points in quick frames, as a finger does.
struct LongList {
  Folder dir;
  std::unique_ptr<ReferencesEditor> e;
  explicit LongList(bool touch) {
    auto answers = std::make_shared<Answers>();
    e = std::make_unique<ReferencesEditor>(answers);
    e->res<preferences::EditorSettings>().ui_mode = touch ? preferences::UiMode::Touch : preferences::UiMode::Desktop;
    for (int i = 0; i < 30; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "p%02d.png", i);
      picture_files::write_png(dir.path / name, 4, 4);
      e->refs().images.push_back(reference::record_from_path((dir.path / name).string()));
    }
    for (int i = 0; i < 3; ++i) e->frame();
    EXPECT_TRUE(e->click_item("ui_side_panel.tabs", "References"));
    EXPECT_EQ(e->res<ui_side_panel::LayerPanelTab>(), ui_side_panel::LayerPanelTab::References);
    for (int i = 0; i < 3; ++i) e->frame();
  }
  void drag(const char* label, float dy) {
    const auto r = gui::item_rect("ui_side_panel.references", label);
    ASSERT_TRUE(r);
    const float x = r->centre_x(), y = r->centre_y();
    e->move(x, y);
    e->button(engine::ButtonState::Pressed);
    for (int k = 1; k <= 8; ++k) e->move(x, y + dy * float(k) / 8.0f);
    e->button(engine::ButtonState::Released);
    for (int i = 0; i < 3; ++i) e->frame();
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& r : e->refs().images) out.push_back(r.name);
    return out;
  }
};

TEST(ReferencesTab, AFingerDragScrollsTheListInTheTouchLayout) {
  LongList l(true);
  const auto before = gui::item_rect("ui_side_panel.references", "p03");
  ASSERT_TRUE(before);
  const auto order = l.names();
  l.drag("p03", -80.0f);
  const auto after = gui::item_rect("ui_side_panel.references", "p03");
  ASSERT_TRUE(after);
  // The rows moved up with the finger (less the first points of the move,
  // before it counted as a scroll); nothing was reordered or selected.
  EXPECT_LT(after->min_y, before->min_y - 40.0f);
  EXPECT_GT(after->min_y, before->min_y - 81.0f);
  EXPECT_EQ(l.names(), order);
  EXPECT_FALSE(l.e->refs().selected);
}

TEST(ReferencesTab, TheSameMoveWithAMouseDragsTheRow) {
  LongList l(false);
  l.drag("p03", -80.0f);
  // Two rows of 38 points up: p03 lands in front of p01.
  const auto names = l.names();
  ASSERT_EQ(names.size(), 30u);
  EXPECT_EQ(names[1], "p03");
  EXPECT_EQ(names[2], "p01");
}

}  // namespace
