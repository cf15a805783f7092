#include "model/freehand/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace freehand {
namespace {

using objects::CubicSegment;
using objects::NodeMode;
using objects::Subpath;
using objects::Vec2;

constexpr float kPi = 3.14159265f;

Vec2 at(const CubicSegment& s, float u) {
  const float v = 1 - u;
  return s.p0 * (v * v * v) + s.p1 * (3 * u * v * v) + s.p2 * (3 * u * u * v) + s.p3 * (u * u * u);
}

// Distance from p to the fitted path, measured: dense samples of every
// segment, then a ternary refinement around the nearest sample.
float distance_to(const std::vector<CubicSegment>& segs, Vec2 p) {
  float best = INFINITY;
  constexpr int kSamples = 400;
  for (const auto& s : segs) {
    // The curve lies inside its control points' box: skip boxes farther
    // than the best distance so far.
    const float dx = std::max({std::min({s.p0.x, s.p1.x, s.p2.x, s.p3.x}) - p.x, 0.0f,
                               p.x - std::max({s.p0.x, s.p1.x, s.p2.x, s.p3.x})});
    const float dy = std::max({std::min({s.p0.y, s.p1.y, s.p2.y, s.p3.y}) - p.y, 0.0f,
                               p.y - std::max({s.p0.y, s.p1.y, s.p2.y, s.p3.y})});
    if (std::hypot(dx, dy) > best) continue;
    int bi = 0;
    float bd = INFINITY;
    for (int i = 0; i <= kSamples; ++i) {
      const float d = objects::distance(at(s, float(i) / kSamples), p);
      if (d < bd) bd = d, bi = i;
    }
    float lo = std::max(0.0f, float(bi - 1) / kSamples), hi = std::min(1.0f, float(bi + 1) / kSamples);
    for (int it = 0; it < 40; ++it) {
      const float a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
      if (objects::distance(at(s, a), p) < objects::distance(at(s, b), p))
        hi = b;
      else
        lo = a;
    }
    best = std::min({best, bd, objects::distance(at(s, (lo + hi) / 2), p)});
  }
  return best;
}

// A small deterministic jitter in [-amp, amp].
struct Jitter {
  std::uint32_t state = 12345;
  float operator()(float amp) {
    state = state * 1664525u + 1013904223u;
    return amp * (float(state >> 8) / float(1u << 24) * 2 - 1);
  }
};

std::vector<Vec2> jittered_circle(int n, float r, float amp) {
  Jitter j;
  std::vector<Vec2> pts;
  for (int i = 0; i < n; ++i) {
    const float t = 2 * kPi * float(i) / float(n);
    pts.push_back({r * std::cos(t) + j(amp), r * std::sin(t) + j(amp)});
  }
  return pts;
}

std::vector<Vec2> spiral(int n) {
  std::vector<Vec2> pts;
  for (int i = 0; i < n; ++i) {
    const float t = 6 * kPi * float(i) / float(n - 1);
    const float r = 2 + 0.8f * t;
    pts.push_back({r * std::cos(t), r * std::sin(t)});
  }
  return pts;
}

// Points every `step` millimetres from (0, 20) down to the origin, then
// right to (20, 0): an L with 20 mm arms.
std::vector<Vec2> l_shape(float step) {
  std::vector<Vec2> pts;
  const int n = int(std::lround(20 / step));
  for (int i = 0; i <= n; ++i) pts.push_back({0, 20 - step * float(i)});
  for (int i = 1; i <= n; ++i) pts.push_back({step * float(i), 0});
  return pts;
}

void expect_chained(const FitResult& fit) {
  ASSERT_FALSE(fit.segments.empty());
  EXPECT_EQ(fit.node_modes.size(), fit.segments.size() + 1);
  for (std::size_t i = 1; i < fit.segments.size(); ++i) {
    EXPECT_EQ(fit.segments[i].p0, fit.segments[i - 1].p3) << "segment " << i;
  }
}

struct WithinCase {
  const char* name;
  std::vector<Vec2> points;
  float tolerance;
  float window;
};

TEST(FitBezier, EveryPointLiesWithinTheToleranceOfTheCurve) {
  const WithinCase cases[] = {
      {"jittered circle, fine", jittered_circle(600, 20, 0.03f), 0.05f, 1.0f},
      {"jittered circle, loose", jittered_circle(600, 20, 0.03f), 0.5f, 1.0f},
      {"spiral", spiral(2000), 0.03f, 1.5f},
      {"spiral, loose", spiral(2000), 0.8f, 1.5f},
      {"L", l_shape(0.1f), 0.05f, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FitResult fit = fit_bezier(c.points, c.tolerance, c.window);
    expect_chained(fit);
    EXPECT_EQ(fit.segments.front().p0, c.points.front());
    EXPECT_EQ(fit.segments.back().p3, c.points.back());
    float worst = 0;
    for (const Vec2& p : c.points) worst = std::max(worst, distance_to(fit.segments, p));
    EXPECT_LE(worst, c.tolerance * 1.001f);
    // A fit is more than one segment per point pair.
    EXPECT_LT(fit.segments.size(), c.points.size() / 4);
  }
}

TEST(FitBezier, LooserToleranceGivesFewerSegments) {
  const auto pts = spiral(2000);
  EXPECT_LT(fit_bezier(pts, 0.8f, 1.5f).segments.size(), fit_bezier(pts, 0.03f, 1.5f).segments.size());
}

TEST(FitBezier, AnLGivesOneFreeNodeAtItsCorner) {
  const FitResult fit = fit_bezier(l_shape(0.1f), 0.05f, 1.0f);
  expect_chained(fit);
  std::vector<std::size_t> free;
  for (std::size_t i = 0; i < fit.node_modes.size(); ++i)
    if (fit.node_modes[i] == NodeMode::Free) free.push_back(i);
  ASSERT_EQ(free.size(), 1u);
  ASSERT_GT(free[0], 0u);
  EXPECT_EQ(fit.segments[free[0] - 1].p3, Vec2(0, 0));
  // Straight arms come out as one segment each.
  EXPECT_EQ(fit.segments.size(), 2u);
}

TEST(FitBezier, GentleTurnsAndTurnsNearTheEndsAreNoCorners) {
  // A 50 degree bend, and a right angle 0.3 mm from the end (under half a
  // window of 1 mm).
  std::vector<Vec2> bend;
  for (int i = 0; i <= 200; ++i) bend.push_back({0.1f * float(i), 0});
  const Vec2 dir{std::cos(50 * kPi / 180), std::sin(50 * kPi / 180)};
  for (int i = 1; i <= 200; ++i) bend.push_back(Vec2{20, 0} + dir * (0.1f * float(i)));
  std::vector<Vec2> hook;
  for (int i = 0; i <= 200; ++i) hook.push_back({0.1f * float(i), 0});
  for (int i = 1; i <= 3; ++i) hook.push_back({20, 0.1f * float(i)});
  for (const auto& pts : {bend, hook}) {
    const FitResult fit = fit_bezier(pts, 0.05f, 1.0f);
    expect_chained(fit);
    for (NodeMode m : fit.node_modes) EXPECT_EQ(m, NodeMode::Smooth);
  }
}

TEST(FitBezier, DegenerateInputs) {
  EXPECT_TRUE(fit_bezier(std::vector<Vec2>{}, 0.1f, 1).segments.empty());
  EXPECT_TRUE(fit_bezier(std::vector<Vec2>{{1, 1}}, 0.1f, 1).node_modes.empty());
  EXPECT_TRUE(fit_bezier(std::vector<Vec2>{{1, 1}, {1, 1}, {1, 1}}, 0.1f, 1).segments.empty());

  // Two distinct points (with a repeat): one segment, handles at the thirds.
  const FitResult two = fit_bezier(std::vector<Vec2>{{0, 0}, {0, 0}, {3, 0}}, 0.1f, 1);
  ASSERT_EQ(two.segments.size(), 1u);
  EXPECT_EQ(two.segments[0], (CubicSegment{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  EXPECT_EQ(two.node_modes, (std::vector<NodeMode>{NodeMode::Smooth, NodeMode::Smooth}));

  // A dense straight stroke: one segment, handles on the chord and no longer.
  std::vector<Vec2> line;
  for (int i = 0; i <= 300; ++i) line.push_back({0.1f * float(i), 0.05f * float(i)});
  const FitResult straight = fit_bezier(line, 0.01f, 1);
  ASSERT_EQ(straight.segments.size(), 1u);
  const auto& s = straight.segments[0];
  const float chord = objects::distance(s.p0, s.p3);
  for (Vec2 h : {s.p1 - s.p0, s.p2 - s.p3}) {
    EXPECT_NEAR(objects::cross(h, s.p3 - s.p0), 0.0f, 1e-3f);
    EXPECT_LE(objects::length(h), chord * 1.0001f);
  }
}

Subpath stroke_path(const std::vector<Vec2>& pts, float close) {
  Subpath path;
  append_fitted_segments(path, fit_bezier(pts, 0.05f, 1.0f), close);
  return path;
}

TEST(AppendFitted, AStrokeEndingNearItsStartClosesExactlyOnIt) {
  // Three quarters of a circle and more, ending 0.5 mm short of the start.
  std::vector<Vec2> pts;
  const float r = 10, gap = 0.5f / r;
  for (int i = 0; i <= 400; ++i) {
    const float t = (2 * kPi - gap) * float(i) / 400;
    pts.push_back({r * std::cos(t), r * std::sin(t)});
  }
  const FitResult fit = fit_bezier(pts, 0.05f, 1.0f);
  const Subpath open = stroke_path(pts, 0.4f);
  EXPECT_FALSE(open.closed);
  EXPECT_EQ(open.node_modes.size(), fit.segments.size() + 1);

  const Subpath closed = stroke_path(pts, 0.6f);
  ASSERT_TRUE(closed.closed);
  EXPECT_EQ(closed.segments.back().p3, closed.segments.front().p0);
  EXPECT_EQ(closed.node_modes.size(), closed.segments.size());
  EXPECT_EQ(closed.anchor_props.size(), closed.segments.size());
  // A round join: the start node stays Smooth with handles in line.
  EXPECT_EQ(closed.node_modes[0], NodeMode::Smooth);
  const Vec2 in = closed.segments.front().p0 - closed.segments.back().p2;
  const Vec2 out = closed.segments.front().p1 - closed.segments.front().p0;
  EXPECT_NEAR(objects::cross(in, out) / (objects::length(in) * objects::length(out)), 0.0f, 1e-4f);
  EXPECT_GT(objects::dot(in, out), 0.0f);
}

TEST(AppendFitted, ASharpClosingTurnLeavesAFreeStartNode) {
  // A triangle drawn back to its start: the closing turn is 120 degrees.
  std::vector<Vec2> pts;
  const Vec2 c[] = {{0, 0}, {20, 0}, {10, 17.3205f}, {0, 0}};
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < (k < 2 ? 200 : 197); ++i) pts.push_back(c[k] + (c[k + 1] - c[k]) * (float(i) / 200));
  const Subpath path = stroke_path(pts, 1.0f);
  ASSERT_TRUE(path.closed);
  EXPECT_EQ(path.node_modes[0], NodeMode::Free);
  EXPECT_EQ(path.segments.back().p3, Vec2(0, 0));
}

TEST(AppendFitted, OneSegmentIsNeverClosedAndContinuationsAddOneNodePerSegment) {
  const Subpath one = stroke_path({{0, 0}, {0.1f, 0}}, 5.0f);
  EXPECT_FALSE(one.closed);
  EXPECT_EQ(one.node_modes.size(), 2u);

  Subpath path = stroke_path(l_shape(0.1f), 0.1f);
  const std::size_t modes = path.node_modes.size();
  const FitResult more = fit_bezier(std::vector<Vec2>{{20, 0}, {25, 5}}, 0.05f, 1);
  append_fitted_segments(path, more, 0.1f);
  EXPECT_EQ(path.node_modes.size(), modes + 1);
  EXPECT_EQ(path.anchor_props.size(), modes + 1);
  EXPECT_EQ(path.node_count(), path.node_modes.size());
}

}  // namespace
}  // namespace freehand

namespace freehand {
namespace {

// A polygon of `n` steps around a circle of radius r, ending on its start.
std::vector<Vec2> closed_polygon(int n, float r) {
  std::vector<Vec2> pts;
  for (int i = 0; i <= n; ++i) {
    const float t = 2 * kPi * float(i % n) / float(n);
    pts.push_back({r * std::cos(t), r * std::sin(t)});
  }
  return pts;
}

float farthest(const Subpath& path, const std::vector<Vec2>& pts) {
  float worst = 0;
  for (const Vec2& p : pts) worst = std::max(worst, distance_to(path.segments, p));
  return worst;
}

TEST(FitAndAppend, AClosedStrokeKeepsEveryPointWithinTheTolerance) {
  // The editor's circle: 100 pixels radius in 60 steps at 40 % smoothing.
  const float px = 1 / 3.7795f;
  const auto pts = closed_polygon(60, 100 * px);
  const float tol = (0.25f + 11.75f * 0.16f) * px;
  Subpath path;
  ASSERT_TRUE(fit_and_append(path, pts, tol, 6 * px, 8 * px));
  ASSERT_TRUE(path.closed);
  EXPECT_EQ(path.segments.back().p3, pts.front());
  EXPECT_EQ(path.node_modes[0], NodeMode::Smooth);
  EXPECT_LE(farthest(path, pts), tol * 1.001f);

  // Lining up the seam after a fit with unrelated end directions moves the
  // curve off the points; the common seam direction avoids that.
  Subpath plain;
  append_fitted_segments(plain, fit_bezier(pts, tol, 6 * px), 8 * px);
  ASSERT_TRUE(plain.closed);
  EXPECT_GT(farthest(plain, pts), farthest(path, pts));
}

TEST(FitAndAppend, ContinuationsCloseOnThePathStartAlongItsFirstHandle) {
  // An open arc over the top half of a circle, continued round the bottom
  // back to its start.
  const float r = 20;
  Subpath path;
  std::vector<Vec2> top, bottom;
  for (int i = 0; i <= 200; ++i) {
    const float t = kPi * float(i) / 200;
    top.push_back({r * std::cos(t), r * std::sin(t)});
    bottom.push_back({r * std::cos(t + kPi), r * std::sin(t + kPi)});
  }
  bottom.back() = bottom.back() + Vec2{0.05f, -0.1f};  // ends a little off the start
  ASSERT_TRUE(fit_and_append(path, top, 0.05f, 1, 0.5f));
  const CubicSegment first = path.segments.front();
  ASSERT_TRUE(fit_and_append(path, bottom, 0.05f, 1, 0.5f));
  ASSERT_TRUE(path.closed);
  // The path's start stays as it was (up to rounding of the seam's handles).
  EXPECT_EQ(path.segments.front().p0, first.p0);
  EXPECT_LT(objects::distance(path.segments.front().p1, first.p1), 1e-5f);
  EXPECT_EQ(path.segments.back().p3, first.p0);
  EXPECT_EQ(path.node_modes[0], NodeMode::Smooth);
  std::vector<Vec2> all = top;
  all.insert(all.end(), bottom.begin(), bottom.end() - 1);
  EXPECT_LE(farthest(path, all), 0.05f * 1.001f);
  // A stroke that stays far from the start does not close.
  Subpath open;
  ASSERT_TRUE(fit_and_append(open, top, 0.05f, 1, 0.5f));
  EXPECT_FALSE(open.closed);
  EXPECT_FALSE(fit_and_append(open, std::vector<Vec2>{{1, 1}, {1, 1}}, 0.05f, 1, 0.5f));
}

}  // namespace
}  // namespace freehand
