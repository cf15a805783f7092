#pragma once
// Node and control-point sprites of the primary object's path while the Pen
// or Edit tool is active: invisible node sprites (the node overlay draws
// the visible markers) and light-blue control dots, rebuilt after every edit
// and kept the same size on screen at any zoom.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/app.h"
#include "engine/render_color.h"
#include "model/bezier/handle_kind.h"
#include "model/objects/path.h"

namespace objects {
struct ObjectList;
}
namespace tools {
enum class ActiveTool : std::uint8_t;
}

namespace bezier {


// Component of every handle sprite.
struct BezierHandle {
  std::size_t subpath = 0;
  std::size_t index = 0;
  HandleKind kind = HandleKind::Node;
  bool operator==(const BezierHandle&) const = default;
};

struct HandleSpot {
  BezierHandle handle;
  objects::Vec2 at;  // mm
  bool operator==(const HandleSpot&) const = default;
};

// The sprites the primary object gets, in spawn order: for each segment its
// node, then its two control points when a node at either end is selected
// (never between two Sharp nodes, nor while freehand drawing has the pen),
// then the end node of an open path's last segment. None for other tools,
// without a primary object or for a parametric shape.
std::vector<HandleSpot> handle_spots(const objects::ObjectList& list, tools::ActiveTool tool, bool freehand_on);

// Screen size in pixels of a sprite of this kind: 8 for nodes, 6 for
// control points.
float handle_sprite_pixels(HandleKind kind);

// Queues one handle sprite entity at `at` (mm) with its colour, square size
// (canvas units) and depth.
void spawn_handle_sprite(engine::Ctx& ctx, objects::Vec2 at, engine::Color colour, float size, float z,
                         BezierHandle handle);

// After an edit (the list's change flag), clears the flag and rebuilds the
// sprites.
void sync_handle_visuals(engine::Ctx& ctx);
// Every frame: sprite sizes follow the zoom.
void update_handle_sprite_sizes(engine::Ctx& ctx);

}  // namespace bezier
