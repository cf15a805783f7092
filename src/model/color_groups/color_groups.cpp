/*
 * Splits the object list into runs of one thread color and reorders those runs between stops.
 * build_color_groups derives the groups from the list, and the other functions look ids up in its
 * result, so a group index means nothing once the objects have been reordered. move_color_group
 * works out a new order of groups, empties the list, refills it stretch by stretch and then builds
 * the groups again to report what the moved one became. widen_to_groups only reads the objects.
 */
#include "model/color_groups/color_groups.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "model/objects/object_list.h"

namespace color_groups {

using objects::DesignObject;

namespace {
bool ungrouped(const DesignObject& o) { return o.is_guide() || o.is_stop(); }

bool contains(const std::vector<std::uint32_t>& v, std::uint32_t id) {
  return std::find(v.begin(), v.end(), id) != v.end();
}
}  // namespace

std::vector<ColorGroup> build_color_groups(const std::vector<DesignObject>& objects) {
  std::vector<ColorGroup> groups;
  bool open = false;  // the last group may take the next object
  for (const DesignObject& o : objects) {
    if (ungrouped(o)) {
      // Closes the run, so two red objects with a stop or a guide between them form two groups.
      open = false;
      continue;
    }
    // open is set only after a group has been added, so back() is valid here.
    if (open && groups.back().color == o.thread_color) {
      groups.back().ids.push_back(o.id);
    } else {
      groups.push_back(ColorGroup{{o.id}, o.thread_color});
      open = true;
    }
  }
  return groups;
}

std::optional<std::size_t> find_color_group(const std::vector<ColorGroup>& groups,
                                             std::uint32_t id) {
  for (std::size_t g = 0; g < groups.size(); ++g)
    if (contains(groups[g].ids, id)) return g;
  return std::nullopt;
}

std::optional<std::vector<std::uint32_t>> move_color_group(objects::ObjectList& list,
                                                            std::uint32_t id, MoveDirection direction,
                                                            std::size_t target) {
  const auto groups = build_color_groups(list.objects);
  const auto found = find_color_group(groups, id);
  // Also the result for the id of a guide or a stop, since neither is in a group.
  if (!found) return std::nullopt;
  const std::size_t g = *found;

  // A Stop is a barrier: a group moves only among the groups of its stretch
  // (the groups between the same two stops), positions [lo, hi).
  std::vector<std::size_t> stretch_of_group(groups.size(), 0);
  {
    std::unordered_map<std::uint32_t, std::size_t> stretch_of_id;
    std::size_t stretch = 0;
    for (const DesignObject& o : list.objects) {
      if (o.is_stop()) ++stretch;
      else stretch_of_id.emplace(o.id, stretch);
    }
    // The first member speaks for the whole group, because a stop ends a run and no group spans
    // two stretches.
    for (std::size_t k = 0; k < groups.size(); ++k) stretch_of_group[k] = stretch_of_id[groups[k].ids.front()];
  }
  // Widens from g in both directions: with groups in stretches 0, 0, 1, 1, 1 and g = 3, lo becomes
  // 2 and hi becomes 5.
  std::size_t lo = g, hi = g + 1;
  while (lo > 0 && stretch_of_group[lo - 1] == stretch_of_group[g]) --lo;
  while (hi < groups.size() && stretch_of_group[hi] == stretch_of_group[g]) ++hi;

  std::vector<std::size_t> order(groups.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  // to is the final position, counted after g has been taken out: with four groups, g = 1 and to =
  // 3, the order 0 1 2 3 becomes 0 2 3 1.
  auto move_to = [&order, g](std::size_t to) {
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(g));
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(to), g);
  };
  switch (direction) {
    case MoveDirection::Earlier:
      if (g == lo) return std::nullopt;
      std::swap(order[g - 1], order[g]);
      break;
    case MoveDirection::Later:
      if (g + 1 >= hi) return std::nullopt;
      std::swap(order[g], order[g + 1]);
      break;
    case MoveDirection::ToFront:
      if (g == lo) return std::nullopt;
      move_to(lo);
      break;
    case MoveDirection::ToBack:
      if (g + 1 >= hi) return std::nullopt;
      move_to(hi - 1);
      break;
    case MoveDirection::ToPosition: {
      // target counts over all groups, not within the stretch: with lo = 2 and hi = 5, a target of
      // 0 becomes 2 and one of 9 becomes 4.
      const std::size_t to = std::clamp(target, lo, hi - 1);
      if (to == g) return std::nullopt;
      move_to(to);
      break;
    }
  }
  const std::vector<std::uint32_t> moved = groups[g].ids;

  // Take every object out. Stops keep their places between the stretches;
  // guides, which sew nothing, go to the tail in their order.
  std::vector<DesignObject> all = std::move(list.objects);
  list.objects.clear();
  std::vector<std::size_t> stops;
  std::vector<std::size_t> guides;
  std::unordered_map<std::uint32_t, std::size_t> by_id;  // first object bearing the id
  std::vector<bool> used(all.size(), false);
  for (std::size_t k = 0; k < all.size(); ++k) {
    if (all[k].is_stop()) stops.push_back(k);
    else if (all[k].is_guide()) guides.push_back(k);
    else by_id.emplace(all[k].id, k);
  }
  list.objects.reserve(all.size());
  // Moves an object back at most once; a second request for the same index would otherwise append
  // an object that has already been moved from.
  auto take = [&](std::size_t k) {
    if (used[k]) return;
    used[k] = true;
    list.objects.push_back(std::move(all[k]));
  };
  std::size_t next = 0;
  // One more stretch than there are stops, hence <=. The move stayed within [lo, hi), so order
  // still runs through the stretches in ascending order and one cursor is enough.
  for (std::size_t stretch = 0; stretch <= stops.size(); ++stretch) {
    for (; next < order.size() && stretch_of_group[order[next]] == stretch; ++next)
      for (std::uint32_t oid : groups[order[next]].ids)
        if (auto it = by_id.find(oid); it != by_id.end()) take(it->second);
    if (stretch < stops.size()) take(stops[stretch]);
  }
  for (std::size_t k : guides) take(k);
  // Objects that no group claimed (possible only with duplicate ids).
  for (std::size_t k = 0; k < all.size(); ++k) take(k);
  list.changed = true;

  // Rebuilt because the moved group may now touch one of its own color: moving A later in red A,
  // blue B, red C gives B, A, C, and the ids returned are A and C.
  for (const ColorGroup& after : build_color_groups(list.objects))
    for (std::uint32_t oid : moved)
      if (contains(after.ids, oid)) return after.ids;
  return moved;
}

// Keeps the order in which groups are first reached: with groups {1, 2} and {3}, the selection 2,
// 3, 1 gives 1, 2, 3.
std::vector<std::uint32_t> widen_to_groups(const std::vector<DesignObject>& objects,
                                           const std::vector<std::uint32_t>& selected) {
  std::vector<std::uint32_t> out;
  std::unordered_set<std::uint32_t> taken;
  auto take = [&](std::uint32_t id) {
    if (taken.insert(id).second) out.push_back(id);
  };
  // The objects do not change here, so the groups are built once.
  std::optional<std::vector<ColorGroup>> groups;
  for (std::uint32_t id : selected) {
    if (taken.count(id)) continue;
    if (!groups) groups = build_color_groups(objects);
    if (auto g = find_color_group(*groups, id)) {
      for (std::uint32_t member : (*groups)[*g].ids) take(member);
    } else {
      take(id);
    }
  }
  return out;
}

}  // namespace color_groups
