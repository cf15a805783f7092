#pragma once
// Links of a fill sewn as separate rows (circular and spiral rings), judged
// on the fill's own output: the links other than turns between neighbouring
// rows that lie on rows already sewn or along the outline, stitches across
// sewn rows, and stitches that leave the shape.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "algo/stitches/edge_index.h"
#include "support/fill_helpers.h"
#include "support/travel_measure.h"

namespace fill_test {

// Samples of a stitch from a to b (every `step` mm, both ends included)
// handed to f.
template <class F>
void along_stitch(Vec2 a, Vec2 b, float step, F&& f) {
  const int n = std::max(1, static_cast<int>(std::ceil(dist(a, b) / step)));
  for (int k = 0; k <= n; ++k) f(a + (b - a) * (static_cast<float>(k) / static_cast<float>(n)));
}

// Stitches (sewn, travel or a jump's landing leg left out) with a sample
// more than `slack` outside the region under its fill rule: outside and
// clear of every edge by that much.
inline std::size_t stitches_outside(const stitches::edges::EdgeIndex& index, const std::vector<Stitch>& st,
                                    float slack = 0.3f) {
  std::size_t n = 0;
  for (std::size_t i = 1; i < st.size(); ++i) {
    if (st[i].jump) continue;
    const Vec2 a = pos(st[i - 1]), b = pos(st[i]);
    const Vec2 mid = (a + b) * 0.5f;
    const float half = 0.5f * dist(a, b);
    if (index.contains(mid) && index.is_clear(mid, half)) continue;  // wholly inside
    bool out = false;
    along_stitch(a, b, 0.05f, [&](Vec2 p) { out = out || (!index.contains(p) && index.is_clear(p, slack)); });
    n += out ? 1 : 0;
  }
  return n;
}

// Travel closer than this to the outline runs along it.
constexpr float kOffOutline = 0.3f;

struct RadialTravel {
  float on_sewn_mm = 0.0f;        // link travel within half a spacing of sewn rows, past 1 mm from its ends
  float along_outline_mm = 0.0f;  // link travel within kOffOutline of the outline past 2 mm from its ends, turns left out
  std::size_t crossing = 0;       // stitches properly crossing a row sewn before them
  Vec2 worst{0.0f, 0.0f};         // a point of the travel on sewn rows or along the outline
};

// A link is a run of travel stitches between two row points; one whose ends
// lie no farther apart than `turn` is a turn between neighbouring rows and
// is left out of the measures (it joins rows at the outline by nature).
inline RadialTravel radial_travel(const std::vector<std::vector<Vec2>>& rings, objects::FillRule rule,
                                  const std::vector<Stitch>& st, float spacing, float turn) {
  const auto index = stitches::edges::EdgeIndex::from_rings(rings, rule);
  RadialTravel m;
  m.crossing = sewn_over_sewn(st, 1).count;
  EarlierRows rows;
  for (std::size_t i = 1; i < st.size();) {
    if (st[i].jump || !st[i].travel) {
      if (!st[i].jump && !st[i - 1].travel) rows.add(pos(st[i - 1]), pos(st[i]));
      ++i;
      continue;
    }
    // Stitches i .. j - 1 are travel; the link runs from st[i - 1] to st[j].
    std::size_t j = i;
    while (j < st.size() && st[j].travel && !st[j].jump) ++j;
    if (j == st.size() || st[j].jump) {  // travel into a jump: measured up to its last stitch
      --j;
    }
    const Vec2 from = pos(st[i - 1]), to = pos(st[j]);
    if (dist(from, to) > turn) {
      for (std::size_t k = i; k <= j; ++k) {
        const Vec2 a = pos(st[k - 1]), b = pos(st[k]);
        const int n = std::max(1, static_cast<int>(std::ceil(dist(a, b) / 0.05f)));
        const float piece = dist(a, b) / static_cast<float>(n);
        for (int q = 0; q < n; ++q) {
          const Vec2 p = a + (b - a) * ((static_cast<float>(q) + 0.5f) / static_cast<float>(n));
          // A way leaves and meets the rows at the outline: its first and
          // last 2 mm may lie by it.
          const float from_ends = std::fmin(dist(p, from), dist(p, to));
          if (from_ends > 2.0f * kEdgeBand && !index.is_clear(p, kOffOutline)) {
            m.along_outline_mm += piece;
            m.worst = p;
          }
          if (from_ends > kEdgeBand && rows.near(p, 0.5f * spacing)) {
            m.on_sewn_mm += piece;
            m.worst = p;
          }
        }
      }
    }
    i = j + 1;
  }
  return m;
}

}  // namespace fill_test
