#pragma once
// The rails of a satin column on a section's boundary loops: cross-sections
// along a chain and their adaptive spacing, the column's end rungs found
// from a chain and grown into the shape's tips, rungs tied to the loops and
// paired into two rails, relaxation, interpolated rungs between given ones,
// and the rails as open paths.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "algo/satin_convert/raster.h"
#include "algo/satin_convert/ring.h"
#include "algo/satin_convert/skeleton.h"

namespace satin_convert::rails {

using ring::Ring;
using ring::RingPiece;

// A read-only view of one section.
struct ColumnContext {
  const std::vector<Ring>* rings = nullptr;
  const std::vector<Polygon>* polygons = nullptr;
  const Raster* raster = nullptr;
  const std::vector<float>* distance = nullptr;
  float distance_at(Vec2 p) const { return (*distance)[raster->nearest_cell(p)]; }
};

struct CrossSection {
  Vec2 centre;
  Vec2 normal;
  float reach_plus = 0.0f;
  float reach_minus = 0.0f;
  Vec2 plus_end() const { return centre + normal * reach_plus; }
  Vec2 minus_end() const { return centre - normal * reach_minus; }
};

// (pos_a, pos_b): arc positions of a rung's ends on ring A and ring B.
using PositionPair = std::pair<float, float>;

struct AnchoredRung {
  std::uint64_t ring_a = 0;
  float pos_a = 0.0f;
  std::uint64_t ring_b = 0;
  float pos_b = 0.0f;
};

struct RailPair {
  std::vector<PositionPair> positions;  // unwrapped, monotone along each rail
  std::size_t ring_a = 0;
  std::size_t ring_b = 0;
  float dir_a = 1.0f;
  float dir_b = 1.0f;
  // Moves the free rungs along the rails, 24 sweeps, so that their slant
  // changes smoothly; the first and last and the fixed ones stay.
  void relax(const std::vector<Ring>& rings, const std::vector<PositionPair>& fixed,
             const std::vector<PositionPair>& guides);
};

// Cross-sections and rung spacing along a chain.
CrossSection cross_section_at(const std::vector<Vec2>& chain, const std::vector<float>& cumulative,
                              const ColumnContext& ctx, float s, float w);
float probe_inside_reach(const ColumnContext& ctx, Vec2 centre, Vec2 direction, float w);
void refine_rung_positions(const std::vector<Vec2>& chain, const std::vector<float>& cumulative,
                           const ColumnContext& ctx, float w, float s0, const CrossSection& c0, float s1,
                           const CrossSection& c1, int depth, std::uint32_t& budget, std::vector<float>& positions);

// Column end rungs from one chain, or none when it describes no column.
std::optional<ColumnEnds> chain_column_ends(const std::vector<Vec2>& chain, const ColumnContext& ctx,
                                            float taper_floor);
enum class Side { Plus, Minus };
std::optional<std::size_t> dominant_ring(const std::vector<Ring>& rings, const std::vector<CrossSection>& sections,
                                         Side side);
void trim_parallel_end_rungs(RailPair& pair, const std::vector<Ring>& rings);
bool rung_is_transverse(const std::vector<Ring>& rings, std::size_t ring_a, std::size_t ring_b, PositionPair p);
Rung rung_points(const std::vector<Ring>& rings, std::size_t ring_a, std::size_t ring_b, PositionPair p);

// Column end extension into the shape's tip.
enum class End { Start, Finish };
PositionPair extend_column_end(const RailPair& pair, const ColumnContext& ctx, float taper_floor, End end);

// Anchoring, pairing.
std::optional<std::vector<AnchoredRung>> anchor_rungs(const std::vector<Rung>& rungs, const std::vector<Ring>& rings);
std::optional<RailPair> pair_rails(const std::vector<AnchoredRung>& anchored, const std::vector<Ring>& rings);

// Interpolation between two given rungs.
struct Line {
  float a = 0.0f, b = 0.0f, k = 0.0f;
  float value(Vec2 p) const { return a * p.x + b * p.y - k; }
};
struct InterpolationFrame {
  float theta = 0.0f;
  Vec2 d1;
  std::optional<Vec2> pivot;
  Vec2 c_i, c_next;
  RingPiece piece_a, piece_b;
  const RailPair* pair = nullptr;
  const ColumnContext* ctx = nullptr;
};
std::optional<PositionPair> interpolated_rung(const InterpolationFrame& frame, float t);
std::optional<float> line_crossing(const RingPiece& piece, const Line& line);
float rung_skew(const RailPair& pair, const std::vector<Ring>& rings, PositionPair p, int mode);
float rail_alignment(const Ring& ring, float pos, float dir, float step, Vec2 u, int mode);
objects::Subpath polyline_to_subpath(const std::vector<Vec2>& points);

}  // namespace satin_convert::rails

namespace satin_convert {

// The two rails of a column through the given rungs (every given rung kept
// unchanged, rungs added between them), or none when the rungs cannot make
// one column.
std::optional<SatinColumn> rings_and_rails(const DistanceField& field, const std::vector<Rung>& rungs);

}  // namespace satin_convert
