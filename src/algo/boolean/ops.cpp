/*
 * Combines the outlines of the selected objects into one new object by union, difference or
 * intersection. Each operation gathers list positions, flattens the paths to contours, combines
 * them with overlay and hands the subpaths to replace, which edits the list. Errors return before
 * replace is called, so a failed operation leaves the list as it was.
 */
#include "algo/boolean/ops.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "algo/boolean/overlay.h"
#include "algo/boolean/polygon.h"
#include "model/objects/combine.h"
#include "model/objects/object_list.h"

namespace boolean {

namespace {

using objects::DesignObject;
using objects::ObjectList;

// The selection in ascending, distinct list positions, with the object whose
// style, color and fill rule the result takes.
struct Inputs {
  std::vector<std::size_t> positions;
  std::size_t base = 0;
  objects::FillRule rule = objects::FillRule::NonZero;
};

std::optional<Inputs> gather(const ObjectList& list, bool difference) {
  if (list.selected.size() < 2) return std::nullopt;
  Inputs in;
  in.positions = objects::sorted_selected_positions(list);
  // Several selected ids can yield fewer positions, so the count is checked again; difference
  // reads positions[1] and needs two.
  if (in.positions.empty() || (difference && in.positions.size() < 2)) return std::nullopt;
  if (difference) {
    in.base = in.positions[1];
  } else {
    // The first selected id supplies the base, which need not be the lowest position; the lowest
    // stands in when that id is not in the list.
    const auto primary = list.index_of(list.selected.front());
    in.base = primary ? *primary : in.positions.front();
  }
  // The base's rule serves for every operand, whatever rule the others have.
  in.rule = object_fill_rule(list.objects[in.base]);
  return in;
}

ContourSet contours_of(const DesignObject& o) { return flatten_to_contours(o.subpaths, kBooleanTolerance); }

// Drops the grouping into shapes so that one overlay's result can be an operand of the next.
ContourSet all_contours(ShapeList shapes) {
  ContourSet out;
  for (Shape& s : shapes)
    for (Contour& c : s) out.push_back(std::move(c));
  return out;
}

// Removes the objects at `remove` (ascending), inserts the result at
// `insert_at` and selects it alone. The shape-handle and gradient-stop
// indices and the manual-point selection are left as they were.
std::uint64_t replace(ObjectList& list, const std::vector<std::size_t>& remove, std::size_t insert_at,
                      std::size_t base, const char* name, std::vector<objects::Subpath> subpaths) {
  objects::DesignObject result = objects::new_object(0, name);
  // The base must be read before the removals below, which shift or delete that position.
  result.stitch_style = list.objects[base].stitch_style;
  result.thread_color = list.objects[base].thread_color;
  result.subpaths = std::move(subpaths);
  result.stale = true;
  // Going from the back keeps the remaining positions right: with {1, 3}, removing 1 first would
  // move 3 to 2.
  for (auto it = remove.rbegin(); it != remove.rend(); ++it) objects::remove_replaced_object(list, *it);
  result.id = list.take_id();
  const std::uint32_t id = result.id;
  insert_at = std::min(insert_at, list.objects.size());
  list.objects.insert(list.objects.begin() + static_cast<std::ptrdiff_t>(insert_at), std::move(result));
  list.selected.assign(1, id);
  list.node_selection.clear();
  list.meta_selection.reset();
  list.pen_state = bezier::pen::Idle{};
  list.changed = true;
  return insert_at;
}

}  // namespace

BooleanOutcome union_selected(ObjectList& list) {
  const auto in = gather(list, false);
  if (!in) return BooleanError::TooFewObjects;
  ContourSet acc;
  for (std::size_t p : in->positions) {
    ContourSet cs = contours_of(list.objects[p]);
    // Objects without contours add nothing, but they are still in positions and so are removed
    // with the rest.
    if (cs.empty()) continue;
    if (acc.empty())
      acc = std::move(cs);
    else
      acc = all_contours(overlay(acc, cs, OverlayRule::Union, in->rule));
  }
  if (acc.empty()) return BooleanError::NoPaths;
  // Turns the flat contours back into shapes; a lone operand reaches overlay only here.
  auto subpaths = contours_to_subpaths(overlay(acc, {}, OverlayRule::Subject, in->rule));
  if (subpaths.empty()) return BooleanError::EmptyResult;
  return replace(list, in->positions, in->positions.front(), in->base, "Union", std::move(subpaths));
}

BooleanOutcome difference_selected(ObjectList& list) {
  const auto in = gather(list, true);
  if (!in) return BooleanError::TooFewObjects;
  // The lowest position cuts and stays in the list: with positions {0, 2, 5}, object 0 is cut out
  // of 2 and 5, and the result lands at index 2.
  const ContourSet cutter = contours_of(list.objects[in->positions.front()]);
  if (cutter.empty()) return BooleanError::NoPaths;
  ContourSet subject;
  const std::vector<std::size_t> others(in->positions.begin() + 1, in->positions.end());
  for (std::size_t p : others) {
    ContourSet cs = contours_of(list.objects[p]);
    subject.insert(subject.end(), std::make_move_iterator(cs.begin()), std::make_move_iterator(cs.end()));
  }
  if (subject.empty()) return BooleanError::NoPaths;
  auto subpaths = contours_to_subpaths(overlay(subject, cutter, OverlayRule::Difference, in->rule));
  if (subpaths.empty()) return BooleanError::EmptyResult;
  return replace(list, others, others.front(), in->base, "Difference", std::move(subpaths));
}

BooleanOutcome intersect_selected(ObjectList& list) {
  const auto in = gather(list, false);
  if (!in) return BooleanError::TooFewObjects;
  ContourSet acc;
  bool taken = false;
  for (std::size_t p : in->positions) {
    ContourSet cs = contours_of(list.objects[p]);
    if (cs.empty()) continue;
    if (!taken) {
      acc = std::move(cs);
      taken = true;
      continue;
    }
    acc = all_contours(overlay(acc, cs, OverlayRule::Intersect, in->rule));
    // Once nothing is left, later operands cannot bring area back. The taken flag stays true, so
    // this is not reported as NoPaths.
    if (acc.empty()) break;
  }
  if (!taken) return BooleanError::NoPaths;
  auto subpaths = contours_to_subpaths(ShapeList{std::move(acc)});
  if (subpaths.empty()) return BooleanError::EmptyResult;
  return replace(list, in->positions, in->positions.front(), in->base, "Intersection", std::move(subpaths));
}

}  // namespace boolean
