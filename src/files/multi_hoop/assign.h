#pragma once
// Which hoop each sewn object is sewn in, for designs with several hoop
// frames: the pinned hoop when the object fits there, otherwise the first
// hoop that holds it wholly. Export and the hoop-fit warnings share it.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "files/io/sewing_runs.h"
#include "model/hoop/hoops.h"

namespace multi_hoop {

struct HoopAssignment {
  // Per hoop (in hoop-list order) the indices of the runs sewn in it, ascending.
  std::vector<std::vector<std::size_t>> hoop_runs;
  // Objects that fit in no hoop, each once, in the order first met.
  std::vector<std::uint32_t> unassigned;
  // Object id -> position in the hoop list of its hoop.
  std::unordered_map<std::uint32_t, std::size_t> assigned_hoop;
  // Object id -> (some hoop holds it, position of the first that does).
  std::unordered_map<std::uint32_t, std::pair<bool, std::size_t>> fitting_hoop;
};

// Assigns every object (each stretch of adjacent runs with one object id) to
// a hoop. A hoop index is a position in `hoops`, not the hoop's id.
HoopAssignment assign_to_hoops(std::span<const io::SewingRun> runs,
                               std::span<const hoop::HoopFrame> hoops);

// True when the box [lo, hi] lies inside the frame, 0.001 mm tolerance.
bool fits_in(const hoop::HoopFrame& frame, geom::Vec2 lo, geom::Vec2 hi);

}  // namespace multi_hoop
