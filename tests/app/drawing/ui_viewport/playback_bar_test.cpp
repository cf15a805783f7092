// The playback bar in the assembled editor without a window: Play after the
// simulation has reached the last stitch sews the design again from the
// first stitch; midway Play and Pause only start and stop.

#include <gtest/gtest.h>

#include "app/shell/gui/widgets.h"
#include "app/drawing/ui_viewport/overlay.h"
#include "model/objects/object_list.h"
#include "support/gui_driver.h"
#include "support/model_fixtures.h"

namespace {

using objects::ViewSettings;

// One object whose 200 stitches are already made, 0.5 mm apart.
objects::ObjectList playback_design() {
  objects::DesignObject o = model_ops_test::object(1, {model_ops_test::square(0, 0, 100)});
  for (int i = 0; i < 200; ++i) {
    stitches::Stitch s;
    s.x = float(i) * 0.5f;
    o.stitches.push_back(s);
  }
  return model_ops_test::list_of({o});
}

struct PlaybackEditor : gui_test::Driver {
  PlaybackEditor() : gui_test::Driver([](engine::App& app) { app.insert_resource(playback_design()); }) {}
  ViewSettings& view() { return res<ViewSettings>(); }
  std::uint64_t total() { return ui_viewport::build_timeline(res<objects::ObjectList>()).total; }
  void press_play() {
    const auto r = gui::item_rect("ui_viewport.playback", "play");
    ASSERT_TRUE(r);
    click(r->centre_x(), r->centre_y());
  }
};

TEST(PlaybackBar, PlayAtTheEndSewsAgainFromTheFirstStitch) {
  PlaybackEditor e;
  e.view().view_mode = objects::ViewMode::Simulation;
  e.frame();
  const std::uint64_t total = e.total();
  ASSERT_EQ(total, 200u);
  // The Simulation view opens on the whole design: the end of the timeline.
  EXPECT_EQ(e.view().sim_position, total);
  EXPECT_FALSE(e.view().sim_playing);

  e.press_play();
  EXPECT_TRUE(e.view().sim_playing);
  EXPECT_LT(e.view().sim_position, total / 2) << "Play at the end starts over";
  // Playing on: the position climbs, then stops at the end by itself.
  for (int i = 0; i < 5000 && e.view().sim_playing; ++i) e.frame();
  EXPECT_FALSE(e.view().sim_playing);
  EXPECT_EQ(e.view().sim_position, total);

  // Midway, Play continues from where the playback stands and Pause holds it.
  e.view().sim_position = total / 2;
  e.frame();
  e.press_play();
  EXPECT_TRUE(e.view().sim_playing);
  const std::uint64_t resumed = e.view().sim_position;
  EXPECT_GE(resumed, total / 2);
  e.press_play();
  EXPECT_FALSE(e.view().sim_playing);
  const std::uint64_t held = e.view().sim_position;
  EXPECT_LT(held, total);
  for (int i = 0; i < 10; ++i) e.frame();
  EXPECT_EQ(e.view().sim_position, held);
}

}  // namespace
