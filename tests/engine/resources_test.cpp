/*
 * Checks when a resource counts as changed for a system, and what reading, inserting and removing
 * a resource do when it is present or absent. In the table-driven change tests a writer system
 * performs one scripted action on a Design per update, and a watcher system appends what
 * is_changed reports to Seen. The test then compares that list, one entry per update, with the
 * expected one. The order of writer and watcher within an update decides whether a write shows in
 * the same frame or the next, so those tests chain the two systems explicitly. The remaining tests
 * work on an App or a bare World and check values, null results and fatal errors directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app.h"
#include "test_support.h"

namespace {

using engine::App;
using engine::Ctx;
using engine::Schedule;
using engine::system;

struct Design {
  int value = 0;
  friend bool operator==(const Design&, const Design&) = default;
};

// What the watcher saw in each frame: whether Design counted as changed.
struct Seen {
  std::vector<bool> changed;
};

// One writer action per frame, then a watcher that records is_changed.
enum class Act { None, Read, MutNoTouch, MutWrite, WriteSame, Mark, SetIfNeqSame, SetIfNeqDiff, PeekViaMut };

// Frames past the end of the list act as Act::None, so an empty plan means the writer never
// touches Design.
struct Plan {
  std::vector<Act> acts;  // index = frame
};

void writer(Ctx& c) {
  auto& plan = c.res<Plan>();
  // Held by reference in the system's local storage, so the count survives between runs and
  // acts[frame] stays in step with the updates.
  int& frame = c.local<int>();
  Act act = frame < int(plan.acts.size()) ? plan.acts[frame] : Act::None;
  ++frame;
  switch (act) {
    case Act::None: break;
    case Act::Read: (void)c.res<Design>().value; break;
    case Act::MutNoTouch: {
      auto m = c.res_mut<Design>();  // write access taken but unused
      (void)m;
      break;
    }
    case Act::MutWrite: c.res_mut<Design>()->value += 1; break;
    case Act::WriteSame: {
      auto m = c.res_mut<Design>();
      // The read on the right goes through get(), which does not mark; the arrow access on the
      // left is what marks the resource.
      m->value = m.get().value;  // same value still counts as a write
      break;
    }
    case Act::Mark: c.mark_changed<Design>(); break;
    case Act::SetIfNeqSame: c.set_if_neq(Design{c.res<Design>().value}); break;
    // Adding 5 to the current value guarantees an unequal Design, while the case above rebuilds an
    // equal one.
    case Act::SetIfNeqDiff: c.set_if_neq(Design{c.res<Design>().value + 5}); break;
    case Act::PeekViaMut: {
      auto m = c.res_mut<Design>();
      (void)m.get().value;
      break;
    }
  }
}

void watcher(Ctx& c) { c.res_mut<Seen>()->changed.push_back(c.is_changed<Design>()); }

struct ChangeCase {
  const char* what;
  std::vector<Act> acts;
  // Its length also sets how many updates the test runs, so it may be longer than acts.
  std::vector<bool> seen;
};

class ChangeDetection : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeDetection, WatcherSeesWritesSinceItsLastRun) {
  App app;
  app.init_resource<Design>().init_resource<Seen>().insert_resource(Plan{GetParam().acts});
  // The writer goes first, so a write in one frame is seen in that same frame: acts None,
  // MutWrite, None give true, true, false.
  app.add_systems(Schedule::Update, engine::chain(system("writer", writer), system("watcher", watcher)));
  for (std::size_t i = 0; i < GetParam().seen.size(); ++i) app.update();
  EXPECT_EQ(app.world().res<Seen>().changed, GetParam().seen) << GetParam().what;
}

// Every expected list starts with true because Design is inserted before the watcher's first run.
// Cases are named by index since test names cannot hold the spaces and punctuation in `what`.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeDetection,
    ::testing::Values(
        ChangeCase{"first run sees changed, then nothing", {}, {true, false, false}},
        ChangeCase{"reads do not mark", {Act::None, Act::Read, Act::Read}, {true, false, false}},
        ChangeCase{"unused write access does not mark", {Act::None, Act::MutNoTouch}, {true, false}},
        ChangeCase{"peeking through Mut::get does not mark", {Act::None, Act::PeekViaMut}, {true, false}},
        ChangeCase{"a write marks once", {Act::None, Act::MutWrite, Act::None}, {true, true, false}},
        ChangeCase{"writing the same value marks", {Act::None, Act::WriteSame}, {true, true}},
        ChangeCase{"explicit mark", {Act::None, Act::Mark, Act::None}, {true, true, false}},
        ChangeCase{"set_if_neq with an equal value does not mark", {Act::None, Act::SetIfNeqSame}, {true, false}},
        ChangeCase{"set_if_neq with a new value marks", {Act::None, Act::SetIfNeqDiff, Act::None}, {true, true, false}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(ChangeDetection, WriteAfterWatcherIsSeenNextFrame) {
  // The writer runs after the watcher: its write of frame 2 shows in frame 3.
  App app;
  app.init_resource<Design>().init_resource<Seen>().insert_resource(Plan{{Act::None, Act::MutWrite}});
  app.add_systems(Schedule::Update, engine::chain(system("watcher", watcher), system("writer", writer)));
  for (int i = 0; i < 4; ++i) app.update();
  EXPECT_EQ(app.world().res<Seen>().changed, (std::vector<bool>{true, false, true, false}));
}

TEST(ChangeDetection, ASystemsOwnWriteIsNotReportedBackToIt) {
  App app;
  app.init_resource<Design>().init_resource<Seen>();
  app.add_systems(Schedule::Update, system("self", [](Ctx& c) {
                    // The check comes before the write, so the second run would see the first
                    // run's increment if a system's own writes counted.
                    c.res_mut<Seen>()->changed.push_back(c.is_changed<Design>());
                    c.res_mut<Design>()->value++;
                  }));
  for (int i = 0; i < 3; ++i) app.update();
  EXPECT_EQ(app.world().res<Seen>().changed, (std::vector<bool>{true, false, false}));
}

TEST(ChangeDetection, WritesOutsideSystemsAndInsertsCount) {
  App app;
  app.init_resource<Seen>();
  app.add_systems(Schedule::Update, system("watcher", watcher));
  app.update();  // Design absent: not changed
  app.world().insert_resource(Design{1});
  app.update();  // inserted: changed
  app.update();  // untouched
  app.world().res_mut<Design>()->value = 2;
  app.update();
  EXPECT_EQ(app.world().res<Seen>().changed, (std::vector<bool>{false, true, false, true}));
}

TEST(ChangeDetection, EachSystemTracksItsOwnLastRun) {
  // Two watchers, one gated to run every other frame: it still sees a write
  // that happened in a frame it skipped.
  struct Frame {
    int n = 0;
  };
  struct Seen2 {
    std::vector<int> frames;
  };
  App app;
  app.init_resource<Design>().init_resource<Frame>().init_resource<Seen2>();
  // Counting in First makes n equal 1 during the first Update, so the gated system below runs in
  // frames 1, 3 and 5.
  app.add_systems(Schedule::First, system("count", [](Ctx& c) { c.res_mut<Frame>()->n++; }));
  app.add_systems(Schedule::Update, system("write_in_frame_2", [](Ctx& c) {
                    if (c.res<Frame>().n == 2) c.res_mut<Design>()->value = 9;
                  }));
  app.add_systems(Schedule::Update, system("odd_frames",
                                           [](Ctx& c) {
                                             if (c.is_changed<Design>())
                                               c.res_mut<Seen2>()->frames.push_back(c.res<Frame>().n);
                                           })
                                        .after("write_in_frame_2")
                                        .run_if([](Ctx& c) { return c.res<Frame>().n % 2 == 1; }));
  for (int i = 0; i < 6; ++i) app.update();
  // Frame 1 reports the initial insert and frame 3 the write made in skipped frame 2; frame 5
  // finds nothing new since frame 3.
  EXPECT_EQ(app.world().res<Seen2>().frames, (std::vector<int>{1, 3}));
}

TEST(Resources, InsertIfAbsentKeepsEarlierValue) {
  App app;
  app.insert_resource_if_absent(Design{1});
  app.insert_resource_if_absent(Design{2});
  app.init_resource<Design>();
  // Neither the second conditional insert nor init_resource, which would give the default 0,
  // replaces the existing 1.
  EXPECT_EQ(app.world().res<Design>().value, 1);
  app.insert_resource(Design{3});  // plain insert replaces
  EXPECT_EQ(app.world().res<Design>().value, 3);
}

TEST(Resources, OptionalAccessWhenAbsent) {
  engine::World w;
  EXPECT_EQ(w.try_res<Design>(), nullptr);
  EXPECT_FALSE(w.try_res_mut<Design>());
  EXPECT_FALSE(w.contains_resource<Design>());
  w.insert_resource(Design{4});
  // Asserted rather than expected, because the next line dereferences the pointer.
  ASSERT_NE(w.try_res<Design>(), nullptr);
  EXPECT_EQ(w.try_res<Design>()->value, 4);
  EXPECT_TRUE(w.remove_resource<Design>());
  // The return value tells whether there was something to remove, so a repeated removal gives
  // false.
  EXPECT_FALSE(w.remove_resource<Design>());
  EXPECT_FALSE(w.contains_resource<Design>());
}

TEST(Resources, RequiredAccessToAnAbsentResourceIsFatal) {
  // Must be alive before the accesses below: while it is, a fatal error arrives as a FatalCalled
  // exception that the test can catch.
  engine_test::ThrowOnFatal guard;
  engine::World w;
  try {
    (void)w.res<Design>();
    // Reached only if res returned normally; it records the failure and leaves the test.
    FAIL();
  } catch (const engine_test::FatalCalled& e) {
    // The message names the type.
    EXPECT_NE(std::string(e.what()).find("Design"), std::string::npos) << e.what();
  }
  EXPECT_THROW(w.res_mut<Design>(), engine_test::FatalCalled);
}

TEST(Resources, SystemsCanRunWhileAResourceIsAbsentAndSeeItOnceInserted) {
  struct Texture {
    int id = 0;
  };
  struct Log {
    std::vector<int> ids;
  };
  App app;
  app.init_resource<Log>();
  app.add_systems(Schedule::Startup, system("create", [](Ctx& c) { c.commands().insert_resource(Texture{7}); }));
  app.add_systems(Schedule::Update, system("use", [](Ctx& c) {
                    const Texture* t = c.try_res<Texture>();
                    // An absent Texture is logged as -1, so an insert applied only after the first
                    // Update would give -1, 7 instead of 7, 7.
                    c.res_mut<Log>()->ids.push_back(t ? t->id : -1);
                  }));
  app.update();
  app.update();
  // Start-up commands are applied before the first update.
  EXPECT_EQ(app.world().res<Log>().ids, (std::vector<int>{7, 7}));
}

}  // namespace
