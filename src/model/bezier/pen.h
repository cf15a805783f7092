#pragma once
// The Bezier branch of the pen tool as pure operations on the object list:
// a click places a corner node, a press-and-drag a smooth node with its
// handles; clicking the first node closes the path, clicking near an open
// end continues it, clicking on another path's open end joins the two.
// The state between press and release lives in the list's `pen_state`.

#include <optional>

#include "model/bezier/tolerance.h"
#include "model/objects/path.h"

namespace objects {
struct ObjectList;
}

namespace bezier {

// The pen's distances in millimetres.
struct PenTolerances {
  float close = 0.0f;  // closing a path on its first node (strictly below)
  float pick = 0.0f;   // picking an open end to continue or join (strictly below)
  float drag = 0.0f;   // a press-and-drag of at least this makes handles
};

inline constexpr PixelTolerance kPenClosePx{5.0f, 15.0f, 7.5f};
inline constexpr PixelTolerance kPenPickPx{6.0f, 18.0f, 9.0f};
inline constexpr PixelTolerance kPenDragPx{4.0f, 12.0f, 6.0f};

PenTolerances pen_tolerances(InputKind kind, float zoom_scale);

// Closes an open subpath that has a segment with a segment from its last
// point back to its first; the first control point is `out_handle` when
// given. No node data is added: node 0 stands for the closing node.
void close_subpath(objects::Subpath& path, std::optional<objects::Vec2> out_handle);

// A click at p with the Pen tool on the primary object (nothing without one):
// starts or continues a path when the pen is idle, places, closes or joins
// while drawing. `new_object_per_path` starts each new path in an object of
// its own, modelled on the primary one.
void pen_click(objects::ObjectList& list, objects::Vec2 p, const PenTolerances& tol, bool new_object_per_path);

// The release at r: a first node becomes the anchor (with an out-handle when
// dragged), a pressed node is committed as a segment.
void pen_release(objects::ObjectList& list, objects::Vec2 r, const PenTolerances& tol);

}  // namespace bezier
