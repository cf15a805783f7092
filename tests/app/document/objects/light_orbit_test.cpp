/*
 * Tests the point light that circles the design, first by calling the step function directly, then
 * by running it as a system under a hand-driven clock. A step writes the light position into the
 * settings, keeps its phase and cached design box in LightOrbitState, and returns whether a redraw
 * is needed. The direct tests pass the "design changed" flag and the elapsed seconds themselves;
 * in the app test both have to come from the engine.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "engine/app.h"
#include "engine/time.h"
#include "support/model_fixtures.h"
#include "app/document/objects/light_orbit.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"

namespace {

using model_ops_test::list_of;
using model_ops_test::object;
using model_ops_test::square;
using objects::LightingSettings;
using objects::LightOrbitState;
using objects::ObjectList;
using objects::Vec2;

// Everything but the orbit flag keeps its default, which leaves the light at (-40, -40) until a
// step moves it.
LightingSettings orbit_on() {
  LightingSettings l;
  l.lighting_point_orbit = true;
  return l;
}

TEST(PointOrbit, WhenItRuns) {
  struct Case {
    const char* name;
    bool enabled, env, orbit, path;
    // The box is kept while lighting is on, the environment map is off, and either the orbit or
    // its path is wanted. Moving also needs the orbit itself, so showing only the path keeps the
    // box but leaves light and phase alone.
    bool bounds_kept, moves;
  };
  const Case cases[] = {
      {"orbit on", true, false, true, false, true, true},
      {"only the path shown", true, false, false, true, true, false},
      {"lighting off", false, false, true, true, false, false},
      {"environment map on", true, true, true, false, false, false},
      {"both off", true, false, false, false, false, false},
  };
  const ObjectList list = list_of({object(1, {square(0, 0, 100)})});
  for (const Case& c : cases) {
    LightingSettings l;
    l.lighting_enabled = c.enabled;
    l.lighting_env_mode = c.env;
    l.lighting_point_orbit = c.orbit;
    l.lighting_point_orbit_show_path = c.path;
    LightOrbitState s;
    // This box does not match the design, so a corner of (100, 100) afterwards proves it was
    // measured again, and an empty value proves it was dropped.
    s.bounds = std::pair{Vec2{-1, -1}, Vec2{1, 1}};  // stale cache
    const bool redraw = objects::step_point_orbit(l, s, list, true, 0.5f);
    EXPECT_EQ(redraw, c.moves) << c.name;
    EXPECT_EQ(s.bounds.has_value(), c.bounds_kept) << c.name;
    if (c.bounds_kept) {
      EXPECT_EQ(s.bounds->second, (Vec2{100, 100})) << c.name;
    }
    // The default x of -40 serves as the mark of an unmoved light. A moving case reaches phase 0.6
    // · 0.5 = 0.3, which puts x near 86.
    EXPECT_EQ(l.lighting_position_x != -40.0f, c.moves) << c.name;
    EXPECT_EQ(s.phase != 0.0f, c.moves) << c.name;
  }
}

// Neither object has a subpath, so there is no box to circle: even with the orbit on and a full
// second passed, nothing is moved, cached or redrawn.
TEST(PointOrbit, EmptyDesignLeavesTheLight) {
  LightingSettings l = orbit_on();
  LightOrbitState s;
  const ObjectList list = list_of({object(1, {}), object(2, {})});
  EXPECT_FALSE(objects::step_point_orbit(l, s, list, true, 1.0f));
  EXPECT_EQ(l.lighting_position_x, -40.0f);
  EXPECT_EQ(l.lighting_position_y, -40.0f);
  EXPECT_FALSE(s.bounds.has_value());
}

TEST(PointOrbit, SmallDesignUsesTheMinimumBox) {
  LightingSettings l = orbit_on();
  LightOrbitState s;
  const ObjectList list = list_of({object(1, {square(0, 0, 5)}), object(2, {})});
  // At phase 0 x = centre + half · sin(pi/2): the right edge of the box.
  ASSERT_TRUE(objects::step_point_orbit(l, s, list, false, 0.0f));
  // The square gives a centre of 2.5 and a half width of 2.5, too small for an orbit, so a half
  // width of 20 is used and x becomes 22.5. The y sine is 0 at this phase, which leaves y at the
  // centre.
  EXPECT_NEAR(l.lighting_position_x, 2.5f + 20.0f, 1e-4);
  EXPECT_NEAR(l.lighting_position_y, 2.5f, 1e-4);
}

TEST(PointOrbit, LissajousOverTheScaledBox) {
  LightingSettings l = orbit_on();
  LightOrbitState s;
  s.phase = 1.0f;
  // The second square only widens the box to the left, since its y range of 50 to 60 lies within
  // the first one's 0 to 100.
  const ObjectList list = list_of({object(1, {square(0, 0, 100)}), object(2, {square(-100, 50, 10)})});
  ASSERT_TRUE(objects::step_point_orbit(l, s, list, false, 0.5f));
  // The phase grows by 0.6 per second, so half a second takes it from 1.0 to 1.3.
  const float phase = 1.0f + 0.6f * 0.5f;
  EXPECT_FLOAT_EQ(s.phase, phase);
  // Box (-100,0)..(100,100): centre (0,50), half (115, 57.5).
  EXPECT_NEAR(l.lighting_position_x, 115.0f * std::sin(3.0f * phase + 1.5707964f), 1e-3);
  // The half sizes 100 and 50 are enlarged by 1.15. With phase 1.3 the light lands near (-83.5,
  // 79.6).
  EXPECT_NEAR(l.lighting_position_y, 50.0f + 57.5f * std::sin(2.0f * phase), 1e-3);
}

TEST(PointOrbit, CachedBoundsUntilTheDesignChanges) {
  LightingSettings l = orbit_on();
  LightOrbitState s;
  ObjectList list = list_of({object(1, {square(0, 0, 100)})});
  // The cache is empty here, so it is filled even though the flag says the design has not changed.
  objects::step_point_orbit(l, s, list, false, 0.0f);
  list.objects[0].subpaths[0] = square(500, 0, 100);
  objects::step_point_orbit(l, s, list, false, 0.0f);
  // The square has moved, but the step was told nothing changed, so it still uses the old box. The
  // same call with the flag set measures again.
  EXPECT_EQ(s.bounds->first, (Vec2{0, 0}));
  objects::step_point_orbit(l, s, list, true, 0.0f);
  EXPECT_EQ(s.bounds->first, (Vec2{500, 0}));
}

// The system inside an app: frame time, change detection and redraws.
TEST(AnimatePointOrbit, RunsAsASystem) {
  using namespace std::chrono_literals;
  engine::App app;
  // Time passes only through advance(), which makes the expected phases exact multiples of 100 ms.
  auto clock = std::make_shared<engine::ManualClock>();
  app.set_clock(clock);
  app.insert_resource(list_of({object(1, {square(0, 0, 10)})}));
  app.insert_resource(LightingSettings{});
  app.insert_resource(LightOrbitState{});
  app.add_systems(engine::Schedule::Update, engine::system("objects::animate_point_orbit", &objects::animate_point_orbit));

  EXPECT_FALSE(app.update().redraw_requested);  // orbit off
  app.world().res_mut<LightingSettings>()->lighting_point_orbit = true;
  clock->advance(100ms);
  EXPECT_TRUE(app.update().redraw_requested);
  const float phase = app.world().res<LightOrbitState>().phase;
  EXPECT_NEAR(phase, 0.6f * 0.1f, 1e-4);

  // A moved object moves the orbit's centre on the next run.
  app.world().res_mut<ObjectList>()->objects[0].subpaths[0] = square(1000, 0, 10);
  clock->advance(100ms);
  app.update();
  EXPECT_EQ(app.world().res<LightOrbitState>().bounds->first, (Vec2{1000, 0}));
  // The centre is now 1005 and the half width 20, so x cannot be below 985 wherever the phase
  // stands.
  EXPECT_GT(app.world().res<LightingSettings>().lighting_position_x, 900.0f);

  // The environment map stops the orbit and drops the cache; the phase stays.
  app.world().res_mut<LightingSettings>()->lighting_env_mode = true;
  clock->advance(100ms);
  EXPECT_FALSE(app.update().redraw_requested);
  EXPECT_FALSE(app.world().res<LightOrbitState>().bounds.has_value());
  app.world().res_mut<LightingSettings>()->lighting_env_mode = false;
  clock->advance(100ms);
  EXPECT_TRUE(app.update().redraw_requested);
  EXPECT_TRUE(app.world().res<LightOrbitState>().bounds.has_value());
  // The clock advanced four times, but the light was stopped during one of them, so the phase
  // counts 0.3 s and reaches 0.18 rather than 0.24.
  EXPECT_NEAR(app.world().res<LightOrbitState>().phase, 0.6f * 0.3f, 1e-4);
}

}  // namespace
