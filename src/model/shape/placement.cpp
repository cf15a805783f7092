/*
 * Turns a drag with the shape tool into a new parametric shape in the object list. placement_frame
 * holds the control flow: a press while armed stores the start point, and the release builds a
 * box, fills it with the armed kind, picks a thread colour, adds the object and re-arms. Its
 * progress lives in the caller's ShapePlacement, so the same one has to be passed in on each
 * frame.
 */
#include "model/shape/placement.h"

#include <algorithm>
#include <cmath>

#include "model/objects/object_list.h"

namespace shape {

using objects::Vec2;

PlacedBox placement_box(Vec2 start, Vec2 end, bool ratio_lock, float threshold) {
  const float dx = end.x - start.x, dy = end.y - start.y;
  // Both axes must reach the threshold (a NaN reaches nothing).
  if (!(std::abs(dx) >= threshold) || !(std::abs(dy) >= threshold))
    return {start, kDefaultPlacedSize, kDefaultPlacedSize};
  float w = std::abs(dx), h = std::abs(dy);
  if (ratio_lock) w = h = std::max(w, h);
  // Each axis grows from the start toward the pointer, also when the lock lengthens it: a locked
  // drag from (0, 0) to (30, -10) gives a 30 by 30 box centred at (15, -15).
  const float sx = std::signbit(dx) ? -1.0f : 1.0f;
  const float sy = std::signbit(dy) ? -1.0f : 1.0f;
  return {{start.x + sx * w / 2.0f, start.y + sy * h / 2.0f}, w, h};
}

ShapeDef shape_in_box(std::uint8_t k, const PlacedBox& box) {
  // Stars and polygons have no separate width and height, so the shorter side sizes them: a 40 by
  // 20 box gives a star with radii 5 and 10.
  const float small = std::min(box.w, box.h);
  ShapeDef s;
  s.center = box.center;
  switch (k) {
    case 1: s.kind = kind::Ellipse{box.w / 2.0f, box.h / 2.0f}; break;
    case 2: s.kind = kind::Star{5, small / 4.0f, small / 2.0f}; break;
    case 3: s.kind = kind::RegularPolygon{6, small / 2.0f}; break;
    case 4: s.kind = kind::Heart{box.w, box.h}; break;
    default: s.kind = kind::Rectangle{box.w, box.h, 0.0f}; break;
  }
  return s;
}

// The byte is the variant's index, so the cases in shape_in_box must follow the order of
// ShapeKind's alternatives.
std::uint8_t kind_byte(const ShapeKind& k) { return static_cast<std::uint8_t>(k.index()); }

ThreadChoice placement_colour(const std::optional<ThreadChoice>& chosen, const objects::ObjectList& list) {
  if (chosen) return *chosen;
  if (const objects::DesignObject* o = list.primary()) return {o->thread_color, o->thread_color_source};
  return {kDefaultShapeColor, std::nullopt};
}

}  // namespace shape

namespace shape {

bool placement_frame(ShapePlacement& placement, objects::ObjectList& list, const PlacementInput& in) {
  using S = ShapePlacement::State;
  if (!in.shape_tool) {
    placement = ShapePlacement{};
    return false;
  }
  if (placement.state == S::Idle || in.gui_wants_pointer || !in.pointer) return false;
  if (placement.state == S::Armed) {
    if (in.pressed) placement = {S::Dragging, placement.kind, *in.pointer};
    return false;
  }
  if (!in.released) return false;
  const PlacedBox box = placement_box(placement.start, *in.pointer, in.ratio_lock, in.threshold);
  const ThreadChoice colour = placement_colour(in.chosen, list);
  list.add_shape_object(shape_in_box(placement.kind, box), colour.color, colour.source);
  placement = ShapePlacement::armed(placement.kind);
  return true;
}

}  // namespace shape
