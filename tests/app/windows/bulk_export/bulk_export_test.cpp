// Bulk export: file-name rules, opening, the form's status line, the export
// run with its result rows, and the dialog driven in the headless GUI.
#include "app/windows/bulk_export/bulk_export.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>

#include "app/shell/file_dialog/native.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "app/document/io/current_file.h"
#include "app/lib/lib.h"
#include "app/document/stitches/restitch.h"
#include "engine/app.h"
#include "engine/gui_pass.h"
#include "engine/platform_headless.h"
#include "engine/tasks.h"
#include "engine/time.h"
#include "engine/window.h"
#include "support/export_fixtures.h"
#include "support/model_fixtures.h"

namespace {

namespace fs = std::filesystem;
using bulk_export::BulkExportState;
using bulk_export::BulkExportRun;
using bulk_export::ExportRow;

TEST(ExportStem, RemovesOneMachineExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"rose.PES", "rose"},   {"rose.png", "rose.png"},     {".pes", ".pes"},     {"rose.pes.dst", "rose.pes"},
      {"  rose.dst ", "rose"}, {"rose.txt", "rose.txt"},    {"rose..pes", "rose."}, {"", ""},
      {"rose.tapx", "rose.tapx"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(bulk_export::export_stem(in), out) << in;
}

TEST(StemError, FirstRuleThatMatches) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "Enter a file name"},
      {"ro?se", "A file name can't contain \\ / : * ? \" < > |"},
      {"a/b.", "A file name can't contain \\ / : * ? \" < > |"},
      {"rose.", "A file name can't end in a dot"},
  };
  for (const auto& [stem, message] : cases) EXPECT_EQ(bulk_export::stem_error(stem), message) << stem;
  EXPECT_FALSE(bulk_export::stem_error("rosé ✿"));
}

TEST(TickedExtensions, TableOrderWithinTheFlags) {
  EXPECT_EQ(bulk_export::ticked_extensions({true, false, false, false, false, false, false, true}),
            (std::vector<std::string>{"pes", "tap"}));
  EXPECT_EQ(bulk_export::ticked_extensions({false, true}), std::vector<std::string>{"dst"});
  EXPECT_TRUE(bulk_export::ticked_extensions({}).empty());
}

TEST(OpenDialog, NameAndFolderFromTheOpenDesign) {
  struct Case {
    const char* name;
    std::string typed;
    std::optional<fs::path> folder_before, current;
    std::string name_after;
    std::optional<fs::path> folder_after;
  };
  const std::vector<Case> cases = {
      {"saved design", "", std::nullopt, fs::path("/work/rose.tlvds"), "rose", fs::path("/work")},
      {"never saved", "", std::nullopt, std::nullopt, "design", std::nullopt},
      {"blank name", "  ", std::nullopt, fs::path("/work/rose.tlvds"), "rose", fs::path("/work")},
      {"typed name stays", "tulip", std::nullopt, fs::path("/work/rose.tlvds"), "tulip", fs::path("/work")},
      {"chosen folder stays", "", fs::path("/out"), fs::path("/work/rose.tlvds"), "rose", fs::path("/out")},
      {"no file name", "", std::nullopt, fs::path("/work/"), "design", fs::path("/work")},
  };
  for (const Case& c : cases) {
    BulkExportState s;
    s.file_name = c.typed;
    s.folder = c.folder_before;
    s.formats = {true};
    s.results = std::vector<ExportRow>{};
    bulk_export::open_dialog(s, c.current);
    EXPECT_EQ(s.file_name, c.name_after) << c.name;
    EXPECT_EQ(s.folder, c.folder_after) << c.name;
    EXPECT_EQ(s.formats.size(), 8u) << c.name;
    EXPECT_TRUE(s.formats[0]) << c.name;
    EXPECT_FALSE(s.results) << c.name;
    EXPECT_TRUE(s.open) << c.name;
  }
}

class BulkDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(TOLVANE_BINARY_DIR) / "tests" / "bulk_export" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(BulkDir, FormStatusFollowsNameTicksAndFolder) {
  BulkExportState s;
  s.file_name = "rose.dst";
  auto st = bulk_export::form_status(s);
  EXPECT_FALSE(st.can_export);  // no folder yet
  EXPECT_FALSE(st.writes);
  s.folder = dir_;
  st = bulk_export::form_status(s);
  EXPECT_TRUE(st.can_export);
  EXPECT_EQ(st.writes, "Writes rose.pes, rose.dst");
  EXPECT_FALSE(st.overwrite);
  std::ofstream(dir_ / "rose.pes") << "x";
  EXPECT_EQ(bulk_export::form_status(s).overwrite, "1 existing file will be overwritten");
  fs::create_directories(dir_ / "rose.dst");  // a folder of that name counts too
  EXPECT_EQ(bulk_export::form_status(s).overwrite, "2 existing files will be overwritten");

  s.file_name = "rose.txt";
  EXPECT_EQ(bulk_export::form_status(s).writes, "Writes rose.txt.pes, rose.txt.dst");
  s.formats.assign(8, false);
  st = bulk_export::form_status(s);
  EXPECT_EQ(st.warning, "Tick at least one format");
  EXPECT_FALSE(st.can_export);
  s.file_name = "rose.";
  st = bulk_export::form_status(s);
  EXPECT_EQ(st.error, "A file name can't end in a dot");
  EXPECT_FALSE(st.warning);
}

TEST(Summary, CountsWrittenRows) {
  EXPECT_EQ(bulk_export::summary({}), "Wrote 0 of 0 files.");
  EXPECT_EQ(bulk_export::summary({{"a.pes", std::nullopt}}), "Wrote 1 of 1 file.");
  EXPECT_EQ(bulk_export::summary({{"a.pes", std::nullopt}, {"a.dst", "x"}, {"a.jef", std::nullopt}}),
            "Wrote 2 of 3 files.");
}

TEST_F(BulkDir, EveryTickedFormatOrItsFailure) {
  BulkExportState s;
  s.file_name = "rose";
  s.formats.assign(8, true);
  s.folder = dir_;
  fs::create_directories(dir_ / "rose.jef");  // the jef cannot be written
  const auto rows = bulk_export::run_export(s, "rose", export_test::fidelity_design(), {}, {});
  ASSERT_EQ(rows.size(), 8u);
  for (const ExportRow& r : rows) {
    if (r.label == "rose.jef") {
      EXPECT_EQ(r.error, "libembroidery could not write " + (dir_ / "rose.jef").string() +
                             ". The design cannot be saved: \"rose.jef\" cannot be replaced (Is a directory).");
    } else {
      EXPECT_FALSE(r.error) << r.label;
      EXPECT_TRUE(fs::is_regular_file(dir_ / r.label)) << r.label;
    }
  }
  EXPECT_EQ(rows[0].label, "rose.pes");
  EXPECT_EQ(rows[7].label, "rose.tap");
  EXPECT_EQ(bulk_export::summary(rows), "Wrote 7 of 8 files.");

  s.folder.reset();
  EXPECT_TRUE(bulk_export::run_export(s, "rose", export_test::fidelity_design(), {}, {}).empty());
}

TEST_F(BulkDir, HoopFilesShareARow) {
  hoop::HoopFrame a, b;
  a.id = 1, a.width_mm = 100, a.height_mm = 100;
  b.id = 2, b.width_mm = 100, b.height_mm = 100, b.center_mm = {200, 0};
  const auto d = export_test::in_sewing_order(
      {export_test::stitched(1, "a", export_test::kRed, export_test::sew({{0, 0}, {10, 0}}, 2)),
       export_test::stitched(2, "b", export_test::kRed, export_test::sew({{200, 0}, {210, 0}}, 2))});
  BulkExportState s;
  s.file_name = "rose";
  s.folder = dir_;
  const std::vector<hoop::HoopFrame> hoops{a, b};
  const auto rows = bulk_export::run_export(s, "rose", d, hoops, {});
  EXPECT_EQ(rows, (std::vector<ExportRow>{{"rose_hoop1.pes, rose_hoop2.pes", std::nullopt},
                                          {"rose_hoop1.dst, rose_hoop2.dst", std::nullopt}}));
}

std::string bulk_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// With pull compensation on, every format gets the file a single export to
// that format writes (the compensation is worked out once for all).
TEST_F(BulkDir, PullCompensatedFormatsMatchSingleExports) {
  stitches::ties::ExportSettings settings;
  settings.pull_compensation = true;
  BulkExportState s;
  s.file_name = "rose";
  s.formats = {true, true, false, false, true, false, false, false};
  s.folder = dir_ / "bulk";
  fs::create_directories(*s.folder);
  const auto design = export_test::fidelity_design();
  const auto rows = bulk_export::run_export(s, "rose", design, {}, settings);
  ASSERT_EQ(rows.size(), 3u);
  for (const char* ext : {"pes", "dst", "exp"}) {
    const fs::path alone = dir_ / (std::string("rose.") + ext);
    ASSERT_TRUE(io::export_machine_files(alone.string(), "rose", design, {}, settings));
    const std::string bytes = bulk_bytes(*s.folder / alone.filename());
    EXPECT_FALSE(bytes.empty()) << ext;
    EXPECT_EQ(bytes, bulk_bytes(alone)) << ext;
  }
}

// ----- the dialog in the headless GUI -----

struct ScriptedFolders final : file_dialog::NativeDialogs {
  std::deque<std::optional<fs::path>> answers;
  int asked = 0;
  std::optional<fs::path> save_file(const file_dialog::Filter&, const std::string&) override { return {}; }
  std::optional<fs::path> open_file(const file_dialog::Filter&) override { return {}; }
  std::optional<fs::path> pick_folder(const std::optional<fs::path>&) override {
    ++asked;
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
  void error_box(const std::string&, const std::string&) override {}
};

struct DialogApp {
  engine::App app;
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  std::shared_ptr<ScriptedFolders> folders = std::make_shared<ScriptedFolders>();
  std::int64_t ms = 0;

  DialogApp() {
    lib::assemble(app, lib::Mode::Headless);
    app.set_clock(clock);
    app.insert_resource(file_dialog::Dialogs{folders});
    app.insert_resource(export_test::fidelity_design());
    frame();
    frame();
  }
  engine::Entity window() { return *engine::primary_window(app.world()); }
  void frame() {
    ms += 16;
    clock->set(std::chrono::milliseconds(ms));
    app.update();
  }
  BulkExportState& state() { return app.world().res_mut<BulkExportState>().bypass_change_detection(); }
  void click_at(geom::Vec2 c) {
    engine::headless::send(app, engine::CursorMoved{window(), engine::Vec2{c.x, c.y}, std::nullopt});
    frame();
    engine::headless::send(app, engine::MouseButtonInput{engine::MouseButton::Left, engine::ButtonState::Pressed, window()});
    frame();
    engine::headless::send(app, engine::MouseButtonInput{engine::MouseButton::Left, engine::ButtonState::Released, window()});
    frame();
  }
  // Lets the export on the pool end and takes its result in a frame.
  void finish_export() {
    for (int i = 0; i < 100 && app.world().res<BulkExportRun>().job; ++i) {
      if (const auto* pool = app.world().try_res<engine::ComputePool>()) pool->wait_launched();
      frame();
    }
  }
  // Escape pressed in one frame and let go in the next, as a window hands
  // it over: to the editor's keys and to the toolkit alike.
  void escape() {
    engine::KeyboardInput k;
    k.key_code = engine::KeyCode::Escape;
    k.window = window();
    engine::headless::send(app, k);
    engine::gui_pass::feed_headless_key(ImGuiKey_Escape, true);
    frame();
    k.state = engine::ButtonState::Released;
    engine::headless::send(app, k);
    engine::gui_pass::feed_headless_key(ImGuiKey_Escape, false);
    frame();
  }
  void click(std::string_view label) {
    const auto r = bulk_export::item_rect(label);
    ASSERT_TRUE(r.has_value()) << label;
    click_at((r->first + r->second) / 2.0f);
  }
};

TEST_F(BulkDir, DialogFromRequestToResults) {
  gui::memory().clear();
  DialogApp p;
  p.app.world().res_mut<io::CurrentFile>().get_mut().path = dir_ / "rose.tlvds";
  p.app.world().write_message(bulk_export::BulkExportRequest{});
  p.frame();
  p.frame();
  EXPECT_TRUE(p.state().open);
  EXPECT_EQ(p.state().file_name, "rose");
  EXPECT_EQ(p.state().folder, dir_);
  ASSERT_TRUE(bulk_export::item_rect("Export"));

  // Ticking a third format, then exporting: three files and the results view.
  p.click("JEF");
  EXPECT_TRUE(p.state().formats[2]);
  p.click("Export");
  p.finish_export();
  ASSERT_TRUE(p.state().results);
  EXPECT_EQ(p.state().results->size(), 3u);
  EXPECT_TRUE(fs::is_regular_file(dir_ / "rose.pes"));
  EXPECT_TRUE(fs::is_regular_file(dir_ / "rose.dst"));
  EXPECT_TRUE(fs::is_regular_file(dir_ / "rose.jef"));

  // "Done" closes and drops the results; the name, folder and ticks stay.
  p.frame();
  p.click("Done");
  EXPECT_FALSE(p.state().open);
  EXPECT_FALSE(p.state().results);
  EXPECT_TRUE(p.state().formats[2]);
}

// The files are labelled with the design's name; the base name only names
// the files.
TEST_F(BulkDir, FilesCarryTheDesignsLabelNotTheBaseName) {
  gui::memory().clear();
  DialogApp p;
  p.app.world().res_mut<io::CurrentFile>().get_mut().path = dir_ / "tea rose.tlvds";
  p.app.world().write_message(bulk_export::BulkExportRequest{});
  p.frame();
  p.frame();
  p.state().file_name = "for-the-shop";
  p.frame();
  p.click("Export");
  p.finish_export();
  ASSERT_TRUE(p.state().results);
  std::ifstream in(dir_ / "for-the-shop.dst", std::ios::binary);
  std::string head(20, '\0');
  in.read(head.data(), 20);
  EXPECT_EQ(head, "LA:tea rose        \r");
}

TEST_F(BulkDir, ChooseFolderAndCancel) {
  gui::memory().clear();
  DialogApp p;
  p.app.world().write_message(bulk_export::BulkExportRequest{});
  p.frame();
  p.frame();
  EXPECT_EQ(p.state().file_name, "design");
  EXPECT_FALSE(p.state().folder);
  // A cancelled folder dialog changes nothing; a picked folder is taken.
  p.click("Choose\u2026");
  EXPECT_EQ(p.folders->asked, 1);
  EXPECT_FALSE(p.state().folder);
  p.folders->answers = {dir_};
  p.click("Choose\u2026");
  EXPECT_EQ(p.state().folder, dir_);
  p.frame();  // the form grew by the "Writes" line: the window takes its size
  p.click("Cancel");
  EXPECT_FALSE(p.state().open);
  EXPECT_TRUE(fs::is_empty(dir_));

  // Reopened, Escape closes it like Cancel; the folder is kept.
  p.app.world().write_message(bulk_export::BulkExportRequest{});
  p.frame();
  p.frame();
  EXPECT_TRUE(p.state().open);
  EXPECT_EQ(p.state().folder, dir_);
  p.escape();
  EXPECT_FALSE(p.state().open);
  EXPECT_EQ(p.state().folder, dir_);
}

// The export runs on the pool: the frame returns with it under way and the
// dialog showing its progress row; Cancel there stops it, nothing is
// written and the form comes back. The pool's one thread is kept busy until
// Cancel was pressed.
TEST_F(BulkDir, ExportRunsOnThePoolAndCancelWritesNothing) {
  gui::memory().clear();
  DialogApp p;
  stitches::ties::ExportSettings settings;
  settings.pull_compensation = true;
  p.app.insert_resource(settings);
  p.app.insert_resource(engine::ComputePool(1));
  p.app.world().write_message(bulk_export::BulkExportRequest{});
  p.frame();
  p.frame();
  p.state().folder = dir_;
  p.frame();
  auto release = std::make_shared<std::promise<void>>();
  p.app.world().res<engine::ComputePool>().launch([wait = release->get_future().share()] { wait.wait(); });
  p.click("Export");
  ASSERT_TRUE(p.app.world().res<BulkExportRun>().job);
  EXPECT_FALSE(p.state().results);
  p.frame();  // the progress row replaces the form: the window takes its size
  p.frame();
  p.click("Cancel");
  EXPECT_TRUE(p.app.world().res<BulkExportRun>().job->cancel.load());
  EXPECT_TRUE(p.state().open);
  release->set_value();
  p.finish_export();
  EXPECT_FALSE(p.app.world().res<BulkExportRun>().job);
  EXPECT_FALSE(p.state().results);
  EXPECT_TRUE(p.state().open);
  EXPECT_TRUE(fs::is_empty(dir_));
  ASSERT_TRUE(bulk_export::item_rect("Export"));
}

// Export asked for while an object's stitching is still out on the pool:
// the frame returns with the dialog showing the shared "Stitching… k of n"
// row in place of the form and nothing written. Stopping the wait there
// (its Cancel, or Escape) writes nothing and brings the form back, the
// dialog still open; asked again, the export goes on once the stitching
// ended, and its files hold the new stitches.
TEST_F(BulkDir, ExportWaitsForStitchingStillOutInTheDialog) {
  struct Case {
    const char* what;
    std::function<void(DialogApp&)> stop;
  };
  const Case cases[] = {
      {"Cancel",
       [](DialogApp& p) {
         const auto r = gui::item_rect(bulk_export::kStitchWaitId, "Cancel");
         ASSERT_TRUE(r.has_value());
         p.click_at({r->centre_x(), r->centre_y()});
       }},
      {"Escape",
       [](DialogApp& p) { p.escape(); }},
  };
  struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    gui::memory().clear();
    DialogApp p;
    // Every object leaves the frame, and its job waits at the gate.
    auto gate = std::make_shared<Gate>();
    p.app.insert_resource(engine::ComputePool(2));
    const engine::ComputePool* pool = &p.app.world().res<engine::ComputePool>();
    p.app.insert_resource(stitches::RestitchBudget{0.0f, 0});
    p.app.insert_resource(stitches::RestitchLaunch{[pool, gate](std::function<void()> work) {
      pool->launch([gate, work = std::move(work)] {
        // Bounded, so that an export that does not wait fails rather than hangs.
        std::unique_lock lock(gate->m);
        gate->cv.wait_for(lock, std::chrono::seconds(120), [&] { return gate->open; });
        lock.unlock();
        work();
      });
    }});
    auto open_gate = [&] {
      {
        std::lock_guard lock(gate->m);
        gate->open = true;
      }
      gate->cv.notify_all();
      pool->wait_launched();
    };
    {
      auto fill = model_ops_test::object(10, {model_ops_test::poly({{100, -150}, {140, -150}, {140, -120}, {100, -120}},
                                                                    true)});
      fill.stitch_style = objects::StitchStyle::Fill{};
      fill.stale = true;
      auto design = p.app.world().res_mut<objects::ObjectList>();
      design->objects.push_back(std::move(fill));
      design->next_id = 11;
    }
    p.app.world().write_message(bulk_export::BulkExportRequest{});
    p.frame();
    p.frame();
    ASSERT_TRUE(p.app.world().res<stitches::PendingRestitch>().pending(10));
    p.state().folder = dir_;
    p.frame();

    p.click("Export");
    p.frame();  // the row replaces the form: the window takes its size
    EXPECT_TRUE(p.app.world().res<BulkExportRun>().stitching.waiting);
    EXPECT_FALSE(p.app.world().res<BulkExportRun>().job);
    ASSERT_TRUE(gui::item_rect(bulk_export::kStitchWaitId, "Cancel").has_value());
    c.stop(p);
    EXPECT_FALSE(p.app.world().res<BulkExportRun>().stitching.waiting);
    EXPECT_FALSE(p.app.world().res<BulkExportRun>().job);
    EXPECT_TRUE(p.state().open);
    EXPECT_FALSE(p.state().results);
    EXPECT_TRUE(fs::is_empty(dir_));
    EXPECT_TRUE(p.app.world().res<stitches::PendingRestitch>().pending(10));

    // The form is back: Export waits again, and goes on once the job ended.
    p.frame();
    p.click("Export");
    EXPECT_TRUE(p.app.world().res<BulkExportRun>().stitching.waiting);
    open_gate();
    for (int i = 0; i < 100 && !p.state().results; ++i) {
      pool->wait_launched();
      p.frame();
    }
    ASSERT_TRUE(p.state().results);
    EXPECT_EQ(bulk_export::summary(*p.state().results), "Wrote 2 of 2 files.");
    const auto& design = p.app.world().res<objects::ObjectList>();
    ASSERT_FALSE(design.objects.back().stitches.empty());
    const fs::path alone = dir_.parent_path() / (dir_.filename().string() + "_alone.dst");
    const auto* settings = p.app.world().try_res<stitches::ties::ExportSettings>();
    const auto* hoops = p.app.world().try_res<hoop::Hoops>();
    ASSERT_TRUE(io::export_machine_files(alone.string(), io::design_label(std::nullopt), design,
                                         hoops ? std::span(hoops->hoops) : std::span<const hoop::HoopFrame>(),
                                         settings ? *settings : stitches::ties::ExportSettings{}));
    EXPECT_EQ(bulk_bytes(dir_ / "design.dst"), bulk_bytes(alone));
    fs::remove(alone);
  }
}

}  // namespace
