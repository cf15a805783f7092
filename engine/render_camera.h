#pragma once
// The 2D orthographic camera: its projection component and the conversions
// between viewport points (logical pixels, origin top-left, y down) and world
// points (y up). The camera's translation sits at the viewport centre; at
// scale 1 one world unit is one logical pixel, and the scale is the zoom
// (world units per logical pixel).

#include <array>
#include <optional>

#include "engine/math.h"

namespace engine {

// Marks an entity as a camera that renders the canvas pass.
struct Camera2d {
  bool active = true;
};

struct OrthographicProjection {
  float scale = 1.0f;
  float near = -10.0f;
  float far = 10.0f;
};

inline constexpr float kMinCameraScale = 0.002f;
inline constexpr float kMaxCameraScale = 20.0f;
float clamp_camera_scale(float scale);

// What the conversions need to know about a camera and its viewport.
struct CameraView {
  Vec2 translation;      // world position at the viewport centre
  float scale = 1.0f;     // world units per logical pixel
  Vec2 viewport{0, 0};   // viewport size in logical pixels
};

// Viewport point (logical px, y down) to world point (y up). Nothing when
// the viewport is empty or the scale is not a positive finite number.
std::optional<Vec2> viewport_to_world(const CameraView& view, Vec2 point);
// World point to viewport point; nothing in the same cases.
std::optional<Vec2> world_to_viewport(const CameraView& view, Vec2 world);

// Column-major 4x4 matrix taking world coordinates to clip space.
std::array<float, 16> view_projection(const CameraView& view, float near = -10.0f, float far = 10.0f);

}  // namespace engine
