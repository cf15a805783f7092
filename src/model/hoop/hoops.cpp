#include "model/hoop/hoops.h"

#include <algorithm>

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
