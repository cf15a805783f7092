/*
 * Keeps one mesh of node markers in step with a marker list, writing as little of it as it can.
 * show_node_markers creates the entity and returns early when nothing differs; otherwise
 * update_node_marker_mesh patches single markers or hands over to lay_out for a full rebuild. They
 * share NodeMarkerMesh, whose marker list, quad offsets, size and width scale must describe what
 * the mesh holds, since the patches are placed by them.
 */
#include "app/drawing/bezier/node_markers.h"

#include <span>

#include "engine/components.h"

namespace bezier {

namespace {

// The quad corners of a marker of this shape centred at the origin.
const std::vector<engine::Vec3>& marker_shape(NodeMarkerMesh& kept, const NodeMarker& marker) {
  // Two slots per mode, outline then filled: mode value 1 filled gives slot 3. Selection is left
  // out because only positions are kept, not colours.
  const std::size_t key = std::size_t(marker.mode) * 2 + (marker.filled ? 1 : 0);
  if (kept.shapes.size() <= key) kept.shapes.resize(key + 1);
  std::optional<std::vector<engine::Vec3>>& shape = kept.shapes[key];
  if (!shape) {
    NodeMarker at_origin = marker;
    at_origin.at = objects::Vec2{0.0f, 0.0f};
    std::vector<lines::LineSegment> segments;
    // Built at the kept size, which equals the caller's size here because a change of size leads
    // to lay_out instead.
    add_node_marker(segments, at_origin, kept.px);
    engine::Mesh m;
    lines::flat_geometry_into(m, segments, kept.width_scale);
    shape = std::move(m.positions);
  }
  return *shape;
}

// Every marker's segments into one list, with the quads each makes.
void lay_out(NodeMarkerMesh& kept, engine::Mesh& mesh, const std::vector<NodeMarker>& markers, float px, float s) {
  kept.scratch.clear();
  // Running offsets that start at 0: markers of 16, 4 and 10 quads give 0, 16, 20, 30, so a
  // marker's count is the difference of two neighbours.
  kept.first_quad.assign(1, 0);
  kept.first_quad.reserve(markers.size() + 1);
  std::size_t quads = 0;
  for (const NodeMarker& m : markers) {
    const std::size_t from = kept.scratch.size();
    add_node_marker(kept.scratch, m, px);
    quads += lines::flat_quad_count(std::span(kept.scratch).subspan(from));
    kept.first_quad.push_back(quads);
  }
  lines::flat_geometry_into(mesh, kept.scratch, s);
  kept.markers = markers;
  // Compared before the new size is stored below. A rebuild for another reason, such as a changed
  // number of markers, keeps the shapes.
  if (kept.px != px || kept.width_scale != s) kept.shapes.clear();
  kept.px = px;
  kept.width_scale = s;
}

}  // namespace

bool update_node_marker_mesh(NodeMarkerMesh& kept, engine::Mesh& mesh, const std::vector<NodeMarker>& markers,
                             float px, float s) {
  // The offsets' length is tested before back() is called, as the list is empty before the first
  // layout. The last check, at four corners per quad, catches a mesh that no longer holds what was
  // written.
  const bool same_layout = kept.markers.size() == markers.size() && kept.px == px && kept.width_scale == s &&
                           kept.first_quad.size() == markers.size() + 1 &&
                           mesh.positions.size() == kept.first_quad.back() * 4;
  if (!same_layout) {
    lay_out(kept, mesh, markers, px, s);
    return true;
  }
  bool wrote = false;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    if (markers[i] == kept.markers[i]) continue;
    const std::size_t first = kept.first_quad[i], count = kept.first_quad[i + 1] - first;
    // The old marker with the new place equals the new one only if mode, fill and selection are
    // unchanged; then the colours in the mesh still hold and positions are enough.
    NodeMarker moved = kept.markers[i];
    moved.at = markers[i].at;
    if (moved == markers[i]) {
      // Only moved: the marker's shape put at its new place.
      const std::vector<engine::Vec3>& shape = marker_shape(kept, markers[i]);
      // A shape of another size would run into the next marker's corners, so it falls through to
      // the full write below.
      if (shape.size() == count * 4) {
        engine::Vec3* out = mesh.positions.data() + first * 4;
        const float x = markers[i].at.x, y = markers[i].at.y;
        for (const engine::Vec3& o : shape) *out++ = engine::Vec3{x + o.x, y + o.y, 0.0f};
        kept.markers[i] = markers[i];
        wrote = true;
        continue;
      }
    }
    kept.scratch.clear();
    add_node_marker(kept.scratch, markers[i], px);
    if (lines::flat_quad_count(kept.scratch) != count) {
      // Another shape: the quads after it move along.
      lay_out(kept, mesh, markers, px, s);
      // The rebuild covered the whole list, including the markers not yet visited.
      return true;
    }
    lines::put_flat_quads(mesh, first, kept.scratch, s);
    kept.markers[i] = markers[i];
    wrote = true;
  }
  return wrote;
}

void show_node_markers(engine::Ctx& ctx, NodeMarkerMesh& kept, const std::vector<NodeMarker>& markers, float px,
                       float s) {
  // Leaves before the asset stores are requested, so no entity is made until there is a first
  // marker.
  if (markers.empty() && kept.markers.empty()) return;
  auto meshes = ctx.try_res_mut<engine::Assets<engine::Mesh>>();
  auto materials = ctx.try_res_mut<engine::Assets<engine::ColorMaterial>>();
  if (!meshes || !materials) return;
  if (!kept.entity) {
    kept.mesh = meshes->add(engine::Mesh{});
    kept.material = materials->add(
        engine::ColorMaterial{engine::Color::linear_rgba(1, 1, 1, 1), {}, engine::AlphaMode::Blend});
    kept.entity = ctx.commands()
                      .spawn(engine::Mesh2d{kept.mesh}, engine::MeshMaterial2d{kept.material},
                             engine::Transform::from_xyz(0.0f, 0.0f, node_marker_depth()))
                      .id();
  }
  if (markers.empty()) {
    // Emptying both lists makes the next call with markers fail the layout check and build the
    // mesh afresh.
    kept.markers.clear();
    kept.first_quad.clear();
    if (engine::Mesh* m = meshes->get_mut(kept.mesh)) {
      m->positions.clear();
      m->colors.clear();
      m->indices.clear();
    }
    return;
  }
  // Compared before the mesh is touched: a write marks it for upload.
  const engine::Mesh* now = meshes.get().get(kept.mesh);
  if (!now) return;
  if (kept.markers == markers && kept.px == px && kept.width_scale == s &&
      kept.first_quad.size() == markers.size() + 1 && now->positions.size() == kept.first_quad.back() * 4)
    return;
  if (engine::Mesh* m = meshes->get_mut(kept.mesh)) update_node_marker_mesh(kept, *m, markers, px, s);
}

}  // namespace bezier
