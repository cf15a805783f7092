#include "algo/stitches/fill/circular.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "algo/stitches/edge_index.h"
#include "algo/stitches/fill/boundary.h"
#include "algo/stitches/fill/circular_route.h"
#include "algo/stitches/fill/region.h"
#include "algo/stitches/fill/route.h"

namespace stitches::fill::circular {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kDegToRad = 0.017453292f;
constexpr float kSampleStep = 0.3f;
// Hostile sizes (a tiny spacing over a large shape) would ask for billions
// of samples: a fill stops adding curves once it has tested this many
// samples and crossings.
constexpr std::uint64_t kMaxSamples = 20'000'000;

float stitch_length(const RadialSettings& s) {
  float l = s.stitch_mm;
  if (s.max_stitch_mm && !std::isnan(*s.max_stitch_mm)) l = std::min(l, *s.max_stitch_mm);
  return std::max(l, 0.1f);  // NaN gives 0.1 too
}

float max_radius(const Rings& rings, Vec2 o) {
  float r = 0.0f;
  for (const auto& ring : rings)
    for (Vec2 p : ring) {
      const float d = distance(p, o);
      if (!std::isnan(d)) r = std::max(r, d);
    }
  return r;
}

// The smallest distance from o to the rings' bounding box (0 inside it): no
// curve closer to o than this can reach the region.
float min_radius(const Rings& rings, Vec2 o) {
  const boundary::Box b = boundary::rings_box(rings);
  if (!(b.max_x >= b.min_x) || !(b.max_y >= b.min_y)) return 0.0f;
  const float d = boundary::box_distance(b, o);
  return std::isfinite(d) ? d : 0.0f;
}

struct Region {
  const edges::EdgeIndex& index;
  float inset;
  bool usable(Vec2 p) const { return index.contains(p) && (inset <= 0.0f || index.is_clear(p, inset)); }
  Vec2 crossing(Vec2 in, Vec2 out) const { return find_boundary_crossing(index, in, out, inset); }
};

// A stitch from a to b stays within 0.25 mm of the region at every sample
// (a margin under the 0.3 mm a stitch may stray):
// on a small circle (or the spiral's first turns) a stitch is a chord far
// inside its arc, which a notch of the outline may come between.
bool chord_in(const edges::EdgeIndex& index, Vec2 a, Vec2 b) {
  // Between two points of the region a stitch that crosses no edge stays in.
  if (!index.crosses(a, b) && index.contains(geom::lerp(a, b, 0.5f))) return true;
  const float d = distance(a, b);
  const float k = std::ceil(std::fmin(d / 0.05f, 1.0e4f));
  for (float m = 1.0f; m < k; m += 1.0f) {
    const Vec2 p = geom::lerp(a, b, m / k);
    if (!index.contains(p) && index.is_clear(p, 0.25f)) return false;
  }
  return true;
}

// The stitch length on a curve of radius r: a stitch is a chord, which
// sags inside its curve by about l² / 8r. Near the centre the stitches are
// shortened so that none sags more than a quarter of a spacing: the chords
// of one ring then never cross those of the ring inside it, and the sliver
// one ring's chords leave bare beside the next ring's stays thin.
float stitch_at(float l, float r, float spacing) {
  const float most = std::sqrt(std::fmax(2.0f * r * spacing, 0.0f));
  return std::fmin(l, std::fmax(most, kSampleStep));
}

// Below this radius stitch_at shortens stitches of length l.
float shortened_below(float l, float spacing) { return l * l / (2.0f * spacing); }

// Keeps every point where the length walked since the last kept point
// reaches l, the first point, and the last unless it falls closer than the
// minimum stitch to the last kept one. The first and last stitches (and,
// with `every`, all of them) are checked against `index`: where the outline
// comes between the curve and a stitch (a corner the curve passes round),
// the stitch ends at the last sample that keeps it within the region.
std::vector<Vec2> resample(const std::vector<Vec2>& q, float l, std::optional<float> min_stitch,
                           const edges::EdgeIndex& index, bool every) {
  std::vector<Vec2> row;
  if (q.empty()) return row;
  row.push_back(q[0]);
  std::size_t kept = 0;
  // Keeps q[j], first the farthest sample before it that a chord from the
  // last kept point reaches when the chord to q[j] would leave the region.
  auto keep = [&](std::size_t j) {
    if (every || row.size() == 1 || j + 1 == q.size()) {
      while (kept + 1 < j && !chord_in(index, row.back(), q[j])) {
        std::size_t k = j - 1;
        while (k > kept + 1 && !chord_in(index, row.back(), q[k])) --k;
        row.push_back(q[k]);
        kept = k;
      }
    }
    row.push_back(q[j]);
    kept = j;
  };
  float acc = 0.0f;
  bool last_kept = q.size() == 1;
  for (std::size_t j = 1; j < q.size(); ++j) {
    acc += distance(q[j], q[j - 1]);
    last_kept = false;
    if (acc >= l) {
      keep(j);
      acc = 0.0f;
      last_kept = true;
    }
  }
  if (!last_kept && !(min_stitch && distance(q.back(), row.back()) < *min_stitch)) keep(q.size() - 1);
  return row;
}

// Stitches land on the curve's samples, so one may run a sample past the
// stitch length; with a maximum set, such a stitch is split evenly.
void cap_row(std::vector<Vec2>& row, std::optional<float> max_stitch) {
  if (!max_stitch || !(*max_stitch >= 0.1f) || row.size() < 2) return;
  const float cap = *max_stitch;
  std::vector<Vec2> out{row.front()};
  for (std::size_t i = 1; i < row.size(); ++i) {
    const Vec2 a = row[i - 1], b = row[i];
    const float d = distance(a, b);
    if (d > cap && std::isfinite(d)) {
      const float pieces = std::ceil(d / cap);
      for (float k = 1.0f; k < pieces; k += 1.0f) out.push_back(geom::lerp(a, b, k / pieces));
    }
    out.push_back(b);
  }
  row = std::move(out);
}

// The region's edges by their distance from the centre, for the circles in
// growing radius: each circle is given the edges it meets, so that a circle
// far from most of the outline costs the few edges that reach it.
class RadialEdges {
 public:
  RadialEdges(const std::vector<edges::Edge>& all, Vec2 o) : o_(o) {
    by_near_.reserve(all.size());
    for (const auto& e : all) {
      const float near = segment_distance(e.a, e.b);
      const float far = std::max(distance(e.a, o), distance(e.b, o));
      if (!std::isfinite(near) || !std::isfinite(far)) {
        finite_ = false;
        continue;
      }
      by_near_.push_back({e.a, e.b, near, far});
    }
    std::sort(by_near_.begin(), by_near_.end(), [](const Item& x, const Item& y) { return x.near < y.near; });
  }

  // False when an edge lies beyond float range: its circles are then
  // tested at every sample.
  bool finite() const { return finite_; }

  // Where the circle of radius r meets the edges, as angles about the
  // centre; an edge that passes within `margin` of the circle without
  // meeting it gives the angle of its nearest point. Radii only grow from
  // call to call.
  const std::vector<double>& crossings(float r, float margin) {
    while (next_ < by_near_.size() && by_near_[next_].near <= r + margin) active_.push_back(by_near_[next_++]);
    std::erase_if(active_, [&](const Item& e) { return e.far < r - margin; });
    angles_.clear();
    for (const Item& e : active_) add_crossings(e, double(r));
    return angles_;
  }

 private:
  struct Item {
    Vec2 a, b;
    float near, far;
  };

  float segment_distance(Vec2 a, Vec2 b) const {
    const Vec2 d = b - a;
    const float dd = d.x * d.x + d.y * d.y;
    const float t = dd > 0.0f ? std::clamp(((o_.x - a.x) * d.x + (o_.y - a.y) * d.y) / dd, 0.0f, 1.0f) : 0.0f;
    return distance(a + d * t, o_);
  }

  void add_angle(double x, double y) { angles_.push_back(std::atan2(y - double(o_.y), x - double(o_.x))); }

  void add_crossings(const Item& e, double r) {
    const double ax = double(e.a.x), ay = double(e.a.y);
    const double dx = double(e.b.x) - ax, dy = double(e.b.y) - ay;
    const double fx = ax - double(o_.x), fy = ay - double(o_.y);
    const double qa = dx * dx + dy * dy, qb = fx * dx + fy * dy, qc = fx * fx + fy * fy - r * r;
    if (qa > 0.0) {
      const double disc = qb * qb - qa * qc;
      bool met = false;
      if (disc >= 0.0) {
        const double root = std::sqrt(disc);
        for (const double t : {(-qb - root) / qa, (-qb + root) / qa}) {
          if (t < 0.0 || t > 1.0) continue;
          add_angle(ax + dx * t, ay + dy * t);
          met = true;
        }
      }
      if (met) return;
    }
    // Near the circle without meeting it: the point of the edge whose
    // distance from the centre is nearest the radius.
    double best_t = 0.0, best = std::numeric_limits<double>::infinity();
    const double closest = qa > 0.0 ? std::clamp(-qb / qa, 0.0, 1.0) : 0.0;
    for (const double t : {0.0, 1.0, closest}) {
      const double off = std::fabs(std::hypot(fx + dx * t, fy + dy * t) - r);
      if (off < best) {
        best = off;
        best_t = t;
      }
    }
    add_angle(ax + dx * best_t, ay + dy * best_t);
  }

  Vec2 o_;
  std::vector<Item> by_near_;
  std::size_t next_ = 0;
  std::vector<Item> active_;
  std::vector<double> angles_;
  bool finite_ = true;
};

// Samples within this many places of a crossing are always tested: the
// samples' angles are rounded in float, the crossings' are not.
constexpr std::int64_t kCrossingMargin = 3;

// The samples of one circle that are usable, in increasing order. Between
// two crossings with the edges a circle is wholly inside or wholly outside,
// so a stretch is judged by its middle sample and only an inside stretch,
// and the samples next to each crossing, are tested one by one: the work
// follows the samples that get sewn. `at(i)` is sample i of n.
template <class At>
std::vector<std::uint32_t> usable_samples(const Region& region, std::uint32_t n, const std::vector<double>& angles,
                                          double phase, const At& at, std::uint64_t& tested) {
  std::vector<std::uint32_t> ok;
  const auto test = [&](std::int64_t i) {
    const auto v = static_cast<std::uint32_t>(((i % n) + n) % n);
    ++tested;
    if (region.usable(at(v))) ok.push_back(v);
  };
  const auto test_run = [&](std::int64_t from, std::int64_t to) {  // [from, to)
    for (std::int64_t i = from; i < to; ++i) test(i);
  };
  if (angles.empty()) {
    ++tested;
    if (region.index.contains(at(0))) test_run(0, n);
    return ok;
  }
  const double nn = double(n);
  std::vector<double> places;
  places.reserve(angles.size());
  for (const double a : angles) {
    double t = std::fmod((a - phase) / double(kTwoPi) * nn, nn);
    if (t < 0.0) t += nn;
    places.push_back(std::isfinite(t) ? t : 0.0);
  }
  std::sort(places.begin(), places.end());
  const std::int64_t m = kCrossingMargin;
  for (std::size_t j = 0; j < places.size(); ++j) {
    // The samples after crossing j up to and including the next crossing's
    // neighbours, as unwrapped places.
    const double here = places[j];
    const double there = j + 1 < places.size() ? places[j + 1] : places[0] + nn;
    const auto lo = static_cast<std::int64_t>(std::floor(here)) - m;
    const auto hi = static_cast<std::int64_t>(std::floor(there)) - m;  // first near the next crossing
    if (hi - lo <= 2 * m + 1) {
      test_run(lo, hi);
      continue;
    }
    test_run(lo, lo + 2 * m + 1);
    const std::int64_t mid = lo + 2 * m + 1 + (hi - lo - 2 * m - 1) / 2;
    ++tested;
    if (region.index.contains(at(static_cast<std::uint32_t>(((mid % n) + n) % n)))) test_run(lo + 2 * m + 1, hi);
  }
  std::sort(ok.begin(), ok.end());
  ok.erase(std::unique(ok.begin(), ok.end()), ok.end());
  return ok;
}

// The inside arcs of one circle of n samples, given its usable samples in
// increasing order: each arc runs over consecutive usable samples (round
// the circle's end), from and to the boundary crossings next to it, and the
// arcs come in the order of the samples from the first unusable sample
// that a usable one follows.
// An arc of a circle and the places of its ends among the circle's
// samples: from `first` - 1/2 to `last` + 1/2 (past n where it runs over
// sample 0).
struct Arc {
  std::vector<Vec2> points;
  double first = 0.0, last = 0.0;
};

template <class At>
std::vector<Arc> circle_arcs(const Region& region, std::uint32_t n, const std::vector<std::uint32_t>& ok, const At& at) {
  if (ok.empty()) return {};
  if (ok.size() == n) {
    std::vector<Vec2> whole(n);
    for (std::uint32_t i = 0; i < n; ++i) whole[i] = at(i);
    return {{std::move(whole), -0.5, static_cast<double>(n) - 0.5}};
  }
  struct Run {
    std::uint32_t first, last;
  };
  std::vector<Run> runs;
  for (const std::uint32_t v : ok) {
    if (!runs.empty() && runs.back().last + 1 == v) runs.back().last = v;
    else runs.push_back({v, v});
  }
  // A run through sample 0 goes after the others, joined to a run that
  // ends at the last sample.
  std::vector<std::vector<std::uint32_t>> order;
  const bool starts_at_zero = runs.front().first == 0;
  for (std::size_t r = starts_at_zero ? 1 : 0; r < runs.size(); ++r) {
    auto& arc = order.emplace_back();
    for (std::uint32_t v = runs[r].first; v <= runs[r].last; ++v) arc.push_back(v);
  }
  if (starts_at_zero) {
    if (order.empty() || runs.back().last + 1 != n) order.emplace_back();
    auto& arc = order.back();
    for (std::uint32_t v = 0; v <= runs.front().last; ++v) arc.push_back(v);
  }
  std::vector<Arc> arcs;
  arcs.reserve(order.size());
  for (const auto& samples : order) {
    Arc& a = arcs.emplace_back();
    auto& arc = a.points;
    arc.reserve(samples.size() + 2);
    const std::uint32_t first = samples.front(), last = samples.back();
    arc.push_back(region.crossing(at(first), at((first + n - 1) % n)));
    for (const std::uint32_t v : samples) arc.push_back(at(v));
    arc.push_back(region.crossing(at(last), at((last + 1) % n)));
    a.first = static_cast<double>(first) - 0.5;
    a.last = static_cast<double>(last) + 0.5 + (last < first ? static_cast<double>(n) : 0.0);
  }
  return arcs;
}

}  // namespace

std::uint32_t circle_point_count(float r) {
  const float v = std::ceil(r * kTwoPi / kSampleStep);
  std::uint32_t n = 0;
  if (v > 0.0f) n = v >= 4294967295.0f ? 4294967295u : static_cast<std::uint32_t>(v);
  if (n < 33) n = 32;
  return std::min<std::uint32_t>(n, 4000);
}

namespace {

// The pieces of every circle in order, for rings already rid of doubled
// spikes, with the region's index.
std::vector<Piece> circle_pieces(const Rings& rings, const edges::EdgeIndex& index, const RadialSettings& s) {
  if (!(s.spacing_mm > 0.0f)) return {};
  const float l = stitch_length(s);
  const Vec2 o = radial_centre(rings, s.centre);
  const float big_r = max_radius(rings, o);
  if (0.5f * s.spacing_mm > big_r) return {};
  const Region region{index, s.inset};
  const float r_end = big_r + 0.000001f;
  const float near = min_radius(rings, o);
  const float seam = s.seam_offset_deg * kDegToRad;
  RadialEdges radial(region.index.edges, o);
  std::vector<Piece> rows;
  std::uint64_t samples = 0;
  float r = 0.5f * s.spacing_mm;
  for (std::uint32_t k = 0; r <= r_end; ++k) {
    // Circles that cannot reach the region's bounding box give nothing.
    if (r + kSampleStep >= near) {
      const std::uint32_t n = circle_point_count(r);
      if (samples > kMaxSamples) break;
      const float nf = static_cast<float>(n);
      const float turn = static_cast<float>(k) * seam;
      const auto at = [&](std::uint32_t i) {
        const float a = (static_cast<float>(i) / nf) * kTwoPi + turn;
        return Vec2{o.x + r * std::cos(a), o.y + r * std::sin(a)};
      };
      std::vector<std::uint32_t> ok;
      if (radial.finite()) {
        const auto& angles = radial.crossings(r, 0.01f + r * 1e-5f);
        samples += angles.size();
        ok = usable_samples(region, n, angles, double(turn), at, samples);
      } else {
        for (std::uint32_t i = 0; i < n; ++i)
          if (region.usable(at(i))) ok.push_back(i);
        samples += n;
      }
      const double per_sample = double(kTwoPi) / double(n);
      for (const auto& arc : circle_arcs(region, n, ok, at)) {
        const float here = stitch_at(l, r, s.spacing_mm);
        auto row = resample(arc.points, here, s.min_stitch_mm, index, here * here > 2.0f * r);
        cap_row(row, s.max_stitch_mm);
        if (row.empty()) continue;
        rows.push_back({std::move(row), k, double(turn) + arc.first * per_sample, double(turn) + arc.last * per_sample});
      }
    }
    const float next = r + s.spacing_mm;
    if (!(next > r)) break;  // the radius stopped growing in f32
    r = next;
  }
  return rows;
}

std::vector<std::vector<Vec2>> points_of(std::vector<Piece> pieces) {
  std::vector<std::vector<Vec2>> rows;
  rows.reserve(pieces.size());
  for (Piece& p : pieces) rows.push_back(std::move(p.points));
  return rows;
}

}  // namespace

std::vector<std::vector<Vec2>> circular_rows(const Rings& outline, const RadialSettings& s) {
  // The circles reach the farthest point: a spike that encloses nothing
  // must not be that point (nor pull the centre).
  const Rings rings = without_doubled_spikes(outline);
  return points_of(circle_pieces(rings, edges::EdgeIndex::from_rings(rings, s.fill_rule), s));
}

std::vector<Stitch> circular_fill(const Rings& outline, const RadialSettings& s) {
  const Rings rings = without_doubled_spikes(outline);
  const auto index = edges::EdgeIndex::from_rings(rings, s.fill_rule);
  return sew_pieces(index, rings, circle_pieces(rings, index, s), false, s.spacing_mm, stitch_length(s));
}

namespace {

// The pieces of the spiral in order, for rings already rid of doubled
// spikes, with the region's index.
std::vector<Piece> spiral_pieces(const Rings& rings, const edges::EdgeIndex& index, const RadialSettings& s) {
  if (!(s.spacing_mm > 0.0f)) return {};
  const float l = stitch_length(s);
  const Vec2 o = radial_centre(rings, s.centre);
  const float big_r = max_radius(rings, o);
  if (!(big_r > 0.0f)) return {};
  const Region region{index, s.inset};
  const float b = s.spacing_mm / kTwoPi;
  const float theta_max = big_r / b;
  // Turns that stay closer to the centre than the region's bounding box are
  // only walked, not tested.
  const float near = min_radius(rings, o) - kSampleStep;
  // The samples since the last kept point are kept, so that a stitch the
  // outline comes between (the first and last of a piece, and every one
  // near the centre, where a stitch is a chord well inside the turn) ends
  // early at the last sample that keeps it within the region.
  const float check_below = 0.5f * l * l;
  const float shorter_below = shortened_below(l, s.spacing_mm);
  std::vector<Vec2> since;
  std::vector<Piece> rows;
  Piece row;
  auto keep = [&](Vec2 p, float theta, bool last) {
    if (s.min_stitch_mm && !row.points.empty() && distance(p, row.points.back()) < *s.min_stitch_mm) return;
    const bool check = last || row.points.size() == 1 || b * theta < check_below;
    // The farthest sample a chord reaches, then on from there.
    for (std::size_t from = 0;
         check && !row.points.empty() && from < since.size() && !chord_in(index, row.points.back(), p);) {
      std::size_t k = since.size();
      while (k > from + 1 && !chord_in(index, row.points.back(), since[k - 1])) --k;
      row.points.push_back(since[k - 1]);
      from = k;
    }
    row.points.push_back(p);
    since.clear();
  };
  auto close = [&](float theta) {
    row.t1 = theta;
    rows.push_back(std::move(row));
    row = Piece{};
    since.clear();
  };
  bool inside = region.usable(o);
  if (inside) row.points.push_back(o);
  float acc = 0.0f;
  Vec2 prev = o;
  float theta = 0.0f;
  auto at = [&](float t) { return Vec2{o.x + b * t * std::cos(t), o.y + b * t * std::sin(t)}; };
  float prev_theta = 0.0f;
  bool prev_known = true;
  for (std::uint64_t sample = 0; sample < kMaxSamples; ++sample) {
    const float next = theta + kSampleStep / std::max(b * theta, 0.5f);
    if (!(next > theta)) break;  // the angle stopped growing in f32
    theta = next;
    if (theta > theta_max) break;
    if (b * theta < near) {
      // Still short of the region: nothing is sewn, the point is only needed
      // as the previous one when the spiral reaches the region.
      if (inside) {
        const Vec2 p = at(theta);
        keep(region.crossing(prev, p), theta, true);
        close(theta);
        acc = 0.0f;
        inside = false;
      }
      prev_theta = theta;
      prev_known = false;
      continue;
    }
    if (!prev_known) prev = at(prev_theta);
    prev_known = true;
    const Vec2 p = at(theta);
    const bool ok = region.usable(p);
    if (!inside && ok) {
      row.points.push_back(region.crossing(p, prev));
      row.t0 = prev_theta;
      acc = 0.0f;
    } else if (inside && !ok) {
      keep(region.crossing(prev, p), theta, true);
      close(theta);
      acc = 0.0f;
    } else if (inside && ok) {
      acc += distance(p, prev);
      if (acc >= (b * theta < shorter_below ? stitch_at(l, b * theta, s.spacing_mm) : l)) {
        keep(p, theta, false);
        acc = 0.0f;
      } else {
        since.push_back(p);
      }
    }
    inside = ok;
    prev = p;
    prev_theta = theta;
  }
  if (!row.points.empty()) close(theta);
  for (auto& r : rows) cap_row(r.points, s.max_stitch_mm);
  return rows;
}

}  // namespace

std::vector<std::vector<Vec2>> spiral_rows(const Rings& outline, const RadialSettings& s) {
  const Rings rings = without_doubled_spikes(outline);
  return points_of(spiral_pieces(rings, edges::EdgeIndex::from_rings(rings, s.fill_rule), s));
}

std::vector<Stitch> spiral_fill(const Rings& outline, const RadialSettings& s) {
  const Rings rings = without_doubled_spikes(outline);
  const auto index = edges::EdgeIndex::from_rings(rings, s.fill_rule);
  return sew_pieces(index, rings, spiral_pieces(rings, index, s), true, s.spacing_mm, stitch_length(s));
}

}  // namespace stitches::fill::circular
