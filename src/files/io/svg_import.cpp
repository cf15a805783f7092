#include "files/io/svg_import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>

#include "algo/boolean/overlay.h"
#include "algo/boolean/polygon.h"
#include "algo/satin_convert/convert.h"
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

objects::StitchStyle imported_fill_style() {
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
  fill.fill_rule = objects::FillRule::NonZero;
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

// The subpaths of one drawn path in millimetres (y up), with the path's
// transform applied; untransformed when the transform gives no usable
// outline.
std::vector<Subpath> outline_subpaths(const svg::DrawnPath& path) {
  bool use_transform = std::isfinite(path.transform.determinant()) && path.transform.determinant() != 0.0;
  if (use_transform)
    for (const svg::Command& c : path.commands)
      for (const svg::Point& p : c.p) use_transform = use_transform && finite(path.transform.apply(p));
  auto mm = [&](svg::Point p) {
    if (use_transform) p = path.transform.apply(p);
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
  return out;
}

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

}  // namespace

void svg_tree_to_objects(const svg::Drawing& drawing, objects::ObjectList& list, std::uint32_t& next_id) {
  for (const svg::DrawnPath& path : drawing.paths) {
    std::vector<Subpath> subpaths = outline_subpaths(path);
    if (subpaths.empty()) continue;
    if (path.fill && path.stroke) {
      const std::uint32_t fill_id = next_id++;
      list.objects.push_back(make_object(fill_id, "SVG Path " + std::to_string(fill_id) + " Fill",
                                         imported_fill_style(), *path.fill, subpaths));
    }
    const std::uint32_t id = next_id++;
    if (path.stroke) {
      const double width_mm =
          path.stroke_width * std::sqrt(std::abs(path.transform.determinant())) / kSvgPixelsPerMm;
      list.objects.push_back(make_object(id, "SVG Path " + std::to_string(id) + " Stroke",
                                         imported_zigzag_style(static_cast<float>(width_mm)), *path.stroke,
                                         std::move(subpaths)));
    } else if (path.fill) {
      list.objects.push_back(
          make_object(id, "SVG Path " + std::to_string(id), imported_fill_style(), *path.fill, std::move(subpaths)));
    } else {
      list.objects.push_back(make_object(id, "SVG Path " + std::to_string(id), imported_running_style(),
                                         kUnpaintedColor, std::move(subpaths)));
    }
  }
}

std::vector<std::size_t> remove_overlapped_areas(std::span<DesignObject> objects, const std::atomic<bool>* cancel) {
  std::vector<std::size_t> hidden;
  boolean::ContourSet above;
  for (std::size_t k = 0; k < objects.size(); ++k) {
    if (cancel && cancel->load(std::memory_order_relaxed)) break;
    DesignObject& o = objects[k];
    if (!o.stitch_style.is<objects::StitchStyle::Fill>()) continue;
    boolean::ContourSet own = boolean::paths_to_polygons(o, boolean::kBooleanTolerance);
    if (own.empty()) continue;
    if (above.empty()) {
      above = std::move(own);
      continue;
    }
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
    above = flatten_shapes(boolean::overlay(above, own, boolean::OverlayRule::Union, objects::FillRule::NonZero));
  }
  return hidden;
}

std::size_t auto_satin_new_objects(float widest, bool enabled, objects::ObjectList& list, std::size_t first,
                                   const std::atomic<bool>* cancel) {
  if (!enabled || first >= list.objects.size()) return 0;
  std::vector<std::uint32_t> ids;
  for (std::size_t i = first; i < list.objects.size(); ++i) ids.push_back(list.objects[i].id);
  const std::vector<std::uint32_t> selection = list.selected;
  std::size_t converted = 0;
  for (const std::uint32_t id : ids) {
    if (cancel && cancel->load(std::memory_order_relaxed)) break;
    const auto at = list.index_of(id);
    if (!at) continue;
    satin_convert::Analysis analysis = satin_convert::analyze(list.objects[*at], widest);
    if (!analysis.converted()) continue;
    if (satin_convert::apply_to_object(list, *at, std::move(*analysis.columns)) > 0) ++converted;
  }
  list.selected = selection;
  if (converted > 0) list.changed = true;
  return converted;
}

base::Result<void> import_svg(std::string_view bytes, objects::ObjectList& list, const SvgPlacement& placement,
                              const SvgImportOptions& options) {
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
  auto cancelled = [&]() -> bool {
    if (!options.cancel || !options.cancel->load(std::memory_order_relaxed)) return false;
    list.objects.erase(list.objects.begin() + static_cast<std::ptrdiff_t>(first), list.objects.end());
    list.next_id = next_id_before;
    list.changed = changed_before;
    list.selected = selection_before;
    return true;
  };
  if (cancelled()) return base::error("Import cancelled");
  std::uint32_t next_id = list.next_id;
  std::uint32_t largest = 0;
  bool any = false;
  for (const DesignObject& o : list.objects) {
    largest = std::max(largest, o.id);
    any = true;
  }
  if (any && largest < std::numeric_limits<std::uint32_t>::max()) next_id = std::max(next_id, largest + 1);
  if (!any) next_id = std::max(next_id, 1u);
  svg_tree_to_objects(*drawing, list, next_id);
  if (cancelled()) return base::error("Import cancelled");
  if (list.objects.size() == first) return {};
  list.next_id = next_id;

  const auto begin = list.objects.begin() + static_cast<std::ptrdiff_t>(first);
  std::reverse(begin, list.objects.end());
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

  if (options.remove_overlaps) {
    const std::vector<std::size_t> hidden = remove_overlapped_areas(added, options.cancel);
    if (cancelled()) return base::error("Import cancelled");
    for (auto it = hidden.rbegin(); it != hidden.rend(); ++it)
      list.objects.erase(list.objects.begin() + static_cast<std::ptrdiff_t>(first + *it));
    list.changed = true;
  }
  auto_satin_new_objects(options.max_satin_width_mm, options.narrow_to_satin, list, first, options.cancel);
  if (cancelled()) return base::error("Import cancelled");

  if (list.objects.size() > first) list.reset_selection_to(list.objects[first].id);
  return {};
}

}  // namespace io
