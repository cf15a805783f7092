// The shaded thread painter on large designs: painting N stitches into a
// ribbon layer in each lighting mode, building the layer's mesh, and one
// whole frame drawn by the OpenGL renderer (Mesa's software rasteriser under
// the virtual display: run with LIBGL_ALWAYS_SOFTWARE=1 inside Xvfb), both
// for a retained layer and for one repainted that frame. Painting and the
// mesh build grow linearly with N; the ratio of the retained frame to the
// repainted one is what the preview's layer fingerprints save.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/shell/hdri/hdri.h"
#include "app/shell/lines/lines.h"
#include "app/drawing/preview/thread_painter.h"
#include "engine/app.h"
#include "engine/components.h"
#include "engine/platform.h"
#include "engine/platform_hdr.h"
#include "engine/render.h"
#include "engine/render_camera.h"
#include "engine/render_gl.h"
#include "model/objects/resources.h"

namespace {

constexpr float kPx = 3.7795f;
constexpr std::int32_t kKey = 100;  // layer of depth 0.0001

// Satin-like zigzag stitches, 4 mm wide, in rows 5 mm apart (canvas units).
std::vector<engine::Vec2> zigzag(std::size_t n) {
  std::vector<engine::Vec2> pts;
  pts.reserve(n + 1);
  for (std::size_t i = 0; i <= n; ++i) {
    const float along = float(i % 400) * 0.4f - 80.0f, row = float(i / 400) * 5.0f - 80.0f;
    pts.push_back({along * kPx, (row + (i % 2 ? 4.0f : 0.0f)) * kPx});
  }
  return pts;
}

hdri::EnvironmentLighting sky() {
  engine::HdrImage img;
  img.width = 64;
  img.height = 32;
  img.rgb.resize(64 * 32 * 3);
  for (std::size_t p = 0; p < 64 * 32; ++p) {
    const float up = p < 64 * 16 ? 1.0f : 0.2f;
    img.rgb[p * 3] = 0.8f * up;
    img.rgb[p * 3 + 1] = 0.9f * up;
    img.rgb[p * 3 + 2] = 1.2f * up;
  }
  hdri::EnvironmentLighting env;
  env.map = hdri::build_environment_map(img);
  return env;
}

objects::LightingSettings lighting(int mode) {
  objects::LightingSettings l;
  l.lighting_enabled = mode != 0;
  l.lighting_env_mode = mode == 2;
  return l;
}

void paint_all(lines::Lines2d& buf, const std::vector<engine::Vec2>& pts, const objects::LightingSettings& l,
               const hdri::EnvironmentLighting& env) {
  buf.begin_ribbon_layer(kKey);
  const engine::Color c = engine::Color::srgb_u8(180, 60, 60);
  const engine::Color shade = engine::Color::srgba(180 / 255.0f * 0.62f, 60 / 255.0f * 0.62f, 60 / 255.0f * 0.62f);
  for (std::size_t i = 1; i < pts.size(); ++i)
    preview::paint_thread_stitches(buf, pts[i - 1], pts[i], shade, c, 0.4f * kPx, 0.0001f, l, env);
}

// Args: stitch count, lighting mode (0 flat, 1 point light, 2 environment).
void BM_PaintThread(benchmark::State& state) {
  const auto pts = zigzag(std::size_t(state.range(0)));
  const auto l = lighting(int(state.range(1)));
  const auto env = sky();
  lines::Lines2d buf;
  for (auto _ : state) {
    paint_all(buf, pts, l, env);
    benchmark::DoNotOptimize(buf.ribbons[kKey].data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PaintThread)->ArgsProduct({{100000}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintThread)
    ->ArgsProduct({benchmark::CreateRange(1000, 100000, 10), {2}})
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_RibbonMesh(benchmark::State& state) {
  const auto pts = zigzag(std::size_t(state.range(0)));
  lines::Lines2d buf;
  paint_all(buf, pts, lighting(1), hdri::EnvironmentLighting{});
  const auto& layer = buf.ribbons[kKey];
  for (auto _ : state) {
    auto mesh = lines::ribbon_geometry(layer, 1.0f);
    benchmark::DoNotOptimize(mesh.positions.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RibbonMesh)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// One frame through the app and the renderer into a 1280 x 720 window.
struct GlFrame {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::unique_ptr<engine::GlRenderer> renderer;
  engine::App app;
  bool ok = false;
  GlFrame() {
    if (!engine::platform::has_display() || SDL_Init(SDL_INIT_VIDEO) != 0) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window = SDL_CreateWindow("thread bench", 0, 0, 1280, 720, SDL_WINDOW_OPENGL);
    if (window) context = SDL_GL_CreateContext(window);
    if (!context || SDL_GL_MakeCurrent(window, context) != 0) return;
    renderer = std::make_unique<engine::GlRenderer>();
    if (!renderer->init()) return;
    engine::init_render_resources(app.world());
    app.world().spawn(engine::Camera2d{}, engine::Transform{}, engine::OrthographicProjection{});
    app.add_plugin<lines::LinesPlugin>();
    ok = true;
  }
  ~GlFrame() {
    renderer.reset();
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
  void draw() {
    app.update();
    renderer->draw_canvas(app.world(), 1280, 720, 1280, 720);
    glFinish();
  }
};

// Arg: 1 repaints the layer every frame (paint, mesh, upload, draw); 0 draws
// the retained layer only.
void BM_SoftwareFrame(benchmark::State& state) {
  GlFrame gl;
  if (!gl.ok) {
    state.SkipWithError("no display with OpenGL 3.3");
    return;
  }
  const auto pts = zigzag(100000);
  const auto l = lighting(1);
  const hdri::EnvironmentLighting env;
  const bool repaint = state.range(0) != 0;
  paint_all(*gl.app.world().res_mut<lines::Lines2d>(), pts, l, env);
  gl.draw();
  for (auto _ : state) {
    if (repaint) paint_all(*gl.app.world().res_mut<lines::Lines2d>(), pts, l, env);
    gl.draw();
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_SoftwareFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
