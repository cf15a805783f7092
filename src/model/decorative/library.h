#pragma once
// The decorative stitches the user can pick, and the edits of a decorative
// figure that the creation window makes: laying it end to end and lining
// its two ends up.

#include <string>
#include <vector>

#include "model/objects/style.h"

namespace decorative {

// One stitch of the library: the name its file gives and its node path (two
// nodes or more).
struct DecoPattern {
  std::string name;
  std::vector<objects::PatternNode> nodes;
  bool operator==(const DecoPattern&) const = default;
};

// The stitches read from the bundled and the user's files, in listing order.
struct DecoLibrary {
  std::vector<DecoPattern> patterns;
};

// The figure laid `repeats` times end to end: copy k moved by k times the
// step from the first node to the last, its first node left out after the
// first copy (it is the previous copy's last). Fewer than two nodes give the
// figure unchanged.
std::vector<objects::PatternNode> chain_pattern(const std::vector<objects::PatternNode>& nodes, int repeats);

// Moves the first node (with its handles) sideways onto the last node's x,
// or the last onto the first's. Nothing without nodes.
void align_first_to_last(std::vector<objects::PatternNode>& nodes);
void align_last_to_first(std::vector<objects::PatternNode>& nodes);

// Within this of each other, the two ends count as lined up.
inline constexpr float kEndAlignTolerance = 0.001f;
// Two nodes or more, the first and last less than kEndAlignTolerance apart
// in x: the figure repeats without a sideways step.
bool ends_aligned(const std::vector<objects::PatternNode>& nodes);

}  // namespace decorative
