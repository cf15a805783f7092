// The light marker and orbit path, and the line width the overlays read.

#include <gtest/gtest.h>

#include <cmath>

#include "app/document/canvas/canvas.h"
#include "app/shell/lines/lines.h"
#include "app/drawing/preview/preview.h"
#include "engine/app.h"
#include "engine/components.h"
#include "engine/render_camera.h"
#include "model/objects/resources.h"

namespace {

// Counts the segments queued at one depth. The lookup goes through layer_key, as the buffer is
// keyed by integer layer and not by the float depth, and a layer that was never created counts as
// 0, the same as an empty one.
std::size_t at_depth(const lines::Lines2d& l, float z) {
  auto it = l.segments.find(lines::layer_key(z));
  return it == l.segments.end() ? 0 : it->second.size();
}

// Depth 2.4 holds the orbit path and 2.5 the marker, so each can be counted by itself. The
// marker's 28 segments are 20 for the ring and 8 for the rays. Both need lighting on and
// environment mode off, whatever their own switches say.
TEST(LightMarker, PathAndMarkerOnlyForThePointLight) {
  objects::LightOrbitState orbit;
  orbit.bounds = std::make_pair(objects::Vec2{0, 0}, objects::Vec2{10, 100});
  struct Case {
    const char* what;
    bool enabled, env, path, marker;
    std::size_t want_path, want_marker;
  } cases[] = {
      {"path and marker", true, false, true, true, 256, 28},
      {"marker only", true, false, false, true, 0, 28},
      {"environment lighting: nothing", true, true, true, true, 0, 0},
      {"lighting off: nothing", false, false, true, true, 0, 0},
  };
  for (const auto& c : cases) {
    objects::LightingSettings light;
    light.lighting_enabled = c.enabled;
    light.lighting_env_mode = c.env;
    light.lighting_point_orbit_show_path = c.path;
    light.lighting_light_show_marker = c.marker;
    // A new buffer for each case, so that segments of an earlier case cannot add to the counts.
    lines::Lines2d l;
    preview::add_light_marker(l, light, orbit, 2.0f);
    EXPECT_EQ(at_depth(l, 2.4f), c.want_path) << c.what;
    EXPECT_EQ(at_depth(l, 2.5f), c.want_marker) << c.what;
  }
}

// Both switches are on, so both layers hold segments before they are indexed below.
TEST(LightMarker, OrbitRadiusHasAMinimumAndMarksFollowThePixelSize) {
  objects::LightOrbitState orbit;
  orbit.bounds = std::make_pair(objects::Vec2{0, 0}, objects::Vec2{10, 100});
  objects::LightingSettings light;
  light.lighting_point_orbit_show_path = true;
  light.lighting_light_show_marker = true;
  light.lighting_point_orbit_phase = 0.0f;
  light.lighting_point_orbit_freq_x = 1.0f;
  lines::Lines2d l;
  preview::add_light_marker(l, light, orbit, 2.0f);
  // A 10 mm wide design: the horizontal radius is 20 mm, not 5.75 mm.
  float max_x = -1e9f;
  // The design spans x from 0 to 10 mm, so the orbit centre is at 5 mm and the rightmost point at
  // 25 mm, about 94.49 canvas units.
  for (const auto& s : l.segments[lines::layer_key(2.4f)]) max_x = std::max(max_x, s.end.x);
  EXPECT_NEAR(max_x, (5.0f + 20.0f) * 3.7795f, 0.05f);
  EXPECT_FLOAT_EQ(l.segments[lines::layer_key(2.4f)][0].width, 1.5f);  // max(0.75 x 2, 0.5)
  const auto& ring = l.segments[lines::layer_key(2.5f)];
  const float qx = light.lighting_position_x * 3.7795f;
  // Marker sizes are in pixels and are multiplied by the pixel size: at 2 the ring's first point
  // lies 9 canvas units right of the light.
  EXPECT_NEAR(ring[0].start.x, qx + 4.5f * 2.0f, 1e-3);  // the ring at 4.5 px
  // Indices 0 to 19 are the ring, so 20 is the first ray.
  EXPECT_NEAR(ring[20].start.x, qx + 6.0f * 2.0f, 1e-3);  // the first ray from 6 px
  EXPECT_NEAR(ring[20].end.x, qx + 9.0f * 2.0f, 1e-3);    // to 9 px
  EXPECT_FLOAT_EQ(ring[0].width, 3.0f);
  // A pixel size of 0 counts as 1.
  lines::Lines2d m;
  preview::add_light_marker(m, light, orbit, 0.0f);
  // 1.5 px x 1, where the pixel size of 2 above gave 3.
  EXPECT_FLOAT_EQ(m.segments[lines::layer_key(2.5f)][0].width, 1.5f);
}

TEST(LineWidth, CameraScaleOfTheSingleCameraElseOne) {
  engine::App app;
  app.insert_resource(lines::Lines2d{});
  app.add_systems(engine::Schedule::Update,
                  engine::system("preview::update_stitch_line_width", &preview::update_stitch_line_width));
  app.update();
  EXPECT_EQ(app.world().res<lines::Lines2d>().camera_scale, 1.0f) << "no camera";
  EXPECT_EQ(app.world().res<lines::Lines2d>().width_scale, 1.0f);
  const auto cam = app.world().spawn(engine::Camera2d{}, engine::Transform{}, engine::OrthographicProjection{0.25f},
                                     canvas::MainCamera{});
  app.update();
  EXPECT_EQ(app.world().res<lines::Lines2d>().camera_scale, 0.25f);
  // With two matching cameras the scale returns to 1 and does not keep the 0.25 of the frame
  // before.
  app.world().spawn(engine::Camera2d{}, engine::Transform{}, engine::OrthographicProjection{0.5f}, canvas::MainCamera{});
  app.update();
  EXPECT_EQ(app.world().res<lines::Lines2d>().camera_scale, 1.0f) << "two cameras";
  (void)cam;
}

}  // namespace
