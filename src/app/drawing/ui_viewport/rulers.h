#pragma once
// The edge rulers: two 16-point bands along the top and left edges of the
// canvas area with ticks and labels in millimetres or inches that follow the
// camera, the selection's extent, a pointer marker, and a readout box in the
// corner with the pointer position and the selection's centre and size. The
// readout box is recorded in the GUI memory so the command bar keeps clear
// of it.

#include <optional>
#include <string>
#include <vector>

#include "app/shell/gui/areas.h"
#include "model/objects/bounds.h"
#include "model/objects/resources.h"

namespace engine {
class Ctx;
}

namespace ui_viewport {

inline constexpr float kRulerBand = 16.0f;

// Label step and minor step of a ruler, both in millimetres. Minor ticks are
// drawn only when `minor_drawn`.
struct RulerSteps {
  float label_mm = 0.0f;
  float minor_mm = 0.0f;
  bool minor_drawn = false;
};

// Steps for `points_per_mm` screen points per design millimetre; the minor
// step in millimetres follows the grid spacing (clamped to 0.5 .. 100).
RulerSteps ruler_steps(float points_per_mm, objects::RulerUnit unit, float grid_spacing_mm);

// A tick label: the value in the unit, whole numbers without decimals,
// others with at most three ("10.5", "0.125", "25").
std::string format_ruler_label(float value_mm, objects::RulerUnit unit);

// A readout number: millimetres with one decimal, inches with two.
std::string format_length(float length_mm, objects::RulerUnit unit);

// The readout lines: the pointer line only for the mouse, then "Selected:",
// the centre and the size lines when a selection box exists.
std::vector<std::string> readout_lines(std::optional<objects::Vec2> pointer_mm, bool mouse_input,
                                       const std::optional<objects::Bounds>& selection, objects::RulerUnit unit);

// The readout box as recorded between frames.
struct ReadoutRecord {
  gui::Rect box;
  bool selection = false;
  bool operator==(const ReadoutRecord&) const = default;
};

// The record after a frame that drew `current` (top-left at its min corner):
// it grows to cover both while the selection flag and the corner stay, else
// it becomes the current box.
ReadoutRecord merge_readout(const std::optional<ReadoutRecord>& recorded, const gui::Rect& current, bool selection);

// The GUI-memory key of the recorded readout box; the command bar reads it
// and erases it while the rulers are hidden.
unsigned readout_memory_key();
std::optional<ReadoutRecord> recorded_readout();
void erase_recorded_readout();

// GUI system: draws the rulers and records the readout box.
void render_rulers(engine::Ctx& ctx);

}  // namespace ui_viewport
