/*
 * Builds sorted or flagged snapshots of the object list and the node selection, so that repeated
 * look-ups avoid scanning. The constructors do the work and the queries only read, which makes the
 * answers as old as the object. copy_without_objects stands apart and copies the list's other
 * state field by field.
 */
#include "model/objects/list_lookup.h"

#include <algorithm>

namespace objects {

ListLookup::ListLookup(const ObjectList& list) {
  index_.reserve(list.objects.size());
  for (std::size_t i = 0; i < list.objects.size(); ++i) index_.emplace_back(list.objects[i].id, i);
  // Sorted by id, then position: the first entry of an id is its first object.
  std::sort(index_.begin(), index_.end());
  selected_ids_ = list.selected;
  std::sort(selected_ids_.begin(), selected_ids_.end());
  selected_at_.resize(list.objects.size(), false);
  // id_selected searches by halves, so this pass has to come after selected_ids_ is sorted.
  for (std::size_t i = 0; i < list.objects.size(); ++i)
    if (id_selected(list.objects[i].id)) selected_at_[i] = true;
}

std::optional<std::size_t> ListLookup::index_of(std::uint32_t id) const {
  // Position 0 makes this the smallest possible pair for the id, so the search lands on its first
  // object. Ids 7, 3, 7 are stored as (3,1), (7,0), (7,2), and asking for 7 gives 0.
  const auto at = std::lower_bound(index_.begin(), index_.end(), std::pair<std::uint32_t, std::size_t>{id, 0});
  if (at == index_.end() || at->first != id) return std::nullopt;
  return at->second;
}

bool ListLookup::id_selected(std::uint32_t id) const {
  return std::binary_search(selected_ids_.begin(), selected_ids_.end(), id);
}

// The members are named one by one, so a member added to ObjectList has to be added here too, or
// the copy silently keeps its default.
ObjectList copy_without_objects(const ObjectList& list) {
  ObjectList out;
  out.selected = list.selected;
  out.node_selection = list.node_selection;
  out.meta_selection = list.meta_selection;
  out.next_id = list.next_id;
  out.low_free_id = list.low_free_id;
  out.current_style = list.current_style;
  out.branch_groups = list.branch_groups;
  out.text_boxes = list.text_boxes;
  out.editing_text_box = list.editing_text_box;
  out.generators = list.generators;
  out.settings = list.settings;
  out.changed = list.changed;
  out.pen_state = list.pen_state;
  out.rung_start = list.rung_start;
  out.manual_appending = list.manual_appending;
  out.pending_new_bezier = list.pending_new_bezier;
  out.pending_new_satin = list.pending_new_satin;
  out.pending_new_manual = list.pending_new_manual;
  out.text_box_pointer_claimed = list.text_box_pointer_claimed;
  out.shape_handle_drag = list.shape_handle_drag;
  out.selected_gradient_stop = list.selected_gradient_stop;
  out.selected_manual_points = list.selected_manual_points;
  out.shown_guide_ids = list.shown_guide_ids;
  return out;
}

NodeSet::NodeSet(std::span<const NodeRef> nodes) {
  // Flags per subpath and node when they cost at most a byte per listed
  // node (or 4 KiB): a look-up is then one read. Else a sorted list.
  std::vector<std::size_t> length;
  // Counted in bits, as vector<bool> packs its flags: 10 nodes allow 80 + 32768.
  const std::size_t budget = 8 * nodes.size() + 32768;
  std::size_t bits = 0;
  bool dense = true;
  for (const NodeRef& r : nodes) {
    // Refusing large indices first keeps `r.second + 1` from overflowing and `length` from growing
    // without bound.
    if (r.first >= budget || r.second >= budget) {
      dense = false;
      break;
    }
    if (r.first >= length.size()) length.resize(r.first + 1, 0);
    std::size_t& n = length[r.first];
    if (r.second + 1 > n) {
      // Only growth is charged: nodes 4 and 9 of one subpath cost 5 and then 5 more, and a
      // repeated node costs nothing.
      bits += r.second + 1 - n;
      n = r.second + 1;
    }
    if (bits > budget) {
      dense = false;
      break;
    }
  }
  if (dense) {
    flags_.resize(length.size());
    for (std::size_t s = 0; s < length.size(); ++s) flags_[s].assign(length[s], false);
    for (const NodeRef& r : nodes) flags_[r.first][r.second] = true;
    dense_ = true;
    return;
  }
  sorted_.assign(nodes.begin(), nodes.end());
  std::sort(sorted_.begin(), sorted_.end());
}

bool NodeSet::contains(NodeRef r) const {
  // A node beyond the flags was not in the selection, so it is answered with false rather than
  // read.
  if (dense_) return r.first < flags_.size() && r.second < flags_[r.first].size() && flags_[r.first][r.second];
  return std::binary_search(sorted_.begin(), sorted_.end(), r);
}

}  // namespace objects
