// Objects too slow for a frame are stitched on the compute pool: a frame
// returns with the job still out and the old stitches shown, a later frame
// takes the result, a result for an object changed meanwhile is dropped, and
// what is exported equals a serial regeneration byte for byte. "Slow" is
// injected through the budget, and jobs are held back at a gate on the pool,
// so nothing here depends on how fast the machine is.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>

#include "app/shell/file_dialog/native.h"
#include "app/document/io/export.h"
#include "app/document/io/file_commands.h"
#include "app/assembly/io/plugin.h"
#include "app/windows/simulate_modal/simulate_modal.h"
#include "app/document/stitches/plugin.h"
#include "app/document/stitches/restitch.h"
#include "app/document/worksheet/plugin.h"
#include "engine/app.h"
#include "engine/tasks.h"
#include "model/hoop/hoops.h"
#include "model/objects/object_list.h"
#include "support/model_fixtures.h"

namespace {

namespace fs = std::filesystem;
using objects::StitchStyle;

// A closed wavy ring of `n` cubic arcs around (cx, cy).
objects::Subpath wavy_ring(float cx, float cy, float r, int n, bool ccw) {
  objects::Subpath s;
  s.closed = true;
  auto at = [&](int i) {
    const float a = (ccw ? 1.0f : -1.0f) * 6.2831853f * float(i) / float(n);
    const float rr = r + 0.6f * std::sin(float(i) * 1.7f);
    return objects::Vec2{cx + rr * std::cos(a), cy + rr * std::sin(a)};
  };
  for (int i = 0; i < n; ++i) {
    const objects::Vec2 p0 = at(i), p3 = at(i + 1);
    const objects::Vec2 mid{(p0.x + p3.x) * 0.5f, (p0.y + p3.y) * 0.5f};
    const objects::Vec2 out{cx + (mid.x - cx) * 1.03f, cy + (mid.y - cy) * 1.03f};
    s.segments.push_back({p0, {(p0.x + 2 * out.x) / 3, (p0.y + 2 * out.y) / 3},
                          {(p3.x + 2 * out.x) / 3, (p3.y + 2 * out.y) / 3}, p3});
  }
  return s;
}

constexpr std::uint32_t kFillId = 1;
constexpr std::uint32_t kLineId = 2;

// A curved fill with a hole and a running line.
objects::ObjectList curved_design() {
  auto fill = model_ops_test::object(kFillId, {wavy_ring(20, 20, 15, 96, true), wavy_ring(20, 20, 6, 48, false)});
  fill.stitch_style = StitchStyle::Fill{};
  fill.stale = true;
  auto line = model_ops_test::object(kLineId, {model_ops_test::poly({{0, 45}, {40, 50}, {60, 42}}, false)});
  line.stale = true;
  return model_ops_test::list_of({fill, line});
}

void nudge(objects::DesignObject& o, float dx) {
  for (auto& s : o.subpaths)
    for (auto& seg : s.segments)
      for (auto* p : {&seg.p0, &seg.p1, &seg.p2, &seg.p3}) p->x += dx;
  o.stale = true;
}

// Jobs wait here, on the pool's threads, until the test opens the gate.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  void let_through() {
    {
      std::lock_guard lock(m);
      open = true;
    }
    cv.notify_all();
  }
  void pass() {
    std::unique_lock lock(m);
    cv.wait(lock, [this] { return open; });
  }
};

struct ScriptedSave final : file_dialog::NativeDialogs {
  fs::path answer;
  std::function<void()> on_save;
  std::optional<fs::path> save_file(const file_dialog::Filter&, const std::string&) override {
    if (on_save) on_save();
    return answer;
  }
  std::optional<fs::path> open_file(const file_dialog::Filter&) override { return std::nullopt; }
  std::optional<fs::path> pick_folder(const std::optional<fs::path>&) override { return std::nullopt; }
  void error_box(const std::string&, const std::string&) override {}
};

bool same_stitch_bits(const std::vector<stitches::Stitch>& a, const std::vector<stitches::Stitch>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::bit_cast<std::uint32_t>(a[i].x) != std::bit_cast<std::uint32_t>(b[i].x) ||
        std::bit_cast<std::uint32_t>(a[i].y) != std::bit_cast<std::uint32_t>(b[i].y) || a[i].jump != b[i].jump ||
        a[i].travel != b[i].travel || a[i].stop != b[i].stop)
      return false;
  return true;
}

std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// An editor whose every object counts as too slow for a frame (zero budget),
// with the pool's jobs held at a gate; or, with `off_frame` false, the
// serial editor every object is stitched in the frame by.
class RestitchEditor {
 public:
  explicit RestitchEditor(bool off_frame, objects::ObjectList design = curved_design()) {
    app.insert_resource(engine::ComputePool(4));
    app.insert_resource(std::move(design));
    app.insert_resource(hoop::Hoops{});
    dialogs = std::make_shared<ScriptedSave>();
    app.insert_resource(file_dialog::Dialogs{dialogs});
    app.add_plugin<stitches::StitchPlugin>();
    app.add_plugin<io::IoPlugin>();
    app.add_systems(engine::Schedule::Update,
                    engine::system("stitches::resample_stitches", &stitches::resample_stitches));
    if (off_frame) {
      app.insert_resource(stitches::RestitchBudget{0.0f, 0});
      hold_jobs();
    }
  }
  ~RestitchEditor() {
    gate->let_through();
    app.world().res<engine::ComputePool>().wait_launched();
  }

  objects::ObjectList& design() { return *app.world().res_mut<objects::ObjectList>(); }
  const objects::DesignObject* object(std::uint32_t id) {
    const auto& l = app.world().res<objects::ObjectList>();
    const auto i = l.index_of(id);
    return i ? &l.objects[*i] : nullptr;
  }
  const stitches::PendingRestitch& pending() { return app.world().res<stitches::PendingRestitch>(); }
  // Jobs launched from now on wait at a new, closed gate.
  void hold_jobs() {
    gate = std::make_shared<Gate>();
    const engine::ComputePool* pool = &app.world().res<engine::ComputePool>();
    app.insert_resource(stitches::RestitchLaunch{[pool, g = gate](std::function<void()> work) {
      pool->launch([g, work = std::move(work)] {
        g->pass();
        work();
      });
    }});
  }
  // Lets every held job end and waits for them on the pool.
  void finish_jobs() {
    gate->let_through();
    app.world().res<engine::ComputePool>().wait_launched();
  }
  // Exports and runs frames until the file is there: an export waits for
  // stitching still under way over frames.
  std::string export_dst(const fs::path& path) {
    dialogs->answer = path;
    app.world().write_message(io::ExportRequest{"dst", "Tajima DST"});
    app.update();
    for (int frame = 0; frame < 1000 && !fs::exists(path); ++frame) {
      app.world().res<engine::ComputePool>().wait_launched();
      app.update();
    }
    return file_bytes(path);
  }
  // Saves (Save As to `path`) and runs frames until the file is there.
  std::string save(const fs::path& path) {
    dialogs->answer = path;
    app.world().write_message(io::SaveAsRequest{});
    app.update();
    for (int frame = 0; frame < 1000 && !fs::exists(path); ++frame) {
      app.world().res<engine::ComputePool>().wait_launched();
      app.update();
    }
    return file_bytes(path);
  }

  engine::App app;
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  std::shared_ptr<ScriptedSave> dialogs;
};

TEST(RestitchOffFrame, FrameReturnsWithTheJobOutAndALaterFrameTakesIt) {
  RestitchEditor editor(true);
  editor.app.update();
  // A new object shows no stitches until its job ends.
  EXPECT_TRUE(editor.pending().pending(kFillId));
  EXPECT_TRUE(editor.object(kFillId)->stitches.empty());
  editor.finish_jobs();
  editor.app.update();
  ASSERT_FALSE(editor.object(kFillId)->stitches.empty());
  const auto old = editor.object(kFillId)->stitches;

  editor.hold_jobs();
  const auto generation = editor.object(kFillId)->stitch_generation;
  nudge(editor.design().objects[0], 3.0f);
  editor.app.update();
  EXPECT_TRUE(editor.pending().pending(kFillId));
  EXPECT_FALSE(editor.object(kFillId)->stale);
  EXPECT_TRUE(same_stitch_bits(editor.object(kFillId)->stitches, old));
  EXPECT_EQ(editor.object(kFillId)->stitch_generation, generation);
  editor.app.update();  // still out: nothing changes
  EXPECT_TRUE(same_stitch_bits(editor.object(kFillId)->stitches, old));

  editor.finish_jobs();
  editor.app.update();
  EXPECT_FALSE(editor.pending().pending(kFillId));
  EXPECT_FALSE(same_stitch_bits(editor.object(kFillId)->stitches, old));
  EXPECT_NE(editor.object(kFillId)->stitch_generation, generation);
}

// While the fill's job is held, something happens to the design; once every
// job has ended and the frames have settled, the design's stitches and the
// exported file equal those of the serial editor given the same edits.
TEST(RestitchOffFrame, ChangesWhileTheJobRunsEndInTheSerialStitches) {
  struct Case {
    const char* what;
    std::function<void(objects::ObjectList&)> during;
    bool fill_still_there;
  };
  const Case cases[] = {
      {"nothing", [](objects::ObjectList&) {}, true},
      {"moved again", [](objects::ObjectList& l) { nudge(l.objects[0], -1.5f); }, true},
      {"renamed", [](objects::ObjectList& l) { l.objects[0].name = "renamed"; }, true},
      {"recoloured", [](objects::ObjectList& l) {
         l.objects[0].thread_color = {200, 10, 10};
         l.objects[0].stale = true;
       }, true},
      {"deleted", [](objects::ObjectList& l) { l.objects.erase(l.objects.begin()); }, false},
  };
  const fs::path dir = fs::path(TOLVANE_BINARY_DIR) / "tests" / "app_stitches_restitch";
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RestitchEditor async_editor(true);
    RestitchEditor serial_editor(false);
    async_editor.app.update();
    async_editor.finish_jobs();
    async_editor.app.update();
    serial_editor.app.update();

    // The first edit leaves a job at the closed gate.
    async_editor.hold_jobs();
    for (RestitchEditor* e : {&async_editor, &serial_editor}) nudge(e->design().objects[0], 3.0f);
    async_editor.app.update();
    serial_editor.app.update();
    ASSERT_TRUE(async_editor.pending().pending(kFillId));
    const auto shown = async_editor.object(kFillId)->stitches;

    for (RestitchEditor* e : {&async_editor, &serial_editor}) c.during(e->design());
    async_editor.app.update();
    serial_editor.app.update();
    if (c.fill_still_there) {
      // The held job is the only one: a change waits for it to end.
      EXPECT_EQ(async_editor.pending().jobs.size(), 1u);
      EXPECT_TRUE(same_stitch_bits(async_editor.object(kFillId)->stitches, shown));
    }

    // Frames run until no job is out; a dropped result sends the object out
    // again, through the now open gate.
    for (int frame = 0; frame < 8 && !async_editor.pending().jobs.empty(); ++frame) {
      async_editor.finish_jobs();
      async_editor.app.update();
    }
    EXPECT_TRUE(async_editor.pending().jobs.empty());
    EXPECT_EQ(async_editor.object(kFillId) != nullptr, c.fill_still_there);
    for (std::uint32_t id : {kFillId, kLineId}) {
      const auto* a = async_editor.object(id);
      const auto* s = serial_editor.object(id);
      ASSERT_EQ(a != nullptr, s != nullptr);
      if (!a) continue;
      EXPECT_FALSE(a->stale);
      EXPECT_FALSE(a->stitches.empty());
      EXPECT_TRUE(same_stitch_bits(a->stitches, s->stitches)) << id;
    }
    const std::string async_bytes = async_editor.export_dst(dir / "async.dst");
    const std::string serial_bytes = serial_editor.export_dst(dir / "serial.dst");
    EXPECT_FALSE(async_bytes.empty());
    EXPECT_EQ(async_bytes, serial_bytes);
  }
  fs::remove_all(dir);
}

// A fill whose outline and hole have 2,000 curved segments between them,
// made stale by a nudge: the frame returns with its job still out and the
// old stitches shown, a later frame takes the new ones, and the design saved
// and exported then equals a serial regeneration byte for byte.
TEST(RestitchOffFrame, LargeCurvedFillEndsAsTheSerialOne) {
  auto large = [] {
    objects::ObjectList l = curved_design();
    l.objects[0].subpaths = {wavy_ring(20, 20, 15, 1000, true), wavy_ring(20, 20, 6, 1000, false)};
    return l;
  };
  RestitchEditor async_editor(true, large());
  RestitchEditor serial_editor(false, large());
  async_editor.app.update();
  async_editor.finish_jobs();
  async_editor.app.update();
  serial_editor.app.update();
  const auto old = async_editor.object(kFillId)->stitches;
  ASSERT_FALSE(old.empty());

  async_editor.hold_jobs();
  for (RestitchEditor* e : {&async_editor, &serial_editor}) nudge(e->design().objects[0], 4.0f);
  async_editor.app.update();
  serial_editor.app.update();
  EXPECT_TRUE(async_editor.pending().pending(kFillId));
  EXPECT_TRUE(same_stitch_bits(async_editor.object(kFillId)->stitches, old));

  async_editor.finish_jobs();
  async_editor.app.update();
  EXPECT_FALSE(async_editor.pending().pending(kFillId));
  EXPECT_TRUE(same_stitch_bits(async_editor.object(kFillId)->stitches, serial_editor.object(kFillId)->stitches));
  EXPECT_FALSE(same_stitch_bits(async_editor.object(kFillId)->stitches, old));

  const fs::path dir = fs::path(TOLVANE_BINARY_DIR) / "tests" / "app_stitches_restitch_large";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string exported = async_editor.export_dst(dir / "async.dst");
  EXPECT_FALSE(exported.empty());
  EXPECT_EQ(exported, serial_editor.export_dst(dir / "serial.dst"));
  const std::string saved = async_editor.save(dir / "async.tlvds");
  EXPECT_FALSE(saved.empty());
  EXPECT_EQ(saved, serial_editor.save(dir / "serial.tlvds"));
  fs::remove_all(dir);
}

// Export waits for a job still out: the job is held until the export's own
// file dialog answers, so the export starts with it out, and the file holds
// the new stitches, not the ones the canvas showed.
TEST(RestitchOffFrame, ExportWaitsForJobsStillOut) {
  RestitchEditor async_editor(true);
  RestitchEditor serial_editor(false);
  async_editor.app.update();
  async_editor.finish_jobs();
  async_editor.app.update();
  serial_editor.app.update();
  async_editor.hold_jobs();
  for (RestitchEditor* e : {&async_editor, &serial_editor}) nudge(e->design().objects[0], 5.0f);
  async_editor.app.update();
  serial_editor.app.update();
  ASSERT_TRUE(async_editor.pending().pending(kFillId));
  async_editor.dialogs->on_save = [gate = async_editor.gate] { gate->let_through(); };
  const fs::path dir = fs::path(TOLVANE_BINARY_DIR) / "tests" / "app_stitches_restitch_export";
  fs::remove_all(dir);
  fs::create_directories(dir);
  EXPECT_EQ(async_editor.export_dst(dir / "async.dst"), serial_editor.export_dst(dir / "serial.dst"));
  EXPECT_TRUE(async_editor.pending().jobs.empty());
  fs::remove_all(dir);
}

// Output asked for while a job is out does not wait inside the frame: the
// frame returns with the output waiting (its row counting the jobs) and
// nothing written or opened; once the jobs end a later frame goes on (an
// export or a saved design equal to a serial one). Cancel while it waits
// leaves nothing, and a design whose save was cancelled is still unsaved.
TEST(RestitchOffFrame, OutputWaitsOverFramesAndCanBeCancelled) {
  const fs::path dir = fs::path(TOLVANE_BINARY_DIR) / "tests" / "app_stitches_restitch_wait";
  fs::remove_all(dir);
  fs::create_directories(dir);
  struct Output {
    const char* name;
    std::function<void(engine::App&, const fs::path&)> ask;
    std::function<bool&(engine::App&)> waiting;
    std::function<bool(engine::App&, const fs::path&)> done;
    bool saves = false;  // the design counts as saved once it is done
  };
  const std::vector<Output> outputs = {
      {"save",
       [](engine::App& app, const fs::path&) { app.world().write_message(io::SaveRequest{}); },
       [](engine::App& app) -> bool& { return app.world().res_mut<io::SaveWait>()->stitching.waiting; },
       [](engine::App&, const fs::path& path) { return fs::exists(path); }, true},
      {"save as",
       [](engine::App& app, const fs::path&) { app.world().write_message(io::SaveAsRequest{}); },
       [](engine::App& app) -> bool& { return app.world().res_mut<io::SaveWait>()->stitching.waiting; },
       [](engine::App&, const fs::path& path) { return fs::exists(path); }, true},
      {"export",
       [](engine::App& app, const fs::path&) { app.world().write_message(io::ExportRequest{"dst", "Tajima DST"}); },
       [](engine::App& app) -> bool& { return app.world().res_mut<io::ExportRun>()->stitching.waiting; },
       [](engine::App&, const fs::path& path) { return fs::exists(path.string() + ".dst"); }},
      {"worksheet",
       [](engine::App& app, const fs::path&) { app.world().write_message(worksheet::WorksheetExportRequest{}); },
       [](engine::App& app) -> bool& { return app.world().res_mut<worksheet::WorksheetWait>()->wait.waiting; },
       [](engine::App&, const fs::path& path) { return fs::exists(path.string() + ".pdf"); }},
      {"simulation",
       [](engine::App& app, const fs::path&) {
         app.world().write_message(simulate_modal::SimulateStitchOutRequest{});
       },
       [](engine::App& app) -> bool& { return app.world().res_mut<simulate_modal::SimulateWait>()->wait.waiting; },
       [](engine::App& app, const fs::path&) { return app.world().res<simulate_modal::SimulateModalState>().open; }},
  };
  for (const Output& out : outputs) {
    for (const bool cancel : {false, true}) {
      const std::string label = std::string(out.name) + (cancel ? ", cancelled" : "");
      RestitchEditor editor(true);
      editor.app.add_plugin<worksheet::WorksheetPlugin>();
      editor.app.add_plugin<simulate_modal::SimulateModalPlugin>();
      editor.app.update();
      ASSERT_TRUE(editor.pending().pending(kFillId)) << label;
      const fs::path path = dir / (std::string(out.name) + (cancel ? "_cancelled" : "_waited"));
      editor.dialogs->answer = path;
      out.ask(editor.app, path);
      editor.app.update();
      editor.app.update();
      EXPECT_TRUE(out.waiting(editor.app)) << label;
      EXPECT_FALSE(out.done(editor.app, path)) << label;
      EXPECT_TRUE(editor.pending().pending(kFillId)) << label;
      if (cancel) out.waiting(editor.app) = false;
      editor.finish_jobs();
      for (int frame = 0; frame < 5; ++frame) editor.app.update();
      EXPECT_FALSE(out.waiting(editor.app)) << label;
      EXPECT_EQ(out.done(editor.app, path), !cancel) << label;
      EXPECT_EQ(io::has_unsaved_work(editor.app.world()), cancel || !out.saves) << label;
    }
  }
  // The files written after the wait are the serial ones.
  RestitchEditor serial_editor(false);
  serial_editor.app.update();
  EXPECT_EQ(file_bytes(dir / "export_waited.dst"), serial_editor.export_dst(dir / "serial.dst"));
  serial_editor.dialogs->answer = dir / "serial.tlvds";
  serial_editor.app.world().write_message(io::SaveRequest{});
  serial_editor.app.update();
  const std::string saved = file_bytes(dir / "serial.tlvds");
  EXPECT_FALSE(saved.empty());
  EXPECT_EQ(file_bytes(dir / "save_waited"), saved);
  EXPECT_EQ(file_bytes(dir / "save as_waited"), saved);
  fs::remove_all(dir);
}

}  // namespace
