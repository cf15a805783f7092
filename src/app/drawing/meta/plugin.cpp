#include "app/drawing/meta/plugin.h"

#include "app/drawing/meta/drawing.h"
#include "app/panel/ui_side_panel/meta_node_section.h"
#include "app/panel/ui_side_panel/side_panel.h"

#include "algo/meta/tool.h"
#include "app/document/canvas/canvas.h"
#include "app/shell/gui/gui.h"
#include "app/document/pointer/pointer.h"
#include "engine/components.h"
#include "engine/ctx.h"
#include "engine/input.h"
#include "engine/render_camera.h"
#include "model/objects/object_list.h"
#include "model/tools/active_tool.h"
#include "model/tools/meta_mode.h"

namespace meta {

namespace {

// What the meta tool may change in a frame.
struct MetaTouched {
  std::vector<objects::Subpath> subpaths;
  std::optional<objects::Vec2> fill_center, start_point, end_point;
  bool stale = false;
  std::optional<MetaSelection> selection;
  bool operator==(const MetaTouched&) const = default;
};

MetaTouched meta_touched(const objects::DesignObject& o, const objects::ObjectList& list) {
  return {o.subpaths, o.fill_center, o.start_point, o.end_point, o.stale, list.meta_selection};
}

}  // namespace

void handle_meta_input(engine::Ctx& ctx) {
  const auto* tool = ctx.try_res<tools::ActiveTool>();
  if (!tool || *tool != tools::ActiveTool::Meta) return;
  const auto* ptr = ctx.try_res<pointer::CanvasPointer>();
  if (!ptr) return;
  MetaToolInput in;
  in.right_pressed = ptr->buttons.just_pressed(engine::MouseButton::Right);
  in.left_held = ptr->buttons.pressed(engine::MouseButton::Left);
  in.left_pressed = ptr->buttons.just_pressed(engine::MouseButton::Left);
  if (!in.right_pressed && !in.left_held) return;
  if (gui::context_ready() && gui::wants_pointer()) return;
  if (!ptr->world) return;
  in.p = objects::Vec2(ptr->world->x, ptr->world->y);
  if (const auto* mode = ctx.try_res<tools::MetaMode>()) in.mode = *mode;
  float scale = 1.0f;
  {
    auto cams = ctx.query<const engine::OrthographicProjection>().with<canvas::MainCamera>();
    if (auto cam = cams.single()) scale = std::get<1>(*cam).scale;
  }
  float factor = 1.0f;
  if (ptr->source == pointer::PointerSource::Finger) factor = 3.0f;
  else if (ptr->source == pointer::PointerSource::Pen) factor = 1.5f;
  in.tol = tolerances(factor, scale);
  auto list = ctx.try_res_mut<objects::ObjectList>();
  auto cache = ctx.try_res_mut<stitches::ArcTableCache>();
  if (!list || !cache) return;
  // The tool changes only the primary object's paths (meta nodes and node
  // properties), fill centre, start and end points and stale flag, and the
  // meta selection: those are kept and compared afterwards, so a frame that
  // changes nothing leaves the list unmarked without copying the design.
  objects::ObjectList& live = list.bypass_change_detection();
  const objects::DesignObject* primary = live.primary();
  if (!primary) return;
  const MetaTouched before = meta_touched(*primary, live);
  if (!step_meta_tool(live, *cache, in)) return;
  const objects::DesignObject* after = live.primary();
  if (!after || !(meta_touched(*after, live) == before)) list.set_changed();
}

void MetaPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(tools::MetaMode::Nodes);
  app.insert_resource_if_absent(stitches::ArcTableCache{});
  app.add_systems(engine::Schedule::Update, engine::system("meta::handle_meta_input", &handle_meta_input));
  app.add_systems(engine::Schedule::Update, engine::system("meta::draw_meta_nodes", &draw_meta_nodes));
  // The width, angle and blend editors are the body of the side panel's
  // "Meta node" section.
  ui_side_panel::register_section_body(app, ui_side_panel::PropertySection::MetaNode,
                                       &ui_side_panel::meta_node_section);
}

}  // namespace meta
