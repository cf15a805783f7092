// The SVG import command in the assembled editor, headless: the open
// dialog's filter, the options dialog answered by clicks and keys, the
// objects centred on the view, options kept between imports, two requests
// in one frame, and failures shown rather than passed over.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "app/document/canvas/canvas.h"
#include "app/shell/file_dialog/native.h"
#include "app/document/io/design_files.h"
#include "app/assembly/io/svg_import.h"
#include "engine/tasks.h"
#include "engine/components.h"
#include "model/objects/object_list.h"
#include "support/gui_driver.h"

namespace {

namespace fs = std::filesystem;

struct SvgImportScript final : file_dialog::NativeDialogs {
  std::vector<std::optional<fs::path>> answers;  // front first; none = cancel
  std::vector<file_dialog::Filter> filters;
  std::vector<std::pair<std::string, std::string>> boxes;
  std::optional<fs::path> save_file(const file_dialog::Filter&, const std::string&) override { return {}; }
  std::optional<fs::path> open_file(const file_dialog::Filter& f) override {
    filters.push_back(f);
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  std::optional<fs::path> pick_folder(const std::optional<fs::path>&) override { return {}; }
  void error_box(const std::string& title, const std::string& text) override { boxes.emplace_back(title, text); }
};

constexpr const char* kTwoSquares =
    "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='200'>"
    "<rect x='10' y='10' width='20' height='20' fill='red'/>"
    "<rect width='100' height='100' fill='blue'/></svg>";

struct SvgImportEditor : gui_test::Driver {
  fs::path dir = fs::path(TOLVANE_BINARY_DIR) / "tests" / "app_io_svg" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::shared_ptr<SvgImportScript> script = std::make_shared<SvgImportScript>();
  SvgImportEditor() {
    fs::remove_all(dir);
    fs::create_directories(dir);
    res<file_dialog::Dialogs>().native = script;
    res<objects::ObjectList>() = objects::ObjectList{};
  }
  ~SvgImportEditor() { fs::remove_all(dir); }

  fs::path file(const std::string& name, const std::string& bytes) {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  // Asks for an import; the dialog answers with `pick`.
  void request(std::optional<fs::path> pick) {
    script->answers.push_back(std::move(pick));
    write(io::ImportSvgRequest{});
    frame();
  }
  io::SvgImportPrompt& prompt() { return res<io::SvgImportPrompt>(); }
  const objects::ObjectList& design() { return res<objects::ObjectList>(); }
  void press(const char* label) {
    for (int i = 0; i < 3; ++i) frame();
    const auto r = io::svg_import_item_rect(label);
    ASSERT_TRUE(r.has_value()) << label;
    click(r->centre_x(), r->centre_y());
    frame();
    // An import runs on the task pool; its objects come in the frame after
    // it ended.
    app.world().res<engine::ComputePool>().wait_launched();
    frame();
  }
  void set_camera(float x, float y) {
    auto q = app.world().query<engine::Transform>().with<canvas::MainCamera>();
    auto one = q.single();
    ASSERT_TRUE(one);
    std::get<1>(*one).translation.x = x;
    std::get<1>(*one).translation.y = y;
  }
};

TEST(SvgImportCommand, ImportAddsTheObjectsCentredOnTheView) {
  SvgImportEditor e;
  const fs::path svg = e.file("squares.svg", kTwoSquares);
  e.request(svg);
  ASSERT_EQ(e.script->filters.size(), 1u);
  EXPECT_EQ(e.script->filters[0].name, "SVG image");
  EXPECT_EQ(e.script->filters[0].extensions, std::vector<std::string>{"svg"});
  ASSERT_TRUE(e.prompt().pending);
  EXPECT_EQ(e.prompt().pending->name, "squares.svg");
  EXPECT_TRUE(e.design().objects.empty());

  e.set_camera(377.95f, -755.9f);
  e.press("Import");
  EXPECT_FALSE(e.prompt().pending);
  const auto& d = e.design();
  ASSERT_EQ(d.objects.size(), 2u);
  EXPECT_EQ(d.selected, std::vector<std::uint32_t>{d.objects[0].id});
  // The big square's box is the box of both: centred on (100, -200) mm.
  const auto& big = d.objects[0];
  EXPECT_EQ(big.thread_color, (objects::Rgb{0, 0, 255}));
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (const auto& s : big.subpaths[0].segments) {
    x0 = std::min(x0, s.p0.x), x1 = std::max(x1, s.p0.x), y0 = std::min(y0, s.p0.y), y1 = std::max(y1, s.p0.y);
  }
  EXPECT_NEAR((x0 + x1) / 2, 100.0f, 1e-2f);
  EXPECT_NEAR((y0 + y1) / 2, -200.0f, 1e-2f);
  EXPECT_NEAR(x1 - x0, 26.46f, 1e-2f);
  EXPECT_TRUE(e.script->boxes.empty());
}

TEST(SvgImportCommand, CancelAndEscapeImportNothingAndOptionsStay) {
  SvgImportEditor e;
  const fs::path svg = e.file("squares.svg", kTwoSquares);
  EXPECT_FALSE(e.prompt().remove_overlaps);
  e.request(svg);
  e.press("Remove overlapping areas");
  EXPECT_TRUE(e.prompt().remove_overlaps);
  e.press("Cancel");
  EXPECT_FALSE(e.prompt().pending);
  EXPECT_TRUE(e.design().objects.empty());

  e.request(svg);
  ASSERT_TRUE(e.prompt().pending);
  for (int i = 0; i < 3; ++i) e.frame();
  e.key(engine::KeyCode::Escape);
  EXPECT_FALSE(e.prompt().pending);
  EXPECT_TRUE(e.design().objects.empty());

  // The option is still ticked: the small square under the big one goes.
  e.request(svg);
  EXPECT_TRUE(e.prompt().remove_overlaps);
  e.press("Import");
  ASSERT_EQ(e.design().objects.size(), 1u);
  EXPECT_EQ(e.design().objects[0].thread_color, (objects::Rgb{0, 0, 255}));
}

TEST(SvgImportCommand, TwoRequestsInOneFrameUseTheSecondDialog) {
  SvgImportEditor e;
  const fs::path svg = e.file("squares.svg", kTwoSquares);
  e.script->answers = {svg, std::nullopt};
  e.write(io::ImportSvgRequest{});
  e.write(io::ImportSvgRequest{});
  e.frame();
  EXPECT_EQ(e.script->filters.size(), 2u);
  EXPECT_FALSE(e.prompt().pending);
}

TEST(SvgImportCommand, FailuresAreShown) {
  SvgImportEditor e;
  // A file that cannot be read: shown, nothing offered.
  e.request(e.dir / "missing.svg");
  EXPECT_FALSE(e.prompt().pending);
  ASSERT_EQ(e.script->boxes.size(), 1u);
  EXPECT_EQ(e.script->boxes[0].first, "Import failed");
  EXPECT_EQ(e.script->boxes[0].second.rfind("Failed to read SVG file: ", 0), 0u) << e.script->boxes[0].second;

  // Other data with the svg extension: offered, and "Import" adds nothing
  // and says why.
  e.request(e.file("photo.svg", "\x89PNG\r\n\x1a\n not an svg"));
  ASSERT_TRUE(e.prompt().pending);
  e.press("Import");
  EXPECT_FALSE(e.prompt().pending);
  EXPECT_TRUE(e.design().objects.empty());
  ASSERT_EQ(e.script->boxes.size(), 2u);
  EXPECT_EQ(e.script->boxes[1].second.rfind("Failed to parse SVG: ", 0), 0u) << e.script->boxes[1].second;
}

// A large drawing's conversion is held on the pool while the dialog shows
// its progress row; Cancel there adds nothing (the design's fingerprint is
// as before), while letting it end adds the drawing in one step.
TEST(SvgImportCommand, CancelWhileALargeImportRunsAddsNothing) {
  struct Case {
    const char* what;
    bool cancel;
  };
  const Case cases[] = {{"cancelled", true}, {"left to end", false}};
  std::string many = "<svg xmlns='http://www.w3.org/2000/svg' width='2000' height='2000'>";
  for (int i = 0; i < 120; ++i)
    many += "<circle cx='" + std::to_string(20 + (i % 12) * 90) + "' cy='" + std::to_string(20 + (i / 12) * 90) +
            "' r='60' fill='#" + (i % 2 ? std::string("00a0ff") : std::string("ff4000")) + "'/>";
  many += "</svg>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SvgImportEditor e;
    e.request(e.file("squares.svg", kTwoSquares));
    e.press("Import");
    ASSERT_EQ(e.design().objects.size(), 2u);
    const auto before = io::current_fingerprint(e.app.world());
    ASSERT_TRUE(before.has_value());

    struct Held {
      std::mutex m;
      std::condition_variable cv;
      bool open = false;
    };
    auto held = std::make_shared<Held>();
    const engine::ComputePool* pool = &e.app.world().res<engine::ComputePool>();
    e.app.insert_resource(io::ImportLaunch{[pool, held](std::function<void()> work) {
      pool->launch([held, work = std::move(work)] {
        std::unique_lock lock(held->m);
        held->cv.wait(lock, [&] { return held->open; });
        lock.unlock();
        work();
      });
    }});
    auto release = [&] {
      {
        std::lock_guard lock(held->m);
        held->open = true;
      }
      held->cv.notify_all();
      pool->wait_launched();
    };

    e.prompt().remove_overlaps = true;
    e.request(e.file("many.svg", many));
    for (int i = 0; i < 3; ++i) e.frame();
    const auto import = io::svg_import_item_rect("Import");
    ASSERT_TRUE(import.has_value());
    e.click(import->centre_x(), import->centre_y());
    for (int i = 0; i < 3; ++i) e.frame();
    // The conversion is out: the dialog stays with Cancel, the design as it was.
    ASSERT_TRUE(e.app.world().res<io::SvgImportRun>().job);
    EXPECT_EQ(io::current_fingerprint(e.app.world()), before);
    const auto cancel = io::svg_import_item_rect("Cancel");
    ASSERT_TRUE(cancel.has_value());
    if (c.cancel) {
      e.click(cancel->centre_x(), cancel->centre_y());
      e.frame();
    }
    release();
    for (int i = 0; i < 3; ++i) e.frame();
    EXPECT_FALSE(e.app.world().res<io::SvgImportRun>().job);
    EXPECT_TRUE(e.script->boxes.empty());
    if (c.cancel) {
      EXPECT_EQ(io::current_fingerprint(e.app.world()), before);
      EXPECT_EQ(e.design().objects.size(), 2u);
    } else {
      EXPECT_NE(io::current_fingerprint(e.app.world()), before);
      EXPECT_GT(e.design().objects.size(), 2u);
      // The drawing's first shape is selected alone, its ids above the old ones.
      ASSERT_EQ(e.design().selected.size(), 1u);
      EXPECT_EQ(e.design().selected[0], e.design().objects[2].id);
      EXPECT_GT(e.design().objects[2].id, std::max(e.design().objects[0].id, e.design().objects[1].id));
    }
  }
}

}  // namespace
