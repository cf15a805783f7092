/*
 * Tallies stitches and jumps for the whole design and for the primary object. The ids of all group
 * members are collected first, so that the pass over the objects can leave them to the pass over
 * the groups.
 */
#include "model/validation/validation.h"

#include <unordered_set>

#include "model/objects/object_list.h"

namespace validation {

namespace {
void add(StitchCounts& to, StitchCounts c) {
  to.stitches += c.stitches;
  to.jumps += c.jumps;
}
}  // namespace

StitchCounts count_stitches(std::span<const stitches::Stitch> list) {
  StitchCounts c;
  for (const auto& s : list) (s.jump ? c.jumps : c.stitches) += 1;
  return c;
}

ValidationResults compute_results(const objects::ObjectList& list) {
  std::unordered_set<std::uint32_t> members;
  for (const auto& g : list.branch_groups) members.insert(g.member_ids.begin(), g.member_ids.end());

  StitchCounts design;
  for (const auto& o : list.objects)
    if (!members.count(o.id)) add(design, count_stitches(o.stitches));
  for (const auto& g : list.branch_groups) add(design, count_stitches(g.combined_stitches));

  // Stays zero without a primary object; for a group member it can exceed the design's count.
  StitchCounts primary;
  if (const auto* p = list.primary()) primary = count_stitches(p->stitches);

  return ValidationResults{design.stitches, design.jumps, primary.stitches, primary.jumps};
}

}  // namespace validation
