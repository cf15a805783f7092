#pragma once
// Lookups made once for a pass over the object list (positions by id, the
// selection as a set, the node selection as a set), and the copy of the list
// without its objects for keepers of object records of their own.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "model/objects/object_list.h"

namespace objects {

// Object positions by id and the selection as a set, taken from the list
// once for a pass over it, so that a loop over the objects or the selection
// looks each one up in constant time instead of scanning the list again.
// It keeps no reference to the list and answers for the list as it was when
// it was made: make a new one after objects, their order or the selection
// change.
class ListLookup {
 public:
  explicit ListLookup(const ObjectList& list);
  // As ObjectList::index_of: the first object bearing the id.
  std::optional<std::size_t> index_of(std::uint32_t id) const;
  // As ObjectList::is_selected: object i's id is among the selected ids.
  bool is_selected(std::size_t i) const { return i < selected_at_.size() && selected_at_[i]; }
  bool id_selected(std::uint32_t id) const;

 private:
  // Sorted by id (a repeated id keeps its first position): no allocation
  // per entry, as a hash table would make every frame.
  std::vector<std::pair<std::uint32_t, std::size_t>> index_;
  std::vector<std::uint32_t> selected_ids_;  // sorted
  std::vector<bool> selected_at_;
};

// A node selection as a set for loops over a path's nodes: flags per node
// when the selected nodes are dense enough, else a sorted list.
class NodeSet {
 public:
  explicit NodeSet(std::span<const NodeRef> nodes);
  bool contains(NodeRef r) const;
  bool contains(std::uint64_t s, std::uint64_t k) const { return contains(NodeRef{s, k}); }

 private:
  std::vector<std::vector<bool>> flags_;  // [subpath][node]
  std::vector<NodeRef> sorted_;
  bool dense_ = false;
};

// A copy of the list with every member but the objects (left empty): for
// keepers of the objects' records of their own, such as the undo history.
ObjectList copy_without_objects(const ObjectList& list);

}  // namespace objects
