/*
 * Reduces a stroke to cubics by repeated splitting. fit_and_append decides whether the stroke
 * closes its path and fixes the directions at the seam; fit_bezier drops near-duplicate points,
 * cuts the rest at corners and hands each piece to fit_span; append_fitted_segments joins the
 * result to the path. Errors are squared distances, so they are compared with the squared
 * tolerance. A start tangent points along the drawing direction and an end tangent against it,
 * which decides the signs wherever tangents are passed on.
 */
#include "model/freehand/fit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <tuple>
#include <utility>

#include "model/objects/node_ops.h"

namespace freehand {

using objects::CubicSegment;
using objects::NodeMode;
using objects::Vec2;

namespace {

constexpr float kCornerCos = 0.42261824f;  // cos 65 degrees
constexpr float kMinLength = 1e-4f;

// Gives {} for a zero vector, whose inverse length is infinite, for one so long that the inverse
// becomes 0, and for NaN. Callers compare with Vec2{} to learn that there is no direction.
Vec2 normalise_or_zero(Vec2 v) {
  const float inv = 1.0f / std::sqrt(objects::dot(v, v));
  if (!std::isfinite(inv) || !(inv > 0.0f)) return {};
  return v * inv;
}

float b0(float u) { return (1 - u) * (1 - u) * (1 - u); }
float b1(float u) { return 3 * u * (1 - u) * (1 - u); }
float b2(float u) { return 3 * u * u * (1 - u); }
float b3(float u) { return u * u * u; }

Vec2 bezier_at(const CubicSegment& s, float u) {
  return s.p0 * b0(u) + s.p1 * b1(u) + s.p2 * b2(u) + s.p3 * b3(u);
}

// A stretch of points still to be fitted; both indices are inclusive, and neighbouring ranges
// share their split point.
struct Range {
  std::size_t first = 0, last = 0;
  Vec2 t1, t2;
};

// Handle lengths along the fixed tangents by least squares, with the
// chord/3 fallback and the chord as the longest handle.
CubicSegment fit_handles(std::span<const Vec2> d, std::span<const float> u, Vec2 t1, Vec2 t2) {
  const Vec2 p0 = d.front(), p3 = d.back();
  // The two handle lengths solve a 2x2 system of normal equations: c holds the products of the
  // tangent terms, x their products with r, which is what remains of a point when both handles sit
  // on their end points.
  double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
  for (std::size_t i = 0; i < d.size(); ++i) {
    const Vec2 a1 = t1 * b1(u[i]);
    const Vec2 a2 = t2 * b2(u[i]);
    c00 += objects::dot(a1, a1);
    c01 += objects::dot(a1, a2);
    c11 += objects::dot(a2, a2);
    const Vec2 r = d[i] - (p0 * (b0(u[i]) + b1(u[i])) + p3 * (b2(u[i]) + b3(u[i])));
    x0 += objects::dot(a1, r);
    x1 += objects::dot(a2, r);
  }
  const double det = c00 * c11 - c01 * c01;
  float alpha1 = 0, alpha2 = 0;
  // A vanishing determinant, as with a zero tangent, leaves both lengths at 0 and so leads to the
  // chord/3 fallback below.
  if (std::abs(det) > 1.1754944e-38) {
    alpha1 = static_cast<float>((x0 * c11 - x1 * c01) / det);
    alpha2 = static_cast<float>((c00 * x1 - c01 * x0) / det);
  }
  const float chord = objects::distance(p0, p3);
  // Both lengths are replaced even if just one is too small or negative, since they were solved as
  // a pair. The negated comparisons also catch NaN.
  if (!(alpha1 > 1e-6f * chord) || !(alpha2 > 1e-6f * chord)) alpha1 = alpha2 = chord / 3;
  alpha1 = std::min(alpha1, chord);
  alpha2 = std::min(alpha2, chord);
  return {p0, p0 + t1 * alpha1, p3 + t2 * alpha2, p3};
}

// Largest squared distance over the interior points and the last index
// that reaches it (k/2 when there is no interior point).
std::pair<float, std::size_t> fit_error(const CubicSegment& s, std::span<const Vec2> d, std::span<const float> u) {
  float worst = 0;
  std::size_t at = d.size() / 2;
  bool any = false;
  // The end points are skipped because the cubic passes through them by construction.
  for (std::size_t i = 1; i + 1 < d.size(); ++i) {
    const Vec2 e = bezier_at(s, u[i]) - d[i];
    const float err = objects::dot(e, e);
    if (!any || err >= worst) {
      worst = err;
      at = i;
      any = true;
    }
  }
  return {worst, at};
}

// Moves each parameter one Newton step towards the zero of (B(t) - d) · B'(t), where the curve
// point lies square to the data point; q1 and q2 are the control vectors of the first and second
// derivative.
void newton_step(const CubicSegment& s, std::span<const Vec2> d, std::span<float> u) {
  const Vec2 q1[3] = {(s.p1 - s.p0) * 3, (s.p2 - s.p1) * 3, (s.p3 - s.p2) * 3};
  const Vec2 q2[2] = {(q1[1] - q1[0]) * 2, (q1[2] - q1[1]) * 2};
  for (std::size_t i = 0; i < d.size(); ++i) {
    const float t = u[i];
    const Vec2 q = bezier_at(s, t) - d[i];
    const Vec2 dq = q1[0] * ((1 - t) * (1 - t)) + q1[1] * (2 * t * (1 - t)) + q1[2] * (t * t);
    const Vec2 ddq = q2[0] * (1 - t) + q2[1] * t;
    const float num = objects::dot(q, dq);
    const float den = objects::dot(dq, dq) + objects::dot(q, ddq);
    // A denominator near zero would throw the parameter far off, so it then stays as it is; the
    // clamp keeps the others on the segment.
    if (std::abs(den) >= 1e-9f) u[i] = std::clamp(t - num / den, 0.0f, 1.0f);
  }
  // The ends are pinned again because fit_handles takes the first and last point as the ends of
  // the cubic.
  u.front() = 0;
  u.back() = 1;
}

// Fits one span (d = its points) and appends its segments in drawing order.
void fit_span(std::span<const Vec2> d_all, float tol2, std::optional<Vec2> t1, std::optional<Vec2> t2,
              std::vector<CubicSegment>& out, std::vector<float>& u_buf) {
  // Needs at least two points, as the default tangents read the neighbours of both ends.
  const std::size_t n = d_all.size();
  std::vector<Range> stack;
  stack.push_back({0, n - 1, t1 ? *t1 : normalise_or_zero(d_all[1] - d_all[0]),
                   t2 ? *t2 : normalise_or_zero(d_all[n - 2] - d_all[n - 1])});
  while (!stack.empty()) {
    const Range r = stack.back();
    stack.pop_back();
    const std::size_t k = r.last - r.first + 1;
    const std::span<const Vec2> d = d_all.subspan(r.first, k);
    if (k == 2) {
      // Two points leave no interior error to measure, so the handles simply get a third of the
      // chord along the tangents.
      const float third = objects::distance(d[0], d[1]) / 3;
      out.push_back({d[0], d[0] + r.t1 * third, d[1] + r.t2 * third, d[1]});
      continue;
    }
    u_buf.resize(k);
    const std::span<float> u(u_buf.data(), k);
    u[0] = 0;
    // Parameters follow the distance travelled: steps of 1 and 3 add up to 0, 1, 4 and become 0,
    // 0.25, 1.
    for (std::size_t i = 1; i < k; ++i) u[i] = u[i - 1] + objects::distance(d[i], d[i - 1]);
    if (u[k - 1] > 0)
      for (auto& v : u) v /= u[k - 1];
    CubicSegment seg = fit_handles(d, u, r.t1, r.t2);
    auto [err, worst] = fit_error(seg, d, u);
    bool accepted = err <= tol2;
    // 16 in squared terms is four times the tolerance: with 0.1, a miss of up to 0.4 is worth
    // refining, while a larger one is split at once.
    if (!accepted && err <= 16 * tol2) {
      for (int pass = 0; pass < 4 && !accepted; ++pass) {
        newton_step(seg, d, u);
        seg = fit_handles(d, u, r.t1, r.t2);
        std::tie(err, worst) = fit_error(seg, d, u);
        accepted = err <= tol2;
      }
    }
    if (accepted) {
      out.push_back(seg);
      continue;
    }
    // The split stays within 1..k-2, so both halves have at least two points and fewer than k,
    // which guarantees that the loop ends.
    std::size_t s = std::min(worst, k - 2);
    if (s == 0) s = 1;
    // v points back along the stroke at the split point. The left half ends with v and the right
    // half starts with -v, so the two cubics meet in one direction. If the neighbours on both
    // sides coincide, the previous point alone gives it.
    Vec2 v = normalise_or_zero(d[s - 1] - d[s + 1]);
    if (v == Vec2{}) v = normalise_or_zero(d[s - 1] - d[s]);
    stack.push_back({r.first + s, r.last, -v, r.t2});
    // The left half is pushed last and so popped first; this keeps the segments in drawing order.
    stack.push_back({r.first, r.first + s, r.t1, v});
  }
}

// Indices of the corners: turns of more than 65 degrees measured over arms
// of one window, clustered within a window to the sharpest.
std::vector<std::size_t> find_corners(std::span<const Vec2> p, float w) {
  const std::size_t n = p.size();
  std::vector<float> len(n, 0.0f);
  for (std::size_t i = 1; i < n; ++i) len[i] = len[i - 1] + objects::distance(p[i], p[i - 1]);
  struct Candidate {
    std::size_t index;
    float score;
  };
  std::vector<Candidate> candidates;
  // Both arm ends only move forward as m grows, so the scan is linear.
  std::size_t h = 0;  // largest k <= m with len[m] - len[k] >= w, while it exists
  std::size_t j = 0;  // smallest k >= m with len[k] - len[m] >= w, or n - 1
  for (std::size_t m = 1; m + 1 < n; ++m) {
    while (h + 1 <= m && len[m] - len[h + 1] >= w) ++h;
    // Without a point a full window behind, the arm reaches back to the first point.
    const std::size_t back = len[m] - len[h] >= w ? h : 0;
    if (j < m) j = m;
    while (j < n - 1 && len[j] - len[m] < w) ++j;
    // Close to the ends an arm may be too short to show a direction: with a window of 1, a point
    // 0.4 from the start is no candidate.
    if (len[m] - len[back] < 0.5f * w || len[j] - len[m] < 0.5f * w) continue;
    const Vec2 a = normalise_or_zero(p[m] - p[back]);
    const Vec2 b = normalise_or_zero(p[j] - p[m]);
    if (a == Vec2{} || b == Vec2{}) continue;
    // The cosine of the turn: 1 is straight on, 0 a right angle, -1 a reversal, so a lower score
    // is a sharper corner.
    const float score = objects::dot(a, b);
    if (score < kCornerCos) candidates.push_back({m, score});
  }
  std::vector<std::size_t> corners{0};
  std::optional<Candidate> current;
  for (const Candidate& c : candidates) {
    // Distance is measured from the sharpest candidate so far. With a window of 1, candidates at
    // 5.0, 5.4 and 6.2 scoring 0.3, -0.2 and 0.1 leave one corner, at 5.4.
    if (current && len[c.index] - len[current->index] <= w) {
      if (c.score < current->score) current = c;
      continue;
    }
    if (current) corners.push_back(current->index);
    current = c;
  }
  if (current) corners.push_back(current->index);
  corners.push_back(n - 1);
  return corners;
}

}  // namespace

FitResult fit_bezier(std::span<const Vec2> points, float tolerance, float corner_window,
                     std::optional<Vec2> start_tangent, std::optional<Vec2> end_tangent) {
  std::vector<Vec2> p;
  p.reserve(points.size());
  for (const Vec2& q : points) {
    if (p.empty()) {
      p.push_back(q);
      continue;
    }
    // Compared with the last kept point, not the last one read, so slow movement still adds up to
    // a new point. The limit is squared: 1e-10 means a distance of 1e-5.
    const Vec2 e = q - p.back();
    if (objects::dot(e, e) >= 1e-10f) p.push_back(q);
  }
  FitResult out;
  if (p.size() < 2) return out;
  const float tol = std::max(tolerance, kMinLength);
  const float w = std::max(corner_window, kMinLength);
  const std::vector<std::size_t> corners =
      p.size() == 2 ? std::vector<std::size_t>{0, 1} : find_corners(p, w);
  std::vector<float> u_buf;
  out.node_modes.push_back(NodeMode::Smooth);
  for (std::size_t c = 0; c + 1 < corners.size(); ++c) {
    const std::size_t before = out.segments.size();
    const bool first = c == 0, last = c + 2 == corners.size();
    // Neighbouring pieces share their corner point, and the caller's tangents apply only at the
    // two outer ends of the stroke.
    fit_span(std::span<const Vec2>(p).subspan(corners[c], corners[c + 1] - corners[c] + 1), tol * tol,
             first ? start_tangent : std::nullopt, last ? end_tangent : std::nullopt, out.segments, u_buf);
    // Nodes made by splitting are Smooth; the node that ends the piece is added after them, which
    // keeps one mode more than there are segments.
    for (std::size_t k = before + 1; k < out.segments.size(); ++k) out.node_modes.push_back(NodeMode::Smooth);
    out.node_modes.push_back(c + 2 < corners.size() ? NodeMode::Free : NodeMode::Smooth);
  }
  return out;
}

void append_fitted_segments(objects::Subpath& path, const FitResult& fit, float close_distance) {
  auto mode = [&](std::size_t i) { return i < fit.node_modes.size() ? fit.node_modes[i] : NodeMode::Smooth; };
  // A path that already has segments keeps the mode of its last node, and the fit's node 0 is
  // skipped.
  if (path.segments.empty()) {
    path.node_modes.push_back(mode(0));
    path.anchor_props.push_back({});
  }
  for (std::size_t k = 0; k < fit.segments.size(); ++k) {
    path.segments.push_back(fit.segments[k]);
    path.node_modes.push_back(mode(k + 1));
    path.anchor_props.push_back({});
  }
  if (path.closed || path.segments.size() < 2) return;
  const Vec2 start = path.segments.front().p0;
  CubicSegment& last = path.segments.back();
  if (!(objects::distance(start, last.p3) < close_distance)) return;
  // The handle moves with the end point, so the direction of arrival is kept.
  last.p2 += start - last.p3;
  last.p3 = start;
  // The start node now stands for both ends: three open segments have four node entries, three
  // closed ones have three.
  if (!path.node_modes.empty()) path.node_modes.pop_back();
  if (!path.anchor_props.empty()) path.anchor_props.pop_back();
  path.closed = true;
  const Vec2 in = normalise_or_zero(start - last.p2);
  const Vec2 out = normalise_or_zero(path.segments.front().p1 - start);
  if (in != Vec2{} && out != Vec2{} && objects::dot(in, out) < kCornerCos) {
    if (!path.node_modes.empty()) path.node_modes[0] = NodeMode::Free;
  } else {
    objects::smooth_node(path, 0);
  }
}

namespace {

// The direction from p[0] to the first point at least `w` of arc length
// along (or the last point).
Vec2 arm_direction(std::span<const Vec2> p, float w, bool from_end) {
  const std::size_t n = p.size();
  auto at = [&](std::size_t i) { return from_end ? p[n - 1 - i] : p[i]; };
  float len = 0;
  std::size_t j = 1;
  for (; j + 1 < n; ++j) {
    len += objects::distance(at(j), at(j - 1));
    if (len >= w) break;
  }
  // Both cases give a direction along the stroke, at the end from one arm back to the last point,
  // so the two can be compared by their dot product.
  return from_end ? normalise_or_zero(at(0) - at(std::min(j, n - 1))) : normalise_or_zero(at(std::min(j, n - 1)) - at(0));
}

}  // namespace

bool fit_and_append(objects::Subpath& path, std::span<const Vec2> points, float tolerance, float corner_window,
                    float close_distance) {
  const float w = std::max(corner_window, kMinLength);
  const bool fresh = path.segments.empty();
  if (!path.closed && points.size() >= 3) {
    const Vec2 start = fresh ? points.front() : path.segments.front().p0;
    if (objects::distance(points.back(), start) < close_distance) {
      std::vector<Vec2> snapped(points.begin(), points.end());
      // Snapping before the fit lets the tolerance be measured against the closed shape, instead
      // of bending a finished fit afterwards.
      snapped.back() = start;
      std::optional<Vec2> t_start, t_end;
      const Vec2 in = arm_direction(snapped, w, true);
      Vec2 out = fresh ? arm_direction(snapped, w, false) : Vec2{};
      if (!fresh) {
        const CubicSegment& s = path.segments.front();
        out = normalise_or_zero(s.p1 - s.p0);
        // A first handle lying on its node has no direction, so the chord of the segment stands
        // in.
        if (out == Vec2{}) out = normalise_or_zero(s.p3 - s.p0);
      }
      if (in != Vec2{} && out != Vec2{} && objects::dot(in, out) >= kCornerCos) {
        // A new path can turn both its ends to the middle direction: in (1, 0) and out (0.8, 0.6)
        // give about (0.95, 0.32). An existing start is already drawn, so only the new end adapts
        // to it.
        const Vec2 seam = fresh ? normalise_or_zero(in + out) : out;
        if (seam != Vec2{}) {
          if (fresh) t_start = seam;
          t_end = -seam;
        }
      }
      FitResult fit = fit_bezier(snapped, tolerance, corner_window, t_start, t_end);
      // A path needs two segments to close; with fewer, the stroke is fitted again below with its
      // own last point.
      if (fit.segments.size() + path.segments.size() >= 2) {
        append_fitted_segments(path, fit, close_distance);
        return true;
      }
    }
  }
  const FitResult fit = fit_bezier(points, tolerance, corner_window);
  if (fit.segments.empty()) return false;
  append_fitted_segments(path, fit, close_distance);
  return true;
}

}  // namespace freehand
