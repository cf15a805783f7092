/*
 * Steps App frames with a hand-set clock and ticks Timer objects by given amounts, so expected
 * durations are exact and nothing sleeps; only the steady clock check reads real time. The App
 * reads its clock on update(), so a test changes the clock first and then runs the frame to see
 * the effect in the Time and RealTime resources. The last test joins both halves by ticking a
 * timer with the clamped frame delta.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/app.h"
#include "engine/time.h"

namespace {

using namespace std::chrono_literals;
using engine::Duration;
using engine::Timer;
using engine::TimerMode;

TEST(Time, FrameClockClampsDeltaAndSumsElapsed) {
  engine::App app;
  // Starts at 100 s and not at zero, so the expected values hold only if elapsed time is counted
  // from the first frame. The pointer is shared so that the test can move the clock the App reads.
  auto clock = std::make_shared<engine::ManualClock>(100s);
  app.set_clock(clock);
  struct Step {
    Duration advance;
    Duration delta, elapsed, real_elapsed;
  };
  const Step steps[] = {
      {0ms, 0ms, 0ms, 0ms},         // first frame: zero delta
      {16ms, 16ms, 16ms, 16ms},     //
      {250ms, 250ms, 266ms, 266ms}, // at the limit
      {2s, 250ms, 516ms, 2266ms},   // a long stall is clamped, real time is not
      {0ms, 0ms, 516ms, 2266ms},    //
  };
  for (const auto& s : steps) {
    clock->advance(s.advance);
    app.update();
    const auto& t = app.world().res<engine::Time>();
    const auto& r = app.world().res<engine::RealTime>();
    EXPECT_EQ(t.delta, s.delta);
    EXPECT_EQ(t.elapsed, s.elapsed);
    EXPECT_EQ(r.elapsed, s.real_elapsed);
  }
  // Real time adds up to 16 + 250 + 2000 ms. Frame time takes only 250 ms of the stall and ends at
  // 516 ms.
  EXPECT_DOUBLE_EQ(app.world().res<engine::RealTime>().elapsed_secs_f64(), 2.266);
  EXPECT_DOUBLE_EQ(app.world().res<engine::Time>().elapsed_secs_f64(), 0.516);
}

TEST(Time, ClockGoingBackwardsGivesZeroDelta) {
  engine::App app;
  auto clock = std::make_shared<engine::ManualClock>(10s);
  app.set_clock(clock);
  app.update();
  clock->advance(100ms);
  app.update();
  clock->set(9s);  // earlier than start-up
  app.update();
  EXPECT_EQ(app.world().res<engine::Time>().delta, 0ms);
  EXPECT_EQ(app.world().res<engine::Time>().elapsed, 100ms);
  // Real time is measured against the reading at start-up, so 9 s minus 10 s gives -1 s. Frame
  // time never runs back and keeps its 100 ms.
  EXPECT_EQ(app.world().res<engine::RealTime>().elapsed, -1s);
}

TEST(Time, SteadyClockIsMonotonic) {
  engine::SteadyClock c;
  auto a = c.now();
  auto b = c.now();
  EXPECT_LE(a, b);
}

TEST(Timer, RepeatingCountsPeriodsAndCarriesExcess) {
  Timer t(30s, TimerMode::Repeating);
  struct Step {
    Duration tick;
    std::uint32_t completions;
    Duration elapsed;
  };
  // Each row continues from the one before. The 65 s tick starts at 1 s, and 66 s holds two
  // periods of 30 s with 6 s left over; the negative tick that follows changes nothing.
  const Step steps[] = {
      {10s, 0, 10s}, {20s, 1, 0s}, {29s, 0, 29s}, {2s, 1, 1s}, {65s, 2, 6s}, {-5s, 0, 6s},
  };
  for (const auto& s : steps) {
    t.tick(s.tick);
    EXPECT_EQ(t.times_finished_this_tick(), s.completions) << s.tick.count();
    EXPECT_EQ(t.just_finished(), s.completions > 0);
    EXPECT_EQ(t.finished(), s.completions > 0);
    EXPECT_EQ(t.elapsed(), s.elapsed);
  }
  t.reset();
  EXPECT_EQ(t.elapsed(), 0s);
  EXPECT_FALSE(t.just_finished());
}

TEST(Timer, OneShotFinishesOnceAndStays) {
  Timer t = Timer::from_seconds(1.0, TimerMode::Once);
  t.tick(600ms);
  EXPECT_FALSE(t.finished());
  EXPECT_DOUBLE_EQ(t.fraction(), 0.6);
  EXPECT_EQ(t.remaining(), 400ms);
  t.tick(600ms);
  EXPECT_TRUE(t.finished());
  EXPECT_TRUE(t.just_finished());
  // The two ticks add up to 1.2 s, but a one-shot timer stops at its duration and drops the
  // excess.
  EXPECT_EQ(t.elapsed(), 1s);
  t.tick(600ms);
  EXPECT_TRUE(t.finished());
  EXPECT_FALSE(t.just_finished()) << "a one-shot timer completes once";
  EXPECT_EQ(t.remaining(), 0s);
  t.reset();
  EXPECT_FALSE(t.finished());
  t.tick(1s);
  EXPECT_TRUE(t.just_finished());
}

TEST(Timer, PausedTimerDoesNotAdvance) {
  Timer t(1s, TimerMode::Repeating);
  t.pause();
  // Time ticked while paused is lost and not caught up: after unpausing, a full second is still
  // needed.
  t.tick(5s);
  EXPECT_EQ(t.elapsed(), 0s);
  EXPECT_FALSE(t.just_finished());
  t.unpause();
  t.tick(1s);
  EXPECT_TRUE(t.just_finished());
}

TEST(Timer, DrivenByTheInjectedFrameClock) {
  // A 30 s repeating timer ticked by the frame delta: with frames 1 s apart
  // it fires on the frame where 30 s of frame time have passed.
  engine::App app;
  auto clock = std::make_shared<engine::ManualClock>();
  app.set_clock(clock);
  struct Fired {
    std::vector<std::uint64_t> frames;
  };
  app.init_resource<Fired>();
  app.add_systems(engine::Schedule::Update, engine::system("autosave", [](engine::Ctx& c) {
                    auto& timer = c.local<Timer>();
                    // A fresh local Timer has zero duration, which marks the system's first run.
                    // Later frames find 30 s and keep the progress.
                    if (timer.duration() == Duration::zero()) timer = Timer(30s, TimerMode::Repeating);
                    // Frames are 1 s apart but the delta is clamped to 250 ms.
                    if (timer.tick(c.res<engine::Time>().delta).just_finished())
                      c.res_mut<Fired>()->frames.push_back(std::uint64_t(c.res<engine::Time>().elapsed / 250ms));
                  }));
  for (int i = 0; i < 250; ++i) {
    app.update();
    clock->advance(1s);
  }
  // At 250 ms a frame, 30 s take 120 frames. The 250 updates begin with a zero delta and reach
  // 62.25 s, enough for the second firing at 240 but not for a third at 360.
  EXPECT_EQ(app.world().res<Fired>().frames, (std::vector<std::uint64_t>{120, 240}));
}

}  // namespace
