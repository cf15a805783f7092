/*
 * Runs small apps frame by frame and checks how long a written message stays readable, and by
 * whom. In the app-based tests a counter bumped in First numbers the frames, writer systems send
 * messages, and readers append what they see to one shared log. That log then shows both which
 * messages arrived and in what order the systems ran. Other tests drive a World directly with a
 * cursor of their own, or look at what App::update reports back.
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

struct Ping {
  int n = 0;
};

// Frame number, counted in First.
struct Frame {
  int n = 0;
};
// "frame:reader:message" entries in reading order.
struct Reads {
  std::vector<std::string> entries;
};

// Runs in First, so systems in later schedules see the number of the current frame: 1 during the
// first update.
void count_frames(Ctx& c) { c.res_mut<Frame>()->n++; }

// The name serves both as the system's name and as the middle part of its log entries, so two
// readers in one app need different names to be told apart.
engine::Systems reader(std::string name) {
  return system(name, [name](Ctx& c) {
    for (const Ping& p : c.read<Ping>())
      c.res_mut<Reads>()->entries.push_back(std::to_string(c.res<Frame>().n) + ":" + name + ":" + std::to_string(p.n));
  });
}

// Writes Ping{frame * 10 + k} once in each frame listed.
engine::Systems writer_in(std::vector<int> frames) {
  // The value is ten times the frame of writing, so an entry "2:early:10" shows a message of frame
  // 1 being read in frame 2.
  return system("writer", [frames](Ctx& c) {
    int f = c.res<Frame>().n;
    for (int x : frames)
      if (x == f) c.write(Ping{f * 10});
  });
}

App make_app() {
  App app;
  app.add_message<Ping>().init_resource<Frame>().init_resource<Reads>();
  app.add_systems(Schedule::First, system("frames", count_frames));
  return app;
}

using Entries = std::vector<std::string>;

TEST(Messages, LiveForTheRestOfTheFrameAndTheNextFrameThenDropped) {
  App app = make_app();
  // "early" runs before the writer (sees it next frame), "late" after.
  // "sparse" runs only in frame 4 and so never sees the message of frame 1.
  app.add_systems(Schedule::Update, engine::chain(reader("early"), writer_in({1}), reader("late")));
  // Takes four updates to run once, by which time the message is long dropped.
  app.add_systems(Schedule::Last, reader("sparse").run_if([](Ctx& c) { return c.res<Frame>().n == 4; }));
  for (int i = 0; i < 4; ++i) app.update();
  // "late" does not log 10 again in frame 2, although it is still held, because it has already
  // read past it.
  EXPECT_EQ(app.world().res<Reads>().entries, (Entries{"1:late:10", "2:early:10"}));
}

TEST(Messages, ReaderSkippingAFrameStillSeesLastFramesMessages) {
  App app = make_app();
  app.add_systems(Schedule::Update, writer_in({1}));
  // No chain is needed here: writer and reader act in different frames, so their order within
  // Update does not matter.
  app.add_systems(Schedule::Update, reader("gated").run_if([](Ctx& c) { return c.res<Frame>().n == 2; }));
  for (int i = 0; i < 3; ++i) app.update();
  EXPECT_EQ(app.world().res<Reads>().entries, (Entries{"2:gated:10"}));
}

TEST(Messages, ReaderRunningTwoFramesLaterMissesThem) {
  App app = make_app();
  app.add_systems(Schedule::Update, writer_in({1}));
  // Differs from the test above only in the frame number: 2 is the last frame in which the message
  // can be read, 3 is too late.
  app.add_systems(Schedule::Update, reader("gated").run_if([](Ctx& c) { return c.res<Frame>().n == 3; }));
  for (int i = 0; i < 3; ++i) app.update();
  EXPECT_TRUE(app.world().res<Reads>().entries.empty());
}

TEST(Messages, EveryReaderHasItsOwnCursor) {
  App app = make_app();
  // The chain fixes the log order as well: the writer comes first, then "a" before "b".
  app.add_systems(Schedule::Update, engine::chain(writer_in({1, 2}), reader("a"), reader("b")));
  app.add_systems(Schedule::PostUpdate, reader("c"));
  for (int i = 0; i < 3; ++i) app.update();
  EXPECT_EQ(app.world().res<Reads>().entries,
            (Entries{"1:a:10", "1:b:10", "1:c:10", "2:a:20", "2:b:20", "2:c:20"}));
}

TEST(Messages, PartialReadLeavesTheRestForTheNextRun) {
  App app = make_app();
  // The three systems are added without a chain, and the expected log relies on them running in
  // the order they are added.
  app.add_systems(Schedule::Update, system("burst", [](Ctx& c) {
                    if (c.res<Frame>().n == 1)
                      for (int i = 1; i <= 5; ++i) c.write(Ping{i});
                  }));
  // Takes at most two per run, with next(); then stops at the first even
  // number with a range-for (the even one is consumed).
  app.add_systems(Schedule::Update, system("two_at_a_time", [](Ctx& c) {
                    // Both next() calls must go through the same reader object. next() gives null
                    // once nothing is left, so a run with fewer than two messages logs less.
                    auto r = c.read<Ping>();
                    for (int k = 0; k < 2; ++k)
                      if (const Ping* p = r.next())
                        c.res_mut<Reads>()->entries.push_back(std::to_string(c.res<Frame>().n) + ":" +
                                                              std::to_string(p->n));
                  }));
  app.add_systems(Schedule::Update, system("until_even", [](Ctx& c) {
                    for (const Ping& p : c.read<Ping>()) {
                      c.res_mut<Reads>()->entries.push_back(std::to_string(c.res<Frame>().n) + ":e" +
                                                            std::to_string(p.n));
                      // Frame 1 stops after 2 and frame 2 goes on with 3 and stops after 4, which
                      // leaves 5 unread.
                      if (p.n % 2 == 0) break;
                    }
                  }));
  for (int i = 0; i < 4; ++i) app.update();
  EXPECT_EQ(app.world().res<Reads>().entries, (Entries{"1:1", "1:2", "1:e1", "1:e2",  //
                                                       "2:3", "2:4", "2:e3", "2:e4"}))
      << "message 5 of frame 1 is dropped before frame 3, read or not";
}

TEST(Messages, LenEmptyAndClear) {
  engine::World w;
  w.add_message<Ping>();
  engine::MessageCursor cursor;
  // The reader is kept across later writes and updates, so len() and empty() must follow the queue
  // as it changes.
  auto r = w.read_messages<Ping>(cursor);
  EXPECT_TRUE(r.empty());
  w.write_message(Ping{1});
  w.write_message(Ping{2});
  EXPECT_EQ(r.len(), 2u);
  r.next();
  EXPECT_EQ(r.len(), 1u);
  // Moves 2 into the previous buffer without losing it; 1 has already been consumed.
  w.update_messages();
  w.write_message(Ping{3});
  EXPECT_EQ(r.len(), 2u);  // 2 from the previous buffer, 3 from the current
  r.clear();
  EXPECT_TRUE(r.empty());
  w.update_messages();
  w.update_messages();
  EXPECT_TRUE(r.empty());
  // A cursor created at the end skips what was written before it.
  w.write_message(Ping{4});
  auto end = w.cursor_at_end<Ping>();
  EXPECT_TRUE(w.read_messages<Ping>(end).empty());
}

TEST(Messages, RegistrationIsIdempotent) {
  App app = make_app();
  app.world().write_message(Ping{1});
  app.add_message<Ping>();  // again, e.g. by a second plugin: keeps the queue
  // A new cursor starts at the oldest message held, so a length of 1 shows that the second
  // registration kept the Ping.
  engine::MessageCursor cursor;
  EXPECT_EQ(app.world().read_messages<Ping>(cursor).len(), 1u);
}

TEST(Messages, UnregisteredTypeIsFatal) {
  struct Unknown {};
  // Must stay in scope during the calls below, as it turns the fatal error into an exception the
  // test can catch.
  engine_test::ThrowOnFatal guard;
  engine::World w;
  EXPECT_THROW(w.write_message(Unknown{}), engine_test::FatalCalled);
  engine::MessageCursor cursor;
  EXPECT_THROW(w.read_messages<Unknown>(cursor), engine_test::FatalCalled);
}

TEST(Messages, WrittenBeforeTheFrameAreReadInThatFrame) {
  // The platform writes input before First; readers of that frame see it.
  App app = make_app();
  app.add_systems(Schedule::PreUpdate, reader("input"));
  app.update();
  app.world().write_message(Ping{7});
  app.update();
  // One more frame, to show that the message is not read twice.
  app.update();
  EXPECT_EQ(app.world().res<Reads>().entries, (Entries{"2:input:7"}));
}

TEST(Messages, RunnerSeesRedrawAndExitWrittenInAnySchedule) {
  App app = make_app();
  app.add_systems(Schedule::Update, system("redraw_in_update", [](Ctx& c) {
                    if (c.res<Frame>().n == 1) c.write(engine::RequestRedraw{});
                  }));
  app.add_systems(Schedule::Last, system("redraw_in_last", [](Ctx& c) {
                    if (c.res<Frame>().n == 2) c.write(engine::RequestRedraw{});
                    if (c.res<Frame>().n == 3) c.write(engine::AppExit{3});
                  }));
  // Each result covers one frame: a redraw written in Update, one written in Last, then the exit
  // with status 3, then nothing.
  auto f1 = app.update();
  auto f2 = app.update();
  auto f3 = app.update();
  auto f4 = app.update();
  EXPECT_TRUE(f1.redraw_requested);
  EXPECT_TRUE(f2.redraw_requested);
  EXPECT_FALSE(f3.redraw_requested);
  EXPECT_FALSE(f1.exit.has_value());
  ASSERT_TRUE(f3.exit.has_value());
  EXPECT_EQ(f3.exit->status, 3);
  EXPECT_FALSE(f4.exit.has_value()) << "an exit is reported once";
  EXPECT_FALSE(f4.redraw_requested);
}

}  // namespace
