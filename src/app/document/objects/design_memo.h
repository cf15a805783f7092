#pragma once
// Values worked out from the design that several systems of a frame read
// (the selection's bounds: the canvas box, the rulers, the size fields).
// They are worked out once after each write of the design and shared until
// the next one, which the design's last-write tick tells.

#include <cstdint>
#include <optional>

#include "engine/world.h"
#include "model/objects/bounds.h"

namespace objects {

struct DesignMemo {
  std::uint64_t bounds_tick = 0;  // the design's last write the bounds were made after
  bool bounds_kept = false;
  std::optional<Bounds> selection_bounds;
};

// objects::selection_bounds of the world's design, from the memo while the
// design was not written since. Without a design: nothing; without the
// memo resource: worked out each call. A value made while the running
// system may still write the design (a write in its own tick) is not kept.
std::optional<Bounds> memo_selection_bounds(engine::World& world);

}  // namespace objects
