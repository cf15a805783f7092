/*
 * Routes one region to the generator that matches its fill algorithm, and supplies the geometry
 * helpers that go with such a fill. The dispatcher tries the algorithm alternatives in turn,
 * copies the style's values into the generator's settings and returns its stitches unchanged. The
 * helpers work on the rings alone: one strips spikes, one picks a centre, and one measures the row
 * direction and gradient span around a centre its caller supplies. Nothing is kept between calls.
 */
#include "algo/stitches/fill/region.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "algo/stitches/fill/circular.h"
#include "algo/stitches/fill/guided.h"
#include "algo/stitches/fill/meander.h"
#include "algo/stitches/fill/pantograph.h"
#include "algo/stitches/fill/satin.h"

namespace stitches::fill {

namespace {

constexpr float kDegToRad = 0.017453292f;

// Joins the style's own values with the inset, seed, fill rule and hints given for the region. A
// member not assigned here would silently keep its default, so a new setting has to be copied here
// to reach the straight-row fill.
parallel::ParallelSettings parallel_settings(const objects::FillAlgorithm::Parallel& p, float inset,
                                             std::uint32_t seed, objects::FillRule rule,
                                             const Hints& hints) {
  parallel::ParallelSettings s;
  s.spacing_mm = p.spacing_mm;
  s.angle_deg = p.angle_deg;
  s.inset = inset;
  s.stitch_mm = p.stitch_mm;
  s.min_stitch_mm = p.min_stitch_mm;
  s.max_stitch_mm = p.max_stitch_mm;
  s.stagger_fraction = p.stagger_fraction;
  s.stagger_repeats = p.stagger_repeats;
  s.random_fraction = p.random_fraction;
  s.seed = seed;
  s.fill_rule = rule;
  s.pattern = p.pattern;
  s.pattern_scale = p.pattern_scale;
  s.pattern_row_repeat = p.pattern_row_repeat;
  s.max_link_mm = p.max_link_mm;
  s.hints = hints;
  return s;
}

}  // namespace

std::vector<Stitch> fill_region(const Rings& rings, const objects::FillAlgorithm& algorithm,
                                std::optional<float> inset, std::optional<Vec2> centre,
                                const std::vector<Vec2>* guide, std::uint32_t seed,
                                objects::FillRule rule, const Hints& hints, bool* capped) {
  // One ring of three points is enough to go on; shorter rings beside it are still passed to the
  // generator.
  if (std::none_of(rings.begin(), rings.end(), [](const auto& r) { return r.size() >= 3; })) return {};
  const float in = inset.value_or(0.0f);
  if (const auto* p = algorithm.get_if<objects::FillAlgorithm::Parallel>()) {
    // A null guide means straight rows, while a guide that is present but too short gives an empty
    // fill rather than falling back to them.
    if (!guide) return parallel::parallel_fill(rings, parallel_settings(*p, in, seed, rule, hints));
    // Rows that follow a guide line need a guide of at least two points.
    if (guide->size() < 2) return {};
    // Angle, inset, pattern, random fraction and seed are not passed on for guided rows. This is
    // also the one branch that receives capped; the others leave the caller's flag untouched.
    guided::GuidedSettings g;
    g.spacing_mm = p->spacing_mm;
    g.stitch_mm = p->stitch_mm;
    g.min_stitch_mm = p->min_stitch_mm;
    g.max_stitch_mm = p->max_stitch_mm;
    g.stagger_fraction = p->stagger_fraction;
    g.stagger_repeats = p->stagger_repeats;
    g.max_link_mm = p->max_link_mm;
    g.fill_rule = rule;
    g.hints = hints;
    return guided::guided_fill(rings, *guide, g, capped);
  }
  if (const auto* c = algorithm.get_if<objects::FillAlgorithm::Circular>()) {
    // The settings are filled by position here and in the spiral branch, so these values must stay
    // in the order of the struct's members. Spiral passes 0 where circular passes its seam offset.
    return circular::circular_fill(
        rings, {c->spacing_mm, c->stitch_mm, c->min_stitch_mm, c->max_stitch_mm, c->seam_offset_deg, in,
                centre, rule});
  }
  if (const auto* sp = algorithm.get_if<objects::FillAlgorithm::Spiral>()) {
    return circular::spiral_fill(
        rings, {sp->spacing_mm, sp->stitch_mm, sp->min_stitch_mm, sp->max_stitch_mm, 0.0f, in, centre, rule});
  }
  if (const auto* m = algorithm.get_if<objects::FillAlgorithm::Meander>()) {
    // With a pattern, the meander's spacing, wiggle and seed play no part.
    if (m->pattern) {
      return pantograph::pantograph_fill(rings, rule, *m->pattern,
                                         {m->pattern_scale, m->angle_deg, in, m->stitch_mm, m->max_link_mm});
    }
    return meander::meander_fill(rings, rule, {m->spacing_mm, in, m->stitch_mm, m->wiggle, seed});
  }
  if (const auto* sa = algorithm.get_if<objects::FillAlgorithm::Satin>()) {
    satin::SatinSettings s;
    s.spacing_mm = sa->spacing_mm;
    s.angle_deg = sa->angle_deg;
    s.pull_comp_mm = sa->pull_comp_mm;
    s.max_stitch_mm = sa->max_stitch_mm;
    s.inset = in;
    s.fill_rule = rule;
    s.hints = hints;
    return satin::satin_fill(rings, s);
  }
  return {};
}

namespace {

// Whether the way a -> p -> b turns straight back at p: the shorter leg's end
// lies within 0.001 mm of the longer leg's line, on its way back.
bool doubles_back(Vec2 a, Vec2 p, Vec2 b) {
  const double ux = double(p.x) - a.x, uy = double(p.y) - a.y;
  const double vx = double(b.x) - p.x, vy = double(b.y) - p.y;
  // A negative dot product means a turn of more than 90 degrees. A zero-length leg gives 0 and so
  // never counts as a spike; the negated test also rejects NaN.
  if (!(ux * vx + uy * vy < 0.0)) return false;
  const double longer = std::max(std::hypot(ux, uy), std::hypot(vx, vy));
  // The cross product divided by the longer leg is the shorter leg's distance from that line. For
  // (0,0), (10,0), (4,0.0005) it is 0.005 against a limit of 0.01, so the point is a tip.
  return std::fabs(ux * vy - uy * vx) <= 0.001 * longer;
}

}  // namespace

Rings without_doubled_spikes(const Rings& rings) {
  Rings out;
  out.reserve(rings.size());
  for (const auto& ring : rings) {
    std::vector<Vec2> kept;
    kept.reserve(ring.size());
    for (const Vec2 p : ring) {
      if (!kept.empty() && kept.back() == p) continue;
      kept.push_back(p);
      // Each tip taken off may leave the point before it a tip in turn.
      while (kept.size() >= 3) {
        const std::size_t n = kept.size();
        // An exact return drops both the tip and the repeated point: A, B, C, B becomes A, B.
        // Removing the tip alone would leave two equal neighbours, whose zero-length leg would
        // stop further peeling.
        if (kept[n - 3] == kept[n - 1]) {
          kept.resize(n - 2);
        } else if (doubles_back(kept[n - 3], kept[n - 2], kept[n - 1])) {
          kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(n - 2));
        } else {
          break;
        }
      }
    }
    // Round the closing edge: tips at the ring's end and at its start.
    std::size_t first = 0;
    // Advancing first trims the front without shifting the vector. Each pass that changes
    // something removes one point, so the loop ends, and the size test keeps every index valid.
    for (bool changed = true; changed && kept.size() - first >= 3;) {
      const std::size_t n = kept.size();
      changed = true;
      if (kept[n - 1] == kept[first] || doubles_back(kept[n - 2], kept[n - 1], kept[first])) {
        kept.pop_back();
      } else if (doubles_back(kept[n - 1], kept[first], kept[first + 1])) {
        ++first;
      } else {
        changed = false;
      }
    }
    // Dropped rings leave no placeholder, so output indices need not match those of the input.
    if (kept.size() - first < 3) continue;
    out.emplace_back(kept.begin() + static_cast<std::ptrdiff_t>(first), kept.end());
  }
  return out;
}

// This is the mean of the vertices, not the centre of the area: a square from 0 to 10 with an
// extra vertex at (10,5) gives x = 6. Without points the divisor is 1, which avoids 0/0.
Vec2 radial_centre(const Rings& rings, std::optional<Vec2> fill_center) {
  if (fill_center) return *fill_center;
  Vec2 sum{0.0f, 0.0f};
  std::size_t count = 0;
  for (const auto& ring : rings) {
    for (Vec2 p : ring) {
      sum.x += p.x;
      sum.y += p.y;
      ++count;
    }
  }
  const float div = count == 0 ? 1.0f : static_cast<float>(count);
  return {sum.x / div, sum.y / div};
}

RowFrame row_frame(float gradient_angle_deg, bool radial, const objects::FillAlgorithm& algorithm,
                   const Rings& rings, Vec2 centre) {
  RowFrame f;
  float spacing = 0.0f;
  std::optional<float> angle;
  if (const auto* p = algorithm.get_if<objects::FillAlgorithm::Parallel>()) {
    spacing = p->spacing_mm;
    angle = p->angle_deg;
  } else if (const auto* s = algorithm.get_if<objects::FillAlgorithm::Satin>()) {
    spacing = s->spacing_mm;
    angle = s->angle_deg;
  } else if (const auto* m = algorithm.get_if<objects::FillAlgorithm::Meander>()) {
    spacing = m->spacing_mm;
  } else if (const auto* c = algorithm.get_if<objects::FillAlgorithm::Circular>()) {
    spacing = c->spacing_mm;
  } else if (const auto* sp = algorithm.get_if<objects::FillAlgorithm::Spiral>()) {
    spacing = sp->spacing_mm;
  }
  // The floor keeps the spacing positive for zero, negative or NaN values.
  f.row_spacing = spacing > 0.01f ? spacing : 0.01f;
  if (angle) {
    const float a = *angle * kDegToRad;
    f.straight_rows = true;
    // The row direction turned by 90 degrees; at angle 0 rows run along x and the normal is (0,1).
    f.row_normal = {-std::sin(a), std::cos(a)};
  }
  f.centre = centre;
  // A radial gradient is measured outwards from the centre, so it has no direction or offset and
  // its extent is the distance to the farthest ring point.
  if (radial) {
    float far = -std::numeric_limits<float>::infinity();
    for (const auto& ring : rings) {
      for (Vec2 q : ring) far = std::fmax(far, distance(q, centre));
    }
    f.direction = {0.0f, 0.0f};
    f.offset = 0.0f;
    f.extent = far > 0.001f ? far : 0.001f;
    return f;
  }
  const float g = gradient_angle_deg * kDegToRad;
  const float cg = std::cos(g), sg = std::sin(g);
  f.direction = {cg, sg};
  float lo = std::numeric_limits<float>::infinity();
  float hi = -std::numeric_limits<float>::infinity();
  for (const auto& ring : rings) {
    for (Vec2 q : ring) {
      // Projects each point on the gradient axis. At angle 0, points with x from 2 to 12 give
      // offset 2 and extent 10.
      const float proj = q.y * sg + q.x * cg;
      lo = std::fmin(lo, proj);
      hi = std::fmax(hi, proj);
    }
  }
  f.offset = std::isfinite(lo) ? lo : 0.0f;  // no points: no offset
  const float range = hi - lo;
  // Without points the range is minus infinity, so this floor applies then as well, and the extent
  // can always be divided by.
  f.extent = range > 0.001f ? range : 0.001f;
  return f;
}

}  // namespace stitches::fill
