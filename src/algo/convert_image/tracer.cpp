/*
 * Turns a region's pixels into closed chains of cubic Bezier curves and writes them as SVG path
 * data. Pixel sets arrive as packed bits or as sorted runs per row, and label_set_pixels splits
 * them into 4-connected clusters. trace_outlines separates a region's outer boundary from its
 * holes, and trace_element takes each one through the same stages: corner walk, staircase removal,
 * point reduction, corner marking, smoothing, then splicing and fitting. Outlines between those
 * stages are closed lists whose last point repeats the first, so index arithmetic runs modulo size
 * minus one. A stage that cannot produce a usable outline yields an empty result, which ends the
 * trace of that element.
 */
#include "algo/convert_image/tracer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "base/fatal.h"

namespace convert_image::tracer {

// Right and bottom are exclusive, so a pixel widens the rectangle to one past itself. An empty
// rectangle is replaced rather than widened, which keeps its old coordinates out of the bounds.
// Adding (3, 5) to an empty one gives {3, 5, 4, 6}, and then adding (1, 7) gives {1, 5, 4, 8}.
void Rect::add(std::int32_t x, std::int32_t y) {
  if (empty()) {
    *this = {x, y, x + 1, y + 1};
    return;
  }
  left = std::min(left, x);
  top = std::min(top, y);
  right = std::max(right, x + 1);
  bottom = std::max(bottom, y + 1);
}

// An empty operand is skipped because its coordinates mean nothing and would otherwise stretch the
// result.
void Rect::add(const Rect& other) {
  if (other.empty()) return;
  if (empty()) {
    *this = other;
    return;
  }
  left = std::min(left, other.left);
  top = std::min(top, other.top);
  right = std::max(right, other.right);
  bottom = std::max(bottom, other.bottom);
}

// Negative sizes become zero. Rows are packed back to back without padding, so a row may start in
// the middle of a word: 5 by 7 pixels are 35 bits in 2 words. The bits past the last pixel start
// at zero, and all_set and set_pixels rely on their staying so.
BitImage::BitImage(std::int32_t width, std::int32_t height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      words_((std::size_t(width_) * std::size_t(height_) + 31) / 32, 0u) {}

// Writes outside the image are ignored, so callers need not clip. At width 10, pixel (3, 4) has
// index 43, which is bit 11 of word 1.
void BitImage::set(std::int32_t x, std::int32_t y, bool on) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const std::size_t i = std::size_t(y) * std::size_t(width_) + std::size_t(x);
  if (on) {
    words_[i >> 5] |= 1u << (i & 31);
  } else {
    words_[i >> 5] &= ~(1u << (i & 31));
  }
}

bool BitImage::all_set() const {
  const std::size_t total = std::size_t(width_) * std::size_t(height_);
  for (std::size_t w = 0; w < total / 32; ++w) {
    if (words_[w] != 0xffffffffu) return false;
  }
  // The last, partly used word must equal exactly its low bits set, which holds only while the
  // unused bits are zero. The remainder is tested first because an image without pixels has no
  // last word; such an image counts as all set.
  return total % 32 == 0 || words_.back() == (1u << (total % 32)) - 1u;
}

BitImage BitImage::negative() const {
  BitImage out = *this;
  for (std::uint32_t& w : out.words_) w = ~w;
  const std::size_t total = std::size_t(width_) * std::size_t(height_);
  // Inverting also sets the unused bits of the last word. Clearing them again keeps set_pixels
  // from reporting pixels beyond the image.
  if (total % 32 != 0) out.words_.back() &= (1u << (total % 32)) - 1u;
  return out;
}

// Gives row-major indices (y * width + x) in ascending order, the order label_set_pixels depends
// on. Indices are 32 bits wide, so the image must have no more than 2^32 pixels.
std::vector<std::uint32_t> BitImage::set_pixels() const {
  std::vector<std::uint32_t> out;
  for (std::size_t w = 0; w < words_.size(); ++w) {
    std::uint32_t bits = words_[w];
    while (bits != 0) {
      const int b = __builtin_ctz(bits);
      out.push_back(static_cast<std::uint32_t>(w * 32 + std::size_t(b)));
      // Clears the lowest set bit, so the loop runs once per set pixel and not once per bit.
      bits &= bits - 1;
    }
  }
  return out;
}

// Needs the runs of a row sorted and disjoint for the binary search. Coordinates outside the image
// read as clear, which lets the outline walk look past the border without checks of its own.
bool RowRuns::get(std::int32_t x, std::int32_t y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  const auto b = runs.begin() + std::ptrdiff_t(row_begin[std::size_t(y)]);
  const auto e = runs.begin() + std::ptrdiff_t(row_begin[std::size_t(y) + 1]);
  // The last run starting at or before x.
  const auto it = std::upper_bound(b, e, x, [](std::int32_t v, const auto& r) { return v < r.first; });
  return it != b && x < std::prev(it)->second;
}

// Runs are half-open [first, second) and as long as possible, so two runs of one row have at least
// one clear pixel between them. row_begin gets height + 1 entries, and row y owns the runs from
// row_begin[y] up to row_begin[y + 1].
RowRuns RowRuns::of(const BitImage& image) {
  RowRuns out;
  out.width = image.width();
  out.height = image.height();
  out.row_begin.push_back(0);
  for (std::int32_t y = 0; y < image.height(); ++y) {
    std::int32_t x = 0;
    while (x < image.width()) {
      if (!image.get(x, y)) {
        ++x;
        continue;
      }
      const std::int32_t a = x;
      while (x < image.width() && image.get(x, y)) ++x;
      out.runs.emplace_back(a, x);
    }
    out.row_begin.push_back(out.runs.size());
  }
  return out;
}

// The points may come in any order but must lie inside rect, since their rows index the buckets
// unchecked. They must also be distinct: a repeated x does not continue the current run and would
// open a second one over the same pixel.
RowRuns RowRuns::of(const std::vector<IPoint>& points, const Rect& rect) {
  RowRuns out;
  out.width = rect.right - rect.left;
  out.height = rect.bottom - rect.top;
  // Bucket the x of every point by row, then sort each row.
  std::vector<std::size_t> first(std::size_t(out.height) + 1, 0);
  // Counts are stored one slot ahead, so the running sum on the next line turns first[y] into the
  // start of row y. Row counts 2, 0, 3 become starts 0, 2, 2 and the end 5.
  for (const IPoint p : points) ++first[std::size_t(p.y - rect.top) + 1];
  for (std::size_t y = 0; y < std::size_t(out.height); ++y) first[y + 1] += first[y];
  std::vector<std::int32_t> xs(points.size());
  {
    std::vector<std::size_t> fill(first.begin(), first.end() - 1);
    for (const IPoint p : points) xs[fill[std::size_t(p.y - rect.top)]++] = p.x - rect.left;
  }
  out.row_begin.push_back(0);
  for (std::size_t y = 0; y < std::size_t(out.height); ++y) {
    const auto b = xs.begin() + std::ptrdiff_t(first[y]), e = xs.begin() + std::ptrdiff_t(first[y + 1]);
    std::sort(b, e);
    for (auto it = b; it != e; ++it) {
      // The first test stops a run from being joined to the last run of the row above. For x
      // values 4, 5, 6, 9 the row gets [4, 7) and [9, 10).
      if (out.runs.size() > out.row_begin.back() && out.runs.back().second == *it) {
        ++out.runs.back().second;
      } else {
        out.runs.emplace_back(*it, *it + 1);
      }
    }
    out.row_begin.push_back(out.runs.size());
  }
  return out;
}

namespace {

// A cluster while labelling: its pixels as a list threaded through
// LabelScratch::next, so merging costs the size of the merged cluster.
struct ClusterChain {
  std::uint32_t head = 0;
  std::uint32_t tail = 0;
  std::uint64_t count = 0;
};

}  // namespace

// Labels 4-connected clusters in one pass by looking at the pixel above and the pixel to the left.
// set_pixels must hold the image's set pixels in ascending order, because the labels of those two
// neighbours are read whenever the image says they are set.
ClusterList label_set_pixels(const BitImage& image, std::span<const std::uint32_t> set_pixels,
                             std::uint64_t min_points, LabelScratch& scratch) {
  ClusterList out;
  const auto w = static_cast<std::uint32_t>(image.width());
  const std::size_t total = std::size_t(image.width()) * std::size_t(image.height());
  // The scratch arrays only grow and are not cleared between calls. Leftover values do no harm:
  // the label of a set pixel is written before a later pixel reads it, and chains are walked by
  // count, not up to an end mark.
  if (scratch.label.size() < total) scratch.label.resize(total);
  if (scratch.next.size() < total) scratch.next.resize(total);
  std::uint32_t* label = scratch.label.data();
  std::uint32_t* next = scratch.next.data();

  std::vector<ClusterChain> chains;
  std::uint32_t next_label = 0;
  auto append = [&](std::uint32_t lab, std::uint32_t idx) {
    ClusterChain& c = chains[lab];
    if (c.count == 0) {
      c.head = idx;
    } else {
      next[c.tail] = idx;
    }
    c.tail = idx;
    ++c.count;
  };
  // Relabels the source's pixels and then hangs its whole list behind the target's. The source
  // must be a different, non-empty chain. Its slot stays behind with count zero and is passed over
  // when the clusters are collected.
  auto merge = [&](std::uint32_t source, std::uint32_t target) {
    ClusterChain& s = chains[source];
    ClusterChain& t = chains[target];
    std::uint32_t p = s.head;
    for (std::uint64_t k = 0; k < s.count; ++k) {
      label[p] = target;
      p = next[p];
    }
    next[t.tail] = s.head;
    t.tail = s.tail;
    t.count += s.count;
    s = ClusterChain{};
  };

  for (const std::uint32_t idx : set_pixels) {
    const std::uint32_t x = idx % w;
    const std::uint32_t y = idx / w;
    const bool up_set = y > 0 && image.get(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y) - 1);
    const bool left_set = x > 0 && image.get(static_cast<std::int32_t>(x) - 1, static_cast<std::int32_t>(y));
    std::uint32_t lab = 0;
    if (up_set && left_set) {
      const std::uint32_t up = label[idx - w];
      const std::uint32_t left = label[idx - 1];
      if (up == left) {
        // The smaller chain is the one relabelled, so a pixel changes label only when its cluster
        // at least doubles. That bounds the relabelling at about n log n steps for n pixels. On a
        // tie the label of the pixel above survives.
        lab = up;
      } else if (chains[up].count < chains[left].count) {
        merge(up, left);
        lab = left;
      } else {
        merge(left, up);
        lab = up;
        // The emptied slot is reused when it was the newest one.
        if (next_label != 0 && left == next_label - 1 && next_label == chains.size()) next_label = left;
      }
    } else if (up_set) {
      lab = label[idx - w];
    } else if (left_set) {
      lab = label[idx - 1];
    } else {
      // A slot below the end of the list is one that a merge emptied and handed back, so it is
      // reset before use.
      if (next_label < chains.size()) {
        chains[next_label] = ClusterChain{};
      } else {
        chains.emplace_back();
      }
      lab = next_label++;
    }
    label[idx] = lab;
    append(lab, idx);
    // The overall bounds cover every pixel given, including those of clusters dropped below for
    // being too small.
    out.bounds.add(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
  }

  // A minimum of at least one point also filters out the slots that merging emptied, even when the
  // caller passes zero.
  const std::uint64_t keep = std::max<std::uint64_t>(min_points, 1);
  std::size_t kept_points = 0;
  for (const ClusterChain& c : chains) {
    if (c.count >= keep) kept_points += c.count;
  }
  out.points.reserve(kept_points);
  for (const ClusterChain& c : chains) {
    if (c.count < keep) continue;
    ClusterSpan span;
    span.begin = out.points.size();
    span.count = c.count;
    // Points follow the chain, which after a merge is no longer row-major order. Users of a span
    // must not expect sorted points.
    std::uint32_t p = c.head;
    for (std::uint64_t k = 0; k < c.count; ++k) {
      const IPoint pt{static_cast<std::int32_t>(p % w), static_cast<std::int32_t>(p / w)};
      out.points.push_back(pt);
      span.rect.add(pt.x, pt.y);
      p = next[p];
    }
    out.clusters.push_back(span);
  }
  return out;
}

ClusterList label_clusters(const BitImage& image, std::uint64_t min_points) {
  LabelScratch scratch;
  return label_set_pixels(image, image.set_pixels(), min_points, scratch);
}

// The result uses coordinates local to rect, so pixel (rect.left, rect.top) lands at (0, 0).
// Points outside rect are dropped by BitImage::set.
BitImage cluster_image(const IPoint* points, std::size_t count, const Rect& rect) {
  BitImage image(rect.right - rect.left, rect.bottom - rect.top);
  for (std::size_t k = 0; k < count; ++k) image.set(points[k].x - rect.left, points[k].y - rect.top);
  return image;
}

// ---------------------------------------------------------------- outline walk

namespace {

enum Move { kUp = 0, kRight = 1, kDown = 2, kLeft = 3 };
constexpr IPoint kDelta[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

// A move along an edge is possible when exactly one pixel beside it is set.
template <class Image>
bool possible(const Image& im, IPoint p, int move) {
  // The walk moves on pixel corners: corner (x, y) is the top left of pixel (x, y), with y growing
  // downwards. Going up from it passes between pixels (x - 1, y - 1) and (x, y - 1), and the other
  // moves follow the same pattern.
  const std::int32_t x = p.x, y = p.y;
  switch (move) {
    case kUp: return im.get(x - 1, y - 1) != im.get(x, y - 1);
    case kRight: return im.get(x, y) != im.get(x, y - 1);
    case kDown: return im.get(x - 1, y) != im.get(x, y);
    default: return im.get(x - 1, y) != im.get(x - 1, y - 1);
  }
}

std::int64_t city_block(IPoint a, IPoint b) {
  return std::abs(std::int64_t(a.x) - b.x) + std::abs(std::int64_t(a.y) - b.y);
}

}  // namespace

namespace {

// Takes the topmost, then leftmost set pixel. Nothing above or to the left of it is set, so its
// top left corner is a real turn of the outline. walk_image needs that, because it tests for
// arrival at the start only where the direction changes.
std::optional<IPoint> first_set(const BitImage& image) {
  for (std::int32_t y = 0; y < image.height(); ++y) {
    for (std::int32_t x = 0; x < image.width(); ++x) {
      if (image.get(x, y)) return IPoint{x, y};
    }
  }
  return std::nullopt;
}

std::optional<IPoint> first_set(const RowRuns& image) {
  for (std::int32_t y = 0; y < image.height; ++y) {
    if (image.row_begin[std::size_t(y)] < image.row_begin[std::size_t(y) + 1]) {
      return IPoint{image.runs[image.row_begin[std::size_t(y)]].first, y};
    }
  }
  return std::nullopt;
}

// Follows the boundary edges and records only the corners where the direction changes, ending with
// the start repeated. From the start corner the outer order can first go right and the hole order
// down, so outer outlines run clockwise on screen and holes anticlockwise; remove_staircase relies
// on this. One pixel at (0, 0) gives (0, 0), (1, 0), (1, 1), (0, 1), (0, 0). Gives an empty list
// for an image without set pixels, or when the walk gets stuck or exceeds the step limit.
template <class Image>
std::vector<IPoint> walk_image(const Image& image, std::int32_t width, std::int32_t height, bool hole) {
  const std::optional<IPoint> first = first_set(image);
  if (!first) return {};
  const IPoint start = *first;
  static constexpr int kOuterOrder[4] = {kUp, kRight, kDown, kLeft};
  static constexpr int kHoleOrder[4] = {kLeft, kDown, kRight, kUp};
  const int* order = hole ? kHoleOrder : kOuterOrder;
  // A sound walk crosses every pixel edge at most once; more steps than the
  // image has edges means it is going round in circles.
  const auto w = static_cast<std::uint64_t>(width);
  const auto h = static_cast<std::uint64_t>(height);
  const std::uint64_t limit = std::max<std::uint64_t>(1000000, (w + 1) * h + w * (h + 1));

  std::vector<IPoint> out{start};
  IPoint cur = start, prev = start, before = start;
  int last = -1;
  std::uint64_t steps = 0;
  while (true) {
    int move = -1;
    IPoint target{};
    for (int k = 0; k < 4; ++k) {
      const int d = order[k];
      const IPoint t{cur.x + kDelta[d].x, cur.y + kDelta[d].y};
      // Skipping the previous corner keeps the walk from turning back along the edge it has just
      // followed.
      if (t == prev || t == before) continue;
      if (possible(image, cur, d)) {
        move = d;
        target = t;
        break;
      }
    }
    if (move < 0) return {};
    if (last < 0 || move == last) {
      before = prev;
      prev = cur;
      cur = target;
      last = move;
      if (++steps > limit) return {};
      continue;
    }
    // At a turn the corner is recorded without moving. Resetting the direction makes the next pass
    // choose the same move again and take it as the beginning of a new straight stretch.
    out.push_back(cur);
    if (cur == start && steps >= 1) return out;
    last = -1;
  }
}

}  // namespace

std::vector<IPoint> walk_outline(const BitImage& image, bool hole) {
  return walk_image(image, image.width(), image.height(), hole);
}

// Drops points that have a side of length 1 and are collinear or bend inwards, which turns pixel
// steps into slopes. The outer steps (0, 0), (1, 0), (1, 1), (2, 1), (2, 2) lose (1, 1) and keep
// (2, 1). Neighbours are taken from the walked list, not from the points kept so far, so earlier
// removals do not affect later ones. The two ends stay, which keeps the outline closed.
std::vector<IPoint> remove_staircase(const std::vector<IPoint>& walked, bool hole) {
  const std::size_t n = walked.size();
  if (n < 3) return walked;
  std::vector<IPoint> out{walked.front()};
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const IPoint a = walked[i - 1], r = walked[i], b = walked[i + 1];
    if (city_block(r, a) == 1 || city_block(r, b) == 1) {
      const std::int64_t cross = (std::int64_t(r.x) - a.x) * (std::int64_t(b.y) - a.y) -
                                 (std::int64_t(r.y) - a.y) * (std::int64_t(b.x) - a.x);
      if (cross == 0 || (!hole && cross < 0) || (hole && cross > 0)) continue;
    }
    out.push_back(r);
  }
  out.push_back(walked.back());
  return out;
}

namespace {

double distance(const DPoint& a, const DPoint& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Squared area of the triangle pi, pk, pj by Heron's formula over the chord
// length; 0 where that is not a number.
double penalty(const DPoint& pi, const DPoint& pk, const DPoint& pj) {
  const double a = distance(pi, pk), b = distance(pk, pj), c = distance(pi, pj);
  const double s = (a + b + c) / 2.0;
  const double area = std::sqrt(s * (s - a) * (s - b) * (s - c));
  // For a point at height h over a chord of length c this equals h * h * c / 4, so the same
  // deviation weighs more on a long chord. Height 1 over a chord of 4 gives exactly 1, the limit
  // in reduce_penalties.
  const double p = area * area / c;
  // A chord of length zero gives 0 / 0, and rounding can put a negative number under the root for
  // nearly flat triangles. Both count as no penalty.
  return std::isnan(p) ? 0.0 : p;
}

DPoint to_d(IPoint p) { return {double(p.x), double(p.y)}; }
DPoint operator+(DPoint a, DPoint b) { return {a.x + b.x, a.y + b.y}; }
DPoint operator-(DPoint a, DPoint b) { return {a.x - b.x, a.y - b.y}; }
DPoint operator*(DPoint a, double s) { return {a.x * s, a.y * s}; }
double dot(DPoint a, DPoint b) { return a.x * b.x + a.y * b.y; }
double cross(DPoint a, DPoint b) { return a.x * b.y - a.y * b.x; }
double length(DPoint a) { return std::sqrt(a.x * a.x + a.y * a.y); }

DPoint unit(DPoint v) {
  const double l = length(v);
  // Written so that a length that is not a number fails as well. A zero tangent makes the
  // determinant in least_squares_cubic vanish, which leads to its fallback.
  if (!(l > 0.0) || !std::isfinite(l)) return {0.0, 0.0};
  return {v.x / l, v.y / l};
}

// Angle in radians from -pi to pi. A vector of length zero gives not-a-number, which find_corners
// treats as no corner.
double direction(DPoint v) {
  const double a = std::acos(v.x / length(v));
  return v.y < 0.0 ? -a : a;
}

}  // namespace

// Greedy thinning: from the anchor i the chord is stretched to later points j until some point in
// between reaches a penalty of 1. Then j - 1, the last end that still fitted, is kept and becomes
// the new anchor. The first and last points always stay.
std::vector<IPoint> reduce_penalties(const std::vector<IPoint>& outline) {
  const std::size_t n = outline.size();
  if (n < 3) return outline;
  std::vector<IPoint> out{outline.front()};
  // Points exactly on the line through the anchor and its successor have
  // (next to) no area against any chord along that line, so while the run
  // from the anchor stays on one line the penalties need not be summed
  // again: a long straight staircase costs linear, not quadratic, time.
  auto on_line = [&](std::size_t i, std::size_t k) {
    const IPoint a = outline[i], b = outline[i + 1], c = outline[k];
    return (std::int64_t(b.x) - a.x) * (std::int64_t(c.y) - a.y) -
               (std::int64_t(b.y) - a.y) * (std::int64_t(c.x) - a.x) == 0;
  };
  std::size_t i = 0, j = 2;
  // An anchor equal to its successor has no direction, and on_line would then hold for every
  // point. The shortcut is switched off in that case and the penalties are computed.
  bool straight = !(outline[1] == outline[0]);
  while (j <= n - 1) {
    double worst = 0.0;
    if (!straight || !on_line(i, j)) {
      const DPoint pi = to_d(outline[i]), pj = to_d(outline[j]);
      for (std::size_t k = i + 1; k < j; ++k) worst = std::max(worst, penalty(pi, to_d(outline[k]), pj));
    }
    if (worst >= 1.0) {
      out.push_back(outline[j - 1]);
      i = j - 1;
      if (j == n - 1) {
        out.push_back(outline[n - 1]);
        break;
      }
      j = i + 2;
      straight = !(outline[i + 1] == outline[i]);
    } else {
      straight = straight && on_line(i, j);
      if (j == n - 1) {
        out.push_back(outline[n - 1]);
        break;
      }
      ++j;
    }
  }
  return out;
}

// The signed turn from u to v, in the range above -pi up to pi; with y growing downwards, positive
// is clockwise on screen. From 170 to -170 degrees, b becomes 190 and the turn is 20 rather than
// -340.
double turn_between(const DPoint& u, const DPoint& v) {
  const double a = direction(u);
  double b = direction(v);
  if (b < a) b += 2.0 * std::numbers::pi;
  double d = b - a;
  if (d > std::numbers::pi) d -= 2.0 * std::numbers::pi;
  return d;
}

double turn_at(const DPoint& a, const DPoint& b, const DPoint& c) { return turn_between(b - a, c - b); }

namespace {

// m is the number of distinct points, without the repeated last one, so the neighbours of point 0
// are points m - 1 and 1.
double turn_in(const std::vector<DPoint>& closed, std::size_t m, std::size_t i) {
  return turn_at(closed[(i + m - 1) % m], closed[i], closed[(i + 1) % m]);
}

}  // namespace

std::vector<bool> find_corners(const std::vector<DPoint>& closed, double threshold_rad) {
  if (closed.size() < 2) return {};
  const std::size_t m = closed.size() - 1;
  std::vector<bool> corners(m, false);
  for (std::size_t i = 0; i < m; ++i) {
    const double d = turn_in(closed, m, i);
    corners[i] = std::abs(d) >= threshold_rad;  // false for not-a-number
  }
  return corners;
}

// Refines the outline by inserting points between neighbours; existing points never move. Each
// round works on the previous round's result and stops early once no inserted point lies farther
// than the length threshold from its neighbours. At least one round runs even for max_iterations
// 0. corners needs one entry per distinct point.
SmoothedOutline smooth_outline(const std::vector<DPoint>& closed, std::vector<bool> corners,
                               double length_threshold, std::uint64_t max_iterations) {
  SmoothedOutline cur{closed, std::move(corners)};
  if (cur.points.size() < 3) return cur;
  const double T = length_threshold;
  constexpr double kTiny = 2.220446049250313e-16;
  for (std::uint64_t it = 0; it < std::max<std::uint64_t>(max_iterations, 1); ++it) {
    bool final = true;
    const std::size_t m = cur.points.size() - 1;
    const std::vector<DPoint>& p = cur.points;
    const std::vector<bool>& c = cur.corners;
    SmoothedOutline next;
    next.points.reserve(2 * m + 1);
    next.corners.reserve(2 * m);
    for (std::size_t i = 0; i < m; ++i) {
      next.points.push_back(p[i]);
      next.corners.push_back(c[i]);
      const std::size_t j = (i + 1) % m;
      const std::size_t h = (i + m - 1) % m;
      const std::size_t k = (j + 1) % m;
      const double D = distance(p[i], p[j]);
      // A segment is left alone when it is short enough, when a neighbouring segment is at least
      // twice as long, or when it joins two corners and must stay straight. Testing the length
      // first also avoids dividing by zero for coinciding points, given a threshold that is not
      // negative.
      if (!(D > T) || !(distance(p[h], p[i]) / D < 2.0) || !(distance(p[k], p[j]) / D < 2.0) || (c[i] && c[j])) {
        continue;
      }
      // A corner stands in for the neighbour behind it, so the shape on the far side of the corner
      // does not bend this segment.
      const DPoint A = c[i] ? p[i] : p[h];
      const DPoint B = c[j] ? p[j] : p[k];
      const DPoint M = (p[i] + p[j]) * 0.5;
      const DPoint V = M - (A + B) * 0.5;
      const double lv = length(V);
      const double outset = lv * 0.125;
      // The new point is the midpoint pushed outwards by an eighth of V. For (0, 0), (4, 4), (8,
      // 4), (12, 0) the middle segment has M = (6, 4) and V = (0, 4), giving (6, 4.5). On a
      // straight stretch V vanishes and the plain midpoint avoids 0 / 0.
      const DPoint inserted = outset < kTiny ? M : M + V * (outset / lv);
      next.points.push_back(inserted);
      next.corners.push_back(false);
      if (distance(inserted, p[i]) > T || distance(inserted, p[j]) > T) final = false;
    }
    next.points.push_back(next.points.front());
    cur = std::move(next);
    if (final) break;
  }
  return cur;
}

// Marks where the outline is cut into sections: at a sharp turn, where the turning changes sides,
// and where the turns added up since the last cut reach the threshold. With a threshold of 40
// degrees and turns of 15, 15, 15, -5, the third point is cut because the sum is 45 and the fourth
// because the sign changes. A turn of plain zero counts as positive, so a straight point after a
// negative turn is also a cut.
std::vector<bool> find_splice_points(const std::vector<DPoint>& closed, double splice_threshold_rad) {
  if (closed.size() < 2) return {};
  const std::size_t m = closed.size() - 1;
  const double S = splice_threshold_rad;
  std::vector<bool> splice(m, false);
  const double d0 = turn_in(closed, m, 0);
  splice[0] = std::abs(d0) >= S;
  bool negative = std::signbit(d0);
  double acc = splice[0] ? 0.0 : d0;
  for (std::size_t i = 1; i < m; ++i) {
    const double d = turn_in(closed, m, i);
    bool by_sign = false;
    if (std::signbit(d) != negative) {
      splice[i] = true;
      negative = std::signbit(d);
      by_sign = true;
    }
    acc += d;
    if (std::abs(acc) >= S) {
      splice[i] = true;
      acc = 0.0;
    } else if (by_sign) {
      acc = 0.0;
    }
  }
  return splice;
}

// ---------------------------------------------------------------- cubic fit

namespace {

DPoint bezier(const Cubic& c, double t) {
  const double s = 1.0 - t;
  const double b0 = s * s * s, b1 = 3.0 * s * s * t, b2 = 3.0 * s * t * t, b3 = t * t * t;
  return {b0 * c.p0.x + b1 * c.c1.x + b2 * c.c2.x + b3 * c.p3.x,
          b0 * c.p0.y + b1 * c.c1.y + b2 * c.c2.y + b3 * c.p3.y};
}

DPoint bezier_d1(const Cubic& c, double t) {
  const double s = 1.0 - t;
  const DPoint a = c.c1 - c.p0, b = c.c2 - c.c1, d = c.p3 - c.c2;
  return (a * (s * s) + b * (2.0 * s * t) + d * (t * t)) * 3.0;
}

DPoint bezier_d2(const Cubic& c, double t) {
  const DPoint a = c.c2 - c.c1 * 2.0 + c.p0, b = c.p3 - c.c2 * 2.0 + c.c1;
  return (a * (1.0 - t) + b * t) * 6.0;
}

struct FitError {
  double squared = 0.0;
  std::size_t index = 0;
};

FitError max_error(const std::vector<DPoint>& pts, const std::vector<double>& u, const Cubic& c) {
  FitError e;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const DPoint d = pts[i] - bezier(c, u[i]);
    const double sq = dot(d, d);
    // Strictly greater, so the first of several equal errors wins, and an error that is not a
    // number is never picked. Index 0 with error 0 then means there is nothing to split at.
    if (sq > e.squared) e = {sq, i};
  }
  return e;
}

struct RunFit {
  Cubic cubic;
  std::size_t split = 0;  // 0: keep the cubic
};

RunFit fit_run(const std::vector<DPoint>& pts, const DPoint& t1, const DPoint& t2) {
  const std::size_t n = pts.size();
  const DPoint p0 = pts.front(), p1 = pts.back();
  // Two points determine nothing but a line, so the tangents are ignored and the control points
  // are put on the chord.
  if (n == 2) return {{p0, p0 + (p1 - p0) * 0.33, p0 + (p1 - p0) * 0.66, p1}, 0};
  std::vector<double> u(n, 0.0);
  // Each point's parameter is its share of the length travelled along the points. If all points
  // coincide the total is zero and the parameters are not numbers, which the last test of this
  // function accepts as a fit.
  for (std::size_t i = 1; i < n; ++i) u[i] = u[i - 1] + distance(pts[i], pts[i - 1]);
  const double total = u.back();
  for (double& v : u) v /= total;
  Cubic cubic = least_squares_cubic(pts, u, t1, t2);
  FitError err = max_error(pts, u, cubic);
  double g = std::sqrt(err.squared);
  // An error up to 10 is accepted as it is, and one of 40 or more goes straight to splitting.
  // Between the two, up to four rounds move the parameters closer to the nearest curve points and
  // fit again.
  if (g > 10.0 && g < 40.0) {
    for (int attempt = 0; attempt < 4 && g > 10.0; ++attempt) {
      for (std::size_t i = 0; i < n; ++i) {
        const DPoint q = bezier(cubic, u[i]) - pts[i];
        const DPoint d1 = bezier_d1(cubic, u[i]);
        const double den = dot(d1, d1) + dot(q, bezier_d2(cubic, u[i]));
        // One Newton step towards the parameter where the curve's offset from the point is
        // perpendicular to its tangent.
        if (den != 0.0) u[i] -= dot(q, d1) / den;
      }
      cubic = least_squares_cubic(pts, u, t1, t2);
      err = max_error(pts, u, cubic);
      g = std::sqrt(err.squared);
    }
  }
  // Not a number counts as a good fit; the ends always fit exactly, so a
  // split there could never make progress.
  if (!(g > 10.0) || err.index == 0 || err.index + 1 >= n) return {cubic, 0};
  return {cubic, err.index};
}

}  // namespace

// Fixes both ends and the tangent directions and solves a 2 by 2 system for the two handle lengths
// al and ar. t2 points from the last point back into the curve. points and params must have the
// same length and not be empty.
Cubic least_squares_cubic(const std::vector<DPoint>& points, const std::vector<double>& params,
                          const DPoint& t1, const DPoint& t2) {
  const DPoint pf = points.front(), pl = points.back();
  double c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double u = params[i], s = 1.0 - u;
    const double b0 = s * s * s, b1 = 3.0 * u * s * s, b2 = 3.0 * u * u * s, b3 = u * u * u;
    const DPoint a1 = t1 * b1, a2 = t2 * b2;
    const DPoint r = points[i] - (pf * (b0 + b1) + pl * (b2 + b3));
    c11 += dot(a1, a1);
    c12 += dot(a1, a2);
    c22 += dot(a2, a2);
    x1 += dot(a1, r);
    x2 += dot(a2, r);
  }
  const double det = c11 * c22 - c12 * c12;
  double al = 0.0, ar = 0.0;
  if (!(std::abs(det) < 1e-4)) {
    al = (x1 * c22 - x2 * c12) / det;
    ar = (c11 * x2 - c12 * x1) / det;
  }
  const double chord = distance(pl, pf);
  // A tiny or negative handle would collapse or fold the curve back, so both become a third of the
  // chord: 3 for a chord of 9. A determinant near zero gets here too, since it leaves both lengths
  // at 0.
  if (al < 1e-6 * chord || ar < 1e-6 * chord) al = ar = chord / 3.0;
  return {pf, pf + t1 * al, pl + t2 * ar, pl};
}

std::vector<Cubic> fit_cubics(const std::vector<DPoint>& points, const DPoint& t1, const DPoint& t2) {
  std::vector<Cubic> out;
  if (points.size() < 2) return out;
  struct PendingRun {
    std::size_t first, last;
    DPoint t1, t2;
  };
  // Runs of points wait on a stack, the left half on top, so cubics come out in
  // order along the points.
  std::vector<PendingRun> stack{{0, points.size() - 1, t1, t2}};
  std::vector<DPoint> pts;
  while (!stack.empty()) {
    const PendingRun run = stack.back();
    stack.pop_back();
    pts.assign(points.begin() + std::ptrdiff_t(run.first), points.begin() + std::ptrdiff_t(run.last) + 1);
    const RunFit fit = fit_run(pts, run.t1, run.t2);
    if (fit.split == 0) {
      out.push_back(fit.cubic);
      continue;
    }
    const std::size_t e = fit.split;
    // Points backwards along the curve, from the point after the split to the one before it. It
    // therefore serves as end tangent of the left half, and negated as start tangent of the right
    // half, so both cubics share a direction at the joint. fit_run does not split at an end point,
    // so both neighbours exist and both halves are shorter than the run.
    const DPoint centre = unit(((pts[e - 1] - pts[e]) + (pts[e] - pts[e + 1])) * 0.5);
    stack.push_back({run.first + e, run.last, centre * -1.0, run.t2});
    stack.push_back({run.first, run.first + e, run.t1, centre});
  }
  return out;
}

namespace {

// The section's cubic from its first (at most 100) points and its last point.
std::pair<DPoint, DPoint> section_controls(const std::vector<DPoint>& head, const DPoint& last) {
  // Only the first cubic of the fit is used, even when fit_cubics had to split the head. Its
  // control points are then combined with the section's true last point, which may lie beyond the
  // head. The head must have at least two points.
  const std::size_t e = head.size();
  const DPoint t1 = unit(head[1] - head[0]);
  const DPoint t2 = unit(head[e - 2] - head[e - 1]);
  const std::vector<Cubic> fit = fit_cubics(head, t1, t2);
  DPoint c1 = fit.front().c1, c2 = fit.front().c2;
  const DPoint P0 = head.front(), P1 = last;
  const DPoint T1 = c1 - P0, T2 = c2 - c1;
  const double da = turn_between(P0 - P1, T1);
  const double db = turn_between(T1, T2);
  // Opposite signs mean that the path from the end to the start and on through both control points
  // does not keep turning one way.
  if (std::signbit(da) != std::signbit(db)) {
    // An S-bend: both control points go to where the end tangents meet.
    const DPoint T3 = P1 - c2;
    const double cr = cross(T1, T3);
    if (std::abs(cr) >= 1e-7) {
      // Intersects the line from the start through c1 with the line from c2 to the end. With P0 =
      // (0, 0), c1 = (1, 1), c2 = (1, 2), P1 = (4, 0), cr is -5 and t is 1.6, so both controls
      // move to (1.6, 1.6). For parallel but separate lines there is no such point and the
      // controls stay.
      const double t = cross(T3, P0 - c2) / cr;
      c1 = c2 = P0 + T1 * t;
    } else if (std::abs(cross(T1, P0 - c2)) < 1e-7 && std::abs(cross(T3, P0 - c2)) < 1e-7) {
      c1 = c2 = (c1 + P0) * 0.5;
    }
  }
  return {c1, c2};
}

constexpr std::size_t kSectionFitPoints = 100;

}  // namespace

std::pair<DPoint, DPoint> section_cubic(const std::vector<DPoint>& section) {
  if (section.size() < 2) base::fatal("a cubic section needs two points");
  const std::vector<DPoint> head(section.begin(),
                                 section.begin() + std::ptrdiff_t(std::min(section.size(), kSectionFitPoints)));
  return section_controls(head, section.back());
}

// Cuts the closed outline at the splice points and describes each section by one cubic. The result
// holds the start point plus three points per section, and its last point equals the first because
// the last section runs back to the first cut.
Spline outline_spline(const std::vector<DPoint>& closed, double splice_threshold_rad) {
  if (closed.size() < 3) return {};
  const std::size_t m = closed.size() - 1;
  // With just two distinct points there is no area to fit, so the result is one straight cubic
  // from one to the other.
  if (m == 2) return {closed[0], closed[1], closed[1], closed[1]};
  const std::vector<bool> splice = find_splice_points(closed, splice_threshold_rad);
  std::vector<std::size_t> cuts;
  for (std::size_t i = 0; i < m; ++i) {
    if (splice[i]) cuts.push_back(i);
  }
  // At least two cuts are needed so that a section ends at another point than it starts from. A
  // single cut gets a partner half-way round: with m = 10 and a cut at 7 the other is (7 + 5) % 10
  // = 2, and the section from 7 to 2 wraps past index 0.
  if (cuts.empty()) {
    cuts = {0, m / 2};
  } else if (cuts.size() == 1) {
    cuts.push_back((cuts[0] + m / 2) % m);
  }
  Spline spline{closed[cuts[0]]};
  spline.reserve(1 + 3 * cuts.size());
  std::vector<DPoint> head;
  for (std::size_t k = 0; k < cuts.size(); ++k) {
    const std::size_t a = cuts[k], b = cuts[(k + 1) % cuts.size()];
    head.clear();
    // Collects at most kSectionFitPoints points, which bounds the cost of fitting a long section.
    // The section still ends at closed[b], even if the head stops short of it.
    for (std::size_t i = a; head.size() < kSectionFitPoints; i = (i + 1) % m) {
      head.push_back(closed[i]);
      if (i == b && head.size() > 1) break;
    }
    const auto [c1, c2] = section_controls(head, closed[b]);
    spline.push_back(c1);
    spline.push_back(c2);
    spline.push_back(closed[b]);
  }
  return spline;
}

namespace {

// The whole chain for one boundary, in the coordinates of the image given. For a hole, the image
// holds the hole's own pixels as set. An empty spline means that some stage had too little left to
// work with.
template <class Image>
Spline trace_element(const Image& image, std::int32_t width, std::int32_t height, bool hole, double corner_rad,
                     double length_px, std::uint64_t iterations, double splice_rad) {
  const std::vector<IPoint> walked = walk_image(image, width, height, hole);
  if (walked.empty()) return {};
  const std::vector<IPoint> reduced = reduce_penalties(remove_staircase(walked, hole));
  std::vector<DPoint> closed;
  closed.reserve(reduced.size());
  for (const IPoint p : reduced) closed.push_back(to_d(p));
  if (closed.size() < 3) return {};
  std::vector<bool> corners = find_corners(closed, corner_rad);
  const SmoothedOutline smooth = smooth_outline(closed, std::move(corners), length_px, iterations);
  Spline spline = outline_spline(smooth.points, splice_rad);
  if (spline.size() < 4) return {};
  return spline;
}

// Disjoint sets over gap indices. root halves the path as it climbs, which keeps later lookups
// short.
struct RunSets {
  std::vector<std::size_t> parent;
  std::size_t root(std::size_t r) {
    while (parent[r] != r) {
      parent[r] = parent[parent[r]];
      r = parent[r];
    }
    return r;
  }
};

}  // namespace

// Gives the outer boundary first and then the holes, all in the image's coordinates; the result is
// empty when the outer boundary cannot be traced. Angles are in radians. The image is expected to
// hold one connected region, because a walk follows a single boundary starting from the first set
// pixel.
std::vector<Spline> trace_outlines(const RowRuns& image, double corner_threshold_rad, double length_threshold_px,
                                   std::uint64_t max_iterations, double splice_threshold_rad) {
  const std::int32_t W = image.width, H = image.height;
  // The background: the gaps between the region's runs, row by row.
  struct Gap {
    std::int32_t y, a, b;
  };
  std::vector<Gap> gaps;
  std::vector<std::size_t> gap_row(std::size_t(H) + 1, 0);
  for (std::int32_t y = 0; y < H; ++y) {
    std::int32_t x = 0;
    for (std::size_t r = image.row_begin[std::size_t(y)]; r < image.row_begin[std::size_t(y) + 1]; ++r) {
      if (image.runs[r].first > x) gaps.push_back({y, x, image.runs[r].first});
      x = image.runs[r].second;
    }
    if (x < W) gaps.push_back({y, x, W});
    gap_row[std::size_t(y) + 1] = gaps.size();
  }
  // 4-connected patches of background: gaps of neighbouring rows that share
  // a column.
  RunSets sets;
  sets.parent.resize(gaps.size());
  for (std::size_t g = 0; g < gaps.size(); ++g) sets.parent[g] = g;
  for (std::int32_t y = 1; y < H; ++y) {
    std::size_t i = gap_row[std::size_t(y) - 1], j = gap_row[std::size_t(y)];
    const std::size_t ie = gap_row[std::size_t(y)], je = gap_row[std::size_t(y) + 1];
    while (i < ie && j < je) {
      // Half-open ranges overlap only if they share a column. [2, 5) above [5, 7) touches merely
      // at a corner and does not connect, so background does not leak diagonally through the
      // region.
      if (gaps[i].a < gaps[j].b && gaps[j].a < gaps[i].b) {
        const std::size_t a = sets.root(i), b = sets.root(j);
        // The smaller index stays root, so a patch's root is its first gap in row order. The
        // numbering of holes below follows from that.
        if (a != b) sets.parent[std::max(a, b)] = std::min(a, b);
      }
      // The gap that ends first cannot meet anything further in the other row, so one sweep over
      // both rows finds all the overlaps.
      if (gaps[i].b < gaps[j].b) {
        ++i;
      } else {
        ++j;
      }
    }
  }
  // A patch touching the image's border is outside; every other patch is a
  // hole. Patches are numbered in the order of their first pixel.
  std::vector<std::uint8_t> outside(gaps.size(), 0);
  for (std::size_t g = 0; g < gaps.size(); ++g) {
    if (gaps[g].y == 0 || gaps[g].y == H - 1 || gaps[g].a == 0 || gaps[g].b == W) outside[sets.root(g)] = 1;
  }
  std::vector<std::size_t> hole_of(gaps.size(), SIZE_MAX);
  std::vector<std::vector<std::size_t>> hole_gaps;
  for (std::size_t g = 0; g < gaps.size(); ++g) {
    const std::size_t r = sets.root(g);
    if (outside[r]) continue;
    if (hole_of[r] == SIZE_MAX) {
      hole_of[r] = hole_gaps.size();
      hole_gaps.emplace_back();
    }
    hole_gaps[hole_of[r]].push_back(g);
  }

  std::vector<Spline> out;
  if (hole_gaps.empty()) {
    Spline outer = trace_element(image, W, H, false, corner_threshold_rad, length_threshold_px, max_iterations,
                                 splice_threshold_rad);
    if (!outer.empty()) out.push_back(std::move(outer));
    return out;
  }
  // The region with its holes filled: its runs and the hole gaps, merged.
  RowRuns filled;
  filled.width = W;
  filled.height = H;
  filled.row_begin.push_back(0);
  for (std::int32_t y = 0; y < H; ++y) {
    std::vector<std::pair<std::int32_t, std::int32_t>> row(
        image.runs.begin() + std::ptrdiff_t(image.row_begin[std::size_t(y)]),
        image.runs.begin() + std::ptrdiff_t(image.row_begin[std::size_t(y) + 1]));
    for (std::size_t g = gap_row[std::size_t(y)]; g < gap_row[std::size_t(y) + 1]; ++g) {
      if (!outside[sets.root(g)]) row.emplace_back(gaps[g].a, gaps[g].b);
    }
    std::sort(row.begin(), row.end());
    for (const auto& r : row) {
      // A hole gap touches the runs on both sides of it, so they merge into one. Runs [0, 3) and
      // [5, 8) with the hole gap [3, 5) become [0, 8), while outside gaps keep runs apart.
      if (filled.runs.size() > filled.row_begin.back() && filled.runs.back().second == r.first) {
        filled.runs.back().second = r.second;
      } else {
        filled.runs.push_back(r);
      }
    }
    filled.row_begin.push_back(filled.runs.size());
  }
  // Without its outer boundary a region is left out whole: its holes alone
  // would be filled.
  Spline outer = trace_element(filled, W, H, false, corner_threshold_rad, length_threshold_px, max_iterations,
                               splice_threshold_rad);
  if (outer.empty()) return out;
  out.push_back(std::move(outer));
  for (const std::vector<std::size_t>& hole : hole_gaps) {
    Rect rect;
    for (const std::size_t g : hole) {
      rect.add(gaps[g].a, gaps[g].y);
      // b is exclusive, so the last pixel of the gap is b - 1. Adding both ends of each gap covers
      // the whole hole.
      rect.add(gaps[g].b - 1, gaps[g].y);
    }
    RowRuns own;
    own.width = rect.right - rect.left;
    own.height = rect.bottom - rect.top;
    own.row_begin.assign(std::size_t(own.height) + 1, 0);
    // The gaps were collected row by row and left to right, so the runs are already in the order
    // RowRuns::get needs, and counting per row is enough to build row_begin.
    for (const std::size_t g : hole) {
      own.runs.emplace_back(gaps[g].a - rect.left, gaps[g].b - rect.left);
      ++own.row_begin[std::size_t(gaps[g].y - rect.top) + 1];
    }
    for (std::size_t y = 0; y < std::size_t(own.height); ++y) own.row_begin[y + 1] += own.row_begin[y];
    Spline s = trace_element(own, own.width, own.height, true, corner_threshold_rad, length_threshold_px,
                             max_iterations, splice_threshold_rad);
    // A hole that cannot be traced is skipped by itself, and the rest of the region is kept.
    if (s.empty()) continue;
    // The hole was traced in its own small image, so end points and control points alike are moved
    // back by the hole's offset.
    for (DPoint& p : s) {
      p.x += rect.left;
      p.y += rect.top;
    }
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<Spline> trace_outlines(const BitImage& image, double corner_threshold_rad, double length_threshold_px,
                                   std::uint64_t max_iterations, double splice_threshold_rad) {
  return trace_outlines(RowRuns::of(image), corner_threshold_rad, length_threshold_px, max_iterations,
                        splice_threshold_rad);
}

// ---------------------------------------------------------------- SVG text

std::string format_coordinate(double value, std::optional<int> precision) {
  // Infinite values and not-a-number have no valid SVG spelling, so they are written as zero.
  if (!std::isfinite(value)) return "0";
  // The longest fixed text has a sign, 309 digits, a point and 100 decimals, 411 characters in
  // all, which the clamp on the precision guarantees.
  char buf[512];
  std::to_chars_result r{};
  if (precision) {
    const int p = std::clamp(*precision, 0, 100);
    r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, p);
    if (r.ec != std::errc{}) base::fatal("number text did not fit");
    std::string text(buf, r.ptr);
    // Trailing zeros go only when there is a decimal part; with precision 0, stripping would turn
    // 100 into 1. With three decimals 12.5 is first 12.500 and ends as 12.5, and 3.000 ends as 3.
    if (p >= 1) {
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
    }
    return text;
  }
  // Without a precision this writes the shortest fixed text that reads back as the same double.
  r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (r.ec != std::errc{}) base::fatal("number text did not fit");
  return std::string(buf, r.ptr);
}

// Writes one move to the start and one absolute cubic per three points, with offset added to each
// coordinate. The start (0, 0) with the points (1, 0), (2, 0), (3, 0) gives "M0 0 C1 0 2 0 3 0 Z "
// when closed and no offset applies. The trailing space lets further path data be appended
// directly. Fewer than four points give an empty text, while any other size not of the form 1 + 3n
// is fatal.
std::string spline_path_data(const Spline& spline, bool close, const DPoint& offset, std::optional<int> precision) {
  if (spline.size() < 4) return {};
  if ((spline.size() - 1) % 3 != 0) base::fatal("a spline holds a start point and three points per cubic");
  std::string out;
  auto coord = [&](const DPoint& p) {
    out += format_coordinate(p.x + offset.x, precision);
    out += ' ';
    out += format_coordinate(p.y + offset.y, precision);
    out += ' ';
  };
  out += 'M';
  coord(spline[0]);
  for (std::size_t i = 1; i + 2 < spline.size(); i += 3) {
    out += 'C';
    coord(spline[i]);
    coord(spline[i + 1]);
    coord(spline[i + 2]);
  }
  if (close) out += "Z ";
  return out;
}

}  // namespace convert_image::tracer
