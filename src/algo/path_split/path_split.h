#pragma once
// Cutting a subpath at an arc length, so that stitching can begin or end at a
// point placed on the path. Node modes, anchor properties and meta nodes
// travel with the cut.

#include <variant>
#include <vector>

#include "model/objects/path.h"
#include "algo/stitches/arc_table.h"

namespace path_split {

namespace outcome {
// No cut: the caller uses the whole path and picks its direction itself.
struct Unsplit {
  bool operator==(const Unsplit&) const = default;
};
// One closed path that begins and ends at the cut point.
struct Single {
  objects::Subpath path;
  bool operator==(const Single&) const = default;
};
// An open path cut in two: a runs from the cut point back to the first node
// (already reversed), b from the cut point to the last node.
struct Two {
  objects::Subpath a;
  objects::Subpath b;
  bool operator==(const Two&) const = default;
};
}  // namespace outcome

using SplitOutcomeVariant = std::variant<outcome::Unsplit, outcome::Single, outcome::Two>;

struct SplitOutcome : SplitOutcomeVariant {
  using Unsplit = outcome::Unsplit;
  using Single = outcome::Single;
  using Two = outcome::Two;
  using SplitOutcomeVariant::SplitOutcomeVariant;
  template <class T> const T* get_if() const { return std::get_if<T>(static_cast<const SplitOutcomeVariant*>(this)); }
  template <class T> bool is() const { return get_if<T>() != nullptr; }
};

// Cuts the path at arc length s (clamped to the path). A cut within 0.001 mm
// of an end of an open path, or of a degenerate path, is no cut; on a closed
// path it leaves the path as it is.
SplitOutcome split_path(const objects::Subpath& path, const stitches::ArcTable& table,
                        const std::vector<float>& starts, float s);

}  // namespace path_split
