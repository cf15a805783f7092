/*
 * Drives the motif import and create windows through a headless editor and checks what they do to
 * the design, the motif library and the files on disk. A test writes a request message, runs a few
 * frames so the window opens and lays out, then clicks items at their drawn positions and reads
 * the state resources. The fixtures depend on construction order: APPDATA has to point at a fresh
 * folder before the editor is built, and is put back only after the editor is gone.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/shell/gui/widgets.h"
#include "app/designers/motif_authoring/motif_authoring.h"
#include "files/io/motif_file.h"
#include "model/objects/object_list.h"
#include "support/gui_driver.h"
#include "support/model_fixtures.h"

namespace {

namespace fs = std::filesystem;

// The editor with a per-user folder of its own (its motifs folder empty
// unless a test puts files there) and a design of two objects, the second
// selected.
struct MotifWindows : gui_test::Driver {
  // Static because EmptyFolder calls it before any editor exists. The process id and test name
  // keep tests running side by side in separate folders.
  static fs::path fresh_appdata() {
    const fs::path dir = fs::temp_directory_path() / ("tolvane_motif_windows_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "tolvane");
    std::ofstream(dir / "tolvane" / "terms.json") << "{\n  \"version\": 1,\n  \"accepted_at\": 0\n}";
    ::setenv("APPDATA", dir.c_str(), 1);
    return dir;
  }
  // Still empty while the editor is being built; the derived constructors fill it in so that the
  // destructor knows what to delete.
  fs::path appdata;
  explicit MotifWindows(bool with_leaf)
      : gui_test::Driver([with_leaf](engine::App& app) {
          if (with_leaf) {
            const fs::path folder = motif_authoring::user_motifs_dir();
            fs::create_directories(folder);
            objects::SatinMotif leaf;
            leaf.name = "Leaf";
            leaf.length_mm = 24.0f;
            leaf.width_mm = 8.5f;
            leaf.objects = std::make_shared<const std::vector<objects::DesignObject>>(std::vector{
                model_ops_test::object(1, {model_ops_test::square(1, 1, 3)}),
                model_ops_test::object(2, {model_ops_test::square(10, 2, 4)})});
            // The temporary stream closes at the end of this statement, so the whole file is on
            // disk before the setup goes on.
            std::ofstream(folder / "leaf.tolvmotif") << io::write_motif_file_text(leaf);
          }
          app.world().insert_resource(model_ops_test::list_of(
              {model_ops_test::object(1, {model_ops_test::square(0, 0, 20)}),
               model_ops_test::object(2, {model_ops_test::square(30, 0, 10)})},
              {2}));
        }) {}
  ~MotifWindows() { fs::remove_all(appdata); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // True means only that the item was drawn and clicked, not that it reacted: a disabled button
  // also gives true.
  bool click_item(std::string_view scope, std::string_view label) {
    const auto r = gui::item_rect(scope, label);
    if (!r) return false;
    click(r->centre_x(), r->centre_y());
    frames(2);
    return true;
  }
};

// Sets APPDATA to a fresh folder first and gives the program's own back last.
struct EmptyFolder {
  // Copied into a string because setenv may invalidate the pointer getenv returned. Declared ahead
  // of dir, whose initialiser overwrites the variable.
  std::optional<std::string> before = std::getenv("APPDATA") ? std::optional<std::string>(std::getenv("APPDATA"))
                                                              : std::nullopt;
  fs::path dir = MotifWindows::fresh_appdata();
  ~EmptyFolder() {
    if (before) ::setenv("APPDATA", before->c_str(), 1);
    else ::unsetenv("APPDATA");
  }
};
// The order of the bases matters: EmptyFolder is built first and destroyed last, so APPDATA covers
// the editor's whole life.
struct WithEmpty : EmptyFolder, MotifWindows {
  WithEmpty() : MotifWindows(false) { appdata = dir; }
};
struct WithLeaf : EmptyFolder, MotifWindows {
  WithLeaf() : MotifWindows(true) { appdata = dir; }
};

TEST(MotifImportWindow, AnEmptyLibraryOffersNothingToPlace) {
  WithEmpty w;
  w.write(motif_authoring::ImportMotifRequest{});
  // A second request before the first frame must leave the window open, not toggle it shut.
  w.write(motif_authoring::ImportMotifRequest{});
  w.frames(5);
  ASSERT_TRUE(w.res<motif_authoring::ImportMotifState>().open);
  EXPECT_FALSE(w.res<motif_authoring::ImportMotifState>().selected);
  EXPECT_TRUE(gui::item_rect("import_motif", "No motifs saved yet."));
  ASSERT_TRUE(w.click_item("import_motif", "Place on canvas"));
  EXPECT_TRUE(w.res<motif_authoring::ImportMotifState>().open) << "the disabled button closed the window";
  EXPECT_EQ(w.res<objects::ObjectList>().objects.size(), 2u);
  ASSERT_TRUE(w.click_item("import_motif", "Cancel"));
  EXPECT_FALSE(w.res<motif_authoring::ImportMotifState>().open);
}

// Placing Leaf, then "Create motif…" on the placed objects: the window
// opens on Leaf's name and frame, and "Save motif" replaces Leaf's own file.
TEST(MotifImportWindow, PlacedObjectsSaveBackIntoTheirMotif) {
  WithLeaf w;
  w.write(motif_authoring::ImportMotifRequest{});
  w.frames(5);
  ASSERT_TRUE(w.res<motif_authoring::ImportMotifState>().open);
  // The only motif is selected without a click, which is why placing works straight away.
  EXPECT_EQ(w.res<motif_authoring::ImportMotifState>().selected, std::optional<std::size_t>(0));
  ASSERT_TRUE(w.click_item("import_motif", "Place on canvas"));
  EXPECT_FALSE(w.res<motif_authoring::ImportMotifState>().open);
  const auto& list = w.res<objects::ObjectList>();
  ASSERT_EQ(list.objects.size(), 4u);
  // The placed parts go in front of the two existing objects, in reverse order, and replace the
  // earlier selection.
  EXPECT_EQ(list.objects[0].name, "Leaf part 2");
  EXPECT_EQ(list.objects[1].name, "Leaf part 1");
  EXPECT_EQ(list.selected, (std::vector<std::uint32_t>{list.objects[0].id, list.objects[1].id}));

  w.write(motif_authoring::CreateMotifRequest{});
  w.frames(5);
  const auto& s = w.res<motif_authoring::CreateMotifState>();
  ASSERT_TRUE(s.open);
  EXPECT_EQ(s.name, "Leaf");
  // Leaf's squares reach only 14 along x and 6 along y, so 24 and 8.5 must come from its saved
  // length and width.
  EXPECT_EQ(s.right, 24.0f);
  EXPECT_EQ(s.top, 8.5f);
  ASSERT_TRUE(w.click_item("create_motif", "Save motif"));
  EXPECT_FALSE(w.res<motif_authoring::CreateMotifState>().open) << w.res<motif_authoring::CreateMotifState>().error.value_or("");
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(motif_authoring::user_motifs_dir()))
    files.push_back(e.path().filename().string());
  // The name is "Leaf" but the file is "leaf", so a save that built its file name from the motif's
  // name would show up here as a second file.
  EXPECT_EQ(files, std::vector<std::string>{"leaf.tolvmotif"});
  const auto& library = w.res<motif::MotifLibrary>();
  ASSERT_EQ(library.motifs.size(), 1u);
  EXPECT_EQ(library.motifs[0].motif.objects->size(), 2u);
}

// On the frame canvas a primary drag that starts on the Left edge moves it
// with the pointer; one that starts away from every edge moves none.
TEST(MotifCreateWindow, DraggingAnEdgeOfTheFrame) {
  WithEmpty w;
  w.write(motif_authoring::CreateMotifRequest{});
  w.frames(5);
  // A reference, so the checks below read the values the later frames leave behind.
  auto& s = w.res<motif_authoring::CreateMotifState>();
  ASSERT_TRUE(s.open);
  const auto canvas = gui::item_rect("create_motif", "Canvas");
  ASSERT_TRUE(canvas);
  ASSERT_GT(s.zoom, 0.0f);
  // The selected square spans x 30 to 40; the frame starts on it.
  ASSERT_EQ(s.left, 30.0f);
  const float cx = canvas->centre_x(), cy = canvas->centre_y();
  // The canvas centre shows view_center, and zoom is pixels per mm. With view_center.x at 35 and a
  // zoom of 10, Left at 30 would lie 50 pixels left of the centre.
  const float left_x = cx + (s.left - s.view_center.x) * s.zoom;
  struct Case {
    const char* what;
    float start_x;
    float left_after;  // mm moved, for a 24 pixel drag to the right
  } const cases[] = {
      {"13 pixels right of Left, far from the rails", left_x + 13.0f, 0.0f},
      {"on Left", left_x, 24.0f},
  };
  // The miss runs first: left_x was worked out once, and would no longer be on the edge after the
  // drag that moves it.
  for (const auto& c : cases) {
    const float before = s.left;
    w.move(c.start_x, cy);
    w.button(engine::ButtonState::Pressed);
    // Four steps of 6 pixels make the 24 pixel drag.
    for (int k = 1; k <= 4; ++k) w.move(c.start_x + 6.0f * static_cast<float>(k), cy);
    w.button(engine::ButtonState::Released);
    w.frames(2);
    // left_after is divided by zoom to get mm: 24 pixels at a zoom of 8 would be 3 mm.
    EXPECT_NEAR(s.left - before, c.left_after / s.zoom, 1e-3f) << c.what;
    EXPECT_EQ(s.active_edge, motif_authoring::Edge::None) << c.what;
  }
  EXPECT_EQ(s.right, 40.0f);
  EXPECT_TRUE(s.open);
}

}  // namespace
