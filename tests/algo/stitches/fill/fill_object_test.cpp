// Fill objects through the stitch driver: underlay before the rows, guide
// lookups by id, and identical output across runs and threads.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "support/fill_helpers.h"
#include "support/fill_shapes.h"
#include "model/objects/object.h"
#include "algo/stitches/driver.h"


namespace {

using namespace fill_test;
using objects::DesignObject;
using objects::FillAlgorithm;
using objects::StitchStyle;
using stitches::RunKind;

// Builds a closed w by h rectangle with one corner at (x0, y0), filled with parallel rows 0.4 mm
// apart at 30 degrees. The two flags switch the underlays independently. Tests that need another
// algorithm, guides or a gradient change the stored style afterwards through get_if.
DesignObject fill_object(std::uint32_t id, float x0, float y0, float w, float h, bool contour, bool tatami) {
  DesignObject o;
  o.id = id;
  o.subpaths.push_back(closed_path(rect_ring(x0, y0, x0 + w, y0 + h)));
  StitchStyle::Fill f;
  FillAlgorithm::Parallel p;
  p.spacing_mm = 0.4f;
  p.angle_deg = 30.0f;
  f.algorithm = p;
  f.underlay.contour = contour;
  f.underlay.tatami = tatami;
  o.stitch_style = f;
  return o;
}

// Lists the order in which run kinds are sewn, with neighbours of the same kind merged. Travel is
// skipped before the comparison, so it does not separate them: contour, travel, contour, fill
// gives contour, fill. A kind that comes back after another one is listed again, so underlay sewn
// after the rows would show up.
std::vector<RunKind> kinds_without_travel(const DesignObject& o) {
  std::vector<RunKind> k;
  for (const auto& r : o.runs) {
    if (r.kind != RunKind::Travel && (k.empty() || k.back() != r.kind)) k.push_back(r.kind);
  }
  return k;
}

TEST(FillObject, ContourThenTatamiThenRows) {
  DesignObject o = fill_object(1, 0, 0, 20, 15, true, true);
  stitches::ArcTableCache cache;
  stitches::generate_object_stitches(o, cache, {});
  EXPECT_EQ(kinds_without_travel(o),
            (std::vector<RunKind>{RunKind::ContourUnderlay, RunKind::TatamiUnderlay, RunKind::Fill}));
  EXPECT_FALSE(o.stitches.empty());
  // Colour blocks belong to gradients; a fill in a single colour leaves the list empty.
  EXPECT_TRUE(o.color_blocks.empty());
  // Every needle lies inside the shape (the outline included).
  for (const auto& s : o.stitches) {
    EXPECT_GE(s.x, -1e-3f);
    EXPECT_LE(s.x, 20.001f);
    EXPECT_GE(s.y, -1e-3f);
    EXPECT_LE(s.y, 15.001f);
  }
}

TEST(FillObject, UnderlaySwitches) {
  stitches::ArcTableCache cache;
  DesignObject none = fill_object(1, 0, 0, 20, 15, false, false);
  stitches::generate_object_stitches(none, cache, {});
  EXPECT_EQ(kinds_without_travel(none), (std::vector<RunKind>{RunKind::Fill}));
  DesignObject contour = fill_object(2, 0, 0, 20, 15, true, false);
  stitches::generate_object_stitches(contour, cache, {});
  EXPECT_EQ(kinds_without_travel(contour), (std::vector<RunKind>{RunKind::ContourUnderlay, RunKind::Fill}));
}

// Rows 1 mm apart on a 15 mm high shape make 15 rows, and the guide at x = 10.5 runs from y = -1
// to 16, past both edges, so it crosses each of them and puts one needle per row on the line.
TEST(FillObject, CutGuidesAreFoundByIdAndMissingOnesIgnored) {
  DesignObject o = fill_object(1, 0, 0, 20, 15, false, false);
  auto& f = *o.stitch_style.get_if<StitchStyle::Fill>();
  f.algorithm = [] {
    FillAlgorithm::Parallel p;
    p.spacing_mm = 1.0f;
    p.angle_deg = 0.0f;
    p.stagger_repeats = 0;
    return FillAlgorithm{p};
  }();
  // Only 7 has a polyline in the map below; 99 has none and must neither fail nor disturb the cut
  // by 7.
  f.cut_guide_ids = {7, 99};
  stitches::GuidePolylines guides;
  guides[7] = {{10.5f, -1}, {10.5f, 16}};
  stitches::ArcTableCache cache;
  stitches::generate_object_stitches(o, cache, guides);
  std::size_t on_line = 0;
  for (const auto& s : o.stitches) on_line += std::fabs(s.x - 10.5f) < 1e-4f ? 1 : 0;
  EXPECT_EQ(on_line, 15u);
  // The control takes over the same fill style and keeps only the unknown id. Its count of 0 shows
  // that the rows have no needles at x = 10.5 of their own, so the 15 above come from the guide.
  DesignObject plain = fill_object(1, 0, 0, 20, 15, false, false);
  *plain.stitch_style.get_if<StitchStyle::Fill>() = f;
  plain.stitch_style.get_if<StitchStyle::Fill>()->cut_guide_ids = {99};
  stitches::generate_object_stitches(plain, cache, guides);
  on_line = 0;
  for (const auto& s : plain.stitches) on_line += std::fabs(s.x - 10.5f) < 1e-4f ? 1 : 0;
  EXPECT_EQ(on_line, 0u);
}

TEST(FillObject, GradientPutsTheUnderlayInTheFirstColor) {
  DesignObject o = fill_object(1, 0, 0, 20, 15, true, false);
  auto& f = *o.stitch_style.get_if<StitchStyle::Fill>();
  f.gradient = objects::FillGradient{};
  f.gradient->stops = {{0.0f, {255, 0, 0}, std::nullopt}, {1.0f, {0, 0, 255}, std::nullopt}};
  stitches::ArcTableCache cache;
  stitches::generate_object_stitches(o, cache, {});
  ASSERT_FALSE(o.runs.empty());
  EXPECT_EQ(o.runs.front().kind, RunKind::ContourUnderlay);
  EXPECT_EQ(o.runs.front().color_slot, std::optional<std::uint64_t>(0));
  ASSERT_FALSE(o.color_blocks.empty());
  EXPECT_EQ(o.color_blocks.front().color, (objects::Rgb{255, 0, 0}));
  // One stop is no gradient.
  f.gradient->stops.resize(1);
  // f still refers to the style inside o, so the resize is seen here. Generating again on the same
  // object must also replace the earlier result: the colour slots and blocks of the two-stop run
  // may not linger.
  stitches::generate_object_stitches(o, cache, {});
  EXPECT_FALSE(o.runs.front().color_slot.has_value());
  EXPECT_TRUE(o.color_blocks.empty());
}

// The objects differ in position, width, seed, start point and contour underlay, and each has a
// second 3 x 3 ring inside its rectangle, so that the comparison covers varied input.
TEST(FillObject, SerialAndParallelGenerationGiveTheSameBits) {
  std::vector<DesignObject> objs;
  for (std::uint32_t i = 0; i < 8; ++i) {
    DesignObject o = fill_object(i + 1, static_cast<float>(i), 0, 12.0f + static_cast<float>(i), 9, i % 2 == 0, true);
    o.subpaths.push_back(closed_path(rect_ring(static_cast<float>(i) + 3, 3, static_cast<float>(i) + 6, 6)));
    o.random_seed = 1000 + i;
    o.start_point = Vec2{static_cast<float>(i), 9};
    objs.push_back(std::move(o));
  }
  std::vector<DesignObject> serial = objs;
  for (auto& o : serial) {
    // A cache for each object, here as in the threads, so no result can depend on what an earlier
    // object left in it.
    stitches::ArcTableCache cache;
    stitches::generate_object_stitches(o, cache, {});
  }
  std::vector<DesignObject> threaded = objs;
  std::vector<std::thread> pool;
  for (auto& o : threaded) {
    // The captured reference names the vector element itself, not the loop variable, so it stays
    // valid after the iteration. This holds only while the vector is not resized, and the results
    // may be read only after the joins below.
    pool.emplace_back([&o] {
      stitches::ArcTableCache cache;
      stitches::generate_object_stitches(o, cache, {});
    });
  }
  for (auto& t : pool) t.join();
  for (std::size_t i = 0; i < objs.size(); ++i) {
    EXPECT_FALSE(serial[i].stitches.empty());
    EXPECT_TRUE(same_bits(serial[i].stitches, threaded[i].stitches)) << i;
    EXPECT_EQ(serial[i].runs, threaded[i].runs) << i;
  }
}

// A red-to-blue gradient along x with hard bands: red blocks first, and each
// colour's needles on its own side of the middle. Bands share their meeting
// needle and fold in fragments under 1.5 mm, so a needle may lie up to one
// stitch (3 mm) and one fragment past the middle.
TEST(FillObject, GradientBandsComeInStopOrder) {
  DesignObject o = fill_object(1, 0, 0, 20, 10, false, false);
  auto& f = *o.stitch_style.get_if<StitchStyle::Fill>();
  objects::FillGradient g;
  g.stops = {{0.0f, {255, 0, 0}, std::nullopt}, {1.0f, {0, 0, 255}, std::nullopt}};
  g.blend = 0.0f;
  f.gradient = g;
  stitches::ArcTableCache cache;
  stitches::generate_object_stitches(o, cache, {});
  // With at least two blocks, front and back are different blocks, and checking both colours says
  // something about their order.
  ASSERT_GE(o.color_blocks.size(), 2u);
  EXPECT_EQ(o.color_blocks.front().color, (objects::Rgb{255, 0, 0}));
  EXPECT_EQ(o.color_blocks.back().color, (objects::Rgb{0, 0, 255}));
  for (const auto& block : o.color_blocks) {
    // Any block that is not pure red is held to the blue limit. The middle is x = 10, so red
    // needles may reach 14.5 and blue ones may begin at 5.5.
    const bool red = block.color == objects::Rgb{255, 0, 0};
    // A block is a half-open range of indices into the object's stitches: first_stitch 40 with
    // stitch_count 10 covers 40 to 49.
    for (std::uint64_t i = block.first_stitch; i < block.first_stitch + block.stitch_count; ++i) {
      const auto& s = o.stitches[i];
      // Jumps and travel may cross the other colour's side on their way, so only sewn needles are
      // held to the limits.
      if (s.jump || s.travel) continue;
      if (red)
        EXPECT_LE(s.x, 10.0f + 4.5f) << i;
      else
        EXPECT_GE(s.x, 10.0f - 4.5f) << i;
    }
  }
}

}  // namespace

namespace {

TEST(FillObject, RowsFollowTheUnderlayWithoutAJump) {
  // The underlay and the rows are pieces of one fill: the rows begin where
  // the underlay ends or travel there inside the shape, also where the rows
  // begin in a star's tip. Only the object's first stitch is reached by a
  // jump.
  const std::vector<Vec2> star = star_ring({32, 32}, 30, 12);
  struct Case {
    const char* what;
    std::vector<std::vector<Vec2>> rings;
    bool contour, tatami;
  };
  const Case cases[] = {
      {"star, tatami", {star}, false, true},
      {"star, contour and tatami", {star}, true, true},
      {"letter E, tatami", {letter_e_ring()}, false, true},
      {"letter E, contour", {letter_e_ring()}, true, false},
      {"donut, tatami", {circle({15, 15}, 12, 192, false), circle({15, 15}, 5, 96, true)}, false, true},
  };
  for (const Case& c : cases) {
    // The 1 x 1 rectangle only serves to get the fill style; its path is cleared and replaced by
    // the rings of the case.
    DesignObject o = fill_object(1, 0, 0, 1, 1, c.contour, c.tatami);
    o.subpaths.clear();
    for (const auto& ring : c.rings) o.subpaths.push_back(closed_path(ring));
    stitches::ArcTableCache cache;
    stitches::generate_object_stitches(o, cache, {});
    ASSERT_FALSE(o.stitches.empty()) << c.what;
    // Starts at 1 because stitch 0 has no needle before it and may be a jump.
    for (std::size_t i = 1; i < o.stitches.size(); ++i) {
      EXPECT_FALSE(o.stitches[i].jump) << c.what << ": stitch " << i << " jumps "
                                       << dist(pos(o.stitches[i - 1]), pos(o.stitches[i])) << " mm";
    }
    // Ruling out jumps is not enough, since a link could cut straight across a notch or the
    // donut's hole. Under the even-odd rule the inner circle is outside the shape, so needles in
    // the hole count as well.
    EXPECT_EQ(points_outside(c.rings, objects::FillRule::EvenOdd, o.stitches, 0.05f), 0u) << c.what;
  }
}

}  // namespace
