/*
 * Recolours fill rows by gradient stop and rebuilds them as runs grouped by stop. Each needle gets
 * a stop from its place along the gradient and its row's dither threshold, and a run is cut where
 * the stop changes. Within a stop, the segments are split into pieces at row changes, the pieces
 * are turned to keep links short, and close ones are chained into one run. Pieces keep their order
 * throughout; only their directions change.
 */
#include "algo/stitches/fill/gradient.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace stitches::fill::gradient {
namespace {

constexpr float kShortFragmentMm = 1.5f;
constexpr float kLongLinkMm = 2.0f;

// Rounds the distance along the row normal, or from the centre, to whole rows: 1.3 mm at a spacing
// of 0.4 mm is row 3. NaN and huge values are caught first because casting them to an integer is
// undefined.
std::int32_t row_number(Vec2 p, const RowFrame& f) {
  const float k = f.straight_rows ? dot(f.row_normal, p) : distance(p, f.centre);
  const float n = std::round(k / f.row_spacing);
  if (std::isnan(n)) return 0;
  if (n >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (n <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(n);
}

float polyline_length(const Points& pts) {
  float len = 0.0f;
  for (std::size_t i = 1; i < pts.size(); ++i) len += distance(pts[i], pts[i - 1]);
  return len;
}

void reverse_piece(Piece& p) { std::reverse(p.points.begin(), p.points.end()); }

// Link cost: links longer than 2 mm counted first, then the total length.
struct Cost {
  std::uint32_t long_links = 0;
  float length = 0.0f;
  // Fewer long links win whatever the length: 10 mm of short links beats a single 3 mm link.
  bool operator<(const Cost& o) const {
    return long_links != o.long_links ? long_links < o.long_links : length < o.length;
  }
  Cost plus(float link) const {
    Cost c = *this;
    if (link > kLongLinkMm && c.long_links != std::numeric_limits<std::uint32_t>::max()) ++c.long_links;
    c.length += link;
    return c;
  }
};

float gap_sum(const std::vector<Points>& chains) {
  float sum = 0.0f;
  for (std::size_t i = 1; i < chains.size(); ++i) sum += distance(chains[i - 1].back(), chains[i].front());
  return sum;
}

// Cuts one run into segments of one stop, folding fragments shorter than
// 1.5 mm (or of a single point) into their neighbours.
std::vector<Segment> cut_run(const Points& pts, const std::vector<float>& positions, float blend,
                             const RowFrame& frame) {
  std::vector<Segment> segs;
  for (Vec2 p : pts) {
    const std::size_t s = stop_of(p, positions, blend, frame);
    if (segs.empty() || segs.back().stop != s)
      segs.push_back({{p}, s});
    else
      segs.back().points.push_back(p);
  }
  // Going backwards, a short fragment gives its points to the segment before it and so takes that
  // stop; the first gives them to the next. A sole remaining segment stays, however short.
  for (std::size_t i = segs.size(); i-- > 0 && segs.size() > 1;) {
    if (i >= segs.size()) continue;
    Segment& s = segs[i];
    if (s.points.size() >= 2 && !(polyline_length(s.points) < kShortFragmentMm)) continue;
    if (i > 0) {
      auto& prev = segs[i - 1].points;
      prev.insert(prev.end(), s.points.begin(), s.points.end());
    } else {
      auto& next = segs[1].points;
      next.insert(next.begin(), s.points.begin(), s.points.end());
    }
    segs.erase(segs.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Folding away a short B between two A segments leaves neighbours of the same stop, which are
  // merged here.
  std::vector<Segment> joined;
  for (Segment& s : segs) {
    if (!joined.empty() && joined.back().stop == s.stop)
      joined.back().points.insert(joined.back().points.end(), s.points.begin(), s.points.end());
    else
      joined.push_back(std::move(s));
  }
  // Each later segment also starts at the last needle of the one before; otherwise the stitch
  // across the colour change would belong to neither.
  for (std::size_t i = joined.size(); i-- > 1;)
    joined[i].points.insert(joined[i].points.begin(), joined[i - 1].points.back());
  return joined;
}

}  // namespace

// Neighbouring rows land far apart: rows 0, 1 and 2 give about 0.309, 0.927 and 0.545. fmod keeps
// the sign of a negative row, hence the added 1.
float row_threshold(std::int32_t n) {
  float s = std::fmod((static_cast<float>(n) + 0.5f) * 0.618034f, 1.0f);
  if (s < 0.0f) s += 1.0f;
  return s;
}

std::size_t stop_of(Vec2 p, const std::vector<float>& pos, float blend, const RowFrame& f) {
  const bool radial = f.direction.x == 0.0f && f.direction.y == 0.0f;
  const float h = radial ? distance(p, f.centre) : f.direction.y * p.y + f.direction.x * p.x;
  const float u = std::clamp((h - f.offset) / f.extent, 0.0f, 1.0f);
  const std::size_t last = pos.size() - 1;
  if (pos[0] >= u) return 0;
  if (u >= pos[last]) return last;
  std::size_t k = 1;
  while (k < last && !(pos[k] >= u)) ++k;
  const float g = pos[k] - pos[k - 1];
  const float v = g > 0.000001f ? (u - pos[k - 1]) / g - 0.5f : 0.5f;
  // The lower bound avoids a division by zero and leaves an almost hard change midway between the
  // stops.
  const float b = std::max(std::clamp(blend, 0.0f, 1.0f), 0.0001f);
  // w is the threshold below which a row takes the later stop. With stops at 0 and 1, blend 0.5
  // and u = 0.6, v is 0.1 and w is 0.7: row 0 (0.309) takes stop 1, row 1 (0.927) stop 0.
  const float w = std::clamp(v / b + 0.5f, 0.0f, 1.0f);
  return row_threshold(row_number(p, f)) < w ? k : k - 1;
}

std::vector<Piece> split_rows(const std::vector<Segment>& segments, const RowFrame& frame,
                              const std::vector<bool>& reversed) {
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    Points pts = segments[i].points;
    if (i < reversed.size() && reversed[i]) std::reverse(pts.begin(), pts.end());
    std::int32_t row = 0;
    for (std::size_t j = 0; j < pts.size(); ++j) {
      // A row change opens a new piece only once the current one has two points: rows 3, 3, 4, 5,
      // 5 become 3 3 and 4 5 5.
      const std::int32_t r = row_number(pts[j], frame);
      if (j == 0) {
        pieces.push_back({{pts[j]}, false});
      } else if (r != row && pieces.back().points.size() > 1) {
        pieces.push_back({{pts[j]}, true});
      } else {
        pieces.back().points.push_back(pts[j]);
      }
      row = r;
    }
  }
  return pieces;
}

// Chooses all directions together by dynamic programming, since turning one piece changes the
// links on both its sides. With two or more pieces, none may be empty. Ties stay forward.
std::vector<bool> orient_pieces(const std::vector<Piece>& pieces) {
  const std::size_t n = pieces.size();
  std::vector<bool> rev(n, false);
  if (n < 2) return rev;
  // best[i][d]: cheapest cost with piece i sewn in direction d (0 forward);
  // from[i][d]: the predecessor's direction on that path.
  std::vector<std::array<Cost, 2>> best(n);
  std::vector<std::array<std::uint8_t, 2>> from(n, {0, 0});
  auto entry = [&](std::size_t i, int d) { return d == 0 ? pieces[i].points.front() : pieces[i].points.back(); };
  auto exit = [&](std::size_t i, int d) { return d == 0 ? pieces[i].points.back() : pieces[i].points.front(); };
  for (std::size_t i = 1; i < n; ++i) {
    for (int d = 0; d < 2; ++d) {
      auto via = [&](int pd) {
        // Two forward pieces of one segment are already joined by a stitch, so this link costs
        // nothing; turning either makes it a real link.
        if (d == 0 && pd == 0 && pieces[i].continues) return best[i - 1][0];
        return best[i - 1][pd].plus(distance(exit(i - 1, pd), entry(i, d)));
      };
      const Cost fwd = via(0), bwd = via(1);
      if (bwd < fwd) {
        best[i][d] = bwd;
        from[i][d] = 1;
      } else {
        best[i][d] = fwd;
        from[i][d] = 0;
      }
    }
  }
  int d = best[n - 1][1] < best[n - 1][0] ? 1 : 0;
  for (std::size_t i = n; i-- > 0;) {
    rev[i] = d == 1;
    if (i > 0) d = from[i][d];
  }
  return rev;
}

std::vector<Points> chain_pieces(std::vector<Piece> pieces) {
  const std::vector<bool> rev = orient_pieces(pieces);
  std::vector<Points> chains;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (rev[i]) reverse_piece(pieces[i]);
    Points& pts = pieces[i].points;
    if (pts.empty()) continue;
    // Forward neighbours from one segment join at any distance, others only within 2 mm. When
    // chains is not empty, i is at least 1, so rev[i - 1] exists.
    const bool joins = !chains.empty() && ((pieces[i].continues && !rev[i] && !rev[i - 1]) ||
                                           distance(chains.back().back(), pts.front()) <= kLongLinkMm);
    if (joins)
      chains.back().insert(chains.back().end(), pts.begin(), pts.end());
    else
      chains.push_back(std::move(pts));
  }
  return chains;
}

std::vector<Run> gradient_fill(std::vector<Run> runs, const objects::FillGradient& gradient,
                               const RowFrame& frame) {
  if (gradient.stops.size() < 2) return runs;
  std::vector<float> positions;
  for (const auto& s : gradient.stops) positions.push_back(s.pos);
  const std::size_t stops = positions.size();
  std::vector<std::vector<Segment>> by_stop(stops);
  for (const Run& run : runs) {
    for (Segment& s : cut_run(run.points, positions, gradient.blend, frame)) {
      if (s.points.size() < 2) continue;
      by_stop[std::min(s.stop, stops - 1)].push_back(std::move(s));
    }
  }
  std::vector<Run> out;
  for (std::size_t stop = 0; stop < stops; ++stop) {
    const auto& segs = by_stop[stop];
    // Candidate a turns only the row pieces, while b first turns whole segments. Fewer chains win,
    // then the smaller sum of gaps.
    auto a = chain_pieces(split_rows(segs, frame, std::vector<bool>(segs.size(), false)));
    std::vector<Piece> whole;
    for (const Segment& s : segs) whole.push_back({s.points, false});
    auto b = chain_pieces(split_rows(segs, frame, orient_pieces(whole)));
    const bool take_b = b.size() < a.size() || (b.size() == a.size() && gap_sum(b) < gap_sum(a));
    for (Points& chain : take_b ? b : a) {
      Run r;
      r.color_slot = stop;
      r.points = std::move(chain);
      r.kind = RunKind::Fill;
      out.push_back(std::move(r));
    }
  }
  return out;
}

}  // namespace stitches::fill::gradient
