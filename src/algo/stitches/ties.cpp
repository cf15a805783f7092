#include "algo/stitches/ties.h"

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

}  // namespace stitches::ties
