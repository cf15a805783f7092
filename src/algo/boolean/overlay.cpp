#include "algo/boolean/overlay.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <optional>
#include <vector>

#include "geom/crossings.h"

namespace boolean {

namespace {

// Millimetres to overlay integers: one unit is a nanometre, far below any
// stitch, and far inside the overlay's 62-bit coordinate range.
constexpr double kScale = 1e6;
// Coordinates are clamped to ±1e9 mm before scaling so that no input can
// leave the overlay's range.
constexpr double kLimitMm = 1e9;
// Points within this of the straight line through their neighbours are
// dropped before an inset (overlay units: a micrometre).
constexpr double kStraightTolerance = 0.001 * kScale;

ClipperLib::cInt to_int(double v) {
  v = std::clamp(v, -kLimitMm, kLimitMm);
  return static_cast<ClipperLib::cInt>(std::llround(v * kScale));
}

ClipperLib::Paths to_paths(const ContourSet& set) {
  ClipperLib::Paths out;
  out.reserve(set.size());
  for (const Contour& c : set) {
    ClipperLib::Path p;
    p.reserve(c.size());
    for (const Point& pt : c) {
      if (!std::isfinite(pt.x) || !std::isfinite(pt.y)) continue;
      p.emplace_back(to_int(pt.x), to_int(pt.y));
    }
    if (p.size() >= 3) out.push_back(std::move(p));
  }
  return out;
}

Contour to_contour(const ClipperLib::Path& path) {
  Contour c;
  c.reserve(path.size());
  for (const auto& ip : path)
    c.push_back(Point{static_cast<float>(static_cast<double>(ip.X) / kScale),
                      static_cast<float>(static_cast<double>(ip.Y) / kScale)});
  return c;
}

// An outer node becomes a shape with its holes; the islands inside those
// holes become shapes of their own, after it.
void collect(const ClipperLib::PolyNode& outer, ShapeList& shapes) {
  Shape shape;
  shape.push_back(to_contour(outer.Contour));
  for (const ClipperLib::PolyNode* hole : outer.Childs) shape.push_back(to_contour(hole->Contour));
  shapes.push_back(std::move(shape));
  for (const ClipperLib::PolyNode* hole : outer.Childs)
    for (const ClipperLib::PolyNode* island : hole->Childs) collect(*island, shapes);
}

// Drops points that lie within `tol` of the straight line the kept points
// make around them. Every dropped point is measured against the final chord
// from the last kept point, so the outline never drifts further than `tol`,
// however many points go; a chord spans at most kMaxSkipped points, which
// bounds the work per point.
ClipperLib::Path drop_straight_points(const ClipperLib::Path& in, double tol) {
  constexpr std::size_t kMaxSkipped = 32;
  const std::size_t n = in.size();
  if (n < 4) return in;
  auto off_chord = [&](const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b,
                       const ClipperLib::IntPoint& p) {
    const double dx = static_cast<double>(b.X - a.X), dy = static_cast<double>(b.Y - a.Y);
    const double px = static_cast<double>(p.X - a.X), py = static_cast<double>(p.Y - a.Y);
    const double w = dx * dx + dy * dy;
    const double t = w > 0.0 ? std::clamp((px * dx + py * dy) / w, 0.0, 1.0) : 0.0;
    const double ex = px - t * dx, ey = py - t * dy;
    return ex * ex + ey * ey > tol * tol;
  };
  ClipperLib::Path out;
  out.reserve(n);
  out.push_back(in[0]);
  std::size_t kept = 0;
  for (std::size_t i = 1; i < n; ++i) {
    const ClipperLib::IntPoint& next = i + 1 < n ? in[i + 1] : in[0];
    bool drop = i - kept <= kMaxSkipped;
    for (std::size_t k = kept + 1; drop && k <= i; ++k) drop = !off_chord(in[kept], next, in[k]);
    if (drop) continue;
    out.push_back(in[i]);
    kept = i;
  }
  return out.size() >= 3 ? out : in;
}

// ----- Outlines that repeat their edges -----
//
// An outline may run over the same edges many times: one ring that loops
// over the same curve again and again, or many rings that are one path. The
// overlay's cost grows far faster than the copies where such a path crosses
// itself (every copy crosses every other at the same point), so the edges
// are counted first and the region is rebuilt from each distinct edge once
// or a few times. The winding number at a point is a sum over the directed
// edges, so an edge and its reverse cancel and copies of an edge add up;
// the counted edges part into closed paths, each with a count, and the
// region is what the fill rule makes of the sum of the paths' windings
// times their counts. Counts are lowered only where that leaves the region
// exactly as it was.

using IntPath = ClipperLib::Path;

// Edges met this many times (either way) before the counting pays.
constexpr std::size_t kRepeatedEdge = 3;

// The ring without points equal to the one before (the first counts as
// following the last).
IntPath without_repeated_points(const IntPath& in) {
  IntPath out;
  out.reserve(in.size());
  for (const auto& p : in)
    if (out.empty() || !(out.back() == p)) out.push_back(p);
  while (out.size() > 1 && out.back() == out.front()) out.pop_back();
  return out;
}

// Whether some edge (either way) comes kRepeatedEdge times or more, the
// rings read through `key` (a point to overlay integers). Each edge is
// hashed into one 64-bit word and the words are sorted: no word given that
// often means no edge is, at the cost of one sort of the edges; only the
// edges whose words come that often are compared exactly. Consecutive
// equal points give no edge, and the ring closes from its last point back
// to its first.
template <class Rings, class Key>
bool some_edge_repeats(const Rings& rings, Key key) {
  struct Edge {
    ClipperLib::IntPoint lo, hi;
    bool operator<(const Edge& o) const {
      if (lo.X != o.lo.X) return lo.X < o.lo.X;
      if (lo.Y != o.lo.Y) return lo.Y < o.lo.Y;
      if (hi.X != o.hi.X) return hi.X < o.hi.X;
      return hi.Y < o.hi.Y;
    }
    bool operator==(const Edge& o) const { return lo == o.lo && hi == o.hi; }
  };
  const auto mix = [](std::uint64_t v) {
    v ^= v >> 30;
    v *= 0xBF58476D1CE4E5B9ull;
    v ^= v >> 27;
    v *= 0x94D049BB133111EBull;
    return v ^ (v >> 31);
  };
  const auto word = [&](const Edge& e) {
    std::uint64_t h = mix(static_cast<std::uint64_t>(e.lo.X) + 0x9E3779B97F4A7C15ull);
    h = mix(h ^ static_cast<std::uint64_t>(e.lo.Y));
    h = mix(h ^ static_cast<std::uint64_t>(e.hi.X));
    return mix(h ^ static_cast<std::uint64_t>(e.hi.Y));
  };
  const auto undirected = [](const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b) {
    const bool a_first = a.X < b.X || (a.X == b.X && a.Y < b.Y);
    return a_first ? Edge{a, b} : Edge{b, a};
  };
  // Calls f(edge) for every edge of every ring.
  const auto each_edge = [&](auto&& f) {
    for (const auto& ring : rings) {
      if (ring.size() < 2) continue;
      const ClipperLib::IntPoint first = key(ring[0]);
      ClipperLib::IntPoint last = first;
      for (std::size_t i = 1; i < ring.size(); ++i) {
        const ClipperLib::IntPoint p = key(ring[i]);
        if (p == last) continue;
        f(undirected(last, p));
        last = p;
      }
      if (!(last == first)) f(undirected(last, first));
    }
  };
  std::size_t count = 0;
  for (const auto& ring : rings) count += ring.size();
  if (count < kRepeatedEdge) return false;
  std::vector<std::uint64_t> words;
  words.reserve(count);
  each_edge([&](const Edge& e) { words.push_back(word(e)); });
  std::sort(words.begin(), words.end());
  std::vector<std::uint64_t> often;  // words given kRepeatedEdge times or more, ascending
  for (std::size_t i = 0; i + kRepeatedEdge <= words.size();) {
    std::size_t j = i + 1;
    while (j < words.size() && words[j] == words[i]) ++j;
    if (j - i >= kRepeatedEdge) often.push_back(words[i]);
    i = j;
  }
  if (often.empty()) return false;
  std::vector<Edge> suspects;
  each_edge([&](const Edge& e) {
    if (std::binary_search(often.begin(), often.end(), word(e))) suspects.push_back(e);
  });
  std::sort(suspects.begin(), suspects.end());
  for (std::size_t i = 0; i + kRepeatedEdge <= suspects.size(); ++i)
    if (suspects[i + kRepeatedEdge - 1] == suspects[i]) return true;
  return false;
}

bool less_point(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b) {
  return a.X != b.X ? a.X < b.X : a.Y < b.Y;
}

// How many times at most a closed path winds round any point: half the
// most edges any level line crosses (the path crosses a line up as often
// as down, and a point's winding counts the crossings on one side of it).
double most_winding(const IntPath& loop) {
  std::vector<std::pair<ClipperLib::cInt, int>> events;
  events.reserve(2 * loop.size());
  for (std::size_t i = 0; i < loop.size(); ++i) {
    const ClipperLib::cInt a = loop[i].Y, b = loop[(i + 1) % loop.size()].Y;
    if (a == b) continue;
    events.push_back({std::min(a, b), 1});
    events.push_back({std::max(a, b), -1});
  }
  // Ends before starts at one height: the lines between heights count.
  std::sort(events.begin(), events.end());
  long long crossing = 0, most = 0;
  for (const auto& [y, step] : events) {
    crossing += step;
    most = std::max(most, crossing);
  }
  return static_cast<double>(most / 2);
}

// The paths with their edges counted and their counts lowered as the fill
// rule allows; nothing when no edge comes often enough, so that ordinary
// outlines go to the overlay exactly as they came.
std::optional<ClipperLib::Paths> collapse_repeated_edges(const ClipperLib::Paths& in,
                                                         ClipperLib::PolyFillType fill) {
  if (!some_edge_repeats(in, [](const ClipperLib::IntPoint& p) { return p; })) return std::nullopt;
  // The points of the rings in order; each distinct point is numbered by
  // where it first comes.
  std::vector<IntPath> rings;
  rings.reserve(in.size());
  std::vector<ClipperLib::IntPoint> points;
  for (const IntPath& path : in) {
    IntPath ring = without_repeated_points(path);
    if (ring.size() < 2) continue;
    points.insert(points.end(), ring.begin(), ring.end());
    rings.push_back(std::move(ring));
  }
  std::vector<std::uint32_t> by_point(points.size());
  for (std::size_t i = 0; i < by_point.size(); ++i) by_point[i] = static_cast<std::uint32_t>(i);
  std::stable_sort(by_point.begin(), by_point.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return less_point(points[a], points[b]); });
  // first[k]: where the k-th distinct point (in sorted order) first comes.
  std::vector<std::uint32_t> first, group(points.size());
  for (std::size_t i = 0; i < by_point.size(); ++i) {
    if (i == 0 || !(points[by_point[i]] == points[by_point[i - 1]])) first.push_back(by_point[i]);
    group[by_point[i]] = static_cast<std::uint32_t>(first.size() - 1);
  }
  std::vector<std::uint32_t> groups_by_first(first.size());
  for (std::size_t k = 0; k < first.size(); ++k) groups_by_first[k] = static_cast<std::uint32_t>(k);
  std::sort(groups_by_first.begin(), groups_by_first.end(),
            [&](std::uint32_t a, std::uint32_t b) { return first[a] < first[b]; });
  std::vector<std::uint32_t> number_of_group(first.size());
  std::vector<ClipperLib::IntPoint> vertices(first.size());
  for (std::size_t v = 0; v < groups_by_first.size(); ++v) {
    number_of_group[groups_by_first[v]] = static_cast<std::uint32_t>(v);
    vertices[v] = points[first[groups_by_first[v]]];
  }
  // Every edge once, as (smaller number, larger number) with +1 when it runs
  // from the smaller to the larger and -1 the other way; the sum over each
  // run of one edge is its net count.
  struct Step {
    std::uint32_t lo, hi;
    int way;
  };
  std::vector<Step> steps;
  steps.reserve(points.size());
  std::size_t at = 0;
  for (const IntPath& ring : rings) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const std::uint32_t a = number_of_group[group[at + i]];
      const std::uint32_t b = number_of_group[group[at + (i + 1) % ring.size()]];
      if (a != b) steps.push_back(a < b ? Step{a, b, 1} : Step{b, a, -1});
    }
    at += ring.size();
  }
  std::sort(steps.begin(), steps.end(),
            [](const Step& x, const Step& y) { return x.lo != y.lo ? x.lo < y.lo : x.hi < y.hi; });
  // The edges with count left, the way they run more often, each point's
  // going out in order of the point they go to (a fixed order, so that the
  // paths come out the same each run).
  struct Out {
    std::uint32_t from;
    std::size_t to;
    long long count;
  };
  std::vector<Out> outs;
  for (std::size_t i = 0; i < steps.size();) {
    std::size_t j = i;
    long long net = 0;
    for (; j < steps.size() && steps[j].lo == steps[i].lo && steps[j].hi == steps[i].hi; ++j) net += steps[j].way;
    if (net > 0) outs.push_back({steps[i].lo, steps[i].hi, net});
    if (net < 0) outs.push_back({steps[i].hi, steps[i].lo, -net});
    i = j;
  }
  std::sort(outs.begin(), outs.end(),
            [](const Out& x, const Out& y) { return x.from != y.from ? x.from < y.from : x.to < y.to; });
  // out_begin[v] .. out_begin[v + 1]: the edges out of point v.
  std::vector<std::size_t> out_begin(vertices.size() + 1, 0);
  for (const Out& o : outs) ++out_begin[o.from + 1];
  for (std::size_t v = 1; v < out_begin.size(); ++v) out_begin[v] += out_begin[v - 1];
  // Every point has as much count in as out: walks along edges with count
  // left close into loops, each taken out with its smallest count.
  struct Loop {
    IntPath points;
    long long count = 0;
  };
  std::vector<Loop> loops;
  std::vector<std::size_t> next_edge(out_begin.begin(), out_begin.end() - 1);
  std::vector<std::ptrdiff_t> on_walk(vertices.size(), -1);
  const auto first_left = [&](std::size_t v) -> Out* {
    while (next_edge[v] < out_begin[v + 1] && outs[next_edge[v]].count == 0) ++next_edge[v];
    return next_edge[v] < out_begin[v + 1] ? &outs[next_edge[v]] : nullptr;
  };
  std::vector<std::size_t> walk;
  for (std::size_t start = 0; start < vertices.size(); ++start) {
    while (first_left(start)) {
      walk.assign(1, start);
      on_walk[start] = 0;
      while (!walk.empty()) {
        auto* e = first_left(walk.back());
        if (!e) break;  // cannot happen while counts balance
        const std::size_t to = e->to;
        if (on_walk[to] < 0) {
          on_walk[to] = static_cast<std::ptrdiff_t>(walk.size());
          walk.push_back(to);
          continue;
        }
        // A loop from `to` round to it again.
        const auto from = static_cast<std::size_t>(on_walk[to]);
        long long smallest = std::numeric_limits<long long>::max();
        for (std::size_t k = from; k < walk.size(); ++k) smallest = std::min(smallest, first_left(walk[k])->count);
        Loop loop;
        loop.count = smallest;
        for (std::size_t k = from; k < walk.size(); ++k) {
          loop.points.push_back(vertices[walk[k]]);
          first_left(walk[k])->count -= smallest;
        }
        loops.push_back(std::move(loop));
        for (std::size_t k = from + 1; k < walk.size(); ++k) on_walk[walk[k]] = -1;
        walk.resize(from + 1);
        if (!first_left(walk.back())) {
          for (const std::size_t v : walk) on_walk[v] = -1;
          walk.clear();
        }
      }
      for (const std::size_t v : walk) on_walk[v] = -1;
    }
  }

  std::vector<long long> kept(loops.size(), 0);
  if (fill == ClipperLib::pftEvenOdd) {
    // Only the parity of the winding number counts.
    for (std::size_t g = 0; g < loops.size(); ++g) kept[g] = loops[g].count % 2;
  } else {
    // Loops in order of their counts. Where a loop's count is larger than
    // all that the loops of smaller counts can wind together (see
    // most_winding), the sum is not
    // zero wherever that loop winds, whatever the others do: any count
    // above what the smaller ones can wind gives the same region. Counts
    // are lowered so from the first loop on from which every larger one
    // outweighs those before it; the loops before it keep theirs.
    std::vector<std::size_t> order(loops.size());
    for (std::size_t g = 0; g < order.size(); ++g) order[g] = g;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return loops[a].count < loops[b].count; });
    std::vector<double> most(loops.size());
    for (std::size_t g = 0; g < loops.size(); ++g) most[g] = most_winding(loops[g].points);
    const auto winds = [&](std::size_t g) { return most[g]; };
    std::size_t from = order.size();
    double below = 0.0;  // what the loops before can wind, as counted
    for (std::size_t r = 0; r < order.size(); ++r) {
      const double m = static_cast<double>(loops[order[r]].count);
      if (!(m > below)) from = order.size();
      else if (from == order.size()) from = r;
      below += m * winds(order[r]);
    }
    double lowered = 0.0;  // what the loops before can wind, as kept
    for (std::size_t r = 0; r < order.size(); ++r) {
      const std::size_t g = order[r];
      long long keep = loops[g].count;
      if (r >= from) keep = std::min<long long>(keep, static_cast<long long>(std::min(lowered, 1e15)) + 1);
      lowered += static_cast<double>(keep) * winds(g);
      kept[g] = keep;
    }
  }
  ClipperLib::Paths out;
  for (std::size_t g = 0; g < loops.size(); ++g) {
    if (loops[g].points.size() < 3) continue;  // an edge there and back: no area
    for (long long c = 0; c < kept[g]; ++c) out.push_back(loops[g].points);
  }
  return out;
}

// Rings no more than this many are tried for a region that needs no
// overlay: each ring's nesting is found by testing one of its points
// against every other ring.
constexpr std::size_t kMostUnresolvedRings = 16;

// The region's rings as the overlay would give them, when they need none:
// every ring simple, no two meeting, and each one bounding the region
// under the fill rule (filled on one side, not on the other). Each comes
// back running the way the overlay runs it, outlines counter-clockwise and
// holes clockwise, its repeated points dropped. Nothing otherwise. The
// overlay of such rings only sorts and turns them, at a cost that grows
// with the bumps of a ring times its points.
std::optional<ClipperLib::Paths> already_resolved(const ClipperLib::Paths& in, ClipperLib::PolyFillType fill) {
  if (in.empty() || in.size() > kMostUnresolvedRings) return std::nullopt;
  ClipperLib::Paths rings;
  rings.reserve(in.size());
  std::vector<std::vector<geom::Vec2>> points;
  points.reserve(in.size());
  for (const ClipperLib::Path& path : in) {
    rings.push_back(without_repeated_points(path));
    if (rings.back().size() < 3) return std::nullopt;
    std::vector<geom::Vec2>& ring = points.emplace_back();
    ring.reserve(rings.back().size());
    for (const auto& p : rings.back())
      ring.push_back({static_cast<float>(static_cast<double>(p.X) / kScale),
                      static_cast<float>(static_cast<double>(p.Y) / kScale)});
  }
  if (geom::rings_meet(points)) return std::nullopt;
  const auto filled = [&](long long w) { return fill == ClipperLib::pftEvenOdd ? (w % 2 != 0) : w != 0; };
  std::vector<int> turn(rings.size());
  for (std::size_t i = 0; i < rings.size(); ++i) {
    if (ClipperLib::Area(rings[i]) == 0.0) return std::nullopt;
    turn[i] = ClipperLib::Orientation(rings[i]) ? 1 : -1;
  }
  for (std::size_t i = 0; i < rings.size(); ++i) {
    // The winding just outside ring i: the rings round it, each counted
    // the way it runs.
    long long outside = 0;
    for (std::size_t j = 0; j < rings.size(); ++j) {
      if (j == i) continue;
      const int where = ClipperLib::PointInPolygon(rings[i][0], rings[j]);
      if (where < 0) return std::nullopt;  // on the other ring after all
      if (where > 0) outside += turn[j];
    }
    const bool in_filled = filled(outside + turn[i]);
    if (in_filled == filled(outside)) return std::nullopt;  // no boundary of the region
    if ((turn[i] > 0) != in_filled) std::reverse(rings[i].begin(), rings[i].end());
  }
  return rings;
}

// Whether the outline turns sharply into the region at b, by more than
// about 30 degrees. Outlines run counter-clockwise and holes clockwise: the
// region lies to the left, and a right turn is a corner into it.
bool sharp_inward_corner(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b,
                         const ClipperLib::IntPoint& c) {
  constexpr double kSharpSine = 0.5;
  const double ux = static_cast<double>(b.X - a.X), uy = static_cast<double>(b.Y - a.Y);
  const double vx = static_cast<double>(c.X - b.X), vy = static_cast<double>(c.Y - b.Y);
  const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  if (!(lu > 0.0) || !(lv > 0.0)) return false;
  const double cross = (ux * vy - uy * vx) / (lu * lv);
  const double dot = (ux * vx + uy * vy) / (lu * lv);
  return cross < 0.0 && (dot < 0.0 || -cross > kSharpSine);
}

// Cuts off the bumps of the region too narrow for the inset to see. Where
// two sharp corners that turn into the region (nodes between segments
// bowed outwards, the valleys of a comb) lie closer together than
// `max_chord`, and the outline between them stays on the outer side of the
// chord joining them, within the inset's distance of it, the outline
// between them is replaced by that chord. A disc of the inset's radius
// that fits the region cannot sit inside such a bump (the bump is thinner
// than the disc) and reaches past the chord at most by the sagitta of a
// chord `max_chord` long, so the inset moves by no more than that; the
// offset then has one long outward corner where it had an arc around every
// inward corner, each crossing many of its neighbours'. Each point is
// looked at a bounded number of times.
ClipperLib::Path cut_narrow_bumps(const ClipperLib::Path& in, double inset, double max_chord) {
  const std::size_t n = in.size();
  if (n < 4 || !(max_chord > 0.0)) return in;
  auto at = [&](std::size_t i) -> const ClipperLib::IntPoint& { return in[i % n]; };
  std::vector<std::size_t> inward;
  for (std::size_t i = 0; i < n; ++i)
    if (sharp_inward_corner(at(i + n - 1), in[i], at(i + 1))) inward.push_back(i);
  if (inward.size() < 2) return in;
  std::vector<char> keep(n, 1);
  bool cut = false;
  for (std::size_t k = 0; k < inward.size(); ++k) {
    const std::size_t i = inward[k];
    const std::size_t j = k + 1 < inward.size() ? inward[k + 1] : inward[0] + n;
    if (j - i < 2) continue;
    const ClipperLib::IntPoint& a = in[i];
    const ClipperLib::IntPoint& b = at(j);
    const double dx = static_cast<double>(b.X - a.X), dy = static_cast<double>(b.Y - a.Y);
    const double len = std::hypot(dx, dy);
    if (!(len > 0.0) || len > max_chord) continue;
    bool thin = true;
    for (std::size_t m = i + 1; thin && m < j; ++m) {
      const double px = static_cast<double>(at(m).X - a.X), py = static_cast<double>(at(m).Y - a.Y);
      const double along = (px * dx + py * dy) / len;
      const double left = (dx * py - dy * px) / len;
      thin = along >= 0.0 && along <= len && left <= 0.0 && left >= -inset;
    }
    if (!thin) continue;
    for (std::size_t m = i + 1; m < j; ++m) keep[m % n] = 0;
    cut = true;
  }
  if (!cut) return in;
  ClipperLib::Path out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    if (keep[i]) out.push_back(in[i]);
  return out.size() >= 3 ? out : in;
}

// The first step of an inset taken in steps. Offsetting rounds every sharp
// corner that turns into the region with an arc of the offset's radius;
// where such corners lie much closer together than that radius (a comb of
// spikes), every arc crosses many others and the clean-up after the offset
// grows with the square of the corners. Shrinking by about the corners'
// spacing first leaves a boundary of short arcs meeting at outward corners,
// and each further step that doubles the distance lengthens every arc only
// to about that spacing again: the crossings stay a few per corner. Returns
// the whole inset (one step) when the sharp inward corners lie far enough
// apart for it.
double first_inset_step(const ClipperLib::Paths& paths, double inset) {
  // Arcs each of which may cross this many others before the steps pay.
  constexpr double kCrossingsPerArc = 2.0;
  std::vector<double> gaps;
  for (const ClipperLib::Path& path : paths) {
    const std::size_t n = path.size();
    std::optional<std::size_t> first, last;
    auto gap = [&](std::size_t a, std::size_t b) {
      return std::hypot(static_cast<double>(path[b].X - path[a].X), static_cast<double>(path[b].Y - path[a].Y));
    };
    for (std::size_t i = 0; i < n; ++i) {
      if (!sharp_inward_corner(path[(i + n - 1) % n], path[i], path[(i + 1) % n])) continue;
      if (last) gaps.push_back(gap(*last, i));
      if (!first) first = i;
      last = i;
    }
    if (first && *first != *last) gaps.push_back(gap(*last, *first));
  }
  if (gaps.size() < 2) return inset;
  // Arcs reach across twice their radius: the usual gap between sharp
  // inward corners sets how far one step may go.
  auto middle = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2);
  std::nth_element(gaps.begin(), middle, gaps.end());
  // At most about ten doublings, whatever the corners.
  const double step = std::max(0.5 * kCrossingsPerArc * *middle, inset / 1024.0);
  return step * 2.0 >= inset ? inset : step;
}

}  // namespace

ContourSet collapse_repeated_edges(const ContourSet& rings, objects::FillRule fill_rule) {
  // Points as integers that compare and order as the floats do, so that the
  // edges are counted exactly and the paths come back bit for bit.
  const auto key = [](float f) -> ClipperLib::cInt {
    const auto b = std::bit_cast<std::int32_t>(f);
    return b < 0 ? static_cast<ClipperLib::cInt>(b ^ 0x7FFFFFFF) : static_cast<ClipperLib::cInt>(b);
  };
  const auto value = [](ClipperLib::cInt k) {
    const auto b = static_cast<std::int32_t>(k);
    return std::bit_cast<float>(b < 0 ? static_cast<std::int32_t>(b ^ 0x7FFFFFFF) : b);
  };
  const auto point_key = [&](const Point& q) { return ClipperLib::IntPoint(key(q.x), key(q.y)); };
  // Most outlines repeat no edge: they are answered without a copy.
  if (!some_edge_repeats(rings, point_key)) return rings;
  ClipperLib::Paths paths;
  paths.reserve(rings.size());
  for (const Contour& c : rings) {
    ClipperLib::Path p;
    p.reserve(c.size());
    for (const Point& q : c) p.push_back(point_key(q));
    paths.push_back(std::move(p));
  }
  const std::optional<ClipperLib::Paths> collapsed = collapse_repeated_edges(
      paths, fill_rule == objects::FillRule::EvenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero);
  if (!collapsed) return rings;
  ContourSet out;
  out.reserve(collapsed->size());
  for (const ClipperLib::Path& p : *collapsed) {
    Contour c;
    c.reserve(p.size());
    for (const auto& q : p) c.push_back({value(q.X), value(q.Y)});
    out.push_back(std::move(c));
  }
  return out;
}

ShapeList overlay(const ContourSet& subject, const ContourSet& clip, OverlayRule rule,
                  objects::FillRule fill_rule) {
  const ClipperLib::PolyFillType fill =
      fill_rule == objects::FillRule::EvenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
  ClipperLib::ClipType type = ClipperLib::ctUnion;
  switch (rule) {
    case OverlayRule::Subject:
    case OverlayRule::Union: type = ClipperLib::ctUnion; break;
    case OverlayRule::Intersect: type = ClipperLib::ctIntersection; break;
    case OverlayRule::Difference: type = ClipperLib::ctDifference; break;
  }
  ShapeList shapes;
  try {
    ClipperLib::Clipper clipper;
    const ClipperLib::Paths subj = to_paths(subject);
    clipper.AddPaths(subj, ClipperLib::ptSubject, true);
    if (rule != OverlayRule::Subject) {
      const ClipperLib::Paths clp = to_paths(clip);
      clipper.AddPaths(clp, ClipperLib::ptClip, true);
    }
    ClipperLib::PolyTree tree;
    if (!clipper.Execute(type, tree, fill, fill)) return {};
    for (const ClipperLib::PolyNode* outer : tree.Childs) collect(*outer, shapes);
  } catch (const std::exception& e) {
    // The library reports broken input by throwing; an overlay that cannot
    // be computed has no area.
    std::fprintf(stderr, "[boolean] overlay failed: %s\n", e.what());
    return {};
  }
  return shapes;
}

ContourSet inset_region(const ContourSet& region, double inset, objects::FillRule fill_rule,
                        double arc_tolerance) {
  const ClipperLib::PolyFillType fill =
      fill_rule == objects::FillRule::EvenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
  ContourSet out;
  try {
    // Resolve the fill rule first: the offset needs outlines and holes that
    // run opposite ways and do not cross.
    // Points on straight stretches add nothing to the offset but its cost:
    // drop those within a micrometre of the chord around them. (A clean-up
    // that measures each point against its current neighbours only drifts,
    // one dropped point after another: a 60 mm circle of 100,000 points
    // shrank by 6 %.)
    // Edges given many times over go in as few times as give the same
    // region.
    ClipperLib::Paths input = to_paths(region);
    if (auto collapsed = collapse_repeated_edges(input, fill)) input = std::move(*collapsed);
    for (ClipperLib::Path& path : input) path = drop_straight_points(path, kStraightTolerance);
    // Rings that already bound the region without crossing go on as they
    // are, turned the overlay's way.
    ClipperLib::Paths simple;
    if (auto resolved = already_resolved(input, fill)) {
      simple = std::move(*resolved);
    } else {
      ClipperLib::Clipper clipper;
      clipper.AddPaths(input, ClipperLib::ptSubject, true);
      if (!clipper.Execute(ClipperLib::ctUnion, simple, fill, fill)) return {};
    }
    // The inset taken in steps that double the distance shrunk so far (one
    // step for most shapes): shrinking by a then by b is shrinking by a + b.
    // Each step's arcs are drawn within its share of the tolerance.
    const double total = std::clamp(inset, 0.0, kLimitMm) * kScale;
    // Bumps narrower than the inset go first, within the arc tolerance: a
    // chord c long lets a disc of radius r reach r - sqrt(r^2 - c^2 / 4)
    // past it. The chords left where bumps were often run on in a nearly
    // straight line: those points go as before.
    const double sagitta = std::min(std::max(arc_tolerance, 0.0) * kScale, total);
    const double max_chord = 2.0 * std::sqrt(std::max(2.0 * total * sagitta - sagitta * sagitta, 0.0));
    for (ClipperLib::Path& path : simple) {
      ClipperLib::Path cut = cut_narrow_bumps(path, total, max_chord);
      if (cut.size() != path.size()) path = drop_straight_points(cut, kStraightTolerance);
    }
    const double first = first_inset_step(simple, total);
    int steps = 1;
    for (double r = first; r < total; r *= 2.0) ++steps;
    ClipperLib::Paths shrunk = std::move(simple);
    double done = 0.0;
    for (int k = 0; k < steps && !shrunk.empty(); ++k) {
      const double reach = k + 1 == steps ? total : (k == 0 ? first : 2.0 * done);
      ClipperLib::ClipperOffset offset;
      offset.ArcTolerance = std::max(arc_tolerance * kScale / steps, 1.0);
      offset.AddPaths(shrunk, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
      ClipperLib::Paths next;
      offset.Execute(next, -(reach - done));
      shrunk = std::move(next);
      done = reach;
    }
    out.reserve(shrunk.size());
    for (const auto& path : shrunk) {
      if (path.size() >= 3) out.push_back(to_contour(path));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[boolean] inset failed: %s\n", e.what());
    return {};
  }
  return out;
}

}  // namespace boolean
