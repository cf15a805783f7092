#pragma once
// The freehand settings of the pen tool. The preferences file stores the fit
// tolerance and the dead zone; the switch follows the layout mode at start.

namespace freehand {

struct FreehandSettings {
  float smoothing = 40.0f;     // fit tolerance in percent
  float deadzone_px = 2.0f;    // pointer travel before the next point is recorded
  bool freehand = false;       // the pen tool draws freehand strokes
  bool operator==(const FreehandSettings&) const = default;
};

}  // namespace freehand
