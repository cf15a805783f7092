#include "app/pickers/object_preview/thumbnail.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "algo/stitches/arc_table.h"
#include "app/pickers/swatch_picker/swatch_canvas.h"

namespace object_preview {

namespace {

// A point of the thumbnail to an eighth of a pixel, x and y in 16 bits each.
std::uint32_t thumbnail_cell(double px, double py) {
  const auto q = [](double v) {
    const double c = std::clamp(std::round(v * 8.0), 0.0, 65535.0);
    return static_cast<std::uint32_t>(std::isnan(c) ? 0.0 : c);
  };
  return (q(px) << 16) | q(py);
}

// A segment of a picture in one colour: its two ends' cells, the smaller
// first, and the colour's index.
struct SeenEdge {
  std::uint64_t ends;
  std::size_t colour;
  bool operator==(const SeenEdge&) const = default;
};

struct SeenEdgeHash {
  std::size_t operator()(const SeenEdge& e) const {
    return static_cast<std::size_t>((e.ends ^ (e.ends >> 29)) * 0x9E3779B97F4A7C15ull + e.colour);
  }
};

// A segment's points as bits, the same for the segment and its reverse.
using SegmentKey = std::array<std::uint32_t, 8>;

struct SegmentKeyHash {
  std::size_t operator()(const SegmentKey& k) const {
    std::uint64_t h = 1469598103934665603ull;
    for (const std::uint32_t v : k) h = (h ^ v) * 1099511628211ull;
    return static_cast<std::size_t>(h);
  }
};

SegmentKey segment_key(const objects::CubicSegment& s) {
  const objects::Vec2 forward[4] = {s.p0, s.p1, s.p2, s.p3};
  SegmentKey a{}, b{};
  for (int i = 0; i < 4; ++i) {
    a[2 * i] = std::bit_cast<std::uint32_t>(forward[i].x);
    a[2 * i + 1] = std::bit_cast<std::uint32_t>(forward[i].y);
    b[2 * i] = std::bit_cast<std::uint32_t>(forward[3 - i].x);
    b[2 * i + 1] = std::bit_cast<std::uint32_t>(forward[3 - i].y);
  }
  return std::min(a, b);
}

}  // namespace

std::vector<std::vector<objects::Vec2>> object_polylines(const objects::DesignObject& object) {
  std::vector<std::vector<objects::Vec2>> out;
  if (!object.stitches.empty()) {
    std::vector<objects::Vec2> current;
    for (std::size_t k = 0; k < object.stitches.size(); ++k) {
      const auto& s = object.stitches[k];
      if (k > 0 && s.jump && !current.empty()) out.push_back(std::exchange(current, {}));
      current.push_back(objects::Vec2{s.x, s.y});
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
  }
  // Each segment is flattened once: a segment given again (the same four
  // points, either way round), as when an outline runs over its own curve
  // again and again, ends the polyline there and is not drawn again.
  // A subpath given again whole is passed over at the cost of one compare.
  std::unordered_set<SegmentKey, SegmentKeyHash> seen;
  std::unordered_multimap<std::size_t, const objects::Subpath*> by_bytes;
  std::vector<objects::CubicSegment> run;
  const auto flush = [&] {
    if (!run.empty()) out.push_back(stitches::flatten_segments(run));
    run.clear();
  };
  for (const auto& sp : object.subpaths) {
    const std::string_view bytes(reinterpret_cast<const char*>(sp.segments.data()),
                                 sp.segments.size() * sizeof(objects::CubicSegment));
    const std::size_t h = std::hash<std::string_view>{}(bytes);
    const auto [from, to] = by_bytes.equal_range(h);
    const bool repeated = std::any_of(from, to, [&](const auto& e) {
      return e.second->segments.size() == sp.segments.size() &&
             std::equal(e.second->segments.begin(), e.second->segments.end(), sp.segments.begin());
    });
    if (repeated) continue;
    by_bytes.emplace(h, &sp);
    for (const auto& seg : sp.segments) {
      if (seen.insert(segment_key(seg)).second) {
        run.push_back(seg);
      } else {
        flush();
      }
    }
    flush();
  }
  return out;
}

std::vector<PreviewRun> collect_preview_runs(const objects::DesignObject& object, objects::Rgb fallback) {
  std::vector<PreviewRun> out;
  const auto& blocks = object.color_blocks;
  if (blocks.empty() || object.stitches.empty()) {
    for (auto& line : object_polylines(object)) out.push_back(PreviewRun{std::move(line), fallback});
    return out;
  }
  std::size_t r = 0;
  std::vector<objects::Vec2> current;
  auto emit = [&] {
    if (!current.empty()) out.push_back(PreviewRun{std::exchange(current, {}), blocks[r].color});
  };
  for (std::size_t j = 0; j < object.stitches.size(); ++j) {
    while (r + 1 < blocks.size() && j >= blocks[r].first_stitch + blocks[r].stitch_count) {
      emit();
      ++r;
    }
    const auto& s = object.stitches[j];
    if (j > 0 && s.jump) emit();
    current.push_back(objects::Vec2{s.x, s.y});
  }
  emit();
  return out;
}

std::vector<ThumbnailPath> thumbnail_paths(std::span<const PreviewRun> runs, int width, int height, float margin) {
  double min_x = std::numeric_limits<double>::infinity(), min_y = min_x;
  double max_x = -min_x, max_y = -min_x;
  bool any = false;
  for (const auto& run : runs)
    for (const auto& p : run.points) {
      any = true;
      min_x = std::min(min_x, double(p.x));
      max_x = std::max(max_x, double(p.x));
      min_y = std::min(min_y, double(p.y));
      max_y = std::max(max_y, double(p.y));
    }
  if (!any) return {};
  const double m = margin;
  const double w = width, h = height;
  const double ex = std::max(max_x - min_x, 0.001), ey = std::max(max_y - min_y, 0.001);
  const double sx = (w - 2 * m) / ex, sy = (h - 2 * m) / ey;
  const double s = std::isnan(sx) ? sy : std::isnan(sy) ? sx : std::min(sx, sy);
  const double ox = m + ((w - 2 * m) - ex * s) / 2, oy = m + ((h - 2 * m) - ey * s) / 2;

  // The colours in order of first appearance, and each run's among them.
  std::vector<objects::Rgb> colours;
  std::vector<std::size_t> colour_of(runs.size());
  std::unordered_map<std::uint32_t, std::size_t> index_of;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const objects::Rgb c = runs[r].color;
    const std::uint32_t packed = (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
    const auto [at, added] = index_of.emplace(packed, colours.size());
    if (added) colours.push_back(c);
    colour_of[r] = at->second;
  }
  // Each colour's segments as drawn, a segment that runs where one of its
  // colour already runs (to an eighth of a pixel, either way round) left
  // out: an outline given many times over is stroked once.
  struct Piece {
    PixelPoint from, to;
    bool joined;  // starts where the piece before it ends
  };
  std::vector<std::vector<Piece>> pieces(colours.size());
  std::unordered_set<SeenEdge, SeenEdgeHash> seen;
  std::size_t total = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const std::size_t ci = colour_of[r];
    const auto& run = runs[r];
    bool joined = false;
    PixelPoint prev{};
    std::uint32_t q = 0;
    for (std::size_t k = 0; k < run.points.size(); ++k) {
      const PixelPoint at{(double(run.points[k].x) - min_x) * s + ox, s * (max_y - double(run.points[k].y)) + oy};
      const std::uint32_t key = thumbnail_cell(at.x, at.y);
      if (k > 0) {
        const std::uint64_t edge = key < q ? (std::uint64_t{key} << 32) | q : (std::uint64_t{q} << 32) | key;
        if (seen.insert({edge, ci}).second) {
          pieces[ci].push_back({prev, at, joined});
          ++total;
          joined = true;
        } else {
          joined = false;
        }
      }
      prev = at;
      q = key;
    }
  }
  // Past the budget every stride-th piece is drawn, spread over the object.
  const std::size_t stride = std::max<std::size_t>((total + kMaxThumbnailSegments - 1) / kMaxThumbnailSegments, 1);
  std::vector<ThumbnailPath> paths(colours.size());
  for (std::size_t ci = 0; ci < colours.size(); ++ci) {
    paths[ci].color = colours[ci];
    auto& lines = paths[ci].lines;
    for (std::size_t i = 0; i < pieces[ci].size(); i += stride) {
      const Piece& piece = pieces[ci][i];
      if (lines.empty() || !piece.joined || stride > 1) lines.push_back({piece.from});
      lines.back().push_back(piece.to);
    }
  }
  return paths;
}

void paint_stitch_thumbnail(swatch_picker::Canvas& canvas, std::span<const PreviewRun> runs, float margin,
                            float stroke) {
  for (const ThumbnailPath& path : thumbnail_paths(runs, canvas.width(), canvas.height(), margin)) {
    for (const auto& line : path.lines) {
      canvas.move_to(line.front().x, line.front().y);
      for (std::size_t k = 1; k < line.size(); ++k) canvas.line_to(line[k].x, line[k].y);
    }
    // A colour of lone points strokes nothing and must not join the next colour's.
    if (!path.lines.empty()) canvas.stroke(path.color, stroke, swatch_picker::Join::Round);
  }
}

ColorImage object_swatch_image(const objects::DesignObject& object, int width, int height, float stroke) {
  swatch_picker::Canvas canvas(width, height, swatch_picker::swatch_background(object.thread_color));
  const std::vector<PreviewRun> runs = collect_preview_runs(object, object.thread_color);
  paint_stitch_thumbnail(canvas, runs, 6.0f, stroke);
  return canvas.image();
}

}  // namespace object_preview
