#include "algo/stitches/fill/route.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "algo/satin_convert/scanline.h"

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
constexpr std::uint32_t kMaxGroupLines = 4096;

// ceil(v) as an unsigned count: NaN and negatives give 0, large values saturate.
std::uint32_t ceil_count(float v) {
  if (!(v > 0.0f)) return 0;
  const float c = std::ceil(v);
  if (c >= 4294967295.0f) return 4294967295u;
  return static_cast<std::uint32_t>(c);
}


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

struct ChainRow {
  const Polyline* row;
  bool reversed;
  Box box;
  Vec2 first() const { return reversed ? row->back() : row->front(); }
  Vec2 last() const { return reversed ? row->front() : row->back(); }
};

bool crosses_rows(Vec2 e, Vec2 n, const std::vector<ChainRow>& chain) {
  for (const ChainRow& c : chain) {
    // A box that misses the segment's box holds no crossing; NaN boxes are
    // tested in full.
    if (std::isfinite(c.box.x0) && !c.box.overlaps(e, n)) continue;
    const Polyline& r = *c.row;
    for (std::size_t i = 1; i < r.size(); ++i)
      if (segments_cross(e, n, r[i - 1], r[i])) return true;
  }
  return false;
}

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

std::vector<std::vector<ChainRow>> build_chains(const edges::EdgeIndex& index,
                                                const std::vector<Polyline>& rows,
                                                const std::vector<std::size_t>& group) {
  std::vector<bool> used(group.size());
  for (std::size_t i = 0; i < group.size(); ++i) used[i] = rows[group[i]].empty();
  auto make = [&](std::size_t gi, bool reversed) {
    ChainRow c{&rows[group[gi]], reversed, {}};
    for (Vec2 p : rows[group[gi]]) c.box.add(p);
    return c;
  };
  std::vector<std::vector<ChainRow>> chains;
  for (std::size_t start = 0; start < group.size(); ++start) {
    if (used[start]) continue;
    used[start] = true;
    std::vector<ChainRow> chain{make(start, false)};
    for (bool grown = true; grown;) {
      grown = false;
      const Vec2 e = chain.back().last();
      for (std::size_t gi = 0; gi < group.size() && !grown; ++gi) {
        if (used[gi]) continue;
        const Polyline& r = rows[group[gi]];
        const Vec2 f = r.front(), z = r.back();
        const bool z_first = distance(e, z) < distance(e, f);
        for (bool reversed : {z_first, !z_first}) {
          const Vec2 entry = reversed ? z : f;
          if (!link_stays_inside(index, e, entry) || crosses_rows(e, entry, chain)) continue;
          chain.push_back(make(gi, reversed));
          used[gi] = true;
          grown = true;
          break;
        }
      }
    }
    chains.push_back(std::move(chain));
  }
  return chains;
}

void emit_run(std::vector<Stitch>& out, Vec2 from, Vec2 to, float step) {
  const float d = distance(from, to);
  if (!(d > step)) return;
  const Vec2 dir = (to - from) * (1.0f / std::max(d, 0.000001f));
  for (float k = step; k < d; k += step) out.push_back({from.x + dir.x * k, from.y + dir.y * k, false, true, false});
}

bool crosses_output(const std::vector<Stitch>& out, Vec2 e, Vec2 n) {
  for (std::size_t i = 1; i < out.size(); ++i) {
    if (out[i].jump) continue;
    if (segments_cross(e, n, {out[i - 1].x, out[i - 1].y}, {out[i].x, out[i].y})) return true;
  }
  return false;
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
    if (!index.contains(s) && index.is_clear(s, kLinkClearance)) return false;
  }
  return true;
}

std::vector<Stitch> route_rows(const edges::EdgeIndex& index, const std::vector<Polyline>& rings,
                               std::vector<Polyline> rows, float step) {
  // A link step below 0.1 mm (or NaN) would lay links without end.
  if (!(step >= 0.1f)) step = 0.1f;
  std::vector<Stitch> out;
  const auto groups = group_rows(index, rings, rows);
  std::vector<bool> done(groups.size());
  std::optional<Vec2> cur;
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

    auto chains = build_chains(index, rows, groups[pick]);
    std::vector<bool> sewn(chains.size());
    for (std::size_t c = 0; c < chains.size(); ++c) {
      std::size_t next = 0;
      bool reverse = false;
      if (c > 0) {
        float near = std::numeric_limits<float>::infinity();
        next = chains.size();
        for (std::size_t i = 0; i < chains.size(); ++i) {
          if (sewn[i]) continue;
          if (next == chains.size()) next = i;
          const float a = distance(chains[i].front().first(), *cur);
          const float z = distance(chains[i].back().last(), *cur);
          if (a < near) {
            near = a;
            next = i;
            reverse = false;
          }
          if (z < a && z < near) {
            near = z;
            next = i;
            reverse = true;
          }
        }
      }
      sewn[next] = true;
      std::vector<ChainRow>& chain = chains[next];
      if (reverse) {
        std::reverse(chain.begin(), chain.end());
        for (ChainRow& r : chain) r.reversed = !r.reversed;
      }
      bool skip_first = false;
      if (cur) {
        const Vec2 n = chain.front().first();
        if (!link_stays_inside(index, *cur, n) || (out.size() > 1 && crosses_output(out, *cur, n))) {
          out.push_back({n.x, n.y, true, false, false});
          skip_first = true;
        } else {
          emit_run(out, *cur, n, step);
        }
      }
      for (std::size_t i = 0; i < chain.size(); ++i) {
        if (i > 0) emit_run(out, chain[i - 1].last(), chain[i].first(), step);
        const Polyline& r = *chain[i].row;
        const std::size_t count = r.size();
        for (std::size_t j = 0; j < count; ++j) {
          if (skip_first && i == 0 && j == 0) continue;
          const Vec2 p = chain[i].reversed ? r[count - 1 - j] : r[j];
          out.push_back({p.x, p.y, false, false, false});
        }
      }
      cur = chain.back().last();
    }
  }
  return out;
}

}  // namespace route
}  // namespace stitches::fill
