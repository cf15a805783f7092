#include "model/meander_pattern/pattern.h"

#include <cmath>

namespace meander_pattern {

namespace {

void move_node(SavedPatternNode& node, objects::Vec2 d) {
  node.p += d;
  if (node.h_in) *node.h_in += d;
  if (node.h_out) *node.h_out += d;
}

}  // namespace

void normalize_pattern(SavedMeanderPattern& pattern) {
  if (!pattern.nodes.empty()) {
    const objects::Vec2 origin = pattern.nodes.front().p;
    for (auto& node : pattern.nodes) {
      move_node(node, -origin);
      node.jump = false;
    }
    auto& last = pattern.nodes.back();
    move_node(last, objects::Vec2{0.0f, -last.p.y});
    last.p.y = 0.0f;  // exact, also when the subtraction leaves -0
  }
  if (!(std::isfinite(pattern.row_pitch_mm) && pattern.row_pitch_mm > 0.5f)) {
    pattern.row_pitch_mm = 0.5f;
  }
  if (std::isfinite(pattern.row_shift)) {
    float r = std::fmod(pattern.row_shift, 1.0f);
    if (r < 0.0f) r += 1.0f;
    // A tiny negative remainder can round up to 1, the same shift as 0.
    pattern.row_shift = r >= 1.0f ? 0.0f : r;
  } else {
    pattern.row_shift = 0.0f;
  }
}

}  // namespace meander_pattern
