/*
 * Turns two rails into the runs of a satin column. satin_between_rails measures both rails and
 * lays rungs across them; the top stitching, the underlay and the travel paths are all built from
 * such rungs. satin_column_stitches then orders travel, underlay and satin around the start and
 * end points. Rail segments are paired by index, so matching nodes must have the same index on
 * both rails.
 */
#include "algo/stitches/satincolumn.h"

#include <algorithm>
#include <cmath>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/numeric.h"
#include "algo/stitches/run_guard.h"
#include "algo/stitches/satin_pattern.h"

namespace stitches::satincolumn {

namespace {


// The unit vector of v, or zero when v has no usable length.
Vec2 unit(Vec2 v) {
  const float l = ::geom::length(v);
  // A zero length gives an infinite inverse and an infinite length a zero one; both fail the test,
  // as does NaN. A rung of no width therefore gets no pull or inset.
  const float inv = 1.0f / l;
  if (!(std::isfinite(inv) && inv > 0.0f)) return {0.0f, 0.0f};
  return {v.x * inv, v.y * inv};
}

bool is_zero(Vec2 v) { return v.x == 0.0f && v.y == 0.0f; }

Vec2 mid(const Rung& r) { return {(r.a.x + r.b.x) * 0.5f, (r.a.y + r.b.y) * 0.5f}; }

// v when it exceeds the limit, else the limit (NaN gives the limit).
float at_least(float v, float limit) { return v > limit ? v : limit; }

Run make_run(std::vector<Vec2> points, RunKind kind) {
  Run r;
  r.points = std::move(points);
  r.kind = kind;
  return r;
}

struct RailData {
  const Rail* segs;
  ArcData arc;
  std::optional<Vec2> at(float length) const {
    const auto pd = point_at_length(*arc.table, *segs, length);
    if (!pd) return std::nullopt;
    return pd->point;
  }
};

// One pair of segments with the same index. start and len are arc lengths on each rail; vstart and
// vlen lie on a separate scale, measured across the rungs, on which rungs are spaced evenly.
struct Section {
  float start_a, len_a, start_b, len_b;
  float vstart = 0.0f, vlen = 0.0f;
};

// The nine trial rungs of a section at t = 0, 1/8, ..., 1, stopping at the
// first one the rails cannot give.
std::vector<Rung> section_rung_samples(const RailData& a, const RailData& b, const Section& s) {
  std::vector<Rung> out;
  for (int k = 0; k <= 8; ++k) {
    const float t = static_cast<float>(k) * 0.125f;
    const auto pa = a.at(s.start_a + s.len_a * t);
    const auto pb = b.at(s.start_b + s.len_b * t);
    if (!pa || !pb) break;
    out.push_back({*pa, *pb});
  }
  return out;
}

// Appends Q after the list's last point, splitting a stitch longer than M
// into pieces staggered by thirds from one stitch to the next. Once the list
// holds as many points as an object may be split to, stitches are left
// whole: the stitch guard ends the object there.
struct Splitter {
  float max_stitch;
  std::vector<Vec2>& out;
  std::size_t count = 0;  // stitches appended so far

  void first(Vec2 q) { out.push_back(q); }
  void append(Vec2 q) {
    if (out.empty()) {
      out.push_back(q);
      return;
    }
    const Vec2 p = out.back();
    const Vec2 d = q - p;
    const float l = ::geom::length(d);
    if (max_stitch > 0.0f && l > max_stitch && out.size() < kMaxObjectStitches) {
      // With a limit of 4, a stitch of 10 gives n = 3: offset 0 inserts points at 1/3 and 2/3,
      // offset 1/3 at about 0.22, 0.56 and 0.89. The cap of 64 means a very long stitch can keep
      // pieces above the limit.
      const std::int64_t n = std::clamp<std::int64_t>(sat_i64(std::ceil(l / max_stitch)), 1, 64);
      static constexpr float kOffsets[3] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f};
      const float o = kOffsets[count % 3];
      for (std::int64_t i = 1; i <= n; ++i) {
        const float f = (static_cast<float>(i) - o) / static_cast<float>(n);
        if (!(f < 0.9999f)) break;
        out.push_back(p + d * f);
      }
    }
    out.push_back(q);
    ++count;
  }
};

}  // namespace

// Compares the direction arriving at the node with the one leaving it. A handle of zero length has
// no direction, so the segment's chord stands in; if that is zero too, the angle counts as 0.
// Arriving along (1, 0) and leaving along (0, 1) gives about 1.57.
float node_turn_angle(const Rail& segments, std::size_t l) {
  if (l == 0 || l >= segments.size()) return 0.0f;
  const CubicSegment& in_seg = segments[l - 1];
  const CubicSegment& out_seg = segments[l];
  Vec2 in = unit(in_seg.p3 - in_seg.p2);
  if (is_zero(in)) in = unit(in_seg.p3 - in_seg.p0);
  Vec2 out = unit(out_seg.p1 - out_seg.p0);
  if (is_zero(out)) out = unit(out_seg.p3 - out_seg.p0);
  if (is_zero(in) || is_zero(out)) return 0.0f;
  return std::fabs(std::atan2(objects::cross(in, out), objects::dot(in, out)));
}

// Gives each section a length across the rungs, spreads positions evenly over the sum, then maps
// each position back to both rails. Segments beyond the shorter rail's count are ignored, and a
// position that either rail cannot give is left out.
std::vector<Rung> satin_between_rails(const Rail& a_segs, const Rail& b_segs, float spacing) {
  if (a_segs.empty() || b_segs.empty()) return {};
  const RailData a{&a_segs, compute_arc_data(a_segs)};
  const RailData b{&b_segs, compute_arc_data(b_segs)};
  const std::vector<float>& sa = *a.arc.starts;
  const std::vector<float>& sb = *b.arc.starts;
  const std::size_t n = std::min(a_segs.size(), b_segs.size());
  const float s = at_least(spacing, 0.05f);

  std::vector<Section> sections;
  sections.reserve(n);
  float vsum = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    Section sec{sa[i], sa[i + 1] - sa[i], sb[i], sb[i + 1] - sb[i]};
    float u = std::max({sec.len_a, sec.len_b, 0.0f});
    const std::vector<Rung> trials = section_rung_samples(a, b, sec);
    if (trials.size() == 9) {
      float sum_a = 0.0f, sum_b = 0.0f;
      for (std::size_t k = 1; k <= 8; ++k) {
        const Vec2 r0 = unit(trials[k - 1].b - trials[k - 1].a);
        const Vec2 r1 = unit(trials[k].b - trials[k].a);
        // Only movement at right angles to the mean rung direction m counts. If both rails advance
        // 10 under rungs leaning at 45 degrees, each sum is about 7.07, so fewer rungs are laid
        // than the arc length suggests.
        const Vec2 m = unit(r0 + r1);
        const Vec2 da = trials[k].a - trials[k - 1].a;
        const Vec2 db = trials[k].b - trials[k - 1].b;
        if (!is_zero(m)) {
          sum_a += std::fabs(objects::cross(da, m));
          sum_b += std::fabs(objects::cross(db, m));
        } else {
          sum_a += ::geom::length(da);
          sum_b += ::geom::length(db);
        }
      }
      // The side that moves more decides, so the spacing holds on the outer edge of a bend while
      // rungs crowd on the inner one.
      u = std::min(u, std::max(sum_a, sum_b));
    }
    sec.vstart = vsum;
    sec.vlen = u;
    vsum += u;
    sections.push_back(sec);
  }
  const float total = vsum;
  if (total <= 0.000001f) {
    const auto pa = a.at(sections[0].start_a);
    const auto pb = b.at(sections[0].start_b);
    if (!pa || !pb) return {};
    return {Rung{*pa, *pb}};
  }
  // The small deduction keeps rounding noise from adding a gap: 10 / 0.4 may come out just above
  // 25 and must still give 25.
  std::int64_t k_count = sat_i64(std::ceil(total / s - 0.001f));
  if (k_count <= 0) k_count = 1;
  k_count = std::min<std::int64_t>(k_count, static_cast<std::int64_t>(kMaxRungs));
  const float kf = static_cast<float>(k_count);
  std::vector<float> tau(static_cast<std::size_t>(k_count) + 1);
  for (std::int64_t k = 0; k <= k_count; ++k) tau[static_cast<std::size_t>(k)] = total * static_cast<float>(k) / kf;

  const float step = total / kf;
  if (step > 1e-9f) {
    // claim[v]: the node position that takes rung v.
    std::vector<std::optional<float>> claim(tau.size());
    for (std::size_t l = 1; l < n; ++l) {
      // At a corner sharper than 0.35 radians, about 20 degrees, the nearest position moves onto
      // the node. With a step of 0.4 and a node at 3.3, position 8 moves from 3.2 to 3.3. A move
      // is at most half a step, so positions stay in ascending order.
      if (!(std::max(node_turn_angle(a_segs, l), node_turn_angle(b_segs, l)) > 0.35f)) continue;
      const float u = sections[l].vstart;
      const std::int64_t v = sat_i64(std::round(u / step));
      // The first and last positions stay put, so the rungs still span the whole column.
      if (v < 1 || v > k_count - 1) continue;
      auto& c = claim[static_cast<std::size_t>(v)];
      const float tv = tau[static_cast<std::size_t>(v)];
      if (!c || std::fabs(u - tv) < std::fabs(*c - tv)) c = u;
    }
    for (std::size_t v = 0; v < claim.size(); ++v) {
      if (claim[v]) tau[v] = *claim[v];
    }
  }

  std::vector<Rung> rungs;
  rungs.reserve(tau.size());
  for (float t : tau) {
    std::size_t lo = 0, hi = n - 1;  // first section whose end is not below t
    while (lo < hi) {
      const std::size_t midp = (lo + hi) / 2;
      if (sections[midp].vstart + sections[midp].vlen < t) {
        lo = midp + 1;
      } else {
        hi = midp;
      }
    }
    const Section& sec = sections[lo];
    const float f = sec.vlen > 1e-9f ? std::clamp((t - sec.vstart) / sec.vlen, 0.0f, 1.0f) : 0.0f;
    const auto pa = a.at(sec.start_a + sec.len_a * f);
    const auto pb = b.at(sec.start_b + sec.len_b * f);
    if (pa && pb) rungs.push_back({*pa, *pb});
  }
  return rungs;
}

// Visits a and then b of each rung, so stitches cross the column back and forth. Fewer than two
// rungs give no points. An active pattern returns from its own branch, so short stitches do not
// apply to it.
std::vector<Vec2> satin_stitches_from_rungs(const std::vector<Rung>& rungs, float pull, float max_stitch,
                                            bool short_stitches, const objects::SatinPattern* pattern) {
  std::vector<Vec2> out;
  const std::size_t n = rungs.size();
  if (n < 2) return out;
  Splitter split{max_stitch, out};
  const std::vector<float> offsets = satin_pattern::active_offsets(pattern);
  if (!offsets.empty()) {
    const float e = satin_pattern::fade_length(offsets);
    const float g = static_cast<float>(n - 1);
    out.reserve(2 * n);
    for (std::size_t j = 0; j < 2 * n; ++j) {
      const float h = static_cast<float>(j / 2);
      float p = satin_pattern::drop_position(h, g, offsets[j % offsets.size()], e);
      p = std::clamp(p, 0.0f, g);
      // p is a fractional rung index: 4.25 blends three quarters of rung 4 with one quarter of
      // rung 5. On the last rung k2 equals k, so nothing past the end is read.
      const std::size_t k = std::min(static_cast<std::size_t>(sat_i64(p)), n - 1);
      const std::size_t k2 = std::min(k + 1, n - 1);
      const float f = p - static_cast<float>(k);
      const Vec2 a = rungs[k].a * (1.0f - f) + rungs[k2].a * f;
      const Vec2 b = rungs[k].b * (1.0f - f) + rungs[k2].b * f;
      const Vec2 r = unit(b - a);
      split.append(j % 2 == 1 ? b + r * pull : a - r * pull);
    }
    return out;
  }
  out.reserve(2 * n);
  std::size_t series = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const Vec2 a = rungs[j].a, b = rungs[j].b;
    const Vec2 r = unit(b - a);
    Vec2 ap = a - r * pull;
    Vec2 bp = b + r * pull;
    if (short_stitches && j > 0 && j + 1 < n) {
      const Vec2 f = mid(rungs[j]);
      const Vec2 v = f - mid(rungs[j - 1]);
      const Vec2 w = mid(rungs[j + 1]) - f;
      const float angle = std::atan2(objects::cross(v, w), objects::dot(v, w));
      const float l = (::geom::length(v) + ::geom::length(w)) * 0.5f;
      const float d = ::geom::length(ap - bp);
      // Estimates the step on the inner edge as the centre step less the turn times half the
      // width. With l = 0.4, d = 4 and a turn of 0.12 that is 0.16, below half of l, so the rung
      // qualifies.
      const bool qualifies =
          l > 0.0001f && std::max(l - std::fabs(angle) * d * 0.5f, 0.0f) < l * 0.5f && d <= 6.0f;
      if (!qualifies) {
        series = 0;
      } else {
        // Every other rung of a crowded series is shortened, beginning with its first; a rung that
        // does not qualify restarts the count.
        if (series % 2 == 0) {
          // Takes 0.8 off the stitch while its width is at least 1.6, so d = 4 keeps 0.8 of it.
          // Below that the clamp limits the cut to half.
          const float keep = std::clamp(1.0f - 0.8f / std::max(d, 0.001f), 0.5f, 1.0f);
          // w - v points to the inside of the bend, so a positive product means a is the inner
          // end.
          if (objects::dot(a - f, w - v) > 0.0f) {
            ap = ap * keep + bp * (1.0f - keep);
          } else {
            bp = bp * keep + ap * (1.0f - keep);
          }
        }
        ++series;
      }
    }
    split.append(ap);
    split.append(bp);
  }
  return out;
}

// d tells which column end the next pass starts from. A pass of one run crosses to the other end
// and flips d; a pass of two runs goes out and back and leaves it. satin_column_stitches relies on
// this parity.
std::pair<std::vector<Run>, bool> satin_underlay(const Rail& a, const Rail& b,
                                                 const UnderlaySettings& ul, bool d) {
  std::vector<Run> runs;
  auto inset_a = [&](const Rung& r) { return r.a + unit(r.b - r.a) * ul.inset_mm; };
  auto inset_b = [&](const Rung& r) { return r.b - unit(r.b - r.a) * ul.inset_mm; };
  if (ul.center_walk) {
    const auto rungs = satin_between_rails(a, b, at_least(ul.run_spacing_mm, 0.1f));
    std::vector<Vec2> pts;
    for (const Rung& r : rungs) pts.push_back(mid(r));
    if (d) std::reverse(pts.begin(), pts.end());
    if (pts.size() >= 2) {
      runs.push_back(make_run(std::move(pts), RunKind::CenterWalkUnderlay));
      d = !d;
    }
  }
  if (ul.edge_run) {
    const auto rungs = satin_between_rails(a, b, at_least(ul.run_spacing_mm, 0.1f));
    std::vector<Vec2> l1, l2;
    for (const Rung& r : rungs) {
      l1.push_back(inset_a(r));
      l2.push_back(inset_b(r));
    }
    // Exactly one list is reversed, so the second run begins at the column end where the first one
    // stopped.
    std::reverse(d ? l1.begin() : l2.begin(), d ? l1.end() : l2.end());
    if (l1.size() >= 2) runs.push_back(make_run(std::move(l1), RunKind::EdgeRunUnderlay));
    if (l2.size() >= 2) runs.push_back(make_run(std::move(l2), RunKind::EdgeRunUnderlay));
  }
  if (ul.zigzag) {
    const auto rungs = satin_between_rails(a, b, at_least(ul.zigzag_spacing_mm, 0.1f));
    std::vector<Vec2> pts;
    for (const Rung& r : rungs) {
      pts.push_back(inset_a(r));
      pts.push_back(inset_b(r));
    }
    if (d) std::reverse(pts.begin(), pts.end());
    if (!pts.empty()) {
      runs.push_back(make_run(std::move(pts), RunKind::ZigzagUnderlay));
      d = !d;
    }
  }
  if (ul.double_zigzag) {
    // Rungs at half the spacing are dealt out in turn, 0, 2, 4 to the first run and 1, 3, 5 to the
    // second, so each run has the full spacing and the two interlock.
    const auto rungs = satin_between_rails(a, b, at_least(ul.zigzag_spacing_mm, 0.1f) * 0.5f);
    std::vector<Vec2> l1, l2;
    for (std::size_t i = 0; i < rungs.size(); ++i) {
      auto& l = i % 2 == 0 ? l1 : l2;
      l.push_back(inset_a(rungs[i]));
      l.push_back(inset_b(rungs[i]));
    }
    std::reverse(d ? l1.begin() : l2.begin(), d ? l1.end() : l2.end());
    if (l1.size() >= 2) runs.push_back(make_run(std::move(l1), RunKind::ZigzagUnderlay));
    if (l2.size() >= 2) runs.push_back(make_run(std::move(l2), RunKind::ZigzagUnderlay));
  }
  return {std::move(runs), d};
}

std::vector<Run> satin_column_run(const Rail& a, const Rail& b, const SatinSettings& st) {
  const auto rungs = satin_between_rails(a, b, st.spacing_mm);
  std::vector<Vec2> pts =
      satin_stitches_from_rungs(rungs, st.pull_comp_mm, st.max_stitch_mm, st.short_stitches, st.pattern);
  std::vector<Run> runs;
  if (!pts.empty()) runs.push_back(make_run(std::move(pts), RunKind::SatinColumn));
  return runs;
}

std::vector<Run> underlay_and_satin(const Rail& a, const Rail& b, const SatinSettings& st,
                                    const UnderlaySettings& underlay) {
  std::vector<Run> runs = satin_underlay(a, b, underlay, false).first;
  for (Run& r : satin_column_run(a, b, st)) runs.push_back(std::move(r));
  return runs;
}

// p and q replace their nearest centre points, and only the points strictly between are added:
// nearest indices 2 and 5 give p, t[3], t[4], q. Equal indices give a straight line.
std::optional<std::vector<Vec2>> centre_travel(const std::vector<Vec2>& t, Vec2 p, Vec2 q) {
  if (t.size() < 2 || ::geom::length(p - q) < 0.001f) return std::nullopt;
  auto nearest = [&](Vec2 x) {
    std::size_t best = 0;
    float bd = 0.0f;
    for (std::size_t i = 0; i < t.size(); ++i) {
      const Vec2 d = t[i] - x;
      const float d2 = d.x * d.x + d.y * d.y;
      if (i == 0 || d2 < bd) {
        best = i;
        bd = d2;
      }
    }
    return best;
  };
  const std::size_t g = nearest(p), h = nearest(q);
  std::vector<Vec2> path{p};
  if (g < h) {
    for (std::size_t i = g + 1; i < h; ++i) path.push_back(t[i]);
  } else if (g > h) {
    // g is above h here, so g - 1 cannot wrap and the loop stops at h even when h is 0.
    for (std::size_t i = g - 1; i > h; --i) path.push_back(t[i]);
  }
  path.push_back(q);
  return path;
}

std::vector<Rung> rung_range(const std::vector<Rung>& rungs, std::size_t first, std::size_t last,
                             bool reversed) {
  std::vector<Rung> out;
  if (rungs.empty()) return out;
  const std::size_t end = std::min(last, rungs.size() - 1);
  if (first > end) return out;
  out.assign(rungs.begin() + static_cast<std::ptrdiff_t>(first),
             rungs.begin() + static_cast<std::ptrdiff_t>(end) + 1);
  if (reversed) std::reverse(out.begin(), out.end());
  return out;
}

// Satin is sewn from one column end towards rung e and, when e is not the far end, from that far
// end back to e. With last = 10, l = 2 and e = 6, rungs 0 to 5 are sewn, a travel leads to 10, and
// 10 down to 6 follow.
std::vector<Run> satin_column_stitches(const Rail& a, const Rail& b, const SatinSettings& st,
                                       const UnderlaySettings& ul, std::optional<Vec2> start,
                                       std::optional<Vec2> end) {
  if (!start && !end) return underlay_and_satin(a, b, st, ul);
  const std::vector<Rung> rungs = satin_between_rails(a, b, st.spacing_mm);
  const std::size_t n = rungs.size();
  if (n <= 1) return underlay_and_satin(a, b, st, ul);
  std::vector<Vec2> centres;
  centres.reserve(n);
  for (const Rung& r : rungs) centres.push_back(mid(r));
  auto nearest = [&](Vec2 x) {
    std::size_t best = 0;
    float bd = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
      const float d = ::geom::length(centres[i] - x);
      if (i == 0 || d < bd) {
        best = i;
        bd = d;
      }
    }
    return best;
  };
  const std::size_t last = n - 1;
  std::size_t l = start ? nearest(*start) : 0;
  std::size_t e = 0;
  if (end) {
    e = nearest(*end);
    // When one point is missing, its side goes to the column end farther from the given one: last
    // = 10 and e = 3 make l 10.
    if (!start) l = 2 * e > last ? 0 : last;
  } else {
    e = 2 * l > last ? 0 : last;
  }
  const bool backward = e < l;
  const std::size_t far = backward ? 0 : last;
  // Only passes that change sides count. An odd number starts the underlay at the opposite end, so
  // that it finishes where the satin begins.
  const int passes = (ul.center_walk ? 1 : 0) + (ul.zigzag ? 1 : 0);
  std::size_t z;
  if (passes % 2 == 1) {
    z = backward ? 0 : last;
  } else {
    z = backward ? last : 0;
  }
  std::vector<Run> underlay = satin_underlay(a, b, ul, z == last).first;

  // Both travels follow this centre line and are sewn before the satin over the same stretch,
  // which then covers them.
  std::vector<Vec2> walk;
  for (const Rung& r : satin_between_rails(a, b, at_least(ul.run_spacing_mm, 0.1f))) walk.push_back(mid(r));

  std::vector<Run> runs;
  // The entry travel must lead to whatever is sewn first: the underlay if there is any, otherwise
  // the satin.
  const std::size_t s0 = !underlay.empty() ? z : (backward ? last : 0);
  if (l != s0) {
    if (auto path = centre_travel(walk, centres[l], centres[s0])) {
      runs.push_back(make_run(std::move(*path), RunKind::Travel));
    }
  }
  for (Run& r : underlay) runs.push_back(std::move(r));

  auto sew = [&](std::vector<Rung> part) {
    std::vector<Vec2> pts =
        satin_stitches_from_rungs(part, st.pull_comp_mm, st.max_stitch_mm, st.short_stitches, st.pattern);
    if (!pts.empty()) runs.push_back(make_run(std::move(pts), RunKind::SatinColumn));
  };
  if (backward) {
    sew(rung_range(rungs, e == 0 ? 0 : e + 1, last, true));
  } else {
    // Rung e is left to the second part so that it is not sewn twice. When e is 0 this range is a
    // single rung and gives no stitches; the second part then sews the whole column.
    sew(rung_range(rungs, 0, e == last ? last : (e == 0 ? 0 : e - 1), false));
  }
  if (e != far) {
    Vec2 from = centres[e];
    if (!runs.empty() && !runs.back().points.empty()) from = runs.back().points.back();
    if (auto path = centre_travel(walk, from, centres[far])) {
      runs.push_back(make_run(std::move(*path), RunKind::Travel));
    }
    if (backward) {
      sew(rung_range(rungs, 0, e, false));
    } else {
      sew(rung_range(rungs, e, last, true));
    }
  }
  // A run is marked connected when it or its successor is travel; the last one has no successor.
  for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
    runs[i].connected = runs[i].kind == RunKind::Travel || runs[i + 1].kind == RunKind::Travel;
  }
  if (!runs.empty()) runs.back().connected = false;
  return runs;
}

}  // namespace stitches::satincolumn
