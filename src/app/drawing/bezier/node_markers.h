#pragma once
// The primary object's node markers as one mesh kept between frames. A
// frame writes again only the quads of the markers that changed (moved,
// selected or unselected, another mode); the mesh is laid out afresh when
// the markers' number, a marker's quad count or the zoom changes. Dragging
// thousands of nodes then costs their new places, not a new mesh of every
// marker with its colours and indices, compared and built each frame.

#include <cstdint>
#include <optional>
#include <vector>

#include "app/drawing/bezier/overlays.h"
#include "app/shell/lines/lines.h"
#include "engine/ctx.h"
#include "engine/entity.h"
#include "engine/render.h"

namespace bezier {

struct NodeMarkerMesh {
  std::vector<NodeMarker> markers;       // as written into the mesh
  std::vector<std::size_t> first_quad;   // per marker, then one past the last
  float px = 0.0f;                       // the marker size they were written at
  float width_scale = 0.0f;
  engine::Handle<engine::Mesh> mesh;
  engine::Handle<engine::ColorMaterial> material;
  std::optional<engine::Entity> entity;
  std::vector<lines::LineSegment> scratch;
  // Per node mode and filled or not, the quad corners of a marker centred
  // at the origin at this size: a marker that only moved is this shape put
  // at its new centre.
  std::vector<std::optional<std::vector<engine::Vec3>>> shapes;
};

// Brings the kept mesh to `markers` at marker size `px` and the line
// renderer's width scale `s`; returns whether the mesh was written.
bool update_node_marker_mesh(NodeMarkerMesh& kept, engine::Mesh& mesh, const std::vector<NodeMarker>& markers,
                             float px, float s);

// Shows `markers` through the kept mesh, spawned at node_marker_depth() on
// first use (no markers: an empty mesh); the mesh is written only when
// something differs from what it shows.
void show_node_markers(engine::Ctx& ctx, NodeMarkerMesh& kept, const std::vector<NodeMarker>& markers, float px,
                       float s);

}  // namespace bezier
