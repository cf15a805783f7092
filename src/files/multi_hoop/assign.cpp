/*
 * Walks the runs in stretches of adjacent equal object ids, measures the box around each stretch's
 * stitches and picks one hoop for the whole stretch, so its runs are not split between hoops. An
 * id that returns after another object's runs is measured afresh, and its new map entries replace
 * the earlier ones.
 */
#include "files/multi_hoop/assign.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace multi_hoop {

bool fits_in(const hoop::HoopFrame& f, geom::Vec2 lo, geom::Vec2 hi) {
  constexpr float tol = 0.001f;
  const float hw = f.width_mm / 2.0f, hh = f.height_mm / 2.0f;
  // Written so that a NaN anywhere makes the test fail.
  return hi.x <= f.center_mm.x + hw + tol && hi.y <= f.center_mm.y + hh + tol &&
         lo.x >= f.center_mm.x - hw - tol && lo.y >= f.center_mm.y - hh - tol;
}

HoopAssignment assign_to_hoops(std::span<const io::SewingRun> runs,
                               std::span<const hoop::HoopFrame> hoops) {
  HoopAssignment out;
  out.hoop_runs.resize(hoops.size());
  auto unassign = [&out](std::uint32_t id) {
    if (std::find(out.unassigned.begin(), out.unassigned.end(), id) == out.unassigned.end())
      out.unassigned.push_back(id);
  };
  std::size_t begin = 0;
  while (begin < runs.size()) {
    const std::uint32_t id = runs[begin].object_id;
    std::size_t end = begin + 1;
    while (end < runs.size() && runs[end].object_id == id) ++end;

    constexpr float inf = std::numeric_limits<float>::infinity();
    geom::Vec2 lo{inf, inf}, hi{-inf, -inf};
    bool any = false, nan = false;
    for (std::size_t r = begin; r < end; ++r) {
      for (const stitches::Stitch& s : runs[r].stitches) {
        lo.x = std::min(lo.x, s.x);
        lo.y = std::min(lo.y, s.y);
        hi.x = std::max(hi.x, s.x);
        hi.y = std::max(hi.y, s.y);
        nan = nan || std::isnan(s.x) || std::isnan(s.y);
        any = true;
      }
    }
    // A stitch at NaN fits no hoop (min and max would skip it).
    if (nan) lo = hi = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
    std::optional<std::size_t> chosen;
    // Without stitches the box is still inverted (lo at +infinity, hi at -infinity) and would pass
    // fits_in for ordinary frames, so such an object skips the search and ends up unassigned.
    if (any) {
      std::optional<std::size_t> first_fit;
      for (std::size_t h = 0; h < hoops.size() && !first_fit; ++h)
        if (fits_in(hoops[h], lo, hi)) first_fit = h;
      // The position is 0 when nothing fits, so it has meaning only if the flag is true.
      out.fitting_hoop[id] = {first_fit.has_value(), first_fit.value_or(0)};
      const auto& pin = runs[begin].hoop_id;
      const auto pinned = pin ? std::find_if(hoops.begin(), hoops.end(),
                                             [&](const hoop::HoopFrame& f) { return f.id == *pin; })
                              : hoops.end();
      // A pin to a listed hoop is binding: an object 150 mm wide pinned to a 100 mm hoop is left
      // unassigned even if a 200 mm hoop holds it, though fitting_hoop still names that one. A pin
      // to an id not in the list counts as no pin.
      if (pinned != hoops.end()) {
        if (fits_in(*pinned, lo, hi)) chosen = static_cast<std::size_t>(pinned - hoops.begin());
      } else {
        chosen = first_fit;
      }
    }
    if (chosen) {
      for (std::size_t r = begin; r < end; ++r) out.hoop_runs[*chosen].push_back(r);
      out.assigned_hoop[id] = *chosen;
    } else {
      unassign(id);
    }
    begin = end;
  }
  return out;
}

}  // namespace multi_hoop
