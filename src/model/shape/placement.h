#pragma once
// Placing a parametric shape with the shape tool: the tool's state, the box
// a drag draws out and the shape and thread colour it gives.

#include <cstdint>
#include <optional>

#include "model/objects/path.h"
#include "model/shape/shape_def.h"

namespace objects {
struct ObjectList;
}

namespace shape {

// Kind bytes, in the order of ShapeKind's alternatives; 255 is none.
inline constexpr std::uint8_t kNoKind = 255;
inline constexpr std::uint8_t kKindCount = 5;

// The shape tool: idle, armed with a kind, or drawing out a box from `start`.
struct ShapePlacement {
  enum class State : std::uint8_t { Idle = 0, Armed = 1, Dragging = 2 };
  State state = State::Idle;
  std::uint8_t kind = 0;
  objects::Vec2 start;
  bool operator==(const ShapePlacement&) const = default;

  static ShapePlacement armed(std::uint8_t k) { return {State::Armed, k, {}}; }
};

// The kind chosen in the toolbar's shape picker since the tool was chosen.
struct SelectedShapeKind {
  std::uint8_t kind = kNoKind;
  bool operator==(const SelectedShapeKind&) const = default;
};

// The side panel's lock of a shape's width-to-height ratio.
struct SizeRatioLock {
  bool on = false;
  bool operator==(const SizeRatioLock&) const = default;
};

// Size of a shape placed by a click or a drag below the threshold, mm.
inline constexpr float kDefaultPlacedSize = 20.0f;

struct PlacedBox {
  objects::Vec2 center;
  float w = 0.0f;
  float h = 0.0f;
  bool operator==(const PlacedBox&) const = default;
};

// The box drawn from `start` to `end`: the default 20 mm square about the
// start unless both axes reach `threshold`; otherwise a corner at the start
// growing toward the end, square (the longer side) with the ratio lock.
PlacedBox placement_box(objects::Vec2 start, objects::Vec2 end, bool ratio_lock, float threshold);

// The new shape of kind byte `kind` (Rectangle for an unknown byte) filling
// the box, unrotated.
ShapeDef shape_in_box(std::uint8_t kind, const PlacedBox& box);

// The kind byte of a record's kind.
std::uint8_t kind_byte(const ShapeKind& k);

struct ThreadChoice {
  objects::Rgb color;
  std::optional<objects::ColorSource> source;
  bool operator==(const ThreadChoice&) const = default;
};

inline constexpr objects::Rgb kDefaultShapeColor{200, 60, 60};

// The colour of a new shape: the palette's first chosen colour, else the
// primary object's thread, else the default red.
ThreadChoice placement_colour(const std::optional<ThreadChoice>& chosen, const objects::ObjectList& list);

}  // namespace shape

namespace shape {

// One frame of the shape tool on the canvas.
struct PlacementInput {
  bool shape_tool = false;  // the active tool is Shape
  bool gui_wants_pointer = false;
  std::optional<objects::Vec2> pointer;  // design mm; none off the canvas
  bool pressed = false;
  bool released = false;
  bool ratio_lock = false;
  float threshold = 0.0f;  // mm
  std::optional<ThreadChoice> chosen;  // the palette's first chosen colour
};

// Idle unless the Shape tool is active; an armed press starts a drag, the
// release adds the shape and re-arms the same kind. Returns whether the
// object list was written.
bool placement_frame(ShapePlacement& placement, objects::ObjectList& list, const PlacementInput& in);

}  // namespace shape
