#pragma once
// Conversions that turn a stitch style's shape into editable paths: the two
// edges of an object's zigzag as the rails of a satin column, and a
// decorative figure laid repeatedly along a path as Bezier nodes.

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "model/objects/path.h"
#include "model/objects/style.h"
#include "algo/stitches/arc_table.h"

namespace objects {

// Figure nodes laid along one path at most.
inline constexpr std::size_t kMaxPlacedNodes = 1000000;

using RailPair = std::pair<Subpath, Subpath>;

// The next pair of rails (left edge, right edge) made from the zigzag band
// of the first subpath in `remaining` that yields one; the subpaths tried
// are taken off the front of `remaining`. Absent when none is left that
// yields a band.
std::optional<RailPair> zigzag_to_satin_rails(std::span<const Subpath>& remaining, float width,
                                              float spacing, float align);

// An open path of these segments: no meta nodes, one plain Linear anchor per
// node, end nodes Smooth, inner nodes Smooth where the curve runs on without
// a kink (directions within acos 0.995) and Sharp elsewhere.
Subpath segments_to_rail(const std::vector<CubicSegment>& segments);

// The figure `nodes` laid end to end along the host path, each repeat
// `repeat` mm long (the last one shortened to fit), bent along the path or
// laid along the chord of each repeat, widened by `width` and followed by a
// `gap` of straight running nodes. Empty unless the figure has two nodes a
// chord apart, repeat > 0.001 and the path is longer than 0.001.
std::vector<PatternNode> place_pattern_along_path(const stitches::ArcTable& table,
                                                  const std::vector<CubicSegment>& host,
                                                  const std::vector<PatternNode>& nodes, bool bend,
                                                  float repeat, float width, float gap);

struct DesignObject;

// A Decorative object's tiled figure frozen into plain paths: the figure
// (mirrored when the style flips it) is laid along each subpath with the
// style's bend, size, width and gap and traced as Bezier subpaths, which
// replace the object's paths; the object becomes a Running stitch of 2 mm
// with its manual points, fill centre, start and end points cleared, and is
// marked stale. False, with nothing changed, for another style or when no
// subpath results.
bool bake_decorative_to_bezier(DesignObject& object);

}  // namespace objects
