#pragma once
// The OpenGL 3.3 side of the renderer: uploads changed assets and draws the
// frame's draw list into an sRGB canvas target, then composites it onto the
// window. Used by the windowed runner only.

#include <cstdint>
#include <memory>

namespace engine {

class World;

class GlRenderer {
 public:
  GlRenderer();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Needs a current OpenGL 3.3 core context. Returns false with the reason
  // written to standard error when the shaders cannot be built.
  bool init();
  // Uploads what changed and draws the canvas pass for a drawable of
  // `width` x `height` pixels; the camera maps `logical_w` x `logical_h`
  // logical pixels onto it. Leaves the default framebuffer bound for the
  // GUI pass.
  void draw_canvas(World& world, int width, int height, float logical_w, float logical_h);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
