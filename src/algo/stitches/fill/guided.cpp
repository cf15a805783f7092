#include "algo/stitches/fill/guided.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "algo/stitches/edge_index.h"
#include "algo/stitches/numeric.h"

namespace stitches::fill::guided {
namespace {

using ::geom::cross;
using ::geom::distance;
using ::geom::dot;

// max(v, limit) that gives the limit for NaN.
float at_least(float v, float limit) { return v > limit ? v : limit; }

std::int32_t sat_i32(float v) {
  const std::int64_t w = sat_i64(v);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(w, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Unsigned ceiling, saturating at a cap (NaN and negatives give 0).
std::uint64_t ceil_capped(float v, std::uint64_t cap) {
  const float c = std::ceil(v);
  if (!(c > 0.0f)) return 0;
  if (c >= static_cast<float>(cap)) return cap;
  return static_cast<std::uint64_t>(c);
}

// The guide lengthened at both ends along its end directions, far enough to
// reach past the outline from anywhere on the guide.
struct ExtendedGuide {
  std::vector<Vec2> e;
  std::vector<float> a;  // cumulative length, a[0] = 0
  float total = 0.0f;

  Vec2 unit_or_x(Vec2 d) const {
    const float len = ::geom::length(d);
    const float inv = 1.0f / len;
    if (!(std::isfinite(inv) && inv > 0.0f)) return {1.0f, 0.0f};
    return d / len;
  }

  // The sample at arc length t: its point and the left normal of the segment
  // it falls in.
  void at(float t, Vec2& point, Vec2& normal) const {
    const std::size_t u = static_cast<std::size_t>(std::upper_bound(a.begin(), a.end(), t) - a.begin());
    const std::size_t n = e.size();
    if (u == 0) {
      point = e.front();
    } else if (u == n) {
      point = e.back();
    } else {
      const float diff = a[u] - a[u - 1];
      const float f = diff > 1e-9f ? (t - a[u - 1]) / diff : 0.0f;
      point = e[u] * f + e[u - 1] * (1.0f - f);
    }
    const std::size_t j = std::clamp<std::size_t>(u, 1, n - 1);
    const Vec2 d = e[j] - e[j - 1];
    const float len = ::geom::length(d);
    const Vec2 dir = (len > 0.0f && std::isfinite(len)) ? d / len : Vec2{1.0f, 0.0f};
    normal = {-dir.y, dir.x};
  }
};

ExtendedGuide extend(const std::vector<Vec2>& outline, const std::vector<Vec2>& g) {
  float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (Vec2 p : outline) {
    x0 = std::fmin(x0, p.x);
    y0 = std::fmin(y0, p.y);
    x1 = std::fmax(x1, p.x);
    y1 = std::fmax(y1, p.y);
  }
  const float diag = std::hypot(x1 - x0, y1 - y0);
  const float x = (diag + 1.0f) * 2.0f;
  ExtendedGuide out;
  const std::size_t m = g.size();
  const Vec2 d0 = out.unit_or_x(g[0] - g[1]);
  const Vec2 d1 = out.unit_or_x(g[m - 1] - g[m - 2]);
  out.e.reserve(m + 2);
  out.e.push_back(g[0] + d0 * x);
  out.e.insert(out.e.end(), g.begin(), g.end());
  out.e.push_back(g[m - 1] + d1 * x);
  out.a.reserve(m + 2);
  out.a.push_back(0.0f);
  for (std::size_t i = 1; i < out.e.size(); ++i) out.a.push_back(out.a.back() + distance(out.e[i], out.e[i - 1]));
  out.total = out.a.back();
  return out;
}

// Signed distance of p from the extended guide: + on its left.
float signed_offset(const ExtendedGuide& eg, Vec2 p) {
  float best = std::numeric_limits<float>::infinity();
  float sign = 1.0f;
  for (std::size_t i = 1; i < eg.e.size(); ++i) {
    const Vec2 a = eg.e[i - 1], b = eg.e[i];
    const Vec2 d = b - a;
    const float w = dot(d, d);
    Vec2 q = a;
    Vec2 dir{1.0f, 0.0f};
    if (w > 1e-12f) {
      const float t = std::clamp(dot(p - a, d) / w, 0.0f, 1.0f);
      q = a + d * t;
      dir = d / std::sqrt(w);
    }
    const float dist = distance(p, q);
    if (dist < best) {
      best = dist;
      sign = cross(dir, p - q) >= 0.0f ? 1.0f : -1.0f;
    }
  }
  return best * sign;
}

// The outline's edges, banded by y so that a row segment is tested only
// against the edges near its own y range.
class Clipper {
 public:
  explicit Clipper(const std::vector<Vec2>& outline) {
    const std::size_t n = outline.size();
    edges_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) edges_.push_back({outline[i], outline[(i + 1) % n]});
    bands_ = edges::EdgeBands::build(edges_);
    stamp_.assign(n, 0);
  }

  // A ray from p toward +x crosses an odd number of edges.
  bool inside(Vec2 p) const {
    bool in = false;
    for (std::uint32_t i : bands_.buckets[bands_.band(p.y)]) {
      const Edge& e = edges_[i];
      // Edge i runs from point i to point i + 1; the crossing formula is
      // written from the later point back to the earlier one.
      const Vec2 pi = e.b, pj = e.a;
      if ((pi.y > p.y) != (pj.y > p.y)) {
        const float x = pi.x + (p.y - pi.y) * (pj.x - pi.x) / (pj.y - pi.y);
        if (x > p.x) in = !in;
      }
    }
    return in;
  }

  struct Hit {
    float t;
    std::uint32_t edge;
    Vec2 p;
  };

  // Intersections of segment a-b with the outline, by t along the segment
  // (edges in ring order on equal t).
  void hits(Vec2 a, Vec2 b, std::vector<Hit>& out) {
    out.clear();
    ++epoch_;
    if (epoch_ == 0) {
      std::fill(stamp_.begin(), stamp_.end(), 0);
      epoch_ = 1;
    }
    const std::size_t lo = bands_.band(std::fmin(a.y, b.y));
    const std::size_t hi = bands_.band(std::fmax(a.y, b.y));
    for (std::size_t k = lo; k <= hi; ++k) {
      for (std::uint32_t i : bands_.buckets[k]) {
        if (stamp_[i] == epoch_) continue;
        stamp_[i] = epoch_;
        const Vec2 e0 = edges_[i].a, e1 = edges_[i].b;
        const float den = (b.x - a.x) * (e1.y - e0.y) - (b.y - a.y) * (e1.x - e0.x);
        if (std::fabs(den) < 1e-12f) continue;
        const float t = ((e1.y - e0.y) * (e0.x - a.x) - (e1.x - e0.x) * (e0.y - a.y)) / den;
        const float w = ((e0.x - a.x) * (b.y - a.y) - (e0.y - a.y) * (b.x - a.x)) / den;
        if (t >= 0.0f && t <= 1.0f && w >= 0.0f && w <= 1.0f) out.push_back({t, i, b * t + a * (1.0f - t)});
      }
    }
    std::sort(out.begin(), out.end(),
              [](const Hit& x, const Hit& y) { return x.t < y.t || (x.t == y.t && x.edge < y.edge); });
  }

 private:
  using Edge = edges::Edge;
  std::vector<Edge> edges_;
  edges::EdgeBands bands_;
  std::vector<std::uint32_t> stamp_;
  std::uint32_t epoch_ = 0;
};

// Where a row shifted sideways from a bent guide would fold: a point of the
// row lies nearer to some part of the guide than the row's own shift (beyond
// the guide's local radius of curvature on the inner side of a bend, or
// across a U-turn of the guide). Such points are cut from the row, so rows
// at different shifts never cross. Only a segment's inner part counts (the
// foot of the perpendicular strictly within it): round the outer side of a
// sharp corner every point is nearest to the corner itself, and the row's
// chord there is not a fold.
class FoldTest {
 public:
  explicit FoldTest(const std::vector<Vec2>& e) : e_(e) {
    for (std::size_t i = 1; i < e.size(); i += kChunk) {
      Chunk c{i, std::min(i + kChunk, e.size())};
      for (std::size_t j = i - 1; j < c.end; ++j) {
        c.x0 = std::fmin(c.x0, e[j].x);
        c.y0 = std::fmin(c.y0, e[j].y);
        c.x1 = std::fmax(c.x1, e[j].x);
        c.y1 = std::fmax(c.y1, e[j].y);
      }
      chunks_.push_back(c);
    }
  }

  // p is nearer than `reach` to the inner part of some guide segment.
  bool folded(Vec2 p, float reach) const {
    if (!(reach > 0.0f)) return false;
    const float r2 = reach * reach;
    for (const Chunk& c : chunks_) {
      const float dx = std::fmax(std::fmax(c.x0 - p.x, 0.0f), p.x - c.x1);
      const float dy = std::fmax(std::fmax(c.y0 - p.y, 0.0f), p.y - c.y1);
      if (dx * dx + dy * dy >= r2) continue;
      for (std::size_t i = c.begin; i < c.end; ++i) {
        const Vec2 a = e_[i - 1], d = e_[i] - a;
        const float w = dot(d, d);
        if (!(w > 1e-12f)) continue;
        const float t = dot(p - a, d) / w;
        if (!(t > 0.0f && t < 1.0f)) continue;
        const Vec2 q = a + d * t;
        const Vec2 off = p - q;
        if (dot(off, off) < r2) return true;
      }
    }
    return false;
  }

 private:
  static constexpr std::size_t kChunk = 16;
  struct Chunk {
    std::size_t begin, end;
    float x0 = std::numeric_limits<float>::infinity(), y0 = x0;
    float x1 = -std::numeric_limits<float>::infinity(), y1 = x1;
  };
  const std::vector<Vec2>& e_;
  std::vector<Chunk> chunks_;
};

float row_distance(const GuidedRow& row, Vec2 p) {
  if (row.points.size() == 1) return distance(row.points[0], p);
  float best = std::numeric_limits<float>::infinity();
  for (std::size_t i = 1; i < row.points.size(); ++i) {
    const Vec2 a = row.points[i - 1], d = row.points[i] - a;
    const float w = dot(d, d);
    Vec2 q = a;
    if (!(w < 1e-12f)) q = a + d * std::clamp(dot(p - a, d) / w, 0.0f, 1.0f);
    best = std::fmin(best, distance(p, q));
  }
  return best;
}

// Every sample of the straight line from a to b (every 0.25 mm) lies within
// 0.3 mm of the outline.
bool along_outline(const edges::EdgeIndex& outline, Vec2 a, Vec2 b) {
  const std::uint64_t n = std::max<std::uint64_t>(ceil_capped(distance(a, b) / 0.25f, 1u << 20), 1);
  for (std::uint64_t i = 1; i < n; ++i) {
    if (outline.is_clear(::geom::lerp(a, b, static_cast<float>(i) / static_cast<float>(n)), 0.3f)) return false;
  }
  return true;
}

}  // namespace

std::optional<std::size_t> nearest_row(const std::vector<GuidedRow>& rows, Vec2 p) {
  std::optional<std::size_t> best;
  float best_d = 0.0f;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const float d = row_distance(rows[i], p);
    if (!best || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

std::vector<GuidedRow> guided_rows(const std::vector<Vec2>& outline, const std::vector<Vec2>& guide,
                                   const GuidedSettings& s) {
  std::vector<GuidedRow> rows;
  if (outline.size() < 3 || guide.size() < 2) return rows;
  const float sp = at_least(s.spacing_mm, 0.1f);
  const float h = at_least(s.stitch_mm, 1.0f);
  const ExtendedGuide eg = extend(outline, guide);
  if (!std::isfinite(eg.total)) return rows;

  // The offsets the outline reaches, taken along its edges and not only at
  // its corners: the middle of a long edge can lie nearer to a bent guide
  // (or farther from it) than either end. The samples lie at most `step`
  // apart, and the offset changes no faster than the position, so the range
  // is widened by one step.
  float perimeter = 0.0f;
  for (std::size_t i = 0; i < outline.size(); ++i) perimeter += distance(outline[i], outline[(i + 1) % outline.size()]);
  const float step = std::fmax(std::fmax(2.0f * sp, h), perimeter / 4096.0f);
  float o_min = std::numeric_limits<float>::infinity(), o_max = -o_min;
  auto take = [&](Vec2 p) {
    const float o = signed_offset(eg, p);
    o_min = std::fmin(o_min, o);
    o_max = std::fmax(o_max, o);
  };
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const Vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
    take(a);
    const std::uint64_t n = ceil_capped(distance(a, b) / step, 4096);
    for (std::uint64_t k = 1; k < n; ++k) take(a + (b - a) * (static_cast<float>(k) / static_cast<float>(n)));
  }
  if (!(o_max >= o_min)) return rows;
  const float margin = std::isfinite(step) ? step : 0.0f;
  const std::int32_t k_lo = sat_i32(std::floor((o_min - 0.5f * sp - margin) / sp));
  const std::int32_t k_hi = sat_i32(std::ceil((o_max + 0.5f * sp + margin) / sp));
  if (k_hi < k_lo) return rows;

  // The samples are the same for every row but for the sideways shift.
  const std::uint64_t samples = static_cast<std::uint64_t>(std::floor((eg.total + 0.000001f) / h)) + 1;
  const std::uint64_t row_count = static_cast<std::uint64_t>(static_cast<std::int64_t>(k_hi) - k_lo) + 1;
  if (samples > kMaxRowSamples || row_count > kMaxRowSamples / samples) return rows;
  std::vector<Vec2> base, normal;
  base.reserve(samples);
  normal.reserve(samples);
  {
    float t = 0.0f;
    for (std::uint64_t i = 0; i < samples + 1 && t <= eg.total + 0.000001f; ++i, t += h) {
      Vec2 p, nrm;
      eg.at(std::clamp(t, 0.0f, eg.total), p, nrm);
      base.push_back(p);
      normal.push_back(nrm);
    }
  }
  if (base.size() < 2) return rows;

  Clipper clip(outline);
  const FoldTest fold(eg.e);
  float bx0 = std::numeric_limits<float>::infinity(), by0 = bx0, bx1 = -bx0, by1 = -bx0;
  for (Vec2 p : outline) {
    bx0 = std::fmin(bx0, p.x);
    by0 = std::fmin(by0, p.y);
    bx1 = std::fmax(bx1, p.x);
    by1 = std::fmax(by1, p.y);
  }
  // Samples farther than a row step from the outline's box are never sewn;
  // they are not tested for folds.
  auto near_box = [&](Vec2 p) {
    return p.x >= bx0 - h && p.x <= bx1 + h && p.y >= by0 - h && p.y <= by1 + h;
  };
  std::vector<Clipper::Hit> hits;
  std::vector<Vec2> r(base.size());
  std::vector<std::uint8_t> cut(base.size());
  for (std::int64_t k = k_lo; k <= k_hi; ++k) {
    const float shift = static_cast<float>(k) * sp;
    // A point counts as folded when it lies nearer to the guide than the
    // shift by more than half a spacing.
    const float reach = std::fabs(shift) - 0.5f * sp;
    for (std::size_t i = 0; i < base.size(); ++i) {
      r[i] = base[i] + normal[i] * shift;
      cut[i] = near_box(r[i]) && fold.folded(r[i], reach) ? 1 : 0;
    }
    // The row's point at parameter q (in samples along the extended guide),
    // shifted along the normal of the guide segment it falls in.
    auto row_at = [&](float q) {
      Vec2 p, nrm;
      eg.at(std::clamp(q * h, 0.0f, eg.total), p, nrm);
      return p + nrm * shift;
    };
    // Where the fold begins between the kept parameter `keep` and the cut
    // parameter `drop` (8 halvings); the point lies on the row itself.
    auto fold_edge = [&](float keep, float drop, float& q) {
      for (int it = 0; it < 8; ++it) {
        const float mid = 0.5f * (keep + drop);
        if (fold.folded(row_at(mid), reach))
          drop = mid;
        else
          keep = mid;
      }
      q = keep;
      return row_at(keep);
    };
    bool in = !cut[0] && clip.inside(r[0]);
    GuidedRow piece;
    piece.row = static_cast<std::int32_t>(k);
    auto add = [&](Vec2 p, float param) {
      piece.points.push_back(p);
      piece.positions.push_back(param * h);
    };
    auto close = [&]() {
      if (piece.points.size() >= 2) rows.push_back(piece);
      piece.points.clear();
      piece.positions.clear();
    };
    // The stretch a-b of the row (parameters pa to pb): a piece closes and
    // opens at every outline crossing; b joins the open piece.
    auto walk = [&](Vec2 a, Vec2 b, float pa, float pb) {
      clip.hits(a, b, hits);
      for (const auto& hit : hits) {
        add(hit.p, pa + (pb - pa) * hit.t);
        if (in) close();
        in = !in;
      }
      if (in) add(b, pb);
    };
    if (in) add(r[0], 0.0f);
    for (std::size_t j = 0; j + 1 < r.size(); ++j) {
      const float pj = static_cast<float>(j), pn = static_cast<float>(j + 1);
      if (!cut[j] && !cut[j + 1]) {
        walk(r[j], r[j + 1], pj, pn);
      } else if (!cut[j]) {
        float pf = pj;
        const Vec2 f = fold_edge(pj, pn, pf);
        walk(r[j], f, pj, pf);
        close();
        in = false;
      } else if (!cut[j + 1]) {
        float pg = pn;
        const Vec2 g = fold_edge(pn, pj, pg);
        in = clip.inside(g);
        if (in) add(g, pg);
        walk(g, r[j + 1], pg, pn);
      }
    }
    if (piece.points.size() > 1) rows.push_back(piece);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const GuidedRow& a, const GuidedRow& b) { return a.row < b.row; });
  return rows;
}

std::vector<Stitch> guided_fill(const Rings& rings, const std::vector<Vec2>& guide, const GuidedSettings& s) {
  std::vector<Stitch> out;
  if (rings.empty() || rings.front().size() < 3 || guide.size() < 2) return out;
  const std::vector<GuidedRow> rows = guided_rows(rings.front(), guide, s);
  if (rows.empty()) return out;

  const float step = at_least(s.stitch_mm, 0.1f);
  const float minimum = s.min_stitch_mm ? *s.min_stitch_mm : 0.25f * step;
  const float maximum = at_least(s.max_stitch_mm ? *s.max_stitch_mm : 1.5f * step, 0.1f);
  const float link_step = at_least(s.stitch_mm, 2.0f);
  const float connector_step = std::fmin(at_least(s.max_link_mm, 0.1f), step);
  const bool stagger = s.stagger_fraction > 0.000001f && s.stagger_repeats != 0;
  const std::int64_t repeats = std::llabs(static_cast<std::int64_t>(static_cast<std::int32_t>(s.stagger_repeats)));

  // Sewing order and direction.
  const std::optional<std::size_t> start_row = s.hints.start ? nearest_row(rows, *s.hints.start) : std::nullopt;
  const std::optional<std::size_t> end_row = s.hints.end ? nearest_row(rows, *s.hints.end) : std::nullopt;
  std::vector<std::size_t> order;
  const bool hinted = s.hints.start || s.hints.end;
  if (hinted) {
    order = parallel::row_order(rows.size(), start_row, end_row);
  } else {
    order.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) order[i] = i;
  }

  // The outline's edge index, built when a connector first asks for it.
  std::optional<edges::EdgeIndex> outline_index;
  auto along = [&](Vec2 from, Vec2 to) {
    if (!outline_index) outline_index = edges::EdgeIndex::from_rings({rings.front()}, objects::FillRule::EvenOdd);
    return along_outline(*outline_index, from, to);
  };
  auto last = [&]() { return Vec2{out.back().x, out.back().y}; };
  auto push = [&](Vec2 p, bool jump, bool travel) { out.push_back({p.x, p.y, jump, travel, false}); };
  // Straight stitches from the last stitch to w, none longer than the maximum.
  auto split_to = [&](Vec2 w) {
    const Vec2 from = last();
    std::uint64_t n = ceil_capped(distance(w, from) / maximum, 1000);
    n = std::max<std::uint64_t>(n, 1);
    for (std::uint64_t i = 1; i < n; ++i) {
      const float f = static_cast<float>(i) / static_cast<float>(n);
      push(from + (w - from) * f, false, false);
    }
    push(w, false, false);
  };

  std::vector<Vec2> collected;
  for (std::size_t pos = 0; pos < order.size() && out.size() < parallel::kMaxStitches; ++pos) {
    const GuidedRow& row = rows[order[pos]];
    if (row.points.size() < 2) continue;
    bool reversed;
    if (!hinted) {
      reversed = pos % 2 == 1;
    } else if (out.empty()) {
      reversed = s.hints.start && distance(*s.hints.start, row.points.front()) > distance(*s.hints.start, row.points.back());
    } else {
      reversed = distance(last(), row.points.front()) > distance(last(), row.points.back());
    }
    if (s.hints.end && pos + 1 == order.size()) {
      reversed = distance(*s.hints.end, row.points.back()) > distance(*s.hints.end, row.points.front());
    }
    const Vec2 a = reversed ? row.points.back() : row.points.front();
    const Vec2 z = reversed ? row.points.front() : row.points.back();

    // Connector across rows that are not neighbours, then the link.
    if (pos > 0 && !out.empty()) {
      const std::size_t prev = order[pos - 1];
      const std::size_t cur = order[pos];
      // A connector is laid along the outline (over the row ends) or, when
      // short, straight; a long one across the shape would be sewn over the
      // rows between: the row is reached by a jump instead.
      if ((cur > prev ? cur - prev : prev - cur) > 1 &&
          (distance(a, last()) <= s.max_link_mm || along(last(), a))) {
        const Vec2 from = last();
        const std::uint64_t n = ceil_capped(distance(a, from) / connector_step, parallel::kMaxStitches);
        for (std::uint64_t i = 1; i < n; ++i) {
          const float f = static_cast<float>(i) / static_cast<float>(n);
          push(a * f + from * (1.0f - f), false, true);
        }
      }
    }
    bool jump = out.empty();
    if (!out.empty()) {
      const Vec2 from = last();
      const float d = distance(a, from);
      if (d > s.max_link_mm) {
        jump = true;
      } else {
        const std::uint64_t n = ceil_capped(d / link_step, parallel::kMaxStitches);
        for (std::uint64_t i = 1; n >= 2 && i < n; ++i) {
          const float f = static_cast<float>(i) / static_cast<float>(n);
          push(a * f + from * (1.0f - f), false, false);
        }
      }
    }
    push(a, jump, false);

    // Needle points on the row's grid: multiples of the stitch length along
    // the extended guide, shifted by the row's stagger.
    float o = 0.0f;
    if (stagger) {
      std::int64_t q = static_cast<std::int64_t>(row.row) % repeats;
      if (q < 0) q += repeats;
      o = std::fmod(static_cast<float>(q) * s.stagger_fraction * step, step);
      if (o < 0.0f) o += step;
    }
    collected.clear();
    for (std::size_t j = 0; j + 1 < row.positions.size(); ++j) {
      const float p0 = row.positions[j], p1 = row.positions[j + 1];
      if (!(p1 - p0 >= 0.000001f)) continue;
      const std::int64_t t0 = sat_i64(std::ceil((p0 - o) / step));
      const std::uint64_t budget = ceil_capped((p1 - p0) / step, parallel::kMaxStitches) + 2;
      for (std::uint64_t it = 0; it < budget; ++it) {
        const float at = step * static_cast<float>(t0 + static_cast<std::int64_t>(it)) + o;
        if (at >= p1) break;
        if (at >= p0) {
          const float f = (at - p0) / (p1 - p0);
          collected.push_back(row.points[j + 1] * f + row.points[j] * (1.0f - f));
        }
      }
      if (collected.size() > parallel::kMaxStitches) break;
    }
    if (reversed) std::reverse(collected.begin(), collected.end());
    for (Vec2 w : collected) {
      if (distance(w, a) < minimum || distance(w, z) < minimum || distance(w, last()) < minimum) continue;
      split_to(w);
    }
    if (distance(z, last()) > 0.0001f) split_to(z);
  }
  return out;
}

}  // namespace stitches::fill::guided
