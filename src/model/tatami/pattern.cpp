#include "model/tatami/pattern.h"

#include <algorithm>
#include <cmath>

namespace tatami {

void normalize_pattern(objects::TatamiPattern& pattern) {
  // A NaN width fails the comparison and takes the limit.
  const float width = pattern.width > 0.2f ? pattern.width : 0.2f;
  pattern.width = width;
  std::vector<std::vector<float>> rows;
  for (const auto& row : pattern.rows) {
    std::vector<float> wrapped;
    wrapped.reserve(row.size());
    for (float o : row) {
      float r = std::fmod(o, width);
      if (std::isnan(r)) continue;  // no needle position to keep
      if (r < 0.0f) r += std::fabs(width);
      // A remainder just below zero can round up to the width itself, which
      // is the same position as 0.
      if (r >= width) r = 0.0f;
      wrapped.push_back(r);
    }
    std::sort(wrapped.begin(), wrapped.end());
    std::vector<float> kept;
    for (float o : wrapped) {
      if (!kept.empty() && o - kept.back() < 0.001f) continue;
      kept.push_back(o);
    }
    if (kept.size() >= 2 && kept.front() + width - kept.back() < 0.001f) kept.pop_back();
    if (!kept.empty()) rows.push_back(std::move(kept));
  }
  if (rows.empty()) rows.push_back({0.0f});
  pattern.rows = std::move(rows);
}

}  // namespace tatami
