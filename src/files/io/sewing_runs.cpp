/*
 * Walks the object list from its last entry to its first and emits runs that point into the
 * design's own stitches. Branch groups are resolved beforehand, because on meeting a member the
 * walk must already know whether to emit the group's combined stitches there or skip the member. A
 * group therefore sews as one run, at its anchor's place.
 */
#include "files/io/sewing_runs.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "algo/stitches/object_runs.h"

namespace io {

namespace {

SewingRun run_from(const objects::DesignObject& o, std::span<const stitches::Stitch> stitches,
                   objects::Rgb color, const std::optional<objects::ColorSource>& source) {
  SewingRun r;
  r.thread_color_source = source;
  r.hoop_id = o.hoop_id;
  r.tie_override = o.tie_override;
  // Span and name refer to the design's memory, so o must be an element of the list, not a
  // temporary copy.
  r.stitches = stitches;
  r.name = o.name;
  r.object_id = o.id;
  r.force_trim_after = o.force_trim_after;
  r.thread_color = color;
  return r;
}

}  // namespace

std::vector<SewingRun> collect_sewing_runs(const objects::ObjectList& design) {
  const auto& objects = design.objects;
  // Branch groups: every member id, and each group's anchor, the member
  // standing furthest back (reached first by the walk below).
  std::unordered_set<std::uint32_t> members;
  std::unordered_map<std::uint32_t, const objects::BranchGroup*> anchors;
  for (const objects::BranchGroup& g : design.branch_groups) {
    if (g.member_ids.empty()) continue;
    std::size_t best_index = 0;
    std::uint32_t anchor = g.member_ids.front();
    bool first = true;
    for (std::uint32_t id : g.member_ids) {
      members.insert(id);
      const std::size_t index = design.index_of(id).value_or(0);
      // The highest index wins: members at 2, 7 and 4 make the one at 7 the anchor.
      if (first || index >= best_index) {
        best_index = index;
        anchor = id;
        first = false;
      }
    }
    anchors.emplace(anchor, &g);
  }

  std::vector<SewingRun> runs;
  // Tests before decrementing, so the unsigned index ends after 0 and an empty list is never
  // entered.
  for (std::size_t k = objects.size(); k-- > 0;) {
    const objects::DesignObject& o = objects[k];
    if (!o.visible) continue;
    if (o.is_stop()) {
      // A stop before the first run has nothing to mark and is dropped; several in a row set the
      // same flag.
      if (!runs.empty()) runs.back().stop_after = true;
      continue;
    }
    if (members.contains(o.id)) {
      const auto a = anchors.find(o.id);
      if (a == anchors.end() || a->second->combined_stitches.empty()) continue;
      const objects::BranchGroup& g = *a->second;
      // The group takes its color and settings from its first visible member.
      const objects::DesignObject* lead = nullptr;
      // First in member_ids order, not in list order.
      for (std::uint32_t id : g.member_ids) {
        const auto it = std::find_if(objects.begin(), objects.end(),
                                     [id](const objects::DesignObject& x) { return x.id == id; });
        if (it != objects.end() && it->visible) {
          lead = &*it;
          break;
        }
      }
      if (!lead) lead = &o;
      runs.push_back(run_from(*lead, g.combined_stitches, lead->thread_color, lead->thread_color_source));
      continue;
    }
    const std::size_t n = o.stitches.size();
    for (const stitches::ColorBlock& b : stitches::object_stitch_runs(o)) {
      if (b.first_stitch >= n) continue;
      const std::size_t begin = static_cast<std::size_t>(b.first_stitch);
      // Clips to the stitches present, as subspan must stay in range: with n = 100, a block of 20
      // starting at 90 yields 10.
      const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(b.first_stitch + b.stitch_count, n));
      if (end <= begin) continue;
      runs.push_back(run_from(o, std::span(o.stitches).subspan(begin, end - begin), b.color, b.source));
    }
  }
  return runs;
}

}  // namespace io
