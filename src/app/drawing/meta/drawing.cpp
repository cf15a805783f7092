/*
 * Draws the editing marks of the primary object into the line buffer: path nodes, start and end
 * points, the centre of radial fills, and meta nodes. draw_meta_nodes fetches the resources and
 * the camera scale, and add_meta_overlay walks the subpaths and picks a colour and marker for each
 * item. Points are stored in millimetres and converted by canvas(), while marker sizes are
 * multiplied by the scale so that they look the same at any zoom. Positions of meta nodes come
 * from arc tables held in a shared cache.
 */
#include "app/drawing/meta/drawing.h"

#include <cmath>
#include <variant>

#include "algo/meta/geometry.h"
#include "algo/stitches/arc_table.h"
#include "app/document/canvas/canvas.h"
#include "app/shell/lines/lines.h"
#include "engine/ctx.h"
#include "engine/render_camera.h"
#include "model/bezier/tolerance.h"
#include "model/objects/object_list.h"
#include "model/tools/active_tool.h"

namespace meta {

namespace {

using bezier::kUnitsPerMm;
using objects::NodeInterp;
using objects::NodeProps;
namespace col = overlay_colour;

constexpr float kTwoPi = 6.2831855f;
constexpr float kDegToRad = 0.017453292f;

engine::Vec2 canvas(Vec2 mm) { return {mm.x * kUnitsPerMm, mm.y * kUnitsPerMm}; }

// A closed polygon of `count` lines on a circle of radius r.
void circle(lines::Lines2d& lines, engine::Vec2 c, float r, int count, engine::Color colour, float width) {
  for (int i = 0; i < count; ++i) {
    const float a0 = kTwoPi * static_cast<float>(i) / static_cast<float>(count);
    // The last line ends at a full turn, back at the first point, so the polygon closes. A count
    // of 0 draws nothing.
    const float a1 = kTwoPi * static_cast<float>(i + 1) / static_cast<float>(count);
    lines.add_segment({c.x + r * std::cos(a0), c.y + r * std::sin(a0)},
                      {c.x + r * std::cos(a1), c.y + r * std::sin(a1)}, kOverlayDepth, width, colour);
  }
}

void square(lines::Lines2d& lines, engine::Vec2 c, float h, engine::Color colour, float width) {
  const engine::Vec2 p[4] = {{c.x - h, c.y - h}, {c.x + h, c.y - h}, {c.x + h, c.y + h}, {c.x - h, c.y + h}};
  for (int i = 0; i < 4; ++i) lines.add_segment(p[i], p[(i + 1) % 4], kOverlayDepth, width, colour);
}

// The line from a node to its angle handle and the handle's square.
void angle_handle(lines::Lines2d& lines, Vec2 node_mm, const NodeProps& props, float s, engine::Color colour,
                  float width) {
  // The angle is dereferenced unchecked, so callers must test angle_deg first.
  const float a = *props.angle_deg * kDegToRad;
  // The arm is half the stitch width, so a width of 8 mm gives 4 mm, and 6 mm is used when no
  // width is set. It is measured in the design and grows with zoom, unlike the square at its tip,
  // which follows s.
  const float length = props.width_mm ? *props.width_mm * 0.5f * kUnitsPerMm : 6.0f * kUnitsPerMm;
  const engine::Vec2 n = canvas(node_mm);
  const engine::Vec2 h{n.x + length * std::cos(a), n.y + length * std::sin(a)};
  lines.add_segment(n, h, kOverlayDepth, width, colour);
  square(lines, h, 3.5f * s, colour, width);
}

template <class T>
const T* selection_as(const objects::ObjectList& list) {
  // Null both when nothing is selected and when the selection is of another kind, so callers can
  // test for one kind directly.
  return list.meta_selection ? std::get_if<T>(&*list.meta_selection) : nullptr;
}

bool radial_fill(const objects::StitchStyle& style) {
  const auto* f = style.get_if<objects::StitchStyle::Fill>();
  return f && (f->algorithm.is<objects::FillAlgorithm::Circular>() || f->algorithm.is<objects::FillAlgorithm::Spiral>());
}

}  // namespace

void draw_marker(lines::Lines2d& lines, float x, float y, float c, engine::Color colour, float width,
                 NodeInterp kind) {
  const engine::Vec2 centre{x, y};
  // The shape tells the interpolation: diamond for Linear, circle for Smooth, open square for
  // Ease, filled square for Hold. Squares use 0.8 of c because their corners reach further out
  // than their sides.
  switch (kind) {
    case NodeInterp::Linear: {
      const engine::Vec2 p[4] = {{x, y + c}, {x + c, y}, {x, y - c}, {x - c, y}};
      for (int i = 0; i < 4; ++i) lines.add_segment(p[i], p[(i + 1) % 4], kOverlayDepth, width, colour);
      return;
    }
    case NodeInterp::Smooth: circle(lines, centre, c, 16, colour, width); return;
    case NodeInterp::Ease: square(lines, centre, 0.8f * c, colour, width); return;
    case NodeInterp::Hold:
      square(lines, centre, 0.8f * c, colour, width);
      // A short line as wide as it is long fills the centre.
      lines.add_segment({x - 0.45f * c, y}, {x + 0.45f * c, y}, kOverlayDepth, 0.9f * c, colour);
      return;
  }
}

void add_meta_overlay(lines::Lines2d& lines, const objects::ObjectList& list, stitches::ArcTableCache& cache,
                      tools::ActiveTool tool, float s) {
  if (list.objects.empty()) return;
  const objects::DesignObject* o = list.primary();
  if (!o) return;
  const bool meta_tool = tool == tools::ActiveTool::Meta;
  // s is the number of canvas units to a screen pixel. At s = 2 the marker radius is 10 units,
  // which is still 5 pixels.
  const float c = 5.0f * s;
  const float w = 1.5f * s;
  for (std::size_t j = 0; j < o->subpaths.size(); ++j) {
    const objects::Subpath& sp = o->subpaths[j];
    if (sp.segments.empty()) continue;
    if (meta_tool) {
      // Path nodes are shown only with the Meta tool, unlike the meta nodes further down, which
      // appear with other tools too.
      const std::vector<Vec2> nodes = node_points(sp.segments);
      for (std::size_t k = 0; k < nodes.size(); ++k) {
        // The property array may be shorter than the node list. A node beyond its end is drawn as
        // a plain Linear one.
        const NodeProps* props = k < sp.anchor_props.size() ? &sp.anchor_props[k] : nullptr;
        const auto* a = selection_as<Anchor>(list);
        const auto* h = selection_as<AnchorAngle>(list);
        engine::Color colour = col::kPlain;
        // Selecting a node or its angle handle highlights both, since they share one colour.
        // Selection is tested first and so wins over the colour for overridden nodes.
        if ((a && a->subpath == j && a->node == k) || (h && h->subpath == j && h->node == k))
          colour = col::kSelected;
        else if (props && (props->width_mm || props->angle_deg))
          colour = col::kOverridden;
        const engine::Vec2 p = canvas(nodes[k]);
        draw_marker(lines, p.x, p.y, c, colour, w, props ? props->interp : NodeInterp::Linear);
        if (props && props->angle_deg) angle_handle(lines, nodes[k], *props, s, colour, w);
      }
    }
    // Start, end and fill centre belong to the whole object, so they are drawn once, along with
    // the first subpath.
    if (j == 0) {
      if (supports_start_end(o->stitch_style)) {
        const auto point = [&](const std::optional<Vec2>& at, engine::Color colour, bool selected) {
          // An unset point has no marker, even if the style supports one.
          if (!at) return;
          const engine::Vec2 p = canvas(*at);
          draw_marker(lines, p.x, p.y, c, selected ? col::kSelected : colour, w, NodeInterp::Linear);
        };
        point(o->start_point, col::kStart, selection_as<StartPoint>(list) != nullptr);
        point(o->end_point, col::kEnd, selection_as<EndPoint>(list) != nullptr);
      }
      if (radial_fill(o->stitch_style)) {
        // Without a centre of its own the fill shows the centroid of the first subpath, and the
        // default colour tells it apart from one that was set.
        const engine::Vec2 p = canvas(o->fill_center.value_or(path_centroid(sp.segments)));
        const engine::Color colour = selection_as<FillCenter>(list) ? col::kSelected
                                     : o->fill_center             ? col::kCentreSet
                                                                  : col::kCentreDefault;
        const float r = 7.0f * s;
        circle(lines, p, r, 24, colour, w);
        lines.add_segment({p.x - r, p.y}, {p.x + r, p.y}, kOverlayDepth, w, colour);
        lines.add_segment({p.x, p.y - r}, {p.x, p.y + r}, kOverlayDepth, w, colour);
      }
    }
    // Tested before the cache is consulted, so subpaths without meta nodes cost no arc table.
    if (sp.meta_nodes.empty()) continue;
    const stitches::ArcData arc = stitches::arc_table_cache_get(cache, o->id, j, sp.segments);
    // Both the table and the segment starts are needed to turn a meta node into a point on the
    // path.
    if (!arc.table || !arc.starts) continue;
    for (std::size_t k = 0; k < sp.meta_nodes.size(); ++k) {
      const objects::MetaNode& m = sp.meta_nodes[k];
      const auto at = meta_node_point(*arc.table, sp.segments, *arc.starts, m);
      // A node that cannot be placed on the path is left out, and the others are still drawn.
      if (!at) continue;
      const auto* n = selection_as<MetaNode>(list);
      const auto* h = selection_as<MetaAngle>(list);
      const bool selected = (n && n->subpath == j && n->index == k) || (h && h->subpath == j && h->index == k);
      const engine::Color colour = selected ? col::kSelected : col::kPlain;
      const engine::Vec2 p = canvas(*at);
      draw_marker(lines, p.x, p.y, c, colour, w, m.props.interp);
      // Markers are drawn whatever the tool, but the angle handles only with the Meta tool.
      if (meta_tool && m.props.angle_deg) angle_handle(lines, *at, m.props, s, colour, w);
    }
  }
}

void draw_meta_nodes(engine::Ctx& ctx) {
  float s = 1.0f;
  {
    auto cams = ctx.query<const engine::OrthographicProjection>().with<canvas::MainCamera>();
    if (auto cam = cams.single()) s = std::get<1>(*cam).scale;
  }
  // The negated test catches NaN as well as zero and negative scales. Any of these would give
  // markers without a usable size, so the scale falls back to 1.
  if (!(s > 0.0f) || !std::isfinite(s)) s = 1.0f;
  const auto* list = ctx.try_res<objects::ObjectList>();
  const auto* tool = ctx.try_res<tools::ActiveTool>();
  // Checked before mutable access to the buffer and the cache is requested, so a frame without a
  // primary object touches neither.
  if (!list || !list->primary()) return;
  auto lines = ctx.try_res_mut<lines::Lines2d>();
  auto cache = ctx.try_res_mut<stitches::ArcTableCache>();
  if (!lines || !cache) return;
  // A missing tool resource counts as Select, which shows the meta nodes but no path nodes or
  // handles.
  add_meta_overlay(*lines, *list, *cache, tool ? *tool : tools::ActiveTool::Select, s);
}

}  // namespace meta
