// Motif warping: the mapping from a motif's rectangle into a column, its
// derivative, and subpaths carried across with their node data.

#include "algo/stitches/motif_warp.h"

#include <algorithm>
#include <cmath>

#include "algo/stitches/arc_table.h"

namespace stitches::motif {

namespace {

// The pair holds the images of the x and y unit directions, so this is a matrix-vector product.
Vec2 carry_vector(const std::pair<Vec2, Vec2>& j, Vec2 v) { return j.first * v.x + j.second * v.y; }

// A width and angle carried across at motif point p.
objects::NodeProps carry(const MotifFrame& frame, Vec2 p, objects::NodeProps props) {
  props.angle_deg = frame.map_angle(p, props.angle_deg);
  // The width grows with the stretch across the band: a motif 5 across laid in a band 10 wide
  // doubles it.
  if (props.width_mm) props.width_mm = *props.width_mm * ::geom::length(frame.jacobian(p).second);
  return props;
}

// Values 2 and 4 at g = 0.25 give 2.5. With only one side set that value holds along the whole
// segment, and with neither the result stays empty.
std::optional<float> blend(const std::optional<float>& a, const std::optional<float>& b, float g) {
  if (a && b) return *a + g * (*b - *a);
  if (a) return a;
  return b;
}

// Splits c at parameter t (de Casteljau): the part before and the part after.
std::pair<objects::CubicSegment, objects::CubicSegment> split_at(const objects::CubicSegment& c, float t) {
  const Vec2 a = ::geom::lerp(c.p0, c.p1, t);
  const Vec2 b = ::geom::lerp(c.p1, c.p2, t);
  const Vec2 d = ::geom::lerp(c.p2, c.p3, t);
  const Vec2 ab = ::geom::lerp(a, b, t);
  const Vec2 bd = ::geom::lerp(b, d, t);
  const Vec2 m = ::geom::lerp(ab, bd, t);
  return {{c.p0, a, ab, m}, {m, bd, d, c.p3}};
}

}  // namespace

float MotifFrame::step() const {
  // A width that is not a number falls back to the length; if the length is not one either, the
  // final test returns the smallest step, so jacobian never divides by zero.
  const float w = std::isnan(motif_width) ? motif_length : motif_width;
  const float big = motif_length < w ? w : motif_length;
  const float e = big * 0.001f;
  return e < 0.0001f || std::isnan(e) ? 0.0001f : e;
}

Vec2 MotifFrame::map_point(Vec2 p) const {
  const std::vector<float>& q = column.stations;
  const std::size_t n = q.size();
  // Turns motif x into a column coordinate: with motif length 10, copy length 8.4 and start 10.4,
  // x = 5 lands at 14.6.
  const float pos = p.x / motif_length * length + start;
  std::size_t i = 0;
  float f = 0.0f;
  if (pos <= 0.0f) {
    // Here f is zero or negative, which continues the first span backwards; past the end f is at
    // least 1 and continues the last span forwards.
    f = pos / std::max(q[1] - q[0], 0.000001f);
  } else if (pos >= column.total) {
    i = n - 2;
    f = (pos - column.total) / std::max(q[n - 1] - q[n - 2], 0.000001f) + 1.0f;
  } else {
    const auto it = std::upper_bound(q.begin(), q.end(), pos);
    const std::ptrdiff_t k = (it - q.begin()) - 1;
    // The clamp keeps i + 1 a valid station, also when pos is not a number and the search runs to
    // the end.
    i = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(k, 0, static_cast<std::ptrdiff_t>(n) - 2));
    f = (pos - q[i]) / std::max(q[i + 1] - q[i], 0.000000001f);
  }
  // v is 0 on rail_a and 1 on rail_b, and flip swaps the two. Values outside that range continue
  // the rung in a straight line.
  float v = p.y / motif_width;
  if (flip) v = 1.0f - v;
  const Vec2 pa = column.rail_a[i] * (1.0f - f) + column.rail_a[i + 1] * f;
  const Vec2 pb = column.rail_b[i] * (1.0f - f) + column.rail_b[i + 1] * f;
  return pb * v + pa * (1.0f - v);
}

std::pair<Vec2, Vec2> MotifFrame::jacobian(Vec2 p) const {
  const float e = step();
  const Vec2 jx = (map_point(p + Vec2{e, 0.0f}) - map_point(p - Vec2{e, 0.0f})) / (2.0f * e);
  const Vec2 jy = (map_point(p + Vec2{0.0f, e}) - map_point(p - Vec2{0.0f, e})) / (2.0f * e);
  return {jx, jy};
}

std::optional<float> MotifFrame::map_angle(Vec2 p, std::optional<float> angle_deg) const {
  if (!angle_deg) return std::nullopt;
  const float r = *angle_deg * 0.017453292f;
  const auto [jx, jy] = jacobian(p);
  const Vec2 d = jx * std::cos(r) + jy * std::sin(r);
  if (d.x * d.x + d.y * d.y < 1e-12f) return angle_deg;
  // The result lies within -180 to 180 degrees, so an input of 270 comes back as -90 even where
  // nothing is distorted.
  return std::atan2(d.y, d.x) * 57.29578f;
}

objects::Subpath warp_subpath(const objects::Subpath& path, const std::vector<std::uint32_t>& counts,
                              const MotifFrame& frame) {
  objects::Subpath out;
  out.closed = path.closed;
  const std::size_t nseg = path.segments.size();
  auto count_of = [&](std::size_t i) -> std::uint32_t {
    return i < counts.size() && counts[i] > 0 ? counts[i] : 1u;
  };

  // Index of the first output piece of each source segment; node properties and meta nodes are
  // placed through it.
  std::vector<std::size_t> new_index(nseg, 0);
  std::vector<Vec2> piece_starts;  // motif-space start of every piece
  for (std::size_t i = 0; i < nseg; ++i) {
    new_index[i] = out.segments.size();
    const std::uint32_t k = count_of(i);
    objects::CubicSegment rest = path.segments[i];
    for (std::uint32_t l = 0; l < k; ++l) {
      objects::CubicSegment piece = rest;
      if (l + 1 < k) {
        // Cutting 1/(k - l) off the remainder gives equal parameter pieces: for k = 4 the cuts are
        // at 1/4, 1/3 and 1/2 of what is left, and the last piece is the rest.
        auto parts = split_at(rest, 1.0f / static_cast<float>(k - l));
        piece = parts.first;
        rest = parts.second;
      }
      const Vec2 m0 = frame.map_point(piece.p0);
      const Vec2 m3 = frame.map_point(piece.p3);
      // End points are mapped exactly, while handles go through the derivative there, so tangents
      // follow the mapping. In between the cubic only approximates the warped curve, which is why
      // long segments are cut first.
      out.segments.push_back({m0, m0 + carry_vector(frame.jacobian(piece.p0), piece.p1 - piece.p0),
                              m3 + carry_vector(frame.jacobian(piece.p3), piece.p2 - piece.p3), m3});
      piece_starts.push_back(piece.p0);
    }
  }

  if (!path.node_modes.empty()) {
    for (std::size_t i = 0; i < nseg; ++i) {
      out.node_modes.push_back(i < path.node_modes.size() ? path.node_modes[i] : objects::NodeMode::Smooth);
      // Nodes created by cutting lie inside what was one curve, so they are smooth. Entries beyond
      // the segment count are appended unchanged after the loop.
      for (std::uint32_t m = 1; m < count_of(i); ++m) out.node_modes.push_back(objects::NodeMode::Smooth);
    }
    for (std::size_t j = nseg; j < path.node_modes.size(); ++j) out.node_modes.push_back(path.node_modes[j]);
  }

  // With fewer properties than segments none are carried, and the output has an empty list.
  if (path.anchor_props.size() >= nseg) {
    const auto& props = path.anchor_props;
    for (std::size_t i = 0; i < nseg; ++i) {
      const objects::NodeProps& p = props[i];
      const objects::NodeProps& nx = i + 1 < props.size() ? props[i + 1] : props[i];
      const std::uint32_t k = count_of(i);
      for (std::uint32_t m = 0; m < k; ++m) {
        objects::NodeProps e = p;
        if (m > 0) {
          // Cutting into 4 a segment whose width runs from 2 to 4 gives its pieces 2, 2.5, 3 and
          // 3.5.
          const float g = static_cast<float>(m) / static_cast<float>(k);
          e.width_mm = blend(p.width_mm, nx.width_mm, g);
          e.angle_deg = blend(p.angle_deg, nx.angle_deg, g);
        }
        out.anchor_props.push_back(carry(frame, piece_starts[new_index[i] + m], e));
      }
    }
    const Vec2 end = nseg > 0 ? path.segments.back().p3 : Vec2{0.0f, 0.0f};
    for (std::size_t j = nseg; j < props.size(); ++j) out.anchor_props.push_back(carry(frame, end, props[j]));
  }

  for (const objects::MetaNode& meta : path.meta_nodes) {
    if (meta.seg_idx >= nseg) continue;
    const std::uint32_t k = count_of(meta.seg_idx);
    const float t = std::isnan(meta.seg_arc_t) ? 0.0f : std::clamp(meta.seg_arc_t, 0.0f, 1.0f);
    const float kt = static_cast<float>(k) * t;
    // With 4 pieces t = 0.6 gives 2.4, so piece 2 at 0.4. The cap matters at t = 1, which becomes
    // piece 3 at 1 instead of a piece that does not exist.
    const float r = std::min(std::floor(kt), static_cast<float>(k - 1));
    objects::MetaNode moved = meta;
    moved.seg_idx = new_index[meta.seg_idx] + static_cast<std::uint64_t>(r);
    moved.seg_arc_t = kt - r;
    moved.props = carry(frame, cubic_point(path.segments[meta.seg_idx], t), meta.props);
    out.meta_nodes.push_back(moved);
  }
  return out;
}

}  // namespace stitches::motif
