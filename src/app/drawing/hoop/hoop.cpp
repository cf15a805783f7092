/*
 * Keeps the canvas in step with the Hoops resource and lets the pointer edit it. setup_hoop_fabric
 * creates one mesh and one material that all fabric quads share, and sync_canvas_colours does
 * nothing until they exist. After that it matches entities to frames by id whenever the frames or
 * the fabric colour change. Outlines have no entities: draw_hoop_frame issues them as gizmo lines
 * on each run. handle_hoop_drag writes Hoops only on a real difference, so an idle pointer does
 * not trigger the sync.
 */
#include "app/drawing/hoop/hoop.h"

#include <algorithm>
#include <cmath>

#include "app/shell/gui/gui.h"
#include "app/document/pointer/pointer.h"
#include "app/shell/theme/fabric_color.h"
#include "app/panel/ui_side_panel/layer_panel_tab.h"
#include "model/objects/object_list.h"
#include "model/tools/active_tool.h"

namespace hoop {

engine::Color clear_color_for(const engine::Color& fabric, bool any_visible) {
  if (!any_visible) return fabric;
  const engine::Color h = fabric.to_hsla();
  float l = h.c2 - 0.07f;
  // Lightness 0.5 becomes 0.43. Lightness 0.12 would fall to 0.05, below the limit, so it becomes
  // 0.19 and still differs from the fabric.
  if (l < 0.1f) l = h.c2 + 0.07f;
  l = std::clamp(l, 0.0f, 1.0f);
  return engine::Color::hsla(h.c0 * 1.0f, h.c1 * 0.7f, l, h.alpha);
}

engine::Transform fabric_transform(const HoopFrame& f) {
  engine::Transform t;
  t.translation = engine::Vec3{f.center_mm.x * kPixelsPerMm, f.center_mm.y * kPixelsPerMm, kFabricDepth};
  t.rotation = 0.0f;
  t.scale = engine::Vec3{f.width_mm * kPixelsPerMm, f.height_mm * kPixelsPerMm, 1.0f};
  return t;
}

std::vector<std::pair<engine::Vec2, engine::Vec2>> dashes(engine::Vec2 a, engine::Vec2 b) {
  std::vector<std::pair<engine::Vec2, engine::Vec2>> out;
  const engine::Vec2 d = b - a;
  const float len = geom::length(d);
  // Written as a negation so that a NaN length also returns no dashes, and so that the division
  // below never sees zero.
  if (!(len > 0.0f)) return out;
  const engine::Vec2 dir = d * (1.0f / len);
  // Dash starts counted, not summed, so a long edge gathers no rounding drift.
  for (int k = 0;; ++k) {
    const float t = float(k) * kDashStep;
    // A 20 mm edge is 75.59 long and gets starts at 0, 30.236 and 60.472. The third dash would end
    // at 79.37 and is cut to 75.59. An edge that ends inside a gap simply ends without a dash.
    if (!(t < len)) break;
    out.emplace_back(a + dir * t, a + dir * std::min(t + kDashLength, len));
  }
  return out;
}

std::vector<std::pair<engine::Vec2, engine::Vec2>> frame_edges(const HoopFrame& f) {
  // Canvas y grows upwards here, so y1 is the top edge. A frame 100 mm wide centred on 0 runs from
  // x0 = -188.975 to x1 = 188.975.
  const float x0 = (f.center_mm.x - f.width_mm / 2) * kPixelsPerMm;
  const float x1 = (f.center_mm.x + f.width_mm / 2) * kPixelsPerMm;
  const float y0 = (f.center_mm.y - f.height_mm / 2) * kPixelsPerMm;
  const float y1 = (f.center_mm.y + f.height_mm / 2) * kPixelsPerMm;
  return {{{x0, y1}, {x1, y1}}, {{x1, y1}, {x1, y0}}, {{x1, y0}, {x0, y0}}, {{x0, y0}, {x0, y1}}};
}

void setup_hoop_fabric(engine::Ctx& ctx) {
  engine::Mesh quad;
  // The quad has side 1 and is centred on the origin, so the scale in fabric_transform is directly
  // the frame's size and its translation the frame's centre.
  quad.positions = {{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}};
  quad.indices = {0, 1, 2, 0, 2, 3};
  auto mesh = ctx.res_mut<engine::Assets<engine::Mesh>>()->add(std::move(quad));
  const engine::Color fabric = ctx.res<theme::FabricColor>().color;
  const auto mode = fabric.alpha < 1.0f ? engine::AlphaMode::Blend : engine::AlphaMode::Opaque;
  auto material = ctx.res_mut<engine::Assets<engine::ColorMaterial>>()->add(engine::ColorMaterial{fabric, {}, mode});
  ctx.commands().insert_resource(HoopFabricAssets{std::move(mesh), std::move(material)});
}

void sync_canvas_colours(engine::Ctx& ctx) {
  const auto* assets = ctx.try_res<HoopFabricAssets>();
  // The assets arrive through a command in setup_hoop_fabric, so they may not be there yet.
  if (!assets) return;
  // Both count as changed on the system's first run.
  if (!ctx.is_changed<theme::FabricColor>() && !ctx.is_changed<Hoops>()) return;
  const engine::Color fabric = ctx.res<theme::FabricColor>().color;
  const Hoops& hoops = ctx.res<Hoops>();

  // With no frames at all this is false, and the plain fabric colour fills the canvas.
  const bool any_visible = std::any_of(hoops.hoops.begin(), hoops.hoops.end(), [](auto& f) { return f.visible; });
  ctx.set_if_neq(engine::ClearColor{clear_color_for(fabric, any_visible)});

  auto find_frame = [&](std::uint32_t id) -> const HoopFrame* {
    for (const auto& f : hoops.hoops)
      if (f.id == id) return &f;
    return nullptr;
  };
  auto target_visibility = [](const HoopFrame& f) {
    return f.visible ? engine::Visibility::Inherited : engine::Visibility::Hidden;
  };

  // Ids that have a quad, filled first from existing entities and then from new ones. The second
  // loop spawns whatever is missing from it.
  std::vector<std::uint32_t> have;
  const std::vector<engine::Entity> entities = ctx.query<const HoopFabric>().entities();
  for (const engine::Entity e : entities) {
    const std::uint32_t id = ctx.get<HoopFabric>(e)->id;
    const HoopFrame* f = find_frame(id);
    if (!f) {
      // The frame was removed from the list, so its quad goes too. A hidden frame keeps its entity
      // and changes only its visibility.
      ctx.commands().despawn(e);
      continue;
    }
    have.push_back(id);
    const engine::Transform want = fabric_transform(*f);
    const engine::Transform* t = ctx.get<engine::Transform>(e);
    // Components are inserted only when absent or different, so moving one hoop leaves the others'
    // transforms alone.
    if (!t || !(*t == want)) ctx.commands().insert(e, want);
    const engine::Visibility vis = target_visibility(*f);
    const engine::Visibility* v = ctx.get<engine::Visibility>(e);
    if (!v || *v != vis) ctx.commands().insert(e, vis);
  }
  for (const auto& f : hoops.hoops) {
    if (std::find(have.begin(), have.end(), f.id) != have.end()) continue;
    // Recording the id at once means that two frames with the same id get one quad, taken from the
    // first of them.
    have.push_back(f.id);
    ctx.commands().spawn(HoopFabric{f.id}, engine::Mesh2d{assets->mesh}, engine::MeshMaterial2d{assets->material},
                         fabric_transform(f), target_visibility(f));
  }

  auto& materials = *ctx.res_mut<engine::Assets<engine::ColorMaterial>>();
  // Compares through the read access first and asks for mutable access only when the colour really
  // differs. One write recolours all quads, since they share the material.
  if (const auto* m = materials.get(assets->material); m && !(m->color == fabric))
    materials.get_mut(assets->material)->color = fabric;
}

void draw_hoop_frame(engine::Ctx& ctx) {
  const Hoops& hoops = ctx.res<Hoops>();
  auto gizmos = ctx.res_mut<engine::Gizmos>();
  // Empty when no hoop is active, in which case all visible frames are dashed.
  const auto active = hoops.active_index();
  for (std::size_t i = 0; i < hoops.hoops.size(); ++i) {
    const HoopFrame& f = hoops.hoops[i];
    if (!f.visible) continue;
    const engine::Color c = engine::Color::srgba(f.color[0] / 255.0f, f.color[1] / 255.0f, f.color[2] / 255.0f, 1.0f);
    for (const auto& [a, b] : frame_edges(f)) {
      if (active && *active == i) {
        gizmos->line_2d(a, b, c);
        continue;
      }
      for (const auto& [s, e] : dashes(a, b)) gizmos->line_2d(s, e, c);
    }
  }
}

void handle_hoop_drag(engine::Ctx& ctx) {
  auto drag = ctx.try_res_mut<HoopDrag>();
  auto hoops = ctx.try_res_mut<Hoops>();
  if (!drag || !hoops) return;
  // The drag state is touched on each run, so it is written without marking the resource as
  // changed.
  HoopDrag& d = drag.bypass_change_detection();
  // Reset ahead of the early returns below, so that a press claimed in one frame is not still
  // reported in the next.
  d.took_pointer = false;
  const auto* tool = ctx.try_res<tools::ActiveTool>();
  const auto* tab = ctx.try_res<ui_side_panel::LayerPanelTab>();
  if (!tool || *tool != tools::ActiveTool::Select || !tab || *tab != ui_side_panel::LayerPanelTab::Hoop) {
    // Leaving the tool or the tab ends a drag in progress, so coming back with the button held
    // does not resume it.
    d.dragging.reset();
    return;
  }
  const auto* ptr = ctx.try_res<pointer::CanvasPointer>();
  // A pointer without a canvas position only skips the frame. The drag itself is kept and
  // continues once a position is known again.
  if (!ptr || !ptr->world) return;
  HoopDragInput in;
  in.q = geom::Vec2(ptr->world->x, ptr->world->y);
  in.pressed = ptr->buttons.just_pressed(engine::MouseButton::Left);
  in.held = ptr->buttons.pressed(engine::MouseButton::Left);
  in.gui_wants = gui::context_ready() && gui::wants_pointer();
  if (!d.dragging && !in.pressed) return;
  // The step works on a copy, which is stored only if it differs. Writing it back unconditionally
  // would make sync_canvas_colours see a change on each run of a drag, even with the pointer at
  // rest.
  Hoops next = hoops.get();
  auto list = ctx.try_res_mut<objects::ObjectList>();
  std::vector<std::uint32_t> selection = list ? list.get().selected : std::vector<std::uint32_t>{};
  const bool deselected = hoop_drag_step(next, d, in, selection);
  if (next != hoops.get()) *hoops = std::move(next);
  // The object selection is cleared only when hoop_drag_step asks for it, and the list is flagged
  // so that its users notice.
  if (deselected && list) {
    list->selected.clear();
    list->changed = true;
  }
}

void HoopPlugin::build(engine::App& app) {
  // Resources that are already present, such as loaded hoops, keep their values.
  app.insert_resource_if_absent(Hoops{})
      .insert_resource_if_absent(HoopDefaults{})
      .insert_resource_if_absent(HoopDrag{})
      .insert_resource_if_absent(theme::FabricColor{})
      .add_systems(engine::Schedule::Startup, engine::system("hoop::setup_hoop_fabric", &setup_hoop_fabric))
      .add_systems(engine::Schedule::Update, engine::system("hoop::draw_hoop_frame", &draw_hoop_frame))
      // Before the canvas tools, which leave a press taken here alone.
      .add_systems(engine::Schedule::Update, engine::system("hoop::handle_hoop_drag", &handle_hoop_drag)
                                                  .before("bezier::handle_select_tool"))
      .add_systems(engine::Schedule::Update, engine::system("hoop::sync_canvas_colours", &sync_canvas_colours));
}

}  // namespace hoop
