// The file commands in the assembled editor, headless: the quit dialog and
// the replace confirmation answered by clicks, saves that fail without
// touching the old file, the recent list, the window title, handed-over
// files, and the keyboard shortcuts as a table.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "app/document/autosave/plugin.h"
#include "app/shell/file_dialog/native.h"
#include "app/shell/gui/widgets.h"
#include "app/document/incoming/incoming.h"
#include "app/document/incoming/plugin.h"
#include "app/document/io/design_files.h"
#include "app/document/io/file_commands.h"
#include "app/assembly/io/shortcuts.h"
#include "app/shell/recent/recent.h"
#include "app/document/stitches/restitch.h"
#include "files/disk/disk.h"
#include "files/font/store.h"
#include "files/history/history.h"
#include "files/io/codec.h"
#include "files/io/design.h"
#include "files/recent/recent_file.h"
#include "model/hoop/hoops.h"
#include "model/objects/object_list.h"
#include "model/reference/reference.h"
#include "support/gui_driver.h"
#include "support/model_fixtures.h"

namespace {

namespace fs = std::filesystem;
using engine::KeyCode;

// ----- the scripted dialogs and message boxes -----

struct Script final : file_dialog::NativeDialogs {
  // Both an empty list and a nullopt entry come back as a cancelled dialog, so a test that expects
  // a cancel can simply script nothing. An entry is used up by one dialog, and a second dialog in
  // the same test needs a second entry.
  std::vector<std::optional<fs::path>> answers;  // taken front first; none = cancel
  // Filled before the answer is looked up, so a cancelled save dialog leaves its proposed name
  // here too. Open and folder dialogs add nothing.
  std::vector<std::string> suggested;            // the names save dialogs proposed
  // Counts save, open and folder dialogs alike, answered or cancelled. Zero therefore proves that
  // a command ran without asking for a path.
  int opened = 0;
  std::optional<fs::path> next() {
    ++opened;
    if (answers.empty()) return std::nullopt;
    // Copied before the erase, which destroys the element that front() refers to.
    auto a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  // The filter is checked on every save dialog a test brings up, so a changed design extension or
  // filter name fails wherever saving asks for a path.
  std::optional<fs::path> save_file(const file_dialog::Filter& f, const std::string& name) override {
    EXPECT_EQ(f.name, "Tolvane design");
    EXPECT_EQ(f.extensions, (std::vector<std::string>{"tlvds"}));
    suggested.push_back(name);
    return next();
  }
  // Open, folder and save dialogs draw on the same queue. A test that mixes them has to list its
  // answers in the order in which the dialogs will appear.
  std::optional<fs::path> open_file(const file_dialog::Filter&) override { return next(); }
  std::optional<fs::path> pick_folder(const std::optional<fs::path>&) override { return next(); }
  void error_box(const std::string&, const std::string&) override {}
};

// The record of message boxes is one list for the whole process, because capture_box is a plain
// function with no editor to write to. Each Editor empties it when it is constructed, so boxes
// have to be checked before another Editor is made in the same test.
std::vector<std::pair<std::string, std::string>>& boxes() {
  static std::vector<std::pair<std::string, std::string>> shown;
  return shown;
}
void capture_box(const std::string& title, const std::string& text) { boxes().emplace_back(title, text); }

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened reads as an
// empty string, so a test that depends on the file being there has to check for that itself, as
// ScriptFixture does.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A new empty folder for each call (two editors in one test get two).
fs::path fresh_folder() {
  // Counts over the whole process and not per test, so two calls in one test give names that
  // differ in their last number, such as "..._1" and "..._2".
  static int count = 0;
  const fs::path dir = fs::temp_directory_path() /
                       ("tolvane_files_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                        "_" + std::to_string(++count));
  std::error_code ec;
  // An earlier run may have left the folder behind with rights taken away, so the owner's rights
  // are added back before the removal. On a first run the folder does not exist and the error
  // lands in ec, where it is ignored.
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(dir, ec);
  // Called without an error code, so a folder that cannot be created throws here and the test does
  // not go on with a path that leads nowhere.
  fs::create_directories(dir);
  return dir;
}

// A design file with `count` objects as the writer writes it.
std::string design_bytes(int count) {
  // The objects are the list's default new ones, and references, hoops and fonts stay empty. Tests
  // tell such files apart by their object count, which is why files used together are given
  // different counts, such as 1 and 5.
  objects::ObjectList list;
  for (int i = 0; i < count; ++i) list.add_new_object();
  auto bytes = io::design_to_json(list, {}, {}, {});
  EXPECT_TRUE(bytes.ok());
  return bytes.value();
}

// A headless editor with its own folders, scripted dialogs and recorded message boxes. The Driver
// base builds the app first, running the setup callback on the way. The members follow, and the
// constructor body then swaps in the script and the message box hook. Tests change resources
// directly or write requests, and a frame makes the editor act on them.
struct Editor : gui_test::Driver {
  // Holds the test's design files. It is a different folder from the per-user one, so listing
  // either shows nothing that belongs to the other.
  fs::path dir;
  fs::path appdata;
  // Shared with the Dialogs resource, so a test can add answers and read the counters through this
  // handle while the editor uses the same object.
  std::shared_ptr<Script> script = std::make_shared<Script>();
  // Used by tests that need no second start: the per-user folder lies inside a fresh folder of its
  // own, and the delegated constructor makes another one for dir.
  Editor() : Editor(fresh_folder() / "appdata") {}
  // An editor with the per-user folder given: a second editor on the same
  // folder is the next start of the first.
  explicit Editor(const fs::path& per_user)
      : Driver([per_user](engine::App& app) {
          ::setenv("APPDATA", per_user.c_str(), 1);
          // Assertions compare the entire recent list, so it has to start empty here. The callback
          // captures per_user by value because it runs while the base is being built, when the
          // appdata member does not exist yet.
          app.world().res_mut<recent::RecentFiles>()->paths.clear();
        }),
        appdata(per_user) {
    dir = fresh_folder();
    // Has to wait until the base has built the app, since the resource lives in it. From here on a
    // request for a path is answered by the script and no real dialog opens.
    res<file_dialog::Dialogs>().native = script;
    boxes().clear();
    io::set_message_box(&capture_box);
  }
  // The hook is not tied to an editor, so the end of one Editor removes it for any other still
  // alive. In a test with two, the boxes of the survivor are no longer recorded after that.
  ~Editor() { io::set_message_box(nullptr); }

  fs::path file(const std::string& name, int objects) {
    const fs::path p = dir / name;
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file. A reader started right after file() returns therefore sees all of its
    // bytes.
    std::ofstream(p, std::ios::binary) << design_bytes(objects);
    return p;
  }
  void open(const fs::path& p) {
    // One frame is enough when the design is read within the frame. An open that runs on the pool
    // needs more frames, and such tests go on calling frame() until OpenRun holds no job.
    write(io::OpenDesign{p});
    frame();
  }
  // One frame, returning what it asked of the runner.
  engine::FrameResult step() {
    // Moves the driver's time on by 16 ms before the update, so frames made here and frames made
    // by frame() share one clock that runs forward.
    ms += 16;
    clock->set(std::chrono::milliseconds(ms));
    return app.update();
  }
  engine::FrameResult close_request(engine::CloseSource source = engine::CloseSource::Window, int count = 1) {
    // All events are sent before the single step, so the editor meets them in one frame. That is
    // what separates signal(2) from two calls of signal(), where the second signal arrives a frame
    // later.
    for (int i = 0; i < count; ++i) engine::headless::send(app, engine::WindowCloseRequested{window(), source});
    return step();
  }
  engine::FrameResult signal(int count = 1) { return close_request(engine::CloseSource::Signal, count); }
  void edit() {
    // Changes the design behind the commands' back and then runs a frame, so that the systems
    // watching the design see it. Each call adds one object, which the size checks rely on: a file
    // of 1 plus one edit gives 2.
    res<objects::ObjectList>().add_new_object();
    frame();
  }
  std::string title() { return app.world().get<engine::Window>(window())->title; }
  // Asks the same function of the world that production code offers, so the answer reflects the
  // design at the moment of the call, with no frame needed in between.
  bool unsaved() { return io::has_unsaved_work(app.world()); }
  // Empty while the design has no file, which is the case on a fresh start and after New.
  std::optional<fs::path> current() { return res<io::CurrentFile>().path; }
  // Returned by reference so that a test can also seed or clear the list before the step it
  // checks.
  std::vector<fs::path>& recent_list() { return res<recent::RecentFiles>().paths; }
  // Clicks a dialog button found by its label; returns the frames' results.
  std::vector<engine::FrameResult> press(std::optional<gui::Rect> (*where)(std::string_view), const char* label) {
    // A dialog asked for in the last frame has to be drawn before its buttons have a place. The
    // results of these three frames are dropped, so an exit in one of them does not appear in what
    // press() returns.
    for (int i = 0; i < 3; ++i) frame();
    const auto r = where(label);
    EXPECT_TRUE(r.has_value()) << label;
    // The missing button has already been reported by the EXPECT above. An ASSERT cannot be used
    // in a function that returns a value, so the empty result ends the click here, and exited()
    // reads it as no exit.
    if (!r) return {};
    // Move, press and release go into three separate frames, as they would with a real mouse: the
    // button is hovered first, then held, then let go.
    engine::headless::send(app, engine::CursorMoved{window(), engine::Vec2{r->centre_x(), r->centre_y()}, std::nullopt});
    std::vector<engine::FrameResult> out{step()};
    engine::headless::send(app, engine::MouseButtonInput{engine::MouseButton::Left, engine::ButtonState::Pressed, window()});
    out.push_back(step());
    engine::headless::send(app,
                           engine::MouseButtonInput{engine::MouseButton::Left, engine::ButtonState::Released, window()});
    out.push_back(step());
    // One frame more than the release, so that work which the click set off for the following
    // frame is part of the returned results.
    out.push_back(step());
    return out;
  }
  static bool exited(const std::vector<engine::FrameResult>& frames) {
    // The first frame that carries an exit decides, and a status other than 0 counts as not
    // exited. An empty list gives false.
    for (const auto& f : frames)
      if (f.exit) return f.exit->status == 0;
    return false;
  }
};

// ----- the close request and the quit dialog -----

TEST(QuitDialog, ADesignWithoutUnsavedWorkExitsAtOnce) {
  struct Case {
    const char* what;
    // The setups capture nothing and therefore convert to plain function pointers, which keeps the
    // table a simple array.
    void (*setup)(Editor&);
  };
  const Case cases[] = {
      {"fresh start", [](Editor&) {}},
      {"hoops changed only", [](Editor& e) { e.res<hoop::Hoops>().hoops.emplace_back(); }},
      {"freshly opened", [](Editor& e) { e.open(e.file("rose.tlvds", 2)); }},
      {"edited back to its saved content",
       [](Editor& e) {
         e.open(e.file("rose.tlvds", 2));
         // A copy and not a reference, since the next line changes the object it came from.
         auto saved = e.res<objects::ObjectList>().objects.front();
         e.res<objects::ObjectList>().objects.front().name = "Renamed";
         // Lets the editor run once with the renamed object. The case is about a design that was
         // really seen as changed and then matches its file again, so unsaved work has to follow
         // from the content and not from a flag set at the first edit.
         e.frame();
         e.res<objects::ObjectList>().objects.front() = saved;
       }},
      {"selection changed only",
       [](Editor& e) {
         e.open(e.file("rose.tlvds", 2));
         // Selects the last of the two objects, leaving names, shapes and order alone. Selecting
         // has to leave the design equal to its file.
         e.res<objects::ObjectList>().selected = {e.res<objects::ObjectList>().objects.back().id};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Editor e;
    c.setup(e);
    const auto r = e.close_request();
    // Stops the test when there is no exit, because the next line dereferences it.
    ASSERT_TRUE(r.exit);
    EXPECT_EQ(r.exit->status, 0);
    EXPECT_FALSE(e.res<io::QuitDialog>().open);
  }
}

TEST(QuitDialog, UnsavedWorkAsksAndEachAnswerDoesWhatItSays) {
  {
    SCOPED_TRACE("Cancel keeps the editor running with the design");
    Editor e;
    // The design has no path here, but Cancel asks for none, so the script can stay empty.
    e.edit();
    EXPECT_FALSE(e.close_request().exit);
    EXPECT_TRUE(e.res<io::QuitDialog>().open);
    // A second request while the dialog shows changes nothing.
    EXPECT_FALSE(e.close_request().exit);
    EXPECT_FALSE(Editor::exited(e.press(&io::quit_button_rect, "Cancel")));
    EXPECT_FALSE(e.res<io::QuitDialog>().open);
    // The one object from edit() is still there: neither the ignored second request nor Cancel
    // touched the design.
    EXPECT_EQ(e.res<objects::ObjectList>().objects.size(), 1u);
  }
  {
    SCOPED_TRACE("Don't save exits and writes nothing");
    Editor e;
    const fs::path p = e.file("rose.tlvds", 1);
    e.open(p);
    // Taken after the open, so that an open which rewrote the file would not be mistaken for the
    // work of the quit.
    const std::string before = slurp(p);
    e.edit();
    EXPECT_FALSE(e.close_request().exit);
    EXPECT_TRUE(Editor::exited(e.press(&io::quit_button_rect, "Don't save")));
    EXPECT_EQ(slurp(p), before);
  }
  {
    SCOPED_TRACE("Save on a design with a path writes it without a dialog and exits");
    Editor e;
    const fs::path p = e.file("rose.tlvds", 1);
    e.open(p);
    e.edit();
    e.close_request();
    EXPECT_TRUE(Editor::exited(e.press(&io::quit_button_rect, "Save")));
    // The current file supplies the path, so no dialog of any kind may have been counted.
    EXPECT_EQ(e.script->opened, 0);
    auto parsed = io::parse_save_file(slurp(p));
    ASSERT_TRUE(parsed.ok());
    // One object from the file and one from edit(): the save wrote the design as it stood at the
    // quit, not the one that was opened.
    EXPECT_EQ(parsed->objects.size(), 2u);
  }
  {
    SCOPED_TRACE("Save without a path: a cancelled save-as keeps the dialog open");
    Editor e;
    e.edit();
    e.close_request();
    // The script has no answers, so the save dialog comes back cancelled. The proposed name is
    // recorded all the same, which shows that the dialog did appear.
    EXPECT_FALSE(Editor::exited(e.press(&io::quit_button_rect, "Save")));
    EXPECT_EQ(e.script->suggested, (std::vector<std::string>{"design.tlvds"}));
    EXPECT_TRUE(e.res<io::QuitDialog>().open);
    EXPECT_TRUE(e.unsaved());
    // Then Save with a chosen path writes there and exits.
    e.script->answers = {e.dir / "chosen.tlvds"};
    // Works without a new close request, because the quit dialog stayed open after the cancelled
    // save.
    EXPECT_TRUE(Editor::exited(e.press(&io::quit_button_rect, "Save")));
    EXPECT_TRUE(fs::exists(e.dir / "chosen.tlvds"));
  }
}

TEST(QuitDialog, WhatTheCloseRequestsOfAFrameDo) {
  using A = io::CloseAction;
  struct Case {
    // The requests of one frame, split by source: asked counts the close button and the platform's
    // quit, signals the termination signals. They are kept apart because an open dialog ignores
    // the first kind and not the second. For {3, 1, true, true} the three requests alone would be
    // ignored, and the one signal still ends the editor with a copy kept.
    int asked, signals;
    bool dialog_open, unsaved;
    A expected;
  };
  const Case cases[] = {
      {0, 0, false, true, A::Ignore},
      {0, 0, true, true, A::Ignore},
      // The close button and the platform's quit: any number count as one,
      // and the open dialog ignores them.
      {1, 0, false, false, A::Exit},
      {1, 0, false, true, A::Ask},
      {3, 0, false, true, A::Ask},
      {1, 0, true, true, A::Ignore},
      {4, 0, true, false, A::Ignore},
      // A first signal asks like the close button.
      {0, 1, false, false, A::Exit},
      {0, 1, false, true, A::Ask},
      {2, 1, false, true, A::Ask},
      // A signal while the dialog asks, or a second one, ends the editor
      // and keeps the unsaved work in the recovery copy.
      {0, 1, true, true, A::KeepCopyAndExit},
      {3, 1, true, true, A::KeepCopyAndExit},
      {0, 2, false, true, A::KeepCopyAndExit},
      {0, 2, false, false, A::Exit},
      {0, 1, true, false, A::Exit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.asked << " asked, " << c.signals << " signals, dialog "
                                      << c.dialog_open << ", unsaved " << c.unsaved);
    // The decision takes plain values and needs no editor, so the combinations can be listed
    // without driving a dialog through each of them.
    EXPECT_EQ(io::close_action({c.asked, c.signals}, c.dialog_open, c.unsaved), c.expected);
  }
}

// The recovery copies in an editor's per-user folder.
std::vector<fs::path> recovery_copies(const fs::path& appdata) {
  std::vector<fs::path> out;
  // With an error code the iterator does not throw. A recovery folder that was never made ends the
  // loop at once and gives an empty list, which callers read as no copies.
  std::error_code ec;
  for (fs::directory_iterator it(appdata / "tolvane" / "recovery", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".tlvds") out.push_back(it->path());
  return out;
}

TEST(QuitDialog, ACleanQuitTakesItsRecoveryCopyWhateverTheAnswer) {
  struct Case {
    // Names the case in the trace. The five cases differ in how the copy got to disk and in which
    // way the editor is quit, and share the checks below.
    const char* what;
    // Leaves the editor with a recovery copy on disk and quits it; the
    // frames of the quit are returned.
    std::vector<engine::FrameResult> (*quit)(Editor&);
  };
  const Case cases[] = {
      {"Don't save",
       [](Editor& e) {
         e.edit();
         // Writes the copy at once, so that the case need not wait for the timer. The result is
         // checked because without a copy on disk the later test for its absence would prove
         // nothing.
         EXPECT_TRUE(autosave::write_recovery_now(e.app.world()).ok());
         e.edit();  // changed since the copy
         EXPECT_FALSE(e.close_request().exit);
         return e.press(&io::quit_button_rect, "Don't save");
       }},
      {"Save",
       [](Editor& e) {
         e.open(e.file("rose.tlvds", 1));
         e.edit();
         EXPECT_TRUE(autosave::write_recovery_now(e.app.world()).ok());
         EXPECT_FALSE(e.close_request().exit);
         return e.press(&io::quit_button_rect, "Save");
       }},
      {"no unsaved work: edited back after the copy was written",
       [](Editor& e) {
         e.open(e.file("rose.tlvds", 1));
         // Kept so that the object can be put back after the copy is written. The copy on disk
         // then holds the renamed object while the design equals its file, and the quit asks
         // nothing but still has to remove the copy.
         const auto saved = e.res<objects::ObjectList>().objects.front();
         e.res<objects::ObjectList>().objects.front().name = "Renamed";
         e.frame();
         EXPECT_TRUE(autosave::write_recovery_now(e.app.world()).ok());
         e.res<objects::ObjectList>().objects.front() = saved;
         // No frame runs between the restore and the request, so the frame of the request itself
         // has to find the design unchanged and exit.
         return std::vector<engine::FrameResult>{e.close_request()};
       }},
      {"no unsaved work: a signal",
       [](Editor& e) {
         e.open(e.file("rose.tlvds", 1));
         const auto saved = e.res<objects::ObjectList>().objects.front();
         e.res<objects::ObjectList>().objects.front().name = "Renamed";
         e.frame();
         EXPECT_TRUE(autosave::write_recovery_now(e.app.world()).ok());
         e.res<objects::ObjectList>().objects.front() = saved;
         // Same state as the case before, ended by a signal. With nothing unsaved the signal must
         // not leave a copy behind, although one was on disk.
         return std::vector<engine::FrameResult>{e.signal()};
       }},
      {"Don't save after the timer wrote the copy",
       [](Editor& e) {
         e.edit();
         // Frame time advances at most 250 ms a frame.
         for (int i = 0; i < 125; ++i) e.frame(250);
         // 125 frames of 250 ms make 31.25 s of frame time, long enough for the timer to have
         // written its copy. The next edit makes the design differ from that copy before the quit.
         EXPECT_EQ(recovery_copies(e.appdata).size(), 1u);
         e.edit();
         EXPECT_FALSE(e.close_request().exit);
         return e.press(&io::quit_button_rect, "Don't save");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made outside the inner block, because the second editor has to start on the folder that the
    // first one leaves behind.
    const fs::path appdata = fresh_folder() / "appdata";
    {
      Editor e(appdata);
      const auto frames = c.quit(e);
      EXPECT_TRUE(Editor::exited(frames));
      EXPECT_TRUE(recovery_copies(appdata).empty());
      // Frames that still run before the window goes write nothing.
      for (int i = 0; i < 125; ++i) e.frame(250);
      // The headless app goes on updating after it has reported its exit. Another 31.25 s pass
      // here, enough for the timer to write again if the quit had not stopped it.
      EXPECT_TRUE(recovery_copies(appdata).empty());
    }
    // The next start of the same user. The block above has destroyed the first editor, so whatever
    // is found now comes from disk.
    Editor next(appdata);
    EXPECT_FALSE(next.res<autosave::RecoveryPrompt>().pending);
  }
}

TEST(QuitDialog, SignalsEndTheEditorAndKeepUnsavedWorkForTheNextStart) {
  struct Case {
    const char* what;
    // Edits, then ends the editor by signals; the frames are returned.
    std::vector<engine::FrameResult> (*end)(Editor&);
  };
  const Case cases[] = {
      {"a second signal after the dialog opened",
       [](Editor& e) {
         const auto first = e.signal();
         // The first signal behaves like the close button and brings up the question. Only the one
         // that comes while the dialog is open ends the editor.
         EXPECT_FALSE(first.exit);
         EXPECT_TRUE(e.res<io::QuitDialog>().open);
         // The close button while the dialog asks changes nothing.
         EXPECT_FALSE(e.close_request().exit);
         e.frame();
         // The first frame is listed too. It carries no exit, so exited() passes over it and takes
         // the result of the last signal.
         return std::vector<engine::FrameResult>{first, e.signal()};
       }},
      {"two signals in one frame", [](Editor& e) { return std::vector<engine::FrameResult>{e.signal(2)}; }},
      {"a signal while the close button's dialog asks",
       [](Editor& e) {
         const auto first = e.close_request();
         EXPECT_TRUE(e.res<io::QuitDialog>().open);
         return std::vector<engine::FrameResult>{first, e.signal()};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path appdata = fresh_folder() / "appdata";
    std::string design;
    {
      Editor e(appdata);
      e.edit();
      // The name marks this piece of work, so that the restored object can be told from a default
      // one after the next start.
      e.res<objects::ObjectList>().objects.front().name = "kept by the signal";
      e.frame();
      // The expected content, taken before the signals. The comparison further down shows that a
      // recovery copy is an ordinary design file, written byte for byte as a save would write it.
      design = io::design_to_json(e.res<objects::ObjectList>(), e.res<reference::ReferenceImageList>(),
                                  e.res<hoop::Hoops>(), e.res<font::FontStore>())
                   .value();
      const auto frames = c.end(e);
      EXPECT_TRUE(Editor::exited(frames));
      const auto copies = recovery_copies(appdata);
      // Exactly one copy, even when two signals arrive. It is an ASSERT because front() of an
      // empty list is undefined.
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_EQ(slurp(copies.front()), design);
    }
    // The next start offers the copy, and Restore brings the work back.
    Editor next(appdata);
    ASSERT_TRUE(next.res<autosave::RecoveryPrompt>().pending);
    next.press(&autosave::recovery_button_rect, "Restore");
    // Answering the prompt settles it. The work itself is checked next, since closing the prompt
    // alone would also make this true.
    EXPECT_FALSE(next.res<autosave::RecoveryPrompt>().pending);
    ASSERT_EQ(next.res<objects::ObjectList>().objects.size(), 1u);
    EXPECT_EQ(next.res<objects::ObjectList>().objects.front().name, "kept by the signal");
  }
}

TEST(QuitDialog, ASignalWithoutUnsavedWorkEndsTheEditorAtOnce) {
  Editor e;
  const auto r = e.signal();
  ASSERT_TRUE(r.exit);
  EXPECT_EQ(r.exit->status, 0);
}

// ----- saving -----

TEST(Saving, SaveAsWritesAFileTheCodecReadsBackEqual) {
  Editor e;
  e.edit();
  e.edit();
  // Changed without a frame of its own. The save runs in the next frame and has to take the name
  // as it is then.
  e.res<objects::ObjectList>().objects.front().name = "Rose petal";
  e.script->answers = {e.dir / "rose.tlvds"};
  e.write(io::SaveAsRequest{});
  e.frame();
  ASSERT_EQ(e.current(), e.dir / "rose.tlvds");
  EXPECT_FALSE(e.unsaved());
  // A second editor opening the file holds the same design.
  const auto written = io::design_fingerprint(e.res<objects::ObjectList>(), e.res<reference::ReferenceImageList>(),
                                              e.res<hoop::Hoops>(), e.res<font::FontStore>());
  // Its constructor clears the recorded boxes and points APPDATA at a folder of its own. Declared
  // after e, it is also destroyed before it.
  Editor other;
  other.open(e.dir / "rose.tlvds");
  ASSERT_EQ(other.current(), e.dir / "rose.tlvds");
  EXPECT_EQ(io::design_fingerprint(other.res<objects::ObjectList>(), other.res<reference::ReferenceImageList>(),
                                   other.res<hoop::Hoops>(), other.res<font::FontStore>()),
            written);
  EXPECT_EQ(other.res<objects::ObjectList>().objects.front().name, "Rose petal");
  // The save dialog proposed the default name; Save as again proposes the file's.
  e.write(io::SaveAsRequest{});
  // The only answer was used by the first save, so this dialog is cancelled. It serves to record
  // the name that is proposed once the design has a file.
  e.frame();
  EXPECT_EQ(e.script->suggested, (std::vector<std::string>{"design.tlvds", "rose.tlvds"}));
}

TEST(Saving, AReadOnlyTargetKeepsItsBytesAndTheFailureIsShown) {
  Editor e;
  const fs::path p = e.file("rose.tlvds", 1);
  e.open(p);
  e.edit();
  const std::string before = slurp(p);
  // The call replaces the rights, so the file loses its write permission for everyone while the
  // folder stays writable. A new file could still be renamed over this one, as that needs rights
  // on the folder alone; the save has to respect the file's own mode.
  fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  e.write(io::SaveRequest{});
  e.frame();
  EXPECT_EQ(slurp(p), before);
  // Walks the folder for names that the disk code recognises as its temporary files. A failed save
  // must not leave half-written ones next to the design.
  for (const auto& entry : fs::directory_iterator(p.parent_path()))
    EXPECT_FALSE(disk::temporary_owner(entry.path().filename().string())) << entry.path();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].first, "Save failed");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // reason after the prefix is left open.
  EXPECT_EQ(boxes()[0].second.rfind("Save failed: ", 0), 0u) << boxes()[0].second;
  EXPECT_TRUE(e.unsaved());
  EXPECT_EQ(e.recent_list(), (std::vector<fs::path>{p}));  // only the open entered it
}

TEST(Saving, TwoSaveRequestsInOneFrameShowOneDialog) {
  Editor e;
  e.edit();
  // A single answer for two requests: if the second request also brought up a dialog, it would be
  // counted and then cancelled.
  e.script->answers = {e.dir / "a.tlvds"};
  e.write(io::SaveRequest{});
  e.write(io::SaveRequest{});
  e.frame();
  EXPECT_EQ(e.script->opened, 1);
  EXPECT_EQ(e.current(), e.dir / "a.tlvds");
  EXPECT_FALSE(e.unsaved());
}

TEST(Saving, ACancelledSaveDialogChangesNothing) {
  Editor e;
  e.edit();
  e.write(io::SaveRequest{});
  e.frame();
  EXPECT_FALSE(e.current());
  EXPECT_TRUE(e.unsaved());
  // A design that was never written must not enter the recent list, and a cancel is no failure, so
  // no box is shown either.
  EXPECT_TRUE(e.recent_list().empty());
  EXPECT_TRUE(boxes().empty());
}

// The dialogs' Save while a slow fill is still being stitched on the pool
// (every object counts as slow, and its job is held until the case runs it):
// the dialog's save waits over frames with its row and writes nothing until
// the job has landed, then writes what an editor stitching in the frame
// writes and goes on (quits, opens the other file). Cancel on the row writes
// nothing, keeps the unsaved flag and brings the dialog back.
TEST(Saving, DialogSavesWaitForStitchingStillUnderWay) {
  struct Route {
    // A route is one way to reach a dialog with a Save button. ask brings the dialog up, button
    // finds its buttons by label, and quits says whether a finished save ends the editor or goes
    // on to the new design.
    const char* what;
    std::function<void(Editor&)> ask;  // leaves the dialog showing
    std::optional<gui::Rect> (*button)(std::string_view);
    bool quits;
  };
  const Route routes[] = {
      {"the quit dialog", [](Editor& e) { e.close_request(); }, &io::quit_button_rect, true},
      {"the replace confirmation",
       [](Editor& e) {
         e.write(io::NewRequest{});
         e.frame();
       },
       &io::confirm_button_rect, false},
  };
  // Captures nothing, so it converts to the function pointer that press() takes and the wait row's
  // Cancel can be clicked like any dialog button.
  auto wait_row = [](std::string_view label) { return gui::item_rect("io.save_wait", label); };
  // A rose file, then a fill added: stale, so the next frame stitches it.
  auto add_fill = [](Editor& e) {
    const fs::path p = e.file("rose.tlvds", 1);
    e.open(p);
    auto& list = e.res<objects::ObjectList>();
    // A circle with a square inside it, given the list's next id. The object goes into the list by
    // hand and not through add_new_object().
    auto fill = model_ops_test::object(list.next_id, {model_ops_test::circle(20, 20, 12), model_ops_test::square(16, 16, 6)});
    fill.stitch_style = objects::StitchStyle::Fill{};
    fill.stale = true;
    // The id was taken from the counter directly, so the counter has to be moved on by hand.
    // Otherwise the next object added would share this id.
    ++list.next_id;
    list.objects.push_back(fill);
    return p;
  };
  // The reference for all four runs below. It keeps the default budget, stitches the fill in its
  // first frame and saves, and its bytes are what the delayed saves have to match.
  Editor serial;
  const fs::path serial_path = add_fill(serial);
  serial.frame();
  serial.write(io::SaveRequest{});
  serial.frame();
  const std::string serial_bytes = slurp(serial_path);

  for (const Route& route : routes) {
    for (const bool cancel : {false, true}) {
      SCOPED_TRACE(std::string(route.what) + (cancel ? ", cancelled" : ""));
      Editor e;
      // Owned by this test and by the launch function inside the app, so the jobs stay available
      // to both for as long as either needs them.
      auto held = std::make_shared<std::vector<std::function<void()>>>();
      e.app.insert_resource(stitches::RestitchBudget{0.0f, 0});
      // Takes the place of the pool: the work is stored and not run, which holds the stitching
      // open for as long as the test wants. It has to be in place before the first frame that
      // meets the stale fill.
      e.app.insert_resource(stitches::RestitchLaunch{[held](std::function<void()> work) { held->push_back(work); }});
      const fs::path p = add_fill(e);
      const std::string before = slurp(p);
      e.frame();
      // Proves that the frame handed the fill over as one job. Without it the save would have
      // nothing to wait for and the checks below would pass for the wrong reason.
      ASSERT_EQ(held->size(), 1u);
      route.ask(e);
      std::vector<engine::FrameResult> frames = e.press(route.button, "Save");
      // Three more frames without the job landing. A save that gave up waiting after a frame or
      // two would write or exit here.
      for (int i = 0; i < 3; ++i) frames.push_back(e.step());
      EXPECT_TRUE(e.res<io::SaveWait>().stitching.waiting);
      EXPECT_FALSE(Editor::exited(frames));
      EXPECT_EQ(slurp(p), before);
      if (cancel) {
        for (const auto& f : e.press(wait_row, "Cancel")) frames.push_back(f);
        EXPECT_FALSE(e.res<io::SaveWait>().stitching.waiting);
      }
      // Run on the cancelled rounds as well: a result that lands after Cancel must not bring the
      // save back to life.
      for (auto& work : *held) work();
      for (int i = 0; i < 4; ++i) frames.push_back(e.step());
      EXPECT_FALSE(e.res<io::SaveWait>().stitching.waiting);
      // Of the four rounds one exits, the quit dialog without Cancel. The replace confirmation
      // goes on to a new design, and a cancelled wait ends nothing.
      EXPECT_EQ(Editor::exited(frames), route.quits && !cancel);
      if (cancel) {
        EXPECT_EQ(slurp(p), before);
        EXPECT_TRUE(e.unsaved());
        // The dialog is back, its question still open.
        EXPECT_TRUE(route.quits ? e.res<io::QuitDialog>().open : e.res<io::ConfirmReplaceDialog>().pending.has_value());
        continue;
      }
      // The file now holds the stitched fill, equal to what the in-frame editor wrote. Saving
      // before the job landed would have given different bytes or an unstitched object.
      EXPECT_EQ(slurp(p), serial_bytes);
      // After the replace confirmation's Save the new, empty design is open.
      if (!route.quits) {
        EXPECT_TRUE(e.res<objects::ObjectList>().objects.empty());
      }
    }
  }
}

// What a save writes is the design as it was when the save was asked for,
// whether the write is done in the frame that asked or on the task pool over
// later frames, and whether the objects were recorded by the history before
// the ask (the save then shares the history's records) or changed since:
// edits made meanwhile stay unsaved and out of the file.
TEST(Saving, WritesTheDesignAsItWasWhenAsked) {
  using Edit = void (*)(objects::ObjectList&);
  struct Case {
    // Each row pairs an edit made after the ask with whether the history already holds the design.
    // Every row runs twice, in the frame and on the pool.
    const char* what;
    bool recorded;  // the history records the design before the ask
    Edit after_ask;
  };
  // Like the other edits it captures nothing and so fits the Edit pointer. It changes an existing
  // object and the length of the list, two things a save sharing live data would pick up.
  const Edit rename_and_add = [](objects::ObjectList& l) {
    l.objects.front().name = "Renamed";
    l.add_new_object();
  };
  // Moves every manual point in place without changing any count, so a writer that still read the
  // live points would show it in the bytes.
  const Edit move_points = [](objects::ObjectList& l) {
    for (auto& o : l.objects)
      for (auto& p : o.manual_points) p.x += 1.0f;
  };
  // Shifts the remaining objects to new positions, which would be fatal to a save that remembered
  // objects by place.
  const Edit remove_first = [](objects::ObjectList& l) { l.objects.erase(l.objects.begin()); };
  const Case cases[] = {
      {"renamed and one more, changed since recorded", false, rename_and_add},
      {"renamed and one more, recorded", true, rename_and_add},
      {"manual points moved, recorded", true, move_points},
      {"manual points moved, changed since recorded", false, move_points},
      {"first object removed, recorded", true, remove_first},
  };
  for (const Case& c : cases) {
    for (const bool on_pool : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (on_pool ? ", written on the pool" : ", written in the frame"));
      Editor e;
      // Designs larger than pool_above are written on the pool. With 0 any design goes there; with
      // all bits set, the largest 64-bit value, none can be larger and the write stays in the
      // frame.
      e.res<io::SaveWait>().pool_above = on_pool ? 0 : ~std::uint64_t{0};
      e.res<objects::ObjectList>().add_manual_object();
      // More points than one run of the history's point chunks.
      for (int i = 0; i < 5000; ++i)
        e.res<objects::ObjectList>().objects.front().manual_points.push_back({0.01f * i, 0.5f, i % 7 == 0});
      // Two more objects, so the design has three: the manual one with its 5000 points and two
      // default ones. Removing the first later still leaves something to save.
      e.edit();
      e.edit();
      // The history's record of the design, as a commit makes it.
      if (c.recorded)
        e.res<history::History>().baseline = history::take_snapshot(
            e.res<objects::ObjectList>(), e.res<reference::ReferenceImageList>(), e.res<history::History>().kept);
      // Comes after the baseline was taken, so even in the recorded cases the first object differs
      // from the history's record while the other two match it. The save has to tell the two kinds
      // apart.
      e.res<objects::ObjectList>().objects.front().name = "Rose petal";
      // The bytes the file must hold in the end, made before the request and before any later
      // edit.
      const std::string asked =
          io::design_to_json(e.res<objects::ObjectList>(), e.res<reference::ReferenceImageList>(),
                             e.res<hoop::Hoops>(), e.res<font::FontStore>())
              .value();
      // A full copy of the objects, used at the end to put the design back to what was saved.
      const std::vector<objects::DesignObject> objects_asked = e.res<objects::ObjectList>().objects;
      const fs::path p = e.dir / "rose.tlvds";
      e.script->answers = {p};
      e.write(io::SaveAsRequest{});
      e.frame();
      // After the asking frame a pool save shows either a job not yet collected or a file not yet
      // there. Both are tested because the pool may have written the file already while the job
      // still waits for a frame. An in-frame save shows neither.
      EXPECT_EQ(e.res<io::SaveWait>().job != nullptr || !fs::exists(p), on_pool);
      // In the pool rounds this edit lands while the write may still be running, and in the others
      // just after it.
      c.after_ask(e.res<objects::ObjectList>());
      // The pool runs in real time while the frame clock is simulated, so each round sleeps a
      // millisecond to let it work. After 2000 rounds the loop gives up and the checks below fail,
      // which is better than a test that hangs.
      for (int i = 0; i < 2000 && (e.res<io::SaveWait>().job || !fs::exists(p)); ++i) {
        e.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_FALSE(e.res<io::SaveWait>().job);
      EXPECT_EQ(slurp(p), asked);
      EXPECT_EQ(e.current(), p);
      EXPECT_EQ(e.recent_list(), (std::vector<fs::path>{p}));
      EXPECT_TRUE(e.unsaved()) << "the edits after the ask are in no file";
      EXPECT_TRUE(boxes().empty());
      // Back to what was asked: nothing unsaved.
      e.res<objects::ObjectList>().objects = objects_asked;
      // No frame or save comes in between: the saved state that the editor compares against has to
      // be the one from the ask, not the one at the moment the write finished.
      EXPECT_FALSE(e.unsaved());
    }
  }
}

// A save written on the pool that fails leaves the old file and the unsaved
// flag as they were and shows why, as one written in the frame does.
TEST(Saving, AFailedWriteOnThePoolIsShownAndChangesNothing) {
  Editor e;
  const fs::path p = e.file("rose.tlvds", 1);
  e.open(p);
  // Set before the save request, which makes even this small design go through the pool.
  e.res<io::SaveWait>().pool_above = 0;
  e.edit();
  const std::string before = slurp(p);
  fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  e.write(io::SaveRequest{});
  e.frame();
  // Waits for the job alone. The file was there from the start, so its existence says nothing
  // about whether the write has ended.
  for (int i = 0; i < 2000 && e.res<io::SaveWait>().job; ++i) {
    e.frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(slurp(p), before);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].first, "Save failed");
  EXPECT_TRUE(e.unsaved());
}

// Opening a large design reads and prepares it on the pool over frames; the
// outcome is the one of an open in the frame: a design read, a file that
// cannot be read (it leaves the recent list), a malformed one (the open
// design stays).
TEST(Opening, OnThePoolEndsAsInTheFrame) {
  struct Case {
    const char* what;
    // Written raw, so the cases can hold content that the design writer would not produce. The
    // byte \xff occurs in no valid UTF-8 text, and in the malformed case the array is closed by a
    // brace.
    const char* bytes;  // none: a design of three objects
    bool opens;
    const char* box;  // the start of the box shown, if any
  };
  const Case cases[] = {
      {"a design", nullptr, true, nullptr},
      {"not UTF-8", "{\"version\":35,\"objects\":[],\"name\":\"\xff\"}", false, "Read failed: "},
      {"malformed", "{\"version\":35,\"objects\":[}", false, "Parse failed"},
  };
  for (const Case& c : cases) {
    for (const bool on_pool : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (on_pool ? ", on the pool" : ", in the frame"));
      Editor e;
      // Opening has a threshold of its own, separate from the one for saves, with the same two
      // extremes to force either path.
      e.res<io::OpenRun>().pool_above = on_pool ? 0 : ~std::uint64_t{0};
      const fs::path kept = e.file("kept.tlvds", 1);
      e.open(kept);
      fs::path p = e.dir / "other.tlvds";
      if (c.bytes)
        std::ofstream(p, std::ios::binary) << c.bytes;
      else
        p = e.file("other.tlvds", 3);
      // Puts the file to be opened second, so that a successful open has to move it to the front
      // and not merely find it there.
      e.recent_list() = {kept, p};
      e.open(p);
      for (int i = 0; i < 2000 && e.res<io::OpenRun>().job; ++i) {
        e.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_FALSE(e.res<io::OpenRun>().job);
      // A failed open leaves path and objects of the earlier file together: its name with its 1
      // object, against 3 for the new one.
      EXPECT_EQ(e.current(), c.opens ? p : kept);
      EXPECT_EQ(e.res<objects::ObjectList>().objects.size(), c.opens ? 3u : 1u);
      EXPECT_FALSE(e.unsaved());
      if (c.box) {
        ASSERT_EQ(boxes().size(), 1u);
        // Searches anywhere in the text, because the box may name more than the reason.
        EXPECT_NE(boxes()[0].second.find(c.box), std::string::npos) << boxes()[0].second;
      } else {
        EXPECT_TRUE(boxes().empty());
        EXPECT_EQ(e.recent_list(), (std::vector<fs::path>{p, kept}));
      }
    }
  }
}

// ----- the recent list -----

TEST(RecentFiles, OpenSaveAndSaveAsPutThePathFirstAndWriteTheFile) {
  Editor e;
  // Only a is written. b is a path that the save-as below has yet to create.
  const fs::path a = e.file("a.tlvds", 1), b = e.dir / "b.tlvds";
  e.open(a);
  e.edit();
  e.script->answers = {b};
  e.write(io::SaveAsRequest{});
  e.frame();
  EXPECT_EQ(e.recent_list(), (std::vector<fs::path>{b, a}));
  // Compares the file on disk with the writer's output for the same list, so the order and the
  // format on disk are both covered.
  EXPECT_EQ(slurp(recent::recent_files_path()), recent::write_recent_files({b, a}));
  e.open(a);
  // The reopened path moves to the front and is not entered a second time.
  EXPECT_EQ(e.recent_list(), (std::vector<fs::path>{a, b}));
  e.write(io::SaveRequest{});  // the first entry saved again: same order
  e.frame();
  EXPECT_EQ(e.recent_list(), (std::vector<fs::path>{a, b}));
  EXPECT_EQ(slurp(recent::recent_files_path()), recent::write_recent_files({a, b}));

  // Eleven saves as keep the ten newest.
  std::vector<fs::path> expected;
  for (int i = 0; i < 11; ++i) {
    const fs::path p = e.dir / std::string("n").append(std::to_string(i)).append(".tlvds");
    e.script->answers = {p};
    e.write(io::SaveAsRequest{});
    e.frame();
    // The newest goes first, as in the editor's own list. After the loop expected holds n10 down
    // to n0.
    expected.insert(expected.begin(), p);
  }
  // Drops n0, the oldest of the eleven. The earlier a and b have to be gone as well, since the ten
  // newest fill the list.
  expected.resize(10);
  EXPECT_EQ(e.recent_list(), expected);
  auto on_disk = recent::load_recent_list(recent::recent_files_path());
  ASSERT_TRUE(on_disk);
  EXPECT_EQ(*on_disk, expected);
}

TEST(RecentFiles, AFileThatCannotBeReadLeavesTheList) {
  Editor e;
  const fs::path gone = e.dir / "gone.tlvds", bad = e.dir / "bad.tlvds", kept = e.file("kept.tlvds", 1);
  // Valid JSON apart from the byte \xff, which makes the text invalid UTF-8. The file exists and
  // can be opened, so this is a different failure from the missing one.
  std::ofstream(bad, std::ios::binary) << "{\"version\":35,\"objects\":[],\"name\":\"\xff\"}";
  e.recent_list() = {gone, bad, kept};
  e.open(gone);
  e.open(bad);
  // Both failures took their own path out and left the third entry alone.
  EXPECT_EQ(e.recent_list(), (std::vector<fs::path>{kept}));
  EXPECT_EQ(slurp(recent::recent_files_path()), recent::write_recent_files({kept}));
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(boxes()[0].second.rfind("Read failed: ", 0), 0u);
  EXPECT_NE(boxes()[1].second.find("stream did not contain valid UTF-8"), std::string::npos);
  EXPECT_FALSE(e.current());

  // A malformed design stays in the list; the open design is untouched.
  const fs::path malformed = e.dir / "malformed.tlvds";
  std::ofstream(malformed, std::ios::binary) << "{\"version\":35,\"objects\":[}";
  e.open(kept);
  // Seeded again because opening kept has just changed the list. With the malformed file in front,
  // an unchanged order shows that the failed open neither removed nor moved anything.
  e.recent_list() = {malformed, kept};
  e.open(malformed);
  EXPECT_EQ(e.recent_list(), (std::vector<fs::path>{malformed, kept}));
  EXPECT_EQ(e.current(), kept);
}

// ----- replacing the design -----

TEST(ReplaceConfirmation, NewAndOpenAskOnlyWithUnsavedWork) {
  Editor e;
  const fs::path p = e.file("rose.tlvds", 3);
  e.write(io::NewRequest{});
  e.frame();
  // A fresh editor has nothing to lose, so New goes ahead without a question.
  EXPECT_FALSE(e.res<io::ConfirmReplaceDialog>().pending);
  e.write(recent::OpenRecentRequest{p});
  e.frame();
  EXPECT_EQ(e.current(), p);  // opened in the same frame, no question
  EXPECT_EQ(e.res<objects::ObjectList>().objects.size(), 3u);

  e.edit();
  e.write(io::NewRequest{});
  e.frame();
  // Checked with ASSERT because the next line dereferences the pending request.
  ASSERT_TRUE(e.res<io::ConfirmReplaceDialog>().pending);
  EXPECT_EQ(io::confirm_texts(*e.res<io::ConfirmReplaceDialog>().pending).heading, "New file");
  // An open routed while New waits replaces it.
  e.write(recent::OpenRecentRequest{e.dir / "sub" / "tulip.tlvds"});
  // The tulip file and its folder do not exist. That does not matter here, as the question shows
  // the file name alone and Cancel comes before any attempt to read it.
  e.frame();
  const auto texts = io::confirm_texts(*e.res<io::ConfirmReplaceDialog>().pending);
  EXPECT_EQ(texts.heading, "Open file");
  EXPECT_EQ(texts.text, "The current design has unsaved changes. Save it before opening \u201ctulip.tlvds\u201d?");
  e.press(&io::confirm_button_rect, "Cancel");
  EXPECT_FALSE(e.res<io::ConfirmReplaceDialog>().pending);
  // Three objects from the file and the one from edit(), so neither of the two requests replaced
  // the design.
  EXPECT_EQ(e.res<objects::ObjectList>().objects.size(), 4u);
}

TEST(ReplaceConfirmation, DontSaveResetsAndSaveWritesFirst) {
  {
    SCOPED_TRACE("Don't save, then New");
    Editor e;
    const fs::path p = e.file("rose.tlvds", 2);
    e.open(p);
    e.edit();
    // The hoop and the Ruler tool are set so that New has more than objects to reset. Without them
    // those checks would hold from the start.
    e.res<hoop::Hoops>().hoops.emplace_back();
    e.app.world().insert_resource(tools::ActiveTool::Ruler);
    e.write(io::NewRequest{});
    e.frame();
    e.press(&io::confirm_button_rect, "Don't save");
    EXPECT_FALSE(e.res<io::ConfirmReplaceDialog>().pending);
    EXPECT_TRUE(e.res<objects::ObjectList>().objects.empty());
    EXPECT_TRUE(e.res<hoop::Hoops>().hoops.empty());
    EXPECT_FALSE(e.current());
    EXPECT_EQ(e.res<tools::ActiveTool>(), tools::ActiveTool::Select);
    EXPECT_FALSE(e.unsaved());
    EXPECT_EQ(e.title(), "Untitled \u2014 Tolvane");
  }
  {
    SCOPED_TRACE("Save, then open: the saved file stays out of the recent list");
    Editor e;
    const fs::path p = e.file("rose.tlvds", 1), q = e.file("tulip.tlvds", 5);
    e.open(p);
    e.edit();
    // Opening p has entered it in the list. Clearing it here means that any later entry for p
    // could only come from the save.
    e.recent_list().clear();
    e.write(recent::OpenRecentRequest{q});
    e.frame();
    e.press(&io::confirm_button_rect, "Save");
    EXPECT_EQ(e.current(), q);
    EXPECT_EQ(e.res<objects::ObjectList>().objects.size(), 5u);
    // The 1 object opened plus the 1 added: the edited design reached its own file before the
    // other one replaced it.
    EXPECT_EQ(io::parse_save_file(slurp(p))->objects.size(), 2u);
    EXPECT_EQ(e.recent_list(), (std::vector<fs::path>{q}));
  }
  {
    SCOPED_TRACE("Don't save, then an open that fails keeps the design");
    Editor e;
    e.edit();
    e.edit();
    // No such file is written, so the open fails after the user has already given up the changes.
    // The old design may go only once the new one has been read.
    e.write(recent::OpenRecentRequest{e.dir / "missing.tlvds"});
    e.frame();
    e.press(&io::confirm_button_rect, "Don't save");
    EXPECT_EQ(e.res<objects::ObjectList>().objects.size(), 2u);
    EXPECT_TRUE(e.unsaved());
  }
}

// ----- window title -----

TEST(WindowTitle, NamesTheOpenFile) {
  EXPECT_EQ(io::window_title(std::nullopt), "Untitled \u2014 Tolvane");
  EXPECT_EQ(io::window_title(fs::path("/designs/rose.tlvds")), "rose.tlvds \u2014 Tolvane");
  // The root path has no file name, so it is titled like a design without a file.
  EXPECT_EQ(io::window_title(fs::path("/")), "Untitled \u2014 Tolvane");
  // The byte \xff is not valid UTF-8 and a title has to be text, so it is replaced by U+FFFD,
  // whose UTF-8 form is the three bytes EF BF BD.
  EXPECT_EQ(io::window_title(fs::path("/designs/r\xffse.tlvds")), "r\xEF\xBF\xBDse.tlvds \u2014 Tolvane");
  Editor e;
  EXPECT_EQ(e.title(), "Untitled \u2014 Tolvane");
  const fs::path p = e.file("rose.tlvds", 1);
  e.open(p);
  // Gives the title one more frame after the one in which the design was opened.
  e.frame();
  EXPECT_EQ(e.title(), "rose.tlvds \u2014 Tolvane");
  e.edit();  // edits never show in the title
  EXPECT_EQ(e.title(), "rose.tlvds \u2014 Tolvane");
}

// ----- handed-over files -----

TEST(IncomingFiles, DesignsOpenAndOtherKindsDoNot) {
  Editor e;
  // The extension is in capitals: files handed over by the platform are recognised whatever the
  // case of their ending.
  const fs::path upper = e.file("ROSE.TLVDS", 2);
  e.write(incoming::OpenIncomingFile{upper});
  e.frame();
  EXPECT_EQ(e.current(), upper);
  // Holds a complete, readable design, so what keeps it from being opened is its name ending in
  // .bak.
  const fs::path other = e.file("rose.tlvds.bak", 4);
  e.write(incoming::OpenIncomingFile{other});
  e.frame();
  EXPECT_EQ(e.current(), upper);
  EXPECT_FALSE(e.res<io::ConfirmReplaceDialog>().pending);
}

TEST(IncomingFiles, CommandLinePathsAreHandedOverInTheFirstFrames) {
  Editor e;
  const fs::path p = e.file("rose.tlvds", 2);
  // Set directly, standing for the paths of the command line. The frame has to take them out of
  // the list as well as open them, or they would be handed over again in later frames.
  e.res<incoming::PlatformFiles>().paths = {p};
  e.frame();
  EXPECT_EQ(e.current(), p);
  EXPECT_TRUE(e.res<incoming::PlatformFiles>().paths.empty());
}

// The three possible replies to the question whether an existing library file may be replaced, as
// plain functions that ignore the text. Passing refuse to an install that succeeds also proves
// that nothing was asked.
file_dialog::Reply agree(const std::string&) { return file_dialog::Reply::Agreed; }
file_dialog::Reply refuse(const std::string&) { return file_dialog::Reply::Declined; }
file_dialog::Reply later(const std::string&) { return file_dialog::Reply::InWindow; }

TEST(IncomingFiles, LibraryFilesAreCheckedAndCopied) {
  const fs::path dir = fresh_folder();
  font::TolvFont f;
  f.name = "Script";
  f.em_mm = 10.0f;
  std::string text;
  font::serialize_font_file(text, f);
  std::ofstream(dir / "Script.tolvfont", std::ios::binary) << text;
  std::ofstream(dir / "broken.tolvfont", std::ios::binary) << "{";
  // Not created here, so the first install has to make both levels of the folder itself.
  const fs::path lib = dir / "user" / "fonts";

  auto r = incoming::install_library_file(dir / "Script.tolvfont", lib, false, &refuse);
  EXPECT_EQ(r.title, "Installed stitch font");
  EXPECT_EQ(r.text, "Script.tolvfont is now in your library.");
  EXPECT_EQ(slurp(lib / "Script.tolvfont"), text);
  EXPECT_TRUE(fs::exists(dir / "Script.tolvfont"));  // the source stays

  std::ofstream(lib / "Script.tolvfont", std::ios::binary) << "older";
  r = incoming::install_library_file(dir / "Script.tolvfont", lib, false, &refuse);
  // An empty title means there is nothing to tell the user, which is right after they declined.
  EXPECT_TRUE(r.title.empty());
  EXPECT_EQ(slurp(lib / "Script.tolvfont"), "older");
  // A question drawn in the window leaves the file until it is answered.
  r = incoming::install_library_file(dir / "Script.tolvfont", lib, false, &later);
  EXPECT_TRUE(r.title.empty());
  // Sets this outcome apart from a refusal, which also comes back with an empty title: here the
  // answer is still to come.
  EXPECT_TRUE(r.asked_in_window);
  EXPECT_EQ(slurp(lib / "Script.tolvfont"), "older");
  r = incoming::install_library_file(dir / "Script.tolvfont", lib, false, &agree);
  EXPECT_EQ(r.title, "Installed stitch font");
  EXPECT_EQ(slurp(lib / "Script.tolvfont"), text);

  r = incoming::install_library_file(dir / "broken.tolvfont", lib, false, &agree);
  // The user agrees in this call, so the refusal comes from reading the font. The content is
  // checked before anything reaches the library.
  EXPECT_EQ(r.title, "Couldn't install stitch font");
  EXPECT_EQ(r.text, "broken.tolvfont: not a stitch font file");
  EXPECT_FALSE(fs::exists(lib / "broken.tolvfont"));

  // A font that reads but would lay out letters of endless size says why.
  std::ofstream(dir / "wide.tolvfont", std::ios::binary)
      << R"({"name":"W","em_mm":10,"version":2,"glyphs":[)"
      << R"({"character":"w","objects":[],"left_bound":0,"right_bound":1e9,"baseline_y":0}]})";
  r = incoming::install_library_file(dir / "wide.tolvfont", lib, false, &agree);
  EXPECT_EQ(r.title, "Couldn't install stitch font");
  EXPECT_EQ(r.text,
            "wide.tolvfont: the stitch font's letter \u201cw\u201d has bounds, baseline or connectors that are no "
            "numbers or lie more than 10 em from its origin");
  EXPECT_FALSE(fs::exists(lib / "wide.tolvfont"));

  // An upper-case extension goes in as the lower-case one the library lists.
  std::ofstream(dir / "Upper.TOLVFONT", std::ios::binary) << text;
  r = incoming::install_library_file(dir / "Upper.TOLVFONT", lib, false, &agree);
  EXPECT_EQ(r.text, "Upper.tolvfont is now in your library.");
  EXPECT_EQ(slurp(lib / "Upper.tolvfont"), text);
  // The copy exists under the lower-case ending alone. Leaving the original spelling beside it
  // would put the same font in the library twice.
  EXPECT_FALSE(fs::exists(lib / "Upper.TOLVFONT"));

  r = incoming::install_library_file(dir / "missing.tolvdeco", dir / "user" / "decoratives", true, &agree);
  EXPECT_EQ(r.title, "Couldn't install decorative stitch");
  // Tests the start of the text only, since the rest is the reason the read failed.
  EXPECT_EQ(r.text.rfind("missing.tolvdeco: ", 0), 0u);

  // A library file whose name differs only in letter case is the same
  // entry: the question is asked, and after "yes" one file remains.
  for (const char* older : {"script.tolvfont", "SCRIPT.tolvfont"}) {
    // Removes the copy of the exact name left by the steps before, so the library holds just the
    // differently cased one. In the second round it clears what the first round installed.
    fs::remove(lib / "Script.tolvfont");
    std::ofstream(lib / older, std::ios::binary) << "older";
    r = incoming::install_library_file(dir / "Script.tolvfont", lib, false, &refuse);
    EXPECT_TRUE(r.title.empty()) << older;
    EXPECT_EQ(slurp(lib / older), "older");
    // After a refusal the old spelling stays with its old content and the new one has not appeared
    // next to it.
    EXPECT_FALSE(fs::exists(lib / "Script.tolvfont")) << older;
    r = incoming::install_library_file(dir / "Script.tolvfont", lib, false, &agree);
    EXPECT_EQ(r.title, "Installed stitch font") << older;
    EXPECT_EQ(slurp(lib / "Script.tolvfont"), text);
    EXPECT_FALSE(fs::exists(lib / older)) << older;
  }
  // The same rule beyond ASCII: the two names differ in a small and a capital umlaut, so comparing
  // letters a to z alone would miss that they are one entry. The source's upper-case ending is
  // lowered at the same time.
  std::ofstream(lib / "\u00e4rmel.tolvfont", std::ios::binary) << "older";
  std::ofstream(dir / "\u00c4rmel.TOLVFONT", std::ios::binary) << text;
  r = incoming::install_library_file(dir / "\u00c4rmel.TOLVFONT", lib, false, &agree);
  EXPECT_EQ(r.text, "\u00c4rmel.tolvfont is now in your library.");
  EXPECT_EQ(slurp(lib / "\u00c4rmel.tolvfont"), text);
  EXPECT_FALSE(fs::exists(lib / "\u00e4rmel.tolvfont"));

  // Special files are refused with their reason and nothing is copied; a
  // pipe nobody writes to does not stall the install.
  ASSERT_EQ(::mkfifo((dir / "pipe.tolvfont").c_str(), 0600), 0);
  // A folder whose name ends like a library file. The name passes, so its kind has to be checked
  // before it is read.
  fs::create_directory(dir / "folder.tolvdeco");
  struct Special {
    fs::path source;
    bool decorative;
    std::string text;
  };
  const Special specials[] = {
      {dir / "pipe.tolvfont", false, "pipe.tolvfont: it is a named pipe, not a regular file"},
      {dir / "folder.tolvdeco", true, "folder.tolvdeco: it is a folder, not a regular file"},
  };
  const fs::path decos = dir / "user" / "decoratives";
  for (const Special& sp : specials) {
    // Every call agrees to a replacement, so a refusal here can come only from the kind of the
    // source.
    r = incoming::install_library_file(sp.source, sp.decorative ? decos : lib, sp.decorative, &agree);
    EXPECT_EQ(r.text, sp.text);
    EXPECT_FALSE(r.installed);
    EXPECT_FALSE(fs::exists((sp.decorative ? decos : lib) / sp.source.filename()));
  }
}

// ----- keyboard shortcuts -----

struct Chord {
  std::vector<KeyCode> held;  // pressed in an earlier frame
  KeyCode pressed;            // newly pressed now
};

engine::ButtonInput<KeyCode> keys_of(const Chord& c) {
  engine::ButtonInput<KeyCode> keys;
  for (KeyCode k : c.held) keys.press(k);
  // Ends the earlier frame: the held keys stay down but no longer count as newly pressed. Without
  // this a held modifier would look pressed in the same frame as the letter.
  keys.clear();
  keys.press(c.pressed);
  return keys;
}

TEST(Shortcuts, KeyChordsWriteTheirRequests) {
  using R = io::ShortcutRequests;
  const struct {
    const char* chord;
    Chord keys;
    // The five flags stand in the order new, save, save as, open and the comma shortcut, as the
    // single-chord rows show. An empty {} means that no request is made.
    R expected;
  } cases[] = {
      {"Ctrl+N", {{KeyCode::ControlLeft}, KeyCode::KeyN}, {true, false, false, false, false}},
      {"Ctrl+S", {{KeyCode::ControlRight}, KeyCode::KeyS}, {false, true, false, false, false}},
      {"Ctrl+Shift+S", {{KeyCode::ControlLeft, KeyCode::ShiftLeft}, KeyCode::KeyS}, {false, false, true, false, false}},
      {"Ctrl+O", {{KeyCode::ControlLeft}, KeyCode::KeyO}, {false, false, false, true, false}},
      {"Ctrl+Comma", {{KeyCode::ControlLeft}, KeyCode::Comma}, {false, false, false, false, true}},
      {"Ctrl+Alt+S", {{KeyCode::ControlLeft, KeyCode::AltLeft}, KeyCode::KeyS}, {false, true, false, false, false}},
      {"Ctrl+Alt+O", {{KeyCode::ControlLeft, KeyCode::AltLeft}, KeyCode::KeyO}, {false, false, false, true, false}},
      {"S alone", {{}, KeyCode::KeyS}, {}},
      {"Shift+S", {{KeyCode::ShiftLeft}, KeyCode::KeyS}, {}},
      {"N alone", {{}, KeyCode::KeyN}, {}},
  };
  for (const auto& c : cases) {
    objects::ObjectList list;
    tools::ActiveTool tool = tools::ActiveTool::Select;
    io::ShortcutTargets t{list, tool};
    // Made anew for every case along with list and tool, so no chord sees what an earlier one left
    // behind.
    io::NudgeRepeat repeat;
    EXPECT_EQ(io::apply_shortcuts(keys_of(c.keys), {}, repeat, t), c.expected) << c.chord;
    // With a text field holding the keyboard nothing happens.
    io::ShortcutContext typing;
    typing.text_focus = true;
    EXPECT_EQ(io::apply_shortcuts(keys_of(c.keys), typing, repeat, t), R{}) << c.chord;
  }
}

TEST(Shortcuts, ToolKeysFollowTheAvailableTools) {
  using T = tools::ActiveTool;
  const struct {
    const char* context;
    // A default ObjectList already has pending_new_bezier set, as the "create Bezier" case shows
    // by reaching the Pen with an empty setup. The other cases switch it off to be judged by their
    // selection alone.
    void (*setup)(objects::ObjectList&);
    KeyCode key;
    T expected;
  } cases[] = {
      {"nothing selected: R", [](objects::ObjectList& l) { l.pending_new_bezier = false; }, KeyCode::KeyR, T::Ruler},
      {"nothing selected: B", [](objects::ObjectList& l) { l.pending_new_bezier = false; }, KeyCode::KeyB, T::Select},
      {"nothing selected: C", [](objects::ObjectList& l) { l.pending_new_bezier = false; }, KeyCode::KeyC, T::Select},
      {"nothing selected: H", [](objects::ObjectList& l) { l.pending_new_bezier = false; }, KeyCode::KeyH, T::Pan},
      {"create Bezier: B", [](objects::ObjectList&) {}, KeyCode::KeyB, T::Pen},
      {"create Satin: C", [](objects::ObjectList& l) { l.pending_new_satin = true; }, KeyCode::KeyC, T::SatinColumn},
      {"stop selected: N",
       [](objects::ObjectList& l) {
         l.pending_new_bezier = false;
         l.add_new_object();
         l.objects[0].stitch_style = objects::style::Stop{};
       },
       KeyCode::KeyN, T::Select},
      {"running selected: M",
       [](objects::ObjectList& l) {
         l.pending_new_bezier = false;
         // Adding an object also selects it, so no separate selection is needed for the "selected"
         // cases.
         l.add_new_object();
       },
       KeyCode::KeyM, T::Meta},
      {"text box selected: B",
       [](objects::ObjectList& l) {
         l.pending_new_bezier = false;
         l.editing_text_box = 1;
       },
       KeyCode::KeyB, T::Select},
  };
  for (const auto& c : cases) {
    objects::ObjectList list;
    c.setup(list);
    // Starts as Select, so a case that expects Select says that its key is not available there and
    // changes nothing.
    T tool = T::Select;
    io::ShortcutTargets t{list, tool};
    io::NudgeRepeat repeat;
    io::apply_shortcuts(keys_of({{}, c.key}), {}, repeat, t);
    EXPECT_EQ(tool, c.expected) << c.context;
    // On the References tab the letters change no tool.
    T kept = T::Pan;
    // Starts from Pan and not from Select, so that a key which fell back to the default tool would
    // be noticed too.
    io::ShortcutTargets on_refs{list, kept};
    io::ShortcutContext refs;
    refs.references_tab = true;
    io::apply_shortcuts(keys_of({{}, c.key}), refs, repeat, on_refs);
    EXPECT_EQ(kept, T::Pan) << c.context;
  }
}

TEST(Shortcuts, ArrowsNudgeOnceThenRepeat) {
  objects::ObjectList list;
  list.add_new_object();
  // One straight segment from x = 0 to x = 3. Its first point starts at 0, so x() reads directly
  // as the sum of all nudges so far.
  list.objects[0].subpaths = {objects::Subpath{{objects::CubicSegment{{0, 0}, {1, 0}, {2, 0}, {3, 0}}}, {}, {}, {}, false}};
  tools::ActiveTool tool = tools::ActiveTool::Select;
  io::NudgeRepeat repeat;
  auto x = [&] { return list.objects[0].subpaths[0].segments[0].p0.x; };
  auto run = [&](const engine::ButtonInput<KeyCode>& keys, float dt) {
    io::ShortcutTargets t{list, tool};
    // The targets are built for each call over the same list and tool, while repeat lives outside
    // and carries the held time from one frame to the next.
    io::ShortcutContext c;
    c.dt = dt;
    io::apply_shortcuts(keys, c, repeat, t);
  };
  engine::ButtonInput<KeyCode> keys;
  keys.press(KeyCode::ArrowRight);
  run(keys, 0.016f);
  EXPECT_FLOAT_EQ(x(), 1.0f);  // a tap moves once
  // The arrow stays held but is no longer newly pressed, so from here on any movement comes from
  // repeating.
  keys.clear();
  run(keys, 0.30f);
  EXPECT_FLOAT_EQ(x(), 1.0f);  // before the first repeat delay
  run(keys, 0.06f);
  EXPECT_FLOAT_EQ(x(), 2.0f);  // 0.36 s: the first repeat
  run(keys, 0.05f);
  EXPECT_FLOAT_EQ(x(), 3.0f);  // then every 0.05 s
  keys.press(KeyCode::ShiftLeft);
  keys.press(KeyCode::ArrowLeft);  // Left and Right together: no direction
  // With both arrows down the repeat is dropped, not paused, as the inactive state below shows.
  // Moving again takes a fresh press.
  run(keys, 0.05f);
  EXPECT_FLOAT_EQ(x(), 3.0f);
  EXPECT_FALSE(repeat.active);
  // Both arrows are let go, with a clear after each release, so that the press of ArrowLeft that
  // follows counts as new. Shift was pressed above and is not released.
  keys.release(KeyCode::ArrowRight);
  keys.clear();
  keys.release(KeyCode::ArrowLeft);
  keys.clear();
  keys.press(KeyCode::ArrowLeft);
  run(keys, 0.016f);
  // The held Shift makes the step 0.1 in place of 1, and Left makes it negative: 3.0 - 0.1 = 2.9.
  EXPECT_FLOAT_EQ(x(), 2.9f);  // Shift: the fine step
  tool = tools::ActiveTool::Pan;
  keys.clear();
  keys.release(KeyCode::ArrowLeft);
  keys.clear();
  keys.press(KeyCode::ArrowLeft);
  // The press is as new as the one before. What differs is the tool, which run() reads through a
  // reference, so the change to Pan takes effect here.
  run(keys, 0.016f);
  EXPECT_FLOAT_EQ(x(), 2.9f);  // other tools move nothing
}

// A tap that begins and ends within one frame (a slow frame of a large
// design) still nudges, once, and starts no repeat.
TEST(Shortcuts, AnArrowTappedWithinOneFrameNudgesOnce) {
  objects::ObjectList list;
  list.add_new_object();
  list.objects[0].manual_points = {{0, 0, false}, {1, 1, false}};
  list.objects[0].stitch_style = objects::StitchStyle::Manual{};
  tools::ActiveTool tool = tools::ActiveTool::Select;
  io::NudgeRepeat repeat;
  auto run = [&](const engine::ButtonInput<KeyCode>& keys, float dt) {
    io::ShortcutTargets t{list, tool};
    io::ShortcutContext c;
    c.dt = dt;
    io::apply_shortcuts(keys, c, repeat, t);
  };
  engine::ButtonInput<KeyCode> keys;
  keys.press(KeyCode::ArrowUp);
  // No clear lies between press and release, so in this frame the key is newly pressed and yet no
  // longer held. Code that looked only at held keys would lose the tap.
  keys.release(KeyCode::ArrowUp);
  // Two seconds in one frame, well beyond the 0.36 s at which a held arrow has begun to repeat.
  // The length of the frame must not turn the tap into several steps.
  run(keys, 2.0f);
  EXPECT_FLOAT_EQ(list.objects[0].manual_points[0].y, 1.0f);
  keys.clear();
  // Another four seconds without the key. A repeat wrongly started by the tap would move the
  // points here.
  run(keys, 2.0f);
  run(keys, 2.0f);
  EXPECT_FLOAT_EQ(list.objects[0].manual_points[0].y, 1.0f);
  EXPECT_FALSE(repeat.active);
}

TEST(Shortcuts, EscapeCancelsAndCtrlASelectsTheVisibleObjects) {
  objects::ObjectList list;
  list.add_new_object();
  list.add_new_object();
  list.add_new_object();
  // Hides the middle one, so selecting all has to skip it and keep the list order of the two
  // around it.
  list.objects[1].visible = false;
  // A text box being edited is not touched by either shortcut, which the two checks for 7 confirm.
  list.editing_text_box = 7;
  tools::ActiveTool tool = tools::ActiveTool::Select;
  io::NudgeRepeat repeat;
  io::ShortcutTargets t{list, tool};
  io::apply_shortcuts(keys_of({{KeyCode::ControlLeft}, KeyCode::KeyA}), {}, repeat, t);
  EXPECT_EQ(list.selected, (std::vector<std::uint32_t>{list.objects[0].id, list.objects[2].id}));
  EXPECT_EQ(list.editing_text_box, 7u);
  tool = tools::ActiveTool::Ruler;
  // Gives Escape something to undo besides the selection: a creation in progress and, from the
  // line above, a tool other than Select.
  list.pending_new_satin = true;
  // New targets, because placement_reset is set by the call. Taking a fresh one shows that Escape
  // set it and not the Ctrl+A before.
  io::ShortcutTargets t2{list, tool};
  io::apply_shortcuts(keys_of({{}, KeyCode::Escape}), {}, repeat, t2);
  EXPECT_TRUE(list.selected.empty());
  EXPECT_FALSE(list.pending_new_satin || list.pending_new_bezier || list.pending_new_manual);
  EXPECT_EQ(tool, tools::ActiveTool::Select);
  EXPECT_TRUE(t2.placement_reset);
  EXPECT_EQ(list.editing_text_box, 7u);
}

TEST(Shortcuts, CtrlShiftSInTheEditorShowsTheSaveAsDialog) {
  Editor e;
  e.edit();
  e.script->answers = {e.dir / "keys.tlvds"};
  engine::KeyboardInput k;
  k.window = e.window();
  // Sends real key events through the window, modifiers first, and all within one frame. No
  // release is sent for any of them, so a key found up afterwards was let go by the editor itself.
  for (KeyCode code : {KeyCode::ControlLeft, KeyCode::ShiftLeft, KeyCode::KeyS}) {
    k.key_code = code;
    engine::headless::send(e.app, k);
  }
  e.frame();
  EXPECT_EQ(e.current(), e.dir / "keys.tlvds");
  // The held keys were released after the dialog.
  EXPECT_FALSE(e.res<engine::ButtonInput<KeyCode>>().pressed(KeyCode::ControlLeft));
}

}  // namespace

namespace {

// The design the window test opens: written by the design writer, so that
// reading it and writing it again gives the same bytes.
TEST(ScriptFixture, ReadsBackToTheSameBytes) {
  const fs::path fixture = fs::path(TOLVANE_SOURCE_DIR) / "tests/scripts/fixtures/rose.tlvds";
  const std::string bytes = slurp(fixture);
  // slurp() gives an empty string for a missing file, so this catches a wrong source path before
  // the parse reports something less clear.
  ASSERT_FALSE(bytes.empty());
  objects::ObjectList list;
  reference::ReferenceImageList refs;
  hoop::Hoops hoops;
  font::FontStore fonts;
  font_reconcile::FontReconcile reconcile;
  // Fills list, references, hoops and fonts together. All four have to go back into the writer
  // below, since leaving one out would lose its part of the file.
  ASSERT_TRUE(io::apply_save_file(bytes, list, refs, hoops, fonts, reconcile, {}).ok());
  EXPECT_EQ(list.objects.size(), 2u);
  // Any change in what the design writer puts out, even in spacing or field order, fails here
  // until the fixture is written again by the new writer.
  EXPECT_EQ(io::design_to_json(list, refs, hoops, fonts).value(), bytes);
}

}  // namespace
