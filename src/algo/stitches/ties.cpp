#include "algo/stitches/ties.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "geom/vec2.h"

namespace stitches::ties {

namespace {

float dist(const Stitch& a, const Stitch& b) { return geom::distance({a.x, a.y}, {b.x, b.y}); }

// Appends the filtered stitches [begin, end) of one piece to out.
void filter_piece(const std::vector<Stitch>& in, std::size_t begin, std::size_t end, float m,
                  std::vector<Stitch>& out) {
  if (end - begin <= 2) {
    out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(begin),
               in.begin() + static_cast<std::ptrdiff_t>(end));
    return;
  }
  const std::size_t first = out.size();
  out.push_back(in[begin]);
  for (std::size_t i = begin + 1; i + 1 < end; ++i) {
    if (in[i].stop || dist(in[i], out.back()) >= m) out.push_back(in[i]);
  }
  const Stitch& last = in[end - 1];
  // A short final stitch replaces the last kept one, unless that one is the
  // piece's start or a machine stop. A final stitch that is itself a machine
  // stop is kept like any other stop, without removing anything.
  if (!last.stop && dist(last, out.back()) < m && out.size() - first > 1 && !out.back().stop) {
    out.pop_back();
  }
  out.push_back(last);
}

}  // namespace

std::vector<Stitch> filter_short_stitches(const std::vector<Stitch>& stitches, float min_mm) {
  if (stitches.size() < 2 || !(min_mm > 0.0f)) return stitches;
  std::vector<Stitch> out;
  out.reserve(stitches.size());
  std::size_t begin = 0;
  for (std::size_t i = 1; i <= stitches.size(); ++i) {
    if (i == stitches.size() || stitches[i].jump) {
      filter_piece(stitches, begin, i, min_mm, out);
      begin = i;
    }
  }
  return out;
}

namespace {

constexpr float kTinyMove = 0.0001f;

// The largest forward extent of a pattern's unit figure (never below 0);
// the back-and-forth figure uses 1.
float extent_of(project_settings::TiePattern p) {
  if (p == project_settings::TiePattern::BackAndForth) return 1.0f;
  float e = 0.0f;
  for (const Vec2& u : project_settings::unit_shape(p)) e = std::max(e, u.x);
  return e;
}

Vec2 pos(const Stitch& s) { return {s.x, s.y}; }

// Adds the ties of one piece [begin, end) of `in` to `out`.
void tie_piece(const std::vector<Stitch>& in, std::size_t begin, std::size_t end,
               const project_settings::TieSettings& ties, bool cut_before, bool cut_after,
               std::vector<Stitch>& out) {
  const std::size_t n = end - begin;
  bool all_travel = true;
  for (std::size_t i = begin; i < end; ++i) all_travel = all_travel && in[i].travel;
  if (n == 1 || all_travel) {
    out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(begin),
               in.begin() + static_cast<std::ptrdiff_t>(end));
    return;
  }
  const Stitch& first = in[begin];
  const Stitch& last = in[end - 1];
  float room_in = 0.0f, room_off = 0.0f;
  for (std::size_t k = 1; k <= std::min<std::size_t>(3, n - 1); ++k) {
    room_in = std::max(room_in, dist(first, in[begin + k]));
    room_off = std::max(room_off, dist(last, in[end - 1 - k]));
  }
  const float room = std::max(room_in, room_off);

  // The direction of each tie comes from the nearest stitch that does not
  // sit on the piece's end point, so a start or end point sewn twice still
  // gets its tie.
  std::optional<std::size_t> toward_in, toward_off;
  for (std::size_t i = begin + 1; i < end && !toward_in; ++i)
    if (dist(first, in[i]) > kTinyMove) toward_in = i;
  for (std::size_t i = end - 1; i-- > begin && !toward_off;)
    if (dist(last, in[i]) > kTinyMove) toward_off = i;

  out.push_back(first);
  if (cut_before && ties.tie_in && toward_in) {
    const Vec2 d = pos(in[*toward_in]) - pos(first);
    const auto t = tie_stitches(pos(first), d / length(d), room, ties);
    out.insert(out.end(), t.begin(), t.end());
  }
  out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(begin + 1),
             in.begin() + static_cast<std::ptrdiff_t>(end));
  if (cut_after && ties.tie_off && toward_off) {
    const Vec2 d = pos(in[*toward_off]) - pos(last);
    const auto t = tie_stitches(pos(last), d / length(d), room, ties);
    out.insert(out.end(), t.begin(), t.end());
  }
}

}  // namespace

std::vector<Stitch> tie_stitches(Vec2 origin, Vec2 dir, float room_mm,
                                 const project_settings::TieSettings& ties) {
  std::vector<Stitch> out;
  if (ties.repeats == 0) return out;
  const float q = 0.75f * room_mm / std::max(extent_of(ties.pattern), 0.001f);
  const float s = std::isnan(q) ? ties.scale_mm : std::min(ties.scale_mm, q);
  if (!(s > kTinyMove)) return out;
  const auto shape = project_settings::unit_shape(ties.pattern);
  // A file may ask for any repeat count; a figure is sewn at most this often.
  const std::uint64_t repeats = std::min<std::uint64_t>(ties.repeats, 10);
  out.reserve(static_cast<std::size_t>(repeats) * shape.size());
  for (std::uint64_t r = 0; r < repeats; ++r) {
    for (const Vec2& u : shape) {
      Stitch st;
      st.x = origin.x + dir.x * u.x * s - dir.y * u.y * s;
      st.y = origin.y + dir.y * u.x * s + dir.x * u.y * s;
      out.push_back(st);
    }
  }
  return out;
}

std::vector<Stitch> apply_ties(const std::vector<Stitch>& stitches,
                               const project_settings::TieSettings& ties, bool trimmed_before,
                               bool trimmed_after, float jump_mm) {
  std::vector<Stitch> out;
  if (stitches.empty()) return out;
  out.reserve(stitches.size() + 16);
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 1; i < stitches.size(); ++i)
    if (stitches[i].jump) starts.push_back(i);
  for (std::size_t p = 0; p < starts.size(); ++p) {
    const std::size_t begin = starts[p];
    const std::size_t end = p + 1 < starts.size() ? starts[p + 1] : stitches.size();
    const bool cut_before = p == 0 ? trimmed_before : dist(stitches[begin - 1], stitches[begin]) > jump_mm;
    const bool cut_after = p + 1 == starts.size() ? trimmed_after : dist(stitches[end - 1], stitches[end]) > jump_mm;
    tie_piece(stitches, begin, end, ties, cut_before, cut_after, out);
  }
  return out;
}

}  // namespace stitches::ties
