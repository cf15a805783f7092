#pragma once
// The design's hoop frames: axis-aligned rectangles in millimetres, one of
// which may be the active hoop, with the rules for their ids, for adding,
// removing and loading frames.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geom/vec2.h"

namespace hoop {

struct HoopFrame {
  std::uint32_t id = 0;
  std::string name;
  float width_mm = 0.0f;
  float height_mm = 0.0f;
  geom::Vec2 center_mm;
  std::array<std::uint8_t, 3> color{255, 135, 117};
  bool visible = true;
  bool operator==(const HoopFrame&) const = default;
};

struct Hoops {
  std::vector<HoopFrame> hoops;
  std::optional<std::size_t> active;  // at or past the end: no active hoop
  std::uint32_t next_id = 0;
  bool operator==(const Hoops&) const = default;

  // The active index when it names a frame.
  std::optional<std::size_t> active_index() const;
  // The id a new frame takes; raises next_id past it.
  std::uint32_t take_id();
};

// Size of the first frame of an empty list.
struct HoopDefaults {
  float width_mm = 180.0f;
  float height_mm = 130.0f;
  bool operator==(const HoopDefaults&) const = default;
};

struct HoopDrag {
  // (frame index, grab offset in mm) while a frame is dragged.
  std::optional<std::pair<std::size_t, geom::Vec2>> dragging;
  bool took_pointer = false;
  bool operator==(const HoopDrag&) const = default;
};

// Appends a frame as the Hoops tab does: the defaults' size at the origin
// for an empty list, else the last frame's size, colour and height moved
// right so the two overlap by 20 mm (half the width below 40 mm). Returns
// its index.
std::size_t add_frame(Hoops& hoops, const HoopDefaults& defaults);
// Removes the frame at `index`, keeping `active` on the same frame.
void remove_frame(Hoops& hoops, std::size_t index);
// Replaces the list with frames read from a design file: no active hoop,
// next_id past the largest id, a repeated id replaced by a fresh one.
void load_frames(Hoops& hoops, std::vector<HoopFrame> frames);
// A new design: no frames, no active hoop; next_id kept.
void clear_for_new(Hoops& hoops);

// The frame's rectangle (minimum corner, maximum corner) in mm.
std::pair<geom::Vec2, geom::Vec2> frame_rect(const HoopFrame& f);

}  // namespace hoop

namespace hoop {

// The hoop under a point: the active hoop when it is visible and holds the
// point (its rectangle grown by 0.001 mm); else the visible hoop holding it
// whose centre is nearest (the earlier one on a tie); none when no visible
// hoop holds it.
std::optional<std::size_t> hoop_under(const Hoops& hoops, geom::Vec2 q);

// What the hoop drag sees in one frame, with the Select tool and the Hoop
// tab shown and the pointer over the canvas at `q`.
struct HoopDragInput {
  geom::Vec2 q;
  bool pressed = false;    // the left button went down this frame
  bool held = false;       // the left button is down
  bool gui_wants = false;  // the GUI owns the pointer
};

// One frame of the drag: a press on a hoop makes it active and starts the
// drag (and empties the object selection: returns true when it did); while
// held the centre follows the pointer, keeping the grab offset, on a 0.1 mm
// grid; the release ends it. `took_pointer` tells the other canvas tools
// that the press is taken.
bool hoop_drag_step(Hoops& hoops, HoopDrag& drag, const HoopDragInput& in, std::vector<std::uint32_t>& selection);

}  // namespace hoop
