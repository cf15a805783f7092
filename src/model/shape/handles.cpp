/*
 * Places a shape's drag handles, finds the one near the pointer and turns its movement into new
 * dimensions. The handle's index links the steps: drag_shape_handle must read it in the order
 * shape_handles lists the points. shape_handle_drag_frame joins them frame by frame and keeps the
 * picked index in the object list from press to release. Sizes are worked out in the shape's own
 * axes, with rotation and centre applied or undone at the edges.
 */
#include "model/shape/handles.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace shape {

using objects::Vec2;

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kMinSize = 0.5f;
constexpr float kMinRadius = 0.1f;

// Limits the radius to half the shorter side and to no less than 0: a 10 by 4 rectangle with
// radius 3 gets 2.
float effective_corner_radius(const kind::Rectangle& r) {
  return std::min(std::max(std::min(r.w, r.h) / 2.0f, 0.0f), std::max(r.corner_radius, 0.0f));
}

}  // namespace

std::vector<Vec2> shape_handles(const ShapeDef& s) {
  std::vector<Vec2> local = std::visit(
      [](const auto& k) -> std::vector<Vec2> {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, kind::Rectangle>) {
          // The second handle sits on the right edge, one radius above the lower corner: h = 4 and
          // radius 1 put it at y = -1.
          return {{k.w / 2.0f, k.h / 2.0f}, {k.w / 2.0f, -k.h / 2.0f + effective_corner_radius(k)}};
        } else if constexpr (std::is_same_v<K, kind::Ellipse>) {
          return {{k.rx, 0.0f}, {0.0f, k.ry}};
        } else if constexpr (std::is_same_v<K, kind::Star>) {
          // Half a point's step past the top: 5 points give 36 + 90 = 126 degrees. The minimum of
          // 2 avoids dividing by zero.
          const float a1 = kTwoPi / (2.0f * static_cast<float>(std::max<std::uint32_t>(k.points, 2))) + kQuarterTurn;
          return {{std::cos(kQuarterTurn) * k.outer_r, k.outer_r}, {std::cos(a1) * k.inner_r, std::sin(a1) * k.inner_r}};
        } else if constexpr (std::is_same_v<K, kind::RegularPolygon>) {
          return {{0.0f, k.radius}};
        } else {
          return {{k.w / 2.0f, k.h / 2.0f}};
        }
      },
      s.kind);
  const float c = std::cos(s.rotation), sn = std::sin(s.rotation);
  for (Vec2& p : local) p = {p.x * c - p.y * sn + s.center.x, p.x * sn + p.y * c + s.center.y};
  return local;
}

std::optional<std::size_t> pick_shape_handle(std::span<const Vec2> handles, Vec2 p, float radius) {
  std::optional<std::size_t> best;
  float best_d = 0.0f;
  for (std::size_t i = 0; i < handles.size(); ++i) {
    const float d = geom::distance(handles[i], p);
    // A handle exactly at the radius is missed, unlike in many inclusive tests, and so is a NaN
    // distance.
    if (!(d < radius)) continue;
    if (!best || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

void drag_shape_handle(ShapeDef& s, std::size_t j, Vec2 p) {
  const float dx = p.x - s.center.x, dy = p.y - s.center.y;
  const float c = std::cos(s.rotation), sn = std::sin(s.rotation);
  // Undoes the rotation, so lx and ly are along the shape's own sides.
  const float lx = dx * c + dy * sn;
  const float ly = dy * c - dx * sn;
  const float d = std::max(std::sqrt(lx * lx + ly * ly), kMinRadius);
  std::visit(
      [&](auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, kind::Rectangle>) {
          if (j == 0) {
            // The centre stays put, so the side is twice the pointer's distance: lx = 3 gives a
            // width of 6.
            k.w = std::max(2.0f * std::abs(lx), kMinSize);
            k.h = std::max(2.0f * std::abs(ly), kMinSize);
          } else if (j == 1) {
            // Inverts the handle's placement: h = 4 and ly = -1 give radius 1.
            k.corner_radius = std::max(k.h / 2.0f + ly, 0.0f);
          }
          // Applied after a resize as well, because a smaller side may no longer fit the old
          // radius.
          k.corner_radius = effective_corner_radius(k);
        } else if constexpr (std::is_same_v<K, kind::Ellipse>) {
          if (j == 0) k.rx = std::max(std::abs(lx), kMinRadius);
          if (j == 1) k.ry = std::max(std::abs(ly), kMinRadius);
        } else if constexpr (std::is_same_v<K, kind::Star>) {
          if (j == 0) k.outer_r = d;
          if (j == 1) k.inner_r = d;
        } else if constexpr (std::is_same_v<K, kind::RegularPolygon>) {
          k.radius = d;
        } else {
          if (j == 0) {
            k.w = std::max(2.0f * std::abs(lx), kMinSize);
            k.h = std::max(2.0f * std::abs(ly), kMinSize);
          }
        }
      },
      s.kind);
}

}  // namespace shape

#include "model/objects/object_list.h"

namespace shape {

// Returns whether anything in the list was written, the stored handle index included, so a press
// that hits no handle still returns true.
bool shape_handle_drag_frame(objects::ObjectList& list, const HandleDragInput& in) {
  objects::DesignObject* o = list.primary();
  if (!o || !o->shape) return false;
  bool wrote = false;
  if (in.pressed && !in.gui_wants_pointer) {
    const auto handles = shape_handles(*o->shape);
    // A miss stores an empty value, which keeps the following held frames from dragging.
    list.shape_handle_drag = pick_shape_handle(handles, in.p, in.pick_radius);
    wrote = true;
  }
  // The press frame is left out, so a press and release without a held frame between them does not
  // resize the shape.
  if (in.held && !in.pressed && list.shape_handle_drag) {
    drag_shape_handle(*o->shape, static_cast<std::size_t>(*list.shape_handle_drag), in.p);
    o->shape_dirty = true;
    wrote = true;
  }
  // Comes after the drag step, so a frame that is both held and released still applies its last
  // position.
  if (in.released) {
    list.shape_handle_drag.reset();
    wrote = true;
  }
  return wrote;
}

}  // namespace shape
