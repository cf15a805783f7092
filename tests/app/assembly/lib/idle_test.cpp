// The assembled editor at rest (headless): once what it shows has settled,
// a frame asks for no further frame at once, with an empty design, with a
// design of many objects, and with the satin conversion window open. An
// autosave falling due is the one timed wake-up left, and only while there
// is unsaved work.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "app/shell/gui/widgets.h"
#include "app/windows/satin_modal/satin_modal.h"
#include "engine/tasks.h"
#include "engine/timed_redraw.h"
#include "model/objects/object_list.h"
#include "support/gui_driver.h"
#include "support/model_fixtures.h"

namespace {

using namespace std::chrono_literals;

objects::DesignObject bar(std::uint32_t id, float x, float y) {
  objects::DesignObject o =
      model_ops_test::object(id, {model_ops_test::poly({{x, y}, {x + 4, y}, {x + 4, y + 3}, {x, y + 3}}, true)}, "Bar");
  o.stitch_style = objects::StitchStyle::Fill{};
  return o;
}

// What the loop would do after one frame: run another at once, wake at a
// time, or sleep until an event.
struct Wants {
  bool now = false;
  std::optional<std::chrono::nanoseconds> later;
};

struct IdleDriver : gui_test::Driver {
  template <class Setup>
  explicit IdleDriver(Setup setup) : gui_test::Driver(setup) {}
  engine::MessageCursor timed = app.world().cursor_at_end<engine::RequestRedrawAfter>();
  // One frame `step_ms` after the last, as a loop woken by nothing would run
  // it (well past the half second of frames that follows input).
  Wants step(std::int64_t step_ms) {
    ms += step_ms;
    clock->set(std::chrono::milliseconds(ms));
    Wants w;
    w.now = app.update().redraw_requested;
    w.later = engine::take_redraw_after(app.world(), timed);
    return w;
  }
};

TEST(IdleEditor, AtRestNoFrameAsksForAnother) {
  const struct Case {
    const char* what;
    std::function<void(engine::App&)> setup;
    bool open_satin_window;
  } cases[] = {
      {"empty design", [](engine::App&) {}, false},
      {"400 objects",
       [](engine::App& app) {
         std::vector<objects::DesignObject> objects;
         for (std::uint32_t i = 0; i < 400; ++i) objects.push_back(bar(i + 1, float(i % 20) * 6, float(i / 20) * 6));
         app.world().insert_resource(model_ops_test::list_of(objects, {1}));
       },
       false},
      {"satin window open",
       [](engine::App& app) {
         objects::DesignObject o = bar(3, 0, 0);
         app.world().insert_resource(model_ops_test::list_of({o}, {o.id}));
       },
       true},
  };
  for (const auto& c : cases) {
    IdleDriver d(c.setup);
    if (c.open_satin_window) d.write(satin_modal::SatinConvertRequest{});
    // Stitching, thumbnails and the GUI's own settling take a few frames;
    // each asks for the next (the update check at a closed port may end on
    // a worker meanwhile).
    // Work on other threads (the pool, the update check) may land a little
    // later on a loaded machine and rightly asks for a frame then: settled
    // means five quiet frames in a row, with that work given time to end.
    int busy = 0;
    int quiet = 0;
    while (busy < 200 && quiet < 5) {
      if (const auto* pool = d.app.world().try_res<engine::ComputePool>()) pool->wait_launched();
      std::this_thread::sleep_for(20ms);
      if (d.step(1000).now) {
        ++busy;
        quiet = 0;
      } else {
        ++quiet;
      }
    }
    ASSERT_LT(busy, 200) << c.what << ": every frame asked for another";
    if (c.open_satin_window) {
      ASSERT_TRUE(d.res<satin_modal::SatinConvertState>().open) << c.what;
    }
    for (int i = 0; i < 3; ++i) {
      const Wants w = d.step(i == 0 ? 10 : 5000);
      EXPECT_FALSE(w.now) << c.what << ", frame " << i;
      // The one timed wake-up left: the autosave of work never saved (these
      // designs were put in place, not opened), not sooner than its look
      // a second after the last change.
      if (w.later) {
        EXPECT_GE(*w.later, std::chrono::milliseconds(900)) << c.what << ", frame " << i;
      }
    }
  }
}

// A window opened by no input (a request written by the program) gets the
// frames it needs to show: the frame that opens it asks for the next, until
// the window stands still, drawn.
TEST(IdleEditor, AWindowOpenedWithoutInputIsDrawnToTheEnd) {
  IdleDriver d([](engine::App& app) {
    objects::DesignObject o = bar(3, 0, 0);
    app.world().insert_resource(model_ops_test::list_of({o}, {o.id}));
  });
  int busy = 0;
  while (busy < 200 && d.step(1000).now) ++busy;
  ASSERT_LT(busy, 200);
  ASSERT_FALSE(gui::item_rect("satin_modal", "Canvas"));
  d.write(satin_modal::SatinConvertRequest{});
  int frames = 1;
  EXPECT_TRUE(d.step(1000).now) << "the frame that opened the window asked for no other";
  while (frames < 20 && d.step(1000).now) ++frames;
  EXPECT_LT(frames, 20);
  const auto canvas = gui::item_rect("satin_modal", "Canvas");
  ASSERT_TRUE(canvas);
  EXPECT_GT(canvas->max_x - canvas->min_x, 100.0f);
}

}  // namespace
