/*
 * Reduces a colour list by repeatedly halving the box of colours with the widest channel range,
 * then averaging each box. The order of the boxes becomes the order of the palette, so changing
 * how boxes are replaced or appended renumbers the result.
 */
#include "algo/pixel_art/median_cut.h"

#include <algorithm>

namespace pixel_art {

namespace {

// The range starts at -1 so that a box of identical colours, with range 0, can still be chosen.
struct WidestChannel {
  std::size_t box = 0;
  int channel = 0;
  int range = -1;
};

int channel_range(const std::vector<Rgb>& box, int channel) {
  std::uint8_t lo = 255, hi = 0;
  for (const Rgb& c : box) {
    lo = std::min(lo, c[channel]);
    hi = std::max(hi, c[channel]);
  }
  return int(hi) - int(lo);
}

}  // namespace

std::vector<Rgb> median_cut_palette(const std::vector<Rgb>& colours, std::size_t n) {
  if (n >= colours.size()) return colours;
  std::vector<std::vector<Rgb>> boxes;
  boxes.push_back(colours);
  while (boxes.size() < n) {
    WidestChannel best;
    for (std::size_t b = 0; b < boxes.size(); ++b) {
      // Splitting only boxes of two or more leaves both halves non-empty, which the division by
      // the box size below relies on.
      if (boxes[b].size() < 2) continue;
      for (int ch = 0; ch < 3; ++ch) {
        const int range = channel_range(boxes[b], ch);
        if (range > best.range) best = {b, ch, range};
      }
    }
    if (best.range < 0) break;
    std::vector<Rgb> chosen = std::move(boxes[best.box]);
    boxes[best.box] = std::move(boxes.back());
    boxes.pop_back();
    const int ch = best.channel;
    std::stable_sort(chosen.begin(), chosen.end(), [ch](const Rgb& a, const Rgb& b) { return a[ch] < b[ch]; });
    // With an odd count the upper half gets the extra colour: 5 split into 2 and 3.
    const auto half = static_cast<std::ptrdiff_t>(chosen.size() / 2);
    boxes.emplace_back(chosen.begin(), chosen.begin() + half);
    boxes.emplace_back(chosen.begin() + half, chosen.end());
  }
  std::vector<Rgb> palette;
  palette.reserve(boxes.size());
  for (const auto& box : boxes) {
    std::array<std::uint64_t, 3> sum{};
    for (const Rgb& c : box)
      for (int ch = 0; ch < 3; ++ch) sum[ch] += c[ch];
    Rgb mean{};
    // Truncated, not rounded: 10 and 13 average to 11.
    for (int ch = 0; ch < 3; ++ch) mean[ch] = static_cast<std::uint8_t>(sum[ch] / box.size());
    palette.push_back(mean);
  }
  return palette;
}

}  // namespace pixel_art
