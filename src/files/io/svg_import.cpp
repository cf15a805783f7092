#include "files/io/svg_import.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "algo/boolean/overlay.h"
#include "algo/boolean/polygon.h"
#include "algo/satin_convert/convert.h"
#include "files/io/codec.h"
#include "files/io/convert.h"
#include "files/io/design.h"
#include "model/objects/translate.h"

namespace io {

namespace {

using objects::CubicSegment;
using objects::DesignObject;
using objects::Subpath;
using objects::Vec2;

constexpr float kCloseGapSquared = 0.0001f;  // (0.01 mm)²
constexpr double kMinArea = 0.05;            // mm²
constexpr objects::Rgb kUnpaintedColor{200, 60, 60};

// A fill sews what the drawing fills: `fill-rule: evenodd` keeps the holes
// that nested outlines of the same direction make open.
objects::StitchStyle imported_fill_style(bool even_odd) {
  objects::style::Parallel parallel;
  parallel.spacing_mm = 0.3f;
  parallel.angle_deg = 0.0f;
  parallel.stitch_mm = 3.0f;
  parallel.min_stitch_mm = 0.5f;
  parallel.max_stitch_mm = 4.0f;
  parallel.stagger_fraction = 0.5f;
  parallel.stagger_repeats = 2;
  parallel.random_fraction = 0.0f;
  parallel.pattern_scale = 1.0f;
  parallel.pattern_row_repeat = 1;
  parallel.max_link_mm = 2.0f;
  objects::style::Fill fill;
  fill.algorithm = parallel;
  fill.use_inset = false;
  fill.inset_mm = 0.0f;
  fill.underlay = {};
  fill.underlay.contour = false;
  fill.underlay.tatami = true;
  fill.underlay.tatami_spacing_mm = 1.5f;
  fill.underlay.tatami_angle_deg = 90.0f;
  fill.underlay.inset_mm = 1.5f;
  fill.fill_rule = even_odd ? objects::FillRule::EvenOdd : objects::FillRule::NonZero;
  return fill;
}

objects::StitchStyle imported_zigzag_style(float width_mm) {
  objects::style::Zigzag z;
  z.spacing_mm = 0.35f;
  z.width_mm = width_mm;
  z.pull_comp_mm = 0.0f;
  z.align = 0.0f;
  return z;
}

objects::StitchStyle imported_running_style() {
  objects::style::Running r;
  r.spacing_mm = 2.0f;
  r.random_fraction = 0.0f;
  r.redwork = {false, 0.5f, true};
  return r;
}

bool finite(svg::Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Far enough that a float keeps the outline's shape, near enough to centre.
constexpr double kFarOutMm = 1e9;

// The subpaths of one drawn path in millimetres (y up), with the path's
// transform applied; untransformed when the transform gives no usable
// outline.
// Empty, with `unusable` set, when a coordinate is not finite or lies too
// far out for a float.
std::vector<Subpath> outline_subpaths(const svg::DrawnPath& path, bool* unusable = nullptr) {
  auto refuse = [unusable]() {
    if (unusable) *unusable = true;
    return std::vector<Subpath>{};
  };
  for (const svg::Command& c : path.commands) {
    const int used = c.verb == svg::Verb::Close ? 0 : c.verb == svg::Verb::Cubic ? 3 : c.verb == svg::Verb::Quad ? 2 : 1;
    for (int k = 0; k < used; ++k)
      if (!finite(c.p[k]) || std::abs(c.p[k].x) > kFarOutMm || std::abs(c.p[k].y) > kFarOutMm) return refuse();
  }
  bool use_transform = std::isfinite(path.transform.determinant()) && path.transform.determinant() != 0.0;
  if (use_transform)
    for (const svg::Command& c : path.commands)
      for (const svg::Point& p : c.p) use_transform = use_transform && finite(path.transform.apply(p));
  bool far = false;
  auto mm = [&](svg::Point p) {
    if (use_transform) p = path.transform.apply(p);
    if (!finite(p) || std::abs(p.x) > kFarOutMm || std::abs(p.y) > kFarOutMm) far = true;
    return Vec2{static_cast<float>(p.x / kSvgPixelsPerMm), static_cast<float>(-p.y / kSvgPixelsPerMm)};
  };

  std::vector<Subpath> out;
  Subpath current;
  std::vector<bool> straight;
  Vec2 first, at;
  auto line = [&](Vec2 a, Vec2 b) {
    current.segments.push_back({a, a + (b - a) / 3.0f, b - (b - a) / 3.0f, b});
    straight.push_back(true);
  };
  // Node k takes "Sharp" when segment k and the one after it are straight.
  auto finish = [&](bool closed) {
    if (!current.segments.empty()) {
      current.closed = closed;
      const std::size_t n = current.segments.size();
      for (std::size_t k = 0; k < n; ++k) {
        const bool next = closed ? straight[(k + 1) % n] : (k + 1 < n ? straight[k + 1] : true);
        current.node_modes.push_back(straight[k] && next ? objects::NodeMode::Sharp : objects::NodeMode::Free);
      }
      current.anchor_props.assign(n, objects::NodeProps{});
      out.push_back(std::move(current));
    }
    current = Subpath{};
    straight.clear();
  };
  for (const svg::Command& c : path.commands) {
    switch (c.verb) {
      case svg::Verb::Move:
        finish(false);
        first = at = mm(c.p[0]);
        break;
      case svg::Verb::Line: {
        const Vec2 b = mm(c.p[0]);
        line(at, b);
        at = b;
        break;
      }
      case svg::Verb::Quad: {
        const Vec2 q = mm(c.p[0]), b = mm(c.p[1]);
        current.segments.push_back({at, at + (q - at) * (2.0f / 3.0f), b + (q - b) * (2.0f / 3.0f), b});
        straight.push_back(false);
        at = b;
        break;
      }
      case svg::Verb::Cubic: {
        const Vec2 b = mm(c.p[2]);
        current.segments.push_back({at, mm(c.p[0]), mm(c.p[1]), b});
        straight.push_back(false);
        at = b;
        break;
      }
      case svg::Verb::Close: {
        const Vec2 d = at - first;
        if (d.x * d.x + d.y * d.y > kCloseGapSquared) line(at, first);
        finish(true);
        at = first;
        break;
      }
    }
  }
  finish(false);
  if (far) return refuse();
  return out;
}

// An upper bound of the outline's length: the control polygons' lengths.
double outline_length(const std::vector<Subpath>& subpaths) {
  double sum = 0.0;
  for (const Subpath& sp : subpaths)
    for (const CubicSegment& seg : sp.segments)
      for (const auto& [a, b] : {std::pair{seg.p0, seg.p1}, std::pair{seg.p1, seg.p2}, std::pair{seg.p2, seg.p3}})
        sum += std::hypot(double(b.x) - double(a.x), double(b.y) - double(a.y));
  return sum;
}

// Roughly how many stitches the object's style will make: fills by their
// bounding box over row spacing and stitch length (underlay included),
// zigzag by two stitches per spacing along the outline, running by length.
double stitch_estimate(const DesignObject& o) {
  const double length = outline_length(o.subpaths);
  if (const auto* z = o.stitch_style.get_if<objects::StitchStyle::Zigzag>())
    return 2.0 * length / std::max(0.1, double(z->spacing_mm));
  if (o.stitch_style.is<objects::StitchStyle::Fill>()) {
    double lo_x = HUGE_VAL, lo_y = HUGE_VAL, hi_x = -HUGE_VAL, hi_y = -HUGE_VAL;
    for (const Subpath& sp : o.subpaths)
      for (const CubicSegment& seg : sp.segments)
        for (const Vec2 p : {seg.p0, seg.p1, seg.p2, seg.p3}) {
          lo_x = std::min(lo_x, double(p.x));
          lo_y = std::min(lo_y, double(p.y));
          hi_x = std::max(hi_x, double(p.x));
          hi_y = std::max(hi_y, double(p.y));
        }
    if (!(lo_x <= hi_x)) return 0.0;
    const double area = (hi_x - lo_x) * (hi_y - lo_y);
    return area / (0.3 * 3.0) + area / (1.5 * 3.0) + length / 3.0;
  }
  return length / 2.0;
}

bool coordinates_within_range(const DesignObject& o) {
  for (const Subpath& sp : o.subpaths)
    for (const CubicSegment& seg : sp.segments)
      for (const Vec2 p : {seg.p0, seg.p1, seg.p2, seg.p3})
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::abs(p.x) > kMaxCoordinateMm ||
            std::abs(p.y) > kMaxCoordinateMm)
          return false;
  return true;
}

// Whether the object's extent fits within the loader's range.
bool fits_in_range(const DesignObject& o) {
  double lo_x = HUGE_VAL, lo_y = HUGE_VAL, hi_x = -HUGE_VAL, hi_y = -HUGE_VAL;
  for (const Subpath& sp : o.subpaths)
    for (const CubicSegment& seg : sp.segments)
      for (const Vec2 p : {seg.p0, seg.p1, seg.p2, seg.p3}) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        lo_x = std::min(lo_x, double(p.x));
        lo_y = std::min(lo_y, double(p.y));
        hi_x = std::max(hi_x, double(p.x));
        hi_y = std::max(hi_y, double(p.y));
      }
  return hi_x - lo_x <= kMaxCoordinateMm && hi_y - lo_y <= kMaxCoordinateMm;
}

std::string paths_text(std::size_t n) { return n == 1 ? "1 path" : std::to_string(n) + " paths"; }

DesignObject make_object(std::uint32_t id, std::string name, objects::StitchStyle style, objects::Rgb color,
                         std::vector<Subpath> subpaths) {
  DesignObject o = objects::new_object(id, std::move(name));
  o.visible = true;
  o.stale = true;
  o.stitch_style = std::move(style);
  o.thread_color = color;
  o.subpaths = std::move(subpaths);
  o.random_seed = objects::kNewObjectSeed;
  return o;
}

double area(const boolean::ContourSet& contours) {
  double sum = 0.0;
  for (const boolean::Contour& c : contours)
    if (c.size() >= 3) sum += boolean::signed_area(c);
  return sum;
}

boolean::ContourSet flatten_shapes(boolean::ShapeList shapes) {
  boolean::ContourSet out;
  for (boolean::Shape& s : shapes)
    for (boolean::Contour& c : s) out.push_back(std::move(c));
  return out;
}

// Points of a subpath closer than this share of the stroke's width to its
// start draw no line of their own: the stroke is its caps alone, a dot.
constexpr double kDotSpread = 1e-3;

// The outline a cap draws at a dot of the given centre (user units): a disc
// of the stroke's width for round caps, a square of that side for square
// caps with two sides along `along` (a unit vector), none for butt caps.
void cap_outline(std::vector<svg::Command>& out, svg::LineCap cap, svg::Point c, double width, svg::Point along) {
  const double r = width / 2.0;
  if (cap == svg::LineCap::Round) {
    svg::ellipse_commands(out, c.x, c.y, r, r);
  } else if (cap == svg::LineCap::Square) {
    const svg::Point u{along.x * r, along.y * r}, v{-along.y * r, along.x * r};
    out.push_back({svg::Verb::Move, {{c.x + u.x + v.x, c.y + u.y + v.y}, {}, {}}});
    out.push_back({svg::Verb::Line, {{c.x - u.x + v.x, c.y - u.y + v.y}, {}, {}}});
    out.push_back({svg::Verb::Line, {{c.x - u.x - v.x, c.y - u.y - v.y}, {}, {}}});
    out.push_back({svg::Verb::Line, {{c.x + u.x - v.x, c.y + u.y - v.y}, {}, {}}});
    out.push_back({svg::Verb::Close, {}});
  }
}

// What a path's stroke draws, as an SVG renderer strokes it: a band along
// the subpaths with a length, and the caps alone at the spot of a subpath of
// no length (a move and a line, curve or close that stays on its spot, such
// as "M 10 10 L 10 10", "M 10 10 h 0" or "M 10 10 z"); a lone move draws
// nothing.
struct StrokeParts {
  // The subpaths with a length; unset when that is the whole path.
  std::optional<std::vector<svg::Command>> lines;
  std::vector<svg::Command> caps;  // the caps' outlines, user units
};

StrokeParts stroke_parts(const svg::DrawnPath& path) {
  StrokeParts parts;
  const std::vector<svg::Command>& cmds = path.commands;
  const double spread = path.stroke_width * kDotSpread;
  // The subpaths (from one move to the next) without a length, in order.
  std::vector<std::pair<std::size_t, std::size_t>> spots;
  for (std::size_t k = 0; k < cmds.size();) {
    std::size_t end = k + 1;
    while (end < cmds.size() && cmds[end].verb != svg::Verb::Move) ++end;
    if (cmds[k].verb == svg::Verb::Move) {
      const svg::Point start = cmds[k].p[0];
      // How far the subpath strays from its start, and its first step away.
      double farthest = 0.0;
      std::optional<svg::Point> step;
      for (std::size_t i = k + 1; i < end; ++i) {
        const svg::Command& c = cmds[i];
        const int used =
            c.verb == svg::Verb::Close ? 0 : c.verb == svg::Verb::Cubic ? 3 : c.verb == svg::Verb::Quad ? 2 : 1;
        for (int j = 0; j < used; ++j) {
          const svg::Point d{c.p[j].x - start.x, c.p[j].y - start.y};
          const double len = std::hypot(d.x, d.y);
          farthest = std::max(farthest, len);
          if (!step && len > 0.0) step = svg::Point{d.x / len, d.y / len};
        }
      }
      if (farthest <= spread) {
        spots.emplace_back(k, end);
        if (end > k + 1)
          cap_outline(parts.caps, path.line_cap, start, path.stroke_width, step.value_or(svg::Point{1.0, 0.0}));
      }
    }
    k = end;
  }
  if (spots.empty()) return parts;
  parts.lines.emplace();
  std::size_t from = 0;
  for (const auto& [begin, end] : spots) {
    parts.lines->insert(parts.lines->end(), cmds.begin() + static_cast<std::ptrdiff_t>(from),
                        cmds.begin() + static_cast<std::ptrdiff_t>(begin));
    from = end;
  }
  parts.lines->insert(parts.lines->end(), cmds.begin() + static_cast<std::ptrdiff_t>(from), cmds.end());
  return parts;
}

}  // namespace

void svg_tree_to_objects(const svg::Drawing& drawing, objects::ObjectList& list, std::uint32_t& next_id) {
  for (const svg::DrawnPath& path : drawing.paths) {
    std::vector<Subpath> subpaths = outline_subpaths(path);
    if (path.stroke) {
      // The stroke's band along the subpaths with a length, then the caps of
      // those without as one filled shape, both in the stroke's colour and
      // place; a stroke of dots with butt caps draws nothing.
      StrokeParts parts = stroke_parts(path);
      svg::DrawnPath part = path;
      std::vector<Subpath> lines;
      if (parts.lines) {
        part.commands = std::move(*parts.lines);
        lines = outline_subpaths(part);
      } else if (path.fill) {
        lines = subpaths;
      } else {
        lines = std::move(subpaths);
      }
      part.commands = std::move(parts.caps);
      std::vector<Subpath> caps = outline_subpaths(part);
      if (path.fill && !subpaths.empty()) {
        const std::uint32_t fill_id = next_id++;
        list.objects.push_back(make_object(fill_id, "SVG Path " + std::to_string(fill_id) + " Fill",
                                           imported_fill_style(path.even_odd), *path.fill, std::move(subpaths)));
      }
      if (!lines.empty()) {
        const std::uint32_t id = next_id++;
        const double width_mm =
            path.stroke_width * std::sqrt(std::abs(path.transform.determinant())) / kSvgPixelsPerMm;
        // A stroke width beyond the zigzag's range is kept at its end.
        const float width = std::isfinite(width_mm) ? static_cast<float>(std::clamp(width_mm, 0.1, 100.0)) : 1.0f;
        list.objects.push_back(make_object(id, "SVG Path " + std::to_string(id) + " Stroke",
                                           imported_zigzag_style(width), *path.stroke, std::move(lines)));
      }
      if (!caps.empty()) {
        const std::uint32_t id = next_id++;
        list.objects.push_back(make_object(id, "SVG Path " + std::to_string(id) + " Stroke",
                                           imported_fill_style(false), *path.stroke, std::move(caps)));
      }
      continue;
    }
    if (subpaths.empty()) continue;
    const std::uint32_t id = next_id++;
    if (path.fill) {
      list.objects.push_back(
          make_object(id, "SVG Path " + std::to_string(id), imported_fill_style(path.even_odd), *path.fill,
                      std::move(subpaths)));
    } else {
      list.objects.push_back(make_object(id, "SVG Path " + std::to_string(id), imported_running_style(),
                                         kUnpaintedColor, std::move(subpaths)));
    }
  }
}

namespace {

struct Bounds {
  float min_x = std::numeric_limits<float>::infinity(), min_y = min_x;
  float max_x = -std::numeric_limits<float>::infinity(), max_y = max_x;
  bool touches(const Bounds& o) const {
    return !(o.min_x > max_x || o.max_x < min_x || o.min_y > max_y || o.max_y < min_y);
  }
};

Bounds bounds_of(const boolean::ContourSet& contours) {
  Bounds b;
  for (const boolean::Contour& c : contours)
    for (const Vec2 p : c) {
      b.min_x = std::fmin(b.min_x, p.x);
      b.min_y = std::fmin(b.min_y, p.y);
      b.max_x = std::fmax(b.max_x, p.x);
      b.max_y = std::fmax(b.max_y, p.y);
    }
  return b;
}

// A Fill placed above the shapes still to come: its area as outlines and
// holes that each wind once, so that any set of them, taken together under
// the non-zero rule, is their union.
struct Placed {
  Bounds box;
  boolean::ContourSet area;
};

}  // namespace

std::vector<std::size_t> remove_overlapped_areas(std::span<DesignObject> objects,
                                                 const std::function<bool(float)>& progress) {
  std::vector<std::size_t> hidden;
  // Each shape is cut by the placed shapes whose boxes touch its own: the
  // same area as cutting it by the union of everything above, without a
  // union that grows with every shape.
  std::vector<Placed> placed;
  boolean::ContourSet above;
  for (std::size_t k = 0; k < objects.size(); ++k) {
    if (progress && !progress(static_cast<float>(k) / static_cast<float>(objects.size()))) return hidden;
    DesignObject& o = objects[k];
    if (!o.stitch_style.is<objects::StitchStyle::Fill>()) continue;
    // The outlines as the object's fill rule fills them: outer rings and
    // holes in their own directions, so that the nonzero overlays below
    // keep an even-odd hole open.
    boolean::ContourSet own = flatten_shapes(boolean::overlay(boolean::paths_to_polygons(o, boolean::kBooleanTolerance),
                                                              {}, boolean::OverlayRule::Subject,
                                                              boolean::object_fill_rule(o)));
    if (own.empty()) continue;
    const Bounds box = bounds_of(own);
    auto place = [&] {
      placed.push_back(
          {box, flatten_shapes(boolean::overlay(own, {}, boolean::OverlayRule::Union, objects::FillRule::NonZero))});
    };
    if (placed.empty()) {
      place();
      continue;
    }
    above.clear();
    for (const Placed& p : placed)
      if (p.box.touches(box)) above.insert(above.end(), p.area.begin(), p.area.end());
    const boolean::ShapeList diff =
        boolean::overlay(own, above, boolean::OverlayRule::Difference, objects::FillRule::NonZero);
    boolean::ShapeList kept;
    double kept_area = 0.0;
    boolean::ContourCursor cursor;
    while (const boolean::Contour* c = boolean::next_significant_contour(diff, cursor)) {
      kept.push_back({*c});
      kept_area += boolean::signed_area(*c);
    }
    if (kept.empty() || std::abs(kept_area) <= kMinArea) {
      hidden.push_back(k);
      continue;
    }
    if (std::abs(area(own)) - std::abs(kept_area) > kMinArea) {
      std::vector<Subpath> trimmed = boolean::contours_to_subpaths(std::move(kept));
      if (!trimmed.empty()) {
        o.subpaths = std::move(trimmed);
        o.stale = true;
      }
    }
    place();
  }
  return hidden;
}

// Shapes analysed side by side between two progress reports.
constexpr std::size_t kSatinBatch = 64;

// The satin analysis reads only an object's fill rule and segments, so
// objects with the same fill rule and the very same segments (a drawing that
// places one shape on one spot many times, by <use> or by copies) get the
// same result: the first of them is analysed and the others take a copy.
// The analysis works on a raster laid over the shape, so a shape moved
// elsewhere may come out differently and is analysed on its own.
bool same_shape(const DesignObject& a, const DesignObject& b) {
  if (boolean::object_fill_rule(a) != boolean::object_fill_rule(b) || a.subpaths.size() != b.subpaths.size())
    return false;
  for (std::size_t k = 0; k < a.subpaths.size(); ++k) {
    const auto& x = a.subpaths[k].segments;
    const auto& y = b.subpaths[k].segments;
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const Vec2 p[] = {x[i].p0, x[i].p1, x[i].p2, x[i].p3};
      const Vec2 q[] = {y[i].p0, y[i].p1, y[i].p2, y[i].p3};
      for (int j = 0; j < 4; ++j)
        if (!(p[j].x == q[j].x && p[j].y == q[j].y)) return false;
    }
  }
  return true;
}

std::uint64_t shape_key(const DesignObject& o) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(boolean::object_fill_rule(o));
  const auto mix = [&h](std::uint64_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
  // -0 and +0 compare equal, so both hash as +0.
  const auto bits = [](float v) { return static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(v == 0.0f ? 0.0f : v)); };
  for (const Subpath& sp : o.subpaths) {
    mix(sp.segments.size());
    for (const CubicSegment& seg : sp.segments)
      for (const Vec2 p : {seg.p0, seg.p1, seg.p2, seg.p3}) {
        mix(bits(p.x));
        mix(bits(p.y));
      }
  }
  return h;
}

// For each object, the earlier one whose shape it repeats (itself when none).
std::vector<std::size_t> shapes_alike(const std::vector<const DesignObject*>& objects) {
  std::vector<std::size_t> alike(objects.size());
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> seen;
  for (std::size_t n = 0; n < objects.size(); ++n) {
    alike[n] = n;
    if (!objects[n] || !objects[n]->stitch_style.is<objects::StitchStyle::Fill>()) continue;
    std::vector<std::size_t>& bucket = seen[shape_key(*objects[n])];
    for (const std::size_t m : bucket)
      if (same_shape(*objects[m], *objects[n])) {
        alike[n] = m;
        break;
      }
    if (alike[n] == n) bucket.push_back(n);
  }
  return alike;
}

std::size_t auto_satin_new_objects(float widest, bool enabled, objects::ObjectList& list, std::size_t first,
                                   const ParallelFor& parallel, const std::function<bool(float)>& progress) {
  if (!enabled || first >= list.objects.size()) return 0;
  std::vector<std::uint32_t> ids;
  for (std::size_t i = first; i < list.objects.size(); ++i) ids.push_back(list.objects[i].id);
  const std::vector<std::uint32_t> selection = list.selected;
  std::size_t converted = 0;
  // The analyses of a batch only read their shapes, which the conversions
  // of earlier shapes never touch; the conversions then go in one by one in
  // list order, so the objects and their ids are those of a serial run.
  //
  //
  // One shape repeated on one spot is analysed once (see shapes_alike).
  std::vector<const DesignObject*> objects;
  objects.reserve(ids.size());
  for (const std::uint32_t id : ids) {
    const auto index = list.index_of(id);
    objects.push_back(index ? &list.objects[*index] : nullptr);
  }
  const std::vector<std::size_t> alike = shapes_alike(objects);
  objects.clear();  // conversions below move the objects
  std::vector<char> repeated(ids.size(), 0);
  for (std::size_t n = 0; n < ids.size(); ++n)
    if (alike[n] != n) repeated[alike[n]] = 1;
  std::unordered_map<std::size_t, satin_convert::Analysis> kept;  // of shapes met again later
  std::vector<std::optional<std::size_t>> at;
  std::vector<satin_convert::Analysis> analyses;
  for (std::size_t begin = 0; begin < ids.size(); begin += kSatinBatch) {
    if (progress && !progress(static_cast<float>(begin) / static_cast<float>(ids.size()))) break;
    const std::size_t end = std::min(ids.size(), begin + kSatinBatch);
    at.assign(end - begin, std::nullopt);
    analyses.assign(end - begin, satin_convert::Analysis{});
    for (std::size_t n = begin; n < end; ++n)
      if (alike[n] == n) at[n - begin] = list.index_of(ids[n]);
    const auto analyse = [&](std::size_t k) {
      if (at[k]) analyses[k] = satin_convert::analyze(list.objects[*at[k]], widest);
    };
    if (parallel)
      parallel(end - begin, analyse);
    else
      for (std::size_t k = 0; k < end - begin; ++k) analyse(k);
    for (std::size_t n = begin; n < end; ++n) {
      satin_convert::Analysis& analysis = analyses[n - begin];
      if (alike[n] != n) {
        const auto it = kept.find(alike[n]);
        if (it != kept.end()) analysis = it->second;
      } else if (repeated[n]) {
        kept.emplace(n, analysis);
      }
      if (!analysis.converted()) continue;
      const auto index = list.index_of(ids[n]);
      if (!index) continue;
      if (satin_convert::apply_to_object(list, *index, std::move(*analysis.columns)) > 0) ++converted;
    }
  }
  list.selected = selection;
  if (converted > 0) list.changed = true;
  return converted;
}

base::Result<SvgImportReport> import_svg(std::string_view bytes, objects::ObjectList& list,
                                         const SvgPlacement& placement, const SvgImportOptions& options,
                                         const std::function<bool(float)>& progress) {
  SvgImportReport report;
  // With a progress callback the import can be stopped: what it added is
  // taken out again and the list is as it was.
  if (progress && !progress(0.0f)) return base::error(std::string(kImportCancelled));
  bool stopped = false;
  // Reports the fraction `f` of the stage running from `from` to `to`.
  auto stage = [&](float from, float to) {
    std::function<bool(float)> hook;
    if (progress)
      hook = [&, from, to](float f) {
        if (!stopped && !progress(from + (to - from) * f)) stopped = true;
        return !stopped;
      };
    return hook;
  };
  auto drawing = svg::parse(bytes);
  if (!drawing) {
    const std::string message = "Failed to parse SVG: " + drawing.error().message;
    std::fprintf(stderr, "%s\n", message.c_str());
    return base::error(message);
  }
  const std::size_t first = list.objects.size();
  const std::uint32_t next_id_before = list.next_id;
  const bool changed_before = list.changed;
  const std::vector<std::uint32_t> selection_before = list.selected;
  auto cancelled = [&]() -> base::Result<SvgImportReport> {
    list.objects.erase(list.objects.begin() + static_cast<std::ptrdiff_t>(first), list.objects.end());
    list.next_id = next_id_before;
    list.changed = changed_before;
    list.selected = selection_before;
    return base::error(std::string(kImportCancelled));
  };
  std::uint32_t next_id = list.next_id;
  std::uint32_t largest = 0;
  bool any = false;
  for (const DesignObject& o : list.objects) {
    largest = std::max(largest, o.id);
    any = true;
  }
  if (any && largest < std::numeric_limits<std::uint32_t>::max()) next_id = std::max(next_id, largest + 1);
  if (!any) next_id = std::max(next_id, 1u);
  // Paths whose geometry is not finite or too far out give no outline and
  // no object.
  std::size_t unusable = 0;
  for (const svg::DrawnPath& path : drawing->paths) {
    bool bad = false;
    (void)outline_subpaths(path, &bad);
    if (bad) ++unusable;
  }
  if (progress && !stage(0.0f, 0.1f)(1.0f)) return cancelled();
  svg_tree_to_objects(*drawing, list, next_id);
  if (unusable > 0)
    report.notes.push_back(paths_text(unusable) + " with coordinates that are not finite or far out of range " +
                           (unusable == 1 ? "was" : "were") + " left out.");
  if (list.objects.size() == first) return report;
  if (progress && !stage(0.1f, 0.2f)(1.0f)) return cancelled();
  list.next_id = next_id;

  // Objects too large or too costly to stitch are left out before they are
  // placed; objects that lie out of range once placed after.
  std::size_t out_of_range = 0, too_large = 0, too_many_segments = 0, too_many_stitches = 0, over_total = 0;
  {
    double total = 0.0;
    std::vector<DesignObject> kept;
    for (DesignObject& o : std::span<DesignObject>(list.objects.data() + first, list.objects.size() - first)) {
      std::size_t segments = 0;
      for (const Subpath& sp : o.subpaths) segments += sp.segments.size();
      const double estimate = stitch_estimate(o);
      if (!fits_in_range(o)) ++too_large;
      else if (segments > kMaxImportSegmentsPerObject) ++too_many_segments;
      else if (!(estimate <= kMaxImportStitchesPerObject)) ++too_many_stitches;
      else if (total + estimate > kMaxImportStitches) ++over_total;
      else {
        total += estimate;
        kept.push_back(std::move(o));
      }
    }
    list.objects.resize(first);
    for (DesignObject& o : kept) list.objects.push_back(std::move(o));
  }
  std::reverse(list.objects.begin() + static_cast<std::ptrdiff_t>(first), list.objects.end());
  const std::span<DesignObject> added(list.objects.data() + first, list.objects.size() - first);

  if (const auto* t = std::get_if<SvgTransform>(&placement)) {
    const float c = std::cos(t->angle_rad), s = std::sin(t->angle_rad);
    auto map = [&](Vec2 p) {
      const Vec2 q{(p.x - t->origin.x) * t->scale.x, (p.y - t->origin.y) * t->scale.y};
      return Vec2{q.x * c - q.y * s + t->offset.x, q.x * s + q.y * c + t->offset.y};
    };
    const float width_factor = std::sqrt(std::abs(t->scale.x * t->scale.y));
    for (DesignObject& o : added) {
      for (Subpath& sp : o.subpaths)
        for (CubicSegment& seg : sp.segments) seg = {map(seg.p0), map(seg.p1), map(seg.p2), map(seg.p3)};
      if (o.fill_center) o.fill_center = map(*o.fill_center);
      if (auto* z = o.stitch_style.get_if<objects::StitchStyle::Zigzag>()) z->width_mm *= width_factor;
      o.stale = true;
    }
  } else {
    const Vec2 center = std::get<SvgCenterOn>(placement).point;
    constexpr float inf = std::numeric_limits<float>::infinity();
    Vec2 lo{inf, inf}, hi{-inf, -inf};
    for (const DesignObject& o : added)
      for (const Subpath& sp : o.subpaths)
        for (const CubicSegment& seg : sp.segments)
          for (const Vec2 p : {seg.p0, seg.p3}) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
          }
    const bool box = lo.x <= hi.x && lo.y <= hi.y;
    for (DesignObject& o : added) {
      if (box) objects::translate(o, center.x - (lo.x + hi.x) / 2.0f, center.y - (lo.y + hi.y) / 2.0f);
      o.stale = true;
    }
  }

  {
    const auto far = std::remove_if(list.objects.begin() + static_cast<std::ptrdiff_t>(first), list.objects.end(),
                                    [](const DesignObject& o) { return !coordinates_within_range(o); });
    out_of_range = static_cast<std::size_t>(std::distance(far, list.objects.end()));
    list.objects.erase(far, list.objects.end());
    auto note = [&report](std::size_t n, const std::string& why) {
      if (n > 0) report.notes.push_back(paths_text(n) + " " + why);
    };
    note(too_large, "larger than 10 m left out.");
    note(out_of_range, "lying more than 10 m from the design's centre left out.");
    note(too_many_segments, "of more than " + std::to_string(kMaxImportSegmentsPerObject) +
                                " segments left out; simplify them in a drawing program first.");
    note(too_many_stitches, "that would take more than " + std::to_string(std::size_t(kMaxImportStitchesPerObject)) +
                                " stitches each left out; scale the drawing down first.");
    note(over_total, "left out: the import would take more than " + std::to_string(std::size_t(kMaxImportStitches)) +
                         " stitches.");
  }
  const std::span<DesignObject> kept_added(list.objects.data() + first, list.objects.size() - first);

  // Every design the editor writes must open again.
  if (auto fits = check_objects_fit(list, kImportDesignShare); !fits) {
    list.objects.resize(first);
    list.next_id = next_id_before;
    list.changed = changed_before;
    list.selected = selection_before;
    const std::string message = "SVG import refused: " + fits.error().message + ".";
    std::fprintf(stderr, "%s\n", message.c_str());
    return base::error(message);
  }

  if (options.remove_overlaps) {
    const std::vector<std::size_t> hidden = remove_overlapped_areas(kept_added, stage(0.2f, 0.5f));
    if (stopped) return cancelled();
    // One pass over the list: erasing each hidden object in turn would move
    // every later one again.
    std::size_t h = 0, out = first;
    for (std::size_t i = first; i < list.objects.size(); ++i) {
      if (h < hidden.size() && hidden[h] == i - first) {
        ++h;
        continue;
      }
      if (out != i) list.objects[out] = std::move(list.objects[i]);
      ++out;
    }
    list.objects.resize(out);
    list.changed = true;
  }
  auto_satin_new_objects(options.max_satin_width_mm, options.narrow_to_satin, list, first, options.parallel,
                         stage(options.remove_overlaps ? 0.5f : 0.2f, 1.0f));
  if (stopped) return cancelled();
  if (progress && !progress(1.0f)) return cancelled();

  if (list.objects.size() > first) list.reset_selection_to(list.objects[first].id);
  for (const std::string& line : report.notes) std::fprintf(stderr, "%s\n", line.c_str());
  return report;
}

}  // namespace io
