// The export and stitch-file import commands in a headless app, with the
// native dialogs replaced by a scripted one.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

#include "algo/stitches/ties.h"
#include "app/document/canvas/canvas.h"
#include "app/shell/file_dialog/native.h"
#include "app/document/incoming/incoming.h"
#include "app/document/io/current_file.h"
#include "app/document/io/export.h"
#include "app/assembly/io/plugin.h"
#include "embroidery/pattern.h"
#include "engine/app.h"
#include "engine/components.h"
#include "engine/input.h"
#include "engine/tasks.h"
#include "model/hoop/hoops.h"
#include "support/export_fixtures.h"

namespace {

namespace fs = std::filesystem;

// Answers dialogs from a queue (nothing = cancel) and records what was asked.
struct ScriptedDialogs final : file_dialog::NativeDialogs {
  // An empty entry cancels one dialog and lets later entries answer the next ones; a queue that
  // has run out cancels too.
  std::deque<std::optional<fs::path>> answers;
  // The filter and the file name suggested to the user.
  std::vector<std::pair<file_dialog::Filter, std::string>> saves;
  std::vector<file_dialog::Filter> opens;
  std::vector<std::pair<std::string, std::string>> boxes;
  // Save, open and folder dialogs draw from this one queue, so answers must be listed in the order
  // the commands will ask.
  std::optional<fs::path> next() {
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<fs::path> save_file(const file_dialog::Filter& f, const std::string& name) override {
    saves.emplace_back(f, name);
    return next();
  }
  std::optional<fs::path> open_file(const file_dialog::Filter& f) override {
    opens.push_back(f);
    return next();
  }
  std::optional<fs::path> pick_folder(const std::optional<fs::path>&) override { return next(); }
  void error_box(const std::string& title, const std::string& text) override { boxes.emplace_back(title, text); }
};

// Gives each test an app with the io plugin, a four-object design, no hoops and a folder of its
// own. A test queues answers, writes a request message and calls update(); the command then runs
// in that frame and its effects can be checked in dialogs_, the resources and dir_.
class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named after the running test, so tests do not find each other's files.
    dir_ = fs::path(TOLVANE_BINARY_DIR) / "tests" / "app_io" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Clears what an interrupted earlier run may have left; a stale file would satisfy the checks
    // that an export wrote one.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    dialogs_ = std::make_shared<ScriptedDialogs>();
    // Ownership is shared, so the test can go on scripting and reading the same dialogs the app
    // uses.
    app_.insert_resource(file_dialog::Dialogs{dialogs_});
    app_.insert_resource(export_test::fidelity_design());
    app_.insert_resource(hoop::Hoops{});
    engine::ButtonInput<engine::KeyCode> keys;
    // Ctrl is held down from the start so that the export test can see it released by the dialog.
    keys.press(engine::KeyCode::ControlLeft);
    app_.insert_resource(keys);
    app_.add_plugin<io::IoPlugin>();
    app_.update();
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  engine::App app_;
  std::shared_ptr<ScriptedDialogs> dialogs_;
};

// An extension already there is matched without regard to case and kept as typed. A different one
// is not replaced but added to: rose.pes becomes rose.pes.dst. An empty path yields just the
// extension.
TEST(ExportTargetPath, AddsTheExtensionUnlessItIsThere) {
  EXPECT_EQ(io::export_target_path("/d/rose", "dst"), "/d/rose.dst");
  EXPECT_EQ(io::export_target_path("/d/ROSE.DST", "dst"), "/d/ROSE.DST");
  EXPECT_EQ(io::export_target_path("/d/rose.pes", "dst"), "/d/rose.pes.dst");
  EXPECT_EQ(io::export_target_path("", "dst"), ".dst");
}

TEST_F(CommandsTest, ExportAsksForANameAndWrites) {
  // Chosen without an extension; the command has to add it, as the check for rose.dst shows.
  dialogs_->answers = {dir_ / "rose"};
  app_.world().write_message(io::ExportRequest{"dst", "Tajima DST"});
  app_.update();
  ASSERT_EQ(dialogs_->saves.size(), 1u);
  EXPECT_EQ(dialogs_->saves[0].first.name, "Tajima DST embroidery file");
  EXPECT_EQ(dialogs_->saves[0].first.extensions, std::vector<std::string>{"dst"});
  EXPECT_EQ(dialogs_->saves[0].second, "design.dst");
  EXPECT_TRUE(fs::is_regular_file(dir_ / "rose.dst"));
  EXPECT_TRUE(dialogs_->boxes.empty());
  // Keys held while the dialog had the focus are released.
  EXPECT_FALSE(app_.world().res<engine::ButtonInput<engine::KeyCode>>().pressed(engine::KeyCode::ControlLeft));
}

// With pull compensation on and a compute pool, the file is written on the
// pool: the frame returns with the export under way, a later frame finds it
// done, and the file equals the one written inside the frame.
TEST_F(CommandsTest, PullCompensatedExportIsWrittenOnThePool) {
  stitches::ties::ExportSettings settings;
  settings.pull_compensation = true;
  app_.insert_resource(settings);
  // With no pool the export has nowhere else to run, so the reference file is complete when
  // update() returns.
  app_.world().remove_resource<engine::ComputePool>();
  dialogs_->answers = {dir_ / "in_frame"};
  app_.world().write_message(io::ExportRequest{"dst", "Tajima DST"});
  app_.update();
  ASSERT_TRUE(fs::is_regular_file(dir_ / "in_frame.dst"));

  // Added only after the reference file exists, so the second export of the same design takes the
  // pool route.
  app_.insert_resource(engine::ComputePool(2));
  dialogs_->answers = {dir_ / "on_pool"};
  app_.world().write_message(io::ExportRequest{"dst", "Tajima DST"});
  app_.update();
  EXPECT_TRUE(app_.world().res<io::ExportRun>().job);
  // Blocks until the launched work has finished, so the next update surely finds the job done and
  // the test does not depend on timing.
  app_.world().res<engine::ComputePool>().wait_launched();
  app_.update();
  EXPECT_FALSE(app_.world().res<io::ExportRun>().job);
  std::ifstream a(dir_ / "in_frame.dst", std::ios::binary), b(dir_ / "on_pool.dst", std::ios::binary);
  const std::string in_frame{std::istreambuf_iterator<char>(a), {}}, on_pool{std::istreambuf_iterator<char>(b), {}};
  // Two files that could not be read would both give empty strings and compare equal.
  EXPECT_FALSE(on_pool.empty());
  EXPECT_EQ(on_pool, in_frame);
  EXPECT_TRUE(dialogs_->boxes.empty());
}

// Cancel during a pull-compensated export on the pool: the job stops at its
// next relaxation pass, no file is written and no failure is shown. The
// pool's one thread is kept busy until Cancel was pressed.
TEST_F(CommandsTest, CancelledPullCompensatedExportWritesNothing) {
  stitches::ties::ExportSettings settings;
  settings.pull_compensation = true;
  app_.insert_resource(settings);
  app_.insert_resource(engine::ComputePool(1));
  // If an assertion below ends the test early, destroying the promise also makes the future ready,
  // so the waiting pool thread is not stuck.
  auto release = std::make_shared<std::promise<void>>();
  // Occupies the only thread, so the export launched after it cannot begin yet. share() gives a
  // copyable future, which keeps the lambda copyable.
  app_.world().res<engine::ComputePool>().launch([wait = release->get_future().share()] { wait.wait(); });
  dialogs_->answers = {dir_ / "cancelled"};
  app_.world().write_message(io::ExportRequest{"dst", "Tajima DST"});
  app_.update();
  ASSERT_TRUE(app_.world().res<io::ExportRun>().job);
  // Set before the thread is released; the other way round the job could finish its file before
  // seeing the flag.
  app_.world().res<io::ExportRun>().job->cancel = true;
  release->set_value();
  app_.world().res<engine::ComputePool>().wait_launched();
  // The finished job is cleared from ExportRun by a later frame, not by the pool thread, so one
  // more update is needed.
  app_.update();
  EXPECT_FALSE(app_.world().res<io::ExportRun>().job);
  EXPECT_FALSE(fs::exists(dir_ / "cancelled.dst"));
  EXPECT_TRUE(dialogs_->boxes.empty());
}

// The file is labelled with the open design's name, not the name the file
// was given; a design never saved is "Untitled".
TEST_F(CommandsTest, ExportLabelsTheFileWithTheDesignsName) {
  // The expected header is "LA:", the name padded with spaces to 16 characters, and a carriage
  // return: 3 + 16 + 1 = 20 bytes. "Untitled" and "tea rose" both have 8 letters and so get 8
  // spaces. The design's folder and extension are left out of the label.
  struct Case {
    std::optional<fs::path> design_file;
    std::string want;
  };
  const Case cases[] = {
      {std::nullopt, "LA:Untitled        \r"},
      {fs::path("/home/ann/tea rose.tlvds"), "LA:tea rose        \r"},
  };
  for (const Case& c : cases) {
    app_.insert_resource(io::CurrentFile{c.design_file});
    // The same target in both rounds, with a name unlike either label, so a label taken from the
    // file name would show.
    dialogs_->answers = {dir_ / "machine-copy"};
    app_.world().write_message(io::ExportRequest{"dst", "Tajima DST"});
    app_.update();
    std::ifstream in(dir_ / "machine-copy.dst", std::ios::binary);
    // Filled with zero bytes, so a short read leaves a mismatch and not a chance match.
    std::string head(20, '\0');
    in.read(head.data(), 20);
    EXPECT_EQ(head, c.want);
  }
}

// Requests a menu writes during the frame, before the export command runs.
std::vector<io::ExportRequest> g_menu_requests;
// Registered as a plain function, so it gets its requests through the global. Clearing the list
// sends each request once; the second update then runs with nothing new.
void menu_writes(engine::Ctx& ctx) {
  for (auto& r : g_menu_requests) ctx.write(r);
  g_menu_requests.clear();
}

TEST_F(CommandsTest, CancelledDialogLeavesLaterRequestsForTheNextRun) {
  // Must run before the export command so that both requests are waiting when it starts; otherwise
  // the first frame might not see them together.
  app_.add_systems(engine::Schedule::Update, engine::system("test::menu_writes", &menu_writes).before("io::handle_export"));
  // The first answer cancels the DST export, the second belongs to the PES export in the next
  // frame.
  dialogs_->answers = {std::nullopt, dir_ / "second.pes"};
  g_menu_requests = {{"dst", "Tajima DST"}, {"pes", "Brother PES"}};
  app_.update();
  // One dialog only: after the cancel the command stops with the PES request still unread, rather
  // than asking again at once.
  EXPECT_EQ(dialogs_->saves.size(), 1u);
  app_.update();
  ASSERT_EQ(dialogs_->saves.size(), 2u);
  EXPECT_EQ(dialogs_->saves[1].second, "design.pes");
  EXPECT_TRUE(fs::is_regular_file(dir_ / "second.pes"));
}

TEST_F(CommandsTest, FailuresAreShown) {
  // Two hoops that hold nothing: the hoop-split message box.
  auto& hoops = app_.world().res_mut<hoop::Hoops>().get_mut();
  hoop::HoopDefaults defaults;
  hoop::add_frame(hoops, defaults);
  hoop::add_frame(hoops, defaults);
  // One answer for each export. The split fails only after its dialog was answered, so it uses up
  // the first path. The folder "missing" is never created, which makes the second export fail
  // while writing.
  dialogs_->answers = {dir_ / "rose.dst", dir_ / "missing" / "rose.dst"};
  app_.world().write_message(io::ExportRequest{"dst", "Tajima DST"});
  app_.update();
  ASSERT_EQ(dialogs_->boxes.size(), 1u);
  EXPECT_EQ(dialogs_->boxes[0].first, "Can't split the design between hoops");
  EXPECT_NE(dialogs_->boxes[0].second.find("4 objects fit in no hoop"), std::string::npos);

  // Without hoops there is nothing to split between, so the second export gets as far as writing
  // the file.
  hoops.hoops.clear();
  app_.world().write_message(io::ExportRequest{"dst", "Tajima DST"});
  app_.update();
  ASSERT_EQ(dialogs_->boxes.size(), 2u);
  EXPECT_EQ(dialogs_->boxes[1].first, "Export failed");
  EXPECT_EQ(dialogs_->boxes[1].second,
            "Export failed: libembroidery could not write " + (dir_ / "missing" / "rose.dst").string() +
                ". The design cannot be saved: \"rose.dst\" cannot be written in its folder.");
}

TEST_F(CommandsTest, ImportAddsObjectsCentredOnTheView) {
  // A file to import: the design exported as a tap with its colours.
  dialogs_->answers = {dir_ / "in.tap"};
  app_.world().write_message(io::ExportRequest{"tap", "Happy TAP"});
  app_.update();
  ASSERT_TRUE(fs::is_regular_file(dir_ / "in.tap"));

  // The camera position is in world units, here 3.7795 to the millimetre: 377.95 / 3.7795 = 100
  // and -188.975 / 3.7795 = -50.
  app_.world().spawn(engine::Transform::from_xyz(377.95f, -188.975f, 0), canvas::MainCamera{});
  // Emptied after the export, which needs the design, and before the import, so that the objects
  // counted below all come from the file.
  app_.world().res_mut<objects::ObjectList>().get_mut() = objects::ObjectList{};
  dialogs_->answers = {dir_ / "in.tap"};
  app_.world().write_message(io::ImportStitchFileRequest{});
  app_.update();
  ASSERT_EQ(dialogs_->opens.size(), 1u);
  EXPECT_EQ(dialogs_->opens[0].name, "Embroidery files");
  EXPECT_EQ(dialogs_->opens[0].extensions,
            (std::vector<std::string>{"dst", "pes", "jef", "vp3", "exp", "xxx", "hus", "tap"}));
  const auto& d = app_.world().res<objects::ObjectList>();
  ASSERT_EQ(d.objects.size(), 3u);
  // The number does not depend on what the list already holds: the same name is expected at index
  // 3 when another file was imported first.
  EXPECT_EQ(d.objects[0].name, "Imported 3");
  EXPECT_EQ(d.objects[0].thread_color, export_test::kBlue);
  // Only the first of the imported objects ends up selected, not all three.
  EXPECT_EQ(d.selected, std::vector<std::uint32_t>{d.objects[0].id});
  // Centred on the camera: (100, -50) mm.
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (const auto& o : d.objects)
    for (const auto& p : o.manual_points) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
  // The middle of the bounds over all objects is what is centred, so the blocks keep their places
  // relative to each other.
  EXPECT_NEAR((x0 + x1) / 2, 100.0f, 1e-3f);
  EXPECT_NEAR((y0 + y1) / 2, -50.0f, 1e-3f);
}

TEST_F(CommandsTest, ImportFailureIsShownAndChangesNothing) {
  // No file of this name is created, so the import fails on reading after the dialog was answered.
  dialogs_->answers = {dir_ / "nothing.dst"};
  const auto before = app_.world().res<objects::ObjectList>().objects.size();
  app_.world().write_message(io::ImportStitchFileRequest{});
  app_.update();
  EXPECT_EQ(app_.world().res<objects::ObjectList>().objects.size(), before);
  ASSERT_EQ(dialogs_->boxes.size(), 1u);
  EXPECT_EQ(dialogs_->boxes[0].second, "Failed to read embroidery file: " + (dir_ / "nothing.dst").string() +
                                           ". \"nothing.dst\" is not a readable file.");

  // A cancelled dialog imports nothing and shows nothing.
  app_.world().write_message(io::ImportStitchFileRequest{});
  // The queue is empty by now, so this open dialog counts as cancelled; the box count stays at the
  // one from the failure above.
  app_.update();
  EXPECT_EQ(dialogs_->boxes.size(), 1u);
}

}  // namespace

namespace {

TEST(ClassifyFile, ByExtensionWithoutCase) {
  using incoming::FileClass;
  // "/a/.pes" is Other because a name that only starts with a dot has no extension in
  // std::filesystem; the same goes for "..".
  const std::pair<const char*, FileClass> cases[] = {
      {"/a/rose.tlvds", FileClass::Design},   {"/a/rose.DST", FileClass::MachineFile},
      {"rose.tap", FileClass::MachineFile},   {"/a/b.tolvfont", FileClass::StitchFont},
      {"/a/b.TolvDeco", FileClass::Decorative}, {"/a/.pes", FileClass::Other},
      {"/a/rose", FileClass::Other},          {"..", FileClass::Other},
      {"/a/rose.png", FileClass::Other},
  };
  for (const auto& [path, cls] : cases) EXPECT_EQ(incoming::classify_file(path), cls) << path;
}

TEST_F(CommandsTest, HandedOverMachineFilesComeBeforeThePick) {
  // Two files written first, then handed over with a design file and a pick.
  dialogs_->answers = {dir_ / "a.dst", dir_ / "b.exp"};
  app_.world().write_message(io::ExportRequest{"dst", "Tajima DST"});
  app_.world().write_message(io::ExportRequest{"exp", "Melco EXP"});
  app_.update();
  // A second frame gives the EXP request a run of its own in case the first left it; b.exp must
  // exist before it is handed over.
  app_.update();
  ASSERT_TRUE(fs::is_regular_file(dir_ / "b.exp"));
  // Drops the design that was exported, so the six objects expected later are the two imports
  // alone.
  app_.world().res_mut<objects::ObjectList>().get_mut() = objects::ObjectList{};

  // A single answer, for the pick. The handed-over b.exp brings its path in the message and must
  // not open a dialog, or it would take this answer.
  dialogs_->answers = {dir_ / "a.dst"};
  app_.world().write_message(incoming::OpenIncomingFile{dir_ / "b.exp"});
  // Not a machine file, and not on disk either. It must add no objects and raise no error box.
  app_.world().write_message(incoming::OpenIncomingFile{dir_ / "rose.tlvds"});
  app_.world().write_message(io::ImportStitchFileRequest{});
  app_.update();
  const auto& d = app_.world().res<objects::ObjectList>();
  // Three blocks per file; the picked file came last and is selected.
  ASSERT_EQ(d.objects.size(), 6u);
  // Index 3 is the first object of the picked file, after the three from b.exp.
  EXPECT_EQ(d.objects[3].name, "Imported 3");
  EXPECT_EQ(d.selected, std::vector<std::uint32_t>{d.objects[3].id});
  // Ids grow in import order, which confirms that the handed-over file was added first and not
  // merely listed first.
  EXPECT_LT(d.objects[0].id, d.objects[3].id);
  EXPECT_TRUE(dialogs_->boxes.empty());
}

}  // namespace
