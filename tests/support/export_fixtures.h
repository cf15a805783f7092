#pragma once
// Designs with ready-made stitches for the machine-export tests: objects
// carry their stitch lists directly, so no stitch engine runs.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "model/objects/object_list.h"

namespace export_test {

using stitches::Stitch;

// Stitches along a polyline, at most `step` mm apart, each corner sewn.
inline std::vector<Stitch> sew(std::initializer_list<std::pair<float, float>> corners, float step) {
  std::vector<std::pair<float, float>> c(corners);
  std::vector<Stitch> out;
  if (c.empty()) return out;
  out.push_back({c[0].first, c[0].second});
  for (std::size_t i = 1; i < c.size(); ++i) {
    const float dx = c[i].first - c[i - 1].first, dy = c[i].second - c[i - 1].second;
    const int n = std::max(1, static_cast<int>(std::ceil(std::hypot(dx, dy) / step)));
    for (int k = 1; k <= n; ++k)
      out.push_back({c[i - 1].first + dx * static_cast<float>(k) / static_cast<float>(n),
                     c[i - 1].second + dy * static_cast<float>(k) / static_cast<float>(n)});
  }
  return out;
}

inline objects::DesignObject stitched(std::uint32_t id, std::string name, objects::Rgb color,
                                      std::vector<Stitch> stitches) {
  objects::DesignObject o = objects::new_object(id, std::move(name));
  o.thread_color = color;
  o.stitches = std::move(stitches);
  return o;
}

inline objects::DesignObject stop_object(std::uint32_t id) {
  objects::DesignObject o = objects::new_object(id, "Stop");
  o.stitch_style = objects::StitchStyle::Stop{};
  return o;
}

// A design whose objects are sewn in the order given (the list is sewn from
// its end, so they are stored reversed).
inline objects::ObjectList in_sewing_order(std::vector<objects::DesignObject> objects) {
  objects::ObjectList design;
  design.objects.assign(objects.rbegin(), objects.rend());
  for (const auto& o : design.objects) design.next_id = std::max(design.next_id, o.id + 1);
  return design;
}

inline constexpr objects::Rgb kRed{200, 30, 40};
inline constexpr objects::Rgb kBlue{20, 40, 200};

// Two colors, a Stop between two red objects, a 30 mm stitch, a 40 mm gap
// (jump_mm is 10) and an asymmetric L at (100, -200): its upright goes up
// 30 mm from the corner, its foot 15 mm to the right.
inline objects::ObjectList fidelity_design() {
  objects::ObjectList d = in_sewing_order({
      stitched(1, "L", kRed, sew({{100, -170}, {100, -200}, {115, -200}}, 2.5f)),
      stop_object(2),
      stitched(3, "Long", kRed, sew({{120, -200}, {120, -170}}, 30.0f)),
      stitched(4, "Far", kRed, sew({{160, -170}, {170, -180}}, 2.0f)),
      stitched(5, "Blue", kBlue, sew({{170, -190}, {150, -195}, {130, -190}}, 3.0f)),
  });
  d.settings.trim.jump_mm = 10.0f;
  return d;
}

}  // namespace export_test
