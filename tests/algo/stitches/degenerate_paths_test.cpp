// Paths and outlines as outside art draws them, generated from a fixed seed:
// hairpins, stretches drawn twice, zero-length segments, cusps, lone points
// and zero-area slivers, at random placements and scales. Every stroke's
// needle drop stays within the band its style allows round the path, and
// every fill's needle inside its outline (grown by 0.1 mm); the pieces that
// enclose nothing never stop the rest from being sewn.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <string>
#include <vector>

#include "algo/stitches/driver.h"
#include "model/objects/object.h"
#include "model/objects/object_list.h"
#include "support/band_measure.h"
#include "support/stitch_helpers.h"

namespace {

using objects::CubicSegment;
using objects::DesignObject;
using objects::StitchStyle;
using objects::Subpath;
using objects::Vec2;
using stitches_test::line;

// A small deterministic generator (the tests' own: the engine's sequence
// is not what is under test).
struct Random {
  std::uint64_t state;
  std::uint32_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33);
  }
  float uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(next() % 1000001u) / 1000000.0f; }
  bool chance(int percent) { return static_cast<int>(next() % 100u) < percent; }
};

// A cubic from a to b with a cusp in the middle: its handles cross, so the
// curve stops and turns back on itself.
CubicSegment cusp(Vec2 a, Vec2 b, Vec2 bulge) {
  return {a, b + bulge, a + bulge, b};
}

// A path of 3 to 10 moves in a 20 mm box, each an ordinary leg or one of the
// faults outside art holds.
Subpath awkward_path(Random& rng, bool& closed_out) {
  Subpath sp;
  std::vector<Vec2> trail;
  Vec2 at{rng.uniform(0, 20), rng.uniform(0, 20)};
  trail.push_back(at);
  const int moves = 3 + static_cast<int>(rng.next() % 8u);
  for (int m = 0; m < moves; ++m) {
    const int kind = static_cast<int>(rng.next() % 6u);
    if (kind == 0) {  // a zero-length segment
      sp.segments.push_back({at, at, at, at});
    } else if (kind == 1 && trail.size() >= 2) {  // a hairpin: straight back
      const Vec2 back = trail[trail.size() - 2];
      sp.segments.push_back(line(at, back));
      at = back;
      trail.push_back(at);
    } else if (kind == 2 && trail.size() >= 3) {  // a stretch drawn again, both ways
      const Vec2 a = trail[trail.size() - 3];
      const Vec2 b = trail[trail.size() - 2];
      sp.segments.push_back(line(at, b));
      sp.segments.push_back(line(b, a));
      sp.segments.push_back(line(a, b));
      sp.segments.push_back(line(b, at));
    } else if (kind == 3) {  // a cusp
      const Vec2 to{rng.uniform(0, 20), rng.uniform(0, 20)};
      sp.segments.push_back(cusp(at, to, {rng.uniform(-4, 4), rng.uniform(-4, 4)}));
      at = to;
      trail.push_back(at);
    } else {
      const Vec2 to{rng.uniform(0, 20), rng.uniform(0, 20)};
      sp.segments.push_back(line(at, to));
      at = to;
      trail.push_back(at);
    }
  }
  closed_out = rng.chance(30);
  if (closed_out) {
    if (rng.chance(50)) sp.segments.push_back({at, at, at, at});  // a seam of zero length
    sp.segments.push_back(line(at, sp.segments.front().p0));
  }
  sp.closed = closed_out;
  return sp;
}

void place(Subpath& sp, float scale, Vec2 offset) {
  auto map = [&](Vec2 p) { return Vec2{p.x * scale + offset.x, p.y * scale + offset.y}; };
  for (CubicSegment& s : sp.segments) s = {map(s.p0), map(s.p1), map(s.p2), map(s.p3)};
}

TEST(DegeneratePaths, ZigzagDropsStayInTheirBand) {
  Random rng{0x5EED1234u};
  int failures = 0;
  std::string first;
  for (int n = 0; n < 400; ++n) {
    bool closed = false;
    Subpath sp = awkward_path(rng, closed);
    const float scale = rng.uniform(0.1f, 10.0f);
    place(sp, scale, {rng.uniform(-400, 400), rng.uniform(-400, 400)});
    StitchStyle::Zigzag z;
    z.width_mm = rng.uniform(0.5f, 6.0f);
    z.spacing_mm = rng.uniform(0.2f, 1.0f);
    z.pull_comp_mm = rng.chance(30) ? rng.uniform(0.0f, 0.5f) : 0.0f;
    z.align = rng.chance(30) ? rng.uniform(-1.0f, 1.0f) : 0.0f;
    DesignObject o = objects::new_object(1, "stroke");
    o.stitch_style = z;
    o.subpaths = {sp};
    stitches::ArcTableCache cache;
    stitches::generate_object_stitches(o, cache, {});
    const float reach = z.width_mm * 0.5f * (1.0f + std::fabs(z.align)) + z.pull_comp_mm;
    const band_test::Worst w = band_test::farthest_from_path(o, o.stitches);
    if (!(w.distance <= reach + 0.01f) && failures++ == 0) {
      first = "path " + std::to_string(n) + ": drop " + std::to_string(w.index) + " of " +
              std::to_string(o.stitches.size()) + " lies " + std::to_string(w.distance) + " mm from the path, band " +
              std::to_string(reach);
    }
  }
  EXPECT_EQ(failures, 0) << first;
}

TEST(DegeneratePaths, LineStylesStayOnTheirPath) {
  // Running and bean stitches lie on the path itself; the wide run within
  // its rows either side.
  Random rng{0xB0B5EEDu};
  struct Style {
    const char* name;
    StitchStyle style;
    float reach;
  };
  StitchStyle::Bean bean;
  bean.repeat_count = 3;
  StitchStyle::WideRun wide;
  const float wide_reach = 0.5f * static_cast<float>(wide.rows - 1) * wide.row_spacing_mm;
  const std::vector<Style> styles = {
      {"running", StitchStyle::Running{}, 0.0f}, {"bean", bean, 0.0f}, {"wide run", wide, wide_reach}};
  for (const Style& s : styles) {
    int failures = 0;
    std::string first;
    for (int n = 0; n < 60; ++n) {
      bool closed = false;
      Subpath sp = awkward_path(rng, closed);
      place(sp, rng.uniform(0.1f, 10.0f), {rng.uniform(-400, 400), rng.uniform(-400, 400)});
      DesignObject o = objects::new_object(1, "line");
      o.stitch_style = s.style;
      o.subpaths = {sp};
      stitches::ArcTableCache cache;
      stitches::generate_object_stitches(o, cache, {});
      const band_test::Worst w = band_test::farthest_from_path(o, o.stitches);
      if (!(w.distance <= s.reach + 0.01f) && failures++ == 0)
        first = "path " + std::to_string(n) + ": " + std::to_string(w.distance) + " mm";
    }
    EXPECT_EQ(failures, 0) << s.name << ", first " << first;
  }
}

// A path of 2 to 5 straight legs whose every turn lies in a range of
// degrees, to either side; legs from a third of the band's width to 30 mm.
// Now and then it closes back to its start (a seam corner of any turn).
struct CornerPath {
  std::vector<Vec2> points;
  bool closed = false;
};

CornerPath corner_path(Random& rng, float width, float min_turn_deg, float max_turn_deg) {
  CornerPath p;
  Vec2 at{rng.uniform(-300, 300), rng.uniform(-300, 300)};
  float heading = rng.uniform(0.0f, 6.2831853f);
  p.points.push_back(at);
  const int legs = 2 + static_cast<int>(rng.next() % 4u);
  for (int l = 0; l < legs; ++l) {
    if (l > 0) {
      const float turn = rng.uniform(min_turn_deg, max_turn_deg) * 3.14159265f / 180.0f;
      heading += rng.chance(50) ? turn : -turn;
    }
    const float len = rng.chance(50) ? width * rng.uniform(0.3f, 6.0f) : rng.uniform(1.0f, 30.0f);
    at = {at.x + len * std::cos(heading), at.y + len * std::sin(heading)};
    p.points.push_back(at);
  }
  p.closed = rng.chance(20);
  return p;
}

// The sewn segments of a stitch list (jumps and travel aside), bucketed on a
// grid so that the nearest one to a point is found without a pass over all.
struct SewnSegments {
  float cell;
  std::vector<std::pair<Vec2, Vec2>> segments;
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> grid;

  SewnSegments(const std::vector<stitches::Stitch>& st, float cell_mm) : cell(cell_mm) {
    for (std::size_t i = 1; i < st.size(); ++i) {
      if (st[i].jump || st[i].travel || st[i - 1].travel) continue;
      const Vec2 a{st[i - 1].x, st[i - 1].y}, b{st[i].x, st[i].y};
      const std::size_t k = segments.size();
      segments.push_back({a, b});
      for (int x = key(std::min(a.x, b.x)); x <= key(std::max(a.x, b.x)); ++x)
        for (int y = key(std::min(a.y, b.y)); y <= key(std::max(a.y, b.y)); ++y) grid[cell_key(x, y)].push_back(k);
    }
  }
  int key(float v) const { return static_cast<int>(std::floor(v / cell)); }
  static std::uint64_t cell_key(int x, int y) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
  }
  // Distance to the nearest sewn segment, or the cell size when none lies nearer.
  float nearest(Vec2 p) const {
    float best = cell;
    for (int x = key(p.x) - 1; x <= key(p.x) + 1; ++x)
      for (int y = key(p.y) - 1; y <= key(p.y) + 1; ++y) {
        const auto it = grid.find(cell_key(x, y));
        if (it == grid.end()) continue;
        for (std::size_t k : it->second)
          best = std::min(best, band_test::distance_to_segment(p, segments[k].first, segments[k].second));
      }
    return best;
  }
};

// Whether q lies nearer to a leg of the polyline other than leg i.
bool nearer_to_another_leg(const std::vector<Vec2>& pts, std::size_t i, Vec2 q) {
  const float own = band_test::distance_to_segment(q, pts[i], pts[i + 1]);
  for (std::size_t j = 0; j + 1 < pts.size(); ++j) {
    if (j != i && band_test::distance_to_segment(q, pts[j], pts[j + 1]) < own) return true;
  }
  return false;
}

// What a cornered zigzag was measured at: its longest stitch against
// the bound, its farthest drop against the band, its widest gap.
struct CornerMeasure {
  float longest = 0.0f, bound = 0.0f;
  float farthest = 0.0f, reach = 0.0f;
  float gap = 0.0f, gap_allowed = 0.0f;
  Vec2 gap_at;
};

CornerMeasure measure_corner_zigzag(const CornerPath& p, const StitchStyle::Zigzag& z) {
  DesignObject o = objects::new_object(1, "stroke");
  o.stitch_style = z;
  o.subpaths = {stitches_test::polyline_path(p.points, p.closed)};
  stitches::ArcTableCache cache;
  stitches::generate_object_stitches(o, cache, {});
  CornerMeasure m;
  // The band reaches w/2 (1 + |align|) + pull compensation from the path on
  // its wider side, and is w + 2 x pull compensation wide in all.
  const float wide = z.width_mm + 2.0f * z.pull_comp_mm;
  m.reach = z.width_mm * 0.5f * (1.0f + std::fabs(z.align)) + z.pull_comp_mm;
  m.farthest = band_test::farthest_from_path(o, o.stitches).distance;
  // A row's stitch crosses the band once: its width, a little more where it
  // also moves along the path. Round a corner the needle goes between the
  // inner pivot and the fan round the outside; with the pivot no farther
  // from the corner's point than twice the inner extent plus the outer one,
  // and the fan no farther than the outer extent, no such stitch floats
  // more than twice across the band. 2 mm more allow for the step from the
  // last row into the fan and for the pull of curved legs.
  m.bound = 2.0f * wide + 2.0f;
  // Where the rows run, no point of the band's core lies farther than a
  // quarter spacing from a stitch; round a corner the fan's outer drops
  // are about a spacing apart. A gap wider than a spacing (at least 0.3 mm,
  // a thread's width, and 0.05 mm more: drops that close are merged) shows
  // what lies below.
  m.gap_allowed = std::max(z.spacing_mm, 0.3f) + 0.05f;
  const float left = z.width_mm * 0.5f * (1.0f + z.align) + z.pull_comp_mm;
  const float right = z.width_mm * 0.5f * (1.0f - z.align) + z.pull_comp_mm;
  const SewnSegments sewn(o.stitches, m.gap_allowed * 2.0f);
  m.longest = band_test::longest_sewn_stitch(o.stitches);
  // The core of the band: its middle three fifths across, along every leg,
  // and (for a centred band) round every turn's point; the first and last
  // spacing plus a band's width of an open path aside.
  const float mid = (left - right) * 0.5f, half = 0.3f * (left + right);
  std::vector<Vec2> pts = p.points;
  if (p.closed) pts.push_back(pts.front());
  float total = 0.0f;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) total += objects::distance(pts[i], pts[i + 1]);
  const float margin = p.closed ? -1.0f : z.spacing_mm + wide;
  const float step = 0.1f;
  auto probe = [&](Vec2 q) {
    const float d = sewn.nearest(q);
    if (d > m.gap) {
      m.gap = d;
      m.gap_at = q;
    }
  };
  float along = 0.0f;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const Vec2 a = pts[i], b = pts[i + 1];
    const float len = objects::distance(a, b);
    const Vec2 t = (b - a) * (1.0f / len);
    const Vec2 n{-t.y, t.x};
    for (float s = 0.0f; s <= len; s += step) {
      if (along + s < margin || along + s > total - margin) continue;
      for (int k = -4; k <= 4; ++k) {
        const Vec2 q = a + t * s + n * (mid + half * static_cast<float>(k) / 4.0f);
        // Round a turn the wide side of an off-centre band reaches past
        // the narrow side of the other leg, where the corner's fan takes
        // over: a point nearer to another leg than to its own is left out.
        if (z.align != 0.0f && nearer_to_another_leg(pts, i, q)) continue;
        probe(q);
      }
    }
    along += len;
    const bool inner_point = i + 1 < pts.size() - 1 || p.closed;
    if (z.align == 0.0f && inner_point && along > margin && along < total - margin) {
      for (int k = 0; k < 64; ++k) {
        const float ang = 6.2831853f * static_cast<float>(k) / 64.0f;
        probe(b + Vec2{std::cos(ang), std::sin(ang)} * half);
      }
    }
  }
  return m;
}

TEST(DegeneratePaths, ZigzagCornersNeitherFloatNorGap) {
  // Sharp turns put the crossing of the band's inner edges far back between
  // the legs, or give none; ordinary turns meet each other's zones on short
  // legs. Each range of turns is measured on its own paths.
  struct Turns {
    const char* name;
    float min_deg, max_deg;
    std::uint64_t seed;
  };
  const std::vector<Turns> ranges = {
      {"sharp", 120.0f, 179.9f, 0xC0C0A1u},
      {"ordinary", 20.0f, 120.0f, 0xC0C0A2u},
  };
  for (const Turns& t : ranges) {
    Random rng{t.seed};
    int long_stitch = 0, outside = 0, gaps = 0;
    std::string first_long, first_outside, first_gap;
    float worst_ratio = 0.0f;
    for (int n = 0; n < 200; ++n) {
      StitchStyle::Zigzag z;
      z.width_mm = rng.uniform(0.5f, 6.0f);
      z.spacing_mm = rng.uniform(0.25f, 0.8f);
      z.pull_comp_mm = rng.chance(30) ? rng.uniform(0.0f, 0.4f) : 0.0f;
      z.align = rng.chance(25) ? rng.uniform(-1.0f, 1.0f) : 0.0f;
      const CornerPath p = corner_path(rng, z.width_mm, t.min_deg, t.max_deg);
      const CornerMeasure m = measure_corner_zigzag(p, z);
      const std::string what = "path " + std::to_string(n) + " (width " + std::to_string(z.width_mm) +
                               ", align " + std::to_string(z.align) + "): ";
      worst_ratio = std::max(worst_ratio, m.longest / z.width_mm);
      if (!(m.longest <= m.bound) && long_stitch++ == 0)
        first_long = what + std::to_string(m.longest) + " mm stitch, bound " + std::to_string(m.bound);
      if (!(m.farthest <= m.reach + 0.01f) && outside++ == 0)
        first_outside = what + std::to_string(m.farthest) + " mm from the path, band " + std::to_string(m.reach);
      if (!(m.gap <= m.gap_allowed) && gaps++ == 0)
        first_gap = what + std::to_string(m.gap) + " mm gap at " + std::to_string(m.gap_at.x) + "," +
                    std::to_string(m.gap_at.y) + ", allowed " + std::to_string(m.gap_allowed);
    }
    RecordProperty(std::string(t.name) + "_longest_stitch_per_width", std::to_string(worst_ratio));
    EXPECT_EQ(long_stitch, 0) << t.name << ", first " << first_long;
    EXPECT_EQ(outside, 0) << t.name << ", first " << first_outside;
    EXPECT_EQ(gaps, 0) << t.name << ", first " << first_gap;
  }
}

// A concave outline in a 20 mm box (a star of 5 to 12 points).
std::vector<Vec2> star(Random& rng) {
  const int n = 5 + static_cast<int>(rng.next() % 8u);
  const Vec2 c{rng.uniform(8, 12), rng.uniform(8, 12)};
  std::vector<Vec2> ring;
  for (int i = 0; i < 2 * n; ++i) {
    const float a = 3.14159265f * static_cast<float>(i) / static_cast<float>(n);
    const float r = i % 2 == 0 ? rng.uniform(6, 9) : rng.uniform(2, 5);
    ring.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return ring;
}

// A piece that encloses nothing: a lone point, a point drawn twice, a line
// out and back, or a sliver (under 0.003 mm² once scaled).
std::vector<Vec2> nothing(Random& rng, float scale) {
  const Vec2 a{rng.uniform(-10, 30), rng.uniform(-10, 30)};
  const Vec2 b{a.x + rng.uniform(-15, 15), a.y + rng.uniform(-15, 15)};
  switch (rng.next() % 4u) {
    case 0: return {a};
    case 1: return {a, a, a};
    case 2: return {a, b, a};
    default: {
      const float h = 0.0002f / (scale * scale);
      return {a, b, {a.x + (b.x - a.x) * 0.5f + h, a.y + (b.y - a.y) * 0.5f}};
    }
  }
}

TEST(DegeneratePaths, FillsSewTheShapeAndNothingOutsideIt) {
  Random rng{0xF111u};
  int outside = 0, unsewn = 0;
  std::string first;
  for (int n = 0; n < 120; ++n) {
    const float scale = rng.uniform(0.3f, 4.0f);
    const Vec2 offset{rng.uniform(-300, 300), rng.uniform(-300, 300)};
    std::vector<Vec2> shape = star(rng);
    for (Vec2& p : shape) p = {p.x * scale + offset.x, p.y * scale + offset.y};
    std::vector<std::vector<Vec2>> rings;
    const int extra = 1 + static_cast<int>(rng.next() % 3u);
    for (int e = 0; e < extra; ++e) {
      std::vector<Vec2> r = nothing(rng, scale);
      for (Vec2& p : r) p = {p.x * scale + offset.x, p.y * scale + offset.y};
      rings.push_back(std::move(r));
    }
    // The real outline goes first, last or between the pieces of nothing.
    rings.insert(rings.begin() + static_cast<std::ptrdiff_t>(rng.next() % (rings.size() + 1)), shape);

    DesignObject o = objects::new_object(1, "fill");
    StitchStyle::Fill fill;
    fill.underlay.tatami = rng.chance(50);
    fill.underlay.contour = rng.chance(50);
    o.stitch_style = fill;
    for (const auto& r : rings) {
      if (r.size() == 1) {
        o.subpaths.push_back({{{r[0], r[0], r[0], r[0]}}, {}, {}, {}, true});
      } else {
        o.subpaths.push_back(stitches_test::polyline_path(r, true));
      }
    }
    stitches::ArcTableCache cache;
    stitches::generate_object_stitches(o, cache, {});
    if (o.stitches.size() < 50) ++unsewn;
    const band_test::Worst w = band_test::farthest_outside({shape}, objects::FillRule::EvenOdd, o.stitches);
    if (!(w.distance <= 0.1f) && outside++ == 0)
      first = "shape " + std::to_string(n) + ": drop " + std::to_string(w.index) + " lies " +
              std::to_string(w.distance) + " mm outside";
  }
  EXPECT_EQ(unsewn, 0);
  EXPECT_EQ(outside, 0) << first;
}

}  // namespace
