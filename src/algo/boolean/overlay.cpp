#include "algo/boolean/overlay.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <unordered_map>
#include <vector>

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

// ----- Rings that repeat one another -----
//
// An outline may run over the same closed path many times: one ring that
// loops over its own points again and again, or many rings that are the
// same path (from any start, either way round). The overlay's cost grows
// far faster than the copies where such a path crosses itself (every copy
// crosses every other at the same point), so the copies are counted first
// and the region is rebuilt from each distinct path once or a few times.
// The winding number at any point is the sum over the distinct paths of
// their net count (copies one way less copies the other way) times their
// own winding there, and the region is what the fill rule makes of that
// sum; counts are lowered only where that leaves the region exactly as it
// was.

using IntPath = ClipperLib::Path;

bool point_less(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b) {
  return a.X != b.X ? a.X < b.X : a.Y < b.Y;
}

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

// The shortest d for which the ring is its first d points over and over.
std::size_t smallest_period(const IntPath& ring) {
  const std::size_t n = ring.size();
  std::vector<std::size_t> border(n, 0);
  for (std::size_t i = 1; i < n; ++i) {
    std::size_t k = border[i - 1];
    while (k > 0 && !(ring[i] == ring[k])) k = border[k - 1];
    if (ring[i] == ring[k]) ++k;
    border[i] = k;
  }
  const std::size_t d = n - (n > 0 ? border[n - 1] : 0);
  return d > 0 && n % d == 0 ? d : n;
}

// The ring started at its least point sequence among all its starts
// (points ordered by x, then y).
IntPath least_rotation(const IntPath& ring) {
  const std::size_t n = ring.size();
  std::size_t i = 0, j = 1, k = 0;
  while (i < n && j < n && k < n) {
    const auto& a = ring[(i + k) % n];
    const auto& b = ring[(j + k) % n];
    if (a == b) {
      ++k;
      continue;
    }
    if (point_less(b, a))
      i += k + 1;
    else
      j += k + 1;
    if (i == j) ++j;
    k = 0;
  }
  const std::size_t start = std::min(i, j);
  IntPath out;
  out.reserve(n);
  for (std::size_t m = 0; m < n; ++m) out.push_back(ring[(start + m) % n]);
  return out;
}

bool path_less(const IntPath& a, const IntPath& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), point_less);
}

std::uint64_t path_hash(const IntPath& path) {
  std::uint64_t h = 1469598103934665603ull ^ path.size();
  for (const auto& p : path) {
    for (const ClipperLib::cInt v : {p.X, p.Y}) {
      h ^= static_cast<std::uint64_t>(v);
      h *= 1099511628211ull;
      h ^= h >> 29;
    }
  }
  return h;
}

// The paths with repeats counted and lowered as the fill rule allows;
// the paths themselves when nothing repeats, so that ordinary outlines go
// to the overlay exactly as they came.
ClipperLib::Paths collapse_repeated_rings(const ClipperLib::Paths& in, ClipperLib::PolyFillType fill) {
  struct Group {
    std::size_t first = 0;   // the input path it was first met in
    IntPath base;            // one copy, as that path runs
    IntPath key;             // the least start of the path one way round
    int base_sign = 1;       // +1 when `base` runs the way `key` runs
    long long count = 0;     // net copies, counted the way `key` runs
    std::size_t members = 0;
    bool repeated = false;   // a ring of several copies was among them
  };
  std::vector<Group> groups;
  std::vector<std::ptrdiff_t> group_of(in.size(), -1);
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> by_hash;
  bool any = false;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const IntPath ring = without_repeated_points(in[i]);
    if (ring.size() < 3) continue;  // no area: the overlay drops it alike
    const std::size_t d = smallest_period(ring);
    const long long copies = static_cast<long long>(ring.size() / d);
    IntPath base(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(d));
    IntPath forward = least_rotation(base);
    IntPath reversed_base(base.rbegin(), base.rend());
    IntPath backward = least_rotation(reversed_base);
    int sign = 1;
    if (path_less(backward, forward)) {
      sign = -1;
      forward.swap(backward);
    } else if (!path_less(forward, backward)) {
      sign = 0;  // runs back over itself: it winds round no point
    }
    const std::uint64_t h = path_hash(forward);
    std::vector<std::size_t>& bucket = by_hash[h];
    std::ptrdiff_t g = -1;
    for (const std::size_t c : bucket)
      if (groups[c].key == forward) g = static_cast<std::ptrdiff_t>(c);
    if (g < 0) {
      g = static_cast<std::ptrdiff_t>(groups.size());
      bucket.push_back(groups.size());
      Group fresh;
      fresh.first = i;
      fresh.base = d < 3 ? IntPath{} : std::move(base);
      fresh.key = std::move(forward);
      fresh.base_sign = sign == 0 ? 1 : sign;
      groups.push_back(std::move(fresh));
    }
    Group& group = groups[static_cast<std::size_t>(g)];
    group.count += sign * copies;
    ++group.members;
    group.repeated = group.repeated || copies > 1 || sign == 0 || d < 3;
    any = any || group.members > 1 || group.repeated;
    group_of[i] = g;
  }
  if (!any) return in;

  // The copies each distinct path keeps, signed the way its key runs.
  std::vector<long long> kept(groups.size(), 0);
  if (fill == ClipperLib::pftEvenOdd) {
    // Only the parity of the winding number counts.
    for (std::size_t g = 0; g < groups.size(); ++g) kept[g] = groups[g].count % 2;
  } else {
    // Paths in order of their counts. Where a path's count is larger than
    // all that the paths of smaller counts can wind together (a ring of n
    // points winds at most n / 2 times round any point), the sum is not
    // zero wherever that path winds, whatever the others do: any count
    // above what the smaller ones can wind gives the same region. Counts
    // are lowered so from the first path on from which every larger one
    // outweighs those before it; the paths before it keep theirs.
    std::vector<std::size_t> order(groups.size());
    for (std::size_t g = 0; g < order.size(); ++g) order[g] = g;
    const auto magnitude = [&](std::size_t g) { return groups[g].count < 0 ? -groups[g].count : groups[g].count; };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return magnitude(a) < magnitude(b); });
    const auto winds = [&](std::size_t g) { return static_cast<double>(groups[g].key.size() / 2); };
    std::size_t from = order.size();
    double below = 0.0;  // what the paths before can wind, as given
    for (std::size_t r = 0; r < order.size(); ++r) {
      const double m = static_cast<double>(magnitude(order[r]));
      if (!(m > below)) from = order.size();
      else if (from == order.size()) from = r;
      below += m * winds(order[r]);
    }
    double lowered = 0.0;  // what the paths before can wind, as kept
    for (std::size_t r = 0; r < order.size(); ++r) {
      const std::size_t g = order[r];
      long long keep = magnitude(g);
      if (r >= from) keep = std::min<long long>(keep, static_cast<long long>(std::min(lowered, 1e15)) + 1);
      lowered += static_cast<double>(keep) * winds(g);
      kept[g] = groups[g].count < 0 ? -keep : keep;
    }
  }

  ClipperLib::Paths out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (group_of[i] < 0) {
      out.push_back(in[i]);
      continue;
    }
    const Group& group = groups[static_cast<std::size_t>(group_of[i])];
    if (group.first != i) continue;
    if (group.members == 1 && !group.repeated) {
      out.push_back(in[i]);
      continue;
    }
    const long long k = kept[static_cast<std::size_t>(group_of[i])];
    if (k == 0 || group.base.empty()) continue;
    IntPath copy = group.base;
    if ((k < 0) != (group.base_sign < 0)) std::reverse(copy.begin(), copy.end());
    for (long long c = 0; c < (k < 0 ? -k : k); ++c) out.push_back(copy);
  }
  return out;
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
    // A path given many times over goes in as few times as give the same
    // region.
    ClipperLib::Paths input = collapse_repeated_rings(to_paths(region), fill);
    for (ClipperLib::Path& path : input) path = drop_straight_points(path, kStraightTolerance);
    ClipperLib::Clipper clipper;
    clipper.AddPaths(input, ClipperLib::ptSubject, true);
    ClipperLib::Paths simple;
    if (!clipper.Execute(ClipperLib::ctUnion, simple, fill, fill)) return {};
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
