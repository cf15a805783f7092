#pragma once
// The node canvas's geometry, without drawing: the view, the repeated copies
// of the tile around it, the grid steps, what lies under the pointer and what
// a drag or a double-click does to the tile. The window draws with these.

#include <cstdint>
#include <optional>
#include <vector>

#include "app/designers/meander_authoring/designer.h"

namespace meander_authoring {

inline constexpr float kCanvasHeight = 340.0f;
inline constexpr float kCanvasMinZoom = 0.5f;
inline constexpr float kCanvasMaxZoom = 2000.0f;

// Pattern millimetres (y up) to canvas points (y down) and back.
struct CanvasView {
  Vec2 centre;  // screen point of the canvas centre
  Vec2 pan;     // pattern point shown there
  float zoom = 1.0f;
  Vec2 to_screen(Vec2 p) const { return {centre.x + (p.x - pan.x) * zoom, centre.y - (p.y - pan.y) * zoom}; }
  Vec2 to_pattern(Vec2 s) const { return {pan.x + (s.x - centre.x) / zoom, pan.y - (s.y - centre.y) / zoom}; }
};

// The tile width for laying out the view and the copies (at least 1 mm) and
// the row pitch (at least 0.5 mm).
float layout_width(const Pattern& pattern);
float layout_pitch(const Pattern& pattern);

// One faint copy of the tile as the fill repeats it.
struct RepeatCopy {
  Vec2 offset;
  std::int32_t row = 0;
  bool flipped = false;
  // Where a point of the tile lands in this copy.
  Vec2 place(Vec2 p) const { return {p.x + offset.x, (flipped ? -p.y : p.y) + offset.y}; }
};

// Rows -2..2, seven copies each (k = -3..3, shifted by the row shift), all
// but the tile itself: 34 copies, rows from the bottom up.
std::vector<RepeatCopy> repeat_copies(const Pattern& pattern);

// Fits two repeats across (the tile in the middle) and the tile's height
// with a row pitch of room above and below.
void fit_canvas_view(MeanderDesignerState& state, float width, float height);

// Zoom by `factor` about the screen point `at` (within the zoom limits).
void zoom_canvas_about(MeanderDesignerState& state, Vec2 centre, float factor, Vec2 at);

// The grid's line spacing at a zoom: `minor` is the first of 0.1, 0.2, 0.5,
// 1 ... 100 mm at least 10 points apart (200 mm beyond), `major` a coarser
// step about four or five minor ones. Dragging with Shift snaps to `minor`.
struct GridSteps {
  float minor = 1.0f;
  float major = 5.0f;
};
GridSteps grid_steps(float zoom);

// The reach of the pointer, in points: 14, or 42 with large (touch)
// controls.
float canvas_reach(bool large_controls);

// What lies under a screen point: the selected node's handles (3 points of
// allowance), the tile's nodes, then the nodes of the copies.
CanvasHit canvas_hit_test(const std::vector<Node>& nodes, std::optional<std::size_t> selected,
                          std::optional<std::size_t> free_node, const CanvasView& view, float reach,
                          const std::vector<RepeatCopy>& copies, std::optional<Vec2> point);

// A drag step: `state.drag` follows the pointer at the screen point. Shift
// snaps to the grid; Alt lets a smooth node's dragged handle turn alone. The
// first node stays put; the last one only slides along the baseline (never
// closer than 1 mm to the first); handles of the two ends keep the seam.
void drag_canvas(MeanderDesignerState& state, const CanvasView& view, Vec2 point, bool shift, bool alt);

// A double-click: a node on the tile path nearest the screen point, however
// far (never on a jump), becoming the selection. False without a path.
bool insert_node_at(MeanderDesignerState& state, const CanvasView& view, Vec2 point);

}  // namespace meander_authoring
