// The nests of closed rows a guided fill sews from the innermost ring out:
// the level lines round a point farthest from a guide that closes round it
// from both sides come as pieces of rows on either side of the guide, and
// where the guide runs back (round a loop's bottom) as pieces meeting end
// to end. Each way the rings come, they make one nest. Pieces of rows
// across a sliver of the shape, shorter than the gap a ring closes across,
// make none.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "algo/stitches/fill/guided_parts.h"

namespace guided_rings {

using stitches::fill::guided::GuidedRow;
using stitches::fill::guided::Rings;
using objects::Vec2;
using namespace stitches::fill::guided::detail;
using ::geom::distance;

constexpr float kSpacing = 0.4f;
constexpr Vec2 kCentre{50.0f, 30.0f};

GuidedRow piece(std::int32_t k, std::vector<Vec2> points) {
  GuidedRow r;
  r.row = k;
  r.positions.assign(points.size(), 0.0f);
  r.points = std::move(points);
  return r;
}

// The square level line `level` spacings out from the innermost, its top
// half from left to right and its bottom half from right to left.
std::vector<Vec2> top_half(int level) {
  const float h = kSpacing * static_cast<float>(level + 1);
  return {{kCentre.x - h, kCentre.y}, {kCentre.x - h, kCentre.y + h}, {kCentre.x + h, kCentre.y + h},
          {kCentre.x + h, kCentre.y}};
}
std::vector<Vec2> bottom_half(int level) {
  const float h = kSpacing * static_cast<float>(level + 1);
  return {{kCentre.x + h, kCentre.y}, {kCentre.x + h, kCentre.y - h}, {kCentre.x - h, kCentre.y - h},
          {kCentre.x - h, kCentre.y}};
}
std::vector<Vec2> whole(int level) {
  std::vector<Vec2> p = top_half(level);
  const std::vector<Vec2> b = bottom_half(level);
  p.insert(p.end(), b.begin() + 1, b.end());
  return p;
}
std::vector<Vec2> reversed(std::vector<Vec2> p) { return {p.rbegin(), p.rend()}; }

// Rows sorted by number, as the fill gives them.
std::vector<GuidedRow> sorted(std::vector<GuidedRow> rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const GuidedRow& a, const GuidedRow& b) { return a.row < b.row; });
  return rows;
}

TEST(GuidedRings, LevelLinesRoundAFarthestPointMakeOneNestHoweverTheirPiecesCome) {
  constexpr int kRings = 4;  // levels 21 (innermost) to 18
  struct Case {
    std::string what;
    // The pieces of ring i (level 21 - i), and for each piece whether the
    // ring runs through it from its end.
    std::vector<GuidedRow> (*ring)(int i);
    bool some_backwards;
  };
  const std::vector<Case> cases = {
      {"each ring one piece of a row on the guide's left",
       [](int i) { return std::vector<GuidedRow>{piece(21 - i, whole(i))}; }, false},
      {"rings sewn through the ridge, numbered by either side's row",
       [](int i) { return std::vector<GuidedRow>{piece(i == 0 ? 21 : -(21 - i), whole(i))}; }, false},
      {"each ring two pieces, of rows k and -k, meeting end to start",
       [](int i) { return std::vector<GuidedRow>{piece(21 - i, top_half(i)), piece(-(21 - i), bottom_half(i))}; },
       false},
      {"each ring two pieces of one row meeting end to end",
       [](int i) {
         return std::vector<GuidedRow>{piece(-(21 - i), top_half(i)), piece(-(21 - i), reversed(bottom_half(i)))};
       },
       true},
  };
  const Rings region{{{0, 0}, {100, 0}, {100, 60}, {0, 60}}};
  for (const Case& c : cases) {
    std::vector<GuidedRow> rows;
    for (int i = 0; i < kRings; ++i)
      for (GuidedRow& r : c.ring(i)) rows.push_back(std::move(r));
    rows = sorted(std::move(rows));
    std::vector<char> backwards;
    const std::vector<Nest> nests = ring_nests(rows, region, kSpacing, &backwards);
    ASSERT_EQ(nests.size(), 1u) << c.what;
    EXPECT_EQ(nests[0].size(), static_cast<std::size_t>(kRings)) << c.what;
    // Every piece is in the nest, and a ring through pieces that meet end
    // to end runs backwards through one of them.
    std::size_t in_nest = 0, backwards_count = 0;
    for (const auto& ring : nests[0])
      for (std::size_t p : ring) {
        ++in_nest;
        backwards_count += p < backwards.size() && backwards[p] ? 1 : 0;
      }
    EXPECT_EQ(in_nest, rows.size()) << c.what;
    EXPECT_EQ(backwards_count, c.some_backwards ? static_cast<std::size_t>(kRings) : 0u) << c.what;
  }
}

// Level `level` of a nest of wedges by kCentre, pointing along +x, each
// level's sides and back a spacing outside the last's: a wedge of half
// angle 10 degrees moves its tip out by 5.8 spacings from level to level.
std::vector<Vec2> wedge(int level, float half_angle) {
  const float k = static_cast<float>(level + 1) * kSpacing;
  const Vec2 tip{kCentre.x + 5.0f + k / std::sin(half_angle), kCentre.y};
  const float back = kCentre.x - 1.0f - k;
  const float h = (tip.x - back) * std::tan(half_angle);
  return {tip, {back, kCentre.y + h}, {back, kCentre.y - h}, tip};
}

// Started ring by ring towards the next nest, each ring where the ring
// inside ended unless its point nearest the next nest lies within a step
// of there, the rings of a sharp wedge drifted from tip to side: each tip
// lies farther out than a step, so every ring started beside the last, and
// the outermost ended 16 mm back along its side, the needle travelling
// back across the nest's own rings to the next nest ahead of its tip.
// Started from the outermost in, the last ends at its tip, and each ring
// starts at the tip of its own, one ridge step from the next. A nest of
// squares, whose corners lie within a step of each other, is started ring
// by ring as before.
TEST(GuidedRings, ANestIsLeftOnTheSideFacingTheNextNest) {
  constexpr int kRings = 8;
  constexpr float kReach = 2.5f * kSpacing;
  struct Case {
    std::string what;
    std::vector<Vec2> (*ring)(int i);
    Vec2 next_centre;
    bool planned_outward;
  };
  const std::vector<Case> cases = {
      {"a nest of sharp wedges, the next nest ahead of their tips", [](int i) { return wedge(i, 0.1745f); },
       {kCentre.x + 40.0f, kCentre.y}, true},
      {"a nest of squares, the next nest off a corner", [](int i) { return whole(i); },
       {kCentre.x + 30.0f, kCentre.y + 25.0f}, false},
  };
  for (const Case& c : cases) {
    std::vector<GuidedRow> rows;
    Nest nest;
    std::vector<std::size_t> order;
    for (int i = 0; i < kRings; ++i) {
      rows.push_back(piece(20 - i, c.ring(i)));
      nest.push_back({rows.size() - 1});
      order.push_back(order.size());
    }
    const RingPoint nearest = nearest_on_ring(rows, nest.back(), c.next_centre);
    const std::vector<RingPoint> starts = nest_starts_facing(rows, nest, order, c.next_centre, kReach);
    ASSERT_EQ(!starts.empty(), c.planned_outward) << c.what;
    if (starts.empty()) continue;
    ASSERT_EQ(starts.size(), order.size()) << c.what;
    EXPECT_LT(distance(starts.back().at.point, nearest.at.point), 0.01f) << c.what;
    for (std::size_t r = 1; r < starts.size(); ++r)
      EXPECT_LT(distance(starts[r].at.point, starts[r - 1].at.point), 6.0f * kSpacing) << c.what << ", ring " << r;
  }
}

// The sharp wedge of level `level` as a ring sewn through the ridge: from
// just past the tip of the level inside it out along the ridge to its own
// tip, round, and back along the ridge.
std::vector<Vec2> spurred_wedge(int level) {
  std::vector<Vec2> w = wedge(level, 0.1745f);
  const Vec2 from{level == 0 ? w.front().x - 0.5f : wedge(level - 1, 0.1745f).front().x + 0.1f * kSpacing, kCentre.y};
  w.insert(w.begin(), from);
  w.push_back(from);
  return w;
}

// Where the rings of a nest are all started by one point (the way on
// ahead of a sharp wedge's tip) their tips along the ridge lie 2.3 mm
// apart, farther than the longest link: each ring was linked to the next by
// travel from its tip, and each link left the tip on top of the fill. Each
// ring but the outermost now starts a step out from the start of the ring
// inside, within a ring step and nearer its own tip; the outermost keeps its
// start at its tip, by which the needle leaves the nest (no step from the
// ring inside comes within a step of it). Where the plan's starts lie
// within a step or a link of each other, or where starting rings off the
// plan would link as many rings by travel as the plan does (the innermost
// ring of three started at the far corner), the plan stands; so too where
// the rings run out along the ridge and back, and a ring started a step
// out, on its spur, would be left by travel over the spur's far end.
TEST(GuidedRings, RingsWhoseStartsLieFarApartStartAStepOutFromTheRingInside) {
  constexpr float kStep = 2.5f * kSpacing;
  struct Case {
    std::string what;
    std::vector<Vec2> (*ring)(int i);
    int rings;
    Vec2 toward;        // every ring starts at its point nearest this
    Vec2 first_toward;  // but the innermost, nearest this
    float link;
    bool stepped;
  };
  const Vec2 ahead{kCentre.x + 40.0f, kCentre.y};
  const Vec2 corner{kCentre.x + 30.0f, kCentre.y + 30.0f};
  const Vec2 far_corner{kCentre.x - 30.0f, kCentre.y - 30.0f};
  auto sharp = [](int i) { return wedge(i, 0.1745f); };
  const std::vector<Case> cases = {
      {"sharp wedges started at their tips", sharp, 8, ahead, ahead, 0.5f, true},
      {"the same, the longest link reaching from tip to tip", sharp, 8, ahead, ahead, 3.0f, false},
      {"squares started at their corners", whole, 8, corner, corner, 0.5f, false},
      {"three squares, the innermost started at the far corner", whole, 3, corner, far_corner, 0.5f, false},
      {"sharp wedges sewn through the ridge", spurred_wedge, 8, ahead, ahead, 0.5f, false},
  };
  for (const Case& c : cases) {
    std::vector<GuidedRow> rows;
    Nest nest;
    std::vector<std::size_t> order;
    std::vector<RingPoint> plan;
    for (int i = 0; i < c.rings; ++i) {
      rows.push_back(piece(20 - i, c.ring(i)));
      nest.push_back({rows.size() - 1});
      order.push_back(order.size());
      plan.push_back(nearest_on_ring(rows, nest.back(), i == 0 ? c.first_toward : c.toward));
    }
    const auto stairs =
        steps_across_rings(rows, nest, order, plan, kSpacing, kStep, c.link, [](Vec2, Vec2) { return true; });
    ASSERT_EQ(stairs.size(), order.size()) << c.what;
    EXPECT_FALSE(stairs.front()) << c.what;
    EXPECT_FALSE(stairs.back()) << c.what;
    for (std::size_t r = 1; r + 1 < stairs.size(); ++r) {
      ASSERT_EQ(stairs[r].has_value(), c.stepped) << c.what << ", ring " << r;
      if (!stairs[r]) continue;
      const Vec2 from = stairs[r - 1] ? stairs[r - 1]->at.point : plan[r - 1].at.point;
      EXPECT_LE(distance(stairs[r]->at.point, from), kStep) << c.what << ", ring " << r;
      EXPECT_LT(nearest_on_ring(rows, nest[r], stairs[r]->at.point).at.distance, 1e-4f) << c.what << ", ring " << r;
      // Nearer its own tip than the start of the ring inside.
      EXPECT_LT(distance(stairs[r]->at.point, plan[r].at.point), distance(from, plan[r].at.point))
          << c.what << ", ring " << r;
    }
  }
}

// A spike of the outline narrower than half a spacing, crossed by four
// rows: each row's piece runs from one side to the other, its end as near
// its start as a ring's closing gap. Taken for rings, such pieces made a
// nest of every few rows in every spike of a spiky outline, each reached
// by travel round the spikes between them.
TEST(GuidedRings, PiecesAcrossASliverMakeNoNest) {
  const float half_base = 0.1f, tip = kCentre.y + 10.0f;
  const Rings region{{{kCentre.x - half_base, kCentre.y}, {kCentre.x + half_base, kCentre.y}, {kCentre.x, tip}}};
  std::vector<GuidedRow> rows;
  for (int i = 0; i < 4; ++i) {
    const float y = kCentre.y + 1.0f + kSpacing * static_cast<float>(i);
    const float half = half_base * (tip - y) / (tip - kCentre.y);
    rows.push_back(piece(18 + i, {{kCentre.x - half, y}, {kCentre.x + half, y}}));
  }
  EXPECT_TRUE(ring_nests(rows, region, kSpacing).empty());
}

}  // namespace guided_rings

namespace guided_rings {

// The square ring of half width h spacings round c, from its corner on the
// side `corner` (x and y signs) round and back to it.
std::vector<Vec2> square_from(Vec2 c, float h, Vec2 corner) {
  const float s = h * kSpacing;
  const Vec2 a{c.x + corner.x * s, c.y + corner.y * s};
  const Vec2 b{c.x - corner.x * s, c.y + corner.y * s};
  const Vec2 d{c.x + corner.x * s, c.y - corner.y * s};
  return {a, b, {c.x - corner.x * s, c.y - corner.y * s}, d, a};
}

// Past the guide's own row the level lines of a scribbled guide may turn
// back inwards: rings round a farthest point A grow out to one round both
// A and a second farthest point B, and the rings on the guide's other side
// then shrink round B. Each point's rings make a nest of their own, every
// ring of it round its innermost ring; chained on as one nest, B's rings
// would be sewn after the ring round both, which shuts them in.
TEST(GuidedRings, RingsTurningBackInwardsPastTheGuideAreTheNextPointsNest) {
  const Vec2 a = kCentre, b{kCentre.x + 8.0f * kSpacing, kCentre.y};
  std::vector<GuidedRow> rows;
  for (int i = 0; i < 3; ++i) rows.push_back(piece(-3 + i, square_from(a, 0.5f + static_cast<float>(i), {-1, -1})));
  // Round both, from its corner beside B's rings.
  const Vec2 mid{0.5f * (a.x + b.x), a.y};
  const float half_x = 0.5f * (b.x - a.x) / kSpacing + 3.5f;
  rows.push_back(piece(0, {{mid.x + half_x * kSpacing, mid.y - 3.5f * kSpacing},
                           {mid.x + half_x * kSpacing, mid.y + 3.5f * kSpacing},
                           {mid.x - half_x * kSpacing, mid.y + 3.5f * kSpacing},
                           {mid.x - half_x * kSpacing, mid.y - 3.5f * kSpacing},
                           {mid.x + half_x * kSpacing, mid.y - 3.5f * kSpacing}}));
  for (int i = 0; i < 3; ++i) rows.push_back(piece(1 + i, square_from(b, 2.5f - static_cast<float>(i), {1, -1})));
  const Rings region{{{0, 0}, {100, 0}, {100, 60}, {0, 60}}};
  rows = sorted(std::move(rows));
  const std::vector<Nest> nests = ring_nests(rows, region, kSpacing);
  EXPECT_EQ(nests.size(), 2u);
  struct Box {
    float x0, y0, x1, y1;
    bool holds(const Box& o) const { return x0 <= o.x0 && y0 <= o.y0 && x1 >= o.x1 && y1 >= o.y1; }
  };
  for (const Nest& nest : nests) {
    std::vector<Box> boxes;
    for (const auto& ring : nest) {
      Box bx{1e9f, 1e9f, -1e9f, -1e9f};
      for (std::size_t i : ring)
        for (Vec2 p : rows[i].points) bx = {std::min(bx.x0, p.x), std::min(bx.y0, p.y), std::max(bx.x1, p.x), std::max(bx.y1, p.y)};
      boxes.push_back(bx);
    }
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = 0; j < i; ++j)
        EXPECT_TRUE(boxes[i].holds(boxes[j]) || boxes[j].holds(boxes[i])) << "rings " << j << " and " << i << " of a nest of " << nest.size();
  }
}

// Nests are sewn nearest first, but a nest the outermost ring of another
// goes round (where the level lines round two farthest points merge) is
// sewn just before that one: sewn after it, it would be shut in by that
// ring and reached only across it.
TEST(GuidedRings, ANestRoundAnotherIsSewnAfterIt) {
  const Vec2 a = kCentre, b{kCentre.x + 8.0f * kSpacing, kCentre.y}, c{kCentre.x - 20.0f * kSpacing, kCentre.y};
  const Vec2 mid{0.5f * (a.x + b.x), a.y};
  const float hx = (0.5f * (b.x - a.x) / kSpacing + 4.0f) * kSpacing, hy = 4.0f * kSpacing;
  const std::vector<GuidedRow> rows = {
      piece(-5, square_from(a, 0.5f, {-1, -1})),
      piece(-1, {{mid.x - hx, mid.y - hy}, {mid.x + hx, mid.y - hy}, {mid.x + hx, mid.y + hy}, {mid.x - hx, mid.y + hy},
                 {mid.x - hx, mid.y - hy}}),
      piece(5, square_from(b, 0.5f, {1, -1})),
      piece(2, square_from(b, 2.5f, {1, -1})),
      piece(7, square_from(c, 0.5f, {1, -1})),
      piece(6, square_from(c, 1.5f, {1, -1})),
  };
  const std::vector<Nest> nests = {{{0}, {1}}, {{2}, {3}}, {{4}, {5}}};
  // From beside the first nest's centre: nearest first it would come
  // before the nest its outer ring goes round.
  const std::vector<std::size_t> order = nests_in_order(rows, nests, {a.x - kSpacing, a.y}, {0, 0, 0}, kSpacing);
  EXPECT_EQ(order, (std::vector<std::size_t>{1, 0, 2}));
}

}  // namespace guided_rings

namespace guided_rings {

// Round a crossing of the guide the level line a spacing out turns the
// corners either side of the crossing, a few spacings apart: a ring that
// runs round two opposite corners pinches there, a band round a pocket
// with a narrow gap in it. Its crossings count the pocket outside it, yet
// once it is sewn the needle reaches the pocket only through the gap,
// between the ring's own rows. So a nest in the pocket is sewn before the
// nest the ring is the outermost of; where the gap is wide, the order
// stays nearest first.
TEST(GuidedRings, ANestInAPocketARingPinchesRoundIsSewnBeforeIt) {
  struct Case {
    std::string what;
    float gap;   // across the pocket's way out, spacings
    bool moved;  // the pocket's nest comes first
  };
  const std::vector<Case> cases = {
      {"a ring pinched round the pocket", 2.8f, true},
      {"a ring with a wide way out of the pocket", 5.0f, false},
  };
  for (const Case& c : cases) {
    auto at = [](float x, float y) { return Vec2{kCentre.x + x * kSpacing, kCentre.y + y * kSpacing}; };
    const float g = 0.5f * c.gap;
    // A band 3 spacings wide round the pocket [-3, 3] x [-3, 3] (the
    // pocket's square, and the way out of it up to the band's top edge).
    const std::vector<Vec2> band = {at(g, 6),   at(6, 6),  at(6, -6), at(-6, -6), at(-6, 6), at(-g, 6), at(-g, 3),
                                    at(-3, 3),  at(-3, -3), at(3, -3), at(3, 3),  at(g, 3),  at(g, 6)};
    const std::vector<GuidedRow> rows = {
        piece(-4, square_from(at(4.5f, 0), 0.5f, {1, 1})),  // the band's nest, inside the band
        piece(-1, band),
        piece(3, square_from(at(0, 0), 0.5f, {1, 1})),  // the pocket's nest
        piece(2, square_from(at(0, 0), 1.5f, {1, 1})),
    };
    const std::vector<Nest> nests = {{{0}, {1}}, {{2}, {3}}};
    // From beside the band's nest: nearest first it comes before the
    // pocket's.
    const std::vector<std::size_t> order = nests_in_order(rows, nests, at(5, 0), {0, 0}, kSpacing);
    EXPECT_EQ(order, c.moved ? (std::vector<std::size_t>{1, 0}) : (std::vector<std::size_t>{0, 1})) << c.what;
  }
}

}  // namespace guided_rings
