/*
 * Replaces selected objects with new ones built from their subpaths, either several into one or
 * one into several. Both edits copy what they need, take the sources out through
 * remove_replaced_object, insert the results under ids from take_id and finish in
 * select_new_objects. That order matters, because removal destroys the source and shifts the
 * positions behind it. Selection, branch groups and fills name objects by id, while insertion and
 * removal work on positions.
 */
#include "model/objects/combine.h"

#include <algorithm>
#include <string>
#include <utility>

#include "model/objects/object_list.h"

namespace objects {

namespace {

void insert_at(ObjectList& list, std::size_t position, DesignObject object) {
  position = std::min(position, list.objects.size());
  list.objects.insert(list.objects.begin() + static_cast<std::ptrdiff_t>(position), std::move(object));
}

// Points the Fill objects that used `old_id` as guide or cut guide at the
// pieces that replaced it.
void relink_guides(std::vector<DesignObject>& objects, std::uint32_t old_id,
                   const std::vector<std::uint32_t>& pieces) {
  if (pieces.empty()) return;
  for (DesignObject& o : objects) {
    auto* fill = o.stitch_style.get_if<StitchStyle::Fill>();
    if (!fill) continue;
    bool touched = false;
    if (fill->guide_id == old_id) {
      // A fill holds a single guide, so the first piece takes over that role; the cut guides are a
      // list and can take all the pieces.
      fill->guide_id = pieces.front();
      touched = true;
    }
    auto& cuts = fill->cut_guide_ids;
    auto it = std::find(cuts.begin(), cuts.end(), old_id);
    if (it != cuts.end()) {
      it = cuts.erase(it);
      // erase returned the slot after the removed id, so the pieces land where it stood: cuts {4,
      // 7, 9} with 7 replaced by {12, 13} become {4, 12, 13, 9}.
      cuts.insert(it, pieces.begin(), pieces.end());
      touched = true;
    }
    if (touched) o.stale = true;
  }
}

}  // namespace

std::vector<std::size_t> sorted_selected_positions(const ObjectList& list) {
  std::vector<std::size_t> pos = selected_indices(list);
  std::sort(pos.begin(), pos.end());
  pos.erase(std::unique(pos.begin(), pos.end()), pos.end());
  return pos;
}

void remove_replaced_object(ObjectList& list, std::size_t position) {
  if (position >= list.objects.size()) return;
  // The id is read before the erase, which destroys the object that holds it.
  const std::uint32_t id = list.objects[position].id;
  list.objects.erase(list.objects.begin() + static_cast<std::ptrdiff_t>(position));
  for (BranchGroup& g : list.branch_groups) std::erase(g.member_ids, id);
  std::erase_if(list.branch_groups, [](const BranchGroup& g) { return g.member_ids.size() < 2; });
  for (BranchGroup& g : list.branch_groups) g.stale = true;
}

void select_new_objects(ObjectList& list, std::vector<std::uint32_t> ids) {
  list.selected = std::move(ids);
  list.node_selection.clear();
  list.meta_selection.reset();
  list.shape_handle_drag.reset();
  list.selected_gradient_stop.reset();
  list.selected_manual_points.clear();
  list.pen_state = bezier::pen::Idle{};
  list.changed = true;
}

void combine_selected(ObjectList& list) {
  if (list.selected.size() < 2) return;
  const std::vector<std::size_t> pos = sorted_selected_positions(list);
  // Checked again on positions, since an id listed twice passes the size test above but yields one
  // position.
  if (pos.size() < 2) return;
  const DesignObject* primary = list.primary();
  if (!primary) return;

  // The style, colours and subpaths are copied before the removals below, which leave `primary`
  // dangling.
  DesignObject combined = new_object(0, "Combined");
  combined.stitch_style = primary->stitch_style;
  combined.thread_color = primary->thread_color;
  combined.thread_color_source = primary->thread_color_source;
  combined.fill_center = primary->fill_center;
  for (std::size_t p : pos)
    for (const Subpath& s : list.objects[p].subpaths) combined.subpaths.push_back(s);

  // Back to front, so that a removal does not shift the positions still to come. With positions 2,
  // 5 and 6 the order is 6, 5, 2, and 2 is then still the right place to insert.
  for (auto it = pos.rbegin(); it != pos.rend(); ++it) remove_replaced_object(list, *it);
  combined.id = list.take_id();
  combined.stale = true;
  const std::uint32_t id = combined.id;
  insert_at(list, pos.front(), std::move(combined));
  select_new_objects(list, {id});
}

std::optional<std::vector<std::uint64_t>> break_apart_selected(ObjectList& list) {
  if (list.selected.empty()) return std::nullopt;
  const auto found = list.index_of(list.selected.front());
  if (!found || list.objects[*found].subpaths.size() < 2) return std::nullopt;
  const std::size_t p = *found;

  // What every piece keeps of the broken object.
  DesignObject broken = list.objects[p];
  // The id 0 is a placeholder; the loop below gives each piece an id of its own.
  DesignObject kept = new_object(0, broken.name);
  kept.stitch_style = broken.stitch_style;
  kept.thread_color = broken.thread_color;
  kept.thread_color_source = broken.thread_color_source;
  kept.visible = broken.visible;
  kept.force_trim_after = broken.force_trim_after;
  kept.random_seed = broken.random_seed;
  kept.fill_center = broken.fill_center;
  kept.tie_override = broken.tie_override;
  kept.text_box_id = broken.text_box_id;
  kept.generator_id = broken.generator_id;
  kept.hoop_id = broken.hoop_id;
  kept.stale = true;
  const std::uint32_t old_id = broken.id;
  remove_replaced_object(list, p);

  std::vector<std::uint64_t> positions;
  std::vector<std::uint32_t> ids;
  for (std::size_t k = 0; k < broken.subpaths.size(); ++k) {
    DesignObject piece = kept;
    piece.id = list.take_id();
    if (k > 0) piece.name = broken.name + " " + std::to_string(k + 1);
    piece.subpaths.push_back(std::move(broken.subpaths[k]));
    // Pieces go in one behind the other: an object at position 3 with three subpaths gives 3, 4
    // and 5. As each goes behind the earlier ones, the positions already recorded stay valid.
    const std::size_t at = std::min(p + k, list.objects.size());
    ids.push_back(piece.id);
    insert_at(list, at, std::move(piece));
    positions.push_back(at);
  }
  // Has to run before the next call, which moves `ids` away.
  relink_guides(list.objects, old_id, ids);
  select_new_objects(list, std::move(ids));
  return positions;
}

}  // namespace objects
