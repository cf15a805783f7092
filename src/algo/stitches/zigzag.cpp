#include "algo/stitches/zigzag.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "algo/stitches/numeric.h"
#include "algo/stitches/satin_pattern.h"
#include "algo/stitches/stitch_guard.h"

namespace stitches {

namespace zigzag {

namespace {

constexpr float kCornerTurn = 0.34906587f;   // 20 degrees
constexpr float kHairpinTurn = 2.617994f;    // 150 degrees
constexpr float kMinDrop2 = 0.0025000002f;   // drops closer than 0.05 mm are left out
// Needle directions whose sum is shorter than this point straight against
// each other (a turn within a hundredth of a degree of 180).
constexpr float kReversalSum = 1.75e-4f;
// Fan points of one corner at most (a band hundreds of millimetres wide).
constexpr std::size_t kMaxFanPoints = 16384;

std::optional<Vec2> normalised(Vec2 v) {
  const float len = length(v);
  const float inv = 1.0f / len;
  if (std::isfinite(inv) && inv > 0.0f) return v * inv;
  return std::nullopt;
}

float clamped_acos(float d) { return std::acos(std::clamp(d, -1.0f, 1.0f)); }

float half_width_at(const ZigzagProfile& p, float x) {
  const Profile& keys = p.width_keys;
  float w;
  if (keys.empty() || x <= keys.front().position) {
    w = p.default_width * 0.5f;
  } else if (x >= keys.back().position) {
    w = keys.back().value * 0.5f;
  } else {
    w = std::fmax(profile_value_at(keys, x), 0.0f) * 0.5f;
  }
  // A width that is not a number (or infinite) sews as no width at all.
  return std::isfinite(w) ? w : 0.0f;
}

// Needle direction at x for the unit tangent t (rule 1 of the local frame).
Vec2 needle_direction(const ZigzagProfile& p, float x, Vec2 t) {
  const auto over = profile_direction_at(p.angle_keys, x);
  if (!over) return {-t.y, t.x};
  // An override is turned to the positive side of the path when the band is
  // aligned to one side (or for outlines).
  if ((p.always_orient || p.align != 0.0f) && t.y * over->x > t.x * over->y) return -*over;
  return *over;
}

// The local frame at x from the path's point and tangent there.
ZigzagSample make_sample(const ZigzagProfile& p, float x, const PointDir& pd) {
  ZigzagSample s;
  s.point = pd.point;
  s.tangent = pd.dir;
  s.direction = needle_direction(p, x, pd.dir);
  const float w = half_width_at(p, x);
  s.left_extent = w * (1.0f + p.align) + p.pull_comp;
  s.right_extent = w * (1.0f - p.align) + p.pull_comp;
  s.position = x;
  return s;
}

// A corner where the path goes straight back the way it came.
bool is_reversal(const ZigzagCorner& c) { return length(c.dir_before + c.dir_after) < kReversalSum; }

float extent_on(const ZigzagSample& s, float side) { return side > 0.0f ? s.left_extent : s.right_extent; }

Vec2 sample_drop(const ZigzagSample& s, float side) {
  return s.point + s.direction * (extent_on(s, side) * side);
}

// Extents and side, bisector and zone of a corner whose point, tangents,
// directions and turn are set (steps d to h of the corner search).
void finish_corner(const Frame& f, ZigzagCorner& c, float width_at) {
  const ZigzagSample ext = make_sample(f.profile, width_at, {c.point, c.tangent_before});
  const float left = ext.left_extent;
  const float right = ext.right_extent;
  const float cr = c.dir_before.x * c.dir_after.y - c.dir_before.y * c.dir_after.x;
  c.side = cr >= 0.0f ? 1.0f : -1.0f;
  c.inner_extent = c.side > 0.0f ? left : right;
  c.outer_extent = c.side > 0.0f ? right : left;
  // Where the path turns straight back the needle directions either side
  // cancel, and rounding gives their sum any direction: the bisector then
  // comes from the tangents.
  const Vec2 sum = c.dir_before + c.dir_after;
  const auto b = length(sum) >= kReversalSum ? normalised(sum) : std::nullopt;
  if (b) {
    c.bisector = *b * c.side;
  } else if (const auto b2 = normalised(c.tangent_after - c.tangent_before)) {
    c.bisector = *b2;
  } else {
    c.bisector = -c.tangent_before;
  }
  const float product = std::tan(c.turn / 2.0f) * c.inner_extent;
  float zone = std::min(product, 4.0f * c.inner_extent);
  // A turn straight back is rounded to just above half a turn in floats:
  // its tangent is then hugely negative, and the zone takes its widest.
  if (!std::isfinite(product) || product < 0.0f) zone = 4.0f * c.inner_extent;
  c.zone_before = zone;
  c.zone_after = zone;
  if (is_reversal(c)) {
    // Straight back: the band turns round the point itself, its inner
    // drops on the point and the fan round it a band's reach either way.
    c.zone_before = c.inner_extent;
    c.zone_after = c.inner_extent;
    return;
  }
  resolve_corner_inner(f, c);
}

// Arc-length position of the corner between samples a and b.
float corner_position(const Frame& f, const ZigzagSample& a, const ZigzagSample& b) {
  for (float q : f.path.starts) {
    if (a.position < q && q <= b.position) return q;
  }
  float k = (a.position + b.position) / 2.0f;
  float best = 0.0f;
  std::optional<std::pair<float, Vec2>> prev;
  for (int j = 0; j <= 16; ++j) {
    const float u = a.position + static_cast<float>(j) * (b.position - a.position) * 0.0625f;
    const auto pd = point_at_length(f.path.table, f.path.segments, u);
    if (!pd) continue;
    if (prev) {
      const float turn = clamped_acos(dot(prev->second, pd->dir));
      if (turn > best) {
        best = turn;
        k = (prev->first + u) / 2.0f;
      }
    }
    prev = std::make_pair(u, pd->dir);
  }
  return k;
}

std::optional<ZigzagCorner> corner_between(const Frame& f, const ZigzagSample& a,
                                           const ZigzagSample& b, float h) {
  const float turn = clamped_acos(dot(a.tangent, b.tangent));
  if (!(turn > kCornerTurn)) return std::nullopt;
  const float k = corner_position(f, a, b);
  const auto at = point_at_length(f.path.table, f.path.segments, k);
  if (!at) return std::nullopt;
  ZigzagCorner c;
  c.position = k;
  c.point = at->point;
  const float e = std::min(h * 0.02f, 0.005f);
  const float xb = std::fmax(k - e, 0.0f);
  const float xa = std::fmin(k + e, f.total);
  const auto tb = point_at_length(f.path.table, f.path.segments, xb);
  const auto ta = point_at_length(f.path.table, f.path.segments, xa);
  bool local = false;
  if (tb && ta) {
    const Vec2 db = needle_direction(f.profile, xb, tb->dir);
    const Vec2 da = needle_direction(f.profile, xa, ta->dir);
    const float t2 = clamped_acos(dot(db, da));
    // The path either side of the corner runs on as the samples do, so the
    // corner is the one turn between them; where it turns again before the
    // next sample (a hair's step back before it turns, a tight cluster of
    // nodes), the samples' tangents give the turn the band makes.
    const bool one_turn = clamped_acos(dot(tb->dir, a.tangent)) <= kCornerTurn &&
                          clamped_acos(dot(ta->dir, b.tangent)) <= kCornerTurn;
    if (t2 > kCornerTurn && one_turn) {
      c.tangent_before = tb->dir;
      c.tangent_after = ta->dir;
      c.dir_before = db;
      c.dir_after = da;
      c.turn = t2;
      local = true;
    }
  }
  if (!local) {
    c.tangent_before = a.tangent;
    c.tangent_after = b.tangent;
    c.dir_before = a.direction;
    c.dir_after = b.direction;
    c.turn = turn;
  }
  finish_corner(f, c, k);
  return c;
}

std::optional<ZigzagCorner> seam_corner(const Frame& f, const ZigzagSample& first) {
  const auto end = point_at_length(f.path.table, f.path.segments, f.total);
  if (!end) return std::nullopt;
  const Vec2 dir_end = needle_direction(f.profile, f.total, end->dir);
  const float turn = clamped_acos(dot(dir_end, first.direction));
  if (!(turn > kCornerTurn)) return std::nullopt;
  ZigzagCorner c;
  c.position = f.total;
  c.point = first.point;
  c.tangent_before = end->dir;
  c.tangent_after = first.tangent;
  c.dir_before = dir_end;
  c.dir_after = first.direction;
  c.turn = turn;
  c.seam = true;
  finish_corner(f, c, 0.0f);
  return c;
}

// The room left for a zone once a neighbour's zone z has taken its share.
float room_after_neighbour(float room, std::optional<float> z) {
  if (!z) return room;
  return std::fmax(room - std::fmin(*z, room / 2.0f), 0.0f);
}

void shrink(float& zone, float room) {
  if (!std::isnan(room)) zone = std::min(zone, room);
}

// Neighbouring zones never overlap: each corner keeps its own zone where it
// fits and at least half of every gap to a neighbour.
void clamp_zones(ZigzagLayout& layout, float total) {
  auto& cs = layout.corners;
  const std::size_t n = cs.size();
  std::vector<float> zb(n), za(n);
  for (std::size_t k = 0; k < n; ++k) {
    zb[k] = cs[k].zone_before;
    za[k] = cs[k].zone_after;
  }
  std::optional<float> seam_zb, seam_za;
  if (layout.seam_corner) {
    seam_zb = layout.seam_corner->zone_before;
    seam_za = layout.seam_corner->zone_after;
  }
  for (std::size_t k = 0; k < n; ++k) {
    const float p = cs[k].position;
    const float room_b = k > 0 ? std::fmax(p - cs[k - 1].position, 0.0f) : std::fmax(p, 0.0f);
    const std::optional<float> nb = k > 0 ? std::optional<float>(za[k - 1]) : seam_za;
    const float room_a =
        k + 1 < n ? std::fmax(cs[k + 1].position - p, 0.0f) : std::fmax(total - p, 0.0f);
    const std::optional<float> na = k + 1 < n ? std::optional<float>(zb[k + 1]) : seam_zb;
    shrink(cs[k].zone_before, room_after_neighbour(room_b, nb));
    shrink(cs[k].zone_after, room_after_neighbour(room_a, na));
  }
  if (layout.seam_corner) {
    ZigzagCorner& s = *layout.seam_corner;
    const float p_last = n > 0 ? cs.back().position : 0.0f;
    const float p_first = n > 0 ? cs.front().position : total;
    const float z_last = n > 0 ? za.back() : *seam_za;
    const float z_first = n > 0 ? zb.front() : *seam_zb;
    shrink(s.zone_before, room_after_neighbour(std::fmax(total - p_last, 0.0f), z_last));
    shrink(s.zone_after, room_after_neighbour(std::fmax(p_first, 0.0f), z_first));
  }
}

struct EdgeLine {
  std::vector<Vec2> points;
  std::vector<float> dist;
};

// One inner edge of a corner: from the corner outwards along the path on
// side s, up to four times the extent.
EdgeLine corner_edge(const Frame& f, const ZigzagCorner& c, float s, float b, bool after) {
  EdgeLine line;
  const Vec2 dir = after ? c.dir_after : c.dir_before;
  line.points.push_back(c.point + dir * (s * b));
  line.dist.push_back(0.0f);
  const float room = c.seam ? f.total * 0.5f : (after ? f.total - c.position : c.position);
  const float len = std::fmin(4.0f * b, room);
  for (int i = 1; i <= 32; ++i) {
    const float w = static_cast<float>(i) * len / 32.0f;
    float x;
    if (c.seam) {
      x = after ? w : f.total - w;
    } else {
      x = after ? std::fmin(c.position + w, f.total) : std::fmax(c.position - w, 0.0f);
    }
    if (const auto p = f.needle_point_at(x, s)) {
      line.points.push_back(*p);
      line.dist.push_back(w);
    }
  }
  return line;
}

}  // namespace

std::optional<ZigzagSample> Frame::sample_at(float x) const {
  const auto pd = point_at_length(path.table, path.segments, x);
  if (!pd) return std::nullopt;
  return make_sample(profile, x, *pd);
}

std::optional<Vec2> Frame::needle_point_at(float x, float s) const {
  const auto f = sample_at(x);
  if (!f) return std::nullopt;
  return sample_drop(*f, s);
}

std::optional<Vec2> Frame::edge_point_at(float x, float s) const {
  return needle_point_at(std::clamp(x, 0.0f, total), s);
}

std::optional<ZigzagLayout> zigzag_stitches(const Frame& f, float h) {
  ZigzagLayout layout;
  std::size_t hint = 0;
  float x = 0.0f;
  const float limit = f.total + 0.000001f;
  while (x <= limit && layout.samples.size() < kMaxSamples) {
    const float p = std::fmin(x, f.total);
    if (const auto pd = point_at_length_hinted(f.path.table, f.path.segments, p, hint)) {
      layout.samples.push_back(make_sample(f.profile, p, *pd));
    }
    const float next = x + h;
    if (!(next > x)) break;  // the step vanished at this magnitude
    x = next;
  }
  if (layout.samples.empty()) return std::nullopt;
  for (std::size_t i = 0; i + 1 < layout.samples.size(); ++i) {
    if (auto c = corner_between(f, layout.samples[i], layout.samples[i + 1], h)) {
      layout.corners.push_back(*c);
    }
  }
  if (f.path.closed) layout.seam_corner = seam_corner(f, layout.samples.front());
  clamp_zones(layout, f.total);
  return layout;
}

Crossing inner_edge_crossing(const Frame& f, const ZigzagCorner& c, float s) {
  Crossing best;
  const float b = s == c.side ? c.inner_extent : c.outer_extent;
  if (!(b >= 0.0001f)) return best;
  const EdgeLine before = corner_edge(f, c, s, b, false);
  const EdgeLine after = corner_edge(f, c, s, b, true);
  float best_score = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i + 1 < before.points.size(); ++i) {
    const Vec2 a1 = before.points[i];
    const Vec2 d1 = before.points[i + 1] - a1;
    for (std::size_t j = 0; j + 1 < after.points.size(); ++j) {
      const Vec2 a2 = after.points[j];
      const Vec2 d2 = after.points[j + 1] - a2;
      const float denom = cross(d1, d2);
      if (!(std::fabs(denom) >= 1e-9f)) continue;
      const Vec2 w = a2 - a1;
      const float t = cross(w, d2) / denom;
      const float u = cross(w, d1) / denom;
      if (!(t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f)) continue;
      const float db = before.dist[i] + (before.dist[i + 1] - before.dist[i]) * t;
      const float da = after.dist[j] + (after.dist[j + 1] - after.dist[j]) * u;
      const float score = db + da;
      if (!best.found || score < best_score) {
        best.found = true;
        best_score = score;
        best.before = db;
        best.after = da;
        best.point = a1 + d1 * t;
      }
    }
  }
  return best;
}

void resolve_corner_inner(const Frame& f, ZigzagCorner& c) {
  Crossing x = inner_edge_crossing(f, c, c.side);
  if (!x.found && c.turn > kHairpinTurn) {
    const Crossing other = inner_edge_crossing(f, c, -c.side);
    if (other.found) {
      c.side = -c.side;
      std::swap(c.inner_extent, c.outer_extent);
      x = other;
    }
  }
  if (!x.found) return;
  c.crossing_found = true;
  c.zone_before = x.before;
  c.zone_after = x.after;
  c.crossing_before = x.before;
  c.crossing_after = x.after;
  c.crossing_point = x.point;
  if (const auto b = normalised(x.point - c.point)) c.bisector = *b;
}

Vec2 corner_fan_point(const Frame& f, const ZigzagCorner& c, float e) {
  const float o = -c.side;
  const float r = c.outer_extent;
  const Vec2 ob = c.point + c.dir_before * (o * r);
  const Vec2 oa = c.point + c.dir_after * (o * r);
  const float zb = c.zone_before;
  const float za = c.zone_after;
  const float arc = r * c.turn;
  if (e < zb) {
    const float rest = zb - e;
    if (rest > 0.001f) {
      const float x = c.seam ? f.total - rest : std::fmax(c.position - rest, 0.0f);
      if (const auto p = f.needle_point_at(x, o)) return *p;
    }
    const Vec2 start = ob - c.tangent_before * zb;
    return start + (ob - start) * (e / zb);
  }
  if (e >= zb + arc) {
    if (!(za > 0.000001f)) return oa;
    const float rest = std::fmin(e - zb - arc, za);
    if (rest > 0.001f) {
      const float x = c.seam ? rest : std::fmin(c.position + rest, f.total);
      if (const auto p = f.needle_point_at(x, o)) return *p;
    }
    const Vec2 end = oa + c.tangent_after * za;
    return oa + (end - oa) * std::clamp(rest / za, 0.0f, 1.0f);
  }
  const Vec2 vb = c.dir_before * o;
  const Vec2 va = c.dir_after * o;
  const float phi = clamped_acos(dot(vb, va));
  if (!(phi >= 0.000001f)) return c.point + vb * r;
  float angle = ((e - zb) / arc) * phi;
  const float turn_cross = vb.x * va.y - vb.y * va.x;
  if (is_reversal(c)) {
    // Straight back: the fan goes round the front of the point, where the
    // path ends, not across the band behind it.
    const Vec2 quarter{-vb.y, vb.x};
    if (dot(quarter, c.tangent_before) < 0.0f) angle = -angle;
  } else if (turn_cross < 0.0f) {
    angle = -angle;
  }
  const float cs = std::cos(angle);
  const float sn = std::sin(angle);
  const Vec2 rotated{vb.x * cs - vb.y * sn, vb.x * sn + vb.y * cs};
  return c.point + rotated * r;
}

std::vector<Vec2> corner_fan(const Frame& f, const ZigzagCorner& c, float h) {
  const float len = c.zone_before + c.outer_extent * c.turn + c.zone_after;
  if (!(len >= 0.000001f)) return {c.point + c.dir_before * (-c.side * c.outer_extent)};
  const float steps = std::round(len / (2.0f * h));
  const std::size_t n =
      std::clamp<std::size_t>(static_cast<std::size_t>(sat_u32(steps)), 1, kMaxFanPoints - 1);
  std::vector<Vec2> fan;
  fan.reserve(n + 1);
  for (std::size_t i = 0; i <= n; ++i) {
    fan.push_back(corner_fan_point(f, c, static_cast<float>(i) * len / static_cast<float>(n)));
  }
  return fan;
}

Vec2 inner_pivot(const ZigzagCorner& c) {
  if (is_reversal(c)) return c.point;
  if (c.crossing_found && std::fabs(c.crossing_before - c.zone_before) < 0.00001f &&
      std::fabs(c.crossing_after - c.zone_after) < 0.00001f) {
    return c.crossing_point;
  }
  const float z = std::min(c.zone_before, c.zone_after);
  return c.point + c.bisector * std::sqrt(z * z + c.inner_extent * c.inner_extent);
}

}  // namespace zigzag

namespace {

using zigzag::Frame;
using zigzag::ZigzagCorner;
using zigzag::ZigzagSample;

bool too_close(const std::vector<Stitch>& out, Vec2 p) {
  if (out.empty()) return false;
  const float dx = out.back().x - p.x;
  const float dy = out.back().y - p.y;
  return dx * dx + dy * dy < zigzag::kMinDrop2;
}

// The path round a corner as a polyline, to keep the corner's inner drops
// in the band: where the legs curve or the corner is crowded, the pivot
// that straight legs would put inside the band can fall outside it.
struct CornerReach {
  const Frame& frame;
  const ZigzagCorner& corner;
  float reach = 0.0f;  // the widest the band reaches from the path here
  mutable std::vector<Vec2> around;  // sampled on the first question
  mutable bool sampled = false;

  CornerReach(const Frame& f, const ZigzagCorner& c)
      : frame(f), corner(c), reach(std::fmax(c.inner_extent, c.outer_extent)) {}

  void sample() const {
    sampled = true;
    const float span = corner.zone_before + corner.zone_after + 2.0f * reach;
    if (!(span > 0.0f) || !std::isfinite(span)) return;
    constexpr int kSteps = 48;
    around.reserve(kSteps + 1);
    for (int i = 0; i <= kSteps; ++i) {
      float x = corner.position + span * (static_cast<float>(i) / static_cast<float>(kSteps) - 0.5f) * 2.0f;
      // Round the seam: from the end of the path on into its start.
      if (corner.seam && x > frame.total) x -= frame.total;
      x = std::clamp(x, 0.0f, frame.total);
      if (const auto s = frame.sample_at(x)) around.push_back(s->point);
    }
  }

  float distance_to_path(Vec2 p) const {
    if (!sampled) sample();
    float best = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i + 1 < around.size(); ++i) {
      const Vec2 a = around[i];
      const Vec2 d = around[i + 1] - a;
      const float w = dot(d, d);
      const float t = w > 0.0f ? std::clamp(dot(p - a, d) / w, 0.0f, 1.0f) : 0.0f;
      best = std::fmin(best, distance(p, a + d * t));
    }
    return best;
  }

  // p, or the point nearest to it on the way to the corner point that lies
  // in the band.
  Vec2 kept_in_band(Vec2 p) const {
    // Within the band's reach of the corner point, which lies on the path.
    if (distance(p, corner.point) <= reach) return p;
    if (!(distance_to_path(p) > reach) || around.size() < 2) return p;
    float in = 0.0f, out = 1.0f;
    for (int it = 0; it < 16; ++it) {
      const float mid = 0.5f * (in + out);
      if (distance_to_path(corner.point + (p - corner.point) * mid) > reach) {
        out = mid;
      } else {
        in = mid;
      }
    }
    return corner.point + (p - corner.point) * in;
  }
};

// How far from the corner's point the inner pivot may lie. The needle goes
// from the pivot to the fan round the outside, which lies at most the
// outer extent from the point, so a pivot within twice the inner extent
// plus the outer one keeps every stitch of the corner within twice the
// band's width.
float pivot_reach(const ZigzagCorner& c) { return 2.0f * c.inner_extent + c.outer_extent; }

// Fits a corner to the needle and returns its inner pivot.
// - Where the inner edges cross within the pivot's reach, the corner is
//   sewn as laid out: the inner drops go to the crossing.
// - Where a neighbour shortened the zones of a corner of up to 150 degrees
//   and the pivot stays within reach, both zones take the shorter length:
//   the pivot serves both legs alike, and no stretch of the longer zone is
//   left without rows on its inner side.
// - A sharper turn puts its crossing beyond reach, far back between the
//   legs (or has none), and a pivot there pulls floats across the whole fan
//   and leaves the legs' inner sides unsewn where they part. Its pivot comes
//   forward on the line between the legs: at the turn whose crossing lies
//   at the reach it is that crossing, and its distance shrinks evenly
//   towards the point itself as the turn nears straight back. Both zones
//   end where the pivot lies along the legs, so the rows of each leg take
//   over where the fan ends, and the fan goes round the side the path turns
//   away from.
Vec2 fit_corner_to_needle(ZigzagCorner& c) {
  const Vec2 v = zigzag::inner_pivot(c);
  if (zigzag::is_reversal(c)) return v;
  const float reach = pivot_reach(c);
  const bool crossing = c.crossing_found && std::fabs(c.crossing_before - c.zone_before) < 0.00001f &&
                        std::fabs(c.crossing_after - c.zone_after) < 0.00001f;
  const bool in_reach = distance(v, c.point) <= reach;
  if (in_reach && crossing) return v;
  if (in_reach && c.turn <= zigzag::kHairpinTurn) {
    const float z = std::fmin(c.zone_before, c.zone_after);
    c.zone_before = z;
    c.zone_after = z;
    return v;
  }
  const float cr = c.dir_before.x * c.dir_after.y - c.dir_before.y * c.dir_after.x;
  const float side = cr >= 0.0f ? 1.0f : -1.0f;
  if (side != c.side) {
    c.side = side;
    std::swap(c.inner_extent, c.outer_extent);
  }
  if (const auto b = zigzag::normalised(c.dir_before + c.dir_after)) c.bisector = *b * c.side;
  // Straight legs' inner edges cross at the reach where cos(turn / 2) =
  // inner extent / reach; the pivot lies sin(turn / 2) of its distance from
  // the point along each leg.
  constexpr float kPi = 3.14159265f;
  const float ratio = reach > 0.0f ? c.inner_extent / reach : 0.0f;
  const float limit = 2.0f * std::acos(std::clamp(ratio, 0.0f, 1.0f));
  const float share = std::clamp((kPi - c.turn) / std::fmax(kPi - limit, 0.001f), 0.0f, 1.0f);
  const float along = std::sin(c.turn * 0.5f);
  const float z = std::fmax(std::fmin(std::fmin(c.zone_before, c.zone_after), reach * share * along), 0.0f);
  c.zone_before = z;
  c.zone_after = z;
  return c.point + c.bisector * (z / along);
}

struct Sewer {
  const Frame& frame;
  float h;
  const std::vector<float>& offsets;  // active pattern offsets, empty without a pattern
  std::vector<Stitch> out;
  float side = 1.0f;

  // Appends a drop unless it lies within 0.05 mm of the last one; the side
  // changes only for a kept drop.
  void drop(Vec2 p) {
    if (too_close(out, p)) return;
    out.push_back({p.x, p.y});
    side = -side;
  }

  // Sews the samples gathered since the last corner. A corner can come
  // before the first sample or straight after another corner: the row is
  // then empty and nothing is sewn.
  void flush_row(std::vector<const ZigzagSample*>& row) {
    if (row.empty()) return;
    const std::size_t n = row.size();
    if (offsets.empty()) {
      for (const ZigzagSample* s : row) drop(zigzag::sample_drop(*s, side));
    } else {
      const std::size_t m = offsets.size();
      const float e = satin_pattern::fade_length(offsets);
      const float g = static_cast<float>(n - 1) / 2.0f;
      const std::size_t phase = side > 0.0f ? 0 : 1;
      const float lo = row.front()->position;
      const float hi = row.back()->position;
      for (std::size_t j = 0; j < n; ++j) {
        const float hj = static_cast<float>(j) / 2.0f;
        const float pos = satin_pattern::drop_position(hj, g, offsets[(j + phase) % m], e);
        const float x = std::clamp(lo + pos * 2.0f * h, lo, hi);
        const auto p = frame.needle_point_at(x, side);
        drop(p ? *p : zigzag::sample_drop(*row[j], side));
      }
    }
    row.clear();
  }

  void corner(const ZigzagCorner& c, Vec2 pivot) {
    const std::vector<Vec2> fan = zigzag::corner_fan(frame, c, h);
    const CornerReach band(frame, c);
    const Vec2 v = band.kept_in_band(pivot);
    std::size_t i = 0;
    bool toggle = false;
    while (i < fan.size()) {
      if (side * c.side > 0.0f) {
        Vec2 p = v;
        if (fan.size() > 3 && i > 0 && toggle) {
          const Vec2 mid = (fan[i - 1] + fan[i]) * 0.5f;
          if (0.35f * distance(v, mid) >= 0.5f) p = band.kept_in_band(mid * 0.35f + v * 0.65f);
        }
        out.push_back({p.x, p.y});
        toggle = !toggle;
        side = -side;
      } else {
        drop(fan[i]);
        ++i;
      }
    }
  }
};

bool in_zone(const ZigzagCorner& c, float x, float total) {
  if (c.seam) return x < c.zone_after || x > total - c.zone_before;
  return x > c.position - c.zone_before && x < c.position + c.zone_after;
}

}  // namespace

std::optional<Vec2> profile_direction_at(const Profile& keys, float x) {
  if (keys.empty() || !(keys.front().position <= x && x <= keys.back().position)) return std::nullopt;
  float a;
  if (keys.size() == 1 || x <= keys.front().position) {
    a = keys.front().value;
  } else if (x >= keys.back().position) {
    a = keys.back().value;
  } else {
    a = profile_value_at(keys, x);
  }
  const Vec2 n{std::cos(a), std::sin(a)};
  if (!std::isfinite(n.x) || !std::isfinite(n.y)) return std::nullopt;
  return n;
}

std::vector<Stitch> zigzag_entry(const ZigzagPath& path, const ZigzagSettings& settings) {
  if (path.table.empty()) return {};
  const float total = table_total(path.table);
  if (!(total >= 0.000001f) || !std::isfinite(total)) return {};
  const float width = std::isfinite(settings.width_mm) ? settings.width_mm : 0.0f;
  zigzag::ZigzagProfile profile;
  profile.width_keys = width_profile_keys(path.anchor_props, path.meta_nodes, path.starts, width);
  profile.angle_keys =
      angle_profile_keys(path.anchor_props, path.meta_nodes, path.starts, path.table, path.segments);
  profile.default_width = width;
  profile.pull_comp = std::isfinite(settings.pull_comp_mm) ? settings.pull_comp_mm : 0.0f;
  profile.align = std::isnan(settings.align) ? 0.0f : std::clamp(settings.align, -1.0f, 1.0f);
  profile.always_orient = false;
  float h = std::fmax(settings.spacing_mm * 0.5f, 0.05f);
  // A path too long for its spacing is sampled more coarsely, never without bound.
  h = std::fmax(h, total / static_cast<float>(zigzag::kMaxSamples - 1));
  const Frame frame{path, profile, total};
  auto layout = zigzag::zigzag_stitches(frame, h);
  if (!layout) return {};
  std::vector<Vec2> pivots;
  pivots.reserve(layout->corners.size());
  for (ZigzagCorner& c : layout->corners) pivots.push_back(fit_corner_to_needle(c));
  std::optional<Vec2> seam_pivot;
  if (layout->seam_corner) seam_pivot = fit_corner_to_needle(*layout->seam_corner);
  const std::vector<float> offsets = satin_pattern::active_offsets(settings.pattern);

  Sewer sew{frame, h, offsets, {}, 1.0f};
  sew.out.reserve(layout->samples.size() + 16);
  std::vector<const ZigzagSample*> row;
  const auto& corners = layout->corners;
  std::size_t i = 0;
  for (const ZigzagSample& s : layout->samples) {
    while (i < corners.size() && s.position >= corners[i].position) {
      sew.flush_row(row);
      sew.corner(corners[i], pivots[i]);
      ++i;
    }
    const bool skip = (i > 0 && in_zone(corners[i - 1], s.position, total)) ||
                      (i < corners.size() && in_zone(corners[i], s.position, total)) ||
                      (layout->seam_corner && in_zone(*layout->seam_corner, s.position, total));
    if (!skip) row.push_back(&s);
  }
  sew.flush_row(row);
  for (; i < corners.size(); ++i) sew.corner(corners[i], pivots[i]);
  if (layout->seam_corner) sew.corner(*layout->seam_corner, *seam_pivot);

  std::vector<Stitch> out = std::move(sew.out);
  if (settings.max_stitch_mm) {
    const float m = std::fmax(*settings.max_stitch_mm, 0.1f);
    out = split_long_stitches(out, m, true, zigzag::kMaxOutput);
  }
  drop_non_finite(out);
  return out;
}

}  // namespace stitches
