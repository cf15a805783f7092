/*
 * Checks colour conversions and 2D camera maths against known values. Colours start as HSL, sRGB
 * or linear components and are compared mostly as 8-bit sRGB, where a round trip has to land on
 * the same bytes. Camera tests build a view from translation, scale and viewport size and convert
 * points in both directions; an unusable view gives no result instead of a point. The projection
 * test feeds converted viewport corners into the matrix, so it also ties the two calculations
 * together.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render_camera.h"
#include "engine/render_color.h"

using engine::Color;

TEST(Color, CanvasHslGivesItsSrgbBytes) {
  // Worked by hand: chroma is (1 - |2 * 0.93 - 1|) * 0.41 = 0.0574, so the channels lie between
  // 0.9013 and 0.9587. Hue 40 is two thirds of the way from red to yellow, which puts green at
  // 0.9396.
  const Color c = Color::hsla(40.0f, 0.41f, 0.93f, 1.0f);
  const auto s = c.to_srgba();
  EXPECT_NEAR(s.c0, 0.959f, 0.001f);
  EXPECT_NEAR(s.c1, 0.940f, 0.001f);
  EXPECT_NEAR(s.c2, 0.901f, 0.001f);
  EXPECT_EQ(c.to_srgba_u8(), (std::array<std::uint8_t, 4>{244, 240, 230, 255}));
}

TEST(Color, HslHueSectorsAndRoundTrips) {
  struct Case {
    float h, s, l;
    std::array<std::uint8_t, 4> rgb;
  };
  // Steps of 60 degrees hit the primary and secondary colours. 360 wraps to red and -120 equals
  // 240, blue. Grey is 0.5 * 255 = 127.5, rounded up to 128.
  const Case cases[] = {
      {0, 1, 0.5f, {255, 0, 0, 255}},     {120, 1, 0.5f, {0, 255, 0, 255}}, {240, 1, 0.5f, {0, 0, 255, 255}},
      {60, 1, 0.5f, {255, 255, 0, 255}},  {180, 1, 0.5f, {0, 255, 255, 255}}, {300, 1, 0.5f, {255, 0, 255, 255}},
      {360, 1, 0.5f, {255, 0, 0, 255}},   {-120, 1, 0.5f, {0, 0, 255, 255}}, {0, 0, 0.5f, {128, 128, 128, 255}},
      {200, 0.5f, 1.0f, {255, 255, 255, 255}}, {200, 0.5f, 0.0f, {0, 0, 0, 255}},
  };
  for (const auto& c : cases) {
    const Color hsl = Color::hsla(c.h, c.s, c.l);
    EXPECT_EQ(hsl.to_srgba_u8(), c.rgb) << c.h << " " << c.s << " " << c.l;
    // Back to HSL and out again gives the same bytes.
    EXPECT_EQ(hsl.to_srgba().to_hsla().to_srgba_u8(), c.rgb) << c.h;
    EXPECT_EQ(hsl.to_linear().to_hsla().to_srgba_u8(), c.rgb) << c.h;
  }
}

TEST(Color, SrgbLinearCurve) {
  // Known points of the curve, both sides of the linear segment.
  EXPECT_FLOAT_EQ(engine::srgb_to_linear(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(engine::srgb_to_linear(1.0f), 1.0f);
  // The join of the two parts: 0.04045 / 12.92 = 0.0031308.
  EXPECT_NEAR(engine::srgb_to_linear(0.04045f), 0.0031308f, 1e-6f);
  EXPECT_NEAR(engine::srgb_to_linear(0.5f), 0.214041f, 1e-5f);
  for (int i = 0; i <= 255; ++i) {
    const float v = i / 255.0f;
    EXPECT_NEAR(engine::linear_to_srgb(engine::srgb_to_linear(v)), v, 1e-5f) << i;
    EXPECT_EQ(Color::srgb_u8(std::uint8_t(i), 0, 0).to_linear().to_srgba_u8()[0], i);
  }
}

TEST(Color, EightBitOutputClampsAndRounds) {
  // NaN comes out as 0, and alpha 0.5 is 127.5, rounded to 128.
  EXPECT_EQ(Color::srgba(1.5f, -0.2f, NAN, 0.5f).to_srgba_u8(), (std::array<std::uint8_t, 4>{255, 0, 0, 128}));
  EXPECT_EQ(Color::linear_rgba(0.2f, 0, 1).to_srgba_u8(), (std::array<std::uint8_t, 4>{124, 0, 255, 255}));
}

TEST(ClearColor, EqualOnlyWithSameKindAndComponents) {
  const engine::ClearColor hsl{Color::hsla(40, 0.41f, 0.93f)};
  // Equality looks at the stored form, not at the visible colour, so the same colour held as sRGB
  // counts as different.
  const engine::ClearColor same_bytes_other_kind{hsl.color.to_srgba()};
  EXPECT_EQ(hsl, (engine::ClearColor{Color::hsla(40, 0.41f, 0.93f)}));
  EXPECT_NE(hsl, same_bytes_other_kind);
  EXPECT_NE(hsl, (engine::ClearColor{Color::hsla(40, 0.41f, 0.93f, 0.5f)}));
}

TEST(Camera, ViewportAndWorldConversions) {
  using engine::Vec2;
  struct Case {
    engine::CameraView view;
    Vec2 viewport, world;
  };
  // For the view at (100, 50) with scale 0.5, x is 100 + (500 - 400) * 0.5 = 150 and y is 50 -
  // (200 - 300) * 0.5 = 100.
  const Case cases[] = {
      // Centre of the window is the camera's translation.
      {{{0, 0}, 1, {1280, 720}}, {640, 360}, {0, 0}},
      {{{10, -20}, 1, {1280, 720}}, {640, 360}, {10, -20}},
      // y runs down on screen and up in the world.
      {{{0, 0}, 1, {1280, 720}}, {0, 0}, {-640, 360}},
      {{{0, 0}, 1, {1280, 720}}, {1280, 720}, {640, -360}},
      // The scale is world units per logical pixel.
      {{{100, 50}, 0.5f, {800, 600}}, {500, 200}, {150, 100}},
      {{{0, 0}, 20, {100, 100}}, {60, 50}, {200, 0}},
  };
  for (const auto& c : cases) {
    auto w = engine::viewport_to_world(c.view, c.viewport);
    ASSERT_TRUE(w);
    EXPECT_NEAR(w->x, c.world.x, 1e-3f);
    EXPECT_NEAR(w->y, c.world.y, 1e-3f);
    auto v = engine::world_to_viewport(c.view, c.world);
    ASSERT_TRUE(v);
    EXPECT_NEAR(v->x, c.viewport.x, 1e-3f);
    EXPECT_NEAR(v->y, c.viewport.y, 1e-3f);
  }
}

TEST(Camera, ConversionsFailWithoutAViewportOrScale) {
  // NaN needs its own case because it compares false with everything, so a plain "scale <= 0" test
  // would let it through.
  const engine::CameraView bad[] = {
      {{0, 0}, 1, {0, 720}}, {{0, 0}, 1, {1280, 0}}, {{0, 0}, 0, {1280, 720}}, {{0, 0}, -1, {1280, 720}},
      {{0, 0}, NAN, {1280, 720}}};
  for (const auto& v : bad) {
    EXPECT_FALSE(engine::viewport_to_world(v, {1, 1}));
    EXPECT_FALSE(engine::world_to_viewport(v, {1, 1}));
  }
}

TEST(Camera, ProjectionMapsTheVisibleWorldOntoClipSpace) {
  // Shows 800 x 400 world units: x from -300 to 500, y from 250 down to -150.
  const engine::CameraView v{{100, 50}, 2, {400, 200}};
  const auto m = engine::view_projection(v);
  // Elements 12 and 13 hold the translation, as in a column-major matrix; only scale and
  // translation are applied here.
  auto clip = [&](float x, float y) { return std::pair{m[0] * x + m[12], m[5] * y + m[13]}; };
  // The world corners seen at the viewport corners land on the clip corners.
  const auto tl = engine::viewport_to_world(v, {0, 0});
  const auto br = engine::viewport_to_world(v, {400, 200});
  EXPECT_NEAR(clip(tl->x, tl->y).first, -1, 1e-5f);
  EXPECT_NEAR(clip(tl->x, tl->y).second, 1, 1e-5f);
  EXPECT_NEAR(clip(br->x, br->y).first, 1, 1e-5f);
  EXPECT_NEAR(clip(br->x, br->y).second, -1, 1e-5f);
  // Depth -10..10 spans the clip depth range.
  EXPECT_NEAR(m[10] * 10 + m[14], -1, 1e-5f);
  // Together the two checks give m[10] = -0.1 and m[14] = 0.
  EXPECT_NEAR(m[10] * -10 + m[14], 1, 1e-5f);
}

TEST(Camera, ScaleIsKeptInItsRange) {
  EXPECT_FLOAT_EQ(engine::clamp_camera_scale(0.0001f), 0.002f);
  EXPECT_FLOAT_EQ(engine::clamp_camera_scale(1.0f), 1.0f);
  EXPECT_FLOAT_EQ(engine::clamp_camera_scale(25.0f), 20.0f);
  EXPECT_FLOAT_EQ(engine::clamp_camera_scale(INFINITY), 20.0f);
  // NaN has to end at the lower bound; std::clamp would pass it on, and the conversions refuse
  // such a scale.
  EXPECT_FLOAT_EQ(engine::clamp_camera_scale(NAN), 0.002f);
}
