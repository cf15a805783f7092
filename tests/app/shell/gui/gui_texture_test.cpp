// GUI user textures: the handle's life, sizes, partial and whole
// replacement, refusals; headless (records only) and drawn through the
// toolkit's OpenGL renderer under a display.

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/gui.h"
#include "engine/gui_pass.h"
#include "engine/platform.h"
#include "app/shell/gui/gui.h"

namespace {

std::vector<std::uint8_t> solid(int w, int h, std::array<std::uint8_t, 4> c) {
  std::vector<std::uint8_t> px;
  for (int i = 0; i < w * h; ++i) px.insert(px.end(), c.begin(), c.end());
  return px;
}

struct HeadlessContext {
  HeadlessContext() { engine::gui_pass::create(engine::gui_pass::Backend::Headless); }
  ~HeadlessContext() { engine::gui_pass::destroy(); }
};

}  // namespace

TEST(GuiTexture, LastHandleFreesTheTexture) {
  HeadlessContext ctx;
  const auto px = solid(4, 2, {1, 2, 3, 4});
  gui::Texture a = gui::Texture::create("swatch", 4, 2, px);
  ASSERT_TRUE(a);
  EXPECT_EQ(a.name(), "swatch");
  EXPECT_EQ(a.size().x, 4);
  EXPECT_EQ(a.size().y, 2);
  EXPECT_EQ(engine::gui_host::texture_count(), 1u);
  {
    gui::Texture b = a;  // a second handle to the same texture
    EXPECT_EQ(b.id(), a.id());
    gui::Texture c = gui::Texture::create("other", 1, 1, solid(1, 1, {0, 0, 0, 0}));
    EXPECT_NE(c.id(), a.id());
    EXPECT_EQ(engine::gui_host::texture_count(), 2u);
  }
  EXPECT_EQ(engine::gui_host::texture_count(), 1u);
  EXPECT_TRUE(a);
  a = gui::Texture();
  EXPECT_EQ(engine::gui_host::texture_count(), 0u);
}

TEST(GuiTexture, RefusesWrongSizesAndByteCounts) {
  HeadlessContext ctx;
  const int max = gui::max_texture_side();
  EXPECT_GE(max, 4096);
  struct Case {
    int w, h;
    std::size_t bytes;
  };
  const Case bad[] = {{0, 1, 0}, {1, 0, 0}, {-1, 1, 4}, {2, 2, 15}, {2, 2, 17}, {max + 1, 1, std::size_t(max + 1) * 4}};
  for (const auto& c : bad) {
    std::vector<std::uint8_t> px(c.bytes);
    EXPECT_FALSE(gui::Texture::create("x", c.w, c.h, px)) << c.w << "x" << c.h << " with " << c.bytes;
  }
  EXPECT_TRUE(gui::Texture::create("widest", max, 1, std::vector<std::uint8_t>(std::size_t(max) * 4)));
}

TEST(GuiTexture, PartialAndWholeReplacement) {
  HeadlessContext ctx;
  gui::Texture t = gui::Texture::create("work", 4, 4, solid(4, 4, {0, 0, 0, 255}));
  ASSERT_TRUE(t);
  const ImTextureID id = t.id();
  struct Case {
    int x, y, w, h;
    bool ok;
  };
  const Case cases[] = {{0, 0, 4, 4, true}, {2, 3, 2, 1, true}, {3, 3, 1, 1, true}, {3, 3, 2, 1, false},
                        {-1, 0, 1, 1, false}, {0, 4, 1, 1, false}, {0, 0, 0, 1, false}};
  for (const auto& c : cases)
    EXPECT_EQ(t.update(c.x, c.y, c.w, c.h, solid(std::max(c.w, 0), std::max(c.h, 0), {9, 9, 9, 9})), c.ok)
        << c.x << "," << c.y << " " << c.w << "x" << c.h;
  // Bytes that do not match the rectangle.
  EXPECT_FALSE(t.update(0, 0, 2, 2, solid(1, 1, {0, 0, 0, 0})));
  // A new size keeps the id.
  EXPECT_TRUE(t.replace(8, 2, solid(8, 2, {1, 1, 1, 1})));
  EXPECT_EQ(t.id(), id);
  EXPECT_EQ(t.size().x, 8);
  EXPECT_EQ(t.size().y, 2);
  EXPECT_TRUE(t.update(6, 1, 2, 1, solid(2, 1, {0, 0, 0, 0})));
  EXPECT_FALSE(t.replace(0, 2, {}));
}

TEST(GuiTexture, HandlesOutliveTheirContextSafely) {
  gui::Texture t;
  {
    HeadlessContext ctx;
    t = gui::Texture::create("early", 1, 1, solid(1, 1, {0, 0, 0, 0}));
    ASSERT_TRUE(t);
  }
  EXPECT_FALSE(t);
  EXPECT_FALSE(t.update(0, 0, 1, 1, solid(1, 1, {0, 0, 0, 0})));
  // Without a context nothing is made; a new context does not see the old
  // handle's texture, and dropping the old handle leaves the new one alone.
  EXPECT_FALSE(gui::Texture::create("none", 1, 1, solid(1, 1, {0, 0, 0, 0})));
  HeadlessContext ctx;
  gui::Texture fresh = gui::Texture::create("fresh", 1, 1, solid(1, 1, {0, 0, 0, 0}));
  ASSERT_TRUE(fresh);
  t = gui::Texture();
  EXPECT_TRUE(fresh);
  EXPECT_EQ(engine::gui_host::texture_count(), 1u);
}

// Drawn by the toolkit's OpenGL renderer: the bytes show as they are (no
// sRGB decoding), nearest magnification keeps texels sharp, a partial
// update shows in the next pass, and a released texture is freed only after
// the pass that used it was drawn.
TEST(GuiTextureGl, DrawnAsStoredAndUpdatedInPlace) {
  if (!engine::platform::has_display()) GTEST_SKIP() << "no display";
  constexpr int W = 120, H = 80;
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* window = SDL_CreateWindow("gui texture test", 0, 0, W, H, SDL_WINDOW_OPENGL);
  ASSERT_TRUE(window) << SDL_GetError();
  SDL_GLContext gl = SDL_GL_CreateContext(window);
  ASSERT_TRUE(gl) << SDL_GetError();
  SDL_GL_MakeCurrent(window, gl);
  engine::gui_pass::create(engine::gui_pass::Backend::SdlOpenGl);
  ASSERT_TRUE(engine::gui_pass::init_backends(window, gl));
  EXPECT_GE(gui::max_texture_side(), 2048);

  // 2 x 2: red, green / blue, grey 128.
  const std::vector<std::uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 128, 128, 128, 255};
  gui::Texture tex = gui::Texture::create("quad", 2, 2, px, {gui::TextureFilter::Nearest, gui::TextureFilter::Linear});
  ASSERT_TRUE(tex);

  auto frame = [&](bool draw_image) {
    engine::gui_pass::PassInput in;
    in.logical_width = W;
    in.logical_height = H;
    engine::gui_pass::begin(in);
    if (draw_image) ImGui::GetBackgroundDrawList()->AddImage(tex.id(), ImVec2(20, 20), ImVec2(60, 60));
    engine::gui_pass::end();
    glViewport(0, 0, W, H);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    engine::gui_pass::render();
    glFinish();
    std::vector<std::uint8_t> out(std::size_t(W) * H * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
  };
  auto at = [&](const std::vector<std::uint8_t>& f, int x, int y) {
    const std::size_t i = (std::size_t(H - 1 - y) * W + std::size_t(x)) * 4;
    return std::array<int, 3>{f[i], f[i + 1], f[i + 2]};
  };
  using Rgb = std::array<int, 3>;
  auto f = frame(true);
  EXPECT_EQ(at(f, 30, 30), (Rgb{255, 0, 0}));
  EXPECT_EQ(at(f, 50, 30), (Rgb{0, 255, 0}));
  EXPECT_EQ(at(f, 30, 50), (Rgb{0, 0, 255}));
  EXPECT_EQ(at(f, 50, 50), (Rgb{128, 128, 128}));
  EXPECT_EQ(at(f, 10, 10), (Rgb{0, 0, 0}));

  // The bottom-right texel becomes yellow.
  ASSERT_TRUE(tex.update(1, 1, 1, 1, std::vector<std::uint8_t>{255, 255, 0, 255}));
  f = frame(true);
  EXPECT_EQ(at(f, 50, 50), (Rgb{255, 255, 0}));
  EXPECT_EQ(at(f, 30, 30), (Rgb{255, 0, 0}));

  // Released while the pass that draws it is open: it still draws.
  {
    engine::gui_pass::PassInput in;
    in.logical_width = W;
    in.logical_height = H;
    engine::gui_pass::begin(in);
    ImGui::GetBackgroundDrawList()->AddImage(tex.id(), ImVec2(20, 20), ImVec2(60, 60));
    const GLuint name = GLuint(reinterpret_cast<std::uintptr_t>(tex.id()));
    tex = gui::Texture();
    engine::gui_pass::end();
    EXPECT_TRUE(glIsTexture(name));
    glClear(GL_COLOR_BUFFER_BIT);
    engine::gui_pass::render();
    glFinish();
    std::vector<std::uint8_t> out(std::size_t(W) * H * 4);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    EXPECT_EQ(at(out, 30, 30), (Rgb{255, 0, 0}));
    EXPECT_FALSE(glIsTexture(name));
  }
  EXPECT_EQ(engine::gui_host::texture_count(), 0u);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  engine::gui_pass::destroy();
  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(window);
}
