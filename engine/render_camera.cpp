/*
 * Converts points between viewport pixels and world units and builds the matching orthographic
 * matrix. The conversions and the matrix reject an unusable view before dividing by its scale or
 * size.
 */
#include "engine/render_camera.h"

#include <algorithm>
#include <cmath>

namespace engine {

float clamp_camera_scale(float scale) {
  // NaN compares false with 0, so it gives the minimum, as negative infinity does.
  if (!std::isfinite(scale)) return scale > 0 ? kMaxCameraScale : kMinCameraScale;
  return std::clamp(scale, kMinCameraScale, kMaxCameraScale);
}

namespace {
bool usable(const CameraView& v) {
  return v.viewport.x > 0 && v.viewport.y > 0 && std::isfinite(v.scale) && v.scale > 0;
}
}  // namespace

std::optional<Vec2> viewport_to_world(const CameraView& v, Vec2 p) {
  if (!usable(v)) return std::nullopt;
  // With an 800x600 viewport, scale 2 and translation (0, 0), point (500, 200) gives (200, 200).
  return Vec2{v.translation.x + (p.x - v.viewport.x * 0.5f) * v.scale,
               v.translation.y - (p.y - v.viewport.y * 0.5f) * v.scale};
}

std::optional<Vec2> world_to_viewport(const CameraView& v, Vec2 w) {
  if (!usable(v)) return std::nullopt;
  return Vec2{(w.x - v.translation.x) / v.scale + v.viewport.x * 0.5f,
               v.viewport.y * 0.5f - (w.y - v.translation.y) / v.scale};
}

std::array<float, 16> view_projection(const CameraView& v, float near, float far) {
  std::array<float, 16> m{};
  if (!usable(v)) {
    // An unusable view yields the identity matrix.
    m[0] = m[5] = m[10] = m[15] = 1;
    return m;
  }
  const float half_w = v.viewport.x * 0.5f * v.scale;
  const float half_h = v.viewport.y * 0.5f * v.scale;
  // x_clip = (x - tx) / half_w, y_clip = (y - ty) / half_h; larger z lies
  // nearer the viewer.
  m[0] = 1.0f / half_w;
  m[5] = 1.0f / half_h;
  m[10] = -2.0f / (far - near);
  m[12] = -v.translation.x / half_w;
  m[13] = -v.translation.y / half_h;
  m[14] = -(far + near) / (far - near);
  m[15] = 1.0f;
  return m;
}

}  // namespace engine
