#pragma once
// Joining and breaking paths at selected nodes: closing an open path,
// linking the loose ends of two paths into one, and opening, trimming or
// splitting a path at the segment between two neighbouring nodes.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "model/objects/object_list.h"
#include "model/objects/path.h"

namespace node_link {

using objects::NodeRef;

// Close one open path whose two ends are selected.
struct Close {
  std::uint64_t subpath = 0;
  bool operator==(const Close&) const = default;
};
// Link an end of `first` to an end of `second`.
struct Link {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  bool first_at_start = false;  // the chosen end of `first` is its node 0
  bool second_at_end = false;   // the chosen end of `second` is its last node
  bool operator==(const Link&) const = default;
};
using JoinCandidate = std::variant<Close, Link>;

// The segment between two selected neighbouring nodes.
struct BreakCandidate {
  std::uint64_t subpath = 0;
  std::uint64_t segment = 0;
  bool operator==(const BreakCandidate&) const = default;
};

// What Join would do with exactly two selected path ends, if anything.
std::optional<JoinCandidate> join_candidate(const std::vector<objects::Subpath>& subpaths,
                                            const std::vector<NodeRef>& selection);
// What Break would cut with exactly two selected neighbouring nodes.
std::optional<BreakCandidate> break_candidate(const std::vector<objects::Subpath>& subpaths,
                                              const std::vector<NodeRef>& selection);

// Performs a join on the object's subpaths; returns the new node selection
// (empty when nothing was done). Ends within 0.05 mm merge into one node;
// farther ends get a straight connecting segment.
std::vector<NodeRef> join_nodes(objects::DesignObject& object, const JoinCandidate& candidate);

// Cuts segment `segment` of subpath `subpath`: a loop opens there, an end
// segment goes with its end node, a middle segment splits the path in two
// (the tail is appended to the object's subpaths), a lone segment empties
// the path. Returns the new node selection.
std::vector<NodeRef> break_segment(objects::DesignObject& object, std::uint64_t subpath, std::uint64_t segment);

// Cuts an open path at segment k (dropped with its meta nodes): `path`
// keeps nodes 0..k, the returned tail holds nodes k+1..n.
objects::Subpath split_subpath(objects::Subpath& path, std::uint64_t k);

}  // namespace node_link
