/*
 * Joins selected objects of one thread colour into a group with a sewing order, and dissolves such
 * groups again. The blocker test reports why a selection does not qualify; branch_selected does
 * not run it, so the caller has to. The order is built greedily from the ends of the objects' runs
 * or stitches, as they are at the time of the call. Forming or dissolving a group marks its member
 * objects stale and raises the list's change flag.
 */
#include "model/branching/branching.h"

#include <algorithm>
#include <limits>
#include <string>

#include "model/objects/combine.h"
#include "model/objects/object_list.h"

namespace branching {

namespace {

using objects::DesignObject;
using objects::Vec2;

// Packs the channels so that one comparison covers all three: 255, 128, 0 becomes 0xFF8000.
std::uint32_t rgb24(const objects::Rgb& c) {
  return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

bool has_gradient(const DesignObject& o) {
  const auto* fill = o.stitch_style.get_if<objects::StitchStyle::Fill>();
  // A gradient with fewer than two stops does not count as one.
  return fill && fill->gradient && fill->gradient->stops.size() >= 2;
}

Vec2 at(const stitches::Stitch& s) { return Vec2{s.x, s.y}; }

std::optional<Vec2> start_of(const DesignObject& o) {
  // The runs come first; the stitches stand in when there are no runs or the first one is empty.
  if (!o.runs.empty() && !o.runs.front().points.empty()) return o.runs.front().points.front();
  if (!o.stitches.empty()) return at(o.stitches.front());
  return std::nullopt;
}

std::optional<Vec2> end_of(const DesignObject& o) {
  if (!o.runs.empty() && !o.runs.back().points.empty()) return o.runs.back().points.back();
  if (!o.stitches.empty()) return at(o.stitches.back());
  return std::nullopt;
}

// The ids in the order a needle starting at the first object's first stitch
// visits them, each time going to the nearest object end.
std::vector<std::uint32_t> sewing_order(const objects::ObjectList& list, const std::vector<std::uint32_t>& ids) {
  std::vector<const DesignObject*> objs;
  objs.reserve(ids.size());
  for (std::uint32_t id : ids) {
    const auto i = list.index_of(id);
    // An id without an object keeps a null entry, so objs stays parallel to ids.
    objs.push_back(i ? &list.objects[*i] : nullptr);
  }
  // The needle starts at the first object's first stitch, else at the start of its first path
  // segment, else at the origin.
  Vec2 p{0, 0};
  if (!objs.empty() && objs[0]) {
    const DesignObject& first = *objs[0];
    if (!first.stitches.empty())
      p = at(first.stitches.front());
    else if (!first.subpaths.empty() && !first.subpaths.front().segments.empty())
      p = first.subpaths.front().segments.front().p0;
  }
  constexpr float kFar = std::numeric_limits<float>::infinity();
  std::vector<bool> visited(ids.size(), false);
  std::vector<std::uint32_t> order;
  order.reserve(ids.size());
  for (std::size_t round = 0; round < ids.size(); ++round) {
    std::optional<std::size_t> pick;
    float best = kFar;
    for (std::size_t j = 0; j < ids.size(); ++j) {
      if (visited[j]) continue;
      if (!pick) pick = j;  // the earliest, when every one is far
      const DesignObject* o = objs[j];
      if (!o) continue;
      const auto s = start_of(*o), e = end_of(*o);
      if (!s || !e) continue;
      const float d = std::min(objects::distance(p, *s), objects::distance(p, *e));
      // The strict comparison lets the earlier id win a tie.
      if (d < best) {
        best = d;
        pick = j;
      }
    }
    visited[*pick] = true;
    order.push_back(ids[*pick]);
    const DesignObject* o = objs[*pick];
    if (o && !o->stitches.empty()) {
      const auto s = start_of(*o), e = end_of(*o);
      // The needle leaves by the end opposite to the one it entered. Coming from x = 10 to an
      // object that runs from 30 to 12, it enters at 12 and goes on from 30. On a tie it counts as
      // entering at the start.
      const bool entered_at_end = s && e && objects::distance(p, *e) < objects::distance(p, *s);
      p = entered_at_end ? at(o->stitches.front()) : at(o->stitches.back());
    }
  }
  return order;
}

}  // namespace

std::optional<std::string_view> branch_blocker(const objects::ObjectList& list) {
  const auto pos = objects::selected_indices(list);
  // An id named twice is still one object.
  if (objects::sorted_selected_positions(list).size() < 2) return "Select at least 2 objects to branch";
  // The size test above guarantees that pos has a first entry.
  const std::uint32_t color = rgb24(list.objects[pos.front()].thread_color);
  for (std::size_t p : pos)
    if (rgb24(list.objects[p].thread_color) != color) return "All objects must share the same thread color to branch";
  for (std::size_t p : pos)
    if (has_gradient(list.objects[p])) return "A gradient fill sews several threads and cannot be branched";
  return std::nullopt;
}

void branch_selected(objects::ObjectList& list, const std::vector<std::uint32_t>& ids) {
  // Each object is sewn once: a repeated id keeps its first place.
  std::vector<std::uint32_t> unique_ids;
  unique_ids.reserve(ids.size());
  for (std::uint32_t id : ids)
    if (std::find(unique_ids.begin(), unique_ids.end(), id) == unique_ids.end()) unique_ids.push_back(id);
  objects::BranchGroup group;
  group.member_ids = sewing_order(list, unique_ids);

  // An object sews in one group only: it leaves any group it was in.
  auto is_member = [&](std::uint32_t id) {
    return std::find(group.member_ids.begin(), group.member_ids.end(), id) != group.member_ids.end();
  };
  // The new group is not in the list yet, so this loop touches only the older ones.
  for (objects::BranchGroup& g : list.branch_groups)
    if (std::erase_if(g.member_ids, is_member) > 0) g.stale = true;
  // A group left with fewer than two members has nothing to join and goes away. This happens
  // before the naming, so with two groups of which one goes, the new one is Branch 2.
  std::erase_if(list.branch_groups, [](const objects::BranchGroup& g) { return g.member_ids.size() < 2; });

  group.id = list.take_id();
  group.name = "Branch " + std::to_string(list.branch_groups.size() + 1);
  group.stale = true;
  group.expanded = false;
  for (objects::DesignObject& o : list.objects)
    if (is_member(o.id)) o.stale = true;
  // Must come before the push, which moves the member ids out of group.
  if (!group.member_ids.empty()) list.selected.assign(1, group.member_ids.front());
  list.branch_groups.push_back(std::move(group));
  list.changed = true;
}

std::optional<std::size_t> find_selected_branch_group(const objects::ObjectList& list) {
  if (list.selected.empty() || list.objects.empty()) return std::nullopt;
  // Only the first selected id counts; if it names no object there is no answer, even when later
  // ids would have one.
  const std::uint32_t id = list.selected.front();
  if (!list.index_of(id)) return std::nullopt;
  for (std::size_t g = 0; g < list.branch_groups.size(); ++g) {
    const auto& m = list.branch_groups[g].member_ids;
    if (std::find(m.begin(), m.end(), id) != m.end()) return g;
  }
  return std::nullopt;
}

void unbranch_group(objects::ObjectList& list, std::size_t index) {
  if (index >= list.branch_groups.size()) return;
  // Taken out before the erase, because the member ids are still needed afterwards.
  const objects::BranchGroup group = std::move(list.branch_groups[index]);
  list.branch_groups.erase(list.branch_groups.begin() + static_cast<std::ptrdiff_t>(index));
  for (std::uint32_t id : group.member_ids)
    if (auto i = list.index_of(id)) list.objects[*i].stale = true;
  // A group without members leaves the selection as it was.
  if (!group.member_ids.empty()) list.selected.assign(1, group.member_ids.front());
  list.changed = true;
}

}  // namespace branching
