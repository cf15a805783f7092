// What travel shows on sewn rows, as the needle judges a way before and
// after it is laid, and how travel leaves a row's end: a step off the
// needle's hole, or the row's end sewn again back to a needle from which a
// way leaves clean.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include "algo/stitches/fill/guided_stitch.h"

namespace stitches::fill::guided::detail {
namespace {

using ::geom::cross;
using ::geom::distance;
using ::geom::dot;

// How much of the first leg of travel leaving a row end inside the shape is
// looked at for sewn stitches under it, where a first step off the row is
// weighed, in spacings.
constexpr float kLeaveLook = 2.0f;
// The step at which that leg is sampled, in spacings, and at most, mm:
// past the hole's half spacing a leg leaving at 50 degrees to the stitch
// lies beside it for only about a seventh of a spacing.
constexpr float kLeaveSample = 0.05f;
constexpr float kLeaveSampleMost = 0.05f;
// The turns of the step off a row end from square off the stitch just
// sewn towards it, radians: the first, square, keeps the way off that
// stitch; the others lie between it and a tip sewn through the same hole
// at up to 180 degrees from it.
constexpr float kLeaveTurns[] = {0.0f, 0.2f, 0.35f, 0.5f};
// The step at which travel is sampled for where it shows on sewn rows, mm,
// and the finer one where it comes out of the needle's hole, between rows
// that meet there; and how much of a way, from the needle, is sampled
// finely, in spacings.
constexpr float kShownSample = 0.1f;
constexpr float kHoleSample = 0.01f;
constexpr float kHoleLook = 1.5f;

// Calls f(x, share) at the middle of each of the equal parts, none longer
// than `step`, of each stitch of the way from `from` through pts, with the
// length of that part; stops, returning true, where f returns true.
template <class F>
bool sample_way(Vec2 from, const std::vector<Vec2>& pts, float step, F&& f) {
  Vec2 q = from;
  for (Vec2 p : pts) {
    const float len = distance(q, p);
    const std::uint64_t n = ceil_capped(len / step, 100000);
    for (std::uint64_t i = 0; i < n; ++i)
      if (f(::geom::lerp(q, p, (static_cast<float>(i) + 0.5f) / static_cast<float>(n)), len / static_cast<float>(n)))
        return true;
    q = p;
  }
  return false;
}

// The way from `from` through pts parted where it has run `run`: `first`
// up to there (ending at the point there), `rest` the points after it.
void part_way(Vec2 from, const std::vector<Vec2>& pts, float run, std::vector<Vec2>& first, std::vector<Vec2>& rest) {
  first.clear();
  rest.clear();
  Vec2 q = from;
  for (Vec2 p : pts) {
    if (run > 0.0f) {
      const float len = distance(q, p);
      if (len <= run) {
        first.push_back(p);
      } else {
        first.push_back(::geom::lerp(q, p, run / len));
        rest.push_back(p);
      }
      run -= len;
    } else {
      rest.push_back(p);
    }
    q = p;
  }
}

}  // namespace

// The length of the way from `from` through pts (to a, its last point)
// that lies within half a spacing of a sewn stitch away from the outline,
// sampled every half spacing, leaving out three quarters of a spacing at
// either end (where the way leaves one row and meets the next).
float Needle::on_sewn_length(Vec2 from, const std::vector<Vec2>& pts, Vec2 a) {
  const float h = 0.5f * sp;
  float on = 0.0f;
  sample_way(from, pts, h, [&](Vec2 x, float share) {
    if (distance(x, from) > 0.75f * sp && distance(x, a) > 0.75f * sp && on_sewn_stitch(x, h)) on += share;
    return false;
  });
  return on;
}

// The link laid from stitch `at` on to a, where it holds travel and
// shows on sewn rows (see shows_on_sewn), is taken back: where `short_only`,
// only a link no longer than a step between rings, which leaves too little
// of itself between the ends on_sewn_length leaves out to be judged by it.
// True where it was taken back. Travel is never put on the grid of sewn
// stitches, so none of it is left there.
bool Needle::taken_back(std::size_t at, Vec2 a, bool short_only) {
  if (at == 0 || out.size() <= at) return false;
  if (std::none_of(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), [](const Stitch& q) { return q.travel; }))
    return false;
  std::vector<Vec2> laid = points_from(at);
  if (laid.back() != a) laid.push_back(a);
  const Vec2 from{out[at - 1].x, out[at - 1].y};
  if (short_only && !(way_length(from, laid, a) <= kRingStep * sp)) return false;
  // Judged from where the needle stood before the link (the row it
  // leaves, the stitches sewn so far).
  const std::vector<Stitch> kept = take_off(at);
  if (shows_on_sewn(laid)) return true;
  out.insert(out.end(), kept.begin(), kept.end());
  return false;
}

// The row's end is a tip wedged between rows sewn through the same hole
// (rows meeting at a ridge of the guide's distance): however the travel
// leaves the hole, the rows on either side of it lie within half a spacing
// of it for a little way past the hole's own half spacing. Sewn back along
// the row to a needle before the tip, where the row runs on through the
// needle on both sides, the needle can leave square off the row, and a way
// from there is looked for, hidden under rows to come, else kept to the
// outline. Doubling a stitch or two is better than travel shown over the
// fill, or a jump.
bool Needle::doubled_back_instead(std::size_t at, Vec2 a) {
  constexpr std::size_t kMostBack = 2;
  if (at < 2 || out.size() <= at || work.exhausted()) return false;
  std::vector<Vec2> laid = points_from(at);
  laid.push_back(a);
  const std::vector<Stitch> kept = take_off(at);
  // Only a way that shows where it comes out of the hole: one that shows
  // farther on does so wherever it leaves from.
  std::vector<Vec2> leaving, rest;
  part_way(last(), laid, kHoleLook * sp, leaving, rest);
  const bool shows = shows_on_sewn(leaving);
  // The row's needles back from its end, as long as they are sewn.
  std::vector<Vec2> back;
  for (std::size_t j = at - 1; shows && j >= 1 && back.size() < kMostBack; --j) {
    if (out[j].jump || out[j].travel || out[j - 1].travel) break;
    back.push_back(Vec2{out[j - 1].x, out[j - 1].y});
  }
  using Over = route::InsideTravel::Over;
  for (std::size_t k = 0; k < back.size(); ++k)
    for (Over over : {Over::Hidden, Over::Outline}) {
      for (std::size_t i = 0; i <= k; ++i) push(back[i], false, false);
      const std::size_t way_at = out.size();
      if (travel_inside(a, over)) {
        std::vector<Vec2> way = points_from(way_at);
        way.push_back(a);
        cut_to(way_at);
        if (!shows_on_sewn(way)) {
          for (std::size_t i = 0; i + 1 < way.size(); ++i) push(way[i], false, true);
          return true;
        }
      }
      cut_to(at);
    }
  out.insert(out.end(), kept.begin(), kept.end());
  return false;
}

// Some point of the way from the needle through pts lies where the
// measure of shown travel looks: within half a spacing of a sewn stitch,
// farther than kEdgeHides from the outline. Sampled every tenth of a
// millimetre, finer than on_sewn_length, as a way that only grazes a row
// shows there. Within half a spacing of the needle the thread comes out of
// its hole beside the row just sewn and any stitch sewn through that hole:
// those it does not lie on.
bool Needle::shows_on_sewn(const std::vector<Vec2>& pts) { return shown_on_sewn(pts, 0.0f) > 0.0f; }

// The length of the way from the needle through pts that shows on sewn
// stitches as shows_on_sewn finds it, counted only until it exceeds
// `enough`. Its first kHoleLook spacings are sampled every kHoleSample mm:
// leaving the hole between stitches through it, a way may lie within half
// a spacing of one of them for only a few hundredths of a millimetre past
// the hole's own half spacing.
float Needle::shown_on_sewn(const std::vector<Vec2>& pts, float enough) {
  const Vec2 from = last();
  const std::size_t tail = row_tail();
  float shown = 0.0f;
  auto count = [&](Vec2 x, float share) {
    if (!shows_at(x, tail)) return false;
    shown += share;
    return shown > enough;
  };
  std::vector<Vec2> first, rest;
  part_way(from, pts, kHoleLook * sp, first, rest);
  if (sample_way(from, first, kHoleSample, count) || first.empty()) return shown;
  sample_way(first.back(), rest, kShownSample, count);
  return shown;
}

// A way kept to the outline that shows on sewn stitches past the needle's
// hole for longer than what a jump is weighed as (against travel shown)
// is worse than the jump: it gives way to the next kind of link. Only a
// way at least that long can.
bool Needle::shows_as_much_as_a_jump(Vec2 a, const std::vector<Vec2>& pts) {
  constexpr float kMost = kJumpWeight / kExposedWeight;
  return way_length(last(), pts, a) > kMost && shown_on_sewn(pts, kMost) > kMost;
}

// x lies on a sewn stitch as shows_on_sewn looks: within half a spacing
// of the needle standing at a row's end (its tail from `tail` on, see
// row_tail), the row's own stitches and those through the needle's hole
// left out.
bool Needle::shows_at(Vec2 x, std::size_t tail) {
  const float h = 0.5f * sp;
  const Vec2 from = last();
  const bool by_hole = tail < out.size() && distance(x, from) <= h;
  return on_sewn_stitch(x, h, tail, by_hole ? std::optional(from) : std::nullopt);
}

// The points of the stitches from `at` on.
std::vector<Vec2> Needle::points_from(std::size_t at) const {
  std::vector<Vec2> pts;
  for (std::size_t i = at; i < out.size(); ++i) pts.push_back(Vec2{out[i].x, out[i].y});
  return pts;
}

// The output cut back to its first n stitches; the sewn stitches bucketed
// for lookups no farther than that.
void Needle::cut_to(std::size_t n) {
  out.resize(n);
  bucketed = std::min(bucketed, out.size());
}

// The stitches from `at` on, taken off the output.
std::vector<Stitch> Needle::take_off(std::size_t at) {
  std::vector<Stitch> taken(out.begin() + static_cast<std::ptrdiff_t>(at), out.end());
  cut_to(at);
  return taken;
}

std::size_t Needle::row_tail() const {
  // A bound on the stitches walked back: half a spacing holds a few of any
  // sensible length.
  constexpr std::size_t kMostBack = 256;
  const Vec2 from = last();
  auto sewn_at = [&](std::size_t i) { return !out[i].jump && !out[i].travel && !out[i - 1].travel; };
  std::size_t tail = out.size();
  while (tail >= 2 && out.size() - tail < kMostBack && sewn_at(tail - 1) &&
         distance(Vec2{out[tail - 2].x, out[tail - 2].y}, from) <= 0.5f * sp)
    --tail;
  if (tail >= 2 && sewn_at(tail - 1)) --tail;
  return tail;
}

// Travel leaving the end of a row inside the shape back at less than a
// right angle to the stitch just sewn lies within half a spacing of that
// stitch past the needle hole: leaving at an angle t to it, for half a
// spacing over sin t from the hole, farther the narrower the angle. A
// first step of half a spacing off the hole, on the travel's side, stays
// within the hole's own half spacing (where the thread comes out of the
// hole). Square off the stitch, the way from there keeps at least half a
// spacing off it; where an earlier row's tip is sewn through the same hole
// on that side, a step turned towards the stitch just sewn, between the
// two, keeps the way off both. Of the steps, the one after which the way's
// start lies on the least sewn thread is taken (past the hole's half
// spacing any, within it any but the row's own and those through the
// hole: the tips of rows stacked with the row's end may lie on the step's
// side), where that is less than without a step, and the step stays
// inside the shape and crosses no sewn stitch.
std::optional<Vec2> Needle::step_off_row_end(Vec2 first) {
  const std::size_t n = out.size();
  if (n < 2 || out[n - 1].travel || out[n - 1].jump || out[n - 2].travel) return std::nullopt;
  const Vec2 from = last(), v = first - from;
  const float vl = ::geom::length(v);
  if (!(vl > sp) || !shape_index.is_clear(from, 0.05f)) return std::nullopt;
  // The row's last stitches by the hole, and the stitches through it: the
  // thread comes out of the hole beside them. Of the sewn stitches through
  // the hole, the one the way leaves at the narrowest angle (the row's
  // last, or where the row's end was sewn again back to this needle, the
  // one before): `row_from` its far end.
  const std::size_t tail = row_tail();
  Vec2 row_from{out[n - 2].x, out[n - 2].y};
  float narrowest = -1.0f;
  constexpr std::size_t kLookBack = 8;
  for (std::size_t i = std::max<std::size_t>(std::min(tail, n - std::min(n, kLookBack)), 1); i < n; ++i) {
    if (distance(Vec2{out[i].x, out[i].y}, from) > 1e-4f) continue;
    for (std::size_t j : {i - 1, i + 1}) {
      if (j >= n || out[std::max(i, j)].jump || out[std::max(i, j)].travel) continue;
      const Vec2 u = Vec2{out[j].x, out[j].y} - from;
      const float ul = ::geom::length(u);
      if (!(ul > 1e-6f)) continue;
      if (const float c = dot(u, v) / (ul * vl); c > narrowest) {
        narrowest = c;
        row_from = Vec2{out[j].x, out[j].y};
      }
    }
  }
  const Vec2 r = from - row_from;
  const float rl = ::geom::length(r);
  if (!(rl > 1e-6f) || !(dot(r, v) < 0.0f)) return std::nullopt;
  // Two samples' worth less of the leg on sewn stitches: more than the
  // sampling's own jitter where the leg crosses a row.
  const float sample = std::fmin(kLeaveSample * sp, kLeaveSampleMost);
  const float gain = 2.0f * sample;
  // Past the hole's half spacing the leg lies beside the stitch for half a
  // spacing times 1 / sin t - 1, along it as far as the stitch runs: where
  // that is less than the gain asked of the step, it is not weighed.
  const float off = cross(r, v) / rl;
  const float sine = std::fabs(off) / vl;
  const float cosine = std::sqrt(std::fmax(1.0f - sine * sine, 1e-12f));
  const float beside = std::fmin(0.5f * sp / std::fmax(sine, 1e-6f), rl / cosine) - 0.5f * sp;
  if (!(std::fabs(off) > 1e-6f) || !(beside >= gain)) return std::nullopt;
  // The length of the way from the needle through `via` and on along the
  // first leg (up to kLeaveLook spacings of it) lying on sewn stitches,
  // those beside the hole left out within its half spacing.
  auto shown_near = [&](Vec2 via) {
    const float look = std::fmin(kLeaveLook * sp, distance(via, first));
    const Vec2 to = ::geom::lerp(via, first, look / std::fmax(distance(via, first), 1e-6f));
    float on = 0.0f;
    sample_way(from, {via, to}, sample, [&](Vec2 x, float share) {
      if (shows_at(x, tail)) on += share;
      return false;
    });
    return on;
  };
  const float unstepped = shown_near(from);
  // The steps: square off the stitch, and turned from there towards the
  // stitch, back along it (a tip sewn through the hole lies on the far
  // side of square), by kLeaveTurns.
  const Vec2 back = (row_from - from) * (1.0f / rl);
  const float side = off > 0.0f ? -1.0f : 1.0f;
  std::optional<Vec2> best;
  float best_shown = unstepped - gain;
  for (float turn : kLeaveTurns) {
    // At `turn` (radians) from square, towards the stitch.
    const float square = 0.5f * std::numbers::pi_v<float>;
    const float c = std::cos(square - turn), sn = std::sin(square - turn);
    const Vec2 dir{back.x * c - side * back.y * sn, side * back.x * sn + back.y * c};
    const Vec2 step = from + dir * (0.5f * sp);
    const float shown = shown_near(step);
    if (!(shown <= best_shown)) continue;
    if (!shape_index.contains(step) || !route::link_stays_inside(shape_index, from, step) ||
        !route::link_stays_inside(shape_index, step, first) || crosses_sewn(from, step) || crosses_sewn(step, first))
      continue;
    best = step;
    best_shown = shown;
    if (shown <= 0.0f) break;
  }
  return best;
}

}  // namespace stitches::fill::guided::detail
