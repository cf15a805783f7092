/*
 * Carries a parametric shape through a scaling or a rotation, working on a copy so that the input
 * stays as it was. scaled_shape first checks whether the kind can express the factors at its
 * present rotation, then scales its lengths and moves its centre about the anchor. rotated_shape
 * moves the centre around the pivot and adds to the angle, leaving the lengths alone.
 */
#include "model/shape/transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace shape {

using objects::Vec2;

std::optional<ShapeDef> scaled_shape(const ShapeDef& s, Vec2 anchor, float sx, float sy) {
  if (sx < 0.0f || sy < 0.0f) return std::nullopt;
  const float q = s.rotation / (std::numbers::pi_v<float> / 2.0f);
  const float r = std::round(q);
  const bool axis_aligned = std::abs(q - r) < 1e-4f;
  // After an odd number of quarter turns the shape's local x lies along the design's y, so the
  // factors trade places: at 90 degrees, factors (2, 3) multiply a rectangle's w by 3 and its h by
  // 2.
  const bool swapped = static_cast<long long>(r) % 2 != 0;
  const float fx = swapped ? sy : sx;
  const float fy = swapped ? sx : sy;
  const bool uniform = std::abs(sx - sy) <= std::max({sx, sy, 1.0f}) * 1e-5f;

  ShapeDef out = s;
  const bool kept = std::visit(
      [&](auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, kind::Rectangle>) {
          if (!uniform && !axis_aligned) return false;
          k.w *= fx;
          k.h *= fy;
          k.corner_radius *= std::min(sx, sy);
        } else if constexpr (std::is_same_v<K, kind::Ellipse>) {
          if (!uniform && !axis_aligned) return false;
          k.rx *= fx;
          k.ry *= fy;
        } else if constexpr (std::is_same_v<K, kind::Heart>) {
          if (!uniform && !axis_aligned) return false;
          k.w *= fx;
          k.h *= fy;
        } else if constexpr (std::is_same_v<K, kind::Star>) {
          if (!uniform) return false;
          k.inner_r *= fx;
          k.outer_r *= fx;
        } else {
          if (!uniform) return false;
          k.radius *= fx;
        }
        return true;
      },
      out.kind);
  if (!kept) return std::nullopt;
  out.center = anchor + Vec2{(s.center.x - anchor.x) * sx, (s.center.y - anchor.y) * sy};
  return out;
}

ShapeDef rotated_shape(const ShapeDef& s, Vec2 centre, float radians) {
  ShapeDef out = s;
  const float c = std::cos(radians), n = std::sin(radians);
  const Vec2 d = s.center - centre;
  out.center = centre + Vec2{c * d.x - n * d.y, n * d.x + c * d.y};
  out.rotation = s.rotation + radians;
  return out;
}

}  // namespace shape
