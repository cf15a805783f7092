// The node markers' kept mesh: after any run of edits it shows what a mesh
// made afresh from the same markers shows, and a frame in which no marker
// changed leaves it unwritten.

#include "app/drawing/bezier/node_markers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/shell/lines/lines.h"
#include "engine/app.h"
#include "engine/components.h"
#include "engine/render.h"

namespace bezier {
namespace {

using objects::NodeMode;
using objects::Vec2;

// The mesh the markers make when laid out from nothing.
engine::Mesh fresh_marker_mesh(const std::vector<NodeMarker>& markers, float px, float s) {
  // Nothing is kept from earlier calls: the markers go in order into one new list of segments, so
  // the result depends on the arguments alone and can serve as the yardstick for the kept mesh.
  std::vector<lines::LineSegment> segments;
  for (const NodeMarker& m : markers) add_node_marker(segments, m, px);
  return lines::flat_geometry(segments, s);
}

// The sizes are compared first because the loop reads both arrays by the same index. Corner
// positions may differ by a thousandth, while colours and indices must match exactly. The ASSERT
// leaves only this helper, so a caller carries on after a failure.
void expect_same_marker_mesh(const engine::Mesh& kept, const engine::Mesh& fresh, const std::string& what) {
  ASSERT_EQ(kept.positions.size(), fresh.positions.size()) << what;
  for (std::size_t i = 0; i < kept.positions.size(); ++i) {
    EXPECT_NEAR(kept.positions[i].x, fresh.positions[i].x, 1e-3f) << what << " corner " << i;
    EXPECT_NEAR(kept.positions[i].y, fresh.positions[i].y, 1e-3f) << what << " corner " << i;
  }
  EXPECT_EQ(kept.colors, fresh.colors) << what;
  EXPECT_EQ(kept.indices, fresh.indices) << what;
}

std::vector<NodeMarker> row_of_markers() {
  // The steps of the test below reach into this row by index, so its order matters: marker 0
  // starts as an unselected Smooth one that is later selected and reshaped, and marker 3 is the
  // filled disc that turns into an outline.
  return {{{0, 0}, NodeMode::Smooth, false, false},
          {{40, 0}, NodeMode::Free, false, true},
          {{80, 0}, NodeMode::Sharp, false, false},
          {{120, 0}, NodeMode::Smooth, true, true},
          {{160, 0}, NodeMode::Free, true, true}};
}

TEST(NodeMarkerMesh, ShowsWhatAFreshMeshShowsAfterEachEdit) {
  struct Step {
    const char* what;
    // Also gets px, so that a step can change the zoom as well as the markers.
    std::function<void(std::vector<NodeMarker>&, float& px)> edit;
    bool written;  // whether the kept mesh must be written
  };
  // The steps build on each other: each edit applies to what the earlier ones left, and the 0.25
  // set by the zoom step holds to the end. After the shape change everything moves once more,
  // which would expose corners written to places that belong to the old quad count. The end goes
  // from five markers to four, to five and to none, so the mesh must shrink, grow and become
  // empty.
  const std::vector<Step> steps = {
      {"nothing changed", [](auto&, float&) {}, false},
      {"every marker moved", [](auto& m, float&) { for (auto& k : m) k.at = k.at + Vec2{3.5f, -1.25f}; }, true},
      {"one moved far", [](auto& m, float&) { m[2].at = {-500.0f, 900.0f}; }, true},
      {"selected, same shape", [](auto& m, float&) { m[0].selected = true; }, true},
      {"moved and unselected", [](auto& m, float&) { m[1].at = {7, 7}; m[1].selected = false; }, true},
      {"another shape (other quad count)", [](auto& m, float&) { m[0].mode = NodeMode::Sharp; }, true},
      {"filled disc to outline", [](auto& m, float&) { m[3].filled = false; }, true},
      {"moved after the shape change", [](auto& m, float&) { for (auto& k : m) k.at.y += 10.0f; }, true},
      {"zoom", [](auto&, float& px) { px = 0.25f; }, true},
      {"moved at the new zoom", [](auto& m, float&) { m[4].at.x -= 2.0f; }, true},
      {"a marker fewer", [](auto& m, float&) { m.pop_back(); }, true},
      {"a marker more", [](auto& m, float&) { m.push_back({{5, 5}, NodeMode::Free, false, false}); }, true},
      {"none", [](auto& m, float&) { m.clear(); }, true},
  };
  // Both live through the whole run: kept remembers what was laid out last, and mesh is what gets
  // updated from it.
  NodeMarkerMesh kept;
  engine::Mesh mesh;
  std::vector<NodeMarker> markers = row_of_markers();
  float px = 1.0f;
  const float s = 1.0f;
  // The first call has nothing to compare with and must report a write.
  ASSERT_TRUE(update_node_marker_mesh(kept, mesh, markers, px, s));
  expect_same_marker_mesh(mesh, fresh_marker_mesh(markers, px, s), "first");
  for (const Step& step : steps) {
    step.edit(markers, px);
    // The return value and the picture are checked separately, so a mesh that is wrong but
    // reported as unwritten is caught by the comparison that follows.
    EXPECT_EQ(update_node_marker_mesh(kept, mesh, markers, px, s), step.written) << step.what;
    expect_same_marker_mesh(mesh, fresh_marker_mesh(markers, px, s), step.what);
  }
}

// The markers shown through the world: one mesh entity above the line
// layer of the control lines, emptied when there are no markers.
struct ShownMarkers {
  std::vector<NodeMarker> markers;
};
void show_test_markers(engine::Ctx& ctx) {
  // Belongs to this system and lasts from frame to frame, as the comparison with the previous
  // markers requires.
  auto& kept = ctx.local<NodeMarkerMesh>();
  const std::vector<NodeMarker> markers = ctx.try_res<ShownMarkers>()->markers;
  show_node_markers(ctx, kept, markers, 1.0f, 1.0f);
}

TEST(NodeMarkerMesh, OneMeshEntityAboveTheControlLinesEmptiedWithoutMarkers) {
  engine::App app;
  // Sets up the render resources before the first update; shown() below reads the mesh out of the
  // asset store.
  engine::init_render_resources(app.world());
  app.insert_resource(ShownMarkers{row_of_markers()});
  app.add_systems(engine::Schedule::Update, engine::system("show", &show_test_markers));
  auto shown = [&]() -> const engine::Mesh* {
    auto q = app.world().query<const engine::Mesh2d, const engine::Transform>();
    // Anything but exactly one mesh entity gives null, so the null checks after each update also
    // catch a second entity or a missing one.
    if (q.size() != 1) return nullptr;
    auto [e, mesh, t] = *q.single();
    // The control lines lie at z = 3; the markers must be above them by less than a thousandth, so
    // as not to climb over other layers.
    EXPECT_GT(t.translation.z, 3.0f);
    EXPECT_LT(t.translation.z, 3.001f);
    return app.world().res<engine::Assets<engine::Mesh>>().get(mesh.mesh);
  };
  app.update();
  ASSERT_NE(shown(), nullptr);
  expect_same_marker_mesh(*shown(), fresh_marker_mesh(row_of_markers(), 1.0f, 1.0f), "shown");
  app.world().res_mut<ShownMarkers>()->markers.clear();
  app.update();
  ASSERT_NE(shown(), nullptr);
  // Without markers the entity stays and only its mesh is emptied. The refill below must then show
  // up in a single entity again.
  EXPECT_TRUE(shown()->indices.empty());
  app.world().res_mut<ShownMarkers>()->markers = row_of_markers();
  app.update();
  ASSERT_NE(shown(), nullptr);
  expect_same_marker_mesh(*shown(), fresh_marker_mesh(row_of_markers(), 1.0f, 1.0f), "shown again");
}

}  // namespace
}  // namespace bezier
