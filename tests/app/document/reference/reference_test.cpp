/*
 * Runs the picture loader and the reference plugin on real files in a temporary folder. A dropped
 * file becomes a record in ReferenceImageList, and the record's sprite field names the entity that
 * shows it. Later updates carry the record's placement to that entity. Decoding happens within the
 * frame or on a compute pool, with PictureLoads tracking what is pending by sprite. Refusals go
 * through a process-wide message box hook, so a test that looks at them clears g_boxes and
 * installs the recorder before its first update, and removes the recorder at the end.
 */
#include "app/document/reference/plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "app/document/edit_requests/requests.h"
#include "app/document/io/design_files.h"
#include "app/shell/ui_mode/layer_panel_tab.h"
#include "engine/components.h"
#include "engine/input.h"
#include "engine/render.h"
#include "engine/tasks.h"
#include "model/reference/ops.h"
#include "model/reference/reference.h"
#include "model/tools/active_tool.h"
#include "support/picture_files.h"

namespace reference {
namespace {

namespace fs = std::filesystem;

// Named after the running test, so that tests do not share a folder. It must be created inside a
// test body, because current_test_info() is null elsewhere.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("tolvane_ref_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(path);
  }
  ~TempDir() {
    // The overload with an error code does not throw on file system errors, which matters in a
    // destructor: a folder that cannot be removed is left behind instead of ending the test run.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

using picture_files::write_png;
using picture_files::write_webp;

// The hook takes a plain function, which cannot carry state, so the texts gather in a global.
// Whatever an earlier test recorded stays until it is cleared.
std::vector<std::string> g_boxes;
void record_box(const std::string&, const std::string& text) { g_boxes.push_back(text); }

TEST(ReferencePicture, LoadsRegularPictureFilesOnly) {
  TempDir dir;
  write_png(dir.path / "wide.png", 378, 189);
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // loader opens the file.
  std::ofstream(dir.path / "fake.png") << "not a picture";
  // A folder with a picture's extension shows that the name alone is not enough to be accepted.
  fs::create_directories(dir.path / "folder.png");

  const auto ok = load_picture(dir.path / "wide.png");
  ASSERT_TRUE(ok) << ok.error().message;
  EXPECT_EQ(ok->width, 378u);
  EXPECT_EQ(ok->height, 189u);
  write_webp(dir.path / "photo.webp", 37, 19);
  const auto webp = load_picture(dir.path / "photo.webp");
  ASSERT_TRUE(webp) << webp.error().message;
  EXPECT_EQ(webp->width, 37u);
  EXPECT_EQ(webp->height, 19u);

  struct Refused {
    fs::path path;
    // A fragment searched for in the error message, so the rest of the wording may change freely.
    const char* says;
  };
  // Each row fails for a different reason: no such path, a folder, a device that exists but is no
  // regular file, and a regular file whose content is not a picture.
  const Refused refused[] = {
      {dir.path / "missing.png", "does not exist"},
      {dir.path / "folder.png", "not a regular file"},
      {"/dev/null", "not a regular file"},
      {dir.path / "fake.png", "not a picture"},
  };
  for (const auto& r : refused) {
    const auto got = load_picture(r.path);
    ASSERT_FALSE(got) << r.path;
    EXPECT_NE(got.error().message.find(r.says), std::string::npos) << got.error().message;
  }
}

// A headless app with what the plugin's key and delete handling looks at: the tool, the panel tab
// and the keyboard. It starts with Select and References, the combination in which deleting is
// allowed.
struct Harness {
  engine::App app;
  Harness() {
    app.insert_resource(tools::ActiveTool::Select);
    app.insert_resource(ui_mode::LayerPanelTab::References);
    app.insert_resource(engine::ButtonInput<engine::KeyCode>{});
    app.add_plugin<ReferencePlugin>();
  }
  const ReferenceImageList& list() { return app.world().res<ReferenceImageList>(); }
  // Sends the message that a file dropped on a window would cause. Nothing is listed until the
  // next update reads it.
  void drop(const fs::path& p) {
    app.world().write_message(engine::FileDragAndDrop{engine::FileDragAndDrop::Kind::DroppedFile, {}, p.string()});
  }
  void key(engine::KeyCode k) {
    auto keys = app.world().res_mut<engine::ButtonInput<engine::KeyCode>>();
    // A key still held from an earlier call would not count as newly pressed, so the keyboard is
    // emptied first.
    keys->reset_all();
    keys->press(k);
    app.update();
    // Ends the fresh press before the second update. Otherwise PageUp would act twice and move the
    // image two places.
    app.world().res_mut<engine::ButtonInput<engine::KeyCode>>()->clear();
    app.update();
  }
};

// The upper-case extension is accepted, the text file is passed over without a message, and the
// broken picture is listed but reported.
TEST(ReferencePlugin, DroppedPicturesAreListedShownAndRefusalsTold) {
  TempDir dir;
  write_png(dir.path / "Wide.PNG", 378, 189);
  std::ofstream(dir.path / "notes.txt") << "text";
  std::ofstream(dir.path / "broken.png") << "text";
  g_boxes.clear();
  io::set_message_box(&record_box);
  Harness h;
  h.drop(dir.path / "Wide.PNG");
  h.drop(dir.path / "notes.txt");
  h.drop(dir.path / "broken.png");
  h.app.update();
  h.app.update();
  const auto& images = h.list().images;
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].name, "Wide");
  EXPECT_EQ(images[1].name, "broken");
  EXPECT_FALSE(h.list().selected);
  const auto size = size_mm(images[0]);
  ASSERT_TRUE(size);
  // 378 px divided by 3.7795 px per mm gives 100.013 mm, and 189 px gives 50.007 mm.
  EXPECT_NEAR(size->x, 100.013f, 1e-3f);
  EXPECT_NEAR(size->y, 50.007f, 1e-3f);
  // The refused picture stays listed without a picture, and the user is told.
  EXPECT_FALSE(images[1].pixel_size);
  // One box for three dropped files: notes.txt was skipped silently, and broken.png was reported
  // once although two updates ran.
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].find("broken.png"), std::string::npos);

  // The sprite carries the record's placement.
  ASSERT_TRUE(images[0].sprite);
  // The record stores the entity as plain bits, so it has to be turned back before the world can
  // be asked about it.
  const engine::Entity e = engine::Entity::from_bits(*images[0].sprite);
  {
    auto list = h.app.world().res_mut<ReferenceImageList>();
    list->images[0].position_mm = {10, 20};
    list->images[0].rotation = 0.5f;
    list->images[0].scale = {2, 0.5f};
  }
  h.app.update();
  h.app.update();
  const auto* t = h.app.world().get<engine::Transform>(e);
  ASSERT_TRUE(t);
  // The record holds millimetres and the transform pixels: 10 mm become 37.795 px.
  EXPECT_NEAR(t->translation.x, 10 * 3.7795f, 1e-3f);
  EXPECT_NEAR(t->translation.y, 20 * 3.7795f, 1e-3f);
  EXPECT_FLOAT_EQ(t->translation.z, -2.0f);
  EXPECT_FLOAT_EQ(t->rotation, 0.5f);
  EXPECT_FLOAT_EQ(t->scale.x, 2.0f);
  io::set_message_box(nullptr);
}

TEST(ReferencePlugin, KeysDeleteAndReorderOnTheReferencesTabOnly) {
  TempDir dir;
  Harness h;
  for (const char* n : {"a.png", "b.png", "c.png"}) {
    write_png(dir.path / n, 4, 4);
    h.drop(dir.path / n);
  }
  h.app.update();
  h.app.update();
  ASSERT_EQ(h.list().images.size(), 3u);
  // The list is a, b, c with c selected. PageUp swaps it with b, giving a, c, b, and the selection
  // follows the image from 2 to 1.
  h.app.world().res_mut<ReferenceImageList>()->selected = 2;
  h.key(engine::KeyCode::PageUp);
  EXPECT_EQ(h.list().selected, 1u);
  EXPECT_EQ(h.list().images[1].name, "c");

  // Another tab: Delete does nothing.
  *h.app.world().res_mut<ui_mode::LayerPanelTab>() = ui_mode::LayerPanelTab::Stitches;
  h.key(engine::KeyCode::Delete);
  EXPECT_EQ(h.list().images.size(), 3u);

  *h.app.world().res_mut<ui_mode::LayerPanelTab>() = ui_mode::LayerPanelTab::References;
  // Index 1 is now c. Its entity has to be noted before the deletion, because the record that
  // names it goes away.
  const engine::Entity gone = engine::Entity::from_bits(*h.list().images[1].sprite);
  h.key(engine::KeyCode::Delete);
  ASSERT_EQ(h.list().images.size(), 2u);
  // The selection is an index, so after a deletion it is cleared instead of pointing at whichever
  // image moved into the gap.
  EXPECT_FALSE(h.list().selected);
  EXPECT_FALSE(h.app.world().contains(gone));
  EXPECT_EQ(h.list().images[1].name, "b");
}

// Replacing changes the file behind a record but not its placement. The old sprite entity goes, a
// new one is made, and the pixel size is read again from the new file.
TEST(ReferencePlugin, AReplacedPictureLoadsAnewAtItsPlaceAndScale) {
  TempDir dir;
  write_png(dir.path / "a.png", 40, 20);
  write_png(dir.path / "b.png", 4, 4);
  write_webp(dir.path / "new.webp", 10, 30);
  Harness h;
  h.drop(dir.path / "a.png");
  h.drop(dir.path / "b.png");
  h.app.update();
  h.app.update();
  ASSERT_EQ(h.list().images.size(), 2u);
  // Both entities are noted before the replacement, so that afterwards the old one can be shown to
  // be gone and the other image's to be still in use.
  const engine::Entity old_sprite = engine::Entity::from_bits(*h.list().images[0].sprite);
  const engine::Entity other = engine::Entity::from_bits(*h.list().images[1].sprite);
  {
    auto list = h.app.world().res_mut<ReferenceImageList>();
    list->images[0].scale = {2, 3};
    list->images[0].position_mm = {7, 8};
    // This changes the record alone. The new picture is loaded and its sprite made by the updates
    // that follow.
    ASSERT_TRUE(replace_picture(*list, 0, (dir.path / "new.webp").string()));
  }
  h.app.update();
  h.app.update();
  const ReferenceImage& r = h.list().images[0];
  ASSERT_TRUE(r.pixel_size);
  EXPECT_EQ(*r.pixel_size, (std::pair<std::uint32_t, std::uint32_t>{10, 30}));
  EXPECT_EQ(r.scale, geom::Vec2(2, 3));
  ASSERT_TRUE(r.sprite);
  const engine::Entity fresh = engine::Entity::from_bits(*r.sprite);
  EXPECT_NE(fresh, old_sprite);
  EXPECT_FALSE(h.app.world().contains(old_sprite));
  // Both sprites show their own records: the other image was not shifted.
  const auto* t = h.app.world().get<engine::Transform>(fresh);
  ASSERT_TRUE(t);
  EXPECT_NEAR(t->translation.x, 7 * kPixelsPerMm, 1e-3f);
  EXPECT_FLOAT_EQ(t->scale.y, 3.0f);
  const auto* sprite = h.app.world().get<engine::Sprite>(fresh);
  ASSERT_TRUE(sprite && sprite->custom_size);
  // The sprite keeps the new picture's unscaled width of 10 px, while the scale of {2, 3} sits in
  // the transform. Multiplying it into the size as well would apply it twice.
  EXPECT_FLOAT_EQ(sprite->custom_size->x, 10.0f);
  const auto* t_other = h.app.world().get<engine::Transform>(other);
  ASSERT_TRUE(t_other);
  EXPECT_FLOAT_EQ(t_other->scale.x, 1.0f);
  EXPECT_EQ(h.list().images[1].name, "b");
}

TEST(ReferencePlugin, TheCommandBarDeleteRemovesTheSelectedImageOnTheReferencesTab) {
  TempDir dir;
  write_png(dir.path / "a.png", 4, 4);
  write_png(dir.path / "b.png", 4, 4);
  Harness h;
  h.drop(dir.path / "a.png");
  h.drop(dir.path / "b.png");
  h.app.update();
  h.app.world().res_mut<ReferenceImageList>()->selected = 0;
  // One delete request under a given tab and tool, and the number of images that must be left
  // after it.
  struct Step {
    ui_mode::LayerPanelTab tab;
    tools::ActiveTool tool;
    std::size_t left;
  };
  // Another tab or another tool: the request is used up without deleting.
  const Step steps[] = {
      {ui_mode::LayerPanelTab::Stitches, tools::ActiveTool::Select, 2},
      {ui_mode::LayerPanelTab::References, tools::ActiveTool::Pen, 2},
      {ui_mode::LayerPanelTab::References, tools::ActiveTool::Select, 1},
  };
  // The image at index 0 stays selected through the two refused steps, so the third step removes
  // a.png and leaves b.
  for (const Step& s : steps) {
    *h.app.world().res_mut<ui_mode::LayerPanelTab>() = s.tab;
    *h.app.world().res_mut<tools::ActiveTool>() = s.tool;
    h.app.world().write_message(edit_requests::DeleteRequest{});
    h.app.update();
    EXPECT_EQ(h.list().images.size(), s.left);
  }
  EXPECT_EQ(h.list().images[0].name, "b");
  EXPECT_FALSE(h.list().selected);
}

// Decoding on the pool ends where decoding in the frame does: the same
// sizes, the same refusal told, a sprite with the picture; on the pool the
// first frame lists the records as loading and shows nothing yet.
TEST(ReferencePlugin, PicturesDecodedOnThePoolEndAsInTheFrame) {
  TempDir dir;
  write_png(dir.path / "wide.png", 378, 189);
  std::ofstream(dir.path / "broken.png") << "text";
  struct Case {
    const char* what;
    bool on_pool;
  };
  for (const Case c : {Case{"in the frame", false}, Case{"on the pool", true}}) {
    SCOPED_TRACE(c.what);
    g_boxes.clear();
    io::set_message_box(&record_box);
    Harness h;
    if (c.on_pool) {
      // Decoding moves to the pool through these two resources: the workers and the marker that
      // asks for their use.
      h.app.insert_resource(engine::ComputePool(2));
      h.app.insert_resource(DecodeOnPool{});
    }
    h.drop(dir.path / "wide.png");
    h.drop(dir.path / "broken.png");
    h.app.update();
    ASSERT_EQ(h.list().images.size(), 2u);
    const auto& loads = h.app.world().res<PictureLoads>();
    for (const auto& r : h.list().images) {
      // Within the frame, decoding has already finished after one update. On the pool the record
      // exists with its sprite, but its size is still unknown.
      EXPECT_EQ(loads.loading(r.sprite), c.on_pool) << r.name;
      if (c.on_pool) {
        EXPECT_FALSE(r.pixel_size) << r.name;
      }
    }
    if (c.on_pool) {
      EXPECT_TRUE(g_boxes.empty());
      // Waits until the launched decodes are done, so the next update is sure to find their
      // results. Without it the outcome would depend on thread timing.
      h.app.world().res<engine::ComputePool>().wait_launched();
    }
    h.app.update();
    h.app.update();
    const auto& images = h.list().images;
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].pixel_size, (std::pair<std::uint32_t, std::uint32_t>{378, 189}));
    EXPECT_FALSE(images[1].pixel_size);
    for (const auto& r : images) EXPECT_FALSE(h.app.world().res<PictureLoads>().loading(r.sprite));
    // The refusal is told once on both ways, even though several updates ran after the decode.
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].find("broken.png"), std::string::npos);
    const auto* sprite = h.app.world().get<engine::Sprite>(engine::Entity::from_bits(*images[0].sprite));
    ASSERT_TRUE(sprite);
    EXPECT_TRUE(sprite->custom_size.has_value());
    io::set_message_box(nullptr);
  }
}

// A picture whose record is deleted while it decodes is dropped quietly.
TEST(ReferencePlugin, APictureDeletedWhileDecodingIsDropped) {
  TempDir dir;
  write_png(dir.path / "wide.png", 378, 189);
  g_boxes.clear();
  io::set_message_box(&record_box);
  Harness h;
  h.app.insert_resource(engine::ComputePool(2));
  h.app.insert_resource(DecodeOnPool{});
  h.drop(dir.path / "wide.png");
  h.app.update();
  {
    auto list = h.app.world().res_mut<ReferenceImageList>();
    // delete_selected works on the selection, and a dropped picture is not selected by itself.
    list->selected = 0;
    delete_selected(*list);
  }
  // The decode finishes after its record is gone, so the next update meets a result that nobody is
  // waiting for.
  h.app.world().res<engine::ComputePool>().wait_launched();
  h.app.update();
  h.app.update();
  EXPECT_TRUE(h.list().images.empty());
  // The pending entry must go along with the record, or it would stay in the table with no sprite
  // left to claim it.
  EXPECT_TRUE(h.app.world().res<PictureLoads>().by_sprite.empty());
  EXPECT_TRUE(g_boxes.empty());
  io::set_message_box(nullptr);
}

}  // namespace
}  // namespace reference
