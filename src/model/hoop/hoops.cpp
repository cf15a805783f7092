/*
 * Maintains the list of hoop frames and lets the pointer pick and drag them. The active hoop and a
 * running drag both refer to frames by list position, so code that changes the list has to keep
 * those positions meaningful, while ids stay with their frame. A drag step hit-tests on the press,
 * stores the grab offset in HoopDrag, and uses it on later calls until the button is released.
 */
#include "model/hoop/hoops.h"

#include <algorithm>
#include <cmath>

namespace hoop {

namespace {

std::uint32_t largest_id(const std::vector<HoopFrame>& frames) {
  std::uint32_t m = 0;
  for (const auto& f : frames) m = std::max(m, f.id);
  return m;
}

}  // namespace

std::optional<std::size_t> Hoops::active_index() const {
  if (active && *active < hoops.size()) return active;
  return std::nullopt;
}

std::uint32_t Hoops::take_id() {
  // Looking at the list as well as the counter keeps the id unused even when next_id lags behind:
  // with next_id 2 and ids 0 and 5, the result is 6 and next_id becomes 7.
  const std::uint32_t id = hoops.empty() ? next_id : std::max(next_id, largest_id(hoops) + 1);
  next_id = id + 1;
  return id;
}

std::size_t add_frame(Hoops& hoops, const HoopDefaults& defaults) {
  HoopFrame f;
  f.id = hoops.take_id();
  f.name = "Hoop " + std::to_string(hoops.hoops.size() + 1);
  f.visible = true;
  if (hoops.hoops.empty()) {
    f.width_mm = defaults.width_mm;
    f.height_mm = defaults.height_mm;
    f.center_mm = geom::Vec2(0.0f, 0.0f);
    f.color = {255, 135, 117};
  } else {
    const HoopFrame& last = hoops.hoops.back();
    f.width_mm = last.width_mm;
    f.height_mm = last.height_mm;
    f.color = last.color;
    const float w = last.width_mm;
    // A 180 mm hoop is followed by one 160 mm to its right. At 30 mm wide, w - 20 would shift it
    // by only 10, so the half width of 15 wins.
    f.center_mm = geom::Vec2(last.center_mm.x + std::max(w - 20.0f, w * 0.5f), last.center_mm.y);
  }
  hoops.hoops.push_back(std::move(f));
  return hoops.hoops.size() - 1;
}

void remove_frame(Hoops& hoops, std::size_t index) {
  if (index >= hoops.hoops.size()) return;
  hoops.hoops.erase(hoops.hoops.begin() + std::ptrdiff_t(index));
  if (hoops.active) {
    if (*hoops.active == index)
      hoops.active.reset();
    else if (*hoops.active > index)
      --*hoops.active;
  }
}

void load_frames(Hoops& hoops, std::vector<HoopFrame> frames) {
  hoops.hoops.clear();
  hoops.active.reset();
  // Computed over the whole incoming list before any id is replaced, so a fresh id cannot collide
  // with a frame still to come. Ids 3, 3, 7 load as 3, 8, 7 and leave next_id at 9.
  hoops.next_id = frames.empty() ? 0 : largest_id(frames) + 1;
  for (auto& f : frames) {
    const bool taken = std::any_of(hoops.hoops.begin(), hoops.hoops.end(),
                                   [&](const HoopFrame& g) { return g.id == f.id; });
    if (taken) {
      f.id = std::max(hoops.next_id, largest_id(hoops.hoops) + 1);
      hoops.next_id = f.id + 1;
    }
    hoops.hoops.push_back(std::move(f));
  }
}

void clear_for_new(Hoops& hoops) {
  hoops.hoops.clear();
  hoops.active.reset();
}

std::pair<geom::Vec2, geom::Vec2> frame_rect(const HoopFrame& f) {
  return {geom::Vec2(f.center_mm.x - f.width_mm / 2, f.center_mm.y - f.height_mm / 2),
          geom::Vec2(f.center_mm.x + f.width_mm / 2, f.center_mm.y + f.height_mm / 2)};
}

}  // namespace hoop

namespace hoop {

namespace {

bool holds(const HoopFrame& f, geom::Vec2 q) {
  const auto [lo, hi] = frame_rect(f);
  constexpr float e = 0.001f;
  return q.x >= lo.x - e && q.x <= hi.x + e && q.y >= lo.y - e && q.y <= hi.y + e;
}

float round_tenth(float v) { return std::round(v * 10.0f) / 10.0f; }

}  // namespace

std::optional<std::size_t> hoop_under(const Hoops& hoops, geom::Vec2 q) {
  if (auto a = hoops.active_index(); a && hoops.hoops[*a].visible && holds(hoops.hoops[*a], q)) return a;
  std::optional<std::size_t> best;
  float best_d = 0.0f;
  for (std::size_t i = 0; i < hoops.hoops.size(); ++i) {
    const HoopFrame& f = hoops.hoops[i];
    if (!f.visible || !holds(f, q)) continue;
    const float dx = f.center_mm.x - q.x, dy = f.center_mm.y - q.y;
    const float d = dx * dx + dy * dy;
    if (!best || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

bool hoop_drag_step(Hoops& hoops, HoopDrag& drag, const HoopDragInput& in, std::vector<std::uint32_t>& selection) {
  if (drag.dragging) {
    // This copies the pair, so the index and offset do not depend on drag.dragging, which the
    // release resets.
    const auto [i, offset] = *drag.dragging;
    drag.took_pointer = true;
    if (!in.held) {
      drag.dragging.reset();
      return false;
    }
    // The list may have become shorter since the press; a stale index then moves nothing.
    if (i < hoops.hoops.size()) {
      const geom::Vec2 c(round_tenth(in.q.x - offset.x), round_tenth(in.q.y - offset.y));
      if (!(c == hoops.hoops[i].center_mm)) hoops.hoops[i].center_mm = c;
    }
    return false;
  }
  if (!in.pressed || in.gui_wants) return false;
  const auto under = hoop_under(hoops, in.q);
  if (!under) return false;
  hoops.active = under;
  const geom::Vec2 c = hoops.hoops[*under].center_mm;
  // The offset runs from the centre to the pointer, so subtracting it later keeps the hoop from
  // jumping to centre itself under the pointer.
  drag.dragging = std::pair(*under, geom::Vec2(in.q.x - c.x, in.q.y - c.y));
  drag.took_pointer = true;
  if (selection.empty()) return false;
  selection.clear();
  return true;
}

}  // namespace hoop
