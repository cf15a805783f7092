// The SVG import command in the assembled editor, headless: the open
// dialog's filter, the options dialog answered by clicks and keys, the
// objects centred on the view, options kept between imports, two requests
// in one frame, and failures shown rather than passed over.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/canvas/canvas.h"
#include "app/file_dialog/native.h"
#include "app/io/svg_import.h"
#include "engine/components.h"
#include "model/objects/object_list.h"
#include "support/gui_driver.h"

namespace {

namespace fs = std::filesystem;

// Stands in for the system's dialogs: open_file hands out the queued answers at once, so an import
// runs without a user. What the editor asked for and reported is kept for the tests to check.
struct SvgImportScript final : file_dialog::NativeDialogs {
  std::vector<std::optional<fs::path>> answers;  // front first; none = cancel
  std::vector<file_dialog::Filter> filters;
  std::vector<std::pair<std::string, std::string>> boxes;
  std::optional<fs::path> save_file(const file_dialog::Filter&, const std::string&) override { return {}; }
  std::optional<fs::path> open_file(const file_dialog::Filter& f) override {
    // Recorded before the answer is looked up, so a cancelled dialog counts too.
    filters.push_back(f);
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  std::optional<fs::path> pick_folder(const std::optional<fs::path>&) override { return {}; }
  void error_box(const std::string& title, const std::string& text) override { boxes.emplace_back(title, text); }
};

// The red square spans 10 to 30 on both axes, inside the blue one's 0 to 100, and comes first, so
// blue is painted over it.
constexpr const char* kTwoSquares =
    "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='200'>"
    "<rect x='10' y='10' width='20' height='20' fill='red'/>"
    "<rect width='100' height='100' fill='blue'/></svg>";

struct SvgImportEditor : gui_test::Driver {
  // Named after the running test, so two tests do not share files.
  fs::path dir = fs::path(TOLVANE_BINARY_DIR) / "tests" / "app_io_svg" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // The editor gets this same object, so a test can queue answers and read the records at any
  // point.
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
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the path is returned; binary mode keeps line ends as given.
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
    // The dialog has to be drawn before its items have a rectangle to click. The ASSERT leaves
    // only this helper, so the calling test carries on after a failure.
    for (int i = 0; i < 3; ++i) frame();
    const auto r = io::svg_import_item_rect(label);
    ASSERT_TRUE(r.has_value()) << label;
    click(r->centre_x(), r->centre_y());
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

  // Camera units are pixels at 96 per inch, or 3.7795 per mm: 377.95 is 100 mm and -755.9 is -200
  // mm. The camera moves after the file was chosen, so the view at the time of Import is what
  // counts.
  e.set_camera(377.95f, -755.9f);
  e.press("Import");
  EXPECT_FALSE(e.prompt().pending);
  const auto& d = e.design();
  ASSERT_EQ(d.objects.size(), 2u);
  // The SVG's last element, the topmost, becomes the first object, and that one alone is selected.
  EXPECT_EQ(d.selected, std::vector<std::uint32_t>{d.objects[0].id});
  // The big square's box is the box of both: centred on (100, -200) mm.
  const auto& big = d.objects[0];
  EXPECT_EQ(big.thread_color, (objects::Rgb{0, 0, 255}));
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  // Start points are enough: on a closed outline of straight sides each corner starts a segment.
  for (const auto& s : big.subpaths[0].segments) {
    x0 = std::min(x0, s.p0.x), x1 = std::max(x1, s.p0.x), y0 = std::min(y0, s.p0.y), y1 = std::max(y1, s.p0.y);
  }
  EXPECT_NEAR((x0 + x1) / 2, 100.0f, 1e-2f);
  EXPECT_NEAR((y0 + y1) / 2, -200.0f, 1e-2f);
  // 100 px * 25.4 / 96 = 26.458 mm.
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
  // The same wait that press() makes before it clicks.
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
  // Queued by hand, since request() runs a frame after each message and the two would no longer
  // fall in one.
  e.script->answers = {svg, std::nullopt};
  e.write(io::ImportSvgRequest{});
  e.write(io::ImportSvgRequest{});
  e.frame();
  EXPECT_EQ(e.script->filters.size(), 2u);
  // The first dialog's file is dropped: the cancel that came second decides.
  EXPECT_FALSE(e.prompt().pending);
}

TEST(SvgImportCommand, FailuresAreShown) {
  SvgImportEditor e;
  // A file that cannot be read: shown, nothing offered.
  e.request(e.dir / "missing.svg");
  EXPECT_FALSE(e.prompt().pending);
  ASSERT_EQ(e.script->boxes.size(), 1u);
  EXPECT_EQ(e.script->boxes[0].first, "Import failed");
  // With position 0, rfind can match only at the start, so this tests the prefix and leaves the
  // rest of the message open.
  EXPECT_EQ(e.script->boxes[0].second.rfind("Failed to read SVG file: ", 0), 0u) << e.script->boxes[0].second;

  // Other data with the svg extension: offered, and "Import" adds nothing
  // and says why.
  e.request(e.file("photo.svg", "\x89PNG\r\n\x1a\n not an svg"));
  // The file can be read, so it is offered; its content is only found unusable at Import.
  ASSERT_TRUE(e.prompt().pending);
  e.press("Import");
  EXPECT_FALSE(e.prompt().pending);
  EXPECT_TRUE(e.design().objects.empty());
  ASSERT_EQ(e.script->boxes.size(), 2u);
  EXPECT_EQ(e.script->boxes[1].second.rfind("Failed to parse SVG: ", 0), 0u) << e.script->boxes[1].second;
}

}  // namespace
