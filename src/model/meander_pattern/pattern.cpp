/*
 * Normalises, compares and looks up meander tiles, and builds the built-in set. A tile is a run of
 * nodes whose width is the x distance from first to last node, and normal form puts both of those
 * on y = 0. Normalising changes a tile in place, while the comparison is exact, so two tiles that
 * differ only by an offset match only after both are normalised. Library lookups return pointers
 * into the vectors, which changes to those vectors can invalidate.
 */
#include "model/meander_pattern/pattern.h"

#include <cmath>

#include "base/case_fold.h"

namespace meander_pattern {

namespace {

// Handles are stored as absolute positions, so they must move with the node or the curve would
// change shape.
void move_node(SavedPatternNode& node, objects::Vec2 d) {
  node.p += d;
  if (node.h_in) *node.h_in += d;
  if (node.h_out) *node.h_out += d;
}

}  // namespace

void normalize_pattern(SavedMeanderPattern& pattern) {
  if (!pattern.nodes.empty()) {
    // Taken by value, because the first pass of the loop moves this very node to zero.
    const objects::Vec2 origin = pattern.nodes.front().p;
    for (auto& node : pattern.nodes) {
      move_node(node, -origin);
      node.jump = false;
    }
    auto& last = pattern.nodes.back();
    // Only the end node is shifted, not the tile: a last node at (6, 0.4) drops to (6, 0) with its
    // handles, and the others stay where they are.
    move_node(last, objects::Vec2{0.0f, -last.p.y});
    last.p.y = 0.0f;  // exact, also when the subtraction leaves -0
  }
  if (!(std::isfinite(pattern.row_pitch_mm) && pattern.row_pitch_mm > 0.5f)) {
    pattern.row_pitch_mm = 0.5f;
  }
  if (std::isfinite(pattern.row_shift)) {
    // fmod keeps the sign of its input, so -1.25 gives -0.25, and adding 1 makes it 0.75.
    float r = std::fmod(pattern.row_shift, 1.0f);
    if (r < 0.0f) r += 1.0f;
    // A tiny negative remainder can round up to 1, the same shift as 0.
    pattern.row_shift = r >= 1.0f ? 0.0f : r;
  } else {
    pattern.row_shift = 0.0f;
  }
}

}  // namespace meander_pattern

namespace meander_pattern {

namespace {

// Exact comparison without tolerance; 0 and -0 count as equal.
bool same_point(const objects::Vec2& a, const objects::Vec2& b) { return a.x == b.x && a.y == b.y; }

bool same_handle(const std::optional<objects::Vec2>& a, const std::optional<objects::Vec2>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || same_point(*a, *b);
}

SavedPatternNode node(float x, float y, std::optional<objects::Vec2> h_in = std::nullopt,
                      std::optional<objects::Vec2> h_out = std::nullopt) {
  return SavedPatternNode{objects::Vec2{x, y}, h_in, h_out, false};
}

objects::Vec2 at(float x, float y) { return objects::Vec2{x, y}; }

}  // namespace

bool same_pattern(const SavedMeanderPattern& a, const SavedMeanderPattern& b) {
  if (a.nodes.size() != b.nodes.size()) return false;
  for (std::size_t i = 0; i < a.nodes.size(); ++i) {
    const auto& x = a.nodes[i];
    const auto& y = b.nodes[i];
    if (x.jump != y.jump || !same_point(x.p, y.p) || !same_handle(x.h_in, y.h_in) ||
        !same_handle(x.h_out, y.h_out))
      return false;
  }
  return a.row_pitch_mm == b.row_pitch_mm && a.row_shift == b.row_shift && a.flip_alternate == b.flip_alternate;
}

float repeat_width(const SavedMeanderPattern& pattern) {
  if (pattern.nodes.empty()) return 0.0f;
  return pattern.nodes.back().p.x - pattern.nodes.front().p.x;
}

bool usable(const SavedMeanderPattern& pattern) {
  // Written so that a NaN width fails.
  return pattern.nodes.size() > 1 && repeat_width(pattern) >= 1.0f;
}

std::vector<SavedMeanderPattern> builtin_patterns() {
  // Waves and Ogee share these nodes and differ only in the values that follow them in the list
  // below.
  std::vector<SavedPatternNode> waves{node(0, 0, std::nullopt, at(1.8f, 3.2f)),
                                      node(5, 0, at(3.2f, 3.2f), at(6.8f, -3.2f)),
                                      node(10, 0, at(8.2f, -3.2f))};
  return {
      {"Waves 10 mm", waves, 3.5f, 0.0f, false},
      {"Ogee 10 mm", waves, 5.2f, 0.0f, true},
      {"Clamshell 6 mm", {node(0, 0, std::nullopt, at(0, 4)), node(6, 0, at(6, 4))}, 3.0f, 0.5f, false},
      {"Loops 6 mm",
       {node(0, 0, std::nullopt, at(2, 0)), node(4, 2.5f, at(4, 1), at(4, 4)),
        node(2.5f, 4.5f, at(3.6f, 4.5f), at(1.4f, 4.5f)), node(1.5f, 3, at(1.5f, 4), at(1.5f, 1.5f)),
        node(6, 0, at(4.5f, 0))},
       5.5f,
       0.5f,
       false},
      {"Zigzag 4 mm", {node(0, 0), node(2, 2), node(4, 0)}, 2.5f, 0.0f, false},
      {"Square wave 6 mm", {node(0, 0), node(0, 3), node(3, 3), node(3, 0), node(6, 0)}, 4.5f, 0.0f, false},
  };
}

bool same_name_ignoring_case(std::string_view a, std::string_view b) { return base::same_ignoring_case(a, b); }

const UserFile* MeanderLibrary::user_file(std::string_view name) const {
  // Searching from the back makes the last loaded file win when names repeat.
  for (auto it = user_files.rbegin(); it != user_files.rend(); ++it)
    if (same_name_ignoring_case(it->name, name)) return &*it;
  return nullptr;
}

const SavedMeanderPattern* MeanderLibrary::find(std::string_view name) const {
  for (const auto& p : patterns)
    if (p.name == name) return &p;
  return nullptr;
}

void add_to_library(std::vector<SavedMeanderPattern>& patterns, SavedMeanderPattern pattern) {
  for (auto& p : patterns) {
    if (p.name == pattern.name) {
      // Overwriting in place keeps the tile's position in the list, so a file tile named like a
      // built-in appears where the built-in was.
      p = std::move(pattern);
      return;
    }
  }
  patterns.push_back(std::move(pattern));
}

}  // namespace meander_pattern
