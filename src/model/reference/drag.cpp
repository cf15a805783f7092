/*
 * Runs the select tool's gesture on reference images as a state machine held in RefDrag. A press
 * picks a handle of the selected image first, then an image, and stores the matching state; later
 * frames act on that state until a release resets it. Resizing and rotating are computed from
 * values captured at the press, whereas moving adds up steps from the last pointer position.
 */
#include "model/reference/drag.h"

#include <cmath>

namespace reference {

using geom::Vec2;

namespace {

Vec2 turn(Vec2 v, float a) {
  const float c = std::cos(a), s = std::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

bool pickable(const ReferenceImage& r, Vec2 p) { return r.visible && hit_image(r, p); }

}  // namespace

DragOutcome reference_drag_step(ReferenceImageList& list, RefDrag& drag, const DragInput& in) {
  DragOutcome out;
  if (auto* rs = std::get_if<DragResizing>(&drag.state)) {
    if (in.released) {
      drag = RefDrag{};
      // If the image has left the list, the frame is not claimed and the state waits for the
      // release.
      out.claimed = true;
    } else if (in.held && rs->index < list.images.size()) {
      apply_resize(list.images[rs->index], rs->start, in.p, in.ctrl, in.uniform, list.lock_aspect);
      out.claimed = true;
    }
    return out;
  }
  if (auto* rt = std::get_if<DragRotating>(&drag.state)) {
    if (in.released) {
      drag = RefDrag{};
      out.claimed = true;
    } else if (in.held && rt->index < list.images.size()) {
      const Vec2 d = in.p - rt->centre;
      // Within 0.0001 mm of the centre the pointer gives no usable angle, so the image keeps its
      // last rotation.
      if (geom::dot(d, d) > 1e-8f) {
        float a = std::atan2(d.y, d.x) - rt->angle_at_press;
        // Snaps the turn since the press, not the final rotation: 0.4 rad is 1.53 steps, rounds to
        // 2 and gives 0.524.
        if (in.ctrl) a = std::round(a / 0.2617994f) * 0.2617994f;
        ReferenceImage& r = list.images[rt->index];
        r.rotation = rt->rotation + a;
        r.position_mm = rt->centre + turn(rt->position - rt->centre, a);
      }
      out.claimed = true;
    }
    return out;
  }
  if (in.pressed) {
    drag.press_at = in.p;
    // Handles are tested before pictures because rotation handles lie outside the frame.
    if (list.selected && *list.selected < list.images.size()) {
      const std::size_t i = *list.selected;
      ReferenceImage& r = list.images[i];
      if (r.visible) {
        if (const auto h = hit_handle(r, in.p, in.hit_radius, list.rotate_handles, in.rotation_offset)) {
          if (list.rotate_handles) {
            // The dereference holds because hit_handle finds nothing when frame_of is empty.
            const Vec2 c = frame_of(r)->centre();
            const Vec2 d = in.p - c;
            drag.state = DragRotating{i, std::atan2(d.y, d.x), r.position_mm, r.rotation, c};
          } else {
            drag.state = DragResizing{i, begin_resize(r, *h)};
          }
          out.claimed = true;
          return out;
        }
      }
    }
    std::optional<std::size_t> hit;
    // The selected image wins even when another one covers it; otherwise the lowest index under
    // the pointer is taken.
    if (list.selected && *list.selected < list.images.size() && pickable(list.images[*list.selected], in.p))
      hit = list.selected;
    for (std::size_t i = 0; !hit && i < list.images.size(); ++i)
      if (pickable(list.images[i], in.p)) hit = i;
    if (!hit) {
      list.selected.reset();
      list.rotate_handles = false;
      drag.press_on_selected = false;
      return out;
    }
    // Compared before the selection changes, so that the click which selects an image does not
    // also toggle its handles on release.
    drag.press_on_selected = list.selected == hit;
    if (!drag.press_on_selected) {
      list.selected = hit;
      list.rotate_handles = false;
      out.clear_selection = true;
    }
    drag.state = DragMoving{*hit};
    drag.last = in.p;
    out.claimed = true;
    return out;
  }
  if (in.released) {
    if (drag.press_at && geom::distance(in.p, *drag.press_at) < in.click_tolerance &&
        std::holds_alternative<DragMoving>(drag.state) && drag.press_on_selected)
      list.rotate_handles = !list.rotate_handles;
    drag = RefDrag{};
    return out;
  }
  if (const auto* mv = std::get_if<DragMoving>(&drag.state); mv && mv->index < list.images.size()) {
    const Vec2 d = in.p - drag.last;
    // Smaller steps leave drag.last alone, so slow movement adds up instead of being lost.
    if (geom::dot(d, d) >= 1e-8f) {
      list.images[mv->index].position_mm += d;
      drag.last = in.p;
      out.claimed = true;
    }
  }
  return out;
}

}  // namespace reference
