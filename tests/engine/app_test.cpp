/*
 * Exercises the application object: plugin registration, the order of hooks and schedules within a
 * frame, and the runner behind run(). Plugins, hooks and systems append names to a Trace resource,
 * and the tests compare the whole list, so a missing, extra or reordered step fails. Trace is
 * inserted before the plugins are added because build runs at once and writes to it. Where a fatal
 * error is expected, ThrowOnFatal turns it into a FatalCalled exception the test can catch; the
 * default abort is checked in a death test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app.h"
#include "test_support.h"

namespace {

using engine::App;
using engine::Ctx;
using engine::FrameStage;
using engine::Schedule;
using engine::system;
using engine_test::FatalCalled;
using engine_test::ThrowOnFatal;

struct Trace {
  std::vector<std::string> steps;
};

struct Settings {
  int level = 0;
};

struct FirstPlugin : engine::Plugin {
  void build(App& app) override {
    app.world().res_mut<Trace>()->steps.push_back("first");
    app.insert_resource_if_absent(Settings{1});
  }
};
struct SecondPlugin : engine::Plugin {
  void build(App& app) override {
    app.world().res_mut<Trace>()->steps.push_back("second");
    app.insert_resource_if_absent(Settings{2});  // keeps the first plugin's value
  }
};
// Uses insert_resource, which overwrites, unlike the two plugins above: after them Settings holds
// 1, and adding Configured{7} makes it 7.
struct Configured : engine::Plugin {
  int level = 0;
  explicit Configured(int l = 0) : level(l) {}
  void build(App& app) override { app.insert_resource(Settings{level}); }
};

TEST(Plugins, BuildRunsAtOnceInAddOrder) {
  App app;
  app.init_resource<Trace>();
  app.add_plugin<FirstPlugin>();
  EXPECT_EQ(app.world().res<Trace>().steps, (std::vector<std::string>{"first"}));
  app.add_plugin(SecondPlugin{});
  EXPECT_EQ(app.world().res<Trace>().steps, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(app.world().res<Settings>().level, 1);
  EXPECT_TRUE(app.has_plugin<FirstPlugin>());
  EXPECT_FALSE(app.has_plugin<Configured>());
  app.add_plugin(Configured{7});
  EXPECT_EQ(app.world().res<Settings>().level, 7);
}

TEST(Plugins, AddingTheSameTypeTwiceIsFatal) {
  // Declared before app, so it is destroyed after it and covers the app's whole lifetime.
  ThrowOnFatal guard;
  App app;
  app.init_resource<Trace>();
  app.add_plugin<FirstPlugin>();
  try {
    app.add_plugin<FirstPlugin>();
    // Reached when the second add does not throw; FAIL records the failure and leaves the test.
    FAIL();
  } catch (const FatalCalled& e) {
    EXPECT_NE(std::string(e.what()).find("twice"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("FirstPlugin"), std::string::npos) << e.what();
  }
  // The second build step did not run.
  EXPECT_EQ(app.world().res<Trace>().steps.size(), 1u);
  // Different settings do not make it a different plugin.
  app.add_plugin(Configured{1});
  EXPECT_THROW(app.add_plugin(Configured{2}), FatalCalled);
}

TEST(Plugins, AddingAfterFinishIsFatal) {
  ThrowOnFatal guard;
  App app;
  app.init_resource<Trace>();
  app.update();  // finishes the plugins
  EXPECT_TRUE(app.finished());
  EXPECT_THROW(app.add_plugin<SecondPlugin>(), FatalCalled);
  // The refused plugin's build would have pushed "second", so an empty trace shows that it did not
  // run.
  EXPECT_TRUE(app.world().res<Trace>().steps.empty());
}

TEST(Plugins, DefaultFatalHandlerAborts) {
  // The threadsafe style starts the test program anew for the child instead of continuing from a
  // bare fork, which matters when other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in a child process, so resetting the handler there does not reach the other
  // tests. The text is matched against the child's stderr.
  EXPECT_DEATH(
      {
        engine::set_fatal_handler(nullptr);
        App app;
        app.init_resource<Trace>();
        app.add_plugin<FirstPlugin>();
        app.add_plugin<FirstPlugin>();
      },
      "added twice");
}

TEST(Frame, HooksAndSchedulesRunInFrameOrder) {
  App app;
  app.init_resource<Trace>();
  // Captures the bare pointer, which stays valid because the names passed in are string literals.
  auto hook = [](const char* name) {
    return [name](App& a) { a.world().res_mut<Trace>()->steps.push_back(name); };
  };
  auto sys = [](const char* name) {
    return system(name, [name](Ctx& c) { c.res_mut<Trace>()->steps.push_back(name); });
  };
  // The hooks are registered in an order that differs from the frame's, so the expected list can
  // come about only through their stages.
  app.add_hook(FrameStage::AfterLast, "render", hook("render"));
  app.add_hook(FrameStage::BeginFrame, "pump", hook("pump"));
  app.add_hook(FrameStage::AfterStartup, "after_startup", hook("after_startup"));
  app.add_hook(FrameStage::BeforeUpdate, "gui_begin", hook("gui_begin"));
  app.add_hook(FrameStage::BeforePreUpdate, "before_pre", hook("before_pre"));
  app.add_hook(FrameStage::BeforePostUpdate, "before_post", hook("before_post"));
  app.add_hook(FrameStage::BeforeLast, "before_last", hook("before_last"));
  // The first element spells out std::pair to fix the list's type; the braces after it convert to
  // that type.
  for (auto [s, n] : {std::pair{Schedule::Startup, "startup"}, {Schedule::First, "first"},
                      {Schedule::PreUpdate, "pre"}, {Schedule::Update, "update"},
                      {Schedule::PostUpdate, "post"}, {Schedule::Last, "last"}})
    app.add_systems(s, sys(n));
  app.update();
  EXPECT_EQ(app.world().res<Trace>().steps,
            (std::vector<std::string>{"pump", "startup", "after_startup", "first", "before_pre", "pre", "gui_begin",
                                      "update", "before_post", "post", "before_last", "last", "render"}));
  // With the trace emptied, the second frame shows what repeats: 11 of the 13 steps, without
  // "startup" and "after_startup".
  app.world().res_mut<Trace>()->steps.clear();
  app.update();
  EXPECT_EQ(app.world().res<Trace>().steps,
            (std::vector<std::string>{"pump", "first", "before_pre", "pre", "gui_begin", "update", "before_post", "post",
                                      "before_last", "last", "render"}));
  EXPECT_EQ(app.frame_count(), 2u);
}

TEST(Frame, DefaultRunnerStopsAtExitAndReturnsItsStatus) {
  struct Count {
    int n = 0;
  };
  App app;
  app.init_resource<Count>();
  app.add_systems(Schedule::Update, system("quit_on_third", [](Ctx& c) {
                    if (++c.res_mut<Count>()->n == 3) c.write(engine::AppExit{4});
                  }));
  // The third Update writes the exit message, and the count staying at 3 shows that no fourth
  // Update follows. The 4 carried by AppExit becomes run()'s result.
  EXPECT_EQ(app.run(), 4);
  EXPECT_EQ(app.world().res<Count>().n, 3);
}

TEST(Frame, CustomRunnerIsUsed) {
  App app;
  app.set_runner([](App& a) {
    a.update();
    a.update();
    return int(a.frame_count());
  });
  // The runner's return value is handed through: two updates give a frame count of 2.
  EXPECT_EQ(app.run(), 2);
}

}  // namespace
