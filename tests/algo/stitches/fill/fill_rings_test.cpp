// The pieces of an outline that enclose nothing: which rings a fill keeps,
// that the rest is sewn whatever the order of the pieces, and that rows too
// short to sew are never strung together into a line across the shape.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "algo/stitches/driver.h"
#include "algo/stitches/fill/guided.h"
#include "algo/stitches/fill/parallel.h"
#include "algo/stitches/fill/rings.h"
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
  };
  for (const Case& c : cases) {
    const Rings kept = stitches::fill::sewable_rings({c.ring}, c.rule);
    EXPECT_EQ(kept.size(), c.kept ? 1u : 0u) << c.name;
    if (c.kept && !kept.empty()) {
      EXPECT_EQ(kept.front(), c.ring) << c.name;  // unchanged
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

}  // namespace
