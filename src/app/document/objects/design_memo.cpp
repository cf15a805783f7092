/*
 * Hands out the selection's bounds, computing them again only when the design's last-write tick
 * differs from the one stored beside them.
 */
#include "app/document/objects/design_memo.h"

#include "model/objects/object_list.h"

namespace objects {

std::optional<Bounds> memo_selection_bounds(engine::World& world) {
  const ObjectList* list = world.try_res<ObjectList>();
  if (!list) return std::nullopt;
  auto memo_mut = world.try_res_mut<DesignMemo>();
  if (!memo_mut) return selection_bounds(*list);
  DesignMemo& memo = memo_mut.bypass_change_detection();
  const std::uint64_t written = world.resource_changed_tick<ObjectList>();
  if (memo.bounds_kept && memo.bounds_tick == written) return memo.selection_bounds;
  memo.selection_bounds = selection_bounds(*list);
  memo.bounds_tick = written;
  // A value made in the write's own tick is returned but computed again next call, because another
  // write in that tick would leave the tick equal.
  memo.bounds_kept = written < world.change_tick();
  return memo.selection_bounds;
}

}  // namespace objects
