// Draws real frames with the OpenGL renderer into a small window and reads
// the pixels back: clear color, flat, vertex-colored and textured meshes,
// blending, depth order, sprites, gizmo lines, custom shader materials,
// mip levels, samplers and the camera's translation and zoom.
//
// Needs a display (tests/scripts/render_gl.sh starts a virtual X server
// with software OpenGL); without one every test skips.

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/platform.h"
#include "engine/render.h"
#include "engine/render_camera.h"
#include "engine/render_color.h"
#include "engine/render_gl.h"
#include "engine/world.h"

using namespace engine;

namespace {

constexpr int kW = 160;
constexpr int kH = 120;

using Rgb = std::array<int, 3>;

std::string show(const Rgb& c) {
  return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

// Within `tol` of `want` on every channel.
::testing::AssertionResult near(const Rgb& got, const Rgb& want, int tol = 2) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(got[i] - want[i]) > tol)
      return ::testing::AssertionFailure() << "pixel " << show(got) << ", expected " << show(want);
  return ::testing::AssertionSuccess();
}

std::uint8_t srgb8(float linear) { return Color::linear_rgba(linear, 0, 0).to_srgba_u8()[0]; }

// One frame read back, addressed in window pixels from the top-left.
struct Frame {
  std::vector<std::uint8_t> rgba;
  Rgb at(int x, int y) const {
    const std::size_t i = (std::size_t(kH - 1 - y) * kW + std::size_t(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

// A window of kW x kH pixels with an OpenGL 3.3 core context, shared by
// all tests of the program.
struct GlWindow {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::string error;

  GlWindow() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      error = SDL_GetError();
      return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window = SDL_CreateWindow("render test", 0, 0, kW, kH, SDL_WINDOW_OPENGL);
    if (!window) {
      error = SDL_GetError();
      return;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) error = SDL_GetError();
  }
  ~GlWindow() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
  static GlWindow& get() {
    static GlWindow w;
    return w;
  }
};

class RenderGl : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::has_display()) GTEST_SKIP() << "no display";
    GlWindow& w = GlWindow::get();
    ASSERT_TRUE(w.context) << "no OpenGL 3.3 context: " << w.error;
    ASSERT_EQ(SDL_GL_MakeCurrent(w.window, w.context), 0);
    renderer = std::make_unique<GlRenderer>();
    ASSERT_TRUE(renderer->init());
    init_render_resources(world);
    world.res_mut<ClearColor>()->color = Color::srgb_u8(0, 0, 0);
    camera = world.spawn(Camera2d{}, Transform{}, OrthographicProjection{});
  }

  // Draws one frame; the camera maps `logical` pixels onto the window.
  Frame draw(float logical_w = kW, float logical_h = kH) {
    renderer->draw_canvas(world, kW, kH, logical_w, logical_h);
    Frame f;
    f.rgba.resize(std::size_t(kW) * kH * 4);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, f.rgba.data());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    return f;
  }

  // World point to window pixel with the camera at rest (scale 1, centred).
  static int px(float x) { return int(std::floor(x + kW / 2.0f)); }
  static int py(float y) { return int(std::floor(kH / 2.0f - y)); }

  Handle<Mesh> rect(float x0, float y0, float x1, float y1, std::vector<std::array<float, 4>> colors = {},
                    std::vector<Vec2> uvs = {}) {
    Mesh m;
    m.positions = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    m.colors = std::move(colors);
    m.uvs = std::move(uvs);
    m.indices = {0, 1, 2, 0, 2, 3};
    return world.res_mut<Assets<Mesh>>()->add(std::move(m));
  }
  Handle<ColorMaterial> material(Color c, AlphaMode mode = AlphaMode::Opaque, Handle<Image> tex = {}) {
    return world.res_mut<Assets<ColorMaterial>>()->add(ColorMaterial{c, std::move(tex), mode});
  }
  Entity mesh_at(Handle<Mesh> m, Handle<ColorMaterial> mat, float z) {
    return world.spawn(Mesh2d{std::move(m)}, MeshMaterial2d{std::move(mat)}, Transform::from_xyz(0, 0, z));
  }
  // A w x h image with one RGBA color per pixel, rows from the top.
  Handle<Image> image(std::uint32_t w, std::uint32_t h, std::vector<std::array<std::uint8_t, 4>> px,
                      TextureFormat format = TextureFormat::Rgba8Srgb, Sampler sampler = nearest()) {
    Image img;
    img.width = w;
    img.height = h;
    img.format = format;
    img.sampler = std::move(sampler);
    img.levels.emplace_back();
    for (const auto& p : px) img.levels[0].insert(img.levels[0].end(), p.begin(), p.end());
    return world.res_mut<Assets<Image>>()->add(std::move(img));
  }
  static Sampler nearest() {
    Sampler s;
    s.label = "nearest";
    s.mag = s.min = s.mip = FilterMode::Nearest;
    return s;
  }

  World world;
  std::unique_ptr<GlRenderer> renderer;
  Entity camera;
};

const std::vector<Vec2> kUnitUvs = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

TEST_F(RenderGl, CanvasClearColorShowsAtItsSrgbValue) {
  world.res_mut<ClearColor>()->color = Color::hsla(40.0f, 0.41f, 0.93f, 1.0f);
  const Frame f = draw();
  for (auto [x, y] : {std::pair{0, 0}, {kW / 2, kH / 2}, {kW - 1, kH - 1}}) EXPECT_TRUE(near(f.at(x, y), {244, 240, 230}));
  // Without a camera the canvas is still cleared.
  world.despawn(camera);
  world.res_mut<ClearColor>()->color = Color::srgb_u8(10, 20, 200);
  EXPECT_TRUE(near(draw().at(5, 5), {10, 20, 200}));
}

TEST_F(RenderGl, MaterialColorTimesVertexColorInLinearLight) {
  struct Case {
    const char* what;
    Color material;
    std::vector<std::array<float, 4>> vertex;
    Rgb want;
  };
  const std::array<float, 4> half_green{1, 0.5f, 1, 1};
  const Case cases[] = {
      {"flat sRGB colour", Color::srgb_u8(200, 30, 40), {}, {200, 30, 40}},
      {"flat linear colour", Color::linear_rgba(0.5f, 0.0f, 1.0f), {}, {srgb8(0.5f), 0, 255}},
      {"vertex colours, white material", Color::linear_rgba(1, 1, 1), {4, half_green}, {255, srgb8(0.5f), 255}},
      {"both multiply", Color::linear_rgba(0.5f, 1, 1), {4, half_green}, {srgb8(0.5f), srgb8(0.5f), 255}},
      // An opaque material ignores its alpha.
      {"opaque ignores alpha", Color::srgb_u8(0, 128, 0, 40), {}, {0, 128, 0}},
  };
  for (const auto& c : cases) {
    const Entity e = mesh_at(rect(-20, -20, 20, 20, c.vertex), material(c.material), 0);
    const Frame f = draw();
    EXPECT_TRUE(near(f.at(px(0), py(0)), c.want)) << c.what;
    EXPECT_TRUE(near(f.at(px(-30), py(0)), {0, 0, 0})) << c.what << ": outside the mesh";
    world.despawn(e);
  }
}

TEST_F(RenderGl, VertexColorsFollowTheirVertices) {
  // Left edge red, right edge blue: the left and right ends keep their own
  // color.
  const std::array<float, 4> red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  mesh_at(rect(-40, -10, 40, 10, {red, blue, blue, red}), material(Color::linear_rgba(1, 1, 1)), 0);
  const Frame f = draw();
  const Rgb left = f.at(px(-39), py(0)), right = f.at(px(39), py(0));
  EXPECT_GT(left[0], 240);
  EXPECT_LT(left[2], 90);
  EXPECT_GT(right[2], 240);
  EXPECT_LT(right[0], 90);
}

TEST_F(RenderGl, LargerDepthIsDrawnOnTopAndTiesKeepSpawnOrder) {
  struct Case {
    float z_first, z_second;
    Rgb want;  // first is red, second is green
  };
  const Case cases[] = {
      {1.0f, 0.5f, {255, 0, 0}},
      {0.5f, 1.0f, {0, 255, 0}},
      {-5.0f, 4.9f, {0, 255, 0}},
      {9.0f, -9.0f, {255, 0, 0}},
      {2.0f, 2.0f, {0, 255, 0}},  // a tie: the later spawn on top
  };
  for (const auto& c : cases) {
    const Entity a = mesh_at(rect(-30, -30, 10, 10), material(Color::srgb_u8(255, 0, 0)), c.z_first);
    const Entity b = mesh_at(rect(-10, -10, 30, 30), material(Color::srgb_u8(0, 255, 0)), c.z_second);
    const Frame f = draw();
    EXPECT_TRUE(near(f.at(px(0), py(0)), c.want)) << c.z_first << " vs " << c.z_second;
    EXPECT_TRUE(near(f.at(px(-25), py(-25)), {255, 0, 0}));
    EXPECT_TRUE(near(f.at(px(25), py(25)), {0, 255, 0}));
    world.despawn(a);
    world.despawn(b);
  }
}

TEST_F(RenderGl, BlendedMaterialsMixInLinearLight) {
  mesh_at(rect(-40, -40, 40, 40), material(Color::srgb_u8(255, 0, 0)), 0);
  mesh_at(rect(-20, -20, 60, 20), material(Color::linear_rgba(0, 0, 1, 0.5f), AlphaMode::Blend), 1);
  const Frame f = draw();
  // Half blue over red, and half blue over the black canvas.
  EXPECT_TRUE(near(f.at(px(0), py(0)), {srgb8(0.5f), 0, srgb8(0.5f)}));
  EXPECT_TRUE(near(f.at(px(50), py(0)), {0, 0, srgb8(0.5f)}));
  EXPECT_TRUE(near(f.at(px(-30), py(30)), {255, 0, 0}));
}

TEST_F(RenderGl, HiddenEntitiesAndMissingAssetsDrawNothing) {
  const Entity hidden = mesh_at(rect(-10, -10, 10, 10), material(Color::srgb_u8(255, 255, 255)), 0);
  world.insert(hidden, Visibility::Hidden);
  // A mesh whose asset was removed, and an empty mesh.
  auto gone = rect(20, -10, 40, 10);
  mesh_at(gone, material(Color::srgb_u8(255, 255, 255)), 0);
  world.res_mut<Assets<Mesh>>()->remove(gone);
  mesh_at(world.res_mut<Assets<Mesh>>()->add(Mesh{}), material(Color::srgb_u8(255, 255, 255)), 0);
  const Frame f = draw();
  EXPECT_TRUE(near(f.at(px(0), py(0)), {0, 0, 0}));
  EXPECT_TRUE(near(f.at(px(30), py(0)), {0, 0, 0}));
  world.insert(hidden, Visibility::Visible);
  EXPECT_TRUE(near(draw().at(px(0), py(0)), {255, 255, 255}));
}

TEST_F(RenderGl, ChangedAssetsAreUploadedAgain) {
  auto m = rect(-10, -10, 10, 10);
  auto mat = material(Color::srgb_u8(255, 0, 0));
  mesh_at(m, mat, 0);
  EXPECT_TRUE(near(draw().at(px(0), py(0)), {255, 0, 0}));
  // Move the mesh and recolor the material, keeping both handles.
  world.res_mut<Assets<Mesh>>()->get_mut(m)->positions = {{30, -10, 0}, {50, -10, 0}, {50, 10, 0}, {30, 10, 0}};
  world.res_mut<Assets<ColorMaterial>>()->get_mut(mat)->color = Color::srgb_u8(0, 0, 255);
  const Frame f = draw();
  EXPECT_TRUE(near(f.at(px(0), py(0)), {0, 0, 0}));
  EXPECT_TRUE(near(f.at(px(40), py(0)), {0, 0, 255}));
}

TEST_F(RenderGl, TexturesMapUvsFromTheTopRowAndDecodeSrgb) {
  // 2 x 2: top row red, green; bottom row blue, grey 128.
  auto tex = image(2, 2, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {128, 128, 128, 255}});
  mesh_at(rect(-40, -40, 40, 40, {}, kUnitUvs), material(Color::linear_rgba(1, 1, 1), AlphaMode::Opaque, tex), 0);
  const Frame f = draw();
  EXPECT_TRUE(near(f.at(px(-20), py(20)), {255, 0, 0}));
  EXPECT_TRUE(near(f.at(px(20), py(20)), {0, 255, 0}));
  EXPECT_TRUE(near(f.at(px(-20), py(-20)), {0, 0, 255}));
  EXPECT_TRUE(near(f.at(px(20), py(-20)), {128, 128, 128}));
}

TEST_F(RenderGl, LinearTexturesAreNotDecodedAndMultiplyTheMaterial) {
  auto tex = image(1, 1, {{128, 255, 255, 255}}, TextureFormat::Rgba8Linear);
  mesh_at(rect(-20, -20, 20, 20, {}, kUnitUvs),
          material(Color::linear_rgba(1, 0.5f, 1), AlphaMode::Opaque, tex), 0);
  EXPECT_TRUE(near(draw().at(px(0), py(0)), {srgb8(128 / 255.0f), srgb8(0.5f), 255}));
}

TEST_F(RenderGl, CallerSuppliedMipLevelsAreSampledWhenMinified) {
  // 4 x 4 red, 2 x 2 green, 1 x 1 blue; drawn 2 pixels wide, level 1 shows.
  Image img;
  img.width = img.height = 4;
  img.sampler = nearest();
  for (auto [side, color] : {std::pair<int, std::array<std::uint8_t, 4>>{4, {255, 0, 0, 255}},
                              {2, {0, 255, 0, 255}},
                              {1, {0, 0, 255, 255}}}) {
    img.levels.emplace_back();
    for (int i = 0; i < side * side; ++i) img.levels.back().insert(img.levels.back().end(), color.begin(), color.end());
  }
  ASSERT_TRUE(img.valid());
  auto tex = world.res_mut<Assets<Image>>()->add(std::move(img));
  mesh_at(rect(0, 0, 2, 2, {}, kUnitUvs), material(Color::linear_rgba(1, 1, 1), AlphaMode::Opaque, tex), 0);
  mesh_at(rect(-40, -40, -8, -8, {}, kUnitUvs), material(Color::linear_rgba(1, 1, 1), AlphaMode::Opaque, tex), 0);
  const Frame f = draw();
  EXPECT_TRUE(near(f.at(px(1), py(1)), {0, 255, 0}));
  // Magnified, level 0 shows.
  EXPECT_TRUE(near(f.at(px(-20), py(-20)), {255, 0, 0}));
}

TEST_F(RenderGl, SamplerAddressModesPerAxis) {
  struct Case {
    AddressMode u;
    Rgb third_quarter;  // u in 1.0 .. 1.5
  };
  const Case cases[] = {{AddressMode::Repeat, {255, 0, 0}}, {AddressMode::ClampToEdge, {0, 0, 255}}};
  for (const auto& c : cases) {
    Sampler s = nearest();
    s.label = "address test";
    s.address_u = c.u;
    s.address_v = AddressMode::Repeat;
    auto tex = image(2, 1, {{255, 0, 0, 255}, {0, 0, 255, 255}}, TextureFormat::Rgba8Srgb, s);
    // u runs 0..2 across 80 pixels.
    const Entity e = mesh_at(rect(-40, -10, 40, 10, {}, {{0, 1}, {2, 1}, {2, 0}, {0, 0}}),
                             material(Color::linear_rgba(1, 1, 1), AlphaMode::Opaque, tex), 0);
    const Frame f = draw();
    EXPECT_TRUE(near(f.at(px(-30), py(0)), {255, 0, 0}));
    EXPECT_TRUE(near(f.at(px(-10), py(0)), {0, 0, 255}));
    EXPECT_TRUE(near(f.at(px(10), py(0)), c.third_quarter)) << int(c.u);
    EXPECT_TRUE(near(f.at(px(30), py(0)), {0, 0, 255}));
    world.despawn(e);
  }
}

TEST_F(RenderGl, SpritesTakeTheirSizeTintAndTransform) {
  // Plain sprite 20 x 10, tinted green; rotated a quarter turn it stands
  // 10 x 20.
  const Entity plain = world.spawn(Sprite{{}, Color::srgb_u8(0, 255, 0), Vec2{20, 10}}, Transform::from_xyz(-40, 0, 0));
  Transform turned = Transform::from_xyz(40, 0, 0);
  turned.rotation = float(M_PI / 2);
  world.spawn(Sprite{{}, Color::srgb_u8(0, 0, 255), Vec2{20, 10}}, turned);
  // An image sprite takes the image's pixel size (8 x 4), doubled by scale.
  auto tex = image(8, 4, std::vector<std::array<std::uint8_t, 4>>(32, {255, 255, 0, 255}));
  Transform scaled = Transform::from_xyz(0, 40, 0);
  scaled.scale = Vec3{2, 2, 1};
  world.spawn(Sprite{tex, Color::linear_rgba(1, 1, 1), std::nullopt}, scaled);

  const Frame f = draw();
  EXPECT_TRUE(near(f.at(px(-40 - 8), py(0)), {0, 255, 0}));
  EXPECT_TRUE(near(f.at(px(-40), py(-4)), {0, 255, 0}));
  EXPECT_TRUE(near(f.at(px(-40), py(7)), {0, 0, 0}));
  EXPECT_TRUE(near(f.at(px(40), py(8)), {0, 0, 255}));
  EXPECT_TRUE(near(f.at(px(40 + 8), py(0)), {0, 0, 0}));
  EXPECT_TRUE(near(f.at(px(0 + 7), py(40 + 3)), {255, 255, 0}));
  EXPECT_TRUE(near(f.at(px(0 + 9), py(40)), {0, 0, 0}));
  EXPECT_TRUE(near(f.at(px(0), py(40 + 5)), {0, 0, 0}));

  // A translucent tint blends; a hidden sprite is not drawn.
  world.get_mut<Sprite>(plain)->tint = Color::linear_rgba(0, 1, 0, 0.5f);
  world.spawn(Sprite{{}, Color::srgb_u8(255, 255, 255), Vec2{10, 10}}, Transform::from_xyz(0, -40, 0),
              Visibility::Hidden);
  const Frame g = draw();
  EXPECT_TRUE(near(g.at(px(-40), py(0)), {0, srgb8(0.5f), 0}));
  EXPECT_TRUE(near(g.at(px(0), py(-40)), {0, 0, 0}));
}

TEST_F(RenderGl, SpritesWithAMissingImageAreNotDrawn) {
  auto tex = image(2, 2, std::vector<std::array<std::uint8_t, 4>>(4, {255, 255, 255, 255}));
  world.spawn(Sprite{tex, Color::linear_rgba(1, 1, 1), Vec2{20, 20}}, Transform::from_xyz(0, 0, 0));
  world.res_mut<Assets<Image>>()->remove(tex);
  EXPECT_TRUE(near(draw().at(px(0), py(0)), {0, 0, 0}));
}

TEST_F(RenderGl, GizmoLinesLastOneFrameAndLieAtDepthZero) {
  // Under the line a mesh at z -1, over its right half a mesh at z 1.
  mesh_at(rect(-60, -20, 0, 20), material(Color::srgb_u8(255, 0, 0)), -1);
  mesh_at(rect(20, -20, 60, 20), material(Color::srgb_u8(0, 255, 0)), 1);
  world.res_mut<Gizmos>()->line_2d(Vec2{-70, 0.5f}, Vec2{70, 0.5f}, Color::srgb_u8(0, 0, 255));
  const Frame f = draw();
  EXPECT_TRUE(near(f.at(px(-40), py(0.5f)), {0, 0, 255}));
  EXPECT_TRUE(near(f.at(px(10), py(0.5f)), {0, 0, 255}));
  EXPECT_TRUE(near(f.at(px(40), py(0.5f)), {0, 255, 0}));
  EXPECT_TRUE(world.res<Gizmos>().lines.empty());
  // The next frame has no line.
  EXPECT_TRUE(near(draw().at(px(10), py(0.5f)), {0, 0, 0}));
}

TEST_F(RenderGl, CameraTranslationAndZoom) {
  // A 20 x 20 square around (30, 10).
  mesh_at(rect(20, 0, 40, 20), material(Color::srgb_u8(255, 255, 255)), 0);
  struct Case {
    Vec2 translation;
    float scale;
    float logical_w, logical_h;  // window pixels = 2 x logical when half
    // The square's centre and half side in window pixels.
    float cx, cy, half;
  };
  const Case cases[] = {
      {{0, 0}, 1.0f, kW, kH, 80 + 30, 60 - 10, 10},
      {{30, 10}, 1.0f, kW, kH, 80, 60, 10},
      {{30, 10}, 2.0f, kW, kH, 80, 60, 5},       // zoomed out: half as large
      {{20, 0}, 0.5f, kW, kH, 80 + 20, 60 - 20, 20},  // zoomed in
      {{30, 10}, 1.0f, kW / 2.0f, kH / 2.0f, 80, 60, 20},  // two pixels a logical pixel
  };
  for (const auto& c : cases) {
    auto t = world.get_mut<Transform>(camera);
    t->translation = Vec3{c.translation.x, c.translation.y, 0};
    world.get_mut<OrthographicProjection>(camera)->scale = c.scale;
    const Frame f = draw(c.logical_w, c.logical_h);
    const std::string what = "camera (" + std::to_string(c.translation.x) + ", " + std::to_string(c.translation.y) +
                             ") scale " + std::to_string(c.scale);
    EXPECT_TRUE(near(f.at(int(c.cx), int(c.cy)), {255, 255, 255})) << what;
    EXPECT_TRUE(near(f.at(int(c.cx - c.half + 1), int(c.cy - c.half + 1)), {255, 255, 255})) << what;
    EXPECT_TRUE(near(f.at(int(c.cx + c.half - 2), int(c.cy + c.half - 2)), {255, 255, 255})) << what;
    EXPECT_TRUE(near(f.at(int(c.cx - c.half - 2), int(c.cy)), {0, 0, 0})) << what;
    EXPECT_TRUE(near(f.at(int(c.cx + c.half + 1), int(c.cy)), {0, 0, 0})) << what;
    EXPECT_TRUE(near(f.at(int(c.cx), int(c.cy - c.half - 2)), {0, 0, 0})) << what;
  }
  // Two active cameras: no canvas pass beyond the clear.
  world.spawn(Camera2d{}, Transform{}, OrthographicProjection{});
  const Frame f = draw();
  for (int x = 0; x < kW; x += 7)
    for (int y = 0; y < kH; y += 7) ASSERT_TRUE(near(f.at(x, y), {0, 0, 0}));
}

TEST_F(RenderGl, ShaderMaterialsSetUniformsAndTextures) {
  const char* fragment = R"(#version 330 core
in vec4 v_color;
in vec2 v_uv;
uniform vec4 u_tint;
uniform float u_gain;
uniform sampler2D u_pattern;
uniform sampler2D u_missing;
out vec4 o_color;
void main() {
  o_color = vec4(texture(u_pattern, v_uv).rgb * u_tint.rgb * u_gain, u_tint.a) * v_color * texture(u_missing, v_uv);
}
)";
  // Left half red, right half white.
  auto pattern = image(2, 1, {{255, 0, 0, 255}, {255, 255, 255, 255}}, TextureFormat::Rgba8Linear);
  ShaderMaterial sm;
  sm.fragment = fragment;
  sm.set("u_tint", {1, 0.5f, 1, 1});
  sm.set("u_gain", {0.5f, 0, 0, 0}, 1);
  sm.set_texture("u_pattern", pattern);
  sm.set_texture("u_missing", Handle<Image>());
  auto mat = world.res_mut<Assets<ShaderMaterial>>()->add(sm);
  const Entity e = world.spawn(Mesh2d{rect(-40, -20, 40, 20, {}, kUnitUvs)}, MeshShaderMaterial2d{mat},
                               Transform::from_xyz(0, 0, 0));
  // A color-material mesh drawn after it still uses the color program.
  mesh_at(rect(50, -5, 60, 5), material(Color::srgb_u8(0, 255, 0)), 1);
  Frame f = draw();
  EXPECT_TRUE(near(f.at(px(-20), py(0)), {srgb8(0.5f), 0, 0}));
  EXPECT_TRUE(near(f.at(px(20), py(0)), {srgb8(0.5f), srgb8(0.25f), srgb8(0.5f)}));
  EXPECT_TRUE(near(f.at(px(55), py(0)), {0, 255, 0}));

  // Uniforms change from frame to frame.
  world.res_mut<Assets<ShaderMaterial>>()->get_mut(mat)->set("u_gain", {1, 0, 0, 0}, 1);
  f = draw();
  EXPECT_TRUE(near(f.at(px(-20), py(0)), {255, 0, 0}));

  // A blended shader material mixes with what lies below.
  world.res_mut<Assets<ShaderMaterial>>()->get_mut(mat)->set("u_tint", {1, 1, 1, 0.5f});
  world.res_mut<Assets<ShaderMaterial>>()->get_mut(mat)->alpha_mode = AlphaMode::Blend;
  f = draw();
  EXPECT_TRUE(near(f.at(px(20), py(0)), {srgb8(0.5f), srgb8(0.5f), srgb8(0.5f)}));

  // A source that does not build draws nothing and does not disturb the
  // other drawables.
  world.despawn(e);
  ShaderMaterial broken;
  broken.fragment = "#version 330 core\nthis is not a shader\n";
  world.spawn(Mesh2d{rect(-40, -20, 40, 20)}, MeshShaderMaterial2d{world.res_mut<Assets<ShaderMaterial>>()->add(broken)},
              Transform::from_xyz(0, 0, 0));
  f = draw();
  EXPECT_TRUE(near(f.at(px(0), py(0)), {0, 0, 0}));
  EXPECT_TRUE(near(f.at(px(55), py(0)), {0, 255, 0}));
}

}  // namespace
