#pragma once
// Operations on a path of pattern nodes (a meander tile or a decorative
// figure): segment geometry, sampling, inserting and moving nodes, the node
// kinds read from the handles and how a kind is given to a node, and the
// rules that keep the two ends of a repeating tile one junction.
//
// Segment i runs from node i to node i + 1 as the cubic with control points
// p(i), h_out(i), h_in(i + 1), p(i + 1); a missing h_out stands for the point a
// third of the way along the chord and a missing h_in for the point two thirds
// along, so a segment without handles is its chord at uniform speed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/objects/style.h"

namespace objects {

// The four control points of segment i (missing handles on the chord) and
// whether it has a handle of its own. Nodes i and i + 1 must exist.
struct PatternSegment {
  Vec2 p0, c1, c2, p3;
  bool curved = false;
};
PatternSegment pattern_segment(const std::vector<PatternNode>& nodes, std::size_t i);

// The point of a segment at parameter t.
Vec2 segment_point(const PatternSegment& s, float t);

// One point of a sampled node path. `segment` is none only for the first
// sample; `jump` is set on the single sample of a segment that ends at a jump
// node (and on the first sample when the first node is a jump).
struct PatternSample {
  std::optional<std::size_t> segment;
  Vec2 position;
  float t = 0.0f;
  bool jump = false;
  bool operator==(const PatternSample&) const = default;
};

// Samples in path order: the first node, then per segment its end node
// alone when it is straight or ends in a jump, else 24 evenly spaced
// parameters (k / 24, k = 1..24). Empty for no nodes.
inline constexpr int kCurveSamples = 24;
std::vector<PatternSample> flatten_pattern_nodes(const std::vector<PatternNode>& nodes);

// Inserts a node into segment i at t (held within 0.02..0.98) without
// changing the path's shape: a curved segment's halves get the split handles,
// a straight one a corner node on its chord. Gives the new node's index,
// i + 1. Nodes i and i + 1 must exist.
std::size_t split_pattern_segment(std::vector<PatternNode>& nodes, std::size_t i, float t);

// Moves a node and its present handles by `offset`.
void move_pattern_node(PatternNode& node, Vec2 offset);

// The point of the path nearest to `point`, when within `max_distance` (which
// may be infinite): its segment, parameter and distance. Measured on the
// sampled path, the parameter interpolated between samples; jump segments are
// passed over (nothing is drawn there); the earlier piece wins a tie.
struct PatternPathHit {
  std::size_t segment = 0;
  float t = 0.0f;
  float distance = 0.0f;
};
std::optional<PatternPathHit> nearest_on_pattern(const std::vector<PatternNode>& nodes, Vec2 point,
                                                 float max_distance);

// ---- Node kinds ----

// How a node joins its two segments; never stored, read from the handles.
enum class NodeKind : std::uint8_t { Corner, Smooth, Free };

// No handle: Corner. One handle: Smooth. Two: Smooth when either is shorter
// than 0.0001 mm or they lie in line (cosine above 0.9995), else Free.
NodeKind node_kind(const PatternNode& node);

// Gives a node a kind. `free_node` is cleared first and takes `index` when
// Free is applied. Corner drops both handles. Smooth with both handles keeps
// h_out and turns h_in opposite it at its own length; with one handle adds
// the other mirrored through the node. Free keeps the handles it has. A node
// without handles (Smooth or Free) gets two along `node_tangent`, h_out on
// the side of `next`, each max(d / 3, min_len) long where d is the distance
// to the nearer neighbour (`default_len` without neighbours), at least 0.1.
void apply_node_kind(PatternNode& node, std::size_t index, NodeKind kind, std::optional<Vec2> prev,
                     std::optional<Vec2> next, std::optional<std::size_t>& free_node, float min_len,
                     float default_len);

// ---- The two ends of a repeating tile ----
// The last node of one repeat is the first node of the next, W = x(last) -
// x(first) apart. Each rule does nothing below two nodes.

// Incoming side follows the last node, outgoing side the first: the first
// node's h_in becomes the last node's h_in moved by (-W, 0), the last node's
// h_out the first node's h_out moved by (W, 0) (absent where the source is).
void join_tile_ends(std::vector<PatternNode>& nodes);

// Both handles follow the last node: the first node's handles become the
// last node's moved by (-W, 0), each absent where the last node's is.
void link_end_handles(std::vector<PatternNode>& nodes);

// Both handles follow the first node: the last node's handles become the
// first node's moved by (W, 0), each absent where the first node's is.
void copy_start_handles(std::vector<PatternNode>& nodes);

}  // namespace objects
