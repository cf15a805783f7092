#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "algo/boolean/polygon.h"
#include "algo/stitches/fill/guided_stitch.h"

// The needle of the guided fill: the stitch grid along each row, and the
// links between rows and blocks.

namespace stitches::fill::guided::detail {
namespace {

using ::geom::cross;
using ::geom::distance;
using ::geom::dot;

// How far a stitch may stray from the bent row it sews, in spacings.
constexpr float kBendTolerance = 0.1f;
// The cell of the grid on which sewn stitches are looked up.
constexpr float kCrossCell = 2.0f;
// The most cells of the grid on which the rows' segments are looked up
// (the cells are made wider for rows spread wider than that).
constexpr std::size_t kMostRowCells = std::size_t{1} << 21;
// The step of a way along the outline laid close to it, where the ordinary
// way's chords would cut across row ends lying along the outline.
constexpr float kFineWay = 0.5f;
// How far into the shape travel along the outline moves where it passes
// rows still to be sewn, in spacings.
constexpr float kHiddenInset = 1.5f;
// How near the outline travel lies on it.
constexpr float kOnOutline = 0.05f;
// How far round a sewn stitch the cells of the travel grid count as
// covered, so that a hidden way keeps off sewn rows instead of grazing
// them from the cell beside (where it would show on them): half a spacing,
// up to this many mm. Wider, round rows of sparse spacing the cover closes
// the cells where a way leaves one row for the next, and the way is
// searched for away from the outline it would keep to. Rows no farther
// apart than the travel grid's finest cell pass through every cell they
// sew over, which leaves no cell beside them to graze: they mark the cells
// they pass only.
constexpr float kHiddenCover = 0.5f;
constexpr float kCoverFromSpacing = 0.5f;
// How far short of a piece's sharp tip travel along it turns, in spacings.
constexpr float kTipCut = 2.0f;
// How far from sewn stitches travel keeps where it cuts short of a corner
// lying on them, in spacings: more than the half spacing within which it
// would show on them.
constexpr float kClearOfSewn = 0.6f;
// How near a way along a row comes back to a point for the stretch
// between to count as a loop left out, in spacings, and how many points
// ahead a loop is looked for.
constexpr float kLoopClose = 0.1f;
constexpr std::size_t kLoopReach = 64;
// How far travel setting off back along the row just sewn is moved off it, in spacings.
constexpr float kOffTheRow = 1.0f;
// A gap between two row ends no wider than this, in spacings (a hairline
// between spikes of the outline), is stepped straight across: the rows'
// own thread covers it, where the way round would run down one spike and
// up the next.
constexpr float kHairline = 0.5f;

// Where a way along a row comes back to within `close` of a point it
// passed a few points before (a spur where the row runs out along a ridge
// and back, its ends not quite the same point), the stretch between is
// left out: the needle need not go out and back, and the spur's far end
// may lie on the row beside it, sewn already. Each point looks at most
// kLoopReach points ahead; the way's last point stays.
void leave_out_loops(std::vector<Vec2>& way, float close) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < way.size(); ++i) {
    way[kept++] = way[i];
    std::size_t back_at = i;
    for (std::size_t j = i + 2; j + 1 < way.size() && j <= i + kLoopReach; ++j)
      if (distance(way[i], way[j]) <= close) back_at = j;
    i = back_at;
  }
  way.resize(kept);
}

// How many stitches of a row's needles are boxed together where a step is
// tested against them.
constexpr std::size_t kNeedleRun = 32;

// How near a row passes a place where the guide crosses itself to pass
// through it, mm (row 0 lies on the guide to within rounding; every other
// row lies a spacing or more from it).
constexpr float kOnCrossing = 0.01f;

// A place where the guide crosses itself on a row: the row's segment, the
// share of the way along it, and the point of the segment there.
struct RowCrossing {
  std::size_t segment;
  float share;
  Vec2 at;
};

// The places where a row passes through a crossing of the guide, in order
// along the row. Each segment looks up the crossings by position: those
// its ends' positions span, where it runs along the guide, else (a leap
// where the row passes from one strand to the other) those at either
// end's position.
void row_crossings(const ExtendedGuide& eg, const GuidedRow& row, std::vector<RowCrossing>& out) {
  out.clear();
  if (eg.crossings.empty()) return;
  using C = ExtendedGuide::Crossing;
  auto from_position = [&](float p) {
    return std::lower_bound(eg.crossings.begin(), eg.crossings.end(), p,
                            [](const C& c, float v) { return c.position < v; });
  };
  std::size_t last_first = 0;  // the first place found on the segment before
  for (std::size_t j = 0; j + 1 < row.points.size(); ++j) {
    const Vec2 a = row.points[j], b = row.points[j + 1];
    const float p0 = row.positions[j], p1 = row.positions[j + 1];
    const float lo = std::fmin(p0, p1), hi = std::fmax(p0, p1);
    const std::size_t first = out.size();
    auto look = [&](float from, float to) {
      for (auto it = from_position(from - kOnCrossing); it != eg.crossings.end() && it->position <= to + kOnCrossing; ++it) {
        const Vec2 q = closest_on_segment(it->at, a, b);
        if (!(distance(q, it->at) <= kOnCrossing)) continue;
        const float len = distance(a, b);
        const float share = len > 0.0f ? distance(a, q) / len : 0.0f;
        // A crossing at a point of the row is found from both its segments.
        bool known = false;
        for (std::size_t k = last_first; k < out.size() && !known; ++k) known = distance(out[k].at, q) <= kOnCrossing;
        if (!known) out.push_back({j, share, q});
      }
    };
    if (hi - lo <= 2.0f * distance(a, b) + kOnCrossing) {
      look(lo, hi);
    } else {
      look(p0, p0);
      look(p1, p1);
    }
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
              [](const RowCrossing& x, const RowCrossing& y) { return x.share < y.share; });
    last_first = first;
  }
}

}  // namespace

float way_length(Vec2 from, const std::vector<Vec2>& pts, Vec2 to) {
  float len = 0.0f;
  for (Vec2 p : pts) {
    len += distance(from, p);
    from = p;
  }
  return len + distance(from, to);
}

Needle::Needle(const Rings& outline_rings_, const ExtendedGuide& eg_, const std::vector<GuidedRow>& rows_,
               const GuidedSettings& s_, Work& work_, RowGrid* grid)
    : outline_rings(outline_rings_),
      eg(eg_),
      rows(rows_),
      s(s_),
      work(work_),
      sp(at_least(s_.spacing_mm, 0.1f)),
      step(at_least(s_.stitch_mm, 0.1f)),
      minimum(s_.min_stitch_mm ? *s_.min_stitch_mm : 0.25f * step),
      maximum(at_least(s_.max_stitch_mm ? *s_.max_stitch_mm : 1.5f * step, 0.1f)),
      link_step(at_least(s_.stitch_mm, 2.0f)),
      stagger(s_.stagger_fraction > 0.000001f && s_.stagger_repeats != 0),
      repeats(std::llabs(static_cast<std::int64_t>(static_cast<std::int32_t>(s_.stagger_repeats)))),
      shape_index(edges::EdgeIndex::from_rings(outline_rings_, s_.fill_rule)),
      sewn(rows_.size(), 0),
      row_grid(grid),
      inside(outline_rings_, s_.fill_rule, &shape_index, sp > kCoverFromSpacing ? std::fmin(0.5f * sp, kHiddenCover) : 0.0f) {
  if (!row_grid) row_grid = &own_grid.emplace(rows_);
  k_first = rows.front().row;
  row_pieces.assign(static_cast<std::size_t>(std::int64_t{rows.back().row} - k_first + 1), {0, 0});
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t e = i;
    while (e < rows.size() && rows[e].row == rows[i].row) ++e;
    row_pieces[static_cast<std::size_t>(std::int64_t{rows[i].row} - k_first)] = {i, e};
    i = e;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const GuidedRow& r = rows[i];
    auto add = [&](std::size_t from, std::size_t to) {
      if (to <= from) return;
      const auto [lo, hi] = std::minmax_element(r.positions.begin() + static_cast<std::ptrdiff_t>(from),
                                                r.positions.begin() + static_cast<std::ptrdiff_t>(to) + 1);
      other_parts[r.other_row].push_back({i, *lo, *hi});
    };
    add(0, r.head_from == 0 ? 0 : r.head_from - 1);
    if (r.head_to != 0) add(r.head_to + 1, r.points.size() - 1);
  }

}

// p lies on rows already sewn: within half a spacing of a sewn piece, away
// from its ends.
bool Needle::over_sewn(Vec2 p) const {
  const Projection pr = project(eg, p);
  const float k = std::round(pr.offset / sp) - static_cast<float>(k_first);
  if (!(k >= 0.0f && k < static_cast<float>(row_pieces.size()))) return false;
  const auto [b, e] = row_pieces[static_cast<std::size_t>(k)];
  for (std::size_t i = b; i < e; ++i) {
    if (!sewn[i]) continue;
    const GuidedRow& r = rows[i];
    if (r.positions[r.head_from] + 0.5f * sp < pr.position && pr.position < r.positions[head_end(r)] - 0.5f * sp)
      return true;
  }
  if (const auto it = other_parts.find(static_cast<std::int32_t>(k) + k_first); it != other_parts.end())
    for (const OtherPart& o : it->second)
      if (sewn[o.piece] && o.lo + 0.5f * sp < pr.position && pr.position < o.hi - 0.5f * sp) return true;
  return false;
}

// The straight way from a to b stays in the shape and off sewn rows.
// Within three quarters of a spacing of either end a point lies between
// the end's own row and its neighbour, where a fold ridge makes the row a
// point belongs to ambiguous; a row crossed on the way lies farther out.
bool Needle::straight_ok(Vec2 a, Vec2 b) const {
  if (!route::link_stays_inside(outline_index(), a, b)) return false;
  const std::uint64_t n = ceil_capped(distance(a, b) / (0.5f * sp), 4096);
  const float clear = 0.75f * sp;
  // A link too short for the samples above is tested at its middle: one
  // across a notch between two row ends leaves the shape there.
  if (distance(a, b) < 1.0f) {
    const edges::EdgeIndex& shape = outline_index();
    const Vec2 mid = ::geom::lerp(a, b, 0.5f);
    if (!shape.contains(mid) && shape.is_clear(mid, 0.05f)) return false;
  }
  for (std::uint64_t i = 1; i < n; ++i) {
    const Vec2 p = ::geom::lerp(a, b, static_cast<float>(i) / static_cast<float>(n));
    if (distance(p, a) > clear && distance(p, b) > clear && over_sewn(p)) return false;
  }
  return true;
}

// No entry: the end of a cell's list of sewn stitches.
constexpr std::uint32_t kNoEntry = std::numeric_limits<std::uint32_t>::max();

// The sewn stitches of the output (travel and jumps left out) put in the
// cells of the grid they meet, up to the last stitch.
void Needle::bucket_sewn() {
  const CellFrame& g = row_grid->frame();
  if (sewn_last.empty()) sewn_last.assign(g.cells(), kNoEntry);
  for (; bucketed < out.size(); ++bucketed) {
    const Stitch& q = out[bucketed];
    const Stitch& p = out[bucketed - 1];
    if (q.jump || q.travel || p.travel) continue;
    const auto [x0, y0, x1, y1] = g.box(Vec2{p.x, p.y}, Vec2{q.x, q.y});
    for (std::size_t y = y0; y <= y1; ++y)
      for (std::size_t x = x0; x <= x1; ++x) {
        std::uint32_t& cell = sewn_last[y * g.columns + x];
        sewn_entries.push_back({static_cast<std::uint32_t>(bucketed), cell});
        cell = static_cast<std::uint32_t>(sewn_entries.size() - 1);
      }
  }
}

template <class F>
bool Needle::any_sewn_near(Vec2 a, Vec2 b, F&& f) {
  bucket_sewn();
  const CellFrame& g = row_grid->frame();
  const auto [x0, y0, x1, y1] = g.box(a, b);
  for (std::size_t y = y0; y <= y1; ++y)
    for (std::size_t x = x0; x <= x1; ++x)
      for (std::uint32_t e = sewn_last[y * g.columns + x]; e != kNoEntry; e = sewn_entries[e].before) {
        const std::uint32_t i = sewn_entries[e].stitch;
        if (f(Vec2{out[i - 1].x, out[i - 1].y}, Vec2{out[i].x, out[i].y}, std::size_t{i})) return true;
      }
  return false;
}

// p lies within r of a sewn stitch, farther than kEdgeHides from the
// outline (nearer, the border and the row ends along it hide travel).
// With a hole given, stitches from `skip_from` on and those through the
// hole are left out.
bool Needle::on_sewn_stitch(Vec2 p, float r, std::size_t skip_from, std::optional<Vec2> hole) {
  if (!(std::isfinite(p.x) && std::isfinite(p.y)) || !shape_index.is_clear(p, kEdgeHides)) return false;
  constexpr float kSameHole = 0.005f;
  return any_sewn_near(p - Vec2{r, r}, p + Vec2{r, r}, [&](Vec2 c, Vec2 d, std::size_t i) {
    if (hole && (i >= skip_from || distance(c, *hole) <= kSameHole || distance(d, *hole) <= kSameHole)) return false;
    return distance(p, closest_on_segment(p, c, d)) <= r;
  });
}

// Where a point of a way of travel (from the needle at `from`; its last
// point, the next row's start, stays) lies on a sewn stitch, the way cuts
// across short of it by a chord between the points some way back and on
// along it, as short as keeps the chord off sewn stitches, in the shape
// and across none: beside a guide's ridges a row's tips reach the tips of
// the row beside it, sewn already.
void Needle::cut_short_of_sewn(std::vector<Vec2>& way, Vec2 from) {
  const float clear = kClearOfSewn * sp;
  const edges::EdgeIndex& shape = outline_index();
  std::vector<Vec2> pts{from};
  pts.insert(pts.end(), way.begin(), way.end());
  bool changed = false;
  for (std::size_t i = 1; i + 1 < pts.size() && pts.size() < parallel::kMaxStitches; ++i) {
    if (!on_sewn_stitch(pts[i], clear)) continue;
    for (float c : {0.5f * sp, sp, 2.0f * sp}) {
      // Back along the way by c from point i (no farther than the needle),
      // and on by c (no farther than the last point).
      std::size_t j = i;
      float rem = c;
      for (; j > 1 && distance(pts[j - 1], pts[j]) < rem; --j) rem -= distance(pts[j - 1], pts[j]);
      const float dj = distance(pts[j - 1], pts[j]);
      const Vec2 q1 = ::geom::lerp(pts[j], pts[j - 1], dj > 1e-6f ? std::fmin(rem / dj, 0.9f) : 0.0f);
      std::size_t k = i;
      rem = c;
      for (; k + 2 < pts.size() && distance(pts[k], pts[k + 1]) < rem; ++k) rem -= distance(pts[k], pts[k + 1]);
      const float dk = distance(pts[k], pts[k + 1]);
      const Vec2 q2 = ::geom::lerp(pts[k], pts[k + 1], dk > 1e-6f ? std::fmin(rem / dk, 0.9f) : 0.0f);
      bool ok = route::link_stays_inside(shape, q1, q2) && !crosses_sewn(q1, q2);
      const std::uint64_t n = ceil_capped(distance(q1, q2) / (0.5f * sp), 64);
      for (std::uint64_t t = 0; t <= n && ok; ++t)
        ok = !on_sewn_stitch(::geom::lerp(q1, q2, static_cast<float>(t) / static_cast<float>(n)), clear);
      if (!ok) continue;
      // Points j to k give way to the chord's ends.
      pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(j), pts.begin() + static_cast<std::ptrdiff_t>(k) + 1);
      pts.insert(pts.begin() + static_cast<std::ptrdiff_t>(j), {q1, q2});
      i = j + 1;
      changed = true;
      break;
    }
  }
  if (changed) way.assign(pts.begin() + 1, pts.end());
}

// The segment a-b properly crosses a sewn stitch of the output away from
// the ends of both (see crosses_away_from_ends).
bool Needle::crosses_sewn(Vec2 a, Vec2 b) {
  if (distance(a, b) > 64.0f * kCrossCell) return false;  // long legs are checked by the caller's own tests
  return any_sewn_near(a, b, [&](Vec2 c, Vec2 d, std::size_t) { return crosses_away_from_ends(a, b, c, d, kCrossMargin); });
}

// The cells are kCrossCell wide, wider where the rows' box would need
// more than kMostRowCells of them.
const CellFrame& RowGrid::frame() {
  if (frame_) return *frame_;
  CellFrame& g = frame_.emplace();
  float x1 = -std::numeric_limits<float>::infinity(), y1 = x1;
  float x0 = std::numeric_limits<float>::infinity(), y0 = x0;
  for (const GuidedRow& r : rows)
    for (Vec2 p : r.points) {
      x0 = std::fmin(x0, p.x), y0 = std::fmin(y0, p.y);
      x1 = std::fmax(x1, p.x), y1 = std::fmax(y1, p.y);
    }
  if (!(x0 <= x1 && y0 <= y1)) return g;
  const float w = std::fmin(x1 - x0, 4e6f), h = std::fmin(y1 - y0, 4e6f);
  const float most = static_cast<float>(kMostRowCells);
  g.x0 = x0;
  g.y0 = y0;
  g.cell = std::fmax(std::fmax(kCrossCell, std::sqrt(w * h / most)), std::fmax(w, h) / most);
  g.columns = static_cast<std::size_t>(w / g.cell) + 1;
  g.lines = static_cast<std::size_t>(h / g.cell) + 1;
  return g;
}

// The rows' segments put in the cells of the grid they pass through (each
// segment walked in steps of at most a cell, so that a long slanting one
// takes the cells along it, not those of its whole box), each cell once
// per segment; then laid out cell by cell.
void RowGrid::build() {
  built_ = true;
  const CellFrame& g = frame();
  const std::size_t cells = g.cells();
  std::vector<std::uint32_t> seen(cells, kNoEntry);
  std::vector<std::pair<std::uint32_t, Entry>> found;
  std::uint32_t id = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::vector<Vec2>& pts = rows[i].points;
    for (std::size_t j = 0; j + 1 < pts.size(); ++j, ++id) {
      const std::uint64_t n = std::max<std::uint64_t>(ceil_capped(distance(pts[j], pts[j + 1]) / g.cell, 4096), 1);
      Vec2 q = pts[j];
      for (std::uint64_t k = 1; k <= n; ++k) {
        const Vec2 p = k == n ? pts[j + 1] : ::geom::lerp(pts[j], pts[j + 1], static_cast<float>(k) / static_cast<float>(n));
        const auto [cx0, cy0, cx1, cy1] = g.box(q, p);
        for (std::size_t y = cy0; y <= cy1; ++y)
          for (std::size_t x = cx0; x <= cx1; ++x) {
            const std::size_t c = y * g.columns + x;
            if (seen[c] == id) continue;
            seen[c] = id;
            found.push_back({static_cast<std::uint32_t>(c), {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j)}});
          }
        q = p;
      }
    }
  }
  first_.assign(cells + 1, 0);
  for (const auto& f : found) ++first_[f.first + 1];
  for (std::size_t c = 0; c < cells; ++c) first_[c + 1] += first_[c];
  entries_.resize(found.size());
  std::vector<std::uint32_t>& next = seen;  // for each cell, where its next entry goes
  std::copy(first_.begin(), first_.end() - 1, next.begin());
  for (const auto& f : found) entries_[next[f.first]++] = f.second;
}

bool RowGrid::crossed(Vec2 a, Vec2 b, const std::vector<char>& sewn,
                      const std::function<bool(std::size_t)>& stitches_cross) {
  if (!built_) build();
  if (entries_.empty()) return false;
  const CellFrame& g = *frame_;
  const auto [cx0, cy0, cx1, cy1] = g.box(a, b);
  for (std::size_t y = cy0; y <= cy1; ++y)
    for (std::size_t x = cx0; x <= cx1; ++x) {
      const std::size_t c = y * g.columns + x;
      for (std::uint32_t e = first_[c]; e < first_[c + 1]; ++e) {
        const Entry& en = entries_[e];
        if (sewn[en.piece]) continue;
        const std::vector<Vec2>& pts = rows[en.piece].points;
        const Vec2 p = pts[en.segment], q = pts[en.segment + 1];
        if (crosses_away_from_ends(a, b, p, q, kCrossMargin)) return true;
        if (crosses_away_from_ends(a, b, p, q, kCrossMargin, en.segment == 0, en.segment + 2 == pts.size()) &&
            stitches_cross(en.piece))
          return true;
      }
    }
  return false;
}

bool Needle::step_crosses(Vec2 a, Vec2 b, std::uint64_t parts) {
  Vec2 q = a;
  for (std::uint64_t i = 1; i <= parts; ++i) {
    const Vec2 p = i == parts ? b : a + (b - a) * (static_cast<float>(i) / static_cast<float>(parts));
    if (crosses_sewn(q, p) || crosses_to_come(q, p)) return true;
    q = p;
  }
  return false;
}

std::uint64_t Needle::parts_of(Vec2 a, Vec2 b, float most) {
  return std::max<std::uint64_t>(ceil_capped(distance(a, b) / most, 1000), 1);
}

// The segment a-b properly crosses a segment of a piece not sewn yet away
// from the ends of both.
bool Needle::crosses_to_come(Vec2 a, Vec2 b) {
  if (distance(a, b) > 64.0f * kCrossCell) return false;  // as for the sewn stitches
  return row_grid->crossed(a, b, sewn, [&](std::size_t piece) { return stitches_cross(piece, a, b); });
}

// The needles of the piece are laid when first asked, and their stitches
// boxed kNeedleRun at a time, so that a long row's stitches far from a-b
// are passed over a run at a time.
bool Needle::stitches_cross(std::size_t piece, Vec2 a, Vec2 b) {
  const auto [it, fresh] = piece_needles.try_emplace(piece);
  PieceNeedles& n = it->second;
  if (fresh) {
    const GuidedRow& r = rows[piece];
    lay_needles(r, n.points);
    n.points.insert(n.points.begin(), r.points.front());
    n.points.push_back(r.points.back());
    for (std::size_t i = 0; i + 1 < n.points.size(); i += kNeedleRun) {
      std::array<float, 4> box{n.points[i].x, n.points[i].y, n.points[i].x, n.points[i].y};
      for (std::size_t k = i + 1; k < std::min(n.points.size(), i + kNeedleRun + 1); ++k) {
        const Vec2 p = n.points[k];
        box = {std::fmin(box[0], p.x), std::fmin(box[1], p.y), std::fmax(box[2], p.x), std::fmax(box[3], p.y)};
      }
      n.runs.push_back(box);
    }
  }
  const float x0 = std::fmin(a.x, b.x), y0 = std::fmin(a.y, b.y), x1 = std::fmax(a.x, b.x), y1 = std::fmax(a.y, b.y);
  for (std::size_t run = 0; run < n.runs.size(); ++run) {
    const std::array<float, 4>& box = n.runs[run];
    if (box[2] < x0 || box[0] > x1 || box[3] < y0 || box[1] > y1) continue;
    for (std::size_t i = run * kNeedleRun + 1; i < std::min(n.points.size(), (run + 1) * kNeedleRun + 1); ++i)
      if (crosses_away_from_ends(a, b, n.points[i - 1], n.points[i], kCrossMargin)) return true;
  }
  return false;
}

// The points of a way along the outline from the needle to a moved a
// little into the shape wherever the rows beside them are still to be
// sewn: there the travel lies under those rows instead of on the edge,
// where it would thicken the outline. Beside sewn rows the way keeps to
// the outline, along their ends. Empty when no point moves or when a
// stitch of the moved way would leave the shape or cross a sewn stitch.
std::vector<Vec2> Needle::hidden_way(Vec2 a, const std::vector<Vec2>& pts) {
  std::vector<Vec2> moved = pts;
  const float inset = kHiddenInset * sp;
  const edges::EdgeIndex& shape = outline_index();
  bool any = false;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Vec2 prev = i > 0 ? pts[i - 1] : last();
    const Vec2 next = i + 1 < pts.size() ? pts[i + 1] : a;
    const Vec2 t = next - prev;
    const float len = std::hypot(t.x, t.y);
    if (!(len > 1e-6f)) continue;
    const Vec2 n{-t.y / len, t.x / len};
    for (float side : {1.0f, -1.0f}) {
      const Vec2 q = pts[i] + n * (side * inset);
      if (!shape.contains(q) || !shape.is_clear(q, 0.5f * inset) || over_sewn(q)) continue;
      moved[i] = q;
      any = true;
      break;
    }
  }
  if (!any) return std::vector<Vec2>{};
  Vec2 q = last();
  moved.push_back(a);
  for (Vec2 p : moved) {
    if (!route::link_stays_inside(shape, q, p) || crosses_sewn(q, p)) return std::vector<Vec2>{};
    q = p;
  }
  moved.pop_back();
  // Moved in beside sewn rows, the way would show on them: it keeps to
  // the outline, where the border hides it.
  if (on_sewn_length(last(), moved, a) > on_sewn_length(last(), pts, a)) return std::vector<Vec2>{};
  return moved;
}

// Where a hidden way (from the needle through `way` to a, its last point)
// still lies on sewn stitches for `on` mm, each bend whose two legs lie on
// them is moved aside from the line between its neighbours, half a spacing
// more each try up to three spacings (nearer first, either side), to the
// place that lays its legs on the fewest, keeping them in the shape and
// across no sewn stitch: the search's grid is coarser than the rows, and a
// bend it finds round the corner of a sewn row can lead the way along the
// row's last stitch. Anywhere else in the shape the way lies under rows
// still to come. The bends are kept only where the whole way then lies on
// fewer sewn stitches.
void Needle::ease_off_sewn(std::vector<Vec2>& way, Vec2 a, float on) {
  const Vec2 from = last();
  const edges::EdgeIndex& shape = outline_index();
  std::vector<Vec2> moved = way;
  bool any = false;
  for (std::size_t i = 0; i + 1 < moved.size(); ++i) {
    const Vec2 prev = i > 0 ? moved[i - 1] : from;
    const Vec2 next = moved[i + 1];
    const Vec2 t = next - prev;
    const float len = ::geom::length(t);
    if (!(len > 1e-6f)) continue;
    const Vec2 n{-t.y / len, t.x / len};
    // A point on the line between them is no bend (the middle of a
    // straight way, which the link sews as a step where it may).
    if (distance(closest_on_segment(moved[i], prev, next), moved[i]) < 1e-3f) continue;
    float best = on_sewn_length(prev, {moved[i], next}, next);
    if (!(best > 0.0f)) continue;
    for (float k : {0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f}) {
      bool taken = false;
      for (float side : {1.0f, -1.0f}) {
        const Vec2 q = moved[i] + n * (side * k * sp);
        if (!shape.contains(q) || !route::link_stays_inside(shape, prev, q) ||
            !route::link_stays_inside(shape, q, next) || crosses_sewn(prev, q) || crosses_sewn(q, next))
          continue;
        const float o = on_sewn_length(prev, {q, next}, next);
        if (o < best) {
          best = o;
          moved[i] = q;
          any = taken = true;
        }
      }
      if (taken && !(best > 0.0f)) break;
    }
  }
  if (any && on_sewn_length(from, moved, a) < on) way = std::move(moved);
}

// The way along the outline from the needle to a, laid where rows are
// still to be sewn so that they cover it (and, when `clear`, crossing no
// stitch sewn already where it passes row ends); none when no such way
// exists.
std::optional<std::vector<Vec2>> Needle::outline_way(Vec2 a, bool clear, float way_step) {
  forget_if_moved();
  // A way found again counts as the search it stands for: the work
  // measures the choices made, wherever their ways come from.
  for (const FoundOutline& f : found_outline)
    if (f.to == a && f.clear == clear && f.step == way_step) {
      work.spent += f.spent;
      return f.way;
    }
  const std::uint64_t before = work.spent;
  found_outline.push_back({a, clear, way_step, search_outline_way(a, clear, way_step), 0});
  found_outline.back().spent = work.spent - before;
  return found_outline.back().way;
}

std::optional<route::InsideTravel::Way> Needle::inside_way(Vec2 a, route::InsideTravel::Over over) {
  forget_if_moved();
  for (const FoundInside& f : found_inside)
    if (f.to == a && f.over == over) {
      work.add(f.way ? f.way->points.size() : 0);
      return f.way;
    }
  auto way = inside.find(out, last(), a, link_step, over);
  work.add(way ? way->points.size() : 0);
  found_inside.push_back({a, over, std::move(way)});
  return found_inside.back().way;
}

void Needle::forget_if_moved() {
  if (found_at == out.size()) return;
  found_at = out.size();
  found_inside.clear();
  found_outline.clear();
}

std::optional<std::vector<Vec2>> Needle::search_outline_way(Vec2 a, bool clear, float way_step) {
  if (!edge) edge = boundary::Boundary::build(outline_rings, &outline_index());
  const Vec2 from = last();
  const std::size_t room = parallel::kMaxStitches - std::min(out.size(), parallel::kMaxStitches);
  const auto way = boundary::travel_along_boundary(*edge, from, a, way_step, true, room, true);
  work.add(way ? way->points.size() : 0);
  if (!way) return std::nullopt;
  std::vector<Vec2> pts{way->near_from};
  pts.insert(pts.end(), way->points.begin(), way->points.end());
  pts.push_back(way->near_to);
  if (!straight_ok(from, way->near_from) || !straight_ok(way->near_to, a)) return std::nullopt;
  if (std::vector<Vec2> moved = hidden_way(a, pts); !moved.empty()) return moved;
  if (!clear) return pts;
  Vec2 q = from;
  for (Vec2 p : pts) {
    if (crosses_sewn(q, p)) return std::nullopt;
    q = p;
  }
  if (crosses_sewn(q, a)) return std::nullopt;
  return pts;
}

// Travel along the outline from the needle to a (see outline_way); false
// when no such way exists.
bool Needle::travel_to(Vec2 a, bool clear, float way_step) {
  const auto found = outline_way(a, clear, way_step);
  if (!found) return false;
  lay_way(*found, a, way_step);
  return true;
}

// Lays the travel of a way from the needle through pts to a along the
// outline, its legs to and from the outline in steps too; a way that leaves
// no point between the needle and a is still travel (its middle).
void Needle::lay_way(std::vector<Vec2> pts, Vec2 a, float way_step) {
  const Vec2 from = last();
  const std::size_t before = out.size();
  pts.push_back(a);
  const float most = std::fmin(way_step, maximum);
  for (Vec2 p : pts) {
    const Vec2 q = last();
    const std::uint64_t n = ceil_capped(distance(p, q) / most, 100000);
    for (std::uint64_t i = 1; i < n && out.size() < parallel::kMaxStitches; ++i)
      push(::geom::lerp(q, p, static_cast<float>(i) / static_cast<float>(n)), false, true);
    if (out.size() >= parallel::kMaxStitches) break;
    if (distance(p, last()) > 0.001f && distance(p, a) > 0.001f) push(p, false, true);
  }
  if (out.size() == before && out.size() < parallel::kMaxStitches) push(::geom::lerp(from, a, 0.5f), false, true);
}

// Straight stitches from the last stitch to w, none longer than the maximum.
void Needle::split_to(Vec2 w) {
  const Vec2 from = last();
  const std::uint64_t n = parts_of(from, w, maximum);
  for (std::uint64_t i = 1; i < n; ++i) {
    const float f = static_cast<float>(i) / static_cast<float>(n);
    push(from + (w - from) * f, false, false);
  }
  push(w, false, false);
}

bool Needle::step_or_travel(Vec2 w) {
  const Vec2 from = last();
  if (!step_crosses(from, w, parts_of(from, w, maximum))) {
    split_to(w);
    return true;
  }
  if (shows_on_sewn({w})) return false;
  lay_way({}, w, link_step);
  push(w, false, false);
  return true;
}

bool Needle::travel_inside(Vec2 a, route::InsideTravel::Over over, bool shown_ok) {
  const auto way = inside_way(a, over);
  if (!way || out.size() + way->points.size() > parallel::kMaxStitches) return false;
  // A needle of the way off the shape (a short way straight across a
  // notch between two row ends) is no way inside it.
  for (Vec2 p : way->points)
    if (!shape_index.contains(p) && shape_index.is_clear(p, 0.05f)) return false;
  // The search's grid is coarser than the rows: a way it finds under rows
  // still to come may yet run along a row just sewn. One that lies on sewn
  // stitches for more than a little and a quarter of its length is no
  // hidden way (while the work lasts; past it every way is taken as found).
  // One that lies on them for less has its bends eased off them.
  const Vec2 from = last();
  std::vector<Vec2> pts = way->points;
  if (over == route::InsideTravel::Over::Hidden && !work.exhausted()) {
    const float on = on_sewn_length(from, pts, a);
    if (on > kHiddenOnSewn && on > 0.25f * way_length(from, pts, a)) return false;
    if (on > 0.0f) ease_off_sewn(pts, a, on);
  }
  // A way that sets off from the outline back along the row just sewn is
  // moved off the row onto the one beside it not yet sewn, where that
  // keeps it inside and across no sewn stitch.
  if (out.size() >= 2 && !out.back().travel && !out.back().jump && !shape_index.is_clear(from, 0.05f)) {
    const Vec2 r = from - Vec2{out[out.size() - 2].x, out[out.size() - 2].y};
    const float rl = ::geom::length(r);
    std::vector<Vec2> moved = pts;
    std::size_t n = 0;
    for (; rl > 1e-6f && n + 1 < pts.size() && over_sewn(pts[n]); ++n) {
      const Vec2 side = Vec2{-r.y, r.x} * (kOffTheRow * sp / rl);
      moved[n] = over_sewn(pts[n] + side) || !shape_index.contains(pts[n] + side) ? pts[n] - side : pts[n] + side;
      if (over_sewn(moved[n]) || !shape_index.contains(moved[n])) n = pts.size();
    }
    bool clear = n > 0 && n < pts.size();
    for (std::size_t i = 0; i <= n && clear; ++i) {
      const Vec2 q = i == 0 ? from : moved[i - 1];
      clear = route::link_stays_inside(shape_index, q, moved[i]) && !crosses_sewn(q, moved[i]);
    }
    if (clear) pts = std::move(moved);
  }
  if (!shown_ok && shows_on_sewn(pts)) return false;
  // Leaving a row's end on the outline along the row just sewn, the way
  // first steps off the row within the band the outline hides.
  if (out.size() >= 2 && !out.back().travel && !out.back().jump && pts.size() >= 2 &&
      !shape_index.is_clear(from, 0.05f)) {
    const Vec2 first = pts.front();
    for (Vec2 off : steeper_leave(Vec2{out[out.size() - 2].x, out[out.size() - 2].y}, from, first, sp, kEdgeHides))
      if (shape_index.contains(off) && !shape_index.is_clear(off, kEdgeHides) &&
          route::link_stays_inside(shape_index, from, off) && route::link_stays_inside(shape_index, off, first) &&
          !over_sewn(off) && !crosses_sewn(from, off) && !crosses_sewn(off, first)) {
        pts.insert(pts.begin(), off);
        break;
      }
  }
  // A way of one stitch through the middle of a link that link_to may sew
  // as a step (a short one, or one back along the stitch just sewn) is
  // left as it is.
  const bool sewn_step = pts.size() <= 2 && distance(pts.front(), ::geom::lerp(from, a, 0.5f)) < 1e-3f &&
                         short_step(out.size() - 1, a);
  if (!pts.empty() && !sewn_step)
    if (const auto step = step_off_row_end(pts.front())) pts.insert(pts.begin(), *step);
  // A way hidden under rows still to come is that or none: one that as
  // laid still shows on sewn stitches away from the outline anywhere past
  // the needle's hole, however little, gives way to the next kind of link
  // (while the work lasts). A way kept to the outline gives way only where
  // it shows for longer than a jump is weighed as: short hops between rings
  // that graze a sewn row are better than jumps. A way that link_to sews
  // instead, as a step through its middle or back along the stitches just
  // sewn, is no travel.
  const bool hidden = over == route::InsideTravel::Over::Hidden;
  if (!work.exhausted() && (hidden ? shows_on_sewn(pts) : shows_as_much_as_a_jump(a, pts))) {
    const float length = way_length(from, pts, a);
    const bool sewn_instead = (sewn_step && !step_crosses(from, a, 2)) || back_along(out.size() - 1, a, length);
    if (!sewn_instead) {
      way_shown = hidden && length <= kRingStep * sp;
      return false;
    }
  }
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) push(pts[i], false, true);
  return true;
}

// Travel from the needle along `piece` to a, its start (a its front, or
// its back when reversed), where the needle lies beside the piece: the
// stitches that sew the piece next lie over it. False where the needle is
// not beside the piece, or where the way would be only a straight stitch
// and `straight` is not given (a straight link is tried before it).
bool Needle::travel_along(Vec2 a, const GuidedRow& piece, bool reversed, bool straight) {
  if (piece.points.size() < 2) return false;
  const Vec2 from = last();
  const RowPoint near = nearest_on(piece, from);
  if (!(near.distance <= s.max_link_mm) || !straight_ok(from, near.point)) return false;
  std::vector<Vec2> pts{near.point};
  if (reversed) {
    for (std::size_t j = near.segment + 1; j < piece.points.size(); ++j) pts.push_back(piece.points[j]);
  } else {
    for (std::size_t j = near.segment + 1; j-- > 0;) pts.push_back(piece.points[j]);
  }
  // The piece's points that the way would stray from by more than a
  // fraction of a spacing are kept (a corner cut short could leave the
  // shape or cross the row beside it); the others are passed over.
  std::vector<Vec2> chain{from};
  chain.insert(chain.end(), pts.begin(), pts.end() - 1);
  chain.push_back(a);
  leave_out_loops(chain, kLoopClose * sp);
  // Past the sharp tips of the piece (where it meets its neighbours at a
  // ridge) the way cuts across inside them, where that stays in the shape
  // and off sewn rows.
  if (std::vector<Vec2> cut = cut_tips(chain, kTipCut * sp); cut != chain) {
    const edges::EdgeIndex& shape = outline_index();
    bool clear = true;
    for (std::size_t i = 1; i < cut.size() && clear; ++i)
      clear = route::link_stays_inside(shape, cut[i - 1], cut[i]) &&
              (i + 1 == cut.size() || ((shape.contains(cut[i]) || !shape.is_clear(cut[i], 0.05f)) && !over_sewn(cut[i])));
    if (clear) chain = std::move(cut);
  }
  const std::vector<Vec2> kept = ::boolean::simplify_chain(chain, kBendTolerance * sp);
  std::vector<Vec2> way(kept.begin() + 1, kept.end());
  // A straight piece leaves the way only its far end: travel along it
  // then only where `straight` is given.
  if (way.empty() || (way.size() < 2 && !straight) || out.size() + way.size() >= parallel::kMaxStitches)
    return false;
  const edges::EdgeIndex& shape = outline_index();
  Vec2 q = from;
  for (Vec2 p : way) {
    if (!route::link_stays_inside(shape, q, p) || (!shape.contains(p) && shape.is_clear(p, 0.05f))) return false;
    q = p;
  }
  // One step onto the piece and back along it: one straight stitch instead.
  if (way.size() == 2 && distance(from, way.front()) <= kRingStep * sp && straight_ok(from, a) &&
      !step_crosses(from, a, parts_of(from, a, maximum))) {
    split_to(a);
    return true;
  }
  cut_short_of_sewn(way, from);
  // Along a piece lying on sewn rows (pieces of one row round a guide that
  // crosses itself) the way would show on them: it is none.
  if (const float on = on_sewn_length(from, way, a); on > kHiddenOnSewn && on > 0.25f * way_length(from, way, a))
    return false;
  // Travel of one stitch is laid through its middle, so that it is travel.
  if (way.size() == 1 && ceil_capped(distance(from, a) / link_step, 2) < 2) way.insert(way.begin(), ::geom::lerp(from, a, 0.5f));
  if (const auto step = step_off_row_end(way.front())) push(*step, false, true);
  q = last();
  for (Vec2 p : way) {
    const std::uint64_t n = ceil_capped(distance(p, q) / link_step, 100000);
    for (std::uint64_t i = 1; i < n && out.size() < parallel::kMaxStitches; ++i)
      push(::geom::lerp(q, p, static_cast<float>(i) / static_cast<float>(n)), false, true);
    push(p, false, p != a);
    q = p;
  }
  return true;
}

// A link from stitch `end` (the needle's place) to a is short enough to be
// sewn as one step where it runs through its middle: no longer than a step
// between rings, or straight back along the stitch just sewn.
bool Needle::short_step(std::size_t end, Vec2 a) const {
  return distance(Vec2{out[end].x, out[end].y}, a) <= kRingStep * sp || retraces(end, a);
}

// The needles back along the run sewn up to stitch `end` to the stitch a
// lies on (see sewn_back_to), where the step from the last of them to a
// crosses nothing.
std::optional<std::vector<Vec2>> Needle::back_along(std::size_t end, Vec2 a, float most) {
  const auto back = sewn_back_to(end, a, most);
  if (!back) return std::nullopt;
  std::vector<Vec2> pts;
  for (std::size_t j = end; j-- > *back + 1;) pts.push_back(Vec2{out[j].x, out[j].y});
  if (step_crosses(pts.empty() ? Vec2{out[end].x, out[end].y} : pts.back(), a, 1)) return std::nullopt;
  return pts;
}

// Stitch `end` (the needle's place before a link) and the one before it
// are sewn, and a lies on that stitch or within a spacing of it: a
// straight step from the needle to a runs back along it, doubling it or
// turning onto the row beside it as a turn between rows does.
bool Needle::retraces(std::size_t end, Vec2 a) const {
  if (end < 1 || end >= out.size() || out[end].jump || out[end].travel || out[end - 1].travel) return false;
  const Vec2 p{out[end - 1].x, out[end - 1].y}, q{out[end].x, out[end].y};
  return distance(p, q) > 1e-4f && distance(closest_on_segment(a, p, q), a) <= kRetraceOff * sp;
}

// The first stitch j of a run of sewn stitches ending at stitch `end`, no
// longer than `most` from j to `end`, where a lies on the stitch from j
// to j + 1: the way back along them to a.
std::optional<std::size_t> Needle::sewn_back_to(std::size_t end, Vec2 a, float most) const {
  float length = 0.0f;
  for (std::size_t j = end; j >= 1 && j < out.size(); --j) {
    if (out[j].jump || out[j].travel || out[j - 1].travel) return std::nullopt;
    const Vec2 p{out[j - 1].x, out[j - 1].y}, q{out[j].x, out[j].y};
    if (distance(closest_on_segment(a, p, q), a) <= kOnStitch * sp) return j - 1;
    length += distance(p, q);
    if (!(length < most)) return std::nullopt;
  }
  return std::nullopt;
}

// From the needle to a, the start of the next piece: a short straight link
// sewn in steps, else travel along the piece itself where the needle lies
// beside it, hidden under rows still to come or along the outline, and
// where no way reaches the piece without lying over sewn rows, a jump. A
// way of travel that as laid would show on sewn rows is taken back and the
// next kind tried: a short one always, any where the kind is the last
// resort before a jump (or a short one has given way already).
void Needle::link_to(Vec2 a, const GuidedRow& piece, bool reversed) {
  if (out.empty()) {
    push(a, true, false);
    return;
  }
  const Vec2 from = last();
  const float d = distance(a, from);
  if (d <= 0.0001f) return;
  if (links_straight(from, a, in_block)) {
    const std::uint64_t n = ceil_capped(d / link_step, parallel::kMaxStitches);
    for (std::uint64_t i = 1; n >= 2 && i < n; ++i) {
      const float f = static_cast<float>(i) / static_cast<float>(n);
      push(a * f + from * (1.0f - f), false, false);
    }
    push(a, false, false);
    return;
  }
  using Over = route::InsideTravel::Over;
  const std::size_t at = out.size();
  // A short link is judged as it is laid, by what of it shows (see
  // taken_back): one that shows gives way to the next kind. Once a short
  // way has given way so (laid and taken back, or a short hidden way
  // refused by travel_inside), a longer way of a later kind is no better
  // where it shows: it is judged so at any length. Travel along the next
  // piece, first of all, is judged so at any length: the piece hides it,
  // and one that shows does so where it leaves the row just sewn, between
  // the stitches through its hole, which another way may leave clear of.
  bool refused = false;
  if (travel_along(a, piece, reversed)) {
    if (!taken_back(at, a, false)) return;
    refused = true;
  }
  // Between row ends on the outline, a hidden way that would still lie on
  // sewn rows away from it (the search's grid is coarser than the rows,
  // and a way round a row end may graze the row just sewn) gives way to
  // travel along the outline between them, clear of sewn rows, where one
  // exists no longer than the hidden way; a longer one could run far over
  // bare parts of the shape.
  const bool ends_on_outline = !shape_index.is_clear(from, kEdgeHides) && !shape_index.is_clear(a, kEdgeHides);
  auto outline_way_near = [&]() {
    const auto hidden = inside_way(a, Over::Hidden);
    if (!hidden) return false;
    const float most = way_length(from, hidden->points, a);
    for (float way_step : {link_step, kFineWay}) {
      if (way_step == kFineWay && work.exhausted()) break;
      const auto way = outline_way(a, true, way_step);
      if (!way || !(way_length(from, *way, a) <= most)) continue;
      lay_way(*way, a, way_step);
      return true;
    }
    return false;
  };
  // The kinds of travel, in the order they are tried.
  auto lay_kind = [&](int kind) {
    switch (kind) {
      case 0: return ends_on_outline && travel_inside(a, Over::Hidden, false);
      case 1: return ends_on_outline && outline_way_near();
      case 2: return travel_inside(a, Over::Hidden);
      case 3: return travel_to(a, true, link_step);
      case 4: return !work.exhausted() && travel_to(a, true, kFineWay);
      default: return travel_inside(a, Over::Outline);
    }
  };
  constexpr int kKinds = 6;
  for (int kind = 0; kind < kKinds; ++kind) {
    way_shown = false;
    if (!lay_kind(kind)) {
      refused = refused || way_shown;
      continue;
    }
    // A step between row ends no longer than one between rings, or one
    // straight back along the stitch just sewn (doubling it, or turning
    // onto the row beside it), laid straight through its middle,
    // is sewn as that step is, where it crosses nothing (tested with the
    // middle taken off, so that the sewn stitches are bucketed with their
    // flags as they end).
    if (out.size() == at + 1 && short_step(at - 1, a) && distance(last(), ::geom::lerp(from, a, 0.5f)) < 1e-3f) {
      const Vec2 middle = last();
      cut_to(out.size() - 1);
      const bool sewn_step = !step_crosses(from, a, 2);
      push(middle, false, !sewn_step);
    }
    // A way longer than the one back along the stitches just sewn to a
    // (on them, or on the row beside them) gives way to that one, sewn:
    // it doubles the row, where the travel would leave and meet the row
    // on sewn stitches.
    const std::vector<Vec2> laid = points_from(at);
    if (sewn_back_to(at - 1, a, way_length(from, laid, a))) {
      const std::vector<Stitch> travel = take_off(at);
      if (const auto back = back_along(at - 1, a, way_length(from, laid, a))) {
        for (Vec2 p : *back) push(p, false, false);
        split_to(a);
        return;
      }
      out.insert(out.end(), travel.begin(), travel.end());
    }
    if (taken_back(at, a, !refused)) {
      refused = true;
      continue;
    }
    if (kind == kKinds - 1 && doubled_back_instead(at, a)) {
      push(a, false, false);
      return;
    }
    push(a, false, false);
    return;
  }
  // Else a way along the outline that crosses sewn row ends only where
  // the border hides them (its legs to and from the outline clear of sewn
  // rows, as outline_way keeps them) and nowhere lies on sewn stitches
  // away from it. It still crosses stitches, which a way of sewing that
  // needs no such link is preferred to.
  for (float way_step : {link_step, kFineWay}) {
    if (way_step == kFineWay && work.exhausted()) break;
    const auto way = outline_way(a, false, way_step);
    if (!way || on_sewn_length(from, *way, a) > 0.0f) continue;
    const std::size_t before = out.size();
    lay_way(*way, a, way_step);
    push(a, false, false);
    if (taken_back(before, a, false)) continue;
    for (std::size_t i = before; i < out.size() && !crossing; ++i)
      crossing = crosses_sewn(Vec2{out[i - 1].x, out[i - 1].y}, Vec2{out[i].x, out[i].y});
    return;
  }
  // Else, the needle beside a straight piece, travel along it, under the
  // piece itself.
  if (d > s.max_link_mm && straight_ok(from, a) && !crosses_sewn(from, a) && travel_along(a, piece, reversed, true) &&
      !taken_back(at, a, false))
    return;
  // No way inside the shape reaches the piece without lying over sewn
  // rows: the needle jumps to it (a trim on the machine, where travel
  // across the rows would show on top of the fill).
  push(a, true, false);
}

// Sews one piece from a to z (its end points, swapped when reversed).
void Needle::sew_piece(const GuidedRow& row, bool reversed) {
  const Vec2 a = reversed ? row.points.back() : row.points.front();
  const Vec2 z = reversed ? row.points.front() : row.points.back();
  link_to(a, row, reversed);
  lay_needles(row, collected);
  if (reversed) std::reverse(collected.begin(), collected.end());
  for (std::size_t i = 0; i < collected.size(); ++i) {
    const Vec2 w = collected[i];
    if (distance(w, last()) < 0.05f * sp) continue;
    split_to(w);
  }
  if (distance(z, last()) > 0.0001f) split_to(z);
}

// The needles of a row between its ends, in its direction: the same
// whichever way it is sewn.
void Needle::lay_needles(const GuidedRow& row, std::vector<Vec2>& needles) {
  // Needle points on the row's grid: multiples of the stitch length along
  // the extended guide, shifted by the row's stagger.
  auto offset_of = [&](std::int32_t k) {
    if (!stagger) return 0.0f;
    std::int64_t q = static_cast<std::int64_t>(k) % repeats;
    if (q < 0) q += repeats;
    float o = std::fmod(static_cast<float>(q) * s.stagger_fraction * step, step);
    if (o < 0.0f) o += step;
    return o;
  };
  const float own_offset = offset_of(row.row), other_offset = offset_of(row.other_row);
  needles.clear();
  bend.clear();
  // Between two needles the row may bend. Where the row between them is
  // longer than the maximum stitch (a row stretched round the outside of a
  // bend or a corner) it is parted into equal lengths no longer than a
  // stitch, each end a needle; and in each part the row's own points that
  // a straight stitch would stray from by more than a fraction of the
  // spacing are needles too, so that the stitches follow the row and leave
  // no bare stripe between it and its neighbours.
  Vec2 prev = row.points.front();
  std::size_t prev_j = 0;
  auto flush = [&]() {
    const std::vector<Vec2> kept = ::boolean::simplify_chain(part, kBendTolerance * sp);
    needles.insert(needles.end(), kept.begin() + 1, kept.end() - 1);
    bend.resize(needles.size(), 1);
  };
  auto follow = [&](Vec2 w, std::size_t j) {
    if (j <= prev_j) return;
    const std::size_t end = std::min(j, row.points.size() - 1);
    chain.assign(1, prev);
    chain.insert(chain.end(), row.points.begin() + static_cast<std::ptrdiff_t>(prev_j + 1),
                 row.points.begin() + static_cast<std::ptrdiff_t>(end + 1));
    chain.push_back(w);
    // Points repeated along the row, a rounding apart (where it meets
    // itself at a tip), are one point, so that the turn there is seen
    // between the steps either side of it.
    chain.erase(std::unique(chain.begin(), chain.end(), [&](Vec2 p, Vec2 q) { return distance(p, q) <= 0.01f * sp; }),
                chain.end());
    if (chain.size() < 2) chain.push_back(w);
    float len = 0.0f;
    for (std::size_t i = 1; i < chain.size(); ++i) len += distance(chain[i - 1], chain[i]);
    const std::uint64_t n = len > maximum ? std::clamp<std::uint64_t>(ceil_capped(len / step, 4096), 1, 4096) : 1;
    part.assign(1, chain.front());
    float walked = 0.0f;
    std::uint64_t next = 1;
    for (std::size_t i = 1; i < chain.size(); ++i) {
      const Vec2 a = chain[i - 1], b = chain[i];
      const float d = distance(a, b);
      for (; next < n; ++next) {
        const float target = len * static_cast<float>(next) / static_cast<float>(n);
        if (walked + d < target) break;
        const Vec2 q = ::geom::lerp(a, b, d > 0.0f ? std::clamp((target - walked) / d, 0.0f, 1.0f) : 0.0f);
        part.push_back(q);
        flush();
        needles.push_back(q);
        bend.push_back(0);
        part.assign(1, q);
      }
      walked += d;
      part.push_back(b);
      // Where the row turns back on itself (a spur at a sharp fold) the
      // turn is a needle: the simplification measures how far points lie
      // from the line through a part's ends, and a point beyond an end
      // lies on it. (Steps of the row shorter than a quarter of a spacing
      // are rounding, not turns; a needle just short of the turn or just
      // past it lies on the row's step there, which is measured whole.)
      const float coming = i == 1 ? std::fmax(d, distance(row.points[prev_j], b)) : d;
      const float onward = distance(chain[i + 1 < chain.size() ? i + 1 : i], b);
      const float leaving = i + 2 == chain.size() && end + 1 < row.points.size()
                            ? std::fmax(onward, distance(row.points[end + 1], b))
                            : onward;
      if (i + 1 < chain.size() && coming >= 0.25f * sp && leaving >= 0.25f * sp &&
          dot(b - a, chain[i + 1] - b) < -0.5f * d * onward) {
        flush();
        needles.push_back(b);
        bend.push_back(1);
        part.assign(1, b);
      }
    }
    flush();
  };
  // Grid needles nearer than the shortest stitch to a row end or to the
  // needle before are left out before the row's turns between the needles
  // kept are found, so that no turn is lost with a needle left out: a
  // stitch cutting across a turn would cross the neighbouring row, which
  // turns beside it (where two parts of the guide lie equally near).
  // Where the guide crosses itself row 0 crosses itself: each strand has a
  // needle at the crossing, so that the stitches of the two meet there
  // instead of crossing (or cutting the corner across the other strand);
  // grid needles nearer to it than the shortest stitch are left out.
  std::vector<RowCrossing> pins;
  row_crossings(eg, row, pins);
  std::size_t next_pin = 0;
  Vec2 last_grid = row.points.front();
  auto pin_up_to = [&](std::size_t j, float share) {
    for (; next_pin < pins.size() && std::tuple{pins[next_pin].segment, pins[next_pin].share} <= std::tuple{j, share};
         ++next_pin) {
      const Vec2 w = pins[next_pin].at;
      if (distance(w, prev) < 0.05f * sp || distance(w, row.points.back()) < 0.05f * sp) continue;
      follow(w, pins[next_pin].segment);
      needles.push_back(w);
      bend.push_back(0);
      last_grid = prev = w;
      prev_j = pins[next_pin].segment;
    }
  };
  auto take = [&](Vec2 w, std::size_t j, float share) {
    pin_up_to(j, share);
    if (distance(w, last_grid) < minimum || distance(w, row.points.front()) < minimum ||
        distance(w, row.points.back()) < minimum)
      return;
    // The crossings on either side of w along the row.
    for (std::size_t k = next_pin > 0 ? next_pin - 1 : 0; k < pins.size() && k <= next_pin; ++k)
      if (distance(w, pins[k].at) < minimum) return;
    last_grid = w;
    follow(w, j);
    needles.push_back(w);
    bend.push_back(0);
    prev = w;
    prev_j = j;
  };
  for (std::size_t j = 0; j + 1 < row.positions.size(); ++j) {
    const float p0 = row.positions[j], p1 = row.positions[j + 1];
    // The stretch of a piece sewn through a ridge that belongs to the
    // other row may run against the guide: its grid is walked backwards.
    const float lo = std::fmin(p0, p1), hi = std::fmax(p0, p1);
    if (!(hi - lo >= 0.000001f)) continue;
    // Where the row passes a ridge (two parts of the guide equally near)
    // its position leaps ahead over a short stretch: the grid would crowd
    // needles there, and the row's own points are its needles instead.
    if (hi - lo > 2.0f * distance(row.points[j], row.points[j + 1]) + sp) continue;
    const float o = row_of_segment(row, j) == row.row ? own_offset : other_offset;
    const std::int64_t t0 = sat_i64(std::ceil((lo - o) / step));
    const std::uint64_t budget = ceil_capped((hi - lo) / step, parallel::kMaxStitches) + 2;
    const bool backwards = p1 < p0;
    std::int64_t count = 0;
    for (std::uint64_t it = 0; it < budget; ++it, ++count)
      if (step * static_cast<float>(t0 + static_cast<std::int64_t>(it)) + o >= hi) break;
    for (std::int64_t it = 0; it < count; ++it) {
      const std::int64_t t = backwards ? t0 + count - 1 - it : t0 + it;
      const float at = step * static_cast<float>(t) + o;
      if (at >= lo && at < hi) {
        const float f = (at - p0) / (p1 - p0);
        take(row.points[j + 1] * f + row.points[j] * (1.0f - f), j, f);
      }
    }
    if (needles.size() > parallel::kMaxStitches) break;
  }
  pin_up_to(row.points.size(), 0.0f);
  follow(row.points.back(), row.points.size() - 2);
}

// Whether the link from `from` to a is one straight stitch (split to the
// link step): up to two spacings, or within a block up to the longest link,
// where the straight line is sound; or across a hairline gap; either way
// where none of its stitches crosses a sewn stitch or lies under a row
// still to come. link_to sews it so, and reached_hidden counts on it.
bool Needle::links_straight(Vec2 from, Vec2 a, bool within_block) {
  const float d = distance(a, from);
  return (((within_block || d <= 2.0f * sp) && d <= s.max_link_mm && straight_ok(from, a)) || d <= kHairline * sp) &&
         !step_crosses(from, a, parts_of(from, a, link_step));
}

// The length of the way from the needle to a, the start of `piece`, that
// crosses nothing sewn: a short straight link, travel along the piece,
// travel through the shape under rows still to come or along the outline,
// tried in the order the link itself tries them; infinite when there is
// none.
float Needle::reached_hidden(Vec2 a, const GuidedRow& piece) {
  const Vec2 from = last();
  const float d = distance(a, from);
  if (links_straight(from, a, false)) return d;
  const RowPoint near = nearest_on(piece, from);
  if (piece.points.size() >= 2 && near.distance <= s.max_link_mm && straight_ok(from, near.point))
    return near.distance + distance(near.point, a);
  const auto way = inside_way(a, route::InsideTravel::Over::Hidden);
  if (way) return way_length(from, way->points, a);
  for (float step : {link_step, kFineWay})
    if (const auto way = outline_way(a, true, step)) return way_length(from, *way, a);
  return std::numeric_limits<float>::infinity();
}

Sewn Needle::finish() {
  // Travel on the outline (within 0.05 mm of it, sampled along each
  // travel stitch): what thickens the outline.
  const edges::EdgeIndex& shape_edges = shape_index;
  float outline_mm = 0.0f;
  for (std::size_t i = 1; i < out.size(); ++i) {
    if (out[i].jump || !(out[i].travel || out[i - 1].travel)) continue;
    const Vec2 a{out[i - 1].x, out[i - 1].y}, b{out[i].x, out[i].y};
    int near = 0;
    for (float t : {0.25f, 0.5f, 0.75f}) near += shape_edges.is_clear(::geom::lerp(a, b, t), kOnOutline) ? 0 : 1;
    outline_mm += distance(a, b) * static_cast<float>(near) / 3.0f;
  }
  const Shown shown = shown_faults(out, shape_edges, sp, kEdgeHides, kCrossMargin);
  std::size_t jumps = 0;
  for (std::size_t i = 1; i < out.size(); ++i) jumps += out[i].jump ? 1 : 0;
  return {std::move(out), outline_mm, shown.exposed_mm, jumps, crossing, shown.crossings, sp, std::nullopt};
}

// The sewn stitches of the output are put in the cells of a grid of their
// own (cells kCrossCell wide, or two spacings where that is wider) that
// their boxes meet, the cells gathered into as many buckets as there are
// entries (by a hash of the cell: stitches of other cells in a bucket only
// add tests), each bucket in the order the stitches are sewn; each stitch
// is then tested against the entries before it in its buckets, those that
// lie wholly to one side of it, or it of them, passed over at once. The
// work per stitch is that of the few stitches beside it, whatever the size
// of the fill.
std::size_t rows_crossing(const std::vector<Stitch>& out, float sp) {
  struct Entry {
    std::uint32_t stitch;
    Vec2 a, b;
  };
  const float size = std::fmax(kCrossCell, 2.0f * sp);
  auto cell = [&](float v) { return static_cast<std::int64_t>(std::floor(std::clamp(v / size, -1e9f, 1e9f))); };
  auto sewn_stitch = [&](std::size_t i) {
    return !out[i].jump && !out[i].travel && !out[i - 1].travel && std::isfinite(out[i].x) &&
           std::isfinite(out[i].y) && std::isfinite(out[i - 1].x) && std::isfinite(out[i - 1].y);
  };
  // Calls f(bucket) for each cell the box of stitch i meets.
  std::uint64_t buckets = 1;
  auto for_buckets = [&](std::size_t i, auto&& f) {
    const Vec2 a{out[i - 1].x, out[i - 1].y}, b{out[i].x, out[i].y};
    for (std::int64_t y = cell(std::fmin(a.y, b.y)); y <= cell(std::fmax(a.y, b.y)); ++y)
      for (std::int64_t x = cell(std::fmin(a.x, b.x)); x <= cell(std::fmax(a.x, b.x)); ++x)
        f(static_cast<std::size_t>((static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^
                                    static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full) >> 20) &
          (buckets - 1));
  };
  std::size_t count = 0;
  for (std::size_t i = 1; i < out.size(); ++i)
    if (sewn_stitch(i)) for_buckets(i, [&](std::size_t) { ++count; });
  while (buckets < count && buckets < (std::uint64_t{1} << 30)) buckets <<= 1;
  std::vector<std::uint32_t> first(buckets + 1, 0);
  for (std::size_t i = 1; i < out.size(); ++i)
    if (sewn_stitch(i)) for_buckets(i, [&](std::size_t c) { ++first[c + 1]; });
  for (std::size_t c = 1; c < first.size(); ++c) first[c] += first[c - 1];
  std::vector<Entry> entries(count);
  std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
  for (std::size_t i = 1; i < out.size(); ++i)
    if (sewn_stitch(i))
      for_buckets(i, [&](std::size_t c) {
        entries[next[c]++] = {static_cast<std::uint32_t>(i), Vec2{out[i - 1].x, out[i - 1].y}, Vec2{out[i].x, out[i].y}};
      });
  std::vector<char> found(out.size(), 0);
  for (std::size_t c = 0; c < buckets; ++c)
    for (std::size_t m = first[c] + 1; m < first[c + 1]; ++m) {
      const Entry& e = entries[m];
      const Vec2 a = e.a, b = e.b;
      for (std::size_t n = first[c]; n < m && !found[e.stitch]; ++n) {
        const Entry& f = entries[n];
        const Vec2 p = f.a, q = f.b;
        // The stitch just before shares an end (and a stitch is in a
        // bucket twice where two of its cells share it).
        if (f.stitch + 1 >= e.stitch) continue;
        const float sc = cross(b - a, p - a), sd = cross(b - a, q - a);
        if ((sc > 0.0f && sd > 0.0f) || (sc < 0.0f && sd < 0.0f)) continue;
        const float sa = cross(q - p, a - p), sb = cross(q - p, b - p);
        if ((sa > 0.0f && sb > 0.0f) || (sa < 0.0f && sb < 0.0f)) continue;
        // Strands along one line, a rounding's angle apart (a spur sewn
        // out and back), overlap; they do not cross.
        if (std::fabs(cross(b - a, q - p)) > 1e-5f * distance(a, b) * distance(p, q) &&
            crosses_away_from_ends(a, b, p, q, kCrossMargin))
          found[e.stitch] = 1;
      }
    }
  return static_cast<std::size_t>(std::count(found.begin(), found.end(), char{1}));
}

}  // namespace stitches::fill::guided::detail
