// Lines drawn through the line buffer, rendered for real into a small
// window and read back: flat lines of several widths and colours at their
// places, the deeper layer over the shallower, and thread ribbons whose
// brightness varies along the thread with the texture and is even without.
//
// Needs a display (tests/scripts/canvas_window.sh); skips without one.

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/shell/lines/lines.h"
#include "engine/app.h"
#include "engine/components.h"
#include "engine/platform.h"
#include "engine/render.h"
#include "engine/render_camera.h"
#include "engine/render_gl.h"
#include "support/screenshot.h"

namespace {

constexpr int kW = 200;
constexpr int kH = 160;
using engine::Color;
using screen_test::Rgb;
using screen_test::show;

::testing::AssertionResult near(const Rgb& got, const Rgb& want, int tol = 2) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(got[std::size_t(i)] - want[std::size_t(i)]) > tol)
      return ::testing::AssertionFailure() << "pixel " << show(got) << ", expected " << show(want);
  return ::testing::AssertionSuccess();
}

struct Window {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  Window() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window = SDL_CreateWindow("lines test", 0, 0, kW, kH, SDL_WINDOW_OPENGL);
    if (window) context = SDL_GL_CreateContext(window);
  }
  ~Window() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

class LinesGl : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!engine::platform::has_display()) GTEST_SKIP() << "no display";
    win = std::make_unique<Window>();
    ASSERT_TRUE(win->context) << SDL_GetError();
    ASSERT_EQ(SDL_GL_MakeCurrent(win->window, win->context), 0);
    renderer = std::make_unique<engine::GlRenderer>();
    ASSERT_TRUE(renderer->init());
    engine::init_render_resources(app.world());
    app.world().res_mut<engine::ClearColor>()->color = Color::srgb_u8(0, 0, 0);
    app.world().spawn(engine::Camera2d{}, engine::Transform{}, engine::OrthographicProjection{});
    app.add_plugin<lines::LinesPlugin>();
    app.add_systems(engine::Schedule::Update, engine::system("test::draw", [this](engine::Ctx& ctx) {
                      if (draw) draw(*ctx.res_mut<lines::Lines2d>());
                    }));
  }
  void TearDown() override {
    renderer.reset();
    win.reset();
  }

  // One frame of the app, drawn and read back (rows from the top).
  std::vector<std::uint8_t> frame(std::function<void(lines::Lines2d&)> f) {
    draw = std::move(f);
    app.update();
    renderer->draw_canvas(app.world(), kW, kH, kW, kH);
    std::vector<std::uint8_t> px(std::size_t(kW) * kH * 4);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  }
  // Window pixel of canvas point (x, y) with the camera at rest.
  static Rgb at(const std::vector<std::uint8_t>& px, float x, float y) {
    const int col = int(std::floor(x + kW / 2.0f)), row = int(std::floor(kH / 2.0f - y));
    const std::size_t i = (std::size_t(kH - 1 - row) * kW + std::size_t(col)) * 4;
    return {px[i], px[i + 1], px[i + 2]};
  }

  engine::App app;
  std::unique_ptr<Window> win;
  std::unique_ptr<engine::GlRenderer> renderer;
  std::function<void(lines::Lines2d&)> draw;
};

TEST_F(LinesGl, FlatLinesOfSeveralWidthsAndColours) {
  const auto px = frame([](lines::Lines2d& l) {
    l.add_segment({-90, 40}, {90, 40}, 0.1f, 2.0f, Color::srgb_u8(255, 0, 0));
    l.add_segment({-90, 0}, {90, 0}, 0.3f, 10.0f, Color::srgb_u8(0, 0, 255));
    l.add_segment({-90, -40}, {90, -40}, 2.0f, 20.0f, Color::srgb_u8(0, 200, 0));
    // A vertical line under the blue one (shallower layer) and over it (deeper).
    l.add_segment({-50, -70}, {-50, 70}, 0.0f, 4.0f, Color::srgb_u8(255, 255, 0));
    l.add_segment({50, -70}, {50, 70}, 3.0f, 4.0f, Color::srgb_u8(255, 255, 255));
  });
  // Each line covers its width and no more.
  EXPECT_TRUE(near(at(px, 20, 40.5f), {255, 0, 0}));
  EXPECT_TRUE(near(at(px, 20, 42.5f), {0, 0, 0}));
  EXPECT_TRUE(near(at(px, 20, 4.5f), {0, 0, 255}));
  EXPECT_TRUE(near(at(px, 20, 5.5f), {0, 0, 0}));
  EXPECT_TRUE(near(at(px, 20, -31.5f), {0, 200, 0}));
  EXPECT_TRUE(near(at(px, 20, -29.5f), {0, 0, 0}));
  // Depth: the yellow layer (0.0) lies under the blue (0.3), the white
  // (3.0) over it.
  EXPECT_TRUE(near(at(px, -50.5f, 0.5f), {0, 0, 255}));
  EXPECT_TRUE(near(at(px, -50.5f, 20.5f), {255, 255, 0}));
  EXPECT_TRUE(near(at(px, 50.5f, 0.5f), {255, 255, 255}));
}

TEST_F(LinesGl, RibbonsCarryTheThreadTexture) {
  std::array<Color, 5> grey;
  grey.fill(Color::linear_rgba(0.5f, 0.5f, 0.5f));
  auto ribbon = [&](bool textured) {
    return [=](lines::Lines2d& l) {
      l.use_thread_texture = textured;
      l.begin_ribbon_layer(lines::layer_key(0.3f));
      // A 24-pixel-wide thread along x; v runs two texture lengths.
      l.add_ribbon_segment({-90, 0}, {90, 0}, 0.3f, 24, 24, grey, grey, 0.0f, 2.0f);
    };
  };
  app.update();  // start-up: the thread texture resource arrives
  auto samples = [&](const std::vector<std::uint8_t>& px) {
    std::vector<int> v;
    for (int x = -80; x <= 80; ++x) v.push_back(at(px, float(x) + 0.5f, 0.5f)[0]);
    return v;
  };
  const auto plain = samples(frame(ribbon(false)));
  EXPECT_EQ(*std::min_element(plain.begin(), plain.end()), *std::max_element(plain.begin(), plain.end()))
      << "without the texture the centre line is even";
  EXPECT_NEAR(plain[0], 188, 2);  // linear 0.5 shown as sRGB

  const auto textured = samples(frame(ribbon(true)));
  const int lo = *std::min_element(textured.begin(), textured.end());
  const int hi = *std::max_element(textured.begin(), textured.end());
  EXPECT_GE(hi - lo, 12) << "the ridges show along the thread";
  // Grey 176..255 over 255, times the gain (about 1.16), times 0.5 linear.
  EXPECT_GE(lo, 160);
  EXPECT_LE(hi, 205);
  // Across the thread the slanted ridges shift: the left edge lane differs
  // from the centre somewhere along the thread.
  const auto px = frame(ribbon(true));
  int differ = 0;
  for (int x = -80; x <= 80; ++x) differ += at(px, float(x) + 0.5f, 10.5f)[0] != at(px, float(x) + 0.5f, 0.5f)[0];
  EXPECT_GT(differ, 20);
}

}  // namespace
