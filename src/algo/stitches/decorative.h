#pragma once
// Decorative stitches: a small drawn figure (a wave, a scallop, a chain of
// loops) repeated along every path of the object. The figure is measured
// against its chord (first node to last node); each copy is stretched to the
// repeat length, optionally bent along the path, mirrored and widened, and
// copies are separated by gaps sewn as plain running stitches.

#include <vector>

#include "model/objects/path.h"
#include "model/objects/style.h"
#include "algo/stitches/arc_table.h"
#include "model/stitches/records.h"

namespace objects {
struct DesignObject;
}

namespace stitches {

// Stitches of one decorative subpath at most; copies stop there.
inline constexpr std::size_t kMaxDecorativeStitches = 2000000;
// Pieces of one span subdivision at most.
inline constexpr std::uint32_t kMaxSpanSteps = 1000000;

// The figure mirrored across its chord (handles and jump flags kept); a
// figure whose chord is shorter than 0.000001 comes back unchanged.
std::vector<objects::PatternNode> mirror_pattern_nodes(const std::vector<objects::PatternNode>& nodes);

struct FigurePoint {
  Vec2 p;
  bool jump = false;
  bool operator==(const FigurePoint&) const = default;
};

// The figure as a polyline: straight pieces and jumps as single points,
// curved pieces cut into steps of about `step` mm at `scale` mm per figure
// unit (1 to 256 steps a piece).
std::vector<FigurePoint> flatten_decorative_nodes(const std::vector<objects::PatternNode>& nodes,
                                                  float scale, float step);

// The positions that divide (a, b] into equal steps of at most 2.5 mm; empty
// when b - a is 0.0001 or less.
std::vector<float> subdivide_span(float a, float b);

// A figure's chord frame: points measured along the chord (0 at the first
// node, 1 at the last) and across it (positive to the left), in chord lengths.
struct ChordFrame {
  Vec2 origin;
  Vec2 axis;          // unit chord direction
  float length = 0.0f;

  // Absent when the figure has fewer than two nodes or its chord is shorter
  // than 0.001 (or not a number).
  static std::optional<ChordFrame> of(const std::vector<objects::PatternNode>& nodes);
  // (along, across) of a figure point.
  Vec2 local(Vec2 q) const;
};

// The decorative stitches of one path, before the short-stitch filter.
std::vector<Stitch> decorative_path_stitches(const ArcTable& table,
                                             const std::vector<objects::CubicSegment>& segments,
                                             const std::vector<objects::PatternNode>& nodes,
                                             const objects::style::Decorative& style);

// The object's runs of kind Decorative, in subpath order.
std::vector<Run> decorative_stitches(const objects::DesignObject& object,
                                     const objects::style::Decorative& style, ArcTableCache& cache);

}  // namespace stitches
