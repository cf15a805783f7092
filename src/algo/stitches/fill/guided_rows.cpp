#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "algo/boolean/polygon.h"
#include "algo/stitches/fill/boundary.h"
#include "algo/stitches/fill/guided_parts.h"
#include "algo/stitches/fill/guided_prepare.h"
#include "algo/stitches/fill/rings.h"

// The rows of a guided fill: the level lines of the distance to the
// extended guide, row k made of the points k spacings from it (on its left
// for k > 0, on its right for k < 0), clipped to the region by its fill
// rule. Lines of different distances never meet, so rows cross no row
// whatever the guide does: round the outer side of a bend a row is an arc,
// on the inner side it turns where the two shifted stretches meet, and
// inside a closed guide the rows are closed rings.

namespace stitches::fill::guided {
namespace detail {

using ::geom::cross;
using ::geom::distance;
using ::geom::dot;

Projection project(const ExtendedGuide& eg, Vec2 p) {
  std::size_t near = 0;
  return project(eg, p, near);
}

Projection project(const ExtendedGuide& eg, Vec2 p, std::size_t& near) {
  float best = std::numeric_limits<float>::infinity();
  Projection out{best, 0.0f};
  std::size_t best_i = 0;
  float best_t = 0.5f;
  // The answer is the first segment, in order, nearest to p. A segment
  // whose box (or whose group's box) lies farther from p than some
  // segment's distance (by more than rounding) cannot be it: a segment
  // near the answer (the one `near` names, else the segments of the
  // nearest group) bounds the distance, and everything beyond the bound is
  // passed over. Which segments are passed over changes nothing but the
  // work: those left are measured as every segment would be.
  constexpr std::size_t kB = ExtendedGuide::kBoxSegments;
  const std::size_t n = eg.e.size();
  const std::size_t chunks = n >= 2 ? (n - 2) / kB + 1 : 0;
  const bool boxed = chunks > 0 && eg.boxes.size() == 4 * chunks && eg.segment_boxes.size() + 4 == 4 * n;
  const double px = p.x, py = p.y;
  auto box_distance2 = [&](double x0, double y0, double x1, double y1) {
    const double dx = std::max(std::max(x0 - px, px - x1), 0.0);
    const double dy = std::max(std::max(y0 - py, py - y1), 0.0);
    return dx * dx + dy * dy;
  };
  auto chunk_distance2 = [&](std::size_t c) {
    return box_distance2(eg.boxes[4 * c], eg.boxes[4 * c + 1], eg.boxes[4 * c + 2], eg.boxes[4 * c + 3]);
  };
  // The distance from p to the segment ending at point i, in doubles.
  auto segment_distance = [&](std::size_t i) {
    const Vec2 a = eg.e[i - 1], d = eg.e[i] - a;
    const double w = static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y;
    const double f = w > 0.0 ? std::clamp(((px - a.x) * d.x + (py - a.y) * d.y) / w, 0.0, 1.0) : 0.0;
    const double qx = a.x + d.x * f - px, qy = a.y + d.y * f - py;
    return std::sqrt(qx * qx + qy * qy);
  };
  double bound2 = std::numeric_limits<double>::infinity();
  if (boxed) {
    double u = std::numeric_limits<double>::infinity();
    if (near >= 1 && near < n) {
      // The segment named, on or beside which the answer for a point near
      // the last one measured usually lies.
      u = segment_distance(near);
    } else {
      std::size_t nearest = 0;
      double nd = std::numeric_limits<double>::infinity();
      for (std::size_t c = 0; c < chunks; ++c) {
        const double d = chunk_distance2(c);
        if (d < nd) {
          nd = d;
          nearest = c;
        }
      }
      for (std::size_t i = 1 + nearest * kB; i < std::min(n, 1 + (nearest + 1) * kB); ++i)
        u = std::min(u, segment_distance(i));
    }
    // Every guide point lies within the guide's length of its first.
    const double scale = std::fabs(px) + std::fabs(py) + u + static_cast<double>(eg.total) +
                         std::fabs(static_cast<double>(eg.e[0].x)) + std::fabs(static_cast<double>(eg.e[0].y));
    if (std::isfinite(u) && std::isfinite(scale)) {
      const double bound = u + 1e-3 + 1e-5 * scale;
      bound2 = bound * bound;
    }
  }
  auto measure = [&](std::size_t i) {
    const Vec2 a = eg.e[i - 1], b = eg.e[i];
    const Vec2 d = b - a;
    const float w = dot(d, d);
    Vec2 q = a;
    Vec2 dir{1.0f, 0.0f};
    float t = 0.0f;
    if (w > 1e-12f) {
      t = std::clamp(dot(p - a, d) / w, 0.0f, 1.0f);
      q = a + d * t;
      dir = d / std::sqrt(w);
    }
    const Vec2 v = p - q;
    const float dist = std::sqrt(v.x * v.x + v.y * v.y);
    if (dist < best) {
      best = dist;
      best_i = i;
      best_t = t;
      out.offset = cross(dir, p - q) >= 0.0f ? dist : -dist;
      out.position = eg.a[i - 1] + t * (eg.a[i] - eg.a[i - 1]);
    }
  };
  if (bound2 < std::numeric_limits<double>::infinity()) {
    for (std::size_t c = 0; c < chunks; ++c) {
      if (chunk_distance2(c) > bound2) continue;
      for (std::size_t i = 1 + c * kB, end = std::min(n, 1 + (c + 1) * kB); i < end; ++i) {
        const float* sb = &eg.segment_boxes[4 * (i - 1)];
        if (box_distance2(sb[0], sb[1], sb[2], sb[3]) <= bound2) measure(i);
      }
    }
  } else {
    for (std::size_t i = 1; i < n; ++i) measure(i);
  }
  near = best_i;
  // Nearest to a corner of the guide, p lies round its outer side, where
  // the side is the one the two segments' directions together give: the
  // first segment's own direction alone puts part of the arc round a
  // corner sharper than a right angle on the wrong side, cutting the
  // level line there into pieces of the other side's row.
  std::size_t corner = 0;
  if (best_t >= 1.0f && best_i + 1 < eg.e.size()) corner = best_i;
  if (best_t <= 0.0f && best_i >= 2) corner = best_i - 1;
  if (corner > 0 && best > 0.0f) {
    const Vec2 v = eg.e[corner];
    const Vec2 both = eg.unit_or_x(v - eg.e[corner - 1]) + eg.unit_or_x(eg.e[corner + 1] - v);
    const float side = cross(both, p - v);
    if (side != 0.0f && std::isfinite(side)) out.offset = side > 0.0f ? best : -best;
  }
  return out;
}


Vec2 point_at(const ExtendedGuide& eg, float position) {
  const auto it = std::upper_bound(eg.a.begin(), eg.a.end(), position);
  const std::size_t i = std::clamp<std::size_t>(static_cast<std::size_t>(it - eg.a.begin()), 1, eg.a.size() - 1);
  const float len = eg.a[i] - eg.a[i - 1];
  const float f = len > 0.0f ? std::clamp((position - eg.a[i - 1]) / len, 0.0f, 1.0f) : 0.0f;
  return ::geom::lerp(eg.e[i - 1], eg.e[i], f);
}

float rings_perimeter(const Rings& rings) {
  float perimeter = 0.0f;
  for (const auto& ring : rings)
    for (std::size_t i = 0; i < ring.size(); ++i) perimeter += distance(ring[i], ring[(i + 1) % ring.size()]);
  return perimeter;
}


namespace {

using CPath = ClipperLib::Path;
using CPaths = ClipperLib::Paths;

// Integer units per millimetre the level lines are made in (fewer where the
// coordinates are so large that Clipper's fast range would not hold them).
constexpr double kScale = 1e4;
constexpr double kFastRange = 1e9;
// How far round an arc a level line's chords may stray from it, mm.
constexpr double kArcTolerance = 0.01;
// Row 0 is the left side of the line this near the guide (the guide itself,
// but sewn once where the guide crosses itself), mm.
constexpr double kRowZero = 0.0005;
// Levels are offsets of the guide itself up to kBendReach times the radius
// its points bend by, as it is at the tightest kTightShare of them (at
// least kFirstBase): a guide that bends tightly all along (a zigzag, a
// jittery stroke, the middle of a spiral) piles its offsets up from
// there, while a few corners (a polyline's) do not. The first level there,
// and every level farther out, is an offset of an earlier level's lines
// (see LevelLines), mm.
constexpr double kFirstBase = 0.3;
constexpr double kBendReach = 4.0;
constexpr double kTightShare = 0.1;
// Offsets of the guide itself past kFineReach follow the guide simplified
// at an eighth of a spacing (at most 0.05 mm), past kCoarseReach (and half
// the tightest bend's radius) at a quarter (at most 0.1 mm), and past
// twice that (and the radius) at kFarGuide or kFarGuideShare of a spacing,
// whichever is less: each step to a coarser line moves a level by at most
// its tolerance, and rows along a coarser line cost less where the many
// points of a finely drawn guide gain nothing.
constexpr double kFineReach = 5.0, kCoarseReach = 30.0;
constexpr double kFarGuide = 0.15;
constexpr double kFarGuideShare = 0.375;
// Short of the first base, a base is made from the guide's own level every
// kGuideStep (at least kGuideStepSpacings spacings) and the levels up to
// the next are offsets of it. An offset of the guide at a distance d runs
// back to the guide at every point on its inner side, and Clipper's work
// grows with those long spikes crossing one another; offsets of a base by
// less than a step keep them short, and every base lies within its
// tolerance of the exact level, so no error adds up from one to the next.
constexpr double kGuideStep = 4.0;
constexpr double kGuideStepSpacings = 8.0;
// A guide of this few points (a polyline of a few corners) has few spikes:
// its levels are its own offsets all the way to the first base.
constexpr std::size_t kFewGuidePoints = 16;
// How far a level's lines taken on for the levels beyond (and the arcs
// offset from them) may stray from the level: a share of the level's
// distance, at least kBaseTolerance, at most kFarTolerance or kFarShare of
// a spacing. Far out the lines bend gently and need few points; the levels
// of one base keep their spacing, and a level moves by at most its base's
// tolerance from the one before it where a new base begins.
constexpr float kBaseTolerance = 0.01f;
constexpr float kBaseShare = 0.004f;
constexpr float kFarTolerance = 0.1f;
constexpr float kFarShare = 0.25f;
// The work the rows may take: the points of the level lines made and of
// the rows clipped from them, in all; and the needles the rows hold. A
// fill reaching either (a shape metres across, or fine rows over a shape
// far larger than a hoop) keeps the rows of the levels made by then, the
// rows nearest the guide, whole.
constexpr std::uint64_t kMaxRowWork = 6'000'000;
// The most needles the rows may hold. Sewing them, with the travel between
// them, takes the needle some 2 to 17 microseconds a needle depending on
// how the rows lie (the slowest where a guide winds round itself, its rows
// broken into many pieces), and a fill this large sews one way of sewing
// them without comparing others (guided_fill.cpp): at this many a fill ends
// within about a second or two, while a shape filling the largest hoops at
// fine rows (360 x 360 mm at 0.3 mm rows of 2 mm stitches: 216,000
// needles) is sewn whole.
constexpr double kMaxRowStitches = 250'000.0;

// Clipper's units: millimetres scaled, and with `swap` x and y exchanged.
// Clipper sweeps a line across the paths in y, its work growing with the
// edges the line crosses at once; a guide that runs along x folding up and
// down all the way (a zigzag) is crossed by every line in y by hundreds of
// its folds, and by each line in x a few times, so its levels are made and
// clipped with the axes exchanged. The exchange mirrors every path, which
// changes no offset, no region and no piece inside it.
struct Frame {
  double scale = kScale;
  bool swap = false;
  ClipperLib::cInt to(float v) const { return static_cast<ClipperLib::cInt>(std::llround(static_cast<double>(v) * scale)); }
  Vec2 from(const ClipperLib::IntPoint& p) const {
    const float x = static_cast<float>(static_cast<double>(p.X) / scale);
    const float y = static_cast<float>(static_cast<double>(p.Y) / scale);
    return swap ? Vec2{y, x} : Vec2{x, y};
  }
  CPath path(const std::vector<Vec2>& pts) const {
    CPath out;
    out.reserve(pts.size());
    for (Vec2 p : pts) out.push_back(swap ? ClipperLib::IntPoint{to(p.y), to(p.x)} : ClipperLib::IntPoint{to(p.x), to(p.y)});
    return out;
  }
};

// Whether Clipper's sweep should run in x: a line across the guide in y
// meets it, on average, its rise over its height times (the length of its
// steps in y over the height of its box), a line in x its run over its
// width; the axes are exchanged only where the lines in y meet it
// kSweepGain times as often, so that a guide of a few bends keeps its
// levels as they are.
constexpr double kSweepGain = 4.0;
bool sweep_in_x(const std::vector<Vec2>& guide) {
  double run = 0.0, rise = 0.0;
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (std::size_t i = 0; i < guide.size(); ++i) {
    const double x = guide[i].x, y = guide[i].y;
    x0 = std::fmin(x0, x);
    y0 = std::fmin(y0, y);
    x1 = std::fmax(x1, x);
    y1 = std::fmax(y1, y);
    if (i == 0) continue;
    run += std::fabs(x - static_cast<double>(guide[i - 1].x));
    rise += std::fabs(y - static_cast<double>(guide[i - 1].y));
  }
  const double across_y = rise / std::fmax(y1 - y0, 1e-3), across_x = run / std::fmax(x1 - x0, 1e-3);
  return std::isfinite(across_y) && std::isfinite(across_x) && across_y > kSweepGain * std::fmax(across_x, 1.0);
}

// One clipped level line split into rows: where it passes from one side of
// the guide to the other (a ridge of the distance, where two parts of the
// guide lie equally near), and where its position along the guide starts
// again (round a closed guide). Each piece runs in guide direction.
void add_rows(const ExtendedGuide& eg, const std::vector<Vec2>& line, const std::vector<char>& spur,
              std::int64_t level, bool row_zero, float sp, std::int32_t k_lo, std::int32_t k_hi,
              std::vector<GuidedRow>& rows) {
  const std::size_t n = line.size();
  if (n < 2) return;
  // A spur's points take the side and the position of the point it leaves
  // from: it is sewn with the row it grows from.
  std::vector<float> pos(n), off(n);
  std::size_t near = 0;  // consecutive points lie near one another
  for (std::size_t j = 0; j < n; ++j) {
    if (j > 0 && spur[j]) {
      pos[j] = pos[j - 1];
      off[j] = off[j - 1];
      continue;
    }
    const Projection pr = project(eg, line[j], near);
    pos[j] = pr.position;
    off[j] = pr.offset;
  }
  // A segment lies on the side of the guide both its ends lie on; where
  // they differ (a ridge between the sides) its middle decides.
  std::vector<int> side(n - 1);
  for (std::size_t j = 0; j + 1 < n; ++j) {
    if (j > 0 && spur[j + 1])
      side[j] = side[j - 1];
    else if ((off[j] >= 0.0f) == (off[j + 1] >= 0.0f))
      side[j] = off[j] >= 0.0f ? 1 : -1;
    else
      side[j] = project(eg, (line[j] + line[j + 1]) * 0.5f, near).offset >= 0.0f ? 1 : -1;
  }
  for (std::size_t b = 0; b + 1 < n;) {
    std::size_t e = b + 1;  // segments b..e-1 share a side
    while (e + 1 < n && side[e] == side[b]) ++e;
    const int sd = side[b];
    const std::int64_t row = row_zero ? 0 : sd * level;
    const std::size_t first = b;
    b = e;
    if ((row_zero && sd < 0) || row < k_lo || row > k_hi) continue;
    std::vector<Vec2> pts(line.begin() + static_cast<std::ptrdiff_t>(first), line.begin() + static_cast<std::ptrdiff_t>(e) + 1);
    std::vector<float> at(pos.begin() + static_cast<std::ptrdiff_t>(first), pos.begin() + static_cast<std::ptrdiff_t>(e) + 1);
    if (row_zero) {
      // Row 0 is the guide itself: the points of the line just beside it
      // moved onto it (where the guide crosses itself, the line on its left
      // turns there and does not cross).
      std::size_t kept = 0;
      for (std::size_t j = 0; j < pts.size(); ++j) {
        const Vec2 q = point_at(eg, at[j]);
        if (kept > 0 && distance(q, pts[kept - 1]) < 1e-5f) continue;
        pts[kept] = q;
        at[kept] = at[j];
        ++kept;
      }
      pts.resize(kept);
      at.resize(kept);
      if (pts.size() < 2) continue;
    }
    // The way the run goes along the guide, from its steps that move no
    // farther along the guide than along the run (a restart is a long step
    // back, a ridge a long step on).
    double trend = 0.0;
    for (std::size_t j = 1; j < pts.size(); ++j) {
      const float d = at[j] - at[j - 1];
      if (std::fabs(d) <= distance(pts[j], pts[j - 1]) + sp) trend += d;
    }
    if (trend < 0.0) {
      std::reverse(pts.begin(), pts.end());
      std::reverse(at.begin(), at.end());
    }
    GuidedRow piece;
    piece.row = static_cast<std::int32_t>(row);
    piece.points.push_back(pts[0]);
    piece.positions.push_back(at[0]);
    for (std::size_t j = 1; j < pts.size(); ++j) {
      const float step = distance(pts[j], pts[j - 1]);
      const float prev = piece.positions.back();
      if (at[j] < prev - sp) {
        // The position starts again: this piece ends here, the next begins.
        piece.points.push_back(pts[j]);
        piece.positions.push_back(prev + step);
        rows.push_back(std::move(piece));
        piece = GuidedRow{};
        piece.row = static_cast<std::int32_t>(row);
        piece.points.push_back(pts[j]);
        piece.positions.push_back(at[j]);
        continue;
      }
      piece.points.push_back(pts[j]);
      piece.positions.push_back(std::fmax(at[j], prev));
    }
    if (piece.points.size() >= 2) rows.push_back(std::move(piece));
  }
}

// The region's winding round p, by its fill rule.
bool region_contains(const Rings& rings, objects::FillRule rule, Vec2 p) {
  std::int32_t w = 0;
  for (const auto& ring : rings)
    for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
      const Vec2 a = ring[i], b = ring[(i + 1) % n];
      if ((a.y > p.y) != (b.y > p.y) && a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y) > p.x) w += b.y > a.y ? 1 : -1;
    }
  return rule == objects::FillRule::NonZero ? w != 0 : (w & 1) != 0;
}

// Where a level line turns sharply (the point of a V, on a ridge of the
// distance where two parts of the guide meet at a narrow angle) the next
// level's point lies a spacing over the sine of half the V's angle farther
// along the ridge, and the fabric between the two points lies up to a
// spacing over one plus that sine from both lines: a bare stripe where the
// V is narrow. The line is carried from its point along the ridge, into the
// V, to a little short of the next level's point, and back: the spur
// stays nearer to the guide than the next level and farther than its own,
// so it meets no other row. It stops where it would leave the region. The
// points added are marked in `spur`.
void spur_ridges(const ExtendedGuide& eg, float level_mm, std::vector<Vec2>& line, std::vector<char>& spur, float sp,
                 const Rings& rings, objects::FillRule rule) {
  constexpr float kNarrow = 0.4f;  // the sine of half the V's angle below which it gets a spur
  constexpr std::size_t kSpurReach = 64;
  std::vector<Vec2> out;
  spur.clear();
  // A line thinner than a spacing across (the last level round a ridge,
  // a sliver whose sides lie almost on it) covers its own V's: a spur
  // there would run the ridge's length over its own sides and those of
  // the spur from its other end.
  float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (Vec2 q : line) {
    x0 = std::fmin(x0, q.x);
    y0 = std::fmin(y0, q.y);
    x1 = std::fmax(x1, q.x);
    y1 = std::fmax(y1, q.y);
  }
  if (std::fmin(x1 - x0, y1 - y0) < sp) {
    spur.assign(line.size(), 0);
    return;
  }
  for (std::size_t j = 0; j < line.size(); ++j) {
    out.push_back(line[j]);
    spur.push_back(0);
    if (j == 0 || j + 1 >= line.size()) continue;
    const Vec2 p = line[j], u = line[j - 1], v = line[j + 1];
    const float lu = distance(p, u), lv = distance(p, v);
    if (!(lu > 0.05f * sp && lv > 0.05f * sp)) continue;
    const Vec2 d_in = (p - u) / lu, d_out = (v - p) / lv;
    const float sine = std::sqrt(std::fmax(0.0f, 0.5f * (1.0f + dot(d_in, d_out))));
    if (!(sine < kNarrow)) continue;
    const Vec2 open = d_out - d_in;
    const float ol = ::geom::length(open);
    if (!(ol > 1e-6f)) continue;
    const Vec2 dir = open / ol;
    // Both arms on one side of the guide, and every point of the spur
    // between this level and the next on that side.
    std::size_t near = 0;
    const float side_in = project(eg, (p + u) * 0.5f, near).offset, side_out = project(eg, (p + v) * 0.5f, near).offset;
    if ((side_in >= 0.0f) != (side_out >= 0.0f)) continue;
    auto between = [&](Vec2 q) {
      const float o = project(eg, q, near).offset;
      return (o >= 0.0f) == (side_in >= 0.0f) && std::fabs(o) >= level_mm - 0.05f * sp &&
             std::fabs(o) <= level_mm + 0.9f * sp;
    };
    // Along a straight-armed V the next level's point lies sp / sine on;
    // where the arms bend apart it lies farther, so the spur runs on while
    // it stays nearer to the guide than the next level by a tenth of a
    // spacing.
    const float want = 40.0f * sp;
    float len = 0.0f;
    const float probe = 0.25f * sp;
    while (len + probe <= want && region_contains(rings, rule, p + dir * (len + probe)) &&
           between(p + dir * (len + probe)))
      len += probe;
    // Nor does it cross the line or another spur (where the line runs
    // out and back along a narrow channel, the spurs from the channel's
    // two ends run towards each other): it stops a quarter spacing short
    // of the first it meets. The segments looked at are those within
    // kSpurReach points of this one, and the spurs among them.
    const Vec2 tip = p + dir * len;
    const float full = len;
    auto cut_at = [&](Vec2 c, Vec2 d) {
      const float den = cross(tip - p, d - c);
      if (!(std::fabs(den) > 1e-12f)) return;
      const float t = cross(c - p, d - c) / den, u = cross(c - p, tip - p) / den;
      if (t > 1e-4f && t <= 1.0f && u >= 0.0f && u <= 1.0f) len = std::fmin(len, t * full - 0.25f * sp);
    };
    for (std::size_t k = out.size() > kSpurReach ? out.size() - kSpurReach : 0; k + 2 < out.size(); ++k)
      cut_at(out[k], out[k + 1]);
    for (std::size_t k = j + 1; k + 1 < line.size() && k <= j + kSpurReach; ++k) cut_at(line[k], line[k + 1]);
    if (len < 0.5f * sp) continue;
    out.push_back(p + dir * len);
    out.push_back(p);
    spur.push_back(1);
    spur.push_back(1);
  }
  line = std::move(out);
}

// The pieces of the closed level lines inside the region; with `join`,
// those that meet at a line's first point (where it was opened to be
// clipped) are joined.
std::vector<CPath> clip_level(const CPaths& lines, const CPaths& region, ClipperLib::PolyFillType rule, bool join) {
  ClipperLib::Clipper clip;
  clip.AddPaths(region, ClipperLib::ptClip, true);
  CPaths open;
  open.reserve(lines.size());
  for (const CPath& c : lines) {
    if (c.size() < 2) continue;
    open.push_back(c);
    open.back().push_back(c.front());
  }
  clip.AddPaths(open, ClipperLib::ptSubject, false);
  ClipperLib::PolyTree tree;
  clip.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftNonZero, rule);
  CPaths pieces;
  ClipperLib::OpenPathsFromPolyTree(tree, pieces);
  // A piece ending where another begins (the point a closed line was opened
  // at) is one stretch of the line.
  auto same = [](const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b) { return a.X == b.X && a.Y == b.Y; };
  if (!join) return pieces;
  for (const CPath& c : lines) {
    if (c.size() < 2) continue;
    std::size_t ends = pieces.size(), starts = pieces.size();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (pieces[i].size() < 2) continue;
      if (ends == pieces.size() && same(pieces[i].back(), c.front())) ends = i;
      else if (starts == pieces.size() && same(pieces[i].front(), c.front())) starts = i;
    }
    if (ends == pieces.size() || starts == pieces.size() || ends == starts) continue;
    pieces[ends].insert(pieces[ends].end(), pieces[starts].begin() + 1, pieces[starts].end());
    pieces[starts].clear();
  }
  return pieces;
}

float row_distance(const GuidedRow& row, Vec2 p) {
  if (row.points.size() == 1) return distance(row.points[0], p);
  float best = std::numeric_limits<float>::infinity();
  for (std::size_t i = 1; i < row.points.size(); ++i)
    best = std::fmin(best, distance(p, closest_on_segment(p, row.points[i - 1], row.points[i])));
  return best;
}

// The offsets from the guide the region reaches, taken along its edges and
// not only at its corners: the middle of a long edge can lie nearer to a
// bent guide (or farther from it) than either end. The samples lie at most
// `step` apart, and the offset changes no faster than the position, so the
// range is widened by one step. Inside a closed guide (or between two of
// its arms) the distance is largest away from the outline: a grid over the
// region's box, each of its points within half a cell's diagonal of every
// point of its cell, bounds it there.
struct Reach {
  float o_min = std::numeric_limits<float>::infinity();
  float o_max = -std::numeric_limits<float>::infinity();
  float margin = 0.0f;
  double extent = 0.0;  // the largest coordinate of the region
};
Reach offset_reach(const Rings& rings, const ExtendedGuide& eg, float h) {
  Reach r;
  const float perimeter = rings_perimeter(rings);
  const float step = std::fmax(std::fmin(h, 10.0f), perimeter / 4096.0f);
  std::size_t near = 0;  // the samples are taken in order along the edges and the grid's rows
  auto take = [&](Vec2 p) {
    const float o = project(eg, p, near).offset;
    r.o_min = std::fmin(r.o_min, o);
    r.o_max = std::fmax(r.o_max, o);
  };
  for (const auto& ring : rings) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Vec2 a = ring[i], b = ring[(i + 1) % ring.size()];
      r.extent = std::fmax(r.extent, std::fmax(std::fabs(a.x), std::fabs(a.y)));
      take(a);
      const std::uint64_t n = ceil_capped(distance(a, b) / step, 4096);
      for (std::uint64_t k = 1; k < n; ++k) take(a + (b - a) * (static_cast<float>(k) / static_cast<float>(n)));
    }
  }
  const boundary::Box box = boundary::rings_box(rings);
  const float x0 = box.min_x, y0 = box.min_y, x1 = box.max_x, y1 = box.max_y;
  const float cell = std::fmax(step, std::fmax(x1 - x0, y1 - y0) / 64.0f);
  const std::uint64_t cols = ceil_capped((x1 - x0) / cell, 64) + 1, lines_y = ceil_capped((y1 - y0) / cell, 64) + 1;
  for (std::uint64_t j = 0; j < lines_y; ++j)
    for (std::uint64_t i = 0; i < cols; ++i)
      take({std::fmin(x1, x0 + cell * static_cast<float>(i)), std::fmin(y1, y0 + cell * static_cast<float>(j))});
  r.margin = std::isfinite(step) ? std::fmax(step, 0.75f * cell) : 0.0f;
  return r;
}

// The closed rings grown outward by `delta` (Clipper's units) without
// Clipper, where that is plainly exact: each edge moved out along its
// normal, the edges joined round an arc on the outer side of a corner and
// at their meeting point on the inner side. The result is kept only if no
// edge vanishes (its two ends swap), no ring turns over and no two edges
// of the result cross or touch: the grown rings are then the outline of
// the grown region. False (and `out` untouched) otherwise, or where the
// check's work would pass its bound; the caller offsets with Clipper then.
bool grow_rings(const CPaths& rings, double delta, double arc_tolerance, CPaths& out) {
  if (!(delta > 0.0)) return false;
  struct P {
    double x, y;
  };
  std::vector<std::vector<P>> grown;
  grown.reserve(rings.size());
  const double y = std::fmin(arc_tolerance, 0.25 * delta);
  const double step = 2.0 * std::acos(std::clamp(1.0 - y / delta, -1.0, 1.0));  // radians per arc point
  if (!(step > 1e-4)) return false;
  std::size_t total = 0;
  for (const CPath& r : rings) {
    const std::size_t n = r.size();
    if (n < 3) return false;
    double area = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const auto& a = r[i];
      const auto& b = r[(i + 1) % n];
      area += static_cast<double>(a.X) * static_cast<double>(b.Y) - static_cast<double>(b.X) * static_cast<double>(a.Y);
    }
    if (area == 0.0) return false;
    // The region lies to the left of its rings (outlines run
    // counter-clockwise, holes clockwise), so each edge moves to its right:
    // out of an outline, into a hole. The ring keeps its turning sense.
    const double sign = area > 0.0 ? 1.0 : -1.0;
    std::vector<P> nrm(n);
    for (std::size_t i = 0; i < n; ++i) {
      const auto& a = r[i];
      const auto& b = r[(i + 1) % n];
      const double dx = static_cast<double>(b.X - a.X), dy = static_cast<double>(b.Y - a.Y);
      const double len = std::hypot(dx, dy);
      if (!(len > 0.0)) return false;
      nrm[i] = {dy / len, -dx / len};
    }
    std::vector<P> g;
    g.reserve(n + 8);
    std::vector<std::size_t> first(n);  // the first point made at each corner
    for (std::size_t i = 0; i < n; ++i) {
      first[i] = g.size();
      // The corner at point i, between edge i-1 and edge i.
      const std::size_t h = (i + n - 1) % n;
      const P p{static_cast<double>(r[i].X), static_cast<double>(r[i].Y)};
      const P a = nrm[h], b = nrm[i];
      const double sin_a = a.x * b.y - a.y * b.x, cos_a = a.x * b.x + a.y * b.y;
      const double turn = std::atan2(sin_a, cos_a);  // > 0 where the ring turns left and the edges part
      if (turn < 0.0) {
        // Inner side: the two moved edges meet at p + delta (a + b) / (1 + cos).
        if (!(cos_a > -0.5)) return false;
        const double k = delta / (1.0 + cos_a);
        g.push_back({p.x + (a.x + b.x) * k, p.y + (a.y + b.y) * k});
      } else {
        const std::size_t steps = static_cast<std::size_t>(std::ceil(std::fabs(turn) / step));
        if (steps > 64) return false;
        const double ang0 = std::atan2(a.y, a.x);
        for (std::size_t k = 0; k <= steps; ++k) {
          const double t = steps ? ang0 + turn * static_cast<double>(k) / static_cast<double>(steps) : ang0;
          g.push_back({p.x + std::cos(t) * delta, p.y + std::sin(t) * delta});
        }
      }
    }
    // No edge turned round: each moved edge keeps its direction (a hole
    // shrunk past its middle comes out turned by half a turn, its sense
    // kept).
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = (i + 1) % n;
      const P from = g[j == 0 ? g.size() - 1 : first[j] - 1], b = g[first[j]];
      const double ex = static_cast<double>(r[j].X - r[i].X), ey = static_cast<double>(r[j].Y - r[i].Y);
      if (!((b.x - from.x) * ex + (b.y - from.y) * ey > 0.0)) return false;
    }
    double grown_area = 0.0;
    for (std::size_t i = 0; i < g.size(); ++i) {
      const P a = g[i], b = g[(i + 1) % g.size()];
      grown_area += a.x * b.y - b.x * a.y;
    }
    if (!(grown_area * sign > 0.0)) return false;
    total += g.size();
    grown.push_back(std::move(g));
  }
  // Rounded to Clipper's units, then every pair of edges whose x ranges
  // overlap tested, edges in order of their low x: bounded work.
  CPaths result;
  result.reserve(grown.size());
  struct Edge {
    ClipperLib::IntPoint a, b;
    ClipperLib::cInt x0, x1;
    std::uint32_t ring, index;
  };
  std::vector<Edge> edges;
  edges.reserve(total);
  for (std::size_t ri = 0; ri < grown.size(); ++ri) {
    CPath c;
    c.reserve(grown[ri].size());
    for (const P& q : grown[ri]) {
      const ClipperLib::IntPoint ip{static_cast<ClipperLib::cInt>(std::llround(q.x)),
                                    static_cast<ClipperLib::cInt>(std::llround(q.y))};
      if (!c.empty() && c.back().X == ip.X && c.back().Y == ip.Y) continue;
      c.push_back(ip);
    }
    while (c.size() > 1 && c.back().X == c.front().X && c.back().Y == c.front().Y) c.pop_back();
    if (c.size() < 3) return false;
    for (std::size_t i = 0; i < c.size(); ++i) {
      const auto& a = c[i];
      const auto& b = c[(i + 1) % c.size()];
      edges.push_back({a, b, std::min(a.X, b.X), std::max(a.X, b.X), static_cast<std::uint32_t>(ri),
                       static_cast<std::uint32_t>(i)});
    }
    result.push_back(std::move(c));
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& p, const Edge& q) {
    return p.x0 < q.x0 || (p.x0 == q.x0 && (p.ring < q.ring || (p.ring == q.ring && p.index < q.index)));
  });
  auto orient = [](const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b, const ClipperLib::IntPoint& c) {
    const double v = static_cast<double>(b.X - a.X) * static_cast<double>(c.Y - a.Y) -
                     static_cast<double>(b.Y - a.Y) * static_cast<double>(c.X - a.X);
    return v > 0.0 ? 1 : v < 0.0 ? -1 : 0;
  };
  const std::uint64_t budget = 64 * static_cast<std::uint64_t>(edges.size()) + 1024;
  std::uint64_t tests = 0;
  std::vector<std::size_t> active;
  for (std::size_t e = 0; e < edges.size(); ++e) {
    const Edge& q = edges[e];
    std::size_t kept = 0;
    for (std::size_t k = 0; k < active.size(); ++k) {
      const Edge& p = edges[active[k]];
      if (p.x1 < q.x0) continue;
      active[kept++] = active[k];
      if (++tests > budget) return false;
      if (std::max(p.a.Y, p.b.Y) < std::min(q.a.Y, q.b.Y) || std::max(q.a.Y, q.b.Y) < std::min(p.a.Y, p.b.Y)) continue;
      if (p.ring == q.ring) {
        const std::size_t m = result[p.ring].size();
        if ((p.index + 1) % m == q.index || (q.index + 1) % m == p.index) {
          // Neighbours share a point; they must not fold back onto each other.
          const bool p_first = (p.index + 1) % m == q.index;
          const Edge& f = p_first ? p : q;
          const Edge& s = p_first ? q : p;
          if (orient(f.a, f.b, s.b) == 0 &&
              (static_cast<double>(f.b.X - f.a.X) * static_cast<double>(s.b.X - s.a.X) +
                   static_cast<double>(f.b.Y - f.a.Y) * static_cast<double>(s.b.Y - s.a.Y) <
               0.0))
            return false;
          continue;
        }
      }
      const int o1 = orient(p.a, p.b, q.a), o2 = orient(p.a, p.b, q.b);
      const int o3 = orient(q.a, q.b, p.a), o4 = orient(q.a, q.b, p.b);
      if (o1 * o2 <= 0 && o3 * o4 <= 0) return false;  // crossing or touching
    }
    active.resize(kept);
    active.push_back(e);
  }
  out = std::move(result);
  return true;
}

// The closed level lines of the distance to the guide, asked for at
// growing distances. Near the guide each is an offset of the guide; farther
// out, of the lines of an earlier level (its base), simplified: the region
// within d of the guide grown by e is the region within d + e, so the lines
// are the same to within the base's simplification and arcs, and the base
// has shed the guide's small wiggles, whose offsets at a distance would
// otherwise pile hundreds deep on the inner side of every bend. A level at
// twice its base's distance becomes the next base, so few bases are made
// and the levels of one base lie exactly a spacing apart.
class LevelLines {
 public:
  LevelLines(const ExtendedGuide& eg, const Frame& f, float sp)
      : f_(f), eg_(&eg), far_(std::fmax(kBaseTolerance, std::fmin(kFarTolerance, kFarShare * sp))) {
    guide_step_ = std::fmax(kGuideStep, kGuideStepSpacings * static_cast<double>(sp));
    const double spacing = static_cast<double>(sp);
    const std::vector<Vec2> mid = ::boolean::simplify_chain(eg.e, std::fmin(0.05, 0.125 * spacing));
    std::vector<double> radii;
    for (std::size_t i = 1; i + 1 < mid.size(); ++i) {
      // The radius of the circle through three consecutive points.
      const Vec2 a = mid[i - 1], b = mid[i], c = mid[i + 1];
      const double twice_area = std::fabs(static_cast<double>(cross(b - a, c - a)));
      radii.push_back(static_cast<double>(distance(a, b)) * distance(b, c) * distance(c, a) / std::fmax(2.0 * twice_area, 1e-30));
    }
    tightest_ = std::numeric_limits<double>::infinity();
    first_base_ = tightest_;
    if (!radii.empty()) {
      tightest_ = *std::min_element(radii.begin(), radii.end());
      const auto tight = radii.begin() + static_cast<std::ptrdiff_t>(kTightShare * static_cast<double>(radii.size() - 1));
      std::nth_element(radii.begin(), tight, radii.end());
      first_base_ = std::fmax(kFirstBase, kBendReach * *tight);
    }
    const std::vector<Vec2> far = ::boolean::simplify_chain(mid, std::fmin(0.1, 0.25 * spacing));
    const std::vector<Vec2> farthest = ::boolean::simplify_chain(far, std::fmin(kFarGuide, kFarGuideShare * spacing));
    const std::vector<Vec2>* lines[4] = {&eg.e, &mid, &far, &farthest};
    for (int i = 0; i < 4; ++i) {
      // A closed guide is offset with its first segment once more at its
      // end, so that its two butt ends leave no notch in the levels at
      // the seam (the projection onto it keeps the closed line).
      CPath line = f.path(*lines[i]);
      if (eg.closed && lines[i]->size() > 2) line.push_back(line[1]);
      guide_[i].ArcTolerance = kArcTolerance * f.scale;
      guide_[i].AddPath(line, ClipperLib::jtRound, ClipperLib::etOpenButt);
      guide_points_[i] = line.size();
    }
  }

  void at(double d, CPaths& out) {
    if (d < first_base_ && d >= guide_step_ && guide_points_[guide_for(d)] > kFewGuidePoints) {
      // Short of the first base, the levels of each stretch of guide_step_
      // are offsets of the guide's own level at its start, simplified.
      const double from = std::floor(d / guide_step_) * guide_step_;
      if (from != guide_base_d_) {
        guide_base_d_ = from;
        offset_guide(from, out);
        rebase(out, from);
        if (from == d) return;
      }
      grow_base(d, out);
    } else if (!chained_) {
      offset_guide(d, out);
      if (d >= first_base_) {
        rebase(out, d);
        chained_ = true;
      }
    } else {
      grow_base(d, out);
      if (d >= std::fmax(2.0 * base_d_, first_base_)) rebase(out, d);
    }
  }

 private:
  // The base grown to the level at d.
  void grow_base(double d, CPaths& out) {
    if (!grow_rings(base_rings_, (d - base_d_) * f_.scale, base_.ArcTolerance, out))
      base_.Execute(out, (d - base_d_) * f_.scale);
  }

  // Which of the guide's lines a level at d is an offset of.
  int guide_for(double d) const {
    return d <= kFineReach                                   ? 0
           : d <= std::fmax(kCoarseReach, 0.5 * tightest_)   ? 1
           : d <= std::fmax(2.0 * kCoarseReach, tightest_)   ? 2
                                                             : 3;
  }

  void offset_guide(double d, CPaths& out) { guide_[guide_for(d)].Execute(out, d * f_.scale); }

  void rebase(const CPaths& lines, double d) {
    const float tolerance = std::clamp(kBaseShare * static_cast<float>(d), kBaseTolerance, far_);
    CPaths kept;
    std::vector<Vec2> ring;
    for (const CPath& c : lines) {
      ring.clear();
      for (const auto& q : c) ring.push_back(f_.from(q));
      ring = simplify_ring(ring, tolerance);
      if (ring.size() >= 3) kept.push_back(f_.path(ring));
    }
    base_.Clear();
    base_.ArcTolerance = static_cast<double>(tolerance) * f_.scale;
    base_.AddPaths(kept, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    base_rings_ = kept;
    base_d_ = d;
    // The base's own distance from the guide (the median over its points,
    // which the far ends of the extended guide, rounded off by the
    // offsets, do not sway): its lines lie a little inside the level they
    // stand for (chords of arcs, simplified), and the levels offset from
    // it are measured from where it lies, so that the little does not add
    // up from base to base.
    std::vector<float> off;
    for (const CPath& c : kept)
      for (const auto& q : c) off.push_back(std::fabs(project(*eg_, f_.from(q)).offset) - static_cast<float>(d));
    float mid = 0.0f;
    if (!off.empty()) {
      std::nth_element(off.begin(), off.begin() + static_cast<std::ptrdiff_t>(off.size() / 2), off.end());
      mid = off[off.size() / 2];
    }
    if (std::isfinite(mid)) base_d_ = d + static_cast<double>(std::clamp(mid, -far_, far_));
  }

  const Frame& f_;
  const ExtendedGuide* eg_;
  float far_;  // the largest tolerance of a base
  double tightest_ = 0.0;    // the radius of the guide's tightest bend
  double first_base_ = 0.0;  // the distance of the first base
  ClipperLib::ClipperOffset guide_[4], base_;
  double base_d_ = 0.0;  // 0 while there is no base
  double guide_base_d_ = -1.0;  // the distance of the guide's level the base was made from
  double guide_step_ = 0.0;     // how far apart the bases made from the guide lie
  bool chained_ = false;        // the base is made from an earlier base's level
  CPaths base_rings_;           // the base's rings
  std::size_t guide_points_[4] = {0, 0, 0, 0};
};

}  // namespace

std::vector<GuidedRow> level_rows(const Rings& rings, const ExtendedGuide& eg, const GuidedSettings& s, bool* capped) {
  std::vector<GuidedRow> rows;
  if (capped) *capped = false;
  const float sp = at_least(s.spacing_mm, 0.1f);
  const float h = at_least(s.stitch_mm, 1.0f);
  if (!std::isfinite(eg.total) || eg.e.size() < 2) return rows;

  const Reach reach = offset_reach(rings, eg, h);
  if (!(reach.o_max >= reach.o_min)) return rows;
  const std::int32_t k_lo = sat_i32(std::floor((reach.o_min - 0.5f * sp - reach.margin) / sp));
  const std::int32_t k_hi = sat_i32(std::ceil((reach.o_max + 0.5f * sp + reach.margin) / sp));
  if (k_hi < k_lo) return rows;
  const std::int64_t levels = std::max<std::int64_t>(k_hi, -std::int64_t{k_lo});
  std::uint64_t edges = 0;
  for (const auto& ring : rings) edges += ring.size();

  double extent = reach.extent;
  for (Vec2 p : eg.e) extent = std::fmax(extent, std::fmax(std::fabs(p.x), std::fabs(p.y)));
  extent += static_cast<double>(levels + 1) * sp;
  if (!std::isfinite(extent)) return rows;
  Frame f;
  f.scale = std::fmin(kScale, kFastRange / std::fmax(extent, 1.0));
  f.swap = sweep_in_x(eg.e);
  CPaths region;
  for (const auto& ring : rings) region.push_back(f.path(ring));
  const auto rule = s.fill_rule == objects::FillRule::NonZero ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd;

  std::uint64_t work = 0;
  double length = 0.0;  // of the rows made, mm
  CPaths lines, batch, alone;  // a level's lines: opened outside the region's box, or lying over it
  std::vector<Vec2> line;
  std::vector<char> spurs;
  // The region's box in Clipper's units: a closed level line is opened at
  // a point outside it, so that no piece of it inside runs through the
  // point it was opened at.
  ClipperLib::cInt bx0 = std::numeric_limits<ClipperLib::cInt>::max(), by0 = bx0;
  ClipperLib::cInt bx1 = std::numeric_limits<ClipperLib::cInt>::min(), by1 = bx1;
  for (const CPath& r : region)
    for (const auto& q : r) {
      bx0 = std::min(bx0, q.X);
      by0 = std::min(by0, q.Y);
      bx1 = std::max(bx1, q.X);
      by1 = std::max(by1, q.Y);
    }
  auto sew_pieces = [&](const CPaths& pieces) {
    for (const CPath& piece : pieces) {
      if (piece.size() < 2) continue;
      work += piece.size();
      line.clear();
      for (const auto& q : piece) {
        const Vec2 v = f.from(q);
        if (line.empty() || distance(v, line.back()) > 1e-5f) line.push_back(v);
      }
      if (line.size() < 2) continue;
      for (std::size_t j = 1; j < line.size(); ++j) length += static_cast<double>(distance(line[j - 1], line[j]));
      // Which level the piece lies on: its distance from the guide in
      // spacings (levels lie a spacing apart, row 0 on the guide).
      const float o = std::fabs(project(eg, (line[0] + line[1]) * 0.5f).offset);
      const std::int64_t level = static_cast<std::int64_t>(std::llround(o / sp));
      const bool row_zero = level == 0;
      if (row_zero)
        spurs.assign(line.size(), 0);
      else
        spur_ridges(eg, static_cast<float>(level) * sp, line, spurs, sp, rings, s.fill_rule);
      add_rows(eg, line, spurs, level, row_zero, sp, k_lo, k_hi, rows);
    }
  };
  auto flush = [&]() {
    if (!batch.empty()) sew_pieces(clip_level(batch, region, rule, false));
    if (!alone.empty()) sew_pieces(clip_level(alone, region, rule, true));
    batch.clear();
    alone.clear();
  };
  LevelLines level_lines(eg, f, sp);
  // A few levels are clipped at a time: each pass over the region's edges
  // serves them all, while the pass's work grows with the lines it holds
  // side by side.
  const std::int64_t levels_per_clip = std::clamp<std::int64_t>(static_cast<std::int64_t>(edges / 300), 1, 8);
  // No level farther out than this meets the region.
  const double farthest =
      std::fmax(std::fabs(static_cast<double>(reach.o_min)), std::fabs(static_cast<double>(reach.o_max))) + reach.margin;
  for (std::int64_t level = 0; level <= levels; ++level) {
    const bool row_zero = level == 0;
    if (row_zero && !(k_lo <= 0 && k_hi >= 0)) continue;
    const double d = row_zero ? kRowZero : static_cast<double>(level) * static_cast<double>(sp);
    if (d > farthest) break;
    level_lines.at(d, lines);
    for (const CPath& c : lines) work += c.size();
    if (work > kMaxRowWork || length / static_cast<double>(h) > kMaxRowStitches) {
      if (capped) *capped = true;
      break;
    }
    for (CPath& c : lines) {
      if (c.size() < 2) continue;
      const auto out = std::find_if(c.begin(), c.end(), [&](const ClipperLib::IntPoint& q) {
        return q.X < bx0 || q.X > bx1 || q.Y < by0 || q.Y > by1;
      });
      if (out == c.end()) {
        // Wholly over the region's box (a ring inside a closed guide): its
        // pieces meeting where it was opened are joined, so it is clipped
        // with others of its kind.
        alone.push_back(std::move(c));
        continue;
      }
      std::rotate(c.begin(), out, c.end());
      batch.push_back(std::move(c));
    }
    if (level % levels_per_clip == levels_per_clip - 1) flush();
  }
  flush();
  std::stable_sort(rows.begin(), rows.end(), [](const GuidedRow& a, const GuidedRow& b) {
    return a.row < b.row || (a.row == b.row && a.positions.front() < b.positions.front());
  });
  return rows;
}

RowPoint nearest_on(const GuidedRow& row, Vec2 p) {
  RowPoint best;
  for (std::size_t i = 1; i < row.points.size(); ++i) {
    const Vec2 q = closest_on_segment(p, row.points[i - 1], row.points[i]);
    const float dd = distance(p, q);
    if (dd < best.distance) best = {q, i - 1, dd};
  }
  return best;
}

}  // namespace detail

std::vector<GuidedRow> guided_rows(const Rings& rings, const std::vector<Vec2>& guide, const GuidedSettings& s,
                                   bool* capped) {
  if (capped) *capped = false;
  const Rings kept = detail::prepare_region(rings, s.fill_rule);
  if (kept.empty() || guide.size() < 2) return {};
  return detail::level_rows(kept, detail::extend(kept, guide), s, capped);
}

std::optional<std::size_t> nearest_row(const std::vector<GuidedRow>& rows, Vec2 p) {
  std::optional<std::size_t> best;
  float best_d = 0.0f;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const float d = detail::row_distance(rows[i], p);
    if (!best || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

}  // namespace stitches::fill::guided
