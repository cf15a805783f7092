/*
 * Checks how the window drives the touch layout: the scale override derived from the user's
 * preference, and the side panel and hint that follow the window's orientation. The rules are
 * first called directly with plain values. For orientation, a TouchLayout and an OrientationWatch
 * carry state from one step to the next, so the order of steps within a test matters. The last
 * test runs the assembled application and looks for the override on its primary window.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "app/shell/ui_mode/touch_layout.h"

namespace {

using ui_mode::follow_orientation_step;
using ui_mode::Orientation;
using ui_mode::OrientationWatch;
using ui_mode::scale_override_change;
using ui_mode::TouchLayout;

TEST(UiScale, OverrideFollowsPreference) {
  struct Case {
    const char* what;
    std::optional<float> current;
    float platform;
    float ui_scale;
    // Tells "leave the override alone" (false) from "write it" (true). With true, an empty value
    // means the override is removed.
    bool changes;
    std::optional<float> value;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The override is platform scale x preference, 1.5 x 1.3 = 1.95, and differences below 0.001 are
  // ignored: 2.0 x 1.0004 is 0.0008 away from 2.0 and counts as 1.0, while 1.002 on 1.0 is 0.002
  // away and is set.
  const Case cases[] = {
      {"1.0 on 1.5 leaves none", std::nullopt, 1.5f, 1.0f, false, std::nullopt},
      {"1.3 on 1.5 sets 1.95", std::nullopt, 1.5f, 1.3f, true, 1.95f},
      {"already set stays", 1.95f, 1.5f, 1.3f, false, std::nullopt},
      {"close enough stays", 1.9505f, 1.5f, 1.3f, false, std::nullopt},
      {"new scale replaces", 1.95f, 1.5f, 2.0f, true, 3.0f},
      {"back to 1.0 removes", 1.95f, 1.5f, 1.0f, true, std::nullopt},
      {"within 0.001 / b counts as 1", std::nullopt, 2.0f, 1.0004f, false, std::nullopt},
      {"just beyond sets", std::nullopt, 1.0f, 1.002f, true, 1.002f},
      {"zero counts as 1", 1.95f, 1.5f, 0.0f, true, std::nullopt},
      {"negative counts as 1", std::nullopt, 1.5f, -2.0f, false, std::nullopt},
      {"infinity counts as 1", std::nullopt, 1.5f, inf, false, std::nullopt},
      {"NaN counts as 1", 3.0f, 1.5f, nan, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto change = scale_override_change(c.current, c.platform, c.ui_scale);
    ASSERT_EQ(change.has_value(), c.changes);
    // With no change there is no inner value to look at.
    if (!change) continue;
    ASSERT_EQ(change->value.has_value(), c.value.has_value());
    if (c.value) {
      EXPECT_NEAR(*change->value, *c.value, 1e-5);
    }
  }
}

TEST(Orientation, PanelAndHintFollowTheWindow) {
  TouchLayout layout;
  OrientationWatch watch;
  const engine::Vec2 portrait{600, 900}, landscape{900, 600};

  // Starting portrait: panel tucked away, hint up.
  follow_orientation_step(layout, watch, true, portrait);
  EXPECT_FALSE(layout.panel_visible);
  EXPECT_TRUE(watch.hint_visible);
  // The user's Panel toggle stands until the orientation changes.
  layout.panel_visible = true;
  // The same orientation as in the last step, so the rule does not fire and the user's choice
  // survives.
  follow_orientation_step(layout, watch, true, portrait);
  EXPECT_TRUE(layout.panel_visible);
  // Landscape shows the panel and removes the hint.
  follow_orientation_step(layout, watch, true, landscape);
  EXPECT_TRUE(layout.panel_visible);
  EXPECT_FALSE(watch.hint_visible);
  // Portrait again: panel hidden, the hint does not come back.
  follow_orientation_step(layout, watch, true, portrait);
  EXPECT_FALSE(layout.panel_visible);
  // hint_shown_once stays set after the first showing and keeps the hint from returning.
  EXPECT_FALSE(watch.hint_visible);
  EXPECT_TRUE(watch.hint_shown_once);
}

TEST(Orientation, LeavingTouchForgetsOrientation) {
  TouchLayout layout;
  OrientationWatch watch;
  follow_orientation_step(layout, watch, true, engine::Vec2{800, 800});  // square counts as landscape
  EXPECT_EQ(watch.last_orientation, Orientation::Landscape);
  EXPECT_TRUE(layout.panel_visible);
  layout.panel_visible = false;  // the Panel toggle
  // Leaving touch resets only the remembered orientation; the panel stays as the user left it.
  // With Unknown stored, the next touch step counts as a change even at the same window size.
  follow_orientation_step(layout, watch, false, engine::Vec2{800, 800});
  EXPECT_EQ(watch.last_orientation, Orientation::Unknown);
  EXPECT_FALSE(layout.panel_visible);
  // Back in touch with the window unchanged: the rule is applied again.
  follow_orientation_step(layout, watch, true, engine::Vec2{800, 800});
  EXPECT_TRUE(layout.panel_visible);
}

TEST(Orientation, NoUsableWindowKeepsState) {
  TouchLayout layout;
  OrientationWatch watch;
  // No window size at all, then a width of 0. Neither has an orientation, so both objects must
  // still equal fresh ones.
  for (const std::optional<engine::Vec2>& size :
       {std::optional<engine::Vec2>{}, std::optional<engine::Vec2>{engine::Vec2{0, 500}}}) {
    follow_orientation_step(layout, watch, true, size);
    EXPECT_EQ(watch, OrientationWatch{});
    EXPECT_EQ(layout, TouchLayout{});
  }
}

}  // namespace

// The assembled application applies the preference to the primary window.
#include "engine/app.h"
#include "engine/platform_headless.h"
#include "engine/window.h"
#include "app/lib/lib.h"
#include "model/preferences/editor_settings.h"

namespace {

TEST(UiScale, AssembledAppSetsAndRemovesTheOverride) {
  engine::App app;
  lib::assemble(app, lib::Mode::Headless);
  // Queries the window anew at each use, so no reference is kept across update().
  auto window = [&]() -> engine::Window& {
    auto q = app.world().query<engine::Window>().with<engine::PrimaryWindow>();
    return std::get<1>(*q.single());
  };
  // Both factors must be in place before update() for the override to become 1.5 x 1.3 = 1.95.
  window().platform_scale = 1.5f;
  app.world().res_mut<preferences::EditorSettings>()->ui_scale = 1.3f;
  app.update();
  ASSERT_TRUE(window().scale_override.has_value());
  EXPECT_NEAR(*window().scale_override, 1.95f, 1e-5);
  EXPECT_TRUE(app.world().contains_resource<ui_mode::TouchLayout>());
  app.world().res_mut<preferences::EditorSettings>()->ui_scale = 1.0f;
  app.update();
  // A preference of 1.0 clears the override instead of storing 1.5, which leaves the platform
  // scale in charge.
  EXPECT_FALSE(window().scale_override.has_value());
}

}  // namespace
