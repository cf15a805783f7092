/*
 * Drives the Bézier plugin headlessly, one hand-stepped frame at a time, and checks what it leaves
 * in the app's resources. Each test builds an ObjectList, hands it to a Harness with an active
 * tool, adds any further settings as resources, then feeds in clicks, keys or messages and reads
 * the list back. Input goes straight into the pointer and keyboard resources, so an event has no
 * effect until the next update. State carries over between calls on one Harness, which is why
 * table-driven tests build a new one for each row.
 */
#include "app/drawing/bezier/plugin.h"

#include <gtest/gtest.h>

#include "app/shell/lines/lines.h"
#include "app/document/pointer/pointer.h"
#include "app/drawing/command_bar/requests.h"
#include "app/drawing/tools/toolbar.h"
#include "model/freehand/freehand_settings.h"
#include "model/freehand/stroke.h"
#include "model/preferences/editor_settings.h"
#include "engine/components.h"
#include "engine/input.h"
#include "engine/render.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"
#include "model/tools/active_tool.h"
#include "model/tools/meta_mode.h"
#include "support/model_fixtures.h"

namespace bezier {
namespace {

using objects::ObjectList;
using tools::ActiveTool;

// The plugin on its own, with a pointer record the test writes.
struct Harness {
  engine::App app;

  // Puts the tool, the list and the input and selection resources in place before the plugin is
  // added. Settings for the pen or freehand are left out; a test that depends on them inserts them
  // before its first update.
  Harness(ActiveTool tool, ObjectList list) {
    app.insert_resource(tool);
    app.insert_resource(std::move(list));
    app.insert_resource(pointer::CanvasPointer{});
    app.insert_resource(engine::ButtonInput<engine::KeyCode>{});
    app.insert_resource(objects::SelectScaleState{});
    app.insert_resource(objects::SelectRotateState{});
    app.insert_resource(objects::SelectHandleMode{});
    app.insert_resource(objects::BoxSelectRect{});
    app.add_plugin<BezierPlugin>();
  }
  const ObjectList& list() { return app.world().res<ObjectList>(); }

  // A press at p in one frame and the release in the next.
  void click(objects::Vec2 p) {
    // The resource is fetched again for the release because a whole frame runs in between. The
    // position stays at p, so press and release happen at the same point.
    auto ptr = app.world().res_mut<pointer::CanvasPointer>();
    ptr->world = engine::Vec2{p.x, p.y};
    ptr->buttons.clear();
    ptr->buttons.press(engine::MouseButton::Left);
    app.update();
    auto again = app.world().res_mut<pointer::CanvasPointer>();
    again->buttons.clear();
    again->buttons.release(engine::MouseButton::Left);
    app.update();
  }
  // Runs one frame with the key down. The release is recorded after that frame, so the plugin can
  // see it only if the test runs another update.
  void key(engine::KeyCode k) {
    auto keys = app.world().res_mut<engine::ButtonInput<engine::KeyCode>>();
    keys->clear();
    keys->press(k);
    app.update();
    app.world().res_mut<engine::ButtonInput<engine::KeyCode>>()->release(k);
  }
};

ObjectList unarmed() {
  ObjectList l;
  l.pending_new_bezier = false;
  return l;
}

TEST(BezierPlugin, PenClicksCreateNothingUntilCreateBezierIsArmed) {
  Harness h(ActiveTool::Pen, unarmed());
  h.click({1, 1});
  h.click({20, 1});
  EXPECT_TRUE(h.list().objects.empty());

  // The same two clicks are repeated with only this flag changed, so the flag alone accounts for
  // the different result.
  h.app.world().res_mut<ObjectList>()->pending_new_bezier = true;
  h.click({1, 1});
  h.click({20, 1});
  ASSERT_EQ(h.list().objects.size(), 1u);
  EXPECT_EQ(h.list().objects[0].name, "Object 1");
  // Two clicks place two nodes, and two nodes are joined by one segment.
  EXPECT_EQ(h.list().objects[0].subpaths.at(0).segments.size(), 1u);
  EXPECT_FALSE(h.list().pending_new_bezier);
}

TEST(BezierPlugin, WithNothingSelectedTheSelectToolOffersPointerAndRuler) {
  Harness h(ActiveTool::Select, ObjectList{});  // a new list arms the pen
  h.app.update();
  EXPECT_FALSE(h.list().pending_new_bezier);
  EXPECT_EQ(tools::offered_tools(h.list()), (std::vector<ActiveTool>{ActiveTool::Select, ActiveTool::Ruler}));
}

TEST(BezierPlugin, SelectToolPicksAndDeleteRemoves) {
  ObjectList l = unarmed();
  l.add_new_object();
  l.objects[0].subpaths = {objects::Subpath{{{{0, 0}, {3, 0}, {7, 0}, {10, 0}}}, {}, {}, {}, false}};
  // With the selection emptied, the single entry expected below can only come from the click.
  l.selected.clear();
  Harness h(ActiveTool::Select, std::move(l));
  // The control points all lie on y = 0, and at t = 0.5 the curve is at x = (0 + 3*3 + 3*7 + 10) /
  // 8 = 5. The click therefore misses the curve by 0.2 and must be picked by tolerance.
  h.click({5, 0.2f});
  ASSERT_EQ(h.list().selected.size(), 1u);
  h.key(engine::KeyCode::Delete);
  EXPECT_TRUE(h.list().objects.empty());
}

ObjectList with_open_path() {
  ObjectList l = unarmed();
  l.add_new_object();
  objects::Subpath p;
  p.segments = {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}};
  // Replaces whatever subpaths the new object came with, so tests can count from exactly one.
  l.objects[0].subpaths = {p};
  return l;
}

TEST(BezierPlugin, DeleteRequestRemovesTheSelectionLikeTheKey) {
  ObjectList l = with_open_path();
  l.add_new_object();
  Harness h(ActiveTool::Select, std::move(l));
  h.app.update();
  h.app.world().write_message(command_bar::DeleteRequest{});
  h.app.update();
  EXPECT_EQ(h.list().objects.size(), 1u);
  h.app.update();  // a request is answered once
  EXPECT_EQ(h.list().objects.size(), 1u);
}

// The pen's node markers show while freehand is armed and go while a
// freehand stroke is being drawn, so they do not sit under the stroke.
TEST(BezierPlugin, MarkersHideWhileAFreehandStrokeIsDrawn) {
  for (bool drawing : {false, true}) {
    Harness h(ActiveTool::Pen, with_open_path());
    h.app.insert_resource(freehand::FreehandSettings{40, 2, true});
    h.app.insert_resource(lines::Lines2d{});
    engine::init_render_resources(h.app.world());
    freehand::FreehandStroke stroke;
    // A stroke counts as being drawn once it has a target; the default one has none.
    if (drawing) stroke.target = freehand::StrokeTarget{freehand::AddSubpath{h.list().objects[0].id}};
    h.app.insert_resource(stroke);
    h.app.update();
    // The lines in the line buffer and the markers in their kept mesh.
    std::size_t segments = 0;
    for (const auto& [key, layer] : h.app.world().res<lines::Lines2d>().segments) segments += layer.size();
    const auto& meshes = h.app.world().res<engine::Assets<engine::Mesh>>();
    // Six indices make two triangles, taken here as one quad: a mesh with 12 indices adds 2. Only
    // zero or non-zero matters below.
    for (auto [e, mesh] : h.app.world().query<const engine::Mesh2d>())
      if (const engine::Mesh* m = meshes.get(mesh.mesh)) segments += m->indices.size() / 6;
    if (drawing)
      EXPECT_EQ(segments, 0u);
    else
      EXPECT_GT(segments, 0u);
  }
}

TEST(BezierPlugin, PenFollowsTheDrawingPreferences) {
  struct Case {
    const char* what;
    preferences::EditorSettings settings;
    bool freehand;
    std::size_t objects;    // after a click away from the path's ends
    std::size_t subpaths;   // of the first object
  };
  preferences::EditorSettings per_path;
  per_path.pen_new_object_per_path = true;
  const Case cases[] = {
      {"a further path in the object", {}, false, 1, 2},
      {"a new object for each path", per_path, false, 2, 1},
      {"freehand draws instead", {}, true, 1, 1},
  };
  for (const Case& c : cases) {
    Harness h(ActiveTool::Pen, with_open_path());
    h.app.insert_resource(c.settings);
    h.app.insert_resource(freehand::FreehandSettings{40, 2, c.freehand});
    // (50, 50) is far from the path's ends at (0, 0) and (3, 0), so the click cannot continue it.
    // One click is enough to raise a count, before any segment exists.
    h.click({50, 50});
    EXPECT_EQ(h.list().objects.size(), c.objects) << c.what;
    EXPECT_EQ(h.list().objects[0].subpaths.size(), c.subpaths) << c.what;
  }
}

TEST(BezierPlugin, NewPenObjectsMatchTheLastDrawableStyle) {
  ObjectList l = with_open_path();
  objects::StitchStyle::Fill fill;
  fill.algorithm = objects::FillAlgorithm::Meander{};
  // Both underlays start switched on, so finding them off later shows that they were dropped.
  fill.underlay.contour = fill.underlay.tatami = true;
  l.objects[0].stitch_style = fill;
  // The new object goes to the front of the list: the fill moves to index 1, and index 0 is now
  // the object that becomes satin.
  l.add_new_object();
  l.objects[0].stitch_style = objects::StitchStyle::SatinColumn{};
  l.selected = {l.objects[1].id};  // the fill first
  Harness h(ActiveTool::Select, std::move(l));
  preferences::EditorSettings match;
  match.pen_match_last_style = true;
  h.app.insert_resource(match);
  h.app.update();
  ASSERT_TRUE(h.list().current_style);
  const auto* kept = h.list().current_style->get_if<objects::StitchStyle::Fill>();
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->underlay.contour || kept->underlay.tatami);  // meander keeps no underlay
  // A satin column as primary leaves the remembered style.
  h.app.world().res_mut<ObjectList>()->selected = {h.list().objects[0].id};
  h.app.update();
  ASSERT_TRUE(h.list().current_style);
  EXPECT_TRUE(h.list().current_style->is<objects::StitchStyle::Fill>());
  // With the preference off there is no current style.
  h.app.world().res_mut<preferences::EditorSettings>()->pen_match_last_style = false;
  // The satin object is still selected, and it left the style alone a frame ago, so the preference
  // is what clears it.
  h.app.update();
  EXPECT_FALSE(h.list().current_style);
}

TEST(BezierPlugin, MetaModeFallsBackToNodes) {
  objects::style::Running redwork;
  redwork.redwork.enabled = true;
  struct Case {
    const char* name;
    ActiveTool tool;
    objects::StitchStyle style;
    bool selected;
    tools::MetaMode after;
  };
  // The first row meets every condition for keeping the mode; each later row breaks just one of
  // them.
  const Case cases[] = {
      {"meta tool on a running path keeps it", ActiveTool::Meta, objects::StitchStyle(objects::style::Running{}),
       true, tools::MetaMode::End},
      {"another tool", ActiveTool::Select, objects::StitchStyle(objects::style::Running{}), true,
       tools::MetaMode::Nodes},
      {"no primary object", ActiveTool::Meta, objects::StitchStyle(objects::style::Running{}), false,
       tools::MetaMode::Nodes},
      {"a style without start and end", ActiveTool::Meta, objects::StitchStyle(redwork), true,
       tools::MetaMode::Nodes},
  };
  for (const Case& c : cases) {
    objects::DesignObject o = model_ops_test::object(1, {model_ops_test::square(0, 0, 10)});
    o.stitch_style = c.style;
    Harness h(c.tool, model_ops_test::list_of({o}, c.selected ? std::vector<std::uint32_t>{1} : std::vector<std::uint32_t>{}));
    // Starting from End makes a fallback visible, since Nodes can then only be the result of the
    // update.
    h.app.insert_resource(tools::MetaMode::End);
    h.app.update();
    EXPECT_EQ(h.app.world().res<tools::MetaMode>(), c.after) << c.name;
  }
}

}  // namespace
}  // namespace bezier
