#pragma once
// Editing overlays drawn into the frame's line buffer: the rubber band, the
// selection and node transform boxes, guides, Bezier outlines and path lines,
// and the pen's placement preview, manual points and satin resume markers.
// Each takes plain inputs and `px`, canvas units per screen pixel.

#include <cstdint>
#include <optional>

#include "model/objects/bounds.h"
#include "model/objects/path.h"

namespace objects {
struct ObjectList;
struct ViewSettings;
struct BoxSelectRect;
struct NodeTransformState;
}  // namespace objects
namespace tools {
enum class ActiveTool : std::uint8_t;
}
namespace lines {
struct Lines2d;
}

namespace preview {

// A transform box from (x0, y0) to (x1, y1) in mm: the frame, then either the
// four rotate circles or the eight scale squares; the dragged handle's index
// is highlighted (255: none).
void draw_transform_box(lines::Lines2d& buf, float x0, float y0, float x1, float y1, bool rotate,
                        std::uint8_t scale_handle, std::uint8_t rotate_corner, float px, bool show_handles);

void add_box_select(lines::Lines2d& buf, const objects::BoxSelectRect& rect, float px);

struct SelectionBoxState {
  bool rotate = false;
  std::uint8_t scale_handle = 255;
  std::uint8_t rotate_corner = 255;
};
void add_selection_bbox(lines::Lines2d& buf, const objects::ObjectList& list, tools::ActiveTool tool,
                        const SelectionBoxState& state, float px);
// The same with the selection's bounds already worked out.
void add_selection_bbox(lines::Lines2d& buf, const objects::ObjectList& list, const std::optional<objects::Bounds>& box,
                        tools::ActiveTool tool, const SelectionBoxState& state, float px);
void add_node_transform_box(lines::Lines2d& buf, const objects::ObjectList& list, tools::ActiveTool tool,
                            const objects::NodeTransformState& state, float px);

void add_guides(lines::Lines2d& buf, const objects::ObjectList& list, float px);
void add_path_outline(lines::Lines2d& buf, const objects::ObjectList& list, const objects::ViewSettings& view,
                      float px);
void add_bezier_curves(lines::Lines2d& buf, const objects::ObjectList& list, const objects::ViewSettings& view,
                       bool primary_held, float px);

// The pointer in mm when known; `touch` is the touch layout.
void add_placement_preview(lines::Lines2d& buf, const objects::ObjectList& list, tools::ActiveTool tool,
                           std::optional<objects::Vec2> pointer, bool touch, float px);
void add_manual_nodes(lines::Lines2d& buf, const objects::ObjectList& list, tools::ActiveTool tool,
                      std::optional<objects::Vec2> pointer, float px);
void add_satin_resume_nodes(lines::Lines2d& buf, const objects::ObjectList& list, tools::ActiveTool tool, float px);

}  // namespace preview
