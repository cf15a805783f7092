#pragma once
// Design statistics: how many stitches and jumps the whole design and the
// primary object have, counted from the stitch caches of the objects and the
// branch groups' combined stitches.

#include <cstdint>
#include <span>

namespace objects {
struct ObjectList;
}
namespace stitches {
struct Stitch;
}

namespace validation {

struct ValidationResults {
  std::uint64_t design_stitches = 0;
  std::uint64_t design_jumps = 0;
  std::uint64_t primary_stitches = 0;
  std::uint64_t primary_jumps = 0;
  bool operator==(const ValidationResults&) const = default;
};

struct StitchCounts {
  std::uint64_t stitches = 0;  // jump flag clear
  std::uint64_t jumps = 0;     // jump flag set
  bool operator==(const StitchCounts&) const = default;
};

// Every stitch counts once: as a jump when its jump flag is set, else as a
// stitch.
StitchCounts count_stitches(std::span<const stitches::Stitch> list);

// The four counts of a design. Branch-group members are counted through
// their group's combined stitches (nothing while that is still empty), not
// through their own lists; the primary object always through its own list.
// Visibility plays no part.
ValidationResults compute_results(const objects::ObjectList& list);

}  // namespace validation
