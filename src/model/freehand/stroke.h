#pragma once
// The freehand stroke of the pen: which object a stroke goes to (chosen at
// the press), how points are recorded, and how a released stroke becomes
// path geometry. Lengths are in design millimetres; the caller passes the
// size of one screen pixel (mm_per_px) so that every distance stays
// constant on screen.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "model/freehand/freehand_settings.h"
#include "model/objects/path.h"
#include "model/tools/active_tool.h"

namespace objects {
struct ObjectList;
}

namespace freehand {

struct NewObject {
  bool operator==(const NewObject&) const = default;
};
struct AddSubpath {
  std::uint32_t object = 0;
  bool operator==(const AddSubpath&) const = default;
};
struct NewObjectLike {
  std::uint32_t object = 0;
  bool operator==(const NewObjectLike&) const = default;
};
struct Extend {
  std::uint32_t object = 0;
  std::size_t subpath = 0;
  bool at_start = false;
  bool operator==(const Extend&) const = default;
};
using StrokeTarget = std::variant<NewObject, AddSubpath, NewObjectLike, Extend>;

inline constexpr std::size_t kMaxStrokePoints = 20000;

// A stroke is in progress exactly while `target` is set.
struct FreehandStroke {
  std::vector<objects::Vec2> points;
  std::optional<StrokeTarget> target;
  bool operator==(const FreehandStroke&) const = default;
};

// Whether the pen draws freehand now: the pen is active, the switch is on
// (left out when `check_switch` is false, as the panel that shows it does),
// no text box is edited, no satin or manual creation is armed, and the
// primary object is a plain path (or, without one, a new path is armed).
bool freehand_applies(tools::ActiveTool tool, const FreehandSettings& settings, const objects::ObjectList& list,
                      bool check_switch = true);

// The fit tolerance: a quarter pixel at 0 % smoothing up to 12 pixels at
// 100 %, rising with the square of the setting.
float fit_tolerance(float smoothing_percent, float mm_per_px);

// Starts a stroke at `p`: continues an open end of the primary object
// nearer than `join_radius` (the stroke then starts exactly on it), else
// adds a subpath to the primary object or a new object modelled on it, else
// a new object. The pen's half-placed path is dropped.
void start_stroke(FreehandStroke& stroke, objects::ObjectList& list, objects::Vec2 p, float join_radius,
                  bool new_object_per_path);

// Appends p when the stroke has room and p lies at least `spacing` from the
// last point.
void offer_point(FreehandStroke& stroke, objects::Vec2 p, float spacing);

// Fits the stroke and puts it where its target says; returns whether the
// list changed. Strokes shorter than three pixels, empty fits and targets
// whose object is gone are dropped. The stroke is left as it was.
bool finish_stroke(const FreehandStroke& stroke, const FreehandSettings& settings, objects::ObjectList& list,
                   float mm_per_px);

// Whether the points hold two that the fit tells apart.
bool has_two_distinct_points(const std::vector<objects::Vec2>& points);

// The subpath the fit goes into for a target of `object`: the one an Extend
// target names (reversed first when it continues from the start) while it is
// still open with segments, otherwise a new empty open subpath.
objects::Subpath& destination_subpath(std::vector<objects::Subpath>& subpaths, const StrokeTarget& target);

}  // namespace freehand
