// A fill's underlay moves between its runs by travel inside the shape
// wherever one connected piece holds both ends, and jumps only between
// separate pieces: on connected shapes (letters with counters, a hole that
// touches the outline, a comb, a star, a ring of many bowed segments round a
// hole) the underlay has no jump after the object's first stitch, and on
// shapes of several pieces no more jumps than it moves between pieces. No
// underlay stitch, link or travel lies more than 0.3 mm outside the shape.

#include <gtest/gtest.h>

#include <cmath>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"
#include "algo/stitches/edge_index.h"
#include "model/objects/object.h"
#include "support/fill_shapes.h"
#include "support/shape_measure.h"

namespace underlay_connected_test {

using namespace fill_test;
using objects::FillRule;
using objects::Subpath;
using stitches::RunKind;
using Rings = std::vector<std::vector<Vec2>>;

objects::CubicSegment straight(Vec2 a, Vec2 b) { return {a, a + (b - a) * (1.0f / 3.0f), a + (b - a) * (2.0f / 3.0f), b}; }

Subpath closed_path(const std::vector<Vec2>& ring) {
  Subpath sp;
  for (std::size_t i = 0; i < ring.size(); ++i) sp.segments.push_back(straight(ring[i], ring[(i + 1) % ring.size()]));
  sp.closed = true;
  return sp;
}

// A circle of n segments each bowed outwards by `bow`, sharp nodes between.
Subpath bowed_circle(Vec2 c, float r, int n, float bow) {
  Subpath sp;
  const float step = 6.2831853f / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    const float a0 = step * static_cast<float>(i), a1 = step * static_cast<float>(i + 1);
    const Vec2 p0{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
    const Vec2 p3 = i + 1 == n ? Vec2{c.x + r, c.y} : Vec2{c.x + r * std::cos(a1), c.y + r * std::sin(a1)};
    const float am = 0.5f * (a0 + a1);
    const Vec2 out = Vec2{std::cos(am), std::sin(am)} * (bow * 4.0f / 3.0f);
    sp.segments.push_back({p0, p0 + (p3 - p0) * (1.0f / 3.0f) + out, p0 + (p3 - p0) * (2.0f / 3.0f) + out, p3});
  }
  sp.closed = true;
  sp.node_modes.assign(sp.node_count(), objects::NodeMode::Sharp);
  return sp;
}

objects::DesignObject underlaid_fill(std::vector<Subpath> paths, FillRule rule) {
  objects::DesignObject o;
  o.id = 1;
  o.subpaths = std::move(paths);
  objects::StitchStyle::Fill f;
  objects::FillAlgorithm::Parallel p;
  p.spacing_mm = 0.4f;
  p.angle_deg = 30.0f;
  f.algorithm = p;
  f.fill_rule = rule;
  f.underlay.contour = true;
  f.underlay.tatami = true;
  f.underlay.inset_mm = 1.0f;
  f.underlay.tatami_spacing_mm = 1.5f;
  f.underlay.tatami_angle_deg = 90.0f;
  o.stitch_style = f;
  return o;
}

struct Shape {
  const char* what;
  std::vector<Subpath> paths;
  // The pieces lie either side of x = split (one piece: none).
  float split = 1e30f;
  FillRule rule = FillRule::EvenOdd;
};

TEST(UnderlayPieces, JumpsOnlyBetweenSeparatePiecesAndStaysInside) {
  const std::vector<Shape> shapes = {
      // A B: a 20 x 30 block with two 8 x 8 counters.
      {"letter B", {closed_path(rect_ring(0, 0, 20, 30)), closed_path(rect_ring(5, 4, 13, 12)),
                    closed_path(rect_ring(5, 17, 13, 25))}},
      // An 8: two rings touching along a 4 mm waist, each with its counter.
      {"figure eight", {closed_path(circle({10, 9}, 9, 48, false)), closed_path(circle({10, 25}, 8, 48, false)),
                        closed_path(circle({10, 9}, 4, 24, true)), closed_path(circle({10, 25}, 3.5f, 24, true))},
       1e30f, FillRule::NonZero},
      {"hole touching the outline", {closed_path(rect_ring(0, 0, 20, 20)),
                                     closed_path({{0, 8}, {8, 8}, {8, 12}, {0, 12}})}},
      {"letter E", {closed_path(letter_e_ring())}},
      {"comb", {closed_path(comb_ring())}},
      {"star", {closed_path(star_ring({15, 15}, 14, 6))}},
      {"bowed ring with a hole", {bowed_circle({40, 40}, 35, 500, 0.3f), closed_path(circle({40, 40}, 12, 48, true))}},
      {"two squares with holes, 1.95 mm apart",
       {closed_path(rect_ring(0, 0, 20, 20)), closed_path(rect_ring(21.95f, 0, 41.95f, 20)),
        closed_path(rect_ring(6, 6, 14, 14)), closed_path(rect_ring(27.95f, 6, 35.95f, 14))},
       21.0f},
  };
  stitches::ArcTableCache cache;
  for (const Shape& s : shapes) {
    {
      objects::DesignObject o = underlaid_fill(s.paths, s.rule);
      stitches::generate_object_stitches(o, cache, {});
      const auto shape = stitches::edges::EdgeIndex::from_rings(stitches::flatten_subpaths(o.subpaths), s.rule);
      std::size_t underlay_stitches = 0, before_fill = 0;
      for (const stitches::Run& r : o.runs) {
        if (r.kind == RunKind::Fill) break;
        before_fill += r.points.size();
        underlay_stitches += r.kind == RunKind::ContourUnderlay || r.kind == RunKind::TatamiUnderlay ? r.points.size() : 0;
      }
      ASSERT_GT(underlay_stitches, 0u) << s.what;
      std::size_t jumps = 0, inside_piece = 0;
      float worst = 0.0f;
      for (std::size_t i = 1; i <= before_fill && i < o.stitches.size(); ++i) {
        if (o.stitches[i].jump) {
          ++jumps;
          inside_piece += (o.stitches[i - 1].x < s.split) == (o.stitches[i].x < s.split) ? 1 : 0;
          continue;
        }
        worst = std::fmax(worst, shape_test::outside_by(shape, pos(o.stitches[i - 1]), pos(o.stitches[i])));
      }
      EXPECT_EQ(inside_piece, 0u) << s.what;
      // Two pieces: the contour underlay moves across once, the tatami
      // underlay once, and once more to where the rows begin.
      EXPECT_LE(jumps, s.split < 1e30f ? 3u : 0u) << s.what;
      EXPECT_LE(worst, 0.3f) << s.what;
    }
  }
}

}  // namespace underlay_connected_test
