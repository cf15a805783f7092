#include "algo/stitches/arc_table.h"

#include <algorithm>
#include <cmath>

#include "algo/stitches/siphash.h"

namespace stitches {

namespace {

// The curve in the scaled power form used by the arc-length table.
inline Vec2 scaled_power_point(Vec2 e, Vec2 f, Vec2 g, Vec2 h, float t) {
  const float u = 1.0f - t;
  const float t2 = t * t;
  const float t3 = t2 * t;
  const float u2 = u * u;
  const float u3 = u2 * u;
  return h * t3 + ((g * u) * t2 + ((f * u2) * t + e * u3));
}

// A segment whose control points all lie on one spot (within a
// millionth of a millimetre): it has no length and no direction.
bool is_point_segment(const CubicSegment& c) {
  constexpr float kSpot = 1e-6f;
  auto near = [&](Vec2 p) { return std::fabs(p.x - c.p0.x) <= kSpot && std::fabs(p.y - c.p0.y) <= kSpot; };
  return near(c.p1) && near(c.p2) && near(c.p3);
}

// Normalises v when the reciprocal of its length is a finite positive number.
inline std::optional<Vec2> try_normalise(Vec2 v) {
  const float inv = 1.0f / geom::length(v);
  if (std::isfinite(inv) && inv > 0.0f) return v * inv;
  return std::nullopt;
}

// The parameter at a length whose partition point in the table (the number
// of samples with a smaller length) is j.
SegmentParam param_at_index(const ArcTable& table, float length, std::size_t j) {
  if (j == 0) return {table.front().segment, table.front().t};
  if (j >= table.size()) return {table.back().segment, table.back().t};
  const ArcSample& a = table[j - 1];
  const ArcSample& b = table[j];
  const float span = b.length - a.length;
  const float f = span > 0.000001f ? (length - a.length) / span : 0.0f;
  if (a.segment == b.segment) return {a.segment, a.t + f * (b.t - a.t)};
  return {b.segment, f * b.t};
}

}  // namespace

Vec2 cubic_point(const CubicSegment& s, float t) {
  const float u = 1.0f - t;
  const float w0 = u * u * u;
  const float w1 = 3.0f * u * u * t;
  const float w2 = 3.0f * u * t * t;
  const float w3 = t * t * t;
  return {w0 * s.p0.x + w1 * s.p1.x + w2 * s.p2.x + w3 * s.p3.x,
          w0 * s.p0.y + w1 * s.p1.y + w2 * s.p2.y + w3 * s.p3.y};
}

bool is_straight(const CubicSegment& s) {
  const Vec2 d = s.p3 - s.p0;
  const float len2 = d.x * d.x + d.y * d.y;
  if (!(len2 > 1e-8f) || !std::isfinite(len2)) return false;
  const float len = std::sqrt(len2);
  auto on_chord = [&](Vec2 p, float& t) {
    const Vec2 v = p - s.p0;
    t = (v.x * d.x + v.y * d.y) / len2;
    return std::fabs(v.x * d.y - v.y * d.x) / len <= kStraightTolerance;
  };
  float t1 = 0.0f, t2 = 0.0f;
  if (!on_chord(s.p1, t1) || !on_chord(s.p2, t2)) return false;
  // Handles in order along the chord: the curve runs from start to end
  // without turning back or passing either end.
  return 0.0f <= t1 && t1 <= t2 && t2 <= 1.0f;
}

std::vector<Vec2> flatten_segments(const std::vector<CubicSegment>& segments) {
  std::vector<Vec2> out;
  if (segments.empty()) return out;
  std::size_t count = 1;
  for (const CubicSegment& s : segments) count += is_straight(s) ? 1 : 100;
  out.reserve(count);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i == 0) out.push_back(cubic_point(segments[i], 0.0f));
    if (is_straight(segments[i])) {
      out.push_back(cubic_point(segments[i], 1.0f));
      continue;
    }
    for (int k = 1; k <= 100; ++k) {
      out.push_back(cubic_point(segments[i], static_cast<float>(k) / 100.0f));
    }
  }
  if (out.size() >= 2) {
    const Vec2 d = out.back() - out.front();
    if (d.x * d.x + d.y * d.y < 1e-8f) out.pop_back();
  }
  return out;
}

std::vector<std::vector<Vec2>> flatten_subpaths(const std::vector<objects::Subpath>& subpaths) {
  std::vector<std::vector<Vec2>> out;
  for (const objects::Subpath& sp : subpaths) {
    if (sp.segments.empty()) continue;
    std::vector<Vec2> line = flatten_segments(sp.segments);
    if (!sp.closed) line.push_back(sp.segments.back().p3);
    out.push_back(std::move(line));
  }
  return out;
}

ArcTable arc_length_table(const std::vector<CubicSegment>& segments) {
  std::vector<float> table;
  table.reserve(segments.size() * kArcSamplesPerSegment);
  const float k = kPixelsPerMm;
  float sum = 0.0f;
  Vec2 q_prev;
  for (std::size_t s = 0; s < segments.size(); ++s) {
    const CubicSegment& seg = segments[s];
    const Vec2 e = seg.p0 * k;
    const Vec2 f = (seg.p1 * k) * 3.0f;
    const Vec2 g = (seg.p2 * k) * 3.0f;
    const Vec2 h = seg.p3 * k;
    const Vec2 q0 = scaled_power_point(e, f, g, h, 0.0f);
    if (s > 0) sum += geom::length(q0 - q_prev) / k;
    table.push_back(sum);
    q_prev = q0;
    // A spot adds no length (its curve, evaluated, wobbles by rounding).
    const bool spot = is_point_segment(seg);
    for (int i = 1; i < kArcSamplesPerSegment; ++i) {
      const float t = static_cast<float>(i) / 200.0f;
      if (spot) {
        table.push_back(sum);
        continue;
      }
      const Vec2 q = scaled_power_point(e, f, g, h, t);
      sum += geom::length(q - q_prev) / k;
      table.push_back(sum);
      q_prev = q;
    }
  }
  return ArcTable(std::move(table));
}

std::vector<float> segment_start_lengths(const ArcTable& table, std::size_t segment_count) {
  std::vector<float> out;
  if (table.empty() || segment_count == 0) return out;
  out.assign(segment_count + 1, 0.0f);
  // A segment starts at its first sample; the table may hold fewer segments
  // than asked for, whose starts then stay 0.
  const std::vector<float>& lengths = table.lengths();
  const std::size_t per = static_cast<std::size_t>(kArcSamplesPerSegment);
  for (std::size_t seg = 1; seg < segment_count && seg * per < lengths.size(); ++seg) out[seg] = lengths[seg * per];
  out[segment_count] = lengths.back();
  return out;
}

float table_total(const ArcTable& table) { return table.empty() ? 0.0f : table.back().length; }

namespace {

// The number of samples with length < L, searched from a hint: when every
// sample before the hint is below L, the search gallops forward from there,
// otherwise it searches the part before the hint. Either way the partition
// point of the whole (sorted) table is found.
std::size_t locate(const ArcTable& arc, float length, std::size_t hint) {
  const std::vector<float>& table = arc.lengths();
  const auto below = [length](float l) { return l < length; };
  const std::size_t m = table.size();
  hint = std::min(hint, m);
  if (hint > 0 && !below(table[hint - 1])) {
    return static_cast<std::size_t>(
        std::partition_point(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(hint), below) -
        table.begin());
  }
  std::size_t lo = hint, step = 1;
  std::size_t hi = lo;
  while (hi < m && below(table[hi])) {
    lo = hi + 1;
    hi = std::min(m, hi + step);
    step *= 2;
  }
  return static_cast<std::size_t>(
      std::partition_point(table.begin() + static_cast<std::ptrdiff_t>(lo),
                           table.begin() + static_cast<std::ptrdiff_t>(std::max(lo, hi)), below) -
      table.begin());
}

std::optional<PointDir> point_at_index(const ArcTable& table,
                                       const std::vector<CubicSegment>& segments, float length,
                                       std::size_t j);

// The number of samples with length < L.
std::size_t partition_at(const ArcTable& table, float length) {
  const std::vector<float>& l = table.lengths();
  return static_cast<std::size_t>(std::lower_bound(l.begin(), l.end(), length) - l.begin());
}

}  // namespace

SegmentParam param_at_length(const ArcTable& table, float length) {
  return param_at_index(table, length, partition_at(table, length));
}

std::optional<PointDir> point_at_length(const ArcTable& table,
                                        const std::vector<CubicSegment>& segments, float length) {
  if (table.empty()) return std::nullopt;
  return point_at_index(table, segments, length, partition_at(table, length));
}

std::optional<PointDir> point_at_length_hinted(const ArcTable& table,
                                               const std::vector<CubicSegment>& segments,
                                               float length, std::size_t& hint) {
  if (table.empty()) return std::nullopt;
  hint = locate(table, length, hint);
  return point_at_index(table, segments, length, hint);
}

namespace {

// The unit direction of travel on c at t, from the derivative of the curve
// scaled as the table measures it, or from its handles where that vanishes.
std::optional<Vec2> direction_at(const CubicSegment& c, float t) {
  const float k = kPixelsPerMm;
  const CubicSegment scaled{c.p0 * k, c.p1 * k, c.p2 * k, c.p3 * k};
  const float t2 = t * t;
  const float a3 = 3.0f * t2;
  const float a2 = 6.0f * t - 9.0f * t2;
  const float a1 = 9.0f * t2 - 12.0f * t + 3.0f;
  const float a0 = 6.0f * t - 3.0f * t2 - 3.0f;
  const Vec2 d = scaled.p3 * a3 + scaled.p2 * a2 + scaled.p1 * a1 + scaled.p0 * a0;
  std::optional<Vec2> dir = try_normalise(d);
  if (!dir) {
    if (t < 0.5f) {
      dir = try_normalise(c.p1 - c.p0);
      if (!dir) dir = try_normalise(c.p2 - c.p0);
    } else {
      dir = try_normalise(c.p3 - c.p2);
      if (!dir) dir = try_normalise(c.p3 - c.p1);
    }
  }
  if (!dir) dir = try_normalise(c.p3 - c.p0);
  return dir;
}

// The direction at a segment that is a single spot (a zero-length segment,
// as a path's seam often holds): the path goes on as the next segment with a
// length starts, or, after the last one, as the one before it ends.
std::optional<Vec2> direction_through_spot(const ArcTable& table, const std::vector<CubicSegment>& segments,
                                           float at_length) {
  const auto after = std::upper_bound(table.begin(), table.end(), at_length,
                                      [](float l, const ArcSample& s) { return l < s.length; });
  if (after != table.end() && after->segment < segments.size()) {
    if (auto d = direction_at(segments[after->segment], 0.0f)) return d;
  }
  const auto before = std::lower_bound(table.begin(), table.end(), at_length,
                                       [](const ArcSample& s, float l) { return s.length < l; });
  if (before != table.begin()) {
    const ArcSample& s = *(before - 1);
    if (s.segment < segments.size()) return direction_at(segments[s.segment], 1.0f);
  }
  return std::nullopt;
}

std::optional<PointDir> point_at_index(const ArcTable& table,
                                       const std::vector<CubicSegment>& segments, float length,
                                       std::size_t j) {
  const SegmentParam at = param_at_index(table, length, j);
  const std::uint64_t seg = at.segment;
  const float t = at.t;
  if (seg >= segments.size()) return std::nullopt;
  const CubicSegment& c = segments[seg];
  const float k = kPixelsPerMm;
  const CubicSegment scaled{c.p0 * k, c.p1 * k, c.p2 * k, c.p3 * k};
  PointDir out;
  out.point = cubic_point(scaled, t) / k;
  std::optional<Vec2> dir;
  if (is_point_segment(c)) dir = direction_through_spot(table, segments, table[std::min(j, table.size() - 1)].length);
  if (!dir) dir = direction_at(c, t);
  out.dir = dir.value_or(Vec2{1.0f, 0.0f});
  return out;
}

}  // namespace

std::uint64_t segments_digest(const std::vector<CubicSegment>& segments) {
  SipHasher13 h;
  h.write_u64(segments.size());
  for (const CubicSegment& s : segments) {
    for (const Vec2& p : {s.p0, s.p1, s.p2, s.p3}) {
      h.write_f32(p.x);
      h.write_f32(p.y);
    }
  }
  return h.finish();
}

ArcData compute_arc_data(const std::vector<CubicSegment>& segments) {
  auto table = std::make_shared<const ArcTable>(arc_length_table(segments));
  auto starts = std::make_shared<const std::vector<float>>(segment_start_lengths(*table, segments.size()));
  return {std::move(table), std::move(starts)};
}

ArcData arc_table_cache_get(ArcTableCache& cache, std::uint32_t object_id,
                            std::uint64_t subpath_index,
                            const std::vector<CubicSegment>& segments) {
  const std::uint64_t digest = segments_digest(segments);
  const ArcTableKey key{object_id, subpath_index};
  auto it = cache.entries.find(key);
  if (it != cache.entries.end() && it->second.digest == digest) {
    return {it->second.table, it->second.starts};
  }
  ArcData data = compute_arc_data(segments);
  cache.entries.insert_or_assign(key, ArcTableEntry{data.table, data.starts, digest});
  return data;
}

}  // namespace stitches
