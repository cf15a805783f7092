// The canvas thread painter: three pieces per stitch with tapered ends,
// texture running one repeat per 0.9 mm from a per-stitch phase, the lighting
// modes, and the layer a depth lands in.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/shell/hdri/hdri.h"
#include "app/shell/lines/lines.h"
#include "app/drawing/preview/thread_painter.h"
#include "model/objects/resources.h"

namespace {

// Scale between millimetres and the painter's units: the tests multiply stitch lengths by it going
// in and divide piece lengths by it coming out.
constexpr float kPx = 3.7795f;
const engine::Color kRed = engine::Color::srgba(0.8f, 0.1f, 0.1f, 1.0f);
// The shade colour is the thread colour with each channel at 0.62, so tips that take it are
// measurably darker than the middle.
const engine::Color kShade = engine::Color::srgba(0.8f * 0.62f, 0.1f * 0.62f, 0.1f * 0.62f, 1.0f);
const hdri::EnvironmentLighting kNoEnv;

// Paints one stitch into a fresh buffer and returns the ribbons of the layer that `depth` maps to.
// Pieces filed under another key would come back as an empty vector, just like a stitch that
// paints nothing, so callers check the size before indexing.
std::vector<lines::RibbonSegment> paint(engine::Vec2 p0, engine::Vec2 p1, const objects::LightingSettings& l,
                                        float depth = 0.5f, float w = 2.0f) {
  lines::Lines2d buf;
  preview::paint_thread_stitches(buf, p0, p1, kShade, kRed, w, depth, l, kNoEnv);
  auto it = buf.ribbons.find(lines::layer_key(depth));
  return it == buf.ribbons.end() ? std::vector<lines::RibbonSegment>{} : it->second;
}

float length(const lines::RibbonSegment& s) { return std::hypot(s.end.x - s.start.x, s.end.y - s.start.y); }

TEST(ThreadPainter, PiecesTaperOverAThirdOr035Millimetres) {
  struct Case {
    float mm;
    float end_mm, middle_mm;
  };
  // Each end takes the smaller of a third of the stitch and 0.35 mm. At 10 mm the ends are capped
  // and the middle is 10 - 2 * 0.35 = 9.3 mm; 1.05 mm is the crossover, where a third is exactly
  // 0.35 mm.
  const Case cases[] = {{0.5f, 0.5f / 3, 0.5f / 3}, {10.0f, 0.35f, 9.3f}, {1.05f, 0.35f, 0.35f}};
  for (const auto& c : cases) {
    const auto p = paint({0, 0}, {c.mm * kPx, 0}, objects::LightingSettings{});
    ASSERT_EQ(p.size(), 3u) << c.mm;
    EXPECT_NEAR(length(p[0]) / kPx, c.end_mm, 1e-4f) << c.mm;
    EXPECT_NEAR(length(p[1]) / kPx, c.middle_mm, 1e-4f) << c.mm;
    EXPECT_NEAR(length(p[2]) / kPx, c.end_mm, 1e-4f) << c.mm;
    // Widths 0.55 w -> w, w -> w, w -> 0.55 w.
    EXPECT_FLOAT_EQ(p[0].start_width, 1.1f);
    EXPECT_FLOAT_EQ(p[0].end_width, 2.0f);
    EXPECT_FLOAT_EQ(p[1].start_width, 2.0f);
    EXPECT_FLOAT_EQ(p[2].end_width, 1.1f);
    // Texture: continuous, one repeat per 0.9 mm, from a phase in [0, 1).
    EXPECT_GE(p[0].start_v, 0.0f);
    EXPECT_LT(p[0].start_v, 1.0f);
    EXPECT_FLOAT_EQ(p[0].end_v, p[1].start_v);
    EXPECT_FLOAT_EQ(p[1].end_v, p[2].start_v);
    // Taking the difference cancels the phase: a 10 mm stitch must advance 10 / 0.9, about 11.11
    // repeats, wherever it starts.
    EXPECT_NEAR(p[2].end_v - p[0].start_v, c.mm / 0.9f, 1e-4f);
    // Records: start -> middle -> middle -> end.
    EXPECT_EQ(p[0].end_colors, p[1].start_colors);
    EXPECT_EQ(p[1].start_colors, p[1].end_colors);
    EXPECT_EQ(p[1].end_colors, p[2].start_colors);
  }
}

TEST(ThreadPainter, DegenerateStitchesPaintNothingAndRepaintsAreBitIdentical) {
  EXPECT_TRUE(paint({0, 0}, {0.00005f, 0}, objects::LightingSettings{}).empty());
  const auto a = paint({1.234f, 5.678f}, {20.5f, -3.25f}, objects::LightingSettings{});
  const auto b = paint({1.234f, 5.678f}, {20.5f, -3.25f}, objects::LightingSettings{});
  ASSERT_EQ(a.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // Exact equality is intended: the phase has to follow from the stitch itself, since one drawn
    // from a counter or a random source would make the texture jump on every repaint.
    EXPECT_EQ(a[i].start_colors, b[i].start_colors);
    EXPECT_EQ(a[i].end_colors, b[i].end_colors);
    EXPECT_EQ(a[i].start_v, b[i].start_v);
  }
}

TEST(ThreadPainter, LightingOffShadesByDirectionOnly) {
  objects::LightingSettings off;
  off.lighting_enabled = false;
  // Both stitches have the same length and slope and differ only in the sign of y, so direction
  // alone can explain a difference in colour.
  const auto up = paint({0, 0}, {10, 10}, off);
  const auto down = paint({0, 0}, {10, -10}, off);
  // Index 2 is the centre of the five lanes across the ribbon. The 0.88 ratio holds between linear
  // values; gamma-encoded channels would give another number.
  const auto mid_up = up[1].start_colors[2].linear(), mid_down = down[1].start_colors[2].linear();
  EXPECT_NEAR(mid_up[0] / mid_down[0], 1.0f / 0.88f, 1e-4f);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(up[1].start_colors[k], up[1].start_colors[2]);
  // The tips carry the shade colour, darker than the middle.
  EXPECT_LT(up[0].start_colors[2].linear()[0], mid_up[0]);
}

TEST(ThreadPainter, PointLightAndEnvironmentWithoutMapAgree) {
  objects::LightingSettings point;
  // The stitch runs from 0 to 4 mm, so a light at x = 2 mm stands over its midpoint.
  point.lighting_position_x = 2.0f;
  point.lighting_position_y = 0.0f;
  auto env = point;
  env.lighting_env_mode = true;
  const auto a = paint({0, 0}, {4 * kPx, 0}, point);
  // `kNoEnv` holds no map, so environment mode has to fall back to the point light and give
  // identical colours.
  const auto b = paint({0, 0}, {4 * kPx, 0}, env);
  ASSERT_EQ(a.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(a[i].start_colors, b[i].start_colors);
  // The light straight above the middle: the centre lane is the brightest.
  const auto& mid = a[1].start_colors;
  for (int k : {0, 1, 3, 4}) EXPECT_GT(mid[2].linear()[0], mid[k].linear()[0]) << k;
}

TEST(ThreadPainter, DepthKeyRule) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float depth;
    std::int32_t key;
  };
  // The key is the depth times 1,000,000, cut toward zero and clamped to 32 bits. The second depth
  // comes out just under 250 in float arithmetic, hence 249, and 3000 would need 3,000,000,000,
  // which does not fit. NaN gets key 0.
  const Case cases[] = {
      {0.00005f, 50},
      {2 * 0.0001f + 0.00005f, 249},  // truncated, not rounded
      {-0.0000015f, -1},              // toward zero
      {1.5f, 1500000},
      {3000.0f, std::numeric_limits<std::int32_t>::max()},  // saturates
      {-3000.0f, std::numeric_limits<std::int32_t>::min()},
      {nan, 0},
  };
  for (const auto& c : cases) {
    lines::Lines2d buf;
    preview::paint_thread_stitches(buf, {0, 0}, {10, 0}, kShade, kRed, 2.0f, c.depth, objects::LightingSettings{},
                                   kNoEnv);
    // One layer must hold all three pieces, and the check has to stop the test on failure because
    // `begin()` is dereferenced next.
    ASSERT_EQ(buf.ribbons.size(), 1u) << c.depth;
    EXPECT_EQ(buf.ribbons.begin()->first, c.key) << c.depth;
    EXPECT_EQ(buf.ribbons.begin()->second.size(), 3u);
    EXPECT_TRUE(buf.ribbon_order.empty());  // appending does not queue the layer
  }
}

}  // namespace
