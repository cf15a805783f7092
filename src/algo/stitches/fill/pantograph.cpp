/*
 * Fills a region with rows of a repeated node path and turns the pieces inside it into one list of
 * stitches. The rings are first turned by minus the fill angle so that rows run along x, and the
 * edge index, the outline and the arcs all live in that frame. flatten_nodes gives the tile as a
 * polyline, clip_row cuts each row of tiles into arcs, and a greedy loop then takes the arcs out
 * one by one, weighing the distance from the last stitch and the cost of the link. Only at the end
 * are the stitches turned back.
 */
#include "algo/stitches/fill/pantograph.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "algo/stitches/edge_index.h"
#include "algo/stitches/fill/boundary.h"
#include "algo/stitches/fill/parallel.h"
#include "algo/stitches/fill/route.h"
#include "algo/stitches/numeric.h"

namespace stitches {

namespace {
// More points than a pantograph row could ever use (see kMaxRowPoints): the
// flattening stops there, however many nodes a tile has.
constexpr std::size_t kMaxFlatPoints = 3000001;
}  // namespace

std::vector<Vec2> flatten_nodes(const std::vector<objects::PatternNode>& nodes, float scale, float step) {
  std::vector<Vec2> out;
  if (nodes.empty()) return out;
  const Vec2 origin = nodes[0].p;
  out.push_back({0.0f, 0.0f});
  if (nodes.size() < 2) return out;
  const float st = step > 0.01f ? step : 0.01f;
  const float third = 1.0f / 3.0f, two_thirds = 2.0f / 3.0f;
  for (std::size_t i = 0; i + 1 < nodes.size() && out.size() < kMaxFlatPoints; ++i) {
    const objects::PatternNode& cur = nodes[i];
    const objects::PatternNode& next = nodes[i + 1];
    // A node on the point before it, with no handle drawn out between them,
    // adds only a repeat of that point: the tile is the same without it,
    // and a tile of thousands of such nodes costs what its distinct nodes
    // cost.
    if (next.p == cur.p && (!cur.h_out || *cur.h_out == cur.p) && (!next.h_in || *next.h_in == next.p)) continue;
    // A missing handle sits a third of the chord from its own node, so a piece with no handles is
    // a straight line with evenly spaced points: nodes at x 0 and 3 get control points at 1 and 2.
    const Vec2 c1 = cur.h_out ? *cur.h_out : next.p * third + cur.p * (1.0f - third);
    const Vec2 c2 = next.h_in ? *next.h_in : next.p * two_thirds + cur.p * (1.0f - two_thirds);
    const Vec2 g = (cur.p - origin) * scale, t = (c1 - origin) * scale;
    const Vec2 l = (c2 - origin) * scale, m = (next.p - origin) * scale;
    const float pieces = std::ceil((::geom::distance(g, t) + ::geom::distance(t, l) + ::geom::distance(l, m)) / st);
    std::uint32_t n = sat_u32(pieces);
    // At least one piece, so the end point is added even at zero length. The total cap is tested
    // only between node pairs, so the output may pass it by fewer than 10000 points.
    n = std::clamp<std::uint32_t>(n, 1, 10000);
    // Starts at 1 because the start point is already in the list, as the origin or the end of the
    // piece before.
    for (std::uint32_t j = 1; j <= n; ++j) {
      const float u = static_cast<float>(j) / static_cast<float>(n);
      const float v = 1.0f - u;
      const float d = ((v * 3.0f) * u) * u;
      const float e = (v * (v * 3.0f)) * u;
      const float a = (u * u) * u, b = (v * v) * v;
      out.push_back({m.x * a + (l.x * d + (t.x * e + g.x * b)), m.y * a + (l.y * d + (t.y * e + g.y * b))});
    }
  }
  return out;
}

}  // namespace stitches

namespace stitches::fill::pantograph {
namespace {

using ::geom::distance;

constexpr float kDegToRad = 0.017453292f;
constexpr float kStraightness = 0.08f;
// A stitch never gathers more row points than this (a stitch length of
// hundreds of millimetres along a finely flattened row).
constexpr std::size_t kMaxGather = 4096;

// Tells which row points may be kept. It refers to the index without owning it, so the index must
// outlive it.
struct Region {
  const edges::EdgeIndex& index;
  float inset;
  bool good(Vec2 p) const { return index.contains(p) && (inset <= 0.0f || index.is_clear(p, inset)); }
};

float polyline_length(const std::vector<Vec2>& a) {
  float len = 0.0f;
  for (std::size_t i = 1; i < a.size(); ++i) len += distance(a[i - 1], a[i]);
  return len;
}

float segment_distance(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 d = b - a;
  // The floor keeps two equal end points from dividing zero by zero: t is then 0 and the result is
  // the distance to a.
  const float w = std::fmax(::geom::dot(d, d), 0.000000000001f);
  const float t = std::clamp(::geom::dot(p - a, d) / w, 0.0f, 1.0f);
  return distance(p, a + d * t);
}

// IEEE total order of floats, as a key that sorts like it.
std::int32_t total_key(float f) {
  const auto b = std::bit_cast<std::int32_t>(f);
  // Bits of negative floats sort backwards as integers; flipping all but the sign bit puts -2
  // before -1. NaN gets a fixed place too, so sorting by this key stays consistent.
  return b < 0 ? static_cast<std::int32_t>(b ^ 0x7FFFFFFF) : b;
}

bool total_less(float a, float b) { return total_key(a) < total_key(b); }

std::uint64_t ceil_clamped(float v, std::uint64_t lo, std::uint64_t hi) {
  const float c = std::ceil(v);
  // Negated so that NaN gives lo. Both bounds are tested before the cast, which is undefined for
  // values the integer cannot hold.
  if (!(c > static_cast<float>(lo))) return lo;
  if (c >= static_cast<float>(hi)) return hi;
  return static_cast<std::uint64_t>(c);
}

// The arcs of one row polyline inside the region.
void clip_row(const Region& region, const std::vector<Vec2>& row, std::vector<std::vector<Vec2>>& arcs) {
  std::vector<std::vector<Vec2>> pieces;
  std::vector<Vec2> cur;
  bool prev_good = false;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const Vec2 p = row[i];
    const bool good = region.good(p);
    if (good) {
      // The crossing search takes the good point first and the bad one second, here and below, so
      // an arc reaches up to the limit instead of stopping at its last good row point.
      if (i > 0 && !prev_good) cur.push_back(find_boundary_crossing(region.index, p, row[i - 1], region.inset));
      cur.push_back(p);
    } else if (prev_good) {
      cur.push_back(find_boundary_crossing(region.index, row[i - 1], p, region.inset));
      pieces.push_back(std::move(cur));
      cur.clear();
    }
    prev_good = good;
  }
  // The piece still open at the row's end; it is empty when the row ends outside, and the size
  // test below drops it.
  pieces.push_back(std::move(cur));
  for (auto& a : pieces) {
    if (a.size() >= 2 && polyline_length(a) >= 1.0f) arcs.push_back(std::move(a));
  }
}

}  // namespace

std::vector<Stitch> pantograph_fill(const Rings& rings, objects::FillRule rule, const objects::MeanderPattern& pattern,
                                    const PantographSettings& st) {
  std::vector<Stitch> out;
  const float theta = st.angle_deg * kDegToRad;
  const float sn = std::sin(theta), cs = std::cos(theta);
  Rings rot;
  rot.reserve(rings.size());
  for (const auto& ring : rings) {
    auto& r = rot.emplace_back();
    r.reserve(ring.size());
    for (Vec2 p : ring) r.push_back({p.x * cs + p.y * sn, p.y * cs - p.x * sn});
  }
  const float step = st.stitch_mm > 0.1f ? st.stitch_mm : 0.1f;
  const auto& nodes = pattern.nodes;
  if (nodes.size() < 2) return out;
  const float span = nodes.back().p.x - nodes.front().p.x;
  // Measured from first to last node before scaling. A tile that ends left of its start, or a NaN
  // span, gives no fill, and period is at least about 0.2 in the divisions below.
  if (!(span >= 1.0f)) return out;
  const edges::EdgeIndex index = edges::EdgeIndex::from_rings(rot, rule);
  const Region region{index, st.inset};

  const float sc = std::fmin(st.pattern_scale > 0.2f ? st.pattern_scale : 0.2f, 5.0f);
  const std::vector<Vec2> pat = flatten_nodes(nodes, sc, 0.2f);
  const float pitch = (pattern.row_pitch_mm > 0.5f ? pattern.row_pitch_mm : 0.5f) * sc;
  const float period = span * sc;

  float minx = std::numeric_limits<float>::infinity(), miny = minx, maxx = -minx, maxy = -minx;
  for (const auto& r : rot)
    for (Vec2 p : r) {
      minx = std::fmin(minx, p.x);
      miny = std::fmin(miny, p.y);
      maxx = std::fmax(maxx, p.x);
      maxy = std::fmax(maxy, p.y);
    }
  float pminx = std::numeric_limits<float>::infinity(), pminy = pminx, pmaxx = -pminx, pmaxy = -pminx;
  for (Vec2 p : pat) {
    pminx = std::fmin(pminx, p.x);
    pminy = std::fmin(pminy, p.y);
    pmaxx = std::fmax(pmaxx, p.x);
    pmaxy = std::fmax(pmaxy, p.y);
  }
  if (!(minx < maxx && miny < maxy)) return out;
  float ylo = pminy, yhi = pmaxy;
  if (pattern.flip_alternate) {
    // A mirrored tile covers -pmaxy to -pminy, so the range must hold both: a tile from -1 to 4
    // needs -4 to 4.
    ylo = std::fmin(pminy, -pmaxy);
    yhi = std::fmax(pmaxy, -pminy);
  }
  // Rows that can touch the region: for a region from 0 to 10, a tile from 0 to 4 and a pitch of
  // 5, floor(-4 / 5) to ceil(10 / 5) gives rows -1 to 2.
  const std::int64_t row_lo = sat_i64(std::floor((miny - yhi) / pitch));
  const std::int64_t row_hi = sat_i64(std::ceil((maxy - ylo) / pitch));
  const float tiles = std::ceil(((pmaxx + (maxx - minx)) - pminx) / period) + 2.0f;
  // Worked out in double, since the saturated row numbers could overflow if subtracted as
  // integers.
  const double work = static_cast<double>(pat.size()) *
                      ((static_cast<double>(row_hi) - static_cast<double>(row_lo) + 1.0) * static_cast<double>(tiles));
  if (!std::isfinite(work) || work > kMaxRowPoints || row_hi < row_lo) return out;

  // Rows of tiles, clipped to the region.
  std::vector<std::vector<Vec2>> arcs;
  std::vector<Vec2> row;
  for (std::int64_t r = row_lo; r <= row_hi; ++r) {
    // Compared with 0, not 1, because the remainder of a negative odd row is -1.
    const bool flip = pattern.flip_alternate && r % 2 != 0;
    const float y0 = pitch * static_cast<float>(r);
    float f = std::fmod(static_cast<float>(r) * pattern.row_shift, 1.0f);
    // fmod keeps the sign of the row: a row_shift of 0.25 gives -0.25 in row -1, which becomes the
    // equivalent 0.75.
    if (f < 0.0f) f += 1.0f;
    const float shift = f * period;
    const std::int64_t k_lo = sat_i64(std::floor(((minx - shift) - pmaxx) / period));
    const std::int64_t k_hi = sat_i64(std::ceil(((maxx - shift) - pminx) / period));
    row.clear();
    for (std::int64_t k = k_lo; k <= k_hi && static_cast<double>(row.size()) <= kMaxRowPoints; ++k) {
      const float xoff = static_cast<float>(k) * period + shift;
      // Later tiles leave out point 0, which falls at the x where the tile before ended.
      for (std::size_t i = k == k_lo ? 0 : 1; i < pat.size(); ++i) {
        const Vec2 q = pat[i];
        row.push_back(flip ? Vec2{q.x + xoff, y0 - q.y} : Vec2{q.x + xoff, q.y + y0});
      }
    }
    clip_row(region, row, arcs);
  }
  if (arcs.empty()) return out;

  // Sewing: each next arc is the cheapest of the nearest ends to reach.
  const float ts = std::fmin(step, 2.0f);
  const float max_link = st.max_link_mm > 0.0f ? st.max_link_mm : 0.0f;
  const float direct_cap = std::fmin(max_link, 3.0f);
  const float near = st.inset + 0.05f;
  const boundary::Boundary outline = boundary::Boundary::build(rot, &index);

  struct Candidate {
    std::size_t arc;
    float dist;
    bool reversed;
  };
  struct Option {
    float cost;
    // No value means a jump; an empty path means sewing straight to the arc with no stitch
    // between.
    std::optional<std::vector<Vec2>> path;
  };
  // Appends one arc, which must not be empty. Each stitch reaches as far along the row points as
  // the stitch length allows while the points it passes stay close to it.
  auto sew_arc = [&](const std::vector<Vec2>& q, bool jump) {
    out.push_back({q[0].x, q[0].y, jump, false, false});
    Vec2 a = q[0];
    std::size_t i = 1;
    const std::size_t n = q.size();
    while (i < n && out.size() < parallel::kMaxStitches) {
      std::size_t e = i;
      float walked = distance(a, q[i]);
      for (std::size_t j = i + 1; j < n && j - i <= kMaxGather; ++j) {
        walked += distance(q[j - 1], q[j]);
        if (walked > step + 0.0001f) break;
        bool straight = true;
        // All passed points are tested again for each j, because the line from a turns as its far
        // end moves.
        for (std::size_t k = i; k < j && straight; ++k) straight = segment_distance(q[k], a, q[j]) <= kStraightness;
        if (!straight) break;
        e = j;
      }
      const Vec2 end = q[e];
      // A row segment longer than a stitch is split evenly: 4 mm at a step of 1.5 gives three
      // stitches of 1.33 mm.
      const std::uint64_t c = ceil_clamped(distance(a, end) / step, 1, parallel::kMaxStitches);
      for (std::uint64_t s = 1; s < c; ++s) {
        const float f = static_cast<float>(s) / static_cast<float>(c);
        const Vec2 p = a * (1.0f - f) + end * f;
        out.push_back({p.x, p.y, false, false, false});
      }
      out.push_back({end.x, end.y, false, false, false});
      a = end;
      i = e + 1;
    }
  };

  sew_arc(arcs.front(), false);
  arcs.erase(arcs.begin());
  std::vector<Candidate> cands;
  while (!arcs.empty() && out.size() < parallel::kMaxStitches) {
    const Vec2 cur{out.back().x, out.back().y};
    cands.clear();
    for (std::size_t i = 0; i < arcs.size(); ++i) {
      cands.push_back({i, distance(cur, arcs[i].front()), false});
      cands.push_back({i, distance(cur, arcs[i].back()), true});
    }
    const std::size_t window = std::min<std::size_t>(cands.size(), 8);
    std::partial_sort(cands.begin(), cands.begin() + static_cast<std::ptrdiff_t>(window), cands.end(),
                      [](const Candidate& a, const Candidate& b) {
                        // Equal distances are settled by arc number, then forward before reversed,
                        // so the order is the same on each run.
                        if (total_key(a.dist) != total_key(b.dist)) return total_less(a.dist, b.dist);
                        if (a.arc != b.arc) return a.arc < b.arc;
                        return !a.reversed && b.reversed;
                      });
    std::optional<Candidate> best;
    Option best_choice{0.0f, std::nullopt};
    for (std::size_t w = 0; w < window; ++w) {
      const Candidate& c = cands[w];
      // No option costs less than the straight distance, so a candidate at or beyond the best cost
      // cannot win and its route search is saved.
      if (best && !(c.dist < best_choice.cost)) continue;
      const Vec2 e = c.reversed ? arcs[c.arc].back() : arcs[c.arc].front();
      std::vector<Option> options;
      if (auto route = boundary::travel_along_boundary(outline, cur, e, ts, true)) {
        // The route counts only if both ends lie at the outline, give or take the inset; otherwise
        // the legs to and from it would cross the region.
        if (distance(cur, route->near_from) <= near && distance(e, route->near_to) <= near) {
          std::vector<Vec2> path{route->near_from};
          path.insert(path.end(), route->points.begin(), route->points.end());
          path.push_back(route->near_to);
          const float cost = (distance(cur, route->near_from) + polyline_length(path)) + distance(e, route->near_to);
          if (cost <= max_link) options.push_back({cost, std::move(path)});
        }
      }
      if (c.dist <= direct_cap) {
        const std::uint64_t m = ceil_clamped(2.0f * distance(cur, e), 4, 200);
        bool ok = true;
        for (std::uint64_t k = 1; k < m && ok; ++k) {
          const float f = static_cast<float>(k) / static_cast<float>(m);
          const Vec2 p = e * f + cur * (1.0f - f);
          // A sample may lie outside as long as it is within 0.3 mm of the outline.
          ok = index.contains(p) || !index.is_clear(p, 0.3f);
        }
        if (ok) {
          std::vector<Vec2> path;
          const std::uint64_t n = ceil_clamped(c.dist / ts, 0, parallel::kMaxStitches);
          for (std::uint64_t k = 1; k < n; ++k) {
            const float f = static_cast<float>(k) / static_cast<float>(n);
            path.push_back(e * f + cur * (1.0f - f));
          }
          // Counted double, so a way along the outline wins up to twice the straight distance. For
          // a gap of 2 mm and a max_link of 25, this costs 4 and a jump 27.
          options.push_back({c.dist + c.dist, std::move(path)});
        }
      }
      options.push_back({c.dist + max_link, std::nullopt});
      std::size_t pick = 0;
      for (std::size_t o = 1; o < options.size(); ++o) {
        // Strictly less, so on a tie the earlier option stays and a sewn link is preferred to a
        // jump.
        if (total_less(options[o].cost, options[pick].cost)) pick = o;
      }
      if (!best || best_choice.cost > options[pick].cost) {
        best = c;
        best_choice = std::move(options[pick]);
      }
    }
    std::vector<Vec2> arc = std::move(arcs[best->arc]);
    // Shifts the arcs behind it, which is why the candidates are rebuilt in each round.
    arcs.erase(arcs.begin() + static_cast<std::ptrdiff_t>(best->arc));
    if (best->reversed) std::reverse(arc.begin(), arc.end());
    if (best_choice.path) {
      for (Vec2 p : *best_choice.path) out.push_back({p.x, p.y, false, true, false});
    }
    sew_arc(arc, !best_choice.path.has_value());
  }

  // Must come last: the loop above reads its position from the stitches in the turned frame. Both
  // coordinates are copied first because s.x is overwritten before s.y is worked out.
  for (Stitch& s : out) {
    const float x = s.x, y = s.y;
    s.x = x * cs - y * sn;
    s.y = y * cs + x * sn;
  }
  return out;
}

}  // namespace stitches::fill::pantograph
