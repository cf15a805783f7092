#pragma once
// Satin column: dense stitches crossing between two rails. Rungs (pairs of
// rail points) are laid at an even spacing measured across the column, then
// sewn with pull compensation, short stitches on tight inner curves, an
// optional needle pattern and split over-long stitches, over up to four
// underlay passes, ordered for the object's start and end points.

#include <optional>
#include <utility>
#include <vector>

#include "model/objects/path.h"
#include "model/objects/style.h"
#include "model/stitches/records.h"

namespace stitches::satincolumn {

using objects::CubicSegment;
using Rail = std::vector<CubicSegment>;
using UnderlaySettings = objects::style::SatinUnderlaySettings;

// Never more rungs than this: the spacing grows instead.
inline constexpr std::size_t kMaxRungs = 50000;

struct Rung {
  Vec2 a;  // on rail A
  Vec2 b;  // on rail B
  bool operator==(const Rung&) const = default;
};

// The top-stitching settings of a column.
struct SatinSettings {
  float spacing_mm = 0.4f;
  float pull_comp_mm = 0.0f;
  float max_stitch_mm = 0.0f;  // 0 or less: no splitting
  bool short_stitches = false;
  const objects::SatinPattern* pattern = nullptr;
};

// Runs of a whole column: travel to the column's entry, underlay, then the
// satin in one or two parts so that sewing begins near `start` and ends near
// `end`.
std::vector<Run> satin_column_stitches(const Rail& a, const Rail& b, const SatinSettings& settings,
                                       const UnderlaySettings& underlay, std::optional<Vec2> start,
                                       std::optional<Vec2> end);

// Rungs from the start of the rails to their end, `spacing` (at least 0.05)
// apart across the column, one exactly across every sharp node.
std::vector<Rung> satin_between_rails(const Rail& a, const Rail& b, float spacing);

// One run of kind SatinColumn over the whole column, or nothing.
std::vector<Run> satin_column_run(const Rail& a, const Rail& b, const SatinSettings& settings);

// Underlay runs (starting at the column's start) followed by the satin run.
std::vector<Run> underlay_and_satin(const Rail& a, const Rail& b, const SatinSettings& settings,
                                    const UnderlaySettings& underlay);

// The enabled underlay passes in order; `from_end` says the first pass starts
// at the column's end. Returns the runs and where the next pass would start.
std::pair<std::vector<Run>, bool> satin_underlay(const Rail& a, const Rail& b,
                                                 const UnderlaySettings& underlay, bool from_end);

// The needle points of the satin over these rungs, in sewing order.
std::vector<Vec2> satin_stitches_from_rungs(const std::vector<Rung>& rungs, float pull_comp,
                                            float max_stitch, bool short_stitches,
                                            const objects::SatinPattern* pattern);

// A path along the centre points from P to Q (P and Q included), or nothing
// when there are fewer than two centre points or P and Q coincide.
std::optional<std::vector<Vec2>> centre_travel(const std::vector<Vec2>& centre, Vec2 p, Vec2 q);

// Rungs first ..= min(last, count - 1), reversed when asked.
std::vector<Rung> rung_range(const std::vector<Rung>& rungs, std::size_t first, std::size_t last,
                             bool reversed);

// The turning angle (radians, >= 0) at the node between segments l - 1 and l.
float node_turn_angle(const Rail& segments, std::size_t l);

}  // namespace stitches::satincolumn
