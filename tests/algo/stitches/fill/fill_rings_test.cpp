// The pieces of an outline that enclose nothing: which rings a fill keeps,
// that the rest is sewn whatever the order of the pieces, and that rows too
// short to sew are never strung together into a line across the shape.
// Outlines that cross themselves: each point of the region their fill rule
// gives is sewn once, however often the outline winds round it.

#include <gtest/gtest.h>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "algo/stitches/edge_index.h"
#include "algo/stitches/driver.h"
#include "algo/stitches/fill/guided.h"
#include "algo/stitches/fill/parallel.h"
#include "algo/stitches/fill/rings.h"
#include "geom/crossings.h"
#include "model/objects/object.h"
#include "model/objects/object_list.h"
#include "support/fill_helpers.h"
#include "support/stitch_helpers.h"

namespace {

using objects::Vec2;
using Rings = std::vector<std::vector<Vec2>>;
using stitches_test::rect_ring;

TEST(SewableRings, KeepOnlyRingsThatEncloseSomething) {
  using objects::FillRule;
  // A bow-tie: a ring that crosses itself at (w / 2, h / 2), its two
  // triangles of w h / 4 each running opposite ways.
  const auto bow_tie = [](float w, float h) { return std::vector<Vec2>{{0, 0}, {w, 0}, {0, h}, {w, h}}; };
  // A square of side 1 drawn round twice in one ring.
  const std::vector<Vec2> twice{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}};
  struct Case {
    const char* name;
    std::vector<Vec2> ring;
    FillRule rule;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"a lone point", {{1, 1}}, FillRule::EvenOdd, false},
      {"a point drawn three times", {{1, 1}, {1, 1}, {1, 1}}, FillRule::NonZero, false},
      {"a line out and back", {{0, 0}, {20, 5}, {0, 0}}, FillRule::EvenOdd, false},
      {"two points and a repeat of the first", {{0, 0}, {0, 0}, {20, 5}, {0, 0}}, FillRule::NonZero, false},
      {"three points in a row", {{0, 0}, {5, 0}, {10, 0}}, FillRule::EvenOdd, false},
      {"a sliver of 0.008 mm²", {{0, 0}, {16, 0}, {8, 0.001f}}, FillRule::NonZero, false},
      {"a square of 0.04 mm²", rect_ring(0, 0, 0.2f, 0.2f), FillRule::EvenOdd, true},
      {"a square of 0.04 mm² a kilometre away", rect_ring(1e6f, 1e6f, 1e6f + 0.25f, 1e6f + 0.25f),
       FillRule::NonZero, true},
      {"a triangle with a repeated corner", {{0, 0}, {5, 0}, {5, 0}, {0, 5}}, FillRule::EvenOdd, true},
      // Its signed area is nothing, but both triangles are there to sew.
      {"a bow-tie of 40 by 40", bow_tie(40, 40), FillRule::NonZero, true},
      {"a bow-tie of 40 by 40, even-odd", bow_tie(40, 40), FillRule::EvenOdd, true},
      {"a bow-tie of two 0.006 mm² triangles", bow_tie(0.2f, 0.12f), FillRule::NonZero, true},
      {"a bow-tie of two 0.004 mm² triangles", bow_tie(0.2f, 0.08f), FillRule::EvenOdd, false},
      {"a bow-tie pinched at a node", {{0, 0}, {2, 0}, {1, 1}, {0, 2}, {2, 2}, {1, 1}}, FillRule::NonZero, true},
      {"a bow-tie far out", {{1e5f, 1e5f}, {1e5f + 4, 1e5f}, {1e5f, 1e5f + 4}, {1e5f + 4, 1e5f + 4}},
       FillRule::NonZero, true},
      // Drawn round twice, the square winds twice: filled under the
      // non-zero rule, not under the even-odd one.
      {"a square drawn round twice", twice, FillRule::NonZero, true},
      {"a square drawn round twice, even-odd", twice, FillRule::EvenOdd, false},
      // The overlay leaves the corner out: a triangle of 8 mm² remains.
      {"a square with a corner not a number", {{0, 0}, {4, 0}, {NAN, NAN}, {0, 4}}, FillRule::EvenOdd, true},
  };
  for (const Case& c : cases) {
    const Rings kept = stitches::fill::sewable_rings({c.ring}, c.rule);
    EXPECT_EQ(kept.size(), c.kept ? 1u : 0u) << c.name;
    if (c.kept && !kept.empty()) {
      EXPECT_EQ(kept.front().size(), c.ring.size()) << c.name;  // unchanged
      EXPECT_TRUE(std::equal(kept.front().begin(), kept.front().end(), c.ring.begin(),
                             [](Vec2 a, Vec2 b) { return std::memcmp(&a, &b, sizeof a) == 0; }))
          << c.name;
    }
  }
  // The others keep their order.
  const Rings mixed{{{1, 1}}, rect_ring(0, 0, 5, 5), {{0, 0}, {9, 9}}, rect_ring(1, 1, 2, 2)};
  EXPECT_EQ(stitches::fill::sewable_rings(mixed, objects::FillRule::NonZero),
            (Rings{rect_ring(0, 0, 5, 5), rect_ring(1, 1, 2, 2)}));
}

TEST(SewableRings, AFillSewsItsShapeWhereverThePiecesOfNothingLie) {
  // A 10 mm square with a piece of nothing before it, after it, or both,
  // under every fill algorithm and with both underlays.
  const objects::Subpath square = stitches_test::square_path(0, 0, 10);
  const objects::Subpath spot{{{{-5, -5}, {-5, -5}, {-5, -5}, {-5, -5}}}, {}, {}, {}, true};
  const objects::Subpath sliver = stitches_test::polyline_path({{-3, 0}, {-3.0004f, 10}, {-3, 0}}, true);
  struct Layout {
    const char* name;
    std::vector<objects::Subpath> subpaths;
  };
  const std::vector<Layout> layouts = {
      {"spot first", {spot, square}}, {"spot last", {square, spot}}, {"sliver first", {sliver, square}},
      {"both first", {spot, sliver, square}}};
  struct Algorithm {
    const char* name;
    objects::FillAlgorithm algorithm;
  };
  const std::vector<Algorithm> algorithms = {
      {"parallel", objects::style::Parallel{}},
      {"circular", objects::style::Circular{}},
      {"spiral", objects::style::Spiral{}},
      {"meander", objects::style::Meander{}},
      {"satin", objects::style::Satin{}},
  };
  for (const Algorithm& a : algorithms) {
    objects::DesignObject alone = objects::new_object(1, "square");
    objects::StitchStyle::Fill fill;
    fill.algorithm = a.algorithm;
    fill.underlay.contour = true;
    fill.underlay.tatami = true;
    alone.stitch_style = fill;
    alone.subpaths = {square};
    stitches::ArcTableCache cache;
    stitches::generate_object_stitches(alone, cache, {});
    ASSERT_GT(alone.stitches.size(), 20u) << a.name;
    for (const Layout& l : layouts) {
      objects::DesignObject o = alone;
      o.subpaths = l.subpaths;
      stitches::generate_object_stitches(o, cache, {});
      // The same stitches as the square alone (the pieces are gone before
      // any algorithm sees them), none of them outside it.
      EXPECT_EQ(o.stitches.size(), alone.stitches.size()) << a.name << ", " << l.name;
      for (const auto& s : o.stitches) {
        ASSERT_TRUE(s.x >= -0.1f && s.x <= 10.1f && s.y >= -0.1f && s.y <= 10.1f)
            << a.name << ", " << l.name << ": " << s.x << ", " << s.y;
      }
    }
  }
}

TEST(SewableRings, EveryAlgorithmSewsBothLobesOfABowTie) {
  // A 12 mm bow-tie, its two triangles running opposite ways, sews about
  // twice what one of its triangles does under every algorithm and rule,
  // with both underlays, and every needle lies in one of the triangles.
  const objects::Subpath tie = stitches_test::polyline_path({{0, 0}, {12, 0}, {0, -12}, {12, -12}}, true);
  const objects::Subpath triangle = stitches_test::polyline_path({{0, 0}, {12, 0}, {6, -6}}, true);
  struct Algorithm {
    const char* name;
    objects::FillAlgorithm algorithm;
  };
  const std::vector<Algorithm> algorithms = {
      {"parallel", objects::style::Parallel{}}, {"circular", objects::style::Circular{}},
      {"spiral", objects::style::Spiral{}},     {"meander", objects::style::Meander{}},
      {"satin", objects::style::Satin{}},
  };
  for (const Algorithm& a : algorithms) {
    for (const objects::FillRule rule : {objects::FillRule::NonZero, objects::FillRule::EvenOdd}) {
      const std::string name = std::string(a.name) + (rule == objects::FillRule::EvenOdd ? ", even-odd" : "");
      std::size_t count[2] = {0, 0};
      for (int k = 0; k < 2; ++k) {
        objects::DesignObject o = objects::new_object(1, "bow-tie");
        objects::StitchStyle::Fill fill;
        fill.algorithm = a.algorithm;
        fill.fill_rule = rule;
        fill.underlay.contour = true;
        fill.underlay.tatami = true;
        o.stitch_style = fill;
        o.subpaths = {k == 0 ? tie : triangle};
        stitches::ArcTableCache cache;
        stitches::generate_object_stitches(o, cache, {});
        count[k] = o.stitches.size();
        if (k != 0) continue;
        for (const auto& st : o.stitches) {
          // Within 0.1 mm of the triangle above or below the crossing.
          const float half = std::fabs(st.y + 6.0f);
          ASSERT_TRUE(st.y >= -12.1f && st.y <= 0.1f && std::fabs(st.x - 6.0f) <= half + 0.15f)
              << name << ": " << st.x << ", " << st.y;
        }
      }
      ASSERT_GT(count[1], 20u) << name;
      const double ratio = static_cast<double>(count[0]) / static_cast<double>(count[1]);
      EXPECT_GT(ratio, 1.6) << name;
      EXPECT_LT(ratio, 2.4) << name;
    }
  }
}

TEST(ShortRows, ASliverBesideTheShapeAddsNoLine) {
  // A column 0.02 mm wide and 10 mm tall (0.2 mm², so a ring of its own)
  // 3 mm left of a square: each row across it is far shorter than a needle
  // can sew, and chained together they once made a 10 mm line there.
  const Rings sliver{{{-3, 0}, {-2.98f, 0}, {-2.98f, 10}, {-3, 10}}};
  stitches::fill::parallel::ParallelSettings s;
  s.spacing_mm = 0.4f;
  s.stitch_mm = 3.0f;
  EXPECT_TRUE(stitches::fill::parallel::parallel_fill(sliver, s).empty());
  Rings both = sliver;
  both.push_back(rect_ring(0, 0, 10, 10));
  const auto st = stitches::fill::parallel::parallel_fill(both, s);
  ASSERT_FALSE(st.empty());
  for (const auto& p : st) EXPECT_GE(p.x, -0.01f) << p.y;

  // Guided rows the same way, along a guide up the middle of the sliver.
  stitches::fill::guided::GuidedSettings g;
  g.spacing_mm = 0.4f;
  g.stitch_mm = 3.0f;
  const std::vector<Vec2> across{{-3.5f, 5}, {-2.5f, 5}};
  EXPECT_TRUE(stitches::fill::guided::guided_fill(sliver, across, g).empty());
}

TEST(ShortRows, GuidedFillSewsTheFirstRingThatCanBeSewn) {
  stitches::fill::guided::GuidedSettings g;
  g.spacing_mm = 0.5f;
  g.stitch_mm = 3.0f;
  const std::vector<Vec2> guide{{0, 5}, {10, 5}};
  const auto alone = stitches::fill::guided::guided_fill({rect_ring(0, 0, 10, 10)}, guide, g);
  ASSERT_GT(alone.size(), 20u);
  EXPECT_EQ(stitches::fill::guided::guided_fill({{{3, 3}, {4, 4}}, rect_ring(0, 0, 10, 10)}, guide, g), alone);
}

// ----- Outlines that cross themselves -----

// Thread sewn in each 1 mm cell (stitches of every run but jumps, each
// shared among the cells it passes through), the median and the 99th
// percentile over the cells that hold any.
struct CellThread {
  double median = 0.0;
  double p99 = 0.0;
};

CellThread thread_per_cell(const std::vector<stitches::Stitch>& st) {
  std::map<std::pair<int, int>, double> cells;
  for (std::size_t i = 1; i < st.size(); ++i) {
    if (st[i].jump) continue;
    const Vec2 a{st[i - 1].x, st[i - 1].y}, b{st[i].x, st[i].y};
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    const int steps = std::max(1, static_cast<int>(std::ceil(len / 0.05f)));
    for (int k = 0; k < steps; ++k) {
      const Vec2 m = a + (b - a) * ((static_cast<float>(k) + 0.5f) / static_cast<float>(steps));
      cells[{static_cast<int>(std::floor(m.x)), static_cast<int>(std::floor(m.y))}] += len / static_cast<float>(steps);
    }
  }
  std::vector<double> v;
  for (const auto& [cell, mm] : cells) v.push_back(mm);
  std::sort(v.begin(), v.end());
  if (v.empty()) return {};
  return {v[v.size() / 2], v[v.size() * 99 / 100]};
}

// The region the fill rule gives the rings, as rings that neither cross
// nor touch themselves: the overlay library's own strictly simple union,
// on the same nanometre grid as the fill's overlay.
Rings resolved_region(const Rings& rings, objects::FillRule rule) {
  ClipperLib::Paths in;
  for (const auto& ring : rings) {
    ClipperLib::Path path;
    for (const Vec2 p : ring) path.emplace_back(std::llround(double(p.x) * 1e6), std::llround(double(p.y) * 1e6));
    in.push_back(std::move(path));
  }
  ClipperLib::Clipper clipper;
  clipper.StrictlySimple(true);
  clipper.AddPaths(in, ClipperLib::ptSubject, true);
  const auto fill = rule == objects::FillRule::EvenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
  ClipperLib::Paths outp;
  clipper.Execute(ClipperLib::ctUnion, outp, fill, fill);
  Rings out;
  for (const auto& path : outp) {
    std::vector<Vec2> ring;
    for (const auto& p : path) ring.push_back({static_cast<float>(double(p.X) / 1e6), static_cast<float>(double(p.Y) / 1e6)});
    out.push_back(std::move(ring));
  }
  return out;
}

objects::DesignObject fill_object(const Rings& rings, objects::FillAlgorithm algorithm, objects::FillRule rule,
                                  bool tatami, bool contour = false) {
  objects::DesignObject o = objects::new_object(1, "outline");
  objects::StitchStyle::Fill fill;
  fill.algorithm = std::move(algorithm);
  fill.fill_rule = rule;
  fill.underlay.tatami = tatami;
  fill.underlay.contour = contour;
  o.stitch_style = fill;
  for (const auto& ring : rings) o.subpaths.push_back(stitches_test::polyline_path(ring, true));
  stitches::ArcTableCache cache;
  stitches::generate_object_stitches(o, cache, {});
  return o;
}

// The fill rows' stitches, bucketed by the 1 mm cells their boxes cover,
// to count those crossing a probe 1.2 mm long across the rows (at
// angle_deg) centred on a point.
class RowProbe {
 public:
  RowProbe(const std::vector<stitches::Run>& runs, float angle_deg) {
    const float a = angle_deg * 0.017453292f;
    half_ = Vec2{-std::sin(a), std::cos(a)} * 0.6f;
    for (const stitches::Run& r : runs) {
      if (r.kind != stitches::RunKind::Fill) continue;
      for (std::size_t i = 1; i < r.points.size(); ++i) {
        const Vec2 p = r.points[i - 1], q = r.points[i];
        const int id = static_cast<int>(stitches_.size());
        stitches_.push_back({p, q});
        for (int y = cell(std::fmin(p.y, q.y)); y <= cell(std::fmax(p.y, q.y)); ++y)
          for (int x = cell(std::fmin(p.x, q.x)); x <= cell(std::fmax(p.x, q.x)); ++x) cells_[{x, y}].push_back(id);
      }
    }
  }
  int rows_across(Vec2 c) const {
    const geom::Segment line{c - half_, c + half_};
    std::vector<int> near;
    for (int y = cell(std::fmin(line.a.y, line.b.y)); y <= cell(std::fmax(line.a.y, line.b.y)); ++y)
      for (int x = cell(std::fmin(line.a.x, line.b.x)); x <= cell(std::fmax(line.a.x, line.b.x)); ++x)
        if (const auto it = cells_.find({x, y}); it != cells_.end()) near.insert(near.end(), it->second.begin(), it->second.end());
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    int count = 0;
    for (const int id : near) {
      const geom::Segment pair[2] = {line, stitches_[static_cast<std::size_t>(id)]};
      count += geom::segments_meet(pair) ? 1 : 0;
    }
    return count;
  }

 private:
  static int cell(float v) { return static_cast<int>(std::floor(v)); }
  Vec2 half_;
  std::vector<geom::Segment> stitches_;
  std::map<std::pair<int, int>, std::vector<int>> cells_;
};

TEST(RegionRings, RingsThatCrossThemselvesBecomeTheirRegion) {
  using objects::FillRule;
  const std::vector<Vec2> bow_tie{{0, 0}, {4, 0}, {0, 4}, {4, 4}};
  const std::vector<Vec2> square = rect_ring(0, 0, 1, 1);
  std::vector<Vec2> twice = square;
  twice.insert(twice.end(), square.begin(), square.end());
  // The square 2..4 drawn round twice clockwise, inside a counter-clockwise
  // square 0..10: wound -2 + 1 = -1 there, inside under the non-zero rule.
  std::vector<Vec2> inner_twice;
  for (int k = 0; k < 2; ++k) inner_twice.insert(inner_twice.end(), {{2, 2}, {2, 4}, {4, 4}, {4, 2}});
  struct Case {
    const char* name;
    Rings rings;
    FillRule rule;
    bool unchanged;
    double area;  // of the region, when resolved
  };
  const std::vector<Case> cases = {
      {"two squares overlapping", {rect_ring(0, 0, 4, 4), rect_ring(2, 2, 6, 6)}, FillRule::NonZero, true, 0},
      {"a square and a lone point", {rect_ring(0, 0, 4, 4), {{9, 9}}}, FillRule::EvenOdd, true, 0},
      {"a bow-tie", {bow_tie}, FillRule::NonZero, false, 8},
      {"a bow-tie, even-odd", {bow_tie}, FillRule::EvenOdd, false, 8},
      {"a square drawn round twice", {twice}, FillRule::NonZero, false, 1},
      {"a square drawn round twice, even-odd", {twice}, FillRule::EvenOdd, false, 0},
      {"a square wound back twice inside another", {rect_ring(0, 0, 10, 10), inner_twice}, FillRule::NonZero, false,
       100},
      {"the same, even-odd", {rect_ring(0, 0, 10, 10), inner_twice}, FillRule::EvenOdd, false, 100},
  };
  for (const Case& c : cases) {
    const Rings got = stitches::fill::region_rings(c.rings, c.rule);
    if (c.unchanged) {
      EXPECT_EQ(got, stitches::fill::sewable_rings(c.rings, c.rule)) << c.name;
      continue;
    }
    // Outlines run counter-clockwise and holes clockwise: the signed areas
    // add up to the region's.
    double area = 0.0;
    for (const auto& ring : got) {
      EXPECT_FALSE(geom::ring_meets_itself(ring)) << c.name;
      for (std::size_t i = 0; i < ring.size(); ++i)
        area += 0.5 * geom::cross(ring[i], ring[(i + 1) % ring.size()]);
    }
    EXPECT_NEAR(area, c.area, 1e-3) << c.name;
  }
}

// The 100 corners of the scribbled outline of the hostile design
// "design_fill_scribbled_ring_100_points": random points in 50 x 50 mm.
const std::vector<Vec2> kScribble = {
      {20.851099f, 49.85924f}, {36.016228f, 46.62787f}, {0.005719054f, 6.4062223f}, {15.116629f, 49.952026f},
      {7.3377943f, 11.804449f}, {4.6169295f, 19.829037f}, {9.31301f, 19.395538f}, {17.278036f, 33.4873f},
      {19.838373f, 46.776955f}, {26.940838f, 42.315544f}, {20.959726f, 15.663676f}, {34.260975f, 26.22741f},
      {10.222612f, 22.172646f}, {43.905872f, 11.478861f}, {1.3693799f, 26.720697f}, {33.523376f, 45.6981f},
      {20.86524f, 22.86024f}, {27.934492f, 21.53493f}, {7.019347f, 46.95639f}, {9.905074f, 38.91946f},
      {40.03723f, 35.798527f}, {48.41308f, 40.137875f}, {15.671208f, 4.6400404f}, {34.61613f, 25.907627f},
      {43.819458f, 43.251015f}, {44.73033f, 41.457348f}, {4.25221f, 41.480167f}, {1.9527392f, 13.652499f},
      {8.491521f, 2.9621599f}, {43.907124f, 33.5264f}, {4.9173417f, 29.653275f}, {21.055382f, 33.582706f},
      {47.894478f, 20.589394f}, {26.658264f, 9.877544f}, {34.593857f, 14.481482f}, {15.775782f, 7.106007f},
      {34.325047f, 39.16572f}, {41.73128f, 20.626944f}, {0.91441405f, 1.7085655f}, {37.507214f, 31.2015f},
      {49.443054f, 33.031784f}, {37.408283f, 14.924765f}, {14.0222f, 22.306725f}, {39.463966f, 11.106227f},
      {5.1613007f, 3.6682088f}, {22.394676f, 23.461926f}, {45.429775f, 4.808613f}, {14.680708f, 45.168507f},
      {14.388767f, 5.9745235f}, {6.5014286f, 26.239971f}, {0.96834797f, 4.1811504f}, {33.941776f, 45.843067f},
      {10.581406f, 45.52242f}, {13.277332f, 14.946506f}, {24.578657f, 29.219458f}, {2.6681273f, 28.2956f},
      {28.70588f, 30.696917f}, {7.3364286f, 47.826782f}, {29.465277f, 13.048948f}, {34.98792f, 11.550771f},
      {5.1167216f, 26.672426f}, {20.702799f, 47.496906f}, {34.720005f, 24.65298f}, {20.708963f, 27.030027f},
      {2.497673f, 38.274254f}, {26.79482f, 2.2672863f}, {33.18973f, 6.998306f}, {25.744455f, 39.62018f},
      {47.229736f, 1.490068f}, {29.327753f, 44.156273f}, {45.170097f, 27.03941f}, {6.873735f, 22.39901f},
      {6.963817f, 44.606792f}, {40.369564f, 18.879217f}, {19.88384f, 26.921234f}, {8.26771f, 32.614944f},
      {46.37543f, 18.063051f}, {17.388292f, 28.550428f}, {37.540607f, 31.891823f}, {36.2999f, 6.315744f},
      {44.165306f, 34.510227f}, {31.183609f, 32.38747f}, {37.54712f, 17.696955f}, {17.444918f, 38.16165f},
      {13.496394f, 17.826586f}, {44.79431f, 37.63942f}, {21.40456f, 44.06709f}, {48.242004f, 0.58345973f},
      {33.172073f, 24.905453f}, {31.084785f, 3.6896005f}, {5.7372985f, 39.347572f}, {47.47446f, 3.2033663f},
      {22.495607f, 17.765518f}, {28.91948f, 47.091846f}, {20.406841f, 18.990166f}, {11.851349f, 38.146004f},
      {45.168976f, 38.57975f}, {28.683975f, 15.068025f}, {0.14351624f, 38.63696f}, {30.857246f, 7.6464915f},
};

TEST(SelfCrossingRings, AScribbledOutlineIsSewnOnce) {
  // The design's fill: parallel rows 0.3 mm apart at 45 degrees over a
  // tatami underlay, even-odd. Its outline once sewed 325 m of thread in
  // 120,374 stitches, 43 layers in the median cell: every row, link and
  // way along the outline followed the scribble back and forth.
  objects::style::Parallel rows;
  rows.spacing_mm = 0.3f;
  rows.angle_deg = 45.0f;
  const objects::FillRule rule = objects::FillRule::EvenOdd;
  const objects::DesignObject scribble = fill_object({kScribble}, rows, rule, true);
  const Rings region = resolved_region({kScribble}, rule);
  for (const auto& ring : region) ASSERT_FALSE(geom::ring_meets_itself(ring));
  const objects::DesignObject resolved = fill_object(region, rows, rule, true);
  ASSERT_GT(resolved.stitches.size(), 2000u);
  EXPECT_LT(scribble.stitches.size(), 2 * resolved.stitches.size());
  const CellThread got = thread_per_cell(scribble.stitches), want = thread_per_cell(resolved.stitches);
  EXPECT_LE(got.median, 1.2 * want.median);
  EXPECT_LE(got.p99, 1.2 * want.p99);
  // One layer of rows 0.3 mm apart is 3.3 mm of thread in a 1 mm cell.
  EXPECT_LT(got.median, 4.5);
  // Every point well inside meets the rows of one layer: four of them on
  // a probe of 1.2 mm, give or take the one the probe ends on and a link.
  const auto index = stitches::edges::EdgeIndex::from_rings({kScribble}, rule);
  const RowProbe probe(scribble.runs, rows.angle_deg);
  int probed = 0;
  for (float y = 0.25f; y < 50.0f; y += 0.5f)
    for (float x = 0.25f; x < 50.0f; x += 0.5f) {
      if (!index.contains({x, y}) || !index.is_clear({x, y}, 0.7f)) continue;
      ++probed;
      const int n = probe.rows_across({x, y});
      EXPECT_TRUE(n >= 3 && n <= 7) << n << " rows at " << x << ", " << y;
    }
  EXPECT_GT(probed, 200);
}

TEST(SelfCrossingRings, EachPointIsSewnOnceUnderItsRule) {
  // A five-pointed star drawn in one stroke: its middle is wound twice,
  // inside under the non-zero rule, a hole under the even-odd one.
  std::vector<Vec2> star;
  for (int i = 0; i < 5; ++i) {
    const float a = 1.5707963f + 2.5132741f * static_cast<float>(i);
    star.push_back({20.0f + 18.0f * std::cos(a), 20.0f + 18.0f * std::sin(a)});
  }
  // A figure of eight 36 mm across, its lobes running opposite ways.
  std::vector<Vec2> eight;
  for (int i = 0; i < 48; ++i) {
    const float t = 6.2831853f * static_cast<float>(i) / 48.0f;
    const float d = 1.0f + std::sin(t) * std::sin(t);
    eight.push_back({20.0f + 18.0f * std::cos(t) / d, 20.0f + 18.0f * std::sin(t) * std::cos(t) / d});
  }
  // A square drawn round three times in one ring, wound thrice.
  std::vector<Vec2> thrice;
  for (int k = 0; k < 3; ++k) thrice.insert(thrice.end(), {{5, 5}, {35, 5}, {35, 35}, {5, 35}});
  // A scribble of 40 corners across 40 x 40 mm.
  std::vector<Vec2> scribble;
  std::uint32_t seed = 40;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return 40.0f * static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (int i = 0; i < 40; ++i) scribble.push_back({next(), next()});
  using objects::FillRule;
  const objects::FillAlgorithm spiral = objects::style::Spiral{};
  const objects::FillAlgorithm satin = objects::style::Satin{};
  const objects::FillAlgorithm parallel = objects::style::Parallel{};
  const objects::FillAlgorithm circular = objects::style::Circular{};
  const objects::FillAlgorithm meander = objects::style::Meander{};
  struct Case {
    const char* name;
    const std::vector<Vec2>& ring;
    FillRule rule;
    const objects::FillAlgorithm& algorithm;
    Vec2 probe;
    bool probe_sewn;  // whether stitches come within 2 mm of the probe
  };
  const Vec2 middle{20, 20}, lobe{31, 20};
  const std::vector<Case> cases = {
      {"star, non-zero, parallel", star, FillRule::NonZero, parallel, middle, true},
      {"star, even-odd, circular", star, FillRule::EvenOdd, circular, middle, false},
      {"eight, non-zero, parallel", eight, FillRule::NonZero, parallel, lobe, true},
      {"eight, even-odd, meander", eight, FillRule::EvenOdd, meander, lobe, true},
      {"square thrice, non-zero, parallel", thrice, FillRule::NonZero, parallel, middle, true},
      {"square thrice, even-odd, circular", thrice, FillRule::EvenOdd, circular, middle, true},
      {"scribble, non-zero, parallel", scribble, FillRule::NonZero, parallel, middle, true},
      {"scribble, even-odd, spiral", scribble, FillRule::EvenOdd, spiral, middle, true},
      {"scribble, even-odd, satin", scribble, FillRule::EvenOdd, satin, middle, true},
  };
  for (const Case& c : cases) {
    const objects::DesignObject crossing = fill_object({c.ring}, c.algorithm, c.rule, true, true);
    const objects::DesignObject resolved =
        fill_object(resolved_region({c.ring}, c.rule), c.algorithm, c.rule, true, true);
    ASSERT_GT(resolved.stitches.size(), 100u) << c.name;
    const CellThread got = thread_per_cell(crossing.stitches), want = thread_per_cell(resolved.stitches);
    EXPECT_LE(got.median, 1.2 * want.median) << c.name;
    EXPECT_LE(got.p99, 1.2 * want.p99) << c.name;
    const bool sewn = std::any_of(crossing.stitches.begin(), crossing.stitches.end(), [&](const stitches::Stitch& s) {
      return !s.jump && std::hypot(s.x - c.probe.x, s.y - c.probe.y) < 2.0f;
    });
    EXPECT_EQ(sewn, c.probe_sewn) << c.name;
  }
}

}  // namespace
