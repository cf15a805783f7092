/*
 * Deletes from an ObjectList in place, either whole selected objects or pieces of the primary one.
 * Whole-object deletion first drops ids that no longer resolve, then erases the objects, picks a
 * new selection and finally repairs the branch groups and references that held the deleted ids.
 * Piece deletion takes manual points, a meta node, an anchor or the selected nodes, whichever
 * applies first.
 */
#include "model/bezier/delete.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_set>

#include "model/objects/node_ops.h"
#include "model/objects/list_lookup.h"
#include "model/objects/object_list.h"

namespace bezier {

using objects::ObjectList;

void delete_selected_objects(ObjectList& list) {
  if (list.editing_text_box) {
    list.remove_text_box(*list.editing_text_box);
    list.changed = true;
  }
  // Ids whose objects went with the text box (or never existed) are dropped,
  // so the rest of the selection is still deleted.
  {
    const objects::ListLookup lookup(list);
    std::erase_if(list.selected, [&](std::uint32_t id) { return !lookup.index_of(id); });
  }
  if (list.selected.empty()) return;

  std::vector<std::uint32_t> deleted = list.selected;
  const std::unordered_set<std::uint32_t> is_deleted(deleted.begin(), deleted.end());
  std::size_t first = list.objects.size();
  for (std::size_t i = 0; i < list.objects.size(); ++i)
    if (is_deleted.contains(list.objects[i].id)) first = std::min(first, i);
  std::erase_if(list.objects, [&](const objects::DesignObject& o) { return is_deleted.contains(o.id); });

  list.selected.clear();
  // The object that slides into the lowest deleted place is selected next. With five objects and
  // indexes 1 and 3 deleted, first is 1 and old object 2 is selected; with only index 4 deleted,
  // the clamp picks 3.
  if (!list.objects.empty()) list.selected.push_back(list.objects[std::min(first, list.objects.size() - 1)].id);
  list.node_selection.clear();
  list.meta_selection.reset();
  list.selected_manual_points.clear();
  list.shape_handle_drag.reset();
  list.selected_gradient_stop.reset();
  list.pen_state = pen::Idle{};
  list.changed = true;

  for (auto& g : list.branch_groups)
    std::erase_if(g.member_ids, [&](std::uint32_t id) { return is_deleted.contains(id); });
  std::erase_if(list.branch_groups, [](const objects::BranchGroup& g) { return g.member_ids.size() < 2; });
  for (auto& g : list.branch_groups) g.stale = true;
  objects::purge_deleted_refs(list.objects, deleted);
}

namespace {

// Each subpath loses its listed nodes in one pass.
void delete_nodes(objects::DesignObject& o, std::vector<objects::NodeRef> nodes) {
  // Sorting brings the nodes of one subpath together, so the loop below handles each subpath with
  // a single call.
  std::sort(nodes.begin(), nodes.end());
  std::vector<std::size_t> ks;
  for (std::size_t i = 0; i < nodes.size();) {
    const std::uint64_t s = nodes[i].first;
    ks.clear();
    for (; i < nodes.size() && nodes[i].first == s; ++i) ks.push_back(std::size_t(nodes[i].second));
    if (s < o.subpaths.size()) objects::delete_nodes(o.subpaths[s], ks);
  }
  // Emptied subpaths go only after the loop: erasing one earlier would shift the indexes that
  // later groups still use.
  std::erase_if(o.subpaths, [](const objects::Subpath& s) { return s.segments.empty(); });
  o.stale = true;
}

}  // namespace

void delete_in_primary(ObjectList& list) {
  objects::DesignObject* o = list.primary();
  if (!o) return;
  if (o->stitch_style.is<objects::StitchStyle::Manual>()) {
    // The selected points are marked and the rest closed up in one pass.
    std::vector<bool> gone(o->manual_points.size(), false);
    bool any = false;
    // Indexes past the end are skipped and a repeated one marks the same point again; if none is
    // valid, the object is not marked stale.
    for (std::uint64_t i : list.selected_manual_points)
      if (i < gone.size()) gone[i] = any = true;
    list.selected_manual_points.clear();
    if (!any) return;
    auto& pts = o->manual_points;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pts.size(); ++i)
      if (!gone[i]) pts[kept++] = pts[i];
    pts.resize(kept);
    o->stale = true;
    return;
  }
  // A meta node or anchor takes precedence over node_selection. A meta node index out of range
  // deletes nothing but still clears the meta selection.
  if (list.meta_selection) {
    if (const auto* m = std::get_if<meta::MetaNode>(&*list.meta_selection)) {
      if (m->subpath < o->subpaths.size() && m->index < o->subpaths[m->subpath].meta_nodes.size()) {
        auto& metas = o->subpaths[m->subpath].meta_nodes;
        metas.erase(metas.begin() + static_cast<std::ptrdiff_t>(m->index));
        o->stale = true;
      }
      list.meta_selection.reset();
      list.changed = true;
      return;
    }
    if (const auto* a = std::get_if<meta::Anchor>(&*list.meta_selection)) {
      delete_nodes(*o, {{a->subpath, a->node}});
      list.node_selection.clear();
      list.meta_selection.reset();
      list.changed = true;
      return;
    }
  }
  if (list.node_selection.empty()) return;
  delete_nodes(*o, list.node_selection);
  list.node_selection.clear();
  list.meta_selection.reset();
  list.changed = true;
}

}  // namespace bezier
