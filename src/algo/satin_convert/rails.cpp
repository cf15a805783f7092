/*
 * Turns a stitch column's outline into two rails joined by rungs, in two separate passes. One
 * pass, ending in chain_column_ends, samples cross-sections along a centre chain, picks a ring for
 * each side, pairs and relaxes the hits, then scans outward to place the two end rungs. The other,
 * rings_and_rails, snaps given rungs to the rings, fills the gaps between them and fits a subpath
 * to each side. Both passes describe a rung as a PositionPair, one position along each ring,
 * unwrapped so that successive rungs move steadily in the directions dir_a and dir_b. RailPair
 * carries that list, and its relax step squares rungs to the column without letting neighbours
 * cross.
 */
#include "algo/satin_convert/rails.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "algo/satin_convert/scanline.h"

namespace satin_convert::rails {

namespace {

bool is_zero(Vec2 v) { return v.x == 0.0f && v.y == 0.0f; }

// The remainder of v / g with the sign of v (truncated division), plus |g|
// when negative.
float wrap(float v, float g) {
  // With g = 10, v = 13 gives 3, and v = -3 gives -3 here and 7 after the correction.
  float m = std::fmod(v, g);
  if (m < 0.0f) m += std::abs(g);
  return m;
}

// p moved by whole perimeters g to within half a perimeter of prev.
float unwrap_near(float p, float prev, float g) { return prev + wrap(p - prev + g / 2.0f, g) - g / 2.0f; }

Vec2 rotate(Vec2 v, float phi) {
  const float c = std::cos(phi), s = std::sin(phi);
  return {c * v.x - s * v.y, s * v.x + c * v.y};
}

}  // namespace

// ---------------------------------------------------------------------------
// Cross-sections and rung spacing.

float probe_inside_reach(const ColumnContext& ctx, Vec2 centre, Vec2 direction, float w) {
  // The reach is halved until the probed point has a positive distance. For w = 1.6 the tries are
  // 1.6, 0.8, 0.4, 0.2, 0.1 and 0.05, and if all fail the result is 1.6 / 64 = 0.025, so a caller
  // still gets a reach above zero.
  const float start = std::max(w, 0.05f);
  float r = start;
  for (int i = 0; i < 6; ++i) {
    if (ctx.distance_at(centre + direction * r) > 0.0f) return r;
    r /= 2.0f;
  }
  return start / 64.0f;
}

// The tangent is a central difference over the chain, and a ray is cast along the normal to both
// sides until it meets the outline.
CrossSection cross_section_at(const std::vector<Vec2>& chain, const std::vector<float>& cumulative,
                              const ColumnContext& ctx, float s, float w) {
  const float L = cumulative.back();
  // The half-window h grows with the width, so small kinks in a wide column do not swing the
  // normal, but it is held to a share of the chain length. With w = 2 and L = 10 it is min(1.2,
  // 1.5) = 1.2. Near the chain's ends the window is clipped and becomes one-sided.
  const float hw = std::min(std::max(0.6f * w, 0.35f), std::max(0.15f * L, 0.35f));
  const float h = std::max(std::min(hw, 0.5f * L), 0.001f);
  CrossSection cs;
  cs.centre = point_at_arc_length(chain, cumulative, s);
  const Vec2 l = point_at_arc_length(chain, cumulative, std::max(s - h, 0.0f));
  const Vec2 m = point_at_arc_length(chain, cumulative, std::min(s + h, L));
  Vec2 t = unit_or_zero(m - l);
  // The two samples can coincide, for example where the chain folds back on itself. The chain's
  // overall direction and then the x axis stand in, so the normal never ends up zero.
  if (is_zero(t)) t = unit_or_zero(chain.back() - chain.front());
  if (is_zero(t)) t = {1.0f, 0.0f};
  cs.normal = {-t.y, t.x};
  const float d = std::max(ctx.distance_at(cs.centre), 0.02f);
  // Capping the ray keeps it from reaching an unrelated wall far away. With w = 1 and d = 1.5
  // nothing beyond 3.5 counts as a hit.
  const float limit = 2.0f * std::max(w, d) + 0.5f;
  auto reach = [&](Vec2 dir) {
    std::optional<float> best;
    for (const Polygon& poly : *ctx.polygons) {
      if (poly.size() < 2) continue;
      for (std::size_t i = 0; i < poly.size(); ++i) {
        const Vec2 a = poly[i], e = poly[(i + 1) % poly.size()] - a;
        const float denom = geom::cross(dir, e);
        // dir has unit length, so this compares the sine of the angle between ray and edge with
        // 1e-6 and skips near-parallel edges before the divisions. The negated form also skips
        // NaN.
        if (!(std::abs(denom) >= std::max(geom::length(e), 1e-6f) * 1e-6f)) continue;
        const float t_ray = geom::cross(a - cs.centre, e) / denom;
        const float u = geom::cross(a - cs.centre, dir) / denom;
        // The lower bound ignores an edge that passes through the centre itself. Among the
        // remaining hits the nearest wins.
        if (t_ray > 1e-4f && t_ray <= limit && u >= 0.0f && u <= 1.0f && (!best || t_ray < *best)) best = t_ray;
      }
    }
    // With no edge within the limit, the reach comes from the distance field instead, and such an
    // end need not lie on a ring.
    return best ? *best : probe_inside_reach(ctx, cs.centre, dir, w);
  };
  cs.reach_plus = reach(cs.normal);
  cs.reach_minus = reach(-cs.normal);
  return cs;
}

// Bisects the interval from s0 to s1 until its cross-sections change little. Only the right end of
// a finished interval is pushed, so the caller must seed the list with the first position. The
// left half is handled first, which keeps the positions ascending.
void refine_rung_positions(const std::vector<Vec2>& chain, const std::vector<float>& cumulative,
                           const ColumnContext& ctx, float w, float s0, const CrossSection& c0, float s1,
                           const CrossSection& c1, int depth, std::uint32_t& budget, std::vector<float>& positions) {
  // Splits can happen at depths 0 to 7, so one interval yields at most 256 pieces. The budget is
  // shared by reference across all intervals of a chain, so early ones can use it up for later
  // ones.
  if (!(s1 - s0 > 0.4f) || depth > 7 || budget <= 1) {
    positions.push_back(s1);
    return;
  }
  const float mid = (s0 + s1) / 2.0f;
  const CrossSection cm = cross_section_at(chain, cumulative, ctx, mid, w);
  // Measures how far the middle section's end lies from the straight line through the outer two
  // ends, or from the point itself when those two coincide.
  auto deviation = [](Vec2 p0, Vec2 p1, Vec2 pm) {
    const float l = geom::distance(p1, p0);
    if (l < 1e-6f) return geom::distance(pm, p0);
    return std::abs(geom::cross(pm - p0, p1 - p0)) / l;
  };
  const float plus = deviation(c0.plus_end(), c1.plus_end(), cm.plus_end());
  const float minus = deviation(c0.minus_end(), c1.minus_end(), cm.minus_end());
  const float turn = std::atan2(geom::cross(c0.normal, c1.normal), geom::dot(c0.normal, c1.normal));
  const float dev = std::isnan(minus) ? plus : std::max(plus, minus);
  // The interval is flat enough when both sides stay within 0.15 of straight and the normal turns
  // by no more than 0.175 radians, about 10 degrees.
  if (dev <= 0.15f && std::abs(turn) <= 0.175f) {
    positions.push_back(s1);
    return;
  }
  --budget;
  refine_rung_positions(chain, cumulative, ctx, w, s0, c0, mid, cm, depth + 1, budget, positions);
  refine_rung_positions(chain, cumulative, ctx, w, mid, cm, s1, c1, depth + 1, budget, positions);
}

// ---------------------------------------------------------------------------
// Column ends from a chain.

std::optional<std::size_t> dominant_ring(const std::vector<Ring>& rings, const std::vector<CrossSection>& sections,
                                         Side side) {
  // Each section votes for the ring nearest its end on the given side, and the ring with the
  // highest count is returned.
  if (rings.empty()) return std::nullopt;
  std::vector<std::size_t> counts(rings.size(), 0);
  for (const CrossSection& cs : sections) {
    const Vec2 end = side == Side::Plus ? cs.plus_end() : cs.minus_end();
    std::size_t nearest = 0;
    float best = rings[0].closest_position(end).second;
    for (std::size_t i = 1; i < rings.size(); ++i) {
      const float d = rings[i].closest_position(end).second;
      if (total_order_less(d, best)) {
        best = d;
        nearest = i;
      }
    }
    // An end more than 0.05 from its nearest ring casts no vote, which drops sections whose ray
    // found no wall and fell back to a probed reach that stops short.
    if (best <= 0.05f) ++counts[nearest];
  }
  std::size_t top = 0;
  // A tie goes to the later ring, so counts of 3 and 3 return index 1.
  for (std::size_t i = 1; i < counts.size(); ++i)
    if (counts[i] >= counts[top]) top = i;
  if (counts[top] == 0) return std::nullopt;
  return top;
}

Rung rung_points(const std::vector<Ring>& rings, std::size_t ring_a, std::size_t ring_b, PositionPair p) {
  return {rings[ring_a].point_at(p.first), rings[ring_b].point_at(p.second)};
}

// A rung is transverse if it runs along neither rail. The limit 0.97 is the cosine of about 14
// degrees, and rungs shorter than 0.2 pass because their direction says little.
bool rung_is_transverse(const std::vector<Ring>& rings, std::size_t ring_a, std::size_t ring_b, PositionPair p) {
  const Ring& ra = rings[ring_a];
  const Ring& rb = rings[ring_b];
  const Vec2 pa = ra.point_at(p.first), pb = rb.point_at(p.second);
  const Vec2 r = unit_or_zero(pb - pa);
  if (is_zero(r) || geom::distance(pa, pb) < 0.2f) return true;
  const Vec2 ta = unit_or_zero(ra.point_at(p.first + 0.15f) - ra.point_at(p.first - 0.15f));
  if (std::abs(geom::dot(ta, r)) > 0.97f) return false;
  const Vec2 tb = unit_or_zero(rb.point_at(p.second + 0.15f) - rb.point_at(p.second - 0.15f));
  return std::abs(geom::dot(tb, r)) <= 0.97f;
}

// Drops rungs before the first transverse one and after the last. Rungs between those two stay
// even if they fail the test.
void trim_parallel_end_rungs(RailPair& pair, const std::vector<Ring>& rings) {
  const std::size_t n = pair.positions.size();
  if (n == 0) return;
  std::optional<std::size_t> first, last;
  for (std::size_t k = 0; k < n; ++k)
    if (rung_is_transverse(rings, pair.ring_a, pair.ring_b, pair.positions[k])) {
      if (!first) first = k;
      last = k;
    }
  // When no rung is transverse the range defaults to the whole list, so nothing is lost.
  const std::size_t i = first.value_or(0), j = last.value_or(n - 1);
  // A cut that would leave fewer than three rungs is not made, and the list stays as it was.
  if (j <= i + 1) return;
  pair.positions = std::vector<PositionPair>(pair.positions.begin() + static_cast<std::ptrdiff_t>(i),
                                             pair.positions.begin() + static_cast<std::ptrdiff_t>(j) + 1);
}

// Returns the two end rungs of the column around the chain, or none when the chain is too short, a
// side has no ring, or too few usable rungs remain.
std::optional<ColumnEnds> chain_column_ends(const std::vector<Vec2>& chain, const ColumnContext& ctx,
                                            float taper_floor) {
  if (chain.size() < 2) return std::nullopt;
  const std::vector<float> cum = cumulative_lengths(chain);
  const float L = cum.back();
  // The negated comparison also turns away a NaN length, which would spoil every sample position
  // below.
  if (!(L >= 1.0f) || !std::isfinite(L)) return std::nullopt;
  std::vector<float> samples;
  for (int j = 0; j <= 32; ++j)
    samples.push_back(ctx.distance_at(point_at_arc_length(chain, cum, L * static_cast<float>(j) / 32.0f)));
  sort_total_order(samples);
  // The median of the 33 sampled distances serves as the typical width scale, so a few pinched or
  // bulging spots do not shift it.
  const float w = samples[16];

  // The base grid has one interval per two units of length, between 2 and 399. A chain of length 7
  // gets 4 intervals of 1.75, which are refined where the shape changes.
  const auto m = static_cast<std::size_t>(std::clamp(std::ceil(static_cast<double>(L) * 0.5), 2.0, 399.0));
  std::vector<float> positions{0.0f};
  std::uint32_t budget = 400;
  CrossSection cur = cross_section_at(chain, cum, ctx, 0.0f, w);
  for (std::size_t e = 0; e < m; ++e) {
    const float s0 = L * static_cast<float>(e) / static_cast<float>(m);
    const float s1 = L * static_cast<float>(e + 1) / static_cast<float>(m);
    const CrossSection next = cross_section_at(chain, cum, ctx, s1, w);
    refine_rung_positions(chain, cum, ctx, w, s0, cur, s1, next, 0, budget, positions);
    cur = next;
  }
  std::vector<CrossSection> sections;
  sections.reserve(positions.size());
  // Refinement returns positions only, so the sections are computed again here, one for each
  // position and in the same order.
  for (float s : positions) sections.push_back(cross_section_at(chain, cum, ctx, s, w));

  const std::vector<Ring>& rings = *ctx.rings;
  const auto ring_a = dominant_ring(rings, sections, Side::Plus);
  const auto ring_b = dominant_ring(rings, sections, Side::Minus);
  if (!ring_a || !ring_b) return std::nullopt;
  const Ring& ra = rings[*ring_a];
  const Ring& rb = rings[*ring_b];

  struct Hit {
    bool hit = false;
    float a = 0.0f, b = 0.0f;
  };
  std::vector<Hit> hits;
  for (const CrossSection& cs : sections) {
    const auto [ta, da] = ra.closest_position(cs.plus_end());
    const auto [tb, db] = rb.closest_position(cs.minus_end());
    // A section is usable only if both of its ends lie on the two chosen rings, within 0.05.
    hits.push_back({da <= 0.05f && db <= 0.05f, ta, tb});
  }
  const std::size_t n = hits.size();
  // Counts the misses at either end. The sum is compared with n before any subtraction, so n -
  // trail cannot underflow: with n = 5 and two misses at each end, 2 + 2 + 2 > 5 and there is no
  // column.
  std::size_t lead = 0, trail = 0;
  while (lead < n && !hits[lead].hit) ++lead;
  while (trail < n && !hits[n - 1 - trail].hit) ++trail;
  if (lead + trail + 2 > n) return std::nullopt;

  std::vector<PositionPair> pairs;
  for (std::size_t k = lead; k < n - trail; ++k) {
    if (!hits[k].hit) continue;
    if (pairs.empty()) {
      pairs.push_back({hits[k].a, hits[k].b});
      continue;
    }
    const PositionPair prev = pairs.back();
    // Ring positions jump at the seam, so each one is moved next to its predecessor. With
    // perimeter 10, a position of 1 after 9 becomes 11, which makes it a step of 2 forward and not
    // 8 back.
    pairs.push_back({unwrap_near(hits[k].a, prev.first, ra.perimeter), unwrap_near(hits[k].b, prev.second, rb.perimeter)});
  }
  if (pairs.size() < 2) return std::nullopt;
  const float dir_a = std::copysign(1.0f, pairs.back().first - pairs.front().first);
  const float dir_b = std::copysign(1.0f, pairs.back().second - pairs.front().second);
  // When both sides lie on one ring, a column has them running opposite ways round it. Equal
  // directions mean the two sides are not facing each other.
  if (*ring_a == *ring_b && dir_a == dir_b) return std::nullopt;

  std::vector<PositionPair> thinned{pairs.front()};
  // Progress from k to x is that of the slower rail, measured along each rail's own direction, so
  // a rung that pivots about one end counts as no progress.
  auto advance = [&](PositionPair x, PositionPair k) {
    return std::fmin(dir_a * (x.first - k.first), dir_b * (x.second - k.second));
  };
  for (std::size_t k = 1; k + 1 < pairs.size(); ++k)
    if (advance(pairs[k], thinned.back()) > 0.1f) thinned.push_back(pairs[k]);
  {
    const PositionPair K = thinned.back();
    const PositionPair W = pairs.back();
    // The last rung is always kept, but it may lie behind the last one accepted. Each side is
    // clamped to not run backwards: with dir_a = 1, an end at 4.98 after 5 becomes 5.
    const PositionPair W2{dir_a > 0.0f ? std::fmax(W.first, K.first) : std::fmin(W.first, K.first),
                          dir_b > 0.0f ? std::fmax(W.second, K.second) : std::fmin(W.second, K.second)};
    // If the final rung is too close to the one before, that one gives way. The first rung is
    // never removed.
    if (thinned.size() > 1 && !(advance(W2, K) > 0.1f)) thinned.pop_back();
    thinned.push_back(W2);
  }
  RailPair rail{thinned, *ring_a, *ring_b, dir_a, dir_b};
  // Trimming applies only when the sections at both chain ends hit their rings. Otherwise the
  // misses have already shortened the list.
  if (lead == 0 && trail == 0) trim_parallel_end_rungs(rail, rings);
  if (rail.positions.size() < 2) return std::nullopt;
  rail.relax(rings, {}, {});

  std::vector<float> widths;
  for (const PositionPair& p : rail.positions) widths.push_back(geom::distance(ra.point_at(p.first), rb.point_at(p.second)));
  std::vector<float> sorted = widths;
  sort_total_order(sorted);
  // Rungs narrower than half the median width are cut from both ends. Widths 0.3, 1, 2, 2, 2, 0.5
  // have a median of 2, so the range from the 1 to the last 2 remains. The scan below then finds
  // the tapered tips again from a well-formed rung.
  const float half = sorted[sorted.size() / 2] * 0.5f;
  std::optional<std::size_t> i, j;
  for (std::size_t k = 0; k < widths.size(); ++k)
    if (widths[k] >= half) {
      if (!i) i = k;
      j = k;
    }
  // At least two rungs must remain, because the end scan takes its outward direction from the
  // neighbour of the end rung.
  if (!i || *i >= *j) return std::nullopt;
  rail.positions = std::vector<PositionPair>(rail.positions.begin() + static_cast<std::ptrdiff_t>(*i),
                                             rail.positions.begin() + static_cast<std::ptrdiff_t>(*j) + 1);
  const PositionPair start = extend_column_end(rail, ctx, taper_floor, End::Start);
  const PositionPair finish = extend_column_end(rail, ctx, taper_floor, End::Finish);
  return ColumnEnds{rung_points(rings, *ring_a, *ring_b, start), rung_points(rings, *ring_a, *ring_b, finish)};
}

// ---------------------------------------------------------------------------
// End extension.

namespace {

// Holds what stays constant during one end scan. Scan coordinates have x along the end rung (r)
// and y across it (p), so a scanline parallel to the rung is a line of constant y.
struct ScanSetup {
  // The sign points outward, away from the rest of the column.
  float step = 0.5f;
  std::vector<Polygon> rotated;
  float taper_floor = 0.0f;
  Vec2 r, p;
  // True when ring_a's point is at the low-x end of a span.
  bool ring_order = true;
  const ColumnContext* ctx = nullptr;
  const RailPair* pair = nullptr;
  // Positions run from start to finish, so moving outward goes against dir_a and dir_b at the
  // start and with them at the finish.
  float end_sign = 1.0f;
};

// The x range is kept so that the next scanline can be matched to the same part of the outline.
struct ScanResult {
  float x_start = 0.0f, x_end = 0.0f;
  PositionPair positions;
};

// Cuts the outline at one scanline and accepts the result only if it continues the previous span,
// from R to U. Having no result is how the caller learns that the column has ended.
std::optional<ScanResult> taper_scan_step(const ScanSetup& s, float y_rot, float R, float U, PositionPair prev) {
  // The scanline sits 0.002 short of the requested height, on the side towards the column.
  const float y = y_rot - std::copysign(1.0f, s.step) * 0.002f;
  const std::vector<Span> spans = scanline_spans(s.rotated, y, true);
  if (spans.empty()) return std::nullopt;
  std::size_t pick = 0;
  float best = -1.0f;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const float overlap = std::max(std::min(spans[i].x_end, U) - std::max(spans[i].x_start, R), 0.0f);
    // When several spans exist, the one sharing the longest stretch with the previous span is
    // followed. Equal overlaps go to the later span.
    if (i == 0 || overlap >= best) {
      pick = i;
      best = overlap;
    }
  }
  const Span span = spans[pick];
  if (!(best > 0.0f) || s.taper_floor > span.x_end - span.x_start) return std::nullopt;
  // r and p are perpendicular unit vectors, so this sum undoes the rotation.
  const Vec2 start = s.r * span.x_start + s.p * y;
  const Vec2 end = s.r * span.x_end + s.p * y;
  const Vec2 pa = s.ring_order ? start : end;
  const Vec2 pb = s.ring_order ? end : start;
  const Ring& ra = (*s.ctx->rings)[s.pair->ring_a];
  const Ring& rb = (*s.ctx->rings)[s.pair->ring_b];
  const float ta = unwrap_near(ra.closest_position(pa).first, prev.first, ra.perimeter);
  const float tb = unwrap_near(rb.closest_position(pb).first, prev.second, rb.perimeter);
  // Neither rail may turn back by more than 0.001 as the scan moves outward. At the start, with
  // dir_a = 1, the product with end_sign = -1 requires ta to fall or stay level.
  if (!((ta - prev.first) * s.pair->dir_a * s.end_sign >= -0.001f)) return std::nullopt;
  if (!((tb - prev.second) * s.pair->dir_b * s.end_sign >= -0.001f)) return std::nullopt;
  return ScanResult{span.x_start, span.x_end, {ta, tb}};
}

}  // namespace

// Steps outward from one end rung through parallel scanlines and returns the furthest accepted
// rung. The end rung itself comes back when there is no neighbour, no direction, less width than
// the taper floor, or no successful step.
PositionPair extend_column_end(const RailPair& pair, const ColumnContext& ctx, float taper_floor, End end) {
  const auto& pos = pair.positions;
  if (pos.empty()) return {0.0f, 0.0f};
  const bool at_start = end == End::Start;
  const PositionPair E = at_start ? pos.front() : pos.back();
  if (pos.size() < 2) return E;
  const PositionPair F = at_start ? pos[1] : pos[pos.size() - 2];
  const Ring& ra = (*ctx.rings)[pair.ring_a];
  const Ring& rb = (*ctx.rings)[pair.ring_b];
  const Vec2 A = ra.point_at(E.first), B = rb.point_at(E.second);
  const Vec2 r = unit_or_zero(B - A);
  if (is_zero(r) || taper_floor > geom::distance(A, B)) return E;
  ScanSetup s;
  s.r = r;
  s.p = {-r.y, r.x};
  auto x_of = [&](Vec2 q) { return r.x * q.x + r.y * q.y; };
  auto y_of = [&](Vec2 q) { return -r.y * q.x + r.x * q.y; };
  for (const Polygon& poly : *ctx.polygons) {
    Polygon rot;
    rot.reserve(poly.size());
    for (const Vec2 q : poly) rot.push_back({x_of(q), y_of(q)});
    s.rotated.push_back(std::move(rot));
  }
  const float N = (y_of(A) + y_of(B)) / 2.0f;
  const float K = y_of((ra.point_at(F.first) + rb.point_at(F.second)) / 2.0f);
  // The neighbouring rung's midpoint shows which side is the inside of the column, and the scan
  // heads the other way.
  s.step = N > K ? 0.5f : -0.5f;
  s.taper_floor = taper_floor;
  s.ring_order = x_of(B) >= x_of(A);
  s.ctx = &ctx;
  s.pair = &pair;
  s.end_sign = at_start ? -1.0f : 1.0f;
  float R = std::min(x_of(A), x_of(B)), U = std::max(x_of(A), x_of(B));
  PositionPair prev = E;
  float S = N;
  std::vector<PositionPair> out;
  for (int k = 1; k <= 64; ++k) {
    // Heights are computed from N each time, not accumulated, so rounding does not build up. The
    // scan covers at most 64 steps of 0.5, or 32 units.
    const float V = N + static_cast<float>(k) * s.step;
    if (auto found = taper_scan_step(s, V, R, U, prev)) {
      out.push_back(found->positions);
      R = found->x_start;
      U = found->x_end;
      prev = found->positions;
      S = V;
      continue;
    }
    // The first failed step brackets the tip between the last good height and this one. Ten
    // halvings narrow the 0.5 gap to about 0.0005, with R, U and prev still those of the last full
    // step.
    float good = S, bad = V, O = S;
    std::optional<PositionPair> remembered;
    for (int b = 0; b < 10; ++b) {
      const float X = (good + bad) / 2.0f;
      if (auto found = taper_scan_step(s, X, R, U, prev)) {
        remembered = found->positions;
        O = X;
        good = X;
      } else {
        bad = X;
      }
    }
    // A refined rung is kept only if it gains more than 0.175 over the last full step, which
    // avoids a nearly duplicate end.
    if (remembered && std::abs(O - S) > 0.175f) out.push_back(*remembered);
    break;
  }
  return out.empty() ? E : out.back();
}

// ---------------------------------------------------------------------------
// Anchoring, pairing and relaxation.

std::optional<std::vector<AnchoredRung>> anchor_rungs(const std::vector<Rung>& rungs, const std::vector<Ring>& rings) {
  std::vector<AnchoredRung> out;
  // Finds the ring nearest to a point, with ties going to the earlier ring. No rings, or a
  // distance above 1, gives none, and one such end rejects the whole rung list.
  auto anchor = [&](Vec2 p) -> std::optional<std::pair<std::size_t, float>> {
    std::optional<std::pair<std::size_t, float>> best;
    float best_d = 0.0f;
    for (std::size_t i = 0; i < rings.size(); ++i) {
      const auto [pos, d] = rings[i].closest_position(p);
      if (!best || d < best_d) {
        best = std::pair{i, pos};
        best_d = d;
      }
    }
    if (!best || !(best_d <= 1.0f)) return std::nullopt;
    return best;
  };
  for (const Rung& r : rungs) {
    const auto a = anchor(r.a);
    if (!a) return std::nullopt;
    const auto b = anchor(r.b);
    if (!b) return std::nullopt;
    out.push_back({a->first, a->second, b->first, b->second});
  }
  return out;
}

// Decides which end of each rung belongs to which rail and unwraps the positions. Rungs that do
// not advance in order along both rails give none.
std::optional<RailPair> pair_rails(const std::vector<AnchoredRung>& anchored, const std::vector<Ring>& rings) {
  if (anchored.size() < 2) return std::nullopt;
  const AnchoredRung& r0 = anchored.front();
  if (r0.ring_a == r0.ring_b) {
    const std::uint64_t R = r0.ring_a;
    if (R >= rings.size()) return std::nullopt;
    for (const AnchoredRung& k : anchored)
      if (k.ring_a != R || k.ring_b != R) return std::nullopt;
    const float g = rings[R].perimeter;
    // On a single ring, valid rungs nest inside each other when measured from one end of the first
    // rung, so both of its ends are tried as origin. With perimeter 20 and rungs 2-18, 4-15 and
    // 6-12, origin 2 gives 0-16, 2-13 and 4-10, which nest. Origin 18 gives 0-4 and then 6-17,
    // which do not.
    for (const float h : {r0.pos_a, r0.pos_b}) {
      std::vector<PositionPair> lohi;
      for (const AnchoredRung& k : anchored) {
        const float u = wrap(k.pos_a - h, g), v = wrap(k.pos_b - h, g);
        lohi.push_back({std::min(u, v), std::max(u, v)});
      }
      bool ok = true;
      for (std::size_t k = 0; k + 1 < lohi.size() && ok; ++k)
        ok = lohi[k + 1].first >= lohi[k].first && lohi[k + 1].second <= lohi[k].second;
      // Both sides must also advance by at least 0.001 overall, since rungs sharing an end
      // throughout leave one rail without length.
      ok = ok && lohi.back().first - lohi.front().first >= 0.001f && lohi.front().second - lohi.back().second >= 0.001f;
      if (!ok) continue;
      RailPair pair;
      pair.ring_a = pair.ring_b = static_cast<std::size_t>(R);
      pair.dir_a = 1.0f;
      pair.dir_b = -1.0f;
      // The lower offset goes to rail a whichever end of the rung it came from. Adding the origin
      // back can give positions beyond the perimeter.
      for (const auto& [lo, hi] : lohi) pair.positions.push_back({h + lo, h + hi});
      return pair;
    }
    return std::nullopt;
  }
  const std::uint64_t RA = r0.ring_a, RB = r0.ring_b;
  if (RA >= rings.size() || RB >= rings.size()) return std::nullopt;
  const float ga = rings[RA].perimeter, gb = rings[RB].perimeter;
  std::vector<PositionPair> pos;
  for (const AnchoredRung& k : anchored) {
    PositionPair xy;
    // Between two different rings a rung may be drawn from either side, so one that runs the other
    // way is flipped to match the first.
    if (k.ring_a == RA && k.ring_b == RB)
      xy = {k.pos_a, k.pos_b};
    else if (k.ring_a == RB && k.ring_b == RA)
      xy = {k.pos_b, k.pos_a};
    else
      return std::nullopt;
    if (!pos.empty()) xy = {unwrap_near(xy.first, pos.back().first, ga), unwrap_near(xy.second, pos.back().second, gb)};
    pos.push_back(xy);
  }
  const float da = pos.back().first - pos.front().first, db = pos.back().second - pos.front().second;
  // The direction of a rail is the sign of its net travel, which means nothing if the first and
  // last rungs meet it at the same place.
  if (!(std::abs(da) > 1e-6f) || !(std::abs(db) > 1e-6f)) return std::nullopt;
  RailPair pair;
  pair.ring_a = static_cast<std::size_t>(RA);
  pair.ring_b = static_cast<std::size_t>(RB);
  pair.dir_a = da > 0.0f ? 1.0f : -1.0f;
  pair.dir_b = db > 0.0f ? 1.0f : -1.0f;
  for (std::size_t k = 0; k + 1 < pos.size(); ++k)
    if (!((pos[k + 1].first - pos[k].first) * pair.dir_a >= -0.001f) ||
        !((pos[k + 1].second - pos[k].second) * pair.dir_b >= -0.001f))
      return std::nullopt;
  pair.positions = std::move(pos);
  return pair;
}

// Slides interior rungs along the rails until each lies square to the column, or leans as nearby
// guide rungs do. The first and last rungs and those listed in fixed do not move.
void RailPair::relax(const std::vector<Ring>& rings, const std::vector<PositionPair>& fixed,
                     const std::vector<PositionPair>& guides) {
  const std::size_t n = positions.size();
  if (n < 3) return;
  const Ring& ra = rings[ring_a];
  const Ring& rb = rings[ring_b];
  std::vector<std::uint8_t> pinned(n, 0), guide(n, 0);
  for (std::size_t k = 0; k < n; ++k) {
    // Membership is tested by exact equality. Pinned rungs are never changed here, so repeated
    // calls with the same list keep finding them.
    pinned[k] = std::find(fixed.begin(), fixed.end(), positions[k]) != fixed.end();
    guide[k] = std::find(guides.begin(), guides.end(), positions[k]) != guides.end();
  }
  auto midpoints = [&] {
    std::vector<Vec2> m(n);
    for (std::size_t k = 0; k < n; ++k) m[k] = (ra.point_at(positions[k].first) + rb.point_at(positions[k].second)) * 0.5f;
    return m;
  };
  // Tangents are taken over a quarter of the rung length, held between 0.15 and 2: a rung of 1
  // uses 0.25 and a rung of 10 uses 2. Callers also cap it at a quarter of the perimeter, so that
  // the two probes on a small ring stay apart.
  auto probe_of = [](float L) { return std::max(std::min(2.0f, std::max(0.15f, L / 4.0f)), 0.001f); };
  // The target is the signed lean a rung should keep, as the sine of its tilt from square. Zero
  // asks for a square rung.
  std::vector<float> target(n, 0.0f);
  if (std::find(guide.begin(), guide.end(), 1) != guide.end()) {
    const std::vector<Vec2> m = midpoints();
    std::vector<float> sigma(n, 0.0f);
    for (std::size_t k = 1; k < n; ++k) sigma[k] = sigma[k - 1] + geom::distance(m[k], m[k - 1]);
    struct Lean {
      float lean, reach, sigma;
    };
    std::vector<Lean> leans;
    for (std::size_t g = 0; g < n; ++g) {
      if (!guide[g]) continue;
      const Vec2 pa = ra.point_at(positions[g].first), pb = rb.point_at(positions[g].second);
      const float L = geom::distance(pa, pb);
      if (!(L > 0.2f)) continue;
      const float probe = probe_of(L);
      const float ha = std::min(ra.perimeter / 4.0f, probe), hb = std::min(rb.perimeter / 4.0f, probe);
      const Vec2 ta = unit_or_zero(ra.point_at(positions[g].first + ha) - ra.point_at(positions[g].first - ha));
      const Vec2 tb = unit_or_zero(rb.point_at(positions[g].second + hb) - rb.point_at(positions[g].second - hb));
      const Vec2 D = unit_or_zero(ta * dir_a + tb * dir_b);
      if (is_zero(D)) continue;
      // A guide's influence extends 2.5 times the column's width at that rung, measured along the
      // midline.
      leans.push_back({geom::dot(pb - pa, D) / L, 2.5f * std::abs(geom::cross(D, pb - pa)), sigma[g]});
    }
    for (std::size_t k = 0; k < n; ++k)
      for (const Lean& l : leans) {
        // Influence fades linearly with distance. A lean of 0.4 with reach 5 contributes 0.2 at
        // distance 2.5, and where guides overlap the strongest contribution wins instead of a sum.
        const float w = 1.0f - std::abs(sigma[k] - l.sigma) / std::max(l.reach, 0.001f);
        if (w > 0.0f && std::abs(target[k]) < std::abs(l.lean) * w) target[k] = w * l.lean;
      }
  }
  for (int sweep = 0; sweep < 24; ++sweep) {
    // Midpoints are fixed for a whole sweep, while the positions below change in place, so each
    // rung already sees the moved position of the one before it.
    const std::vector<Vec2> m = midpoints();
    for (std::size_t k = 1; k + 1 < n; ++k) {
      if (pinned[k]) continue;
      auto& [a, b] = positions[k];
      const Vec2 pa = ra.point_at(a), pb = rb.point_at(b);
      const Vec2 r = pb - pa;
      const float L = geom::length(r);
      const float probe = probe_of(L);
      const float ha = std::min(ra.perimeter / 4.0f, probe), hb = std::min(rb.perimeter / 4.0f, probe);
      const Vec2 ta = unit_or_zero(ra.point_at(a + ha) - ra.point_at(a - ha)) * dir_a;
      const Vec2 tb = unit_or_zero(rb.point_at(b + hb) - rb.point_at(b - hb)) * dir_b;
      // The column's direction blends the line between the neighbouring midpoints with the average
      // direction of the two rails.
      const Vec2 D = unit_or_zero(unit_or_zero(m[k + 1] - m[k - 1]) + unit_or_zero(ta + tb));
      if (is_zero(D)) continue;
      const float ca = geom::dot(ta, D), cb = geom::dot(tb, D);
      // A rail that runs too steeply to the column direction would need a huge slide for a small
      // correction, because ca and cb are divisors below.
      if (!(ca >= 0.3f) || !(cb >= 0.3f)) continue;
      const float err = geom::dot(r, D) - L * target[k];
      // Each side takes half of the correction. Dividing by the cosine turns travel along D into
      // travel along the rail, and the factor 0.6 damps it: an unrestricted move takes an error of
      // 1 to about 0.4.
      const float da = 0.6f * err / (2.0f * ca);
      const float db = -0.6f * err / (2.0f * cb);
      const float ga_m = (a - positions[k - 1].first) * dir_a, ga_p = (positions[k + 1].first - a) * dir_a;
      const float gb_m = (b - positions[k - 1].second) * dir_b, gb_p = (positions[k + 1].second - b) * dir_b;
      // The larger gap of the two rails on each side is the yardstick for how bunched the other
      // rail is there.
      const float M_m = std::max(ga_m, gb_m), M_p = std::max(ga_p, gb_p);
      // Returns the share of delta a rail may take. It limits the move so that at least a tenth of
      // the gap ahead remains, and fades it to zero as that gap shrinks relative to the other
      // rail's. With a gap ahead of 1 against 2, and t = 0.25, room is min(0.9, 0.5) = 0.5, so a
      // delta of 1 is halved.
      auto factor = [&](float g_m, float g_p, float delta) {
        float t = 0.0f, q = 0.0f, room = 0.0f;
        if (delta < 0.0f) {
          t = M_p <= 1e-9f ? 0.25f : std::min(std::max(g_p, 0.0f) / M_p, 0.25f);
          q = M_m <= 1e-9f ? 1.0f : std::min(std::max(g_m, 0.0f) / M_m, 1.0f);
          room = std::max(0.0f, std::min(0.9f * g_m, g_m - M_m * t));
        } else {
          t = M_m <= 1e-9f ? 0.25f : std::min(std::max(g_m, 0.0f) / M_m, 0.25f);
          q = M_p <= 1e-9f ? 1.0f : std::min(std::max(g_p, 0.0f) / M_p, 1.0f);
          room = std::max(0.0f, std::min(0.9f * g_p, g_p - M_p * t));
        }
        const float scale = room >= std::abs(delta) ? 1.0f : room / std::max(std::abs(delta), 1e-6f);
        return scale * std::clamp((q - t) / std::max(0.5f - t, 1e-6f), 0.0f, 1.0f);
      };
      // Both sides use the smaller factor, so a blocked rail also holds back its partner and the
      // correction stays balanced.
      const float f = std::min(factor(ga_m, ga_p, da), factor(gb_m, gb_p, db));
      if (!std::isfinite(f * da) || !std::isfinite(f * db)) continue;
      a += f * da * dir_a;
      b += f * db * dir_b;
    }
  }
}

// ---------------------------------------------------------------------------
// Interpolated rungs, skew and rail paths.

std::optional<float> line_crossing(const RingPiece& piece, const Line& line) {
  const auto& pos = piece.positions;
  if (pos.empty()) return std::nullopt;
  // A piece with almost no length stands for a single point, so its position is returned without
  // testing the line.
  if (std::abs(pos.back() - pos.front()) < 1e-4f) return pos.front();
  std::vector<float> v;
  v.reserve(piece.points.size());
  for (const Vec2 p : piece.points) v.push_back(line.value(p));
  // A change is counted on the edge that leaves zero, not on the one that reaches it. Values 1, 0,
  // -1 therefore give one crossing, not two.
  auto changes = [](float a, float b) { return (a <= 0.0f && b > 0.0f) || (a >= 0.0f && b < 0.0f); };
  std::size_t k = 1;
  while (k < v.size() && !changes(v[k - 1], v[k])) ++k;
  if (k >= v.size()) return std::nullopt;
  // Linear interpolation to the zero value: -1 followed by 3 gives tau = 0.25.
  const float tau = std::abs(v[k] - v[k - 1]) > 1e-12f ? v[k - 1] / (v[k - 1] - v[k]) : 0.0f;
  const float at = pos[k - 1] + tau * (pos[k] - pos[k - 1]);
  float h = v[k];
  // The rest of the piece must not change sign again. Two crossings leave the rung's end
  // ambiguous, so none is returned.
  for (std::size_t j = k + 1; j < v.size(); ++j) {
    if (changes(h, v[j])) return std::nullopt;
    h = v[j];
  }
  return at;
}

// Gives the rung at fraction t between two given rungs by turning the first one's direction by t
// times the angle and cutting both rail pieces with the resulting line.
std::optional<PositionPair> interpolated_rung(const InterpolationFrame& frame, float t) {
  const Vec2 pivot = frame.pivot ? *frame.pivot : frame.c_i * (1.0f - t) + frame.c_next * t;
  const Vec2 D = rotate(frame.d1, t * frame.theta);
  // The line runs through the pivot along D: the first two numbers are its normal, the third is
  // the normal dotted with the pivot.
  const Line line{-D.y, D.x, pivot.y * D.x - D.y * pivot.x};
  const auto pa_pos = line_crossing(frame.piece_a, line);
  const auto pb_pos = line_crossing(frame.piece_b, line);
  if (!pa_pos || !pb_pos) return std::nullopt;
  const std::vector<Ring>& rings = *frame.ctx->rings;
  const Vec2 PA = rings[frame.pair->ring_a].point_at(*pa_pos);
  const Vec2 PB = rings[frame.pair->ring_b].point_at(*pb_pos);
  const float L = geom::distance(PA, PB);
  // Such a short rung has too little length for the obstruction test below to be useful.
  if (L <= 0.2f) return PositionPair{*pa_pos, *pb_pos};
  const Vec2 u = (PB - PA) / L;
  const Vec2 s0 = PA + u * 0.02f;
  for (const Polygon& poly : *frame.ctx->polygons) {
    if (poly.size() < 2) continue;
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const Vec2 P = poly[i], e = poly[(i + 1) % poly.size()] - P;
      const float den = geom::cross(u, e);
      if (!(std::abs(den) >= std::max(geom::length(e), 1e-6f) * 1e-6f)) continue;
      const Vec2 w = P - s0;
      const float s = geom::cross(w, e) / den;
      const float r = geom::cross(w, u) / den;
      // The rung must not cross any other part of the outline. The test spans from 0.02 after PA
      // to 0.02 before PB, so the rails the rung stands on do not count as obstacles.
      if (s > 1e-4f && s <= L - 0.04f && r >= 0.0f && r <= 1.0f) return std::nullopt;
    }
  }
  return PositionPair{*pa_pos, *pb_pos};
}

// Returns the absolute cosine between rung and rail, 0 when square and 1 when parallel. Mode 1
// looks only forward along the rail and -1 only backward, while 0 tries both and keeps the
// smaller, which is lenient at corners.
float rail_alignment(const Ring& ring, float pos, float dir, float step, Vec2 u, int mode) {
  const Vec2 here = ring.point_at(pos);
  if (mode != 0) {
    const Vec2 T = unit_or_zero(ring.point_at(pos + dir * static_cast<float>(mode) * step) - here);
    return std::abs(geom::dot(T, u));
  }
  const Vec2 t1 = unit_or_zero(ring.point_at(pos + dir * step) - here);
  const Vec2 t2 = unit_or_zero(ring.point_at(pos - dir * step) - here);
  const float c1 = std::abs(geom::dot(t1, u)), c2 = std::abs(geom::dot(t2, u));
  return std::isnan(c2) ? c1 : std::min(c1, c2);
}

// The angle by which a rung departs from square, in radians, using the rail it is less aligned
// with. A cosine of 0.5 gives about 0.52, or 30 degrees, and rungs under 0.2 report 0.
float rung_skew(const RailPair& pair, const std::vector<Ring>& rings, PositionPair p, int mode) {
  const Ring& ra = rings[pair.ring_a];
  const Ring& rb = rings[pair.ring_b];
  const Vec2 PA = ra.point_at(p.first), PB = rb.point_at(p.second);
  const float L = geom::distance(PA, PB);
  if (!(L >= 0.2f)) return 0.0f;
  const Vec2 u = (PB - PA) / L;
  const float step = std::min(2.0f, std::max(0.15f, L / 4.0f));
  const float ca = rail_alignment(ra, p.first, pair.dir_a, step, u, mode);
  const float cb = rail_alignment(rb, p.second, pair.dir_b, step, u, mode);
  const float c = std::isnan(cb) ? ca : std::min(ca, cb);
  // Rounding can lift the cosine just above 1, where asin would return NaN.
  return std::asin(std::min(c, 1.0f));
}

// Fits an open chain of cubic segments through the points, with one node mode and one property
// entry for each point.
objects::Subpath polyline_to_subpath(const std::vector<Vec2>& points) {
  objects::Subpath sp;
  const std::size_t n = points.size();
  std::vector<Vec2> tin(n), tout(n);
  for (std::size_t i = 0; i < n; ++i) {
    Vec2 in = i > 0 ? unit_or_zero(points[i] - points[i - 1]) : Vec2{};
    Vec2 out = i + 1 < n ? unit_or_zero(points[i + 1] - points[i]) : Vec2{};
    // The first and last points, and repeated points, lack a direction on one side and borrow the
    // other, so they show no false turn.
    if (is_zero(in)) in = out;
    if (is_zero(out)) out = in;
    const float turn = std::atan2(geom::cross(in, out), geom::dot(in, out));
    // A turn above 1 radian, about 57 degrees, stays a corner with separate tangents. Below that,
    // both sides share the direction of the chord between the neighbouring points.
    if (std::abs(turn) > 1.0f) {
      sp.node_modes.push_back(objects::NodeMode::Sharp);
      tin[i] = in;
      tout[i] = out;
    } else {
      sp.node_modes.push_back(objects::NodeMode::Smooth);
      const Vec2 c = unit_or_zero(points[std::min(i + 1, n - 1)] - points[i > 0 ? i - 1 : 0]);
      tin[i] = tout[i] = c;
    }
  }
  for (std::size_t j = 0; j + 1 < n; ++j) {
    // Handles a third of the chord long make a straight run come out as an evenly paced straight
    // segment.
    const float l = geom::distance(points[j + 1], points[j]) / 3.0f;
    sp.segments.push_back({points[j], points[j] + tout[j] * l, points[j + 1] - tin[j + 1] * l, points[j + 1]});
  }
  sp.anchor_props.assign(n, objects::NodeProps{});
  sp.closed = false;
  return sp;
}

}  // namespace satin_convert::rails

// ---------------------------------------------------------------------------
// Rails between rungs.

namespace satin_convert {

namespace {

using rails::PositionPair;
using rails::RailPair;
using ring::Ring;

// Limits the fallback list as a whole, and in the local method both the initial division and the
// number of later insertions.
constexpr std::size_t kListBudget = 600;

// Tests both rails with a slack of 0.001, so a pair equal to lo or hi passes as well, and a caller
// that wants neither must exclude them.
bool between(PositionPair x, PositionPair lo, PositionPair hi, const RailPair& p) {
  return (x.first - lo.first) * p.dir_a >= -0.001f && (x.second - lo.second) * p.dir_b >= -0.001f &&
         (hi.first - x.first) * p.dir_a >= -0.001f && (hi.second - x.second) * p.dir_b >= -0.001f;
}

// Samples the whole rail pair at once, from coarse to fine. Relaxing after each round lets a few
// rungs settle first and gives the next round better starting places.
std::vector<PositionPair> fallback_list(const RailPair& given_pair, const std::vector<Ring>& rings) {
  const std::vector<PositionPair>& given = given_pair.positions;
  RailPair work = given_pair;
  const Ring& ra = rings[work.ring_a];
  const Ring& rb = rings[work.ring_b];
  float V = 32.0f;
  // The spacing runs 32, 16, 8, 4, 2. Halving these values is exact, so the equality test that
  // ends the loop is reliable.
  while (true) {
    std::vector<PositionPair>& list = work.positions;
    std::size_t budget = list.size() < kListBudget ? kListBudget - list.size() : 0;
    std::vector<PositionPair> next{list.front()};
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
      const PositionPair P = list[i], Q = list[i + 1];
      const double span = std::max(std::abs(Q.first - P.first), std::abs(Q.second - P.second));
      // A span of 50 at spacing 32 is cut into 2 parts. The count is then held to what the budget
      // allows, and a NaN span counts as 1.
      double cd = std::ceil(span / static_cast<double>(std::max(V, 2.0f)));
      if (!(cd >= 1.0)) cd = 1.0;
      auto c = static_cast<std::size_t>(std::min(cd, static_cast<double>(budget + 1)));
      if (c == 0) c = 1;
      budget -= c - 1;
      for (std::size_t k = 1; k < c; ++k) {
        const float f = static_cast<float>(k) / static_cast<float>(c);
        next.push_back({P.first + f * (Q.first - P.first), P.second + f * (Q.second - P.second)});
      }
      next.push_back(Q);
    }
    list = std::move(next);
    // The given rungs are both pinned and used as guides, so they stay in place and new rungs near
    // them take on their lean.
    work.relax(rings, given, given);
    if (V == 2.0f) break;
    V = std::max(V / 2.0f, 2.0f);
  }
  {
    std::vector<PositionPair>& list = work.positions;
    std::size_t budget = list.size() < kListBudget ? kListBudget - list.size() : 0;
    std::vector<PositionPair> next{list.front()};
    struct Item {
      PositionPair p, q;
      int depth;
    };
    std::vector<Item> stack;
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
      stack.assign(1, Item{list[i], list[i + 1], 0});
      while (!stack.empty()) {
        const Item it = stack.back();
        stack.pop_back();
        // After the even rounds, intervals are halved only where a rail still deviates by more
        // than 0.15, until depth or budget runs out.
        const bool split = budget > 0 && it.depth <= 7 &&
                           (std::abs(it.q.first - it.p.first) > 0.1f || std::abs(it.q.second - it.p.second) > 0.1f) &&
                           (ra.piece_deviation(it.p.first, it.q.first) > 0.15f ||
                            rb.piece_deviation(it.p.second, it.q.second) > 0.15f);
        if (!split) {
          next.push_back(it.q);
          continue;
        }
        const PositionPair R{(it.p.first + it.q.first) / 2.0f, (it.p.second + it.q.second) / 2.0f};
        // The right half is pushed first so that the left one is popped first, which keeps the
        // output in rail order.
        stack.push_back({R, it.q, it.depth + 1});
        stack.push_back({it.p, R, it.depth + 1});
        --budget;
      }
    }
    list = std::move(next);
  }
  work.relax(rings, given, given);
  return work.positions;
}

// The samples from given rung i to i + 1 by the local method (the first is
// given rung i, the last given rung i + 1), or none when the pair needs the
// fallback.
std::optional<std::vector<PositionPair>> local_samples(const RailPair& pair, const rails::ColumnContext& ctx,
                                                       PositionPair gi, PositionPair gn) {
  const std::vector<Ring>& rings = *ctx.rings;
  const Ring& ra = rings[pair.ring_a];
  const Ring& rb = rings[pair.ring_b];
  const Vec2 Ai = ra.point_at(gi.first), Bi = rb.point_at(gi.second);
  const Vec2 An = ra.point_at(gn.first), Bn = rb.point_at(gn.second);
  const float len_i = geom::distance(Ai, Bi), len_n = geom::distance(An, Bn);
  const Vec2 M = (ra.point_at((gi.first + gn.first) / 2.0f) + rb.point_at((gi.second + gn.second) / 2.0f)) * 0.5f;
  const float d = ctx.distance_at(M);
  // The local method fits poorly where the column bulges between the rungs. With lengths 1 and
  // 1.2, a distance of 3 at the middle gives 1.5 > 1.2 and the fallback is used.
  if (d / 2.0f > std::max(len_i, len_n) || (len_i < 0.2f && len_n < 0.2f)) return std::nullopt;
  const Vec2 u_i = (Bi - Ai) / len_i, u_n = (Bn - An) / len_n;
  rails::InterpolationFrame frame;
  // A rung under 0.2 has no dependable direction and takes that of the other. The check above
  // ensures at least one is long enough.
  frame.d1 = len_i < 0.2f ? u_n : u_i;
  const Vec2 d2 = len_n < 0.2f ? u_i : u_n;
  frame.theta = std::atan2(geom::cross(frame.d1, d2), geom::dot(frame.d1, d2));
  frame.c_i = (Ai + Bi) * 0.5f;
  frame.c_next = (An + Bn) * 0.5f;
  // Rungs at an angle fan around the point where their lines meet. Nearly parallel lines meet too
  // far away to compute well, so without a pivot the frame moves between the two centres.
  if (std::abs(frame.theta) > 0.02f) {
    const float s = geom::cross(frame.c_next - frame.c_i, d2) / geom::cross(frame.d1, d2);
    frame.pivot = frame.c_i + frame.d1 * s;
  }
  frame.piece_a = ra.piece(gi.first, gn.first);
  frame.piece_b = rb.piece(gi.second, gn.second);
  frame.pair = &pair;
  frame.ctx = &ctx;
  const double span = std::max(std::abs(gn.first - gi.first), std::abs(gn.second - gi.second));
  // This must come before the cast below, because converting NaN to an integer is undefined.
  if (!std::isfinite(span)) return std::nullopt;
  // One interval per unit of the longer rail: a span of 3.4 gives n = 4 and samples at t = 0.25,
  // 0.5 and 0.75.
  const auto n = static_cast<std::size_t>(std::clamp(std::ceil(span), 1.0, static_cast<double>(kListBudget)));
  std::vector<PositionPair> samples{gi};
  std::vector<float> ts{0.0f};
  for (std::size_t k = 1; k < n; ++k) {
    const float t = static_cast<float>(k) / static_cast<float>(n);
    const auto r = rails::interpolated_rung(frame, t);
    if (!r) return std::nullopt;
    samples.push_back(*r);
    ts.push_back(t);
  }
  samples.push_back(gn);
  ts.push_back(1.0f);
  std::size_t budget = kListBudget;
  // The index stays put after an insertion, so the new left half is tested again before moving on.
  // samples and ts must grow together, since each t belongs to the sample at the same index.
  for (std::size_t j = 0; j + 1 < samples.size();) {
    const PositionPair p = samples[j], q = samples[j + 1];
    const bool split = (std::abs(q.first - p.first) > 0.1f || std::abs(q.second - p.second) > 0.1f) &&
                       (ra.piece_deviation(p.first, q.first) > 0.15f || rb.piece_deviation(p.second, q.second) > 0.15f) &&
                       budget > 0 && ts[j + 1] - ts[j] > 1e-4f;
    if (!split) {
      ++j;
      continue;
    }
    const float t = (ts[j] + ts[j + 1]) / 2.0f;
    const auto r = rails::interpolated_rung(frame, t);
    if (!r) return std::nullopt;
    samples.insert(samples.begin() + static_cast<std::ptrdiff_t>(j) + 1, *r);
    ts.insert(ts.begin() + static_cast<std::ptrdiff_t>(j) + 1, t);
    --budget;
  }
  // Modes 1 and -1 look from each given rung into the interval, so rail bends outside it do not
  // affect the limit.
  const float s_i = rails::rung_skew(pair, rings, gi, 1);
  const float s_n = rails::rung_skew(pair, rings, gn, -1);
  const float limit = std::max(s_i, s_n) + 0.09f;
  // An interior rung may be at most 0.09 radians, about 5 degrees, more skewed than the worse of
  // the two given rungs. One failure sends the interval to the fallback.
  for (std::size_t j = 1; j + 1 < samples.size(); ++j)
    if (!(rails::rung_skew(pair, rings, samples[j], 0) <= limit)) return std::nullopt;
  for (std::size_t j = 0; j + 1 < samples.size(); ++j)
    if (!((samples[j + 1].first - samples[j].first) * pair.dir_a >= -0.001f) ||
        !((samples[j + 1].second - samples[j].second) * pair.dir_b >= -0.001f))
      return std::nullopt;
  return samples;
}

}  // namespace

// Builds the two rails from the outline and the given rungs. Fewer than two rungs, an end too far
// from a ring, or rungs that cannot be ordered give none.
std::optional<SatinColumn> rings_and_rails(const DistanceField& field, const std::vector<Rung>& rungs) {
  if (rungs.size() < 2) return std::nullopt;
  const std::vector<Ring> rings = ring::rings_of_section(field.outline);
  // The context holds only pointers, so rings and field must stay alive while it is in use.
  const rails::ColumnContext ctx{&rings, &field.outline, &field.raster, &field.distance};
  const auto anchored = rails::anchor_rungs(rungs, rings);
  if (!anchored) return std::nullopt;
  const auto pair = rails::pair_rails(*anchored, rings);
  if (!pair) return std::nullopt;
  const std::vector<PositionPair>& given = pair->positions;
  // Each interval adds its samples without the first one, so a given rung shared by two intervals
  // appears once.
  std::vector<PositionPair> out{given.front()};
  std::optional<std::vector<PositionPair>> fallback;
  for (std::size_t i = 0; i + 1 < given.size(); ++i) {
    const PositionPair gi = given[i], gn = given[i + 1];
    if (auto samples = local_samples(*pair, ctx, gi, gn)) {
      out.insert(out.end(), samples->begin() + 1, samples->end());
      continue;
    }
    // The fallback covers all intervals at once, so it is computed on first need and reused for
    // later ones.
    if (!fallback) fallback = fallback_list(*pair, rings);
    // Only samples strictly inside this interval are taken. Its two ends are added separately,
    // which avoids duplicates from the tolerance in between.
    for (const PositionPair& x : *fallback)
      if (between(x, gi, gn, *pair) && x != gi && x != gn) out.push_back(x);
    out.push_back(gn);
  }
  // Both lists get one point per rung, so equal indices on the two rails belong to the same rung.
  std::vector<Vec2> a, b;
  for (const PositionPair& p : out) {
    a.push_back(rings[pair->ring_a].point_at(p.first));
    b.push_back(rings[pair->ring_b].point_at(p.second));
  }
  return SatinColumn{rails::polyline_to_subpath(a), rails::polyline_to_subpath(b)};
}

}  // namespace satin_convert
