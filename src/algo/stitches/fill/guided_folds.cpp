#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "algo/stitches/fill/guided_parts.h"

// Pieces of a guided fill's rows put back together where a level line was
// cut only because its position along the guide ran backwards.

namespace stitches::fill::guided::detail {

namespace {

// The exact bits of a point: pieces cut from one line share their cut
// point exactly.
std::uint64_t point_key(Vec2 p) {
  std::uint32_t x = 0, y = 0;
  static_assert(sizeof(float) == sizeof(std::uint32_t));
  std::memcpy(&x, &p.x, sizeof x);
  std::memcpy(&y, &p.y, sizeof y);
  return (std::uint64_t{x} << 32) | y;
}

// How far apart, as a share of their distance along the guide, the guide's
// points at the positions either side of a cut lie where the cut is a fold
// and not the guide closing on itself.
constexpr float kFoldChord = 0.5f;
// The cosine of the turn below which a level line runs on through a cut
// (less than a right angle): far from a guide that zigzags finely, the
// nearest place on the guide leaps from one of its corners to the next
// while the line itself runs nearly straight on; where it turns back
// sharply it is a cusp between two parts of the guide, sewn apart.
constexpr float kSmoothTurn = 0.0f;
// The most guide points whose segments are tested against one another; a
// longer guide counts as crossing itself.
constexpr std::size_t kMostCrossingTested = 1024;
// How far off the row just sewn travel steps first, in spacings.
constexpr float kLeaveOff = 1.5f;
constexpr int kLeaveTries = 4;
// The cosine of the turn past which a travel way's corner counts as a tip.
constexpr float kSharpTurn = -0.5f;

}  // namespace

bool crosses_itself(const std::vector<Vec2>& line) {
  const std::size_t n = line.size();
  if (n > kMostCrossingTested) return true;
  auto side = [](Vec2 a, Vec2 b, Vec2 p) { return ::geom::cross(b - a, p - a); };
  for (std::size_t i = 1; i < n; ++i)
    for (std::size_t j = i + 2; j < n; ++j) {
      const Vec2 a = line[i - 1], b = line[i], c = line[j - 1], d = line[j];
      if (std::fmax(a.x, b.x) < std::fmin(c.x, d.x) || std::fmax(c.x, d.x) < std::fmin(a.x, b.x) ||
          std::fmax(a.y, b.y) < std::fmin(c.y, d.y) || std::fmax(c.y, d.y) < std::fmin(a.y, b.y))
        continue;
      if ((side(a, b, c) > 0.0f) != (side(a, b, d) > 0.0f) && (side(c, d, a) > 0.0f) != (side(c, d, b) > 0.0f))
        return true;
    }
  return false;
}

void join_folded_pieces(std::vector<GuidedRow>& rows, const ExtendedGuide& eg) {
  std::vector<GuidedRow> out;
  out.reserve(rows.size());
  std::unordered_map<std::uint64_t, std::size_t> starts;
  std::vector<char> has_before, used;
  std::vector<std::size_t> chain;
  for (std::size_t b = 0; b < rows.size();) {
    std::size_t e = b;
    while (e < rows.size() && rows[e].row == rows[b].row) ++e;
    // The pieces of one row whose first point is another piece's last: one
    // line, cut where its position along the guide ran back. Only whole
    // pieces of one row count (none sewn through a ridge as another's).
    auto plain = [&](std::size_t i) { return rows[i].points.size() >= 2 && rows[i].head_from == 0 && rows[i].head_to == 0; };
    starts.clear();
    for (std::size_t i = b; i < e; ++i)
      if (plain(i)) starts.emplace(point_key(rows[i].points.front()), i);
    // The piece continuing piece i, where the guide's points at the
    // positions on either side of the cut lie apart about as far as they
    // lie along the guide (e when none does, or it is taken).
    auto next_of = [&](std::size_t i) -> std::size_t {
      const auto it = starts.find(point_key(rows[i].points.back()));
      if (it == starts.end() || it->second == i || used[it->second - b]) return e;
      const GuidedRow& x = rows[i];
      const GuidedRow& y = rows[it->second];
      const Vec2 din = x.points.back() - x.points[x.points.size() - 2], dout = y.points[1] - y.points.front();
      const float li = ::geom::length(din), lo = ::geom::length(dout);
      if (li > 1e-6f && lo > 1e-6f && ::geom::dot(din, dout) >= kSmoothTurn * li * lo) return it->second;
      const float before = x.positions[x.positions.size() - 2], after = y.positions.front();
      const float along = std::fabs(before - after);
      return ::geom::distance(point_at(eg, before), point_at(eg, after)) >= kFoldChord * along ? it->second : e;
    };
    has_before.assign(e - b, 0);
    used.assign(e - b, 0);
    for (std::size_t i = b; i < e; ++i)
      if (plain(i))
        if (const std::size_t n = next_of(i); n != e) has_before[n - b] = 1;
    // Chains start at pieces nothing leads to; pieces closing a loop, and
    // the rest, stay as they are.
    auto take = [&](std::size_t i, bool follow) {
      chain.assign(1, i);
      used[i - b] = 1;
      if (follow)
        for (std::size_t n = next_of(i); n != e; n = next_of(n)) {
          chain.push_back(n);
          used[n - b] = 1;
        }
      if (chain.size() == 1) {
        out.push_back(std::move(rows[i]));
        return;
      }
      // The joined piece keeps every piece's points and positions, the cut
      // point twice (a step of no length over which the position leaps,
      // which the stitch grid passes over), and runs the way its ends'
      // positions go along the guide.
      GuidedRow m;
      m.row = rows[i].row;
      for (std::size_t c : chain) {
        m.points.insert(m.points.end(), rows[c].points.begin(), rows[c].points.end());
        m.positions.insert(m.positions.end(), rows[c].positions.begin(), rows[c].positions.end());
      }
      if (m.positions.back() < m.positions.front()) {
        std::reverse(m.points.begin(), m.points.end());
        std::reverse(m.positions.begin(), m.positions.end());
      }
      out.push_back(std::move(m));
    };
    for (std::size_t i = b; i < e; ++i)
      if (plain(i) && !has_before[i - b]) take(i, true);
    for (std::size_t i = b; i < e; ++i)
      if (!used[i - b]) take(i, false);
    b = e;
  }
  std::stable_sort(out.begin(), out.end(), [](const GuidedRow& x, const GuidedRow& y) {
    return x.row < y.row || (x.row == y.row && x.positions.front() < y.positions.front());
  });
  rows = std::move(out);
}

std::vector<Vec2> steeper_leave(Vec2 row_from, Vec2 needle, Vec2 first, float sp, float hides) {
  const Vec2 r = needle - row_from, v = first - needle;
  const float rl = ::geom::length(r), vl = ::geom::length(v);
  if (!(rl > 1e-6f && vl > 1e-6f)) return {};
  const Vec2 u = r / rl;
  const float off = ::geom::cross(u, v);   // how far `first` lies off the row's line
  const float back = -::geom::dot(u, v);   // how far back along the row it lies
  // Going on past the row's end, or reaching half a spacing off the row
  // within the band that hides it, the leg shows nothing; a way whose first
  // point itself lies on the row gains nothing from leaving it sooner.
  if (!(back > 0.0f) || !(std::fabs(off) >= 0.5f * sp) || 0.5f * sp * vl <= hides * std::fabs(off)) return {};
  // Straight off the row, then (where the outline meets the row at a slant
  // and that lies outside) a little farther back along it each time; never
  // farther off the row than `first` lies, so the way does not step past
  // it and come back (a short stitch over the rows beside it).
  const Vec2 side = Vec2{-u.y, u.x} * (off > 0.0f ? 1.0f : -1.0f);
  const float step_off = std::fmin(kLeaveOff * sp, std::fabs(off));
  std::vector<Vec2> out;
  for (int k = 0; k < kLeaveTries; ++k)
    out.push_back(needle + side * step_off - u * (0.5f * sp * static_cast<float>(k)));
  return out;
}

std::vector<Vec2> cut_tips(const std::vector<Vec2>& way, float cut) {
  std::vector<Vec2> out;
  out.reserve(way.size() + 4);
  for (std::size_t i = 0; i < way.size(); ++i) {
    // Out and back along a spur: the spur is left out.
    if (i > 0 && i + 1 < way.size() && !out.empty() && ::geom::distance(out.back(), way[i + 1]) < 1e-4f) {
      ++i;
      continue;
    }
    if (out.empty() || i + 1 >= way.size()) {
      out.push_back(way[i]);
      continue;
    }
    const Vec2 p = way[i], in = p - out.back(), on = way[i + 1] - p;
    const float li = ::geom::length(in), lo = ::geom::length(on);
    if (!(li > 1e-6f && lo > 1e-6f) || !(::geom::dot(in, on) < kSharpTurn * li * lo)) {
      out.push_back(p);
      continue;
    }
    // A sharp tip: the way turns short of it, along a chord across the V.
    const float c = std::fmin(cut, 0.45f * std::fmin(li, lo));
    out.push_back(p - in * (c / li));
    out.push_back(p + on * (c / lo));
  }
  return out;
}

}  // namespace stitches::fill::guided::detail
