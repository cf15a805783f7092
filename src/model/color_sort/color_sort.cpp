/*
 * Reorders objects so that equal thread colors follow each other, without moving work across a
 * stop or changing which of two overlapping units comes first. build_units bundles the objects
 * that must stay together, with their common box and one color. sort_by_color turns overlaps into
 * ordering constraints, picks units one at a time and then rebuilds the list from the positions
 * stored in the units. Those positions refer to the list as it was when the units were built, so
 * nothing may reorder it in between.
 */
#include "model/color_sort/color_sort.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>

#include "base/fatal.h"
#include "model/objects/object_list.h"

namespace color_sort {

using objects::DesignObject;

namespace {

struct KeyHash {
  std::size_t operator()(const UnitKey& k) const {
    return std::hash<std::uint64_t>()(k.value * 31u + static_cast<std::uint64_t>(k.kind)) ^
           (std::hash<std::size_t>()(k.stretch) << 1);
  }
};

// The box over every control point of every segment and every manual point.
std::optional<std::array<float, 4>> object_box(const DesignObject& o) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  std::array<float, 4> b{inf, inf, -inf, -inf};
  bool any = false;
  auto add = [&](float x, float y) {
    b[0] = std::min(b[0], x);
    b[1] = std::min(b[1], y);
    b[2] = std::max(b[2], x);
    b[3] = std::max(b[3], y);
    any = true;
  };
  for (const auto& sp : o.subpaths)
    for (const auto& s : sp.segments)
      for (const auto& p : {s.p0, s.p1, s.p2, s.p3}) add(p.x, p.y);
  for (const auto& m : o.manual_points) add(m.x, m.y);
  if (!any) return std::nullopt;
  return b;
}

std::array<std::uint8_t, 3> bytes(const objects::Rgb& c) { return {c.r, c.g, c.b}; }

}  // namespace

// Touching edges count as overlap: a box ending at x = 10 and one starting there are kept in order
// if they also meet in y.
bool boxes_overlap(const std::array<float, 4>& a, const std::array<float, 4>& b) {
  return b[2] >= a[0] && a[2] >= b[0] && b[3] >= a[1] && a[3] >= b[1];
}

std::vector<SortUnit> build_units(const objects::ObjectList& list) {
  // An id listed in several branch groups belongs to the first of them, as emplace does not
  // replace an entry.
  std::unordered_map<std::uint32_t, std::size_t> group_of;
  for (std::size_t g = 0; g < list.branch_groups.size(); ++g)
    for (std::uint32_t id : list.branch_groups[g].member_ids) group_of.emplace(id, g);

  std::vector<SortUnit> units;
  std::unordered_map<UnitKey, std::size_t, KeyHash> by_key;
  std::size_t stretch = 0;
  for (std::size_t p = 0; p < list.objects.size(); ++p) {
    const DesignObject& o = list.objects[p];
    if (o.is_stop()) {
      ++stretch;
      continue;
    }
    if (o.is_guide()) continue;
    // The position makes this key unique, so an object with neither a text box nor a branch group
    // forms its own unit.
    UnitKey key{UnitKind::Single, p, stretch};
    auto color = bytes(o.thread_color);
    // The text box is tested before the branch group and wins when an object has both. With the
    // stretch in the key, a text box whose objects lie on both sides of a stop becomes two units.
    if (o.text_box_id) {
      key = UnitKey{UnitKind::TextBox, *o.text_box_id, stretch};
      for (const auto& tb : list.text_boxes)
        if (tb.id == *o.text_box_id) {
          color = bytes(tb.thread_color);
          break;
        }
    } else if (auto it = group_of.find(o.id); it != group_of.end()) {
      key = UnitKey{UnitKind::BranchGroup, it->second, stretch};
    }
    const auto box = object_box(o);
    // A later member extends the unit's box, but the unit keeps its place and the color set by its
    // first member.
    if (auto it = by_key.find(key); it != by_key.end()) {
      SortUnit& u = units[it->second];
      u.members.push_back(p);
      if (box) {
        u.box[0] = std::min(u.box[0], (*box)[0]);
        u.box[1] = std::min(u.box[1], (*box)[1]);
        u.box[2] = std::max(u.box[2], (*box)[2]);
        u.box[3] = std::max(u.box[3], (*box)[3]);
      }
      continue;
    }
    SortUnit u;
    u.key = key;
    u.members = {p};
    u.first = p;
    u.color = color;
    if (box) u.box = *box;
    by_key.emplace(key, units.size());
    units.push_back(std::move(u));
  }
  return units;
}

void sort_by_color(objects::ObjectList& list) {
  const std::vector<SortUnit> units = build_units(list);
  // With fewer than two units the list stays untouched, guides included, and changed is not set.
  if (units.size() < 2) return;
  const std::size_t n = units.size();

  // Stacking constraints: an earlier unit overlapping a later one of the
  // same stretch stays in front of it.
  std::vector<std::vector<std::size_t>> later(n);
  // Number of units that must still be placed before this one.
  std::vector<std::size_t> in_degree(n, 0);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (units[i].key.stretch == units[j].key.stretch && boxes_overlap(units[i].box, units[j].box)) {
        later[i].push_back(j);
        ++in_degree[j];
      }

  // Colour-grouping topological order, stretch by stretch: the first unit of
  // a stretch comes first, then a ready unit of the last colour when there
  // is one, else the earliest ready unit.
  std::vector<std::size_t> order;
  order.reserve(n);
  std::vector<bool> placed(n, false);
  std::size_t begin = 0;
  while (begin < n) {
    // Units are created in list order, so those of one stretch are adjacent and a simple scan
    // finds its end.
    std::size_t end = begin;
    while (end < n && units[end].key.stretch == units[begin].key.stretch) ++end;
    // Starts empty for each stretch, so the color before a stop does not influence the order after
    // it.
    std::optional<std::array<std::uint8_t, 3>> last;
    // For red A, blue B, red C without overlaps the result is A, C, B. If B overlaps C, C is not
    // ready after A, and the order stays A, B, C.
    for (std::size_t step = begin; step < end; ++step) {
      std::optional<std::size_t> pick;
      if (last)
        for (std::size_t u = begin; u < end && !pick; ++u)
          if (!placed[u] && in_degree[u] == 0 && units[u].color == *last) pick = u;
      for (std::size_t u = begin; u < end && !pick; ++u)
        if (!placed[u] && in_degree[u] == 0) pick = u;
      // Constraints run only from a lower to a higher index within a stretch, so the earliest
      // unplaced unit has none left and a pick is found.
      if (!pick) base::fatal("topological order is a DAG, a ready unit must exist");
      placed[*pick] = true;
      order.push_back(*pick);
      last = units[*pick].color;
      // Placing a unit releases the later ones it overlapped.
      for (std::size_t j : later[*pick]) --in_degree[j];
    }
    begin = end;
  }

  // Write back: each stretch's units in their new order followed by the stop
  // that ends it; then the guides; then anything not yet moved.
  std::vector<DesignObject> all = std::move(list.objects);
  list.objects.clear();
  list.objects.reserve(all.size());
  std::vector<bool> used(all.size(), false);
  std::vector<std::size_t> stops;
  for (std::size_t p = 0; p < all.size(); ++p)
    if (all[p].is_stop()) stops.push_back(p);
  auto take = [&](std::size_t p) {
    if (used[p]) return;
    used[p] = true;
    list.objects.push_back(std::move(all[p]));
  };
  std::size_t k = 0;
  // order was filled stretch by stretch, so k only moves forward. A stretch without units, as
  // between two adjacent stops, adds just its closing stop.
  for (std::size_t stretch = 0; stretch <= stops.size(); ++stretch) {
    for (; k < order.size() && units[order[k]].key.stretch == stretch; ++k)
      for (std::size_t p : units[order[k]].members) take(p);
    if (stretch < stops.size()) take(stops[stretch]);
  }
  // Guides belong to no unit; they go behind everything else in their former order.
  for (std::size_t p = 0; p < all.size(); ++p)
    if (all[p].is_guide()) take(p);
  for (std::size_t p = 0; p < all.size(); ++p) take(p);
  list.changed = true;
}

}  // namespace color_sort
