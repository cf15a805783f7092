#include "algo/stitches/fill/circular_route.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>

#include "algo/stitches/fill/block_tour.h"
#include "algo/stitches/fill/route.h"

namespace stitches::fill::circular {
namespace {

constexpr double kFullTurn = 6.283185307179586;
// How far outside the region a sample of a link may lie; a straight link is
// sampled against a little less, for the stitches between its samples.
constexpr float kOutsideSlack = 0.3f;
constexpr float kRowSlack = 0.25f;
// A needle of a link lands inside or on the outline, within this.
constexpr float kNeedleSlack = 0.05f;
// Past its first and last millimetre a way keeps off the rings already
// sewn; past its first and last two it keeps farther than this inside the
// outline (it does not run along it). Its points beside the outline are
// moved farther in, so that the stitch from a row end to the first of them
// is clear of the outline once past those two millimetres.
constexpr float kNearEnds = 1.0f;
constexpr float kNearEndsOutline = 2.0f;
constexpr float kOutlineClearance = 0.3f;
constexpr float kMovedClearance = 0.55f;
// A turn between neighbouring rings runs beside the ring it leaves only
// this close to the outline.
constexpr float kTurnBand = 1.0f;
// Links are checked at samples this far apart.
constexpr float kSample = 0.1f;
constexpr std::uint32_t kTravelPiece = std::numeric_limits<std::uint32_t>::max();

// Neighbour lists of every piece in one array: the pieces of the next ring
// outward (or inward) that lie beside it.
struct Adjacency {
  std::vector<std::uint32_t> first;  // pieces + 1 entries
  std::vector<std::uint32_t> to;
  std::size_t count(std::size_t p) const { return first[p + 1] - first[p]; }
  const std::uint32_t* begin(std::size_t p) const { return to.data() + first[p]; }
  const std::uint32_t* end(std::size_t p) const { return to.data() + first[p + 1]; }
};

Adjacency make_adjacency(std::size_t n, std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs) {
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  Adjacency a;
  a.first.assign(n + 1, 0);
  for (const auto& [p, q] : pairs) ++a.first[p + 1];
  for (std::size_t i = 0; i < n; ++i) a.first[i + 1] += a.first[i];
  a.to.resize(pairs.size());
  std::vector<std::uint32_t> at(a.first.begin(), a.first.end() - 1);
  for (const auto& [p, q] : pairs) a.to[at[p]++] = q;
  return a;
}

// Pairs (inner piece, outer piece) of pieces of neighbouring circles whose
// angles overlap. The pieces of one circle never overlap one another, so
// each pair of circles is merged in one pass over both, the outer circle's
// pieces taken once more a turn earlier and later for the pieces that run
// past angle 0.
void circle_pairs(const std::vector<Piece>& pieces, std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs) {
  struct Span {
    double a, b;
    std::uint32_t piece;
  };
  std::vector<std::uint32_t> order(pieces.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t x, std::uint32_t y) { return pieces[x].level < pieces[y].level; });
  auto spans_of = [&](std::size_t from, std::size_t to, std::vector<Span>& out, bool copies) {
    out.clear();
    for (std::size_t i = from; i < to; ++i) {
      const Piece& p = pieces[order[i]];
      double a = std::fmod(p.t0, kFullTurn);
      if (!(a >= 0.0)) a = std::isfinite(a) ? a + kFullTurn : 0.0;
      const double len = std::isfinite(p.t1 - p.t0) ? std::clamp(p.t1 - p.t0, 0.0, kFullTurn) : 0.0;
      for (const double shift : copies ? std::array<double, 3>{-kFullTurn, 0.0, kFullTurn} : std::array<double, 3>{0.0, 0.0, 0.0}) {
        out.push_back({a + shift, a + shift + len, order[i]});
        if (!copies) break;
      }
    }
    std::sort(out.begin(), out.end(), [](const Span& x, const Span& y) { return x.a < y.a; });
  };
  std::vector<Span> inner, outer;
  std::size_t i = 0;
  while (i < order.size()) {
    std::size_t j = i;
    const std::uint32_t level = pieces[order[i]].level;
    while (j < order.size() && pieces[order[j]].level == level) ++j;
    std::size_t k = j;
    while (k < order.size() && pieces[order[k]].level == level + 1) ++k;
    if (k > j) {
      spans_of(i, j, inner, false);
      spans_of(j, k, outer, true);
      std::size_t x = 0, y = 0;
      while (x < inner.size() && y < outer.size()) {
        const Span& s = inner[x];
        const Span& t = outer[y];
        if (std::fmin(s.b, t.b) > std::fmax(s.a, t.a)) pairs.push_back({s.piece, t.piece});
        if (s.b < t.b)
          ++x;
        else
          ++y;
      }
    }
    i = j;
  }
}

// Pairs of spiral pieces a turn apart whose angles overlap: the last turn of
// a piece lies beside what the spiral sews one turn later.
void spiral_pairs(const std::vector<Piece>& pieces, std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs) {
  for (std::uint32_t p = 0; p < pieces.size(); ++p) {
    const double lo = std::fmax(pieces[p].t0, pieces[p].t1 - kFullTurn) + kFullTurn, hi = pieces[p].t1 + kFullTurn;
    // The pieces follow one another along the spiral: the first whose end
    // passes lo, and on while they begin before hi.
    auto q = static_cast<std::uint32_t>(
        std::partition_point(pieces.begin() + p, pieces.end(), [&](const Piece& x) { return !(x.t1 > lo); }) -
        pieces.begin());
    for (; q < pieces.size() && pieces[q].t0 < hi; ++q)
      if (q != p && std::fmin(hi, pieces[q].t1) > std::fmax(lo, pieces[q].t0)) pairs.push_back({p, q});
  }
}

// The stitches sewn so far, for crossing tests of links and the test
// whether a point lies beside a ring already sewn. Stitches are sorted into
// square cells over the region's box only when a question is first asked
// after them, so that a fill sewn as one piece (a spiral in a disc) never
// pays for the cells.
class SewnIndex {
 public:
  explicit SewnIndex(const std::vector<std::vector<Vec2>>& rings) {
    float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const auto& ring : rings)
      for (const Vec2 p : ring) {
        if (!(std::isfinite(p.x) && std::isfinite(p.y))) continue;
        x0 = std::fmin(x0, p.x);
        y0 = std::fmin(y0, p.y);
        x1 = std::fmax(x1, p.x);
        y1 = std::fmax(y1, p.y);
      }
    if (!(x1 >= x0 && y1 >= y0)) x0 = y0 = x1 = y1 = 0.0f;
    // Cells of 1 mm, fewer and larger on large shapes: at most about a
    // million over the box.
    const float w = x1 - x0 + 1.0f, h = y1 - y0 + 1.0f;
    cell_ = std::fmax(1.0f, std::sqrt(w * h / 1.0e6f));
    if (!std::isfinite(cell_)) cell_ = 1.0e30f;
    x0_ = x0;
    y0_ = y0;
    cols_ = index(w) + 1;
    rows_ = index(h) + 1;
    cells_.resize(static_cast<std::size_t>(cols_) * rows_);
  }

  void add(Vec2 a, Vec2 b, std::uint32_t piece) {
    if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y))) return;
    segs_.push_back({a, b, piece});
  }

  bool crosses(Vec2 e, Vec2 n) const {
    catch_up();
    bool hit = false;
    ++epoch_;
    seen_.resize(segs_.size(), 0);
    for_cells(e, n, 0.0f, [&](std::size_t c) {
      for (const std::uint32_t id : cells_[c]) {
        if (hit) return;
        if (seen_[id] == epoch_) continue;
        seen_[id] = epoch_;
        if (route::segments_cross(e, n, segs_[id].a, segs_[id].b)) hit = true;
      }
    });
    return hit;
  }

  // p lies within r of a sewn stitch of a ring piece other than `own`
  // (with `only`, of piece `own` itself).
  bool near(Vec2 p, float r, std::uint32_t own, bool only = false) const {
    catch_up();
    bool hit = false;
    for_cells(p, p, r, [&](std::size_t c) {
      for (const std::uint32_t id : cells_[c]) {
        if (hit) return;
        const Seg& s = segs_[id];
        if (s.piece == kTravelPiece || (s.piece == own) != only) continue;
        const Vec2 d = s.b - s.a;
        const float w = d.x * d.x + d.y * d.y;
        const float t = w > 1e-12f ? std::clamp(((p.x - s.a.x) * d.x + (p.y - s.a.y) * d.y) / w, 0.0f, 1.0f) : 0.0f;
        if (distance(s.a + d * t, p) <= r) hit = true;
      }
    });
    return hit;
  }

 private:
  struct Seg {
    Vec2 a, b;
    std::uint32_t piece;
  };
  std::uint32_t index(float v) const {
    const float c = std::floor(v / cell_);
    if (!(c > 0.0f)) return 0;
    return c >= 4.0e6f ? 4000000u : static_cast<std::uint32_t>(c);
  }
  // The stitches added since the last question, sorted into their cells.
  void catch_up() const {
    for (; indexed_ < segs_.size(); ++indexed_) {
      const auto id = static_cast<std::uint32_t>(indexed_);
      for_cells(segs_[indexed_].a, segs_[indexed_].b, 0.0f, [&](std::size_t c) { cells_[c].push_back(id); });
    }
  }
  // The cells of the box round a-b grown by `grow` (clamped to the grid); a
  // box over many cells (never a stitch) gives its corner cells only.
  template <class F>
  void for_cells(Vec2 a, Vec2 b, float grow, F&& f) const {
    const std::uint32_t cx0 = std::min(cols_ - 1, index(std::fmin(a.x, b.x) - grow - x0_));
    const std::uint32_t cx1 = std::min(cols_ - 1, index(std::fmax(a.x, b.x) + grow - x0_));
    const std::uint32_t cy0 = std::min(rows_ - 1, index(std::fmin(a.y, b.y) - grow - y0_));
    const std::uint32_t cy1 = std::min(rows_ - 1, index(std::fmax(a.y, b.y) + grow - y0_));
    if (std::uint64_t{cx1 - cx0 + 1} * (cy1 - cy0 + 1) > 4096) {
      f(static_cast<std::size_t>(cy0) * cols_ + cx0);
      if (cy1 != cy0 || cx1 != cx0) f(static_cast<std::size_t>(cy1) * cols_ + cx1);
      return;
    }
    for (std::uint32_t y = cy0; y <= cy1; ++y)
      for (std::uint32_t x = cx0; x <= cx1; ++x) f(static_cast<std::size_t>(y) * cols_ + x);
  }
  float cell_ = 1.0f, x0_ = 0.0f, y0_ = 0.0f;
  std::uint32_t cols_ = 1, rows_ = 1;
  std::vector<Seg> segs_;
  mutable std::size_t indexed_ = 0;
  mutable std::vector<std::vector<std::uint32_t>> cells_;
  mutable std::vector<std::uint32_t> seen_;
  mutable std::uint32_t epoch_ = 0;
};

// Calls f on the samples of the segment a-b about kSample apart (its ends
// left out); stops when f returns false, and says whether it ran through.
template <class F>
bool each_sample(Vec2 a, Vec2 b, F&& f) {
  const float d = distance(a, b);
  const float k = std::ceil(std::fmin(d / kSample, 1.0e5f));
  if (!(k > 1.0f)) return true;
  for (float m = 1.0f; m < k; m += 1.0f)
    if (!f(::geom::lerp(a, b, m / k))) return false;
  return true;
}

class Sewer {
 public:
  Sewer(const edges::EdgeIndex& index, const std::vector<std::vector<Vec2>>& rings, const std::vector<Piece>& pieces,
        const Adjacency& outer, const Adjacency& inner, float spacing, float step)
      : index_(index),
        pieces_(pieces),
        outer_(outer),
        inner_(inner),
        spacing_(std::isfinite(spacing) && spacing > 0.0f ? spacing : 0.0f),
        step_(step),
        turn_reach_(std::fmax(2.0f * step, 2.0f)),
        inside_(rings, index.fill_rule, &index, 0.5f * spacing_),
        sewn_(rings) {}

  std::vector<Stitch>& out() { return out_; }
  std::optional<Vec2> cur() const { return cur_; }

  // Sews the pieces in this order, each entered at its last point when
  // `reversed` says so; `first` is the way into the first piece when it was
  // looked for already (see way_to).
  void sew(const std::vector<std::uint32_t>& seq, const std::vector<char>& reversed,
           const std::optional<std::vector<Vec2>>* first = nullptr) {
    for (std::size_t i = 0; i < seq.size(); ++i) {
      const Piece& p = pieces_[seq[i]];
      if (p.points.empty()) continue;
      const bool rev = reversed[i] != 0;
      const Vec2 entry = rev ? p.points.back() : p.points.front();
      bool jump = false;
      if (cur_) {
        const auto way = i == 0 && first ? *first : way_to(entry, seq[i]);
        jump = !way;
        if (way) {
          const Vec2 from = *cur_;
          const std::size_t before = out_.size();
          for (const Vec2 q : *way) out_.push_back({q.x, q.y, false, true, false});
          add_travel(from, before);
        }
      }
      const std::size_t n = p.points.size();
      for (std::size_t j = 0; j < n; ++j) {
        const Vec2 q = rev ? p.points[n - 1 - j] : p.points[j];
        if (j > 0) sewn_.add(rev ? p.points[n - j] : p.points[j - 1], q, seq[i]);
        out_.push_back({q.x, q.y, jump && j == 0, false, false});
      }
      cur_ = rev ? p.points.front() : p.points.back();
      last_piece_ = seq[i];
    }
  }

  // The needle's way from where it is to `to`, the entry of piece `piece`:
  // its travel stitches before `to` (none for a short link), or nothing
  // where the piece must start with a jump. A short straight link is taken
  // where it stays in the region, crosses nothing sewn and passes no ring
  // sewn before the one just left, else travel under rings still to come.
  std::optional<std::vector<Vec2>> way_to(Vec2 to, std::uint32_t piece) const {
    const Vec2 from = *cur_;
    const float d = distance(from, to);
    std::vector<Vec2> pts;
    if (d <= turn_reach_ && stays_in(from, to) && !sewn_.crosses(from, to) && clear_of_sewn(from, to, from, to)) {
      const bool turn = beside(last_piece_, piece);
      // The link's needles land in the region (on the outline at most).
      auto lands = [&](Vec2 q) { return index_.contains(q) || !index_.is_clear(q, kNeedleSlack); };
      bool landed = true;
      if (d > step_) {
        const Vec2 dir = (to - from) * (1.0f / d);
        for (float k = step_; k < d; k += step_) {
          pts.push_back({from.x + dir.x * k, from.y + dir.y * k});
          landed = landed && lands(pts.back());
        }
      } else if (d > (turn ? 4.0f : 2.0f) * spacing_) {
        // More than a turn to the next ring: travel under the rings it
        // passes, which are still to come.
        const Vec2 mid = ::geom::lerp(from, to, 0.5f);
        if (lands(mid)) pts.push_back(mid);
      }
      if (landed) return pts;
    }
    auto way = inside_.find(out_, from, to, step_, route::InsideTravel::Over::Hidden);
    if (!way || way->points.empty()) return std::nullopt;
    keep_off_outline(way->points);
    split_long(from, way->points);
    if (!hidden(from, to, way->points)) return std::nullopt;
    way->points.pop_back();  // `to` itself is the piece's first stitch
    return std::move(way->points);
  }

 private:
  // Pieces p and q lie on neighbouring rings, side by side.
  bool beside(std::uint32_t p, std::uint32_t q) const {
    if (p == kTravelPiece) return false;
    return std::find(outer_.begin(p), outer_.end(p), q) != outer_.end(p) ||
           std::find(inner_.begin(p), inner_.end(p), q) != inner_.end(p);
  }

  void add_travel(Vec2 from, std::size_t before) {
    Vec2 prev = from;
    for (std::size_t i = before; i < out_.size(); ++i) {
      const Vec2 p{out_[i].x, out_[i].y};
      sewn_.add(prev, p, kTravelPiece);
      prev = p;
    }
  }

  // A way through the shape's cells may run close beside the outline: its
  // points there are moved inward, to the nearest place found on rays
  // round the point.
  void keep_off_outline(std::vector<Vec2>& points) const {
    constexpr int kRays = 16;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      const Vec2 p = points[i];
      if (index_.is_clear(p, kMovedClearance)) continue;
      bool moved = false;
      for (const float d : {0.25f, 0.5f, 0.75f}) {
        for (int k = 0; k < kRays && !moved; ++k) {
          const float a = 6.2831855f * static_cast<float>(k) / static_cast<float>(kRays);
          const Vec2 q{p.x + d * std::cos(a), p.y + d * std::sin(a)};
          if (index_.contains(q) && index_.is_clear(q, kMovedClearance)) {
            points[i] = q;
            moved = true;
          }
        }
        if (moved) break;
      }
    }
  }

  // Moved points may leave a stitch of the way longer than the step: it is
  // split evenly.
  void split_long(Vec2 from, std::vector<Vec2>& points) const {
    std::vector<Vec2> out;
    out.reserve(points.size());
    Vec2 prev = from;
    for (const Vec2 p : points) {
      const float d = distance(prev, p);
      if (d > step_ && std::isfinite(d)) {
        const float pieces = std::ceil(std::fmin(d / step_, 1.0e4f));
        for (float k = 1.0f; k < pieces; k += 1.0f) out.push_back(::geom::lerp(prev, p, k / pieces));
      }
      out.push_back(p);
      prev = p;
    }
    points = std::move(out);
  }

  // Every sample of a-b lies inside or within the slack of the outline.
  bool stays_in(Vec2 a, Vec2 b) const {
    // Between two points of the region a link that crosses no edge stays in.
    if (!index_.crosses(a, b) && index_.contains(::geom::lerp(a, b, 0.5f))) return true;
    return each_sample(a, b, [&](Vec2 p) { return index_.contains(p) || !index_.is_clear(p, kRowSlack); });
  }

  // The samples of a-b away from the link's ends `from` and `to` keep off
  // rings sewn before, and off the one just left but by the outline, where
  // a turn to the next ring runs beside it.
  bool clear_of_sewn(Vec2 a, Vec2 b, Vec2 from, Vec2 to) const {
    const float r = 0.5f * spacing_;
    return each_sample(a, b, [&](Vec2 p) {
      if (std::fmin(distance(p, from), distance(p, to)) <= spacing_) return true;
      if (sewn_.near(p, r, last_piece_)) return false;
      return !(sewn_.near(p, r, last_piece_, true) && index_.is_clear(p, kTurnBand));
    });
  }

  // A way found under rings still to come, checked as it will be sewn: it
  // crosses nothing sewn, stays in the region, and past its ends keeps off
  // sewn rings and away from the outline.
  bool hidden(Vec2 from, Vec2 to, const std::vector<Vec2>& points) const {
    Vec2 prev = from;
    const float r = 0.5f * spacing_;
    for (const Vec2 p : points) {
      if (sewn_.crosses(prev, p)) return false;
      const bool ok = each_sample(prev, p, [&](Vec2 q) {
        if (!index_.contains(q) && index_.is_clear(q, kOutsideSlack)) return false;
        const float ends = std::fmin(distance(q, from), distance(q, to));
        if (ends > kNearEnds && sewn_.near(q, r, kTravelPiece)) return false;
        return !(ends > kNearEndsOutline && !index_.is_clear(q, kOutlineClearance));
      });
      if (!ok) return false;
      prev = p;
    }
    return true;
  }

  const edges::EdgeIndex& index_;
  const std::vector<Piece>& pieces_;
  const Adjacency& outer_;
  const Adjacency& inner_;
  float spacing_;
  float step_;
  float turn_reach_;
  mutable route::InsideTravel inside_;
  SewnIndex sewn_;
  std::vector<Stitch> out_;
  std::optional<Vec2> cur_;
  std::uint32_t last_piece_ = kTravelPiece;
};

// The ends of the blocks (the first and last points of each end piece) on
// a grid, to find the nearest ends of blocks not yet sewn without looking
// at every block: ends of blocks sewn are dropped from their cells as the
// search meets them.
class EndGrid {
 public:
  EndGrid(const std::vector<std::vector<std::uint32_t>>& blocks, const std::vector<Piece>& pieces) {
    struct Raw {
      Vec2 p;
      tour::BlockEnd end;
    };
    std::vector<Raw> raw;
    for (std::size_t b = 0; b < blocks.size(); ++b)
      for (const bool high : {false, true}) {
        const Piece& piece = pieces[high ? blocks[b].back() : blocks[b].front()];
        for (const Vec2 p : {piece.points.front(), piece.points.back()})
          if (std::isfinite(p.x) && std::isfinite(p.y)) raw.push_back({p, {b, high}});
      }
    x0_ = y0_ = std::numeric_limits<float>::infinity();
    float x1 = -x0_, y1 = -x0_;
    for (const Raw& r : raw) {
      x0_ = std::fmin(x0_, r.p.x);
      y0_ = std::fmin(y0_, r.p.y);
      x1 = std::fmax(x1, r.p.x);
      y1 = std::fmax(y1, r.p.y);
    }
    if (raw.empty()) x0_ = y0_ = x1 = y1 = 0.0f;
    // About one end a cell.
    cell_ = std::fmax(0.5f, std::sqrt((x1 - x0_ + 1.0f) * (y1 - y0_ + 1.0f) / static_cast<float>(raw.size() + 1)));
    if (!std::isfinite(cell_)) cell_ = 1.0e30f;
    cols_ = index(x1 - x0_) + 1;
    rows_ = index(y1 - y0_) + 1;
    cells_.resize(static_cast<std::size_t>(cols_) * rows_);
    for (const Raw& r : raw) cells_[cell_of(r.p)].push_back({r.p, r.end});
  }

  // Up to `count` ends of blocks not `done`, nearest to p first.
  void nearest(Vec2 p, const std::vector<char>& done, std::size_t count,
               std::vector<std::pair<float, tour::BlockEnd>>& out) {
    out.clear();
    const auto cx = static_cast<std::int64_t>(index(p.x - x0_)), cy = static_cast<std::int64_t>(index(p.y - y0_));
    const std::int64_t most = std::max<std::int64_t>(cols_, rows_) + std::max(cx, cy) + 1;
    auto take = [&](std::size_t c) {
      auto& cell = cells_[c];
      for (std::size_t i = 0; i < cell.size();) {
        if (done[cell[i].end.block]) {
          cell[i] = cell.back();
          cell.pop_back();
          continue;
        }
        out.push_back({distance(p, cell[i].p), cell[i].end});
        ++i;
      }
    };
    auto by_distance = [](const auto& x, const auto& y) {
      if (x.first != y.first) return x.first < y.first;
      return x.second.block != y.second.block ? x.second.block < y.second.block : x.second.high < y.second.high;
    };
    for (std::int64_t d = 0; d <= most; ++d) {
      // Ends in ring d lie at least (d - 1) cells from p.
      // Each end comes with two points: twice the count found is enough.
      const std::size_t want = 2 * count;
      if (want > 0 && out.size() >= want) {
        std::nth_element(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(want - 1), out.end(), by_distance);
        if (out[want - 1].first < static_cast<float>(d - 1) * cell_) break;
      }
      for (std::int64_t y = cy - d; y <= cy + d; ++y) {
        if (y < 0 || y >= rows_) continue;
        const bool edge_row = y == cy - d || y == cy + d;
        for (std::int64_t x = cx - d; x <= cx + d; x += (edge_row || d == 0) ? 1 : 2 * d)
          if (x >= 0 && x < cols_) take(static_cast<std::size_t>(y) * cols_ + static_cast<std::size_t>(x));
      }
    }
    std::sort(out.begin(), out.end(), by_distance);
    // One entry a block end, the nearer of its two points.
    std::vector<std::pair<float, tour::BlockEnd>> once;
    for (const auto& e : out) {
      bool seen = false;
      for (const auto& o : once) seen = seen || (o.second.block == e.second.block && o.second.high == e.second.high);
      if (!seen) once.push_back(e);
      if (once.size() == count) break;
    }
    out = std::move(once);
  }

 private:
  struct Entry {
    Vec2 p;
    tour::BlockEnd end;
  };
  std::uint32_t index(float v) const {
    const float c = std::floor(v / cell_);
    if (!(c > 0.0f)) return 0;
    return c >= 4.0e6f ? 4000000u : static_cast<std::uint32_t>(c);
  }
  std::size_t cell_of(Vec2 p) const {
    return static_cast<std::size_t>(std::min(rows_ - 1, index(p.y - y0_))) * cols_ + std::min(cols_ - 1, index(p.x - x0_));
  }
  float x0_ = 0.0f, y0_ = 0.0f, cell_ = 1.0f;
  std::uint32_t cols_ = 1, rows_ = 1;
  std::vector<std::vector<Entry>> cells_;
};

// The ends at which the pieces of a block, sewn in this order, are entered
// (1: at the last point) so that the links from the needle into the first,
// from piece to piece and from the last on to `next` (where the next block
// begins) are the shortest together: ring after ring, each turns at the
// outline into the next.
std::vector<char> plan_ends(const std::vector<Piece>& pieces, const std::vector<std::uint32_t>& seq,
                            std::optional<Vec2> cur, const std::vector<Vec2>& next) {
  const std::size_t n = seq.size();
  auto end_of = [&](std::uint32_t p, int last) { return last ? pieces[p].points.back() : pieces[p].points.front(); };
  std::vector<std::array<char, 2>> from(n, {0, 0});
  std::array<double, 2> cost{};
  for (int e = 0; e < 2; ++e) cost[e] = cur ? distance(*cur, end_of(seq[0], e)) : 0.0;
  for (std::size_t i = 1; i < n; ++i) {
    std::array<double, 2> now{};
    for (int e = 0; e < 2; ++e) {
      // Entered at e; the piece before was left at the end it was not
      // entered by.
      const double c0 = cost[0] + distance(end_of(seq[i - 1], 1), end_of(seq[i], e));
      const double c1 = cost[1] + distance(end_of(seq[i - 1], 0), end_of(seq[i], e));
      from[i][e] = c1 < c0 ? 1 : 0;
      now[e] = std::fmin(c0, c1);
    }
    cost = now;
  }
  if (!next.empty()) {
    for (int e = 0; e < 2; ++e) {
      double best = std::numeric_limits<double>::infinity();
      for (const Vec2 t : next) best = std::fmin(best, distance(end_of(seq[n - 1], 1 - e), t));
      cost[e] += best;
    }
  }
  std::vector<char> plan(n, 0);
  int e = cost[1] < cost[0] ? 1 : 0;
  for (std::size_t i = n; i-- > 0;) {
    plan[i] = static_cast<char>(e);
    e = from[i][e];
  }
  return plan;
}

}  // namespace

std::vector<Stitch> sew_pieces(const edges::EdgeIndex& index, const std::vector<std::vector<Vec2>>& rings,
                               std::vector<Piece> pieces, bool spiral, float spacing, float step) {
  std::erase_if(pieces, [](const Piece& p) { return p.points.empty(); });
  if (pieces.empty()) return {};
  if (spiral)
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.t0 < b.t0; });
  else
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.level < b.level; });
  const std::size_t n = pieces.size();
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  if (spiral)
    spiral_pairs(pieces, pairs);
  else
    circle_pairs(pieces, pairs);
  const Adjacency outer = make_adjacency(n, pairs);
  for (auto& [p, q] : pairs) std::swap(p, q);
  const Adjacency inner = make_adjacency(n, pairs);

  // Blocks: runs of pieces, ring after ring, each beside only the next.
  std::vector<std::vector<std::uint32_t>> blocks;
  std::vector<std::size_t> block_of(n);
  for (std::uint32_t p = 0; p < n; ++p) {
    if (inner.count(p) == 1 && outer.count(*inner.begin(p)) == 1) {
      block_of[p] = block_of[*inner.begin(p)];
    } else {
      block_of[p] = blocks.size();
      blocks.emplace_back();
    }
    blocks[block_of[p]].push_back(p);
  }

  // A block weighs the rings it holds.
  const std::size_t real = blocks.size();
  std::vector<std::size_t> sizes(real);
  for (std::size_t b = 0; b < real; ++b) sizes[b] = blocks[b].size();
  // A block of whole rings round the centre (nothing inside its first
  // ring) parts what lies beyond it once sewn: it is sewn after the blocks
  // beside its outer end, inward to the centre. The tour is given a stand-in
  // block beyond its inner end, outweighing everything, so that it sews
  // those blocks first and the rings on the way to the stand-in; sewing the
  // stand-in lays nothing.
  constexpr std::size_t kNoBlock = static_cast<std::size_t>(-1);
  std::vector<std::size_t> stand_in(real, kNoBlock), owner;
  for (std::size_t b = 0; b < real; ++b) {
    const Piece& first = pieces[blocks[b].front()];
    if (inner.count(blocks[b].front()) == 0 && outer.count(blocks[b].back()) > 0 &&
        first.t1 - first.t0 >= kFullTurn - 1e-6) {
      stand_in[b] = real + owner.size();
      owner.push_back(b);
    }
  }
  sizes.resize(real + owner.size(), n + 1);
  auto neighbours = [&](std::size_t b, bool high, std::vector<std::size_t>& out) {
    out.clear();
    if (b >= real) {
      if (high) out.push_back(owner[b - real]);
      return;
    }
    const std::uint32_t p = high ? blocks[b].back() : blocks[b].front();
    const Adjacency& adj = high ? outer : inner;
    for (const std::uint32_t* q = adj.begin(p); q != adj.end(p); ++q) {
      const std::size_t c = block_of[*q];
      if (c != b && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    }
    if (!high && stand_in[b] != kNoBlock) out.push_back(stand_in[b]);
  };

  Sewer sewer(index, rings, pieces, outer, inner, spacing, step);
  std::vector<char> done(real + owner.size(), 0);
  std::size_t left = blocks.size();
  // Within a tour a block that no way under rings still to come reaches is
  // passed over, for a later tour to begin at (or reach) once the needle is
  // elsewhere; a tour's first block is always sewn.
  bool may_pass = false;
  auto sew_block = [&](std::size_t b, bool from_high, std::optional<tour::BlockEnd> next) {
    if (done[b]) return true;
    if (b >= real) {
      done[b] = 1;
      return true;
    }
    std::vector<std::uint32_t> seq = blocks[b];
    if (from_high) std::reverse(seq.begin(), seq.end());
    std::vector<Vec2> ahead;
    if (next && next->block < real) {
      const Piece& t = pieces[next->high ? blocks[next->block].back() : blocks[next->block].front()];
      ahead = {t.points.front(), t.points.back()};
    }
    const std::vector<char> plan = plan_ends(pieces, seq, sewer.cur(), ahead);
    std::optional<std::vector<Vec2>> first;
    if (sewer.cur()) {
      const Piece& p = pieces[seq.front()];
      first = sewer.way_to(plan.front() ? p.points.back() : p.points.front(), seq.front());
      if (!first && may_pass) return true;
    }
    done[b] = 1;
    --left;
    sewer.sew(seq, plan, sewer.cur() ? &first : nullptr);
    return true;
  };

  tour::BlockTour tour(sizes);
  EndGrid ends(blocks, pieces);
  std::vector<std::pair<float, tour::BlockEnd>> near;
  while (left > 0) {
    // The first tour begins at the tip of the block reaching farthest out;
    // later ones at the nearest of the block ends left that the needle
    // reaches under rings still to come (of the few nearest), else at the
    // nearest.
    std::size_t root = blocks.size();
    bool high = true;
    if (!sewer.cur()) {
      for (std::size_t b = 0; b < blocks.size(); ++b) {
        const Piece& p = pieces[blocks[b].back()];
        if (root == blocks.size() || (spiral ? p.t1 > pieces[blocks[root].back()].t1
                                             : p.level > pieces[blocks[root].back()].level))
          root = b;
      }
    } else {
      constexpr std::size_t kTries = 3;
      ends.nearest(*sewer.cur(), done, kTries, near);
      const std::size_t tries = near.size();
      if (near.empty()) {
        // Only ends off the grid (not finite) are left.
        root = static_cast<std::size_t>(std::find(done.begin(), done.end(), 0) - done.begin());
      } else {
        root = near.front().second.block;
        high = near.front().second.high;
      }
      for (std::size_t i = 0; i < tries; ++i) {
        const tour::BlockEnd e = near[i].second;
        const std::uint32_t p = e.high ? blocks[e.block].back() : blocks[e.block].front();
        const Vec2 cur = *sewer.cur();
        const Vec2 entry = distance(cur, pieces[p].points.back()) < distance(cur, pieces[p].points.front())
                               ? pieces[p].points.back()
                               : pieces[p].points.front();
        if (sewer.way_to(entry, p)) {
          root = e.block;
          high = e.high;
          break;
        }
      }
    }
    may_pass = false;
    tour.run(root, high, done, neighbours, [&](std::size_t b, bool from_high, std::optional<tour::BlockEnd> next) {
      const bool ok = sew_block(b, from_high, next);
      may_pass = true;
      return ok;
    });
    if (!done[root]) {
      may_pass = false;
      sew_block(root, high, std::nullopt);
    }
  }
  return std::move(sewer.out());
}

}  // namespace stitches::fill::circular
