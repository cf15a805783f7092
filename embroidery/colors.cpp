// Nearest-color choice over a thread chart.
#include "embroidery/colors.h"

#include <climits>

namespace embroidery {

int color_distance(std::uint8_t r1, std::uint8_t g1, std::uint8_t b1, std::uint8_t r2,
                   std::uint8_t g2, std::uint8_t b2) {
  // Red mean rounded half up; the weights favour green and shift between red
  // and blue with the mean red, which follows perceived difference better
  // than a plain sum of squares.
  const int rmean = (r1 + r2 + 1) / 2;
  const int dr = r1 - r2, dg = g1 - g2, db = b1 - b2;
  return (((512 + rmean) * dr * dr) >> 8) + 4 * dg * dg + (((767 - rmean) * db * db) >> 8);
}

int nearest_chart_index(std::span<const ChartColor> chart, std::uint8_t r, std::uint8_t g,
                        std::uint8_t b, int first, std::span<const bool> excluded) {
  int best = -1;
  int best_d = INT_MAX;
  for (int i = first < 0 ? 0 : first; i < static_cast<int>(chart.size()); ++i) {
    if (static_cast<std::size_t>(i) < excluded.size() && excluded[static_cast<std::size_t>(i)]) continue;
    const ChartColor& c = chart[static_cast<std::size_t>(i)];
    const int d = color_distance(r, g, b, c.r, c.g, c.b);
    if (d <= best_d) {  // later index wins a tie
      best_d = d;
      best = i;
    }
  }
  return best;
}

}  // namespace embroidery
