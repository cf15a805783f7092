#pragma once
// Zigzag stitches: needle drops that alternate between the two sides of a
// path, in a band whose width and needle direction may vary along the path
// and whose drops may follow a satin needle pattern. Where the path turns by
// more than 20 degrees the regular drops are left out of a zone around the
// corner: the needle fans round the outside while every inner drop goes to
// one pivot where the inner edges of the band cross. Closed paths get the
// same treatment at their seam. Where the path goes straight back the band
// turns round the point itself, and no inner drop of a corner leaves the
// band. A turn so sharp that the inner edges would cross far back between
// the legs has its pivot brought forward towards the corner's point, so no
// stitch of a corner floats more than twice across the band. The same layout gives the two edges of the band as cubic curves
// (zigzag_along_path).

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "model/objects/path.h"
#include "model/objects/style.h"
#include "algo/stitches/arc_table.h"
#include "algo/stitches/profile.h"
#include "model/stitches/records.h"

namespace stitches {

// One path piece as the zigzag reads it: its arc-length data, geometry and
// the per-node and meta-node overrides. A view: it owns nothing.
struct ZigzagPath {
  const ArcTable& table;
  const std::vector<objects::CubicSegment>& segments;
  std::span<const float> starts;  // segment start lengths, then the total
  std::span<const objects::MetaNode> meta_nodes;
  std::span<const objects::NodeProps> anchor_props;
  bool closed = false;
};

// The sewing parameters of one zigzag band.
struct ZigzagSettings {
  float spacing_mm = 0.35f;  // between two drops on the same side
  float width_mm = 3.0f;     // default band width
  float pull_comp_mm = 0.0f; // added to the extent on each side
  std::optional<float> max_stitch_mm;
  const objects::SatinPattern* pattern = nullptr;
  float align = 0.0f;  // 0 centred, +1 wholly on the positive side, -1 on the other
};

// The zigzag of one path piece, or nothing when the piece cannot be sewn
// (empty table, length below 0.000001 mm). All flags are clear.
std::vector<Stitch> zigzag_entry(const ZigzagPath& path, const ZigzagSettings& settings);

namespace zigzag {

// Never more samples along one path: a longer path is sampled more coarsely
// so that work and memory stay bounded.
inline constexpr std::size_t kMaxSamples = 500000;
// Never more needle drops in one zigzag, splits included.
inline constexpr std::size_t kMaxOutput = 2000000;

struct ZigzagProfile {
  Profile width_keys;
  Profile angle_keys;  // possibly empty
  float default_width = 0.0f;
  float pull_comp = 0.0f;
  float align = 0.0f;          // clamped to [-1, 1]
  bool always_orient = false;  // band outlines turn overridden directions to the positive side
};

struct ZigzagSample {
  Vec2 point;
  Vec2 tangent;    // unit
  Vec2 direction;  // unit needle direction, towards the positive side
  float left_extent = 0.0f;
  float right_extent = 0.0f;
  float position = 0.0f;  // arc length, mm
};

struct ZigzagCorner {
  bool crossing_found = false;
  float crossing_before = 0.0f;  // distance before the corner where the inner edges cross
  float crossing_after = 0.0f;
  Vec2 crossing_point;
  float position = 0.0f;
  Vec2 point;
  Vec2 tangent_before, tangent_after;
  Vec2 dir_before, dir_after;
  float turn = 0.0f;  // radians
  float inner_extent = 0.0f;
  float outer_extent = 0.0f;
  float side = 1.0f;  // +1 when the inner side is the positive side
  Vec2 bisector;      // unit, from the corner point towards the inner pivot
  float zone_before = 0.0f;
  float zone_after = 0.0f;
  bool seam = false;  // the seam corner of a closed path (at the total length and at 0)
};

struct ZigzagLayout {
  std::vector<ZigzagSample> samples;
  std::vector<ZigzagCorner> corners;
  std::optional<ZigzagCorner> seam_corner;
};

// The path and profile that every step of one zigzag reads.
struct Frame {
  const ZigzagPath& path;
  const ZigzagProfile& profile;
  float total = 0.0f;

  // The local frame at arc length x: point, tangent, needle direction and
  // the extents on both sides; nothing where the path gives no point.
  std::optional<ZigzagSample> sample_at(float x) const;
  // The needle point on side s (+1 or -1) at arc length x.
  std::optional<Vec2> needle_point_at(float x, float s) const;
  // The same with x clamped to [0, total].
  std::optional<Vec2> edge_point_at(float x, float s) const;
};

// The samples every half spacing h, the corners and the seam corner;
// nothing when not one sample can be evaluated.
std::optional<ZigzagLayout> zigzag_stitches(const Frame& frame, float h);

struct Crossing {
  bool found = false;
  float before = 0.0f;
  float after = 0.0f;
  Vec2 point;
};

// Where the edges of side s cross near the corner, with the lowest sum of
// distances from the corner along both edges.
Crossing inner_edge_crossing(const Frame& frame, const ZigzagCorner& corner, float s);

// Finds the inner crossing (trying the other side for hairpins above 150
// degrees) and fits the corner's zones and bisector to it.
void resolve_corner_inner(const Frame& frame, ZigzagCorner& corner);

// Fan point at distance e along the outer fan of a corner.
Vec2 corner_fan_point(const Frame& frame, const ZigzagCorner& corner, float e);

// The outer fan of a corner, about one half spacing apart.
std::vector<Vec2> corner_fan(const Frame& frame, const ZigzagCorner& corner, float h);

// The drop every inner needle goes to.
Vec2 inner_pivot(const ZigzagCorner& corner);

// Edges of the band as cubic curves: (left edge on the positive side, right
// edge); nothing when the path gives no band.
using EdgePair = std::pair<std::vector<objects::CubicSegment>, std::vector<objects::CubicSegment>>;
std::optional<EdgePair> zigzag_along_path(const ZigzagPath& path, float spacing, float width,
                                          float align);

// Moves the ends of consecutive curves to their common midpoint (handles
// along); a closed edge also joins its last and first curve when they lie
// within 0.5 mm.
void smooth_edge_joins(std::vector<objects::CubicSegment>& edge, bool closed);

}  // namespace zigzag

// The needle direction an angle profile sets at arc length x: the first
// key's angle up to it, the last key's from it, the profile value between;
// nothing outside the keys' range, for an empty profile, or when the angle
// is not finite.
std::optional<Vec2> profile_direction_at(const Profile& angles, float x);

}  // namespace stitches
