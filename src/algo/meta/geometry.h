#pragma once
// The geometric questions the meta tool and the meta-node overlay ask about
// one object: node and meta-node positions, the path place nearest to a
// point, angle handles, where a thread start or end may go, the default
// centre of a radial fill, and widths and interpolation along a path. Every
// arc-length question goes through the arc-table cache.

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "algo/stitches/arc_table.h"
#include "model/objects/object.h"
#include "model/objects/path.h"
#include "model/objects/style.h"

namespace meta {

using objects::CubicSegment;
using objects::Vec2;

// Half width used where a node has no width of its own (mm).
inline constexpr float kDefaultHalfWidth = 6.0f;

// Node 0 is p0 of segment 0, node i is p3 of segment i - 1 (n + 1 points;
// a closed path repeats its first point last).
std::vector<Vec2> node_points(const std::vector<CubicSegment>& segments);

// Arc length of fraction f of segment s, from the node lengths L.
float arc_position(std::span<const float> lengths, std::uint64_t s, float f);

// The point of a meta node, or none for an empty table.
std::optional<Vec2> meta_node_point(const stitches::ArcTable& samples, const std::vector<CubicSegment>& segments,
                                    std::span<const float> lengths, const objects::MetaNode& node);

// The point of segment i at Bezier parameter t; none for a bad index.
std::optional<Vec2> cubic_point(const std::vector<CubicSegment>& segments, std::uint64_t i, float t);

// (segment, fraction of its arc length) of the sample nearest to p.
std::optional<std::pair<std::uint64_t, float>> nearest_path_position(const stitches::ArcTable& samples,
                                                                      const std::vector<CubicSegment>& segments,
                                                                      std::span<const float> lengths, Vec2 p);

// Where a node's angle handle lies: half its width (6 mm without one) from
// the node in the absolute direction of its angle.
Vec2 angle_handle_point(Vec2 node, const objects::NodeProps& props);

// Whether the style takes thread start and end points.
bool supports_start_end(const objects::StitchStyle& style);

// Where a start or end point dropped at p goes: anywhere inside a fill (else
// its nearest outline point), the centre line of a satin column, the path of
// other styles.
Vec2 snap_endpoint(const objects::DesignObject& object, Vec2 p, stitches::ArcTableCache& cache);

// Mean of the node points (0, 0 for none).
Vec2 path_centroid(const std::vector<CubicSegment>& segments);

// The width a path has where no key sets one: the zigzag's or motif's
// width, else 1 mm.
float default_width(const objects::StitchStyle& style);

// The width at arc position x: the default up to the first key, the last
// key's value from the last key on, the profile between (never negative).
float width_at(float x, std::span<const objects::NodeProps> anchors, std::span<const float> lengths,
               std::span<const objects::MetaNode> metas, float default_width);

// The interpolation in force at fraction f of segment s.
objects::NodeInterp interp_before(const objects::Subpath& subpath, std::uint64_t s, float f);

// Where a meta node keyed (s, f) is inserted: after every node with a key
// before or equal to it.
std::size_t meta_node_insert_index(std::span<const objects::MetaNode> nodes, std::uint64_t s, float f);

}  // namespace meta
