/*
 * Copies a stitch list while cutting long sewn stitches into pieces within a budget, and
 * separately removes entries with non-finite coordinates.
 */
#include "algo/stitches/stitch_guard.h"

#include <algorithm>
#include <cmath>

#include "algo/stitches/numeric.h"

namespace stitches {

std::vector<Stitch> split_long_stitches(const std::vector<Stitch>& stitches, float max_mm,
                                        bool staggered, std::size_t budget) {
  std::vector<Stitch> out;
  out.reserve(stitches.size());
  for (std::size_t k = 0; k < stitches.size(); ++k) {
    const Stitch& st = stitches[k];
    if (!out.empty() && !st.jump) {
      const Vec2 q{out.back().x, out.back().y};
      const Vec2 d = Vec2{st.x, st.y} - q;
      const float len = length(d);
      if (len > max_mm) {
        // Room for inserted points once every remaining stitch has its place.
        const std::size_t reserved = out.size() + (stitches.size() - k);
        const std::size_t room = budget > reserved ? budget - reserved : 0;
        const bool half = staggered && k % 2 == 1;
        std::size_t n = sat_u32(std::ceil(len / max_mm));
        // Half-piece offsets insert n points, plain splitting n - 1, hence room + 1. A length of
        // 10 with a limit of 4 gives n = 3: plain at 1/3 and 2/3, staggered at 1/6, 1/2 and 5/6.
        // When room runs short, n shrinks and pieces may exceed max_mm; with n = 0 the loop is
        // skipped, so nothing divides by zero.
        n = std::min(n, half ? room : room + 1);
        const std::size_t count = half ? n : (n > 0 ? n - 1 : 0);
        for (std::size_t j = 1; j <= count; ++j) {
          const float f = half ? (static_cast<float>(j) - 0.5f) / static_cast<float>(n)
                               : static_cast<float>(j) / static_cast<float>(n);
          const Vec2 p = q + d * f;
          out.push_back({p.x, p.y, false, st.travel, false});
        }
      }
    }
    out.push_back(st);
  }
  return out;
}

void drop_non_finite(std::vector<Stitch>& stitches) {
  std::erase_if(stitches, [](const Stitch& s) { return !std::isfinite(s.x) || !std::isfinite(s.y); });
}

}  // namespace stitches
