/*
 * Shows and edits the properties of the item picked with the Meta tool. Both reading and writing
 * resolve a path node or meta node through find_target(), so the same index checks guard both.
 * Start and end points take a separate route: they are shown as text but not written here. The
 * view is a copy, whereas an edit goes straight into the primary object and raises the flags
 * `stale` and `changed`.
 */
#include "algo/meta/node_editor.h"

#include <cstdio>
#include <utility>
#include <variant>

#include "algo/meta/panel_text.h"

namespace meta {

namespace {

using Kind = NodeSectionView::Kind;

// The selected item's properties and its subpath, or none; O is a
// (const or mutable) DesignObject.
template <class O>
struct Target {
  // The pointer types follow the constness of O, so one template serves the read-only view and the
  // edit. The pointers lead into the object's own vectors and hold only until those are resized.
  decltype(&std::declval<O&>().subpaths[0]) subpath = nullptr;
  decltype(&std::declval<O&>().subpaths[0].anchor_props[0]) props = nullptr;
  // Null marks a path node; callers test this to tell the two kinds apart.
  const objects::MetaNode* meta = nullptr;  // for a meta node
  std::uint64_t node = 0;                   // for a path node
};

template <class O>
Target<O> find_target(O& o, const MetaSelection& sel) {
  const auto pick = [&](std::uint64_t sp, std::uint64_t i, bool meta_node) -> Target<O> {
    if (sp >= o.subpaths.size()) return {};
    auto& s = o.subpaths[sp];
    if (meta_node) {
      if (i >= s.meta_nodes.size()) return {};
      return {&s, &s.meta_nodes[i].props, &s.meta_nodes[i], 0};
    }
    // Checked against the stored properties rather than the node count, so a node without an entry
    // resolves to nothing.
    if (i >= s.anchor_props.size()) return {};
    return {&s, &s.anchor_props[i], nullptr, i};
  };
  if (const auto* a = std::get_if<Anchor>(&sel)) return pick(a->subpath, a->node, false);
  // An angle handle stands for its node and leads to the same properties.
  if (const auto* a = std::get_if<AnchorAngle>(&sel)) return pick(a->subpath, a->node, false);
  if (const auto* m = std::get_if<MetaNode>(&sel)) return pick(m->subpath, m->index, true);
  if (const auto* m = std::get_if<MetaAngle>(&sel)) return pick(m->subpath, m->index, true);
  return {};
}

}  // namespace

float anchor_default_width(const objects::StitchStyle& style) {
  if (const auto* z = style.get_if<objects::StitchStyle::Zigzag>()) return z->width_mm;
  if (const auto* m = style.get_if<objects::StitchStyle::Motif>()) return m->width_mm;
  // Differs from default_width() in geometry.cpp, which gives 1 for these styles.
  return 3.0f;
}

std::string point_text(objects::Vec2 p) {
  // Large enough for two floats of the greatest size, which print as up to 43 characters each.
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.2f, %.2f mm", double(p.x), double(p.y));
  return buf;
}

const std::string& point_hint() {
  static const std::string hint = "Drag it with the Meta tool. On a fill it can sit" + std::string(38, ' ') +
                                  "anywhere inside the shape; on a line or a column it" + std::string(38, ' ') +
                                  "stays on the path.";
  return hint;
}

NodeSectionView node_section_view(const objects::ObjectList& list) {
  NodeSectionView v;
  const objects::DesignObject* o = list.primary();
  if (!o || !list.meta_selection) return v;
  const MetaSelection& sel = *list.meta_selection;
  if (std::holds_alternative<StartPoint>(sel) || std::holds_alternative<EndPoint>(sel)) {
    const bool start = std::holds_alternative<StartPoint>(sel);
    const auto& p = start ? o->start_point : o->end_point;
    // The kind is still Nothing here, so an unset point shows no section.
    if (!p) return v;
    v.kind = Kind::Point;
    v.header = start ? "Start point" : "End point";
    v.coordinates = point_text(*p);
    return v;
  }
  const auto t = find_target(*o, sel);
  if (!t.props) return v;
  // Kept apart from `width_shown`, which holds a default when the item has no width of its own.
  v.width_set = t.props->width_mm.has_value();
  v.angle = t.props->angle_deg;
  v.interp = t.props->interp;
  if (t.meta) {
    v.kind = Kind::MetaNode;
    v.header = meta_node_header(*t.meta);
    v.width_shown = t.props->width_mm.value_or(3.0f);
  } else {
    v.kind = Kind::Anchor;
    v.header = anchor_header(t.node, t.subpath->node_count());
    v.width_shown = t.props->width_mm.value_or(anchor_default_width(o->stitch_style));
  }
  return v;
}

bool apply_node_section_edit(objects::ObjectList& list, const NodeSectionEdit& edit) {
  if (!edit.any()) return false;
  objects::DesignObject* o = list.primary();
  if (!o || !list.meta_selection) return false;
  const auto t = find_target(*o, *list.meta_selection);
  if (!t.props) return false;
  objects::NodeProps& p = *t.props;
  if (edit.width) p.width_mm = *edit.width;
  // Comes after the width, so clearing wins when one edit carries both.
  if (edit.clear_width) p.width_mm.reset();
  if (edit.override_angle) {
    if (*edit.override_angle)
      p.angle_deg = t.meta ? meta_node_normal_angle(*t.subpath, *t.meta) : node_normal_angle(*t.subpath, t.node);
    else
      p.angle_deg.reset();
  }
  // Must follow the override step: ticking the box and giving an angle in one edit ends with the
  // given angle, while an angle without an override in force is ignored.
  if (edit.angle && p.angle_deg) p.angle_deg = *edit.angle;
  if (edit.interp) p.interp = *edit.interp;
  o->stale = true;
  list.changed = true;
  return true;
}

}  // namespace meta
