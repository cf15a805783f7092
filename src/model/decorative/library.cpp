/*
 * Edits figures by moving nodes together with their absolute handle positions, so a node's curve
 * shape survives the move; chaining works on copies, while the two align functions change the list
 * they are given.
 */
#include "model/decorative/library.h"

#include <cmath>

namespace decorative {

namespace {

using objects::PatternNode;
using objects::Vec2;

void shift(PatternNode& n, Vec2 d) {
  n.p += d;
  if (n.h_in) *n.h_in += d;
  if (n.h_out) *n.h_out += d;
}

}  // namespace

std::vector<PatternNode> chain_pattern(const std::vector<PatternNode>& nodes, int repeats) {
  if (nodes.size() < 2) return nodes;
  const Vec2 step = nodes.back().p - nodes.front().p;
  std::vector<PatternNode> chain;
  for (int k = 0; k < repeats; ++k) {
    // Nodes at x 0, 1 and 2 repeated twice give x 0, 1, 2, 3, 4, the joint at 2 appearing once. A
    // repeat count of zero or less gives an empty list.
    for (std::size_t i = k == 0 ? 0 : 1; i < nodes.size(); ++i) {
      PatternNode n = nodes[i];
      shift(n, step * static_cast<float>(k));
      chain.push_back(n);
    }
  }
  return chain;
}

void align_first_to_last(std::vector<PatternNode>& nodes) {
  if (nodes.empty()) return;
  shift(nodes.front(), Vec2{nodes.back().p.x - nodes.front().p.x, 0.0f});
}

void align_last_to_first(std::vector<PatternNode>& nodes) {
  if (nodes.empty()) return;
  shift(nodes.back(), Vec2{nodes.front().p.x - nodes.back().p.x, 0.0f});
}

bool ends_aligned(const std::vector<PatternNode>& nodes) {
  return nodes.size() >= 2 && std::fabs(nodes.front().p.x - nodes.back().p.x) < kEndAlignTolerance;
}

}  // namespace decorative
