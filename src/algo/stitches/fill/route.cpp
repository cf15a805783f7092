#include "algo/stitches/fill/route.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>

#include "algo/satin_convert/scanline.h"
#include "algo/stitches/fill/boundary.h"
#include "algo/stitches/fill/route_grid.h"
#include "algo/stitches/travel.h"

namespace stitches::fill {

Vec2 find_boundary_crossing(const edges::EdgeIndex& index, Vec2 a, Vec2 b, float margin) {
  auto passes = [&](Vec2 p) { return index.contains(p) && (margin <= 0.0f || index.is_clear(p, margin)); };
  for (int i = 0; i < 16; ++i) {
    const Vec2 m{(b.x + a.x) * 0.5f, (b.y + a.y) * 0.5f};
    if (passes(m))
      a = m;
    else
      b = m;
  }
  return {(b.x + a.x) * 0.5f, (b.y + a.y) * 0.5f};
}

namespace route {
namespace {

constexpr float kLinkClearance = 0.3f;
// How far outside the outline a sewn link's samples may lie (on it, as a
// link along the outline does, but never off the shape).
constexpr float kLinkSlack = 0.1f;
constexpr std::uint32_t kMaxGroupLines = 4096;

// The bounding box of a polyline, to skip crossing tests that cannot hit.
struct Box {
  float x0 = std::numeric_limits<float>::infinity(), y0 = x0;
  float x1 = -std::numeric_limits<float>::infinity(), y1 = x1;
  void add(Vec2 p) {
    x0 = std::fmin(x0, p.x);
    y0 = std::fmin(y0, p.y);
    x1 = std::fmax(x1, p.x);
    y1 = std::fmax(y1, p.y);
  }
  bool overlaps(Vec2 a, Vec2 b) const {
    return !(std::fmax(a.x, b.x) < x0 || std::fmin(a.x, b.x) > x1 || std::fmax(a.y, b.y) < y0 ||
             std::fmin(a.y, b.y) > y1);
  }
};

// Groups of row indices, one per connected part of the region.
std::vector<std::vector<std::size_t>> group_rows(const edges::EdgeIndex& index,
                                                 const std::vector<Polyline>& rings,
                                                 const std::vector<Polyline>& rows) {
  std::vector<std::vector<std::size_t>> groups;
  auto all_in_one = [&] {
    std::vector<std::size_t> all(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) all[i] = i;
    return std::vector<std::vector<std::size_t>>{all};
  };
  if (rows.size() < 2) return all_in_one();
  float ymin = std::numeric_limits<float>::infinity(), ymax = -ymin;
  for (const auto& ring : rings)
    for (Vec2 p : ring) {
      if (std::isnan(p.y)) continue;
      ymin = std::min(ymin, p.y);
      ymax = std::max(ymax, p.y);
    }
  if (!(ymax > ymin)) return all_in_one();

  std::uint32_t n = ceil_count(2.0f * (ymax - ymin));
  n = std::clamp<std::uint32_t>(n, 1, kMaxGroupLines);
  const float h = (ymax - ymin) / static_cast<float>(n);
  const bool non_zero = index.fill_rule == objects::FillRule::NonZero;
  std::vector<std::vector<satin_convert::Span>> lines(n);
  std::vector<std::size_t> first_cell(n + 1, 0);
  for (std::uint32_t j = 0; j < n; ++j) {
    lines[j] = satin_convert::scanline_spans(rings, (static_cast<float>(j) + 0.5f) * h + ymin, non_zero);
    first_cell[j + 1] = first_cell[j] + lines[j].size();
  }
  std::vector<std::size_t> parent(first_cell[n]);
  for (std::size_t i = 0; i < parent.size(); ++i) parent[i] = i;
  auto find = [&](std::size_t c) {
    while (parent[c] != c) {
      parent[c] = parent[parent[c]];
      c = parent[c];
    }
    return c;
  };
  for (std::uint32_t j = 1; j < n; ++j) {
    for (std::size_t a = 0; a < lines[j - 1].size(); ++a) {
      for (std::size_t b = 0; b < lines[j].size(); ++b) {
        const auto& sa = lines[j - 1][a];
        const auto& sb = lines[j][b];
        if (!(sa.x_end > sb.x_start && sa.x_start < sb.x_end)) continue;
        const std::size_t ra = find(first_cell[j - 1] + a), rb = find(first_cell[j] + b);
        if (ra != rb) parent[ra] = rb;
      }
    }
  }

  std::vector<std::optional<std::size_t>> group_of_root(parent.size());
  std::optional<std::size_t> previous;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::optional<std::size_t> group;
    if (!rows[i].empty()) {
      const Vec2 q = rows[i][rows[i].size() / 2];
      const float line = std::round((q.y - ymin) / h - 0.5f);
      std::uint32_t l0 = 0;
      if (line > 0.0f) l0 = line >= static_cast<float>(n - 1) ? n - 1 : static_cast<std::uint32_t>(line);
      const std::uint32_t tries[3] = {l0, l0 == 0 ? 0 : l0 - 1, std::min(l0 + 1, n - 1)};
      for (std::uint32_t l : tries) {
        const auto& spans = lines[l];
        for (std::size_t s = 0; s < spans.size() && !group; ++s) {
          if (!(spans[s].x_start - 0.001f <= q.x && q.x <= spans[s].x_end + 0.001f)) continue;
          const std::size_t root = find(first_cell[l] + s);
          if (!group_of_root[root]) {
            group_of_root[root] = groups.size();
            groups.emplace_back();
          }
          group = group_of_root[root];
        }
        if (group) break;
      }
    }
    if (!group) {
      if (!previous) {
        if (groups.empty()) groups.emplace_back();
        previous = 0;
      }
      group = previous;
    }
    groups[*group].push_back(i);
    previous = group;
  }
  return groups;
}

// Row ends bucketed on a grid, to find the rows that begin or end near a
// point without looking at every row.
class EndGrid {
 public:
  EndGrid(const std::vector<Polyline>& rows, const std::vector<std::size_t>& group, float cell) {
    for (std::size_t gi = 0; gi < group.size(); ++gi) {
      const Polyline& r = rows[group[gi]];
      if (r.empty()) continue;
      box_.add(r.front());
      box_.add(r.back());
    }
    if (!std::isfinite(box_.x0) || !std::isfinite(box_.x1) || !std::isfinite(box_.y0) || !std::isfinite(box_.y1)) {
      box_ = {};
      box_.add({0.0f, 0.0f});
    }
    // Cells no smaller than the link reach, and not so many that an empty
    // search would cost more than the rows themselves.
    const float extent = std::fmax(box_.x1 - box_.x0, box_.y1 - box_.y0);
    cell_ = std::fmax(cell, extent / 1024.0f);
    cols_ = index_of(box_.x1 - box_.x0) + 1;
    rows_n_ = index_of(box_.y1 - box_.y0) + 1;
    cells_.resize(static_cast<std::size_t>(cols_) * rows_n_);
    for (std::size_t gi = 0; gi < group.size(); ++gi) {
      const Polyline& r = rows[group[gi]];
      if (r.empty()) continue;
      cells_[cell_of(r.front())].push_back({gi, false});
      cells_[cell_of(r.back())].push_back({gi, true});
    }
  }

  struct End {
    std::size_t row;  // position in the group
    bool last;        // the row's last point (entered there, it is reversed)
  };

  // Every end within reach of p, in cell order.
  template <class F>
  void near(Vec2 p, float reach, F&& f) const {
    const std::uint32_t cx = index_of(p.x - box_.x0), cy = index_of(p.y - box_.y0);
    const std::uint32_t span = index_of(reach) + 1;
    const std::uint32_t x0 = cx > span ? cx - span : 0, y0 = cy > span ? cy - span : 0;
    const std::uint32_t x1 = std::min(cols_ - 1, cx + span), y1 = std::min(rows_n_ - 1, cy + span);
    for (std::uint32_t y = y0; y <= y1; ++y)
      for (std::uint32_t x = x0; x <= x1; ++x)
        for (const End& e : cells_[static_cast<std::size_t>(y) * cols_ + x]) f(e);
  }

  // The end nearest to p among those `usable` accepts (nearer ends first,
  // then lower rows, first ends before last ends); none when no end is left.
  template <class F>
  std::optional<End> nearest(Vec2 p, const std::vector<Polyline>& rows, const std::vector<std::size_t>& group,
                             F&& usable) const {
    const std::int64_t cx = index_of(p.x - box_.x0), cy = index_of(p.y - box_.y0);
    const std::int64_t most = std::max(cols_, rows_n_) + std::max(cx, cy) + 1;
    std::optional<End> best;
    float best_d = std::numeric_limits<float>::infinity();
    for (std::int64_t d = 0; d <= most; ++d) {
      // Ends in ring d lie at least (d - 1) cells away from p.
      if (best && best_d < static_cast<float>(d - 1) * cell_) break;
      for (std::int64_t y = cy - d; y <= cy + d; ++y) {
        if (y < 0 || y >= rows_n_) continue;
        const bool row_edge = y == cy - d || y == cy + d;
        for (std::int64_t x = cx - d; x <= cx + d; x += (row_edge || d == 0) ? 1 : 2 * d) {
          if (x < 0 || x >= cols_) continue;
          for (const End& e : cells_[static_cast<std::size_t>(y) * cols_ + static_cast<std::size_t>(x)]) {
            if (!usable(e)) continue;
            const Polyline& r = rows[group[e.row]];
            const float dist = distance(p, e.last ? r.back() : r.front());
            if (!best || dist < best_d || (dist == best_d && (e.row < best->row || (e.row == best->row && !e.last)))) {
              best = e;
              best_d = dist;
            }
          }
        }
      }
    }
    return best;
  }

 private:
  std::uint32_t index_of(float v) const {
    const float c = std::floor(v / cell_);
    if (!(c > 0.0f)) return 0;
    if (c >= 1048576.0f) return 1048576u;
    return static_cast<std::uint32_t>(c);
  }
  std::size_t cell_of(Vec2 p) const {
    const std::uint32_t x = std::min(cols_ - 1, index_of(p.x - box_.x0));
    const std::uint32_t y = std::min(rows_n_ - 1, index_of(p.y - box_.y0));
    return static_cast<std::size_t>(y) * cols_ + x;
  }
  Box box_;
  float cell_ = 1.0f;
  std::uint32_t cols_ = 1, rows_n_ = 1;
  std::vector<std::vector<End>> cells_;
};

// The sewn segments so far, bucketed for crossing tests of short links.
class SewnGrid {
 public:
  explicit SewnGrid(float cell) : cell_(cell) {}
  void add(Vec2 a, Vec2 b) {
    if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y))) return;
    const std::size_t id = segs_.size();
    segs_.push_back({a, b});
    for_cells(a, b, [&](long long k) { cells_[k].push_back(id); });
  }
  bool crosses(Vec2 e, Vec2 n) const {
    bool hit = false;
    ++stamp_epoch_;
    for_cells(e, n, [&](long long k) {
      if (hit) return;
      const auto it = cells_.find(k);
      if (it == cells_.end()) return;
      for (std::size_t id : it->second) {
        if (seen_.size() <= id) seen_.resize(segs_.size(), 0);
        if (seen_[id] == stamp_epoch_) continue;
        seen_[id] = stamp_epoch_;
        if (segments_cross(e, n, segs_[id].first, segs_[id].second)) {
          hit = true;
          return;
        }
      }
    });
    return hit;
  }

 private:
  template <class F>
  void for_cells(Vec2 a, Vec2 b, F&& f) const {
    const long long x0 = key(std::fmin(a.x, b.x)), x1 = key(std::fmax(a.x, b.x));
    const long long y0 = key(std::fmin(a.y, b.y)), y1 = key(std::fmax(a.y, b.y));
    // A segment longer than a few hundred cells (never a stitch) is looked
    // up in its end cells only.
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > 4096) {
      f((x0 << 32) ^ (y0 & 0xffffffffLL));
      f((x1 << 32) ^ (y1 & 0xffffffffLL));
      return;
    }
    for (long long y = y0; y <= y1; ++y)
      for (long long x = x0; x <= x1; ++x) f((x << 32) ^ (y & 0xffffffffLL));
  }
  long long key(float v) const {
    const float c = std::floor(v / cell_);
    return static_cast<long long>(std::clamp(c, -1.0e9f, 1.0e9f));
  }
  float cell_;
  std::vector<std::pair<Vec2, Vec2>> segs_;
  std::unordered_map<long long, std::vector<std::size_t>> cells_;
  mutable std::vector<std::uint32_t> seen_;
  mutable std::uint32_t stamp_epoch_ = 0;
};

void emit_run(std::vector<Stitch>& out, Vec2 from, Vec2 to, float step) {
  const float d = distance(from, to);
  if (!(d > step)) return;
  const Vec2 dir = (to - from) * (1.0f / std::max(d, 0.000001f));
  for (float k = step; k < d; k += step) out.push_back({from.x + dir.x * k, from.y + dir.y * k, false, true, false});
}

}  // namespace

bool segments_cross(Vec2 e, Vec2 n, Vec2 a, Vec2 b) {
  using geom::cross;
  return cross(b - a, n - a) * cross(b - a, e - a) < 0.0f &&
         cross(n - e, b - e) * cross(n - e, a - e) < 0.0f;
}

bool link_stays_inside(const edges::EdgeIndex& index, Vec2 e, Vec2 n) {
  std::uint32_t k = ceil_count(2.0f * distance(e, n));
  if (k < 5) k = 4;
  k = std::min<std::uint32_t>(k, 200);
  for (std::uint32_t m = 1; m < k; ++m) {
    const float t = static_cast<float>(m) / static_cast<float>(k);
    const Vec2 s{t * n.x + (1.0f - t) * e.x, t * n.y + (1.0f - t) * e.y};
    if (!index.contains(s) && index.is_clear(s, kLinkSlack)) return false;
  }
  return true;
}

namespace {

// Sample gaps [first, last] of a link (gap k ends at sample k) that an edge
// of the outline may meet.
struct GapRun {
  std::uint32_t first, last;
};

// The gaps between the m samples of the line a-b (sample k at k / m) that
// an edge of the index comes within a hair of, as runs sorted by their
// first gap; false when the index has no cells to find the edges by. An
// edge met is marked over the stretch of the line its points within the
// hair project to (the whole of its projection when it lies along the
// line), and a hair more, so that between two samples no gap of the list
// separates, no edge passes.
bool gaps_met(const edges::EdgeIndex& index, Vec2 a, Vec2 b, std::uint32_t m, std::vector<GapRun>& out) {
  thread_local std::vector<std::uint32_t> ids;
  ids.clear();
  out.clear();
  if (!index.edges_along(a, b, ids)) return false;
  constexpr float kHair = 0.001f;
  const Vec2 d = b - a;
  const float len2 = d.x * d.x + d.y * d.y, len = std::sqrt(len2);
  const float fm = static_cast<float>(m), margin = kHair / len;
  for (std::uint32_t id : ids) {
    const edges::Edge& e = index.edges[id];
    // Signed distances of the edge's ends from the line, and where they
    // project along it (0 at a, 1 at b).
    const float s1 = ::geom::cross(d, e.a - a) / len, s2 = ::geom::cross(d, e.b - a) / len;
    if ((s1 > kHair && s2 > kHair) || (s1 < -kHair && s2 < -kHair)) continue;
    const Vec2 wa = e.a - a, wb = e.b - a;
    const float u1 = (wa.x * d.x + wa.y * d.y) / len2, u2 = (wb.x * d.x + wb.y * d.y) / len2;
    float lo = std::fmin(u1, u2), hi = std::fmax(u1, u2);
    const float across = std::fabs(s1 - s2);
    if (across > 2.0f * kHair) {
      // The edge crosses the line: its points within the hair lie about
      // the crossing.
      const float at = u1 + (u2 - u1) * (s1 / (s1 - s2));
      const float spread = std::fabs(u2 - u1) * kHair / across;
      lo = std::fmax(lo, at - spread);
      hi = std::fmin(hi, at + spread);
    }
    lo -= margin;
    hi += margin;
    if (!(hi >= 0.0f && lo <= 1.0f)) {
      // Beyond the ends, or not a number: a NaN edge is marked everywhere.
      if (!(std::isnan(lo) || std::isnan(hi))) continue;
      lo = 0.0f;
      hi = 1.0f;
    }
    const float k0 = std::floor(std::fmax(lo, 0.0f) * fm), k1 = std::ceil(std::fmin(hi, 1.0f) * fm) + 1.0f;
    out.push_back({std::max<std::uint32_t>(1, static_cast<std::uint32_t>(k0)),
                   std::min<std::uint32_t>(m, static_cast<std::uint32_t>(k1))});
  }
  std::sort(out.begin(), out.end(), [](const GapRun& x, const GapRun& y) { return x.first < y.first; });
  return true;
}

}  // namespace

bool link_keeps_near(const edges::EdgeIndex& index, Vec2 a, Vec2 b, float tolerance) {
  const float len = distance(a, b);
  if (!(len > 0.0f)) return len == 0.0f;
  const std::uint32_t m = std::max<std::uint32_t>(1, ceil_count(len / 0.1f));
  if (m > 1u << 20) return false;
  auto sample = [&](std::uint32_t k) { return ::geom::lerp(a, b, static_cast<float>(k) / static_cast<float>(m)); };
  thread_local std::vector<GapRun> met;
  if (!(tolerance > 0.0f) || !gaps_met(index, a, b, m, met)) {
    for (std::uint32_t k = 1; k <= m; ++k) {
      const Vec2 p = sample(k);
      if (!index.contains(p) && index.is_clear(p, tolerance)) return false;
    }
    return true;
  }
  // Between two samples that no edge passes between, both lie inside or
  // both outside: once a sample clear of the outline is found inside, the
  // samples after it need no test until a gap an edge meets. (A sample
  // within the tolerance of the outline passes whatever the inside test
  // says, so the answer is that of testing every sample.)
  bool inside = false;
  std::size_t next = 0;
  std::uint32_t dirty_to = 0;
  for (std::uint32_t k = 1; k <= m; ++k) {
    while (next < met.size() && met[next].first <= k) dirty_to = std::max(dirty_to, met[next++].last);
    if (k <= dirty_to) inside = false;
    if (inside) continue;
    const Vec2 p = sample(k);
    if (!index.is_clear(p, tolerance)) continue;
    if (!index.contains(p)) return false;
    inside = true;
  }
  return true;
}

std::vector<Stitch> route_rows(const edges::EdgeIndex& index, const std::vector<Polyline>& rings,
                               std::vector<Polyline> rows, float step) {
  // A link step below 0.1 mm (or NaN) would lay links without end.
  if (!(step >= 0.1f)) step = 0.1f;
  // How far a sewn link may reach: a link that runs along the outline only
  // as far as a turn between neighbouring rows (longer ones would pile thread
  // on the edge, pass after pass), one clear of the outline a little further.
  // Anything longer is a jump.
  const float turn_reach = std::fmax(2.0f * step, 2.0f);
  const float inner_reach = std::fmax(4.0f * step, 4.0f);
  std::vector<Stitch> out;
  const auto groups = group_rows(index, rings, rows);
  std::vector<bool> done(groups.size());
  SewnGrid sewn(inner_reach);
  std::optional<Vec2> cur;

  auto link_ok = [&](Vec2 e, Vec2 n) {
    const float d = distance(e, n);
    if (!(d <= inner_reach) || !link_stays_inside(index, e, n)) return false;
    if (d > turn_reach && !link_clear_of_outline(index, e, n)) return false;
    return !sewn.crosses(e, n);
  };
  auto emit_link = [&](Vec2 from, Vec2 to) {
    const std::size_t before = out.size();
    emit_run(out, from, to, step);
    Vec2 prev = from;
    for (std::size_t i = before; i < out.size(); ++i) {
      const Vec2 p{out[i].x, out[i].y};
      sewn.add(prev, p);
      prev = p;
    }
    sewn.add(prev, to);
  };
  // A link that cannot be sewn travels through the part of the shape its
  // rows lie in, under rows still to come where it can, never along the
  // outline; false when no way there links them.
  InsideTravel inside(rings, index.fill_rule, &index);
  auto travel = [&](Vec2 from, Vec2 to) {
    const auto way = inside.find(out, from, to, step, true);
    if (!way) return false;
    Vec2 prev = from;
    for (std::size_t i = 0; i + 1 < way->points.size(); ++i) {
      const Vec2 p = way->points[i];
      out.push_back({p.x, p.y, false, true, false});
      sewn.add(prev, p);
      prev = p;
    }
    sewn.add(prev, to);
    return true;
  };
  // The row's points in sewing order; the first is a jump when asked.
  auto emit_row = [&](const Polyline& r, bool reversed, bool jump) {
    const std::size_t n = r.size();
    for (std::size_t j = 0; j < n; ++j) {
      const Vec2 p = reversed ? r[n - 1 - j] : r[j];
      if (j > 0) {
        const Vec2 q = reversed ? r[n - j] : r[j - 1];
        sewn.add(q, p);
      }
      out.push_back({p.x, p.y, jump && j == 0, false, false});
    }
    cur = reversed ? r.front() : r.back();
  };

  for (std::size_t left = groups.size(); left > 0; --left) {
    std::size_t pick = groups.size();
    float best = std::numeric_limits<float>::infinity();
    for (std::size_t g = 0; g < groups.size(); ++g) {
      if (done[g]) continue;
      if (pick == groups.size()) pick = g;
      if (out.empty()) break;
      for (std::size_t r : groups[g]) {
        if (rows[r].empty()) continue;
        const float d = distance(rows[r].front(), {out.back().x, out.back().y});
        if (d < best) {
          best = d;
          pick = g;
        }
        break;
      }
    }
    done[pick] = true;

    const auto& group = groups[pick];
    const EndGrid ends(rows, group, inner_reach);
    std::vector<char> used(group.size());
    for (std::size_t i = 0; i < group.size(); ++i) used[i] = rows[group[i]].empty() ? 1 : 0;
    auto unused = [&](const EndGrid::End& e) { return !used[e.row]; };
    std::size_t first_unused = 0;
    std::vector<std::pair<float, EndGrid::End>> near;
    for (;;) {
      // A chain begins with the first row when nothing is sewn yet, else at
      // the row end nearest to the needle.
      std::optional<EndGrid::End> start;
      if (!cur) {
        while (first_unused < group.size() && used[first_unused]) ++first_unused;
        if (first_unused < group.size()) start = EndGrid::End{first_unused, false};
      } else {
        start = ends.nearest(*cur, rows, group, unused);
      }
      if (!start) break;
      const Polyline& r0 = rows[group[start->row]];
      const Vec2 entry = start->last ? r0.back() : r0.front();
      bool jump = false;
      if (cur) {
        if (link_ok(*cur, entry)) {
          emit_link(*cur, entry);
        } else if (travel(*cur, entry)) {
        } else {
          jump = true;
        }
      }
      used[start->row] = 1;
      emit_row(r0, start->last, jump);
      // The chain grows by the nearest row end that a sewn link reaches.
      for (bool grown = true; grown;) {
        grown = false;
        near.clear();
        const Vec2 e = *cur;
        ends.near(e, inner_reach, [&](const EndGrid::End& c) {
          if (used[c.row]) return;
          const Polyline& r = rows[group[c.row]];
          const float d = distance(e, c.last ? r.back() : r.front());
          if (d <= inner_reach) near.push_back({d, c});
        });
        std::sort(near.begin(), near.end(), [](const auto& x, const auto& y) {
          if (x.first != y.first) return x.first < y.first;
          if (x.second.row != y.second.row) return x.second.row < y.second.row;
          return !x.second.last && y.second.last;
        });
        for (const auto& [d, c] : near) {
          const Polyline& r = rows[group[c.row]];
          const Vec2 n = c.last ? r.back() : r.front();
          if (!link_ok(e, n)) continue;
          emit_link(e, n);
          used[c.row] = 1;
          emit_row(r, c.last, false);
          grown = true;
          break;
        }
      }
    }
  }
  return out;
}

bool link_clear_of_outline(const edges::EdgeIndex& index, Vec2 e, Vec2 n) {
  std::uint32_t k = ceil_count(2.0f * distance(e, n));
  if (k < 5) k = 4;
  k = std::min<std::uint32_t>(k, 200);
  for (std::uint32_t m = 1; m < k; ++m) {
    const float t = static_cast<float>(m) / static_cast<float>(k);
    const Vec2 s{t * n.x + (1.0f - t) * e.x, t * n.y + (1.0f - t) * e.y};
    if (!index.contains(s) || !index.is_clear(s, kLinkClearance)) return false;
  }
  return true;
}

}  // namespace route
}  // namespace stitches::fill

namespace stitches::fill::route {

namespace {

constexpr float kCoveredPenalty = 12.0f;
// How far outside the shape a leg from a row end may pass over bumps of the
// outline finer than a cell (below the 0.3 mm no stitch of a fill may
// exceed, with a margin for the samples' spacing).
constexpr float kLegSlack = 0.05f;
constexpr float kEdgeCoveredPenalty = 1.0f;
// How far from a row end, in cells, a way may begin or end in the open.
constexpr std::int64_t kReach = 10;
// The side of the tiles the sewn stitches are sorted into.
constexpr float kSewnTile = 8.0f;
// Open cells near a row end tried as the way's first or last cell.
constexpr std::size_t kEntryTries = 12;
// The work one fill may spend on travel: this many steps per cell of its
// grids, and a floor for the smallest shapes.
constexpr std::uint64_t kWorkPerCell = 24;
constexpr std::uint64_t kBaseWork = 200000;
// A way along the outline this many travel stitches long at most is tried
// as a straight line before any search.
constexpr float kStraightSteps = 2.0f;
// How near the row ends (the outline, or the line the inset rows end on)
// a point of such a straight way may lie on sewn rows (the border and the
// row ends along it hide it), and how far apart its points are looked at.
constexpr float kHugsOutline = 0.5f;
constexpr float kHugSample = 0.1f;


}  // namespace

// The rings sorted into clusters, and a bucket grid of the rings' boxes to
// find the cluster a point lies in.
struct InsideTravel::Clusters {
  std::vector<ClusterBox> ring_box;
  std::vector<std::uint32_t> of_ring;             // the cluster of each ring (kNone: not used)
  std::vector<std::vector<std::uint32_t>> rings;  // the rings of each cluster
  std::vector<ClusterBox> box;                       // the box of each cluster
  // The sewn stitches (by their index in the output, each with the one
  // before it) in square tiles of kSewnTile mm, so that the grid of one
  // cluster of a shape of many marks only the stitches near it, and a
  // crossing test looks only at stitches near the line. A tile's stitches
  // are a chain through one shared list (stitch, next entry of the tile),
  // first sewn first, so that a tile costs no memory of its own.
  struct Tile {
    std::uint32_t head = kNone, tail = kNone;
  };
  std::unordered_map<std::uint64_t, Tile> sewn;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
  std::vector<std::uint32_t> sewn_seen;  // the last marking that met a stitch
  std::uint32_t marking = 0;
  std::size_t tiled = 1;  // the stitches before this one are in the tiles
  std::uint64_t last_key = 0;
  Tile* last_tile = nullptr;
  // Each stitch of a tile, in the order they were sewn.
  template <class F>
  void each_in(const Tile& t, F&& f) const {
    for (std::uint32_t k = t.head; k != kNone; k = entries[k].second) f(entries[k].first);
  }
  // The frame of the rings, to read the output's stitches in.
  StitchFrame frame;
  // The index of the cluster last entered (when the shape's own is not used).
  std::uint32_t index_of = kNone;
  std::optional<edges::EdgeIndex> index;

  static std::uint64_t tile_key(std::int64_t x, std::int64_t y) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
  }
  // The tiles learn the stitches of `output` sewn since they were last
  // asked (defined below, with what a sewn stitch is).
  void learn(const std::vector<Stitch>& output);
  void add_sewn(std::uint32_t i, Vec2 a, Vec2 b) {
    auto add = [&](std::int64_t x, std::int64_t y) {
      // Stitches one after another mostly stay in one tile.
      const std::uint64_t key = tile_key(x, y);
      if (!last_tile || key != last_key) {
        last_tile = &sewn[key];
        last_key = key;
      }
      Tile& t = *last_tile;
      if (t.tail != kNone && entries[t.tail].first == i) return true;
      const auto at = static_cast<std::uint32_t>(entries.size());
      entries.push_back({i, kNone});
      if (t.tail == kNone)
        t.head = at;
      else
        entries[t.tail].second = at;
      t.tail = at;
      return true;
    };
    const float ax = a.x / kSewnTile, ay = a.y / kSewnTile, bx = b.x / kSewnTile, by = b.y / kSewnTile;
    const float tx = std::floor(ax), ty = std::floor(ay);
    // A stitch within one tile (most are) is in that tile only.
    if (tx == std::floor(bx) && ty == std::floor(by)) {
      add(static_cast<std::int64_t>(tx), static_cast<std::int64_t>(ty));
      return;
    }
    // A stitch into the tile beside its own across one side, its ends clear
    // of the lines along that step, passes those two tiles only (as the walk
    // would find, corner included).
    auto clear_of_lines = [](float u, float v) {
      const float fu = u - std::floor(u), fv = v - std::floor(v);
      return fu >= 0.001f && fu <= 0.999f && fv >= 0.001f && fv <= 0.999f;
    };
    const float ux = std::floor(bx), uy = std::floor(by);
    if ((uy == ty && std::fabs(ux - tx) == 1.0f && clear_of_lines(ay, by)) ||
        (ux == tx && std::fabs(uy - ty) == 1.0f && clear_of_lines(ax, bx))) {
      add(static_cast<std::int64_t>(tx), static_cast<std::int64_t>(ty));
      add(static_cast<std::int64_t>(ux), static_cast<std::int64_t>(uy));
      return;
    }
    walk_cells(ax, ay, bx, by, add);
  }
  // Every sewn stitch in the tiles box overlaps, once each.
  template <class F>
  void sewn_in(const ClusterBox& box, std::size_t count, F&& f) {
    if (sewn.empty()) return;
    if (sewn_seen.size() < count) sewn_seen.resize(count, 0);
    const std::uint32_t now = ++marking;
    const double tx0 = std::floor(box.x0 / kSewnTile), tx1 = std::floor(box.x1 / kSewnTile);
    const double ty0 = std::floor(box.y0 / kSewnTile), ty1 = std::floor(box.y1 / kSewnTile);
    if (!((tx1 - tx0 + 1.0) * (ty1 - ty0 + 1.0) <= 4.0 * static_cast<double>(sewn.size()) + 64.0)) {
      // More tiles in the box than tiles sewn: every sewn tile is looked at.
      for (const auto& [key, tile] : sewn)
        each_in(tile, [&](std::uint32_t i) {
          if (sewn_seen[i] != now) {
            sewn_seen[i] = now;
            f(i);
          }
        });
      return;
    }
    for (auto y = static_cast<std::int64_t>(ty0); y <= static_cast<std::int64_t>(ty1); ++y)
      for (auto x = static_cast<std::int64_t>(tx0); x <= static_cast<std::int64_t>(tx1); ++x) {
        const auto it = sewn.find(tile_key(x, y));
        if (it == sewn.end()) continue;
        each_in(it->second, [&](std::uint32_t i) {
          if (sewn_seen[i] != now) {
            sewn_seen[i] = now;
            f(i);
          }
        });
      }
  }
  ClusterBox all;
  boundary::RingCells cells;  // the rings' boxes, to find the cluster of a point
  mutable std::vector<std::size_t> near_rings;

  void make(const std::vector<Polyline>& ring_list) {
    const std::size_t n = ring_list.size();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    ring_box.assign(n, {});
    of_ring.assign(n, kNone);
    std::vector<boundary::Box> bounds(n, boundary::Box{kInf, kInf, -kInf, -kInf});
    std::vector<std::uint32_t> used;
    bool first = true;
    for (std::size_t r = 0; r < n; ++r) {
      if (ring_list[r].size() < 2) continue;
      ClusterBox b{kInf, kInf, -kInf, -kInf};
      // A shape with a point that is not finite gets no travel. (Each
      // point is looked at without a branch: a ring's points are many.)
      bool finite = true;
      for (Vec2 p : ring_list[r]) {
        finite &= std::isfinite(p.x) & std::isfinite(p.y);
        b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
      }
      if (!finite) return;
      ring_box[r] = b;
      bounds[r] = {b.x0, b.y0, b.x1, b.y1};
      used.push_back(static_cast<std::uint32_t>(r));
      all = first ? b : ClusterBox{std::fmin(all.x0, b.x0), std::fmin(all.y0, b.y0), std::fmax(all.x1, b.x1), std::fmax(all.y1, b.y1)};
      first = false;
    }
    if (used.empty()) return;
    cells = boundary::RingCells::build(bounds);
    if (!cells.built) return;
    std::vector<std::uint32_t> parent(n);
    for (std::size_t i = 0; i < n; ++i) parent[i] = static_cast<std::uint32_t>(i);
    auto root = [&](std::uint32_t c) {
      while (parent[c] != c) {
        parent[c] = parent[parent[c]];
        c = parent[c];
      }
      return c;
    };
    auto unite = [&](std::uint32_t a, std::uint32_t b) {
      a = root(a);
      b = root(b);
      if (a != b) parent[std::max(a, b)] = std::min(a, b);
    };
    // Rings whose boxes overlap share a cluster: boxes that share a cell
    // are compared (all of a crowded cell are joined, which only makes a
    // cluster larger), and a box over many cells with every ring.
    const auto& starts = cells.starts;
    const auto& ids = cells.ids;
    if (cells.wide.size() > 64) {
      for (std::uint32_t r : used) unite(used.front(), r);
    } else {
      for (std::size_t c = 0; c + 1 < starts.size(); ++c) {
        const std::uint32_t a = starts[c], b = starts[c + 1];
        if (b - a > 64) {
          for (std::uint32_t i = a + 1; i < b; ++i) unite(ids[a], ids[i]);
          continue;
        }
        for (std::uint32_t i = a; i < b; ++i)
          for (std::uint32_t j = i + 1; j < b; ++j)
            if (ring_box[ids[i]].overlaps(ring_box[ids[j]])) unite(ids[i], ids[j]);
      }
      for (std::uint32_t wr : cells.wide)
        for (std::uint32_t r : used)
          if (r != wr && ring_box[wr].overlaps(ring_box[r])) unite(wr, r);
    }
    std::vector<std::uint32_t> number(n, kNone);
    for (std::uint32_t r : used) {
      const std::uint32_t top = root(r);
      if (number[top] == kNone) {
        number[top] = static_cast<std::uint32_t>(rings.size());
        rings.emplace_back();
        box.push_back(ring_box[r]);
      }
      const std::uint32_t c = number[top];
      of_ring[r] = c;
      rings[c].push_back(r);
      const ClusterBox& b = ring_box[r];
      box[c] = {std::fmin(box[c].x0, b.x0), std::fmin(box[c].y0, b.y0), std::fmax(box[c].x1, b.x1), std::fmax(box[c].y1, b.y1)};
    }
  }

  // The cluster whose rings' boxes hold p (within a small margin).
  std::optional<std::uint32_t> of(Vec2 p) const {
    if (rings.empty() || !std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    constexpr float kMargin = 0.05f;
    if (!all.holds(p, kMargin)) return std::nullopt;
    if (rings.size() == 1) return 0u;
    cells.near(p, kMargin, near_rings);
    for (std::size_t r : near_rings)
      if (ring_box[r].holds(p, kMargin)) return of_ring[r];
    return std::nullopt;
  }
};

InsideTravel::InsideTravel(const std::vector<Polyline>& rings, objects::FillRule rule, const edges::EdgeIndex* exact,
                           float cover, StitchFrame frame, float inset)
    : rings_(&rings), exact_(exact), non_zero_(rule == objects::FillRule::NonZero),
      cover_(std::isfinite(cover) ? std::clamp(cover, 0.0f, 8.0f) : 0.0f),
      hug_(kHugsOutline + (std::isfinite(inset) ? std::clamp(inset, 0.0f, 8.0f) : 0.0f)), frame_(frame) {}

// A grid no larger than this many cells is kept for the next fill on the
// same thread, so that fill after fill reuses its memory (about 20 bytes a
// cell) instead of asking the system for fresh pages.
constexpr std::size_t kKeptGridCells = std::size_t{1} << 18;

std::unique_ptr<InsideTravel::Grid>& InsideTravel::spare_grid() {
  thread_local std::unique_ptr<Grid> spare;
  return spare;
}

InsideTravel::~InsideTravel() {
  if (grid_ && grid_->held_cells() <= kKeptGridCells) {
    grid_->cluster = kNone;
    spare_grid() = std::move(grid_);
  }
}

bool InsideTravel::spend(std::uint64_t work) {
  if (work >= budget_) {
    budget_ = 0;
    return false;
  }
  budget_ -= work;
  return true;
}

namespace {

// Stitch i of the output (with the one before it) covers what it passes:
// a sewn stitch, not a jump nor travel, at finite points.
bool covers(const std::vector<Stitch>& sewn, std::size_t i) {
  if (sewn[i].jump || sewn[i].travel || sewn[i - 1].travel) return false;
  return std::isfinite(sewn[i - 1].x) && std::isfinite(sewn[i - 1].y) && std::isfinite(sewn[i].x) &&
         std::isfinite(sewn[i].y);
}

}  // namespace

void InsideTravel::Clusters::learn(const std::vector<Stitch>& output) {
  for (std::size_t i = std::max<std::size_t>(tiled, 1); i < output.size() && i <= kNone; ++i)
    if (covers(output, i)) add_sewn(static_cast<std::uint32_t>(i), frame.at(output[i - 1]), frame.at(output[i]));
  tiled = std::max(tiled, output.size());
}

void InsideTravel::take(const std::vector<Stitch>& sewn) {
  if (grid_ && grid_->cols > 0)
    for (std::size_t i = std::max<std::size_t>(taken_, 1); i < sewn.size(); ++i)
      if (covers(sewn, i)) grid_->mark(frame_.at(sewn[i - 1]), frame_.at(sewn[i]));
  if (grid_) grid_->fill_held();
  taken_ = std::max(taken_, sewn.size());
}

bool InsideTravel::enter(std::uint32_t cluster, const std::vector<Stitch>& sewn) {
  if (grid_ && grid_->cluster == cluster) return grid_->cols > 0;
  Clusters& cl = *clusters_;
  const ClusterBox over = clusters_->box[cluster];
  if (!spend(grid_cells(over))) return false;
  const edges::EdgeIndex* index = exact_;
  if (!index || cl.rings.size() > 1) {
    if (cl.index_of != cluster) {
      std::vector<Polyline> own;
      own.reserve(cl.rings[cluster].size());
      for (std::uint32_t r : cl.rings[cluster]) own.push_back((*rings_)[r]);
      // The grid measures clearance itself: the index answers inside and
      // crossing questions only.
      cl.index = edges::EdgeIndex::from_rings(own, non_zero_ ? objects::FillRule::NonZero : objects::FillRule::EvenOdd, false);
      cl.index_of = cluster;
      if (!spend(2 * cl.index->edges.size())) return false;
    }
    index = &*cl.index;
  }
  if (!grid_) grid_ = std::move(spare_grid());
  if (!grid_) grid_ = std::make_unique<Grid>();
  Grid& grid = *grid_;
  grid.cluster = cluster;
  grid.reach = cover_;
  grid.failed = false;
  grid.step_known.clear();
  grid.step_is_clear.clear();
  grid.labels = 0;
  grid.pocket_known = false;
  for (auto& l : grid.label) l.clear();
  if (!grid.build(over, *index)) {
    grid.cols = 0;
    return false;
  }
  // The stitches sewn so far over the grid's cells.
  const ClusterBox reach{grid.origin.x, grid.origin.y, grid.origin.x + static_cast<float>(grid.cols) * grid.cell,
                         grid.origin.y + static_cast<float>(grid.rows) * grid.cell};
  std::uint64_t work = 0;
  auto mark = [&](std::size_t i) {
    const Vec2 p = frame_.at(sewn[i - 1]), q = frame_.at(sewn[i]);
    work += grid.length(p, q);
    grid.mark(p, q);
  };
  if (cl.rings.size() == 1) {
    // The grid covers the whole shape: every stitch may pass it.
    for (std::size_t i = 1; i < sewn.size(); ++i)
      if (covers(sewn, i)) mark(i);
    grid.fill_held();
    return spend(work);
  }
  cl.learn(sewn);
  cl.sewn_in(reach, sewn.size(), mark);
  grid.fill_held();
  return spend(work);
}

std::optional<InsideTravel::Way> InsideTravel::find(const std::vector<Stitch>& sewn, Vec2 from, Vec2 to, float step,
                                                    bool may_cross) {
  return find(sewn, from, to, step, may_cross ? Over::Anywhere : Over::Hidden);
}

namespace {

// The travel stitches of a way through the kept corners (`from` first,
// `to` last), none longer than the step.
InsideTravel::Way make_way(const std::vector<Vec2>& kept, Vec2 from, Vec2 to, float step, bool hidden) {
  InsideTravel::Way way;
    way.hidden = hidden;
    for (std::size_t i = 1; i < kept.size(); ++i) {
      const float d = distance(kept[i - 1], kept[i]);
      const std::uint64_t k =
          std::clamp<std::uint64_t>(static_cast<std::uint64_t>(std::ceil(std::fmin(d / step, 1e6f))), 1, 1000000);
      for (std::uint64_t q = 1; q < k; ++q)
        way.points.push_back(::geom::lerp(kept[i - 1], kept[i], static_cast<float>(q) / static_cast<float>(k)));
      way.points.push_back(kept[i]);
    }
    // Even a way shorter than a step is travel: one point between.
    if (way.points.size() == 1) way.points.insert(way.points.begin(), ::geom::lerp(from, to, 0.5f));
    return way;
}

}  // namespace

// A* over the grid's cells from cell s to cell g, eight neighbours (a
// diagonal step only between two cells beside it that may be stepped to);
// covered cells cost more where they may be used. The search's scratch is
// kept between ways; only the cells it touched are reset. Leaves the way
// back from g in the grid's `back`; false when g is not reached within the
// work cap, or the scratch cannot be made (`scratch` false then).
bool InsideTravel::shortest_cells(std::size_t s, std::size_t g, bool hidden, bool loose, bool edge, bool& scratch) {
  Grid& grid = *grid_;
  const std::uint32_t cols = grid.cols, rows = grid.rows;
  scratch = grid.make_scratch();
  if (!scratch) return false;
  const std::uint32_t now = ++grid.search;
  float* cost = grid.cost.get();
  std::uint32_t* back = grid.back.get();
  std::uint32_t* stamp = grid.stamp.get();
  using Item = std::pair<float, std::uint32_t>;
  // A min-heap of (estimate, cell): the pair orders ties by cell, so the
  // order the cells come out in is fixed.
  std::vector<Item>& heap = grid.heap;
  heap.clear();
  const auto later = std::greater<Item>();
  auto push = [&](Item item) {
    heap.push_back(item);
    std::push_heap(heap.begin(), heap.end(), later);
  };
  // The length of the shortest way over free cells from c to the goal
  // (straight and diagonal steps), in cells: never more than the way
  // found, so the search stays exact, and closer to it than the straight
  // distance, so it looks at fewer cells.
  const std::int64_t gx = static_cast<std::int64_t>(g % cols), gy = static_cast<std::int64_t>(g / cols);
  auto guess_at = [&](std::int64_t x, std::int64_t y) {
    const float ax = static_cast<float>(std::llabs(x - gx)), ay = static_cast<float>(std::llabs(y - gy));
    return ax > ay ? ax + 0.41421356f * ay : ay + 0.41421356f * ax;
  };
  auto guess = [&](std::size_t c) {
    return guess_at(static_cast<std::int64_t>(c % cols), static_cast<std::int64_t>(c / cols));
  };
  // A way hidden under rows to come is looked for in a neighbourhood
  // that grows with the link, not over the whole shape.
  const float span_cells = guess(s) + 16.0f;
  std::uint64_t cap = budget_;
  if (hidden) cap = std::min<std::uint64_t>(cap, static_cast<std::uint64_t>(std::fmin(8.0f * span_cells * span_cells, 1e12f)));
  const std::uint8_t* inside = grid.inside.data();
  const std::uint8_t* covered = grid.covered.data();
  auto step_cell = [&](std::size_t c) {
    if (edge) return inside[c] != 0 && (covered[c] == 0 || !grid.is_open(c));
    return (!hidden || covered[c] == 0) && grid.in_graph(c, loose);
  };
  // Along the outline, sewn row ends cost a little more than cells
  // still bare, so the way keeps under rows to come where it can.
  const float penalty = edge ? kEdgeCoveredPenalty : kCoveredPenalty;
  // A hidden way to a row end shut in by sewn rows (a pocket of bare cells)
  // does not exist, and the search would look at cells round `s` up to its
  // cap to learn so. A search that has looked at a few times the link's
  // length of cells without reaching g walks out the cells that reach g,
  // as many again: when they are used up without meeting s there is no way.
  // (The steps of a hidden way can be taken either way round, so the cells
  // that reach g are those g reaches.)
  const bool check_goal = hidden && !loose && !edge && s != g;
  const std::uint64_t check_at = std::min<std::uint64_t>(cap, static_cast<std::uint64_t>(16.0f * span_cells) + 64);
  std::uint64_t walked = 0;
  auto goal_shut_in = [&]() {
    if (grid.flood_mark.size() != grid.count() || grid.flood == std::numeric_limits<std::uint32_t>::max()) {
      grid.flood_mark.assign(grid.count(), 0);
      grid.flood = 0;
    }
    const std::uint32_t mark = ++grid.flood;
    std::uint32_t* seen = grid.flood_mark.data();
    std::vector<std::uint32_t>& todo = grid.flood_todo;
    todo.assign(1, static_cast<std::uint32_t>(g));
    seen[g] = mark;
    // Both cells beside a diagonal step from (cx, cy) to (x, y) may be stepped to.
    auto sides_open = [&](std::int64_t cx, std::int64_t cy, std::int64_t x, std::int64_t y) {
      return step_cell(static_cast<std::size_t>(cy) * cols + static_cast<std::size_t>(x)) &&
             step_cell(static_cast<std::size_t>(y) * cols + static_cast<std::size_t>(cx));
    };
    while (!todo.empty() && walked < check_at) {
      const std::uint32_t c = todo.back();
      todo.pop_back();
      ++walked;
      const std::int64_t cx = c % cols, cy = c / cols;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          if (dx == 0 && dy == 0) continue;
          const std::int64_t x = cx + dx, y = cy + dy;
          if (x < 0 || y < 0 || x >= cols || y >= rows) continue;
          const std::size_t q = static_cast<std::size_t>(y) * cols + static_cast<std::size_t>(x);
          if (seen[q] == mark || (q != s && !step_cell(q))) continue;
          if (dx != 0 && dy != 0 && !sides_open(cx, cy, x, y)) continue;
          if (q == s) return false;
          seen[q] = mark;
          todo.push_back(static_cast<std::uint32_t>(q));
        }
    }
    return todo.empty();
  };
  // A hidden search that the pocket a search before walked out bars fails
  // at once (its work counted as the walk it stands for, so that the
  // fill's ways do not depend on where the answer came from).
  const bool pocketed = hidden && !loose && !edge;
  if (pocketed && grid.pocket_bars(s, g, step_cell)) {
    scratch = spend(std::min(cap, grid.pocket_work));
    return false;
  }
  if (pocketed) grid.pocket_cells.clear();
  cost[s] = 0.0f;
  stamp[s] = now;
  push({guess(s), static_cast<std::uint32_t>(s)});
  bool reached = false, shut_in = false;
  std::uint64_t pops = 0;
  while (!heap.empty() && pops < cap) {
    std::pop_heap(heap.begin(), heap.end(), later);
    const auto [f, c] = heap.back();
    heap.pop_back();
    ++pops;
    if (c == g) {
      reached = true;
      break;
    }
    if (check_goal && pops == check_at && goal_shut_in()) {
      shut_in = true;
      break;
    }
    const std::int64_t cx = c % cols, cy = c / cols;
    if (f - guess_at(cx, cy) > cost[c] + 1e-3f) continue;
    // Which of the eight neighbours may be stepped to, asked once each:
    // a diagonal step asks again for the two cells beside it.
    bool can[3][3] = {};
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const std::int64_t x = cx + dx, y = cy + dy;
        if ((dx == 0 && dy == 0) || x < 0 || y < 0 || x >= cols || y >= rows) continue;
        can[dy + 1][dx + 1] = step_cell(static_cast<std::size_t>(y) * cols + static_cast<std::size_t>(x));
      }
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dy == 0) continue;
        const std::int64_t x = cx + dx, y = cy + dy;
        if (x < 0 || y < 0 || x >= cols || y >= rows) continue;
        const std::size_t q = static_cast<std::size_t>(y) * cols + static_cast<std::size_t>(x);
        // The goal may be a cell next to the row end that is not open
        // itself (see entry).
        if (!can[dy + 1][dx + 1] && q != g) continue;
        bool sides = true;  // both cells beside a diagonal step may be stepped to
        if (dx != 0 && dy != 0) {
          const bool a = can[1][dx + 1];
          const bool b = can[dy + 1][1];
          sides = a && b;
          // In a narrow point the cells inside may touch at corners only.
          if (!edge && (loose ? !(a || b) : !(a && b))) continue;
        }
        // Along the outline cells may touch at corners only (a slanting
        // edge), and an edge through a cell may come between two
        // centres (a notch): such a step is checked against the outline.
        if (edge && (!sides || grid.on_edge(c) || grid.on_edge(q)) && !grid.step_clear(c, q, dx, dy)) continue;
        const float w = (dx != 0 && dy != 0 ? 1.41421356f : 1.0f) + (covered[q] ? penalty : 0.0f);
        if (stamp[q] != now || cost[c] + w < cost[q]) {
          if (pocketed && stamp[q] != now) grid.pocket_cells.push_back(static_cast<std::uint32_t>(q));
          stamp[q] = now;
          cost[q] = cost[c] + w;
          back[q] = c;
          push({cost[q] + guess_at(x, y), static_cast<std::uint32_t>(q)});
        }
      }
  }
  if (!spend(pops + walked)) {
    scratch = false;
    return false;
  }
  // Every cell the start reaches was met: the pocket is kept.
  if (pocketed && !reached && !shut_in && heap.empty()) grid.keep_pocket(s, pops + walked);
  return reached;
}

bool InsideTravel::crosses_sewn_stitch(const std::vector<Stitch>& sewn, Vec2 a, Vec2 b) {
  Clusters& cl = *clusters_;
  cl.learn(sewn);
  const ClusterBox box{std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.x, b.x), std::fmax(a.y, b.y)};
  bool crossed = false;
  cl.sewn_in(box, sewn.size(), [&](std::size_t i) {
    if (!crossed && segments_cross(a, b, frame_.at(sewn[i - 1]), frame_.at(sewn[i]))) crossed = true;
  });
  return crossed;
}

bool InsideTravel::lies_on_sewn(const std::vector<Stitch>& sewn, Vec2 a, Vec2 b) {
  const float len = distance(a, b);
  const int n = static_cast<int>(std::fmin(std::ceil(len / kHugSample), 4096.0f));
  // Without a reach for covered cells no point away from the outline is
  // known to lie off the rows.
  const float r = cover_;
  // The sewn stitches near the line, gathered when a point first needs
  // them: a way along the row ends mostly has none away from them.
  std::vector<std::pair<Vec2, Vec2>> near;
  bool gathered = false;
  for (int i = 0; i <= n; ++i) {
    const Vec2 p = ::geom::lerp(a, b, n > 0 ? static_cast<float>(i) / static_cast<float>(n) : 0.0f);
    // The leg leaving the row just sewn and the one arriving at the next
    // lie beside rows wherever they run.
    if (distance(p, a) < r || distance(p, b) < r) continue;
    if (!exact_->is_clear(p, hug_)) continue;
    if (!(r > 0.0f)) return true;
    if (!gathered) {
      gathered = true;
      Clusters& cl = *clusters_;
      cl.learn(sewn);
      const ClusterBox box{std::fmin(a.x, b.x) - r, std::fmin(a.y, b.y) - r, std::fmax(a.x, b.x) + r,
                           std::fmax(a.y, b.y) + r};
      cl.sewn_in(box, sewn.size(),
                 [&](std::size_t k) { near.emplace_back(frame_.at(sewn[k - 1]), frame_.at(sewn[k])); });
    }
    for (const auto& [s0, s1] : near) {
      const Vec2 d = s1 - s0;
      const float dd = ::geom::dot(d, d);
      const float t = dd > 0.0f ? std::clamp(::geom::dot(p - s0, d) / dd, 0.0f, 1.0f) : 0.0f;
      if (distance(p, s0 + d * t) < r) return true;
    }
  }
  return false;
}

std::optional<InsideTravel::Way> InsideTravel::search(const std::vector<Stitch>& sewn, Vec2 from, Vec2 to, float step,
                                                      Over over) {
  Grid& grid = *grid_;
  const edges::EdgeIndex& exact = *grid.exact;
  const std::uint32_t cols = grid.cols, rows = grid.rows;
  // Ways under rows still to come first; then over sewn ones through the
  // open cells; last, in the shape's narrow points (a star's tips) where no
  // open cell lies near, through any cell whose centre is inside. A way
  // that may run along the outline has a pass of its own: through open
  // cells no stitch has covered and the cells along the outline, covered
  // or not, so it crosses sewn rows only where their ends hide it.
  constexpr int kHiddenPass = 0, kLoosePass = 2, kEdgePass = 3;
  static constexpr int kHiddenOnly[] = {kHiddenPass};
  static constexpr int kAnywhere[] = {kHiddenPass, 1, kLoosePass};
  static constexpr int kAlongEdge[] = {kEdgePass};
  const std::span<const int> passes = over == Over::Hidden    ? std::span<const int>(kHiddenOnly)
                                      : over == Over::Outline ? std::span<const int>(kAlongEdge)
                                                              : std::span<const int>(kAnywhere);
  for (const int pass : passes) {
    const bool hidden = pass == kHiddenPass;
    const bool loose = pass == kLoosePass;
    const bool edge = pass == kEdgePass;
    // A cell along the outline: its centre inside, but not clear of it.
    auto band = [&](std::size_t c) { return grid.inside[c] != 0 && !grid.is_open(c); };
    auto free_cell = [&](std::size_t c) { return !(hidden || edge) || !grid.covered[c]; };
    auto open_cell = [&](std::size_t c) {
      // Open cells no stitch has covered, and the cells along the
      // outline: every cell inside but the open covered ones.
      if (edge) return grid.inside[c] != 0 && (!grid.covered[c] || !grid.is_open(c));
      return (loose ? grid.inside[c] != 0 : grid.is_open(c)) && free_cell(c);
    };
    auto crosses_sewn = [&](Vec2 a, Vec2 b) { return crosses_sewn_stitch(sewn, a, b); };
    // A leg from a row end stays in the shape. A hidden one passes free
    // cells, or covered ones without crossing a sewn stitch: from the end
    // of the row just sewn the way into the rows still to come runs beside
    // that row, through the cells it covers.
    // A segment from a row end (on the outline, or a rounding off it)
    // stays inside: along the outline, its ends trimmed by a few
    // micrometres, it crosses no edge of the cells it passes and its
    // middle is inside; else it is checked against the whole outline.
    auto from_end_valid = [&](Vec2 a, Vec2 b) {
      if (!edge) return travel::segment_valid(exact, a, b, 0.0f);
      const float len = distance(a, b);
      if (!(len > 0.0f)) return true;
      const float trim = std::fmin(0.02f, 0.25f * len) / len;
      if (!grid.meets_outline(::geom::lerp(a, b, trim), ::geom::lerp(a, b, 1.0f - trim), false) &&
          exact.contains(::geom::lerp(a, b, 0.5f)))
        return true;
      // From a row end among bumps of the outline finer than a cell (a
      // notched or scalloped edge), a leg into the shape crosses the bumps'
      // edges: it still keeps to the shape within the fill's tolerance.
      return a == from || b == to ? link_keeps_near(exact, a, b, kLegSlack) : false;
    };
    auto leg = [&](Vec2 a, Vec2 b) {
      if (!from_end_valid(a, b)) return false;
      // Along the outline a leg within two cells of the row end stays by
      // the outline, whatever row ends it passes there.
      if (edge) return distance(a, b) <= 2.0f * grid.cell || grid.line_through(a, b, open_cell) || !crosses_sewn(a, b);
      return grid.line_through(a, b, free_cell) || (hidden && !crosses_sewn(a, b));
    };
    // A straight piece of a way: through open cells (within a few cells of
    // the two ends, where the way leaves and meets the rows at the outline,
    // through cells inside), and checked against the outline where it
    // passes cells that are not open, or begins or ends the way.
    std::optional<Vec2> first_cell, last_cell;  // the centres the legs reach
    auto straight = [&](Vec2 a, Vec2 b) {
      if (!spend(grid.length(a, b))) return false;
      // A step between cells that touch at a corner (the cells along a
      // slanting outline) passes the two beside it at that corner only.
      if (edge && a != from && b != to && distance(a, b) <= 1.5f * grid.cell) return !grid.meets_outline(a, b);
      // The legs to the first and last cells were checked as legs.
      if (edge && ((a == from && first_cell && b == *first_cell) || (b == to && last_cell && a == *last_cell)))
        return true;
      bool loose_cells = false;  // the line passes cells that are not open
      bool covered_end = false;  // and covered ones near an end of the way it begins or ends
      const bool at_end = a == from || b == to;
      const bool through = grid.line_through(a, b, [&](std::size_t c) {
        if (open_cell(c)) {
          // Along the outline a line between cells inside may still cut
          // a corner outside: it is checked against the outline (as a
          // piece that begins or ends the way always is).
          if (edge && !at_end && !loose_cells && band(c)) loose_cells = true;
          return true;
        }
        const Vec2 cc = grid.centre(c);
        // Along the outline a way leaves and meets the rows in the cells
        // next to its ends only: farther on it would lie beside a row.
        const float end_reach = edge ? 1.5f : kReach + 0.5f;
        const bool near_end =
            distance(cc, from) <= end_reach * grid.cell || distance(cc, to) <= end_reach * grid.cell;
        loose_cells = true;
        if (!near_end) return false;
        if (free_cell(c)) return true;
        // As for a leg: the first and last pieces of a hidden way may pass
        // covered cells near its ends where they cross no sewn stitch.
        if (!((hidden || edge) && at_end)) return false;
        covered_end = true;
        return true;
      });
      if (!through || (covered_end && crosses_sewn(a, b))) return false;
      if (!(loose_cells || loose || a == from || b == to)) return true;
      // Along the outline a piece between two cell centres (both inside)
      // stays inside where it meets no edge of the cells it passes.
      if (edge && a != from && b != to) return !grid.meets_outline(a, b);
      return from_end_valid(a, b);
    };
    // A straight way needs no search.
    if (straight(from, to)) return make_way({from, to}, from, to, step, hidden);
    if (budget_ == 0) return std::nullopt;
    // The open cell nearest to p (within a few cells) that a straight leg
    // from p reaches.
    auto entry = [&](Vec2 p) -> std::optional<std::size_t> {
      const auto pc = grid.cell_of(p);
      if (!pc) return std::nullopt;
      const std::int64_t px = static_cast<std::int64_t>(*pc % cols), py = static_cast<std::int64_t>(*pc / cols);
      std::vector<std::pair<float, std::size_t>>& near = grid.near_cells;
      std::vector<std::pair<float, std::size_t>>& next_to = grid.next_cells;
      near.clear();
      next_to.clear();
      auto visit = [&](std::int64_t x, std::int64_t y) {
        if (x < 0 || y < 0 || x >= cols || y >= rows) return;
        const std::size_t c = static_cast<std::size_t>(y) * cols + static_cast<std::size_t>(x);
        // Squared distances: the order is the same.
        const Vec2 q = grid.centre_at(static_cast<std::size_t>(x), static_cast<std::size_t>(y)) - p;
        const float d = q.x * q.x + q.y * q.y;
        if (open_cell(c))
          near.push_back({d, c});
        else if (edge && grid.inside[c] && d <= 4.0f * grid.cell * grid.cell)
          next_to.push_back({d, c});
      };
      // The square of cells round p's, ring by ring (ring r: r cells
      // away across or down): the centres of ring r lie at least r - 1/2
      // cells from p, so once the nearest tries found so far are all
      // nearer than that (by a margin beyond rounding), no farther ring
      // holds a nearer one. The cells within two of p (for `next_to`)
      // lie in the first three rings.
      for (std::int64_t r = 0; r <= kReach; ++r) {
        if (r > 3 && near.size() >= kEntryTries) {
          std::nth_element(near.begin(), near.begin() + (kEntryTries - 1), near.end());
          const float lower = (static_cast<float>(r) - 0.5f) * grid.cell * 0.999f;
          if (lower * lower > near[kEntryTries - 1].first * 1.001f) break;
        }
        if (r == 0) {
          visit(px, py);
          continue;
        }
        for (std::int64_t x = px - r; x <= px + r; ++x) {
          visit(x, py - r);
          visit(x, py + r);
        }
        for (std::int64_t y = py - r + 1; y <= py + r - 1; ++y) {
          visit(px - r, y);
          visit(px + r, y);
        }
      }
      // Nearest first: the first whose leg stays in the shape.
      if (near.size() > kEntryTries) {
        std::nth_element(near.begin(), near.begin() + kEntryTries, near.end());
        near.resize(kEntryTries);
      }
      std::sort(near.begin(), near.end());
      // Along the outline, where no such leg exists (a notched outline
      // leaves no cell along it that a straight leg reaches), the way may
      // begin in any cell inside next to the row end.
      std::sort(next_to.begin(), next_to.end());
      near.insert(near.end(), next_to.begin(), next_to.end());
      // A cell the outline passes may be a pocket (a spike of a notched
      // outline) that no step to a neighbour leaves.
      auto way_out = [&](std::size_t c) {
        if (!edge || !grid.on_edge(c)) return true;
        const std::int64_t cx = static_cast<std::int64_t>(c % cols), cy = static_cast<std::int64_t>(c / cols);
        for (std::int64_t y = cy - 1; y <= cy + 1; ++y)
          for (std::int64_t x = cx - 1; x <= cx + 1; ++x) {
            if (x < 0 || y < 0 || x >= cols || y >= rows || (x == cx && y == cy)) continue;
            const std::size_t q = static_cast<std::size_t>(y) * cols + static_cast<std::size_t>(x);
            if (open_cell(q) && grid.step_clear(c, q, x - cx, y - cy)) return true;
          }
        return false;
      };
      for (const auto& e : near) {
        if (!spend(2 * grid.length(p, grid.centre(e.second)))) return std::nullopt;
        if (leg(p, grid.centre(e.second)) && way_out(e.second)) return std::optional<std::size_t>(e.second);
      }
      return std::optional<std::size_t>();
    };
    const auto s = entry(from);
    if (!s) continue;
    const auto g = entry(to);
    if (!g) continue;
    first_cell = grid.centre(*s);
    last_cell = grid.centre(*g);
    // Cells in parts that no cells inside link need no search (the glyphs
    // of an icon within its frame): the search would fail. Along the
    // outline, once a search has failed, the parts are paid for as though
    // labelled cell by cell, as the search would have.
    if (edge && grid.failed) {
      spend(grid.charge(*s) + grid.charge(*g));
      const std::uint32_t ps = grid.part_of(*s);
      if (ps == kNone || ps != grid.part_of(*g)) continue;
    } else if (grid.apart(*s, *g)) {
      grid.failed = true;
      continue;
    }
    // Once a search has failed, cells in parts that no open cells link
    // need no search. A hidden way labels no parts itself (the walk out
    // from the goal ends the searches that cannot succeed, and labelling a
    // large shape costs more than its hidden ways do), but uses the labels
    // a way over sewn rows has made.
    if (grid.failed && hidden) {
      const std::vector<std::uint32_t>& lab = grid.label[0];
      if (!lab.empty() && lab[*s] != 0 && lab[*g] != 0 && lab[*s] != lab[*g]) continue;
    } else if (grid.failed && !edge) {
      std::uint64_t work = 0;
      const std::uint32_t ps = grid.part(*s, loose || edge, work), pg = grid.part(*g, loose || edge, work);
      spend(work);
      if (ps == 0 || ps != pg) continue;
    }
    bool scratch = true;
    const bool reached = shortest_cells(*s, *g, hidden, loose, edge, scratch);
    if (!scratch) return std::nullopt;
    const std::uint32_t* back = grid.back.get();
    if (!reached) {
      grid.failed = true;
      continue;
    }
    std::vector<Vec2> path{to};
    for (std::size_t c = *g;; c = back[c]) {
      path.push_back(grid.centre(c));
      if (c == *s) break;
    }
    path.push_back(from);
    std::reverse(path.begin(), path.end());
    const auto kept = travel::straighten(path, straight, [&] { return budget_ == 0; });
    if (!kept) return std::nullopt;
    if (kept->empty()) continue;
    return make_way(*kept, from, to, step, hidden);
  }
  return std::nullopt;
}

std::optional<InsideTravel::Way> InsideTravel::find(const std::vector<Stitch>& sewn, Vec2 from, Vec2 to, float step,
                                                    Over over) {
  if (!clusters_) {
    clusters_ = std::make_unique<Clusters>();
    clusters_->frame = frame_;
    clusters_->make(*rings_);
    std::uint64_t cells = 0;
    for (const ClusterBox& b : clusters_->box) cells += grid_cells(b);
    budget_ = kBaseWork + kWorkPerCell * cells;
  }
  if (clusters_->rings.empty() || budget_ == 0) return std::nullopt;
  if (!(step >= 0.1f)) step = 0.1f;
  take(sewn);
  // No way leads from one cluster to another.
  const auto cf = clusters_->of(from), ct = clusters_->of(to);
  if (!cf || !ct || *cf != *ct) return std::nullopt;
  // A way that may run along the outline and is no longer than two travel
  // stitches is straight, where the line stays inside the shape, lies on
  // no sewn row away from the outline and crosses no sewn stitch (a turn
  // between neighbouring rows a little longer than a sewn link; a line
  // beside rows across a counter's middle is searched for as ever): a way round through the cells would be no shorter, nor
  // better hidden, and would cost the grid.
  // (The stitch that ends at `from`, read back in the rings' frame, may
  // seem to cross the line a rounding away from its end: the crossings
  // are looked for on the line less a hundredth of a millimetre or so at
  // either end.)
  if (const float d = distance(from, to);
      over == Over::Outline && exact_ && d > 0.0f && d <= kStraightSteps * step &&
      travel::segment_valid(*exact_, from, to, 0.0f) && !lies_on_sewn(sewn, from, to)) {
    const float trim = std::fmin(0.01f, 0.25f * d) / d;
    if (!crosses_sewn_stitch(sewn, ::geom::lerp(from, to, trim), ::geom::lerp(from, to, 1.0f - trim)))
      return make_way({from, to}, from, to, step, false);
  }
  // One grid for the whole cluster, built on its first way and kept for
  // every later way there: it learns only the stitches sewn since.
  if (!enter(*cf, sewn)) return std::nullopt;
  return search(sewn, from, to, step, over);
}

}  // namespace stitches::fill::route
