/*
 * Keeps one sprite entity for each editable point of the primary object's path. When the object
 * list is flagged as changed, the old sprites are despawned and a new set is spawned from a pure
 * listing of handle positions. A separate pass then rescales them to the camera zoom, so sprites
 * spawned at their base size reach the right size only once it has run.
 */
#include "app/bezier/handle_sprites.h"

#include <algorithm>

#include "app/bezier/overlays.h"
#include "app/canvas/canvas.h"
#include "engine/components.h"
#include "engine/render.h"
#include "engine/render_camera.h"
#include "model/bezier/tolerance.h"
#include "model/freehand/freehand_settings.h"
#include "model/objects/object_list.h"
#include "model/tools/active_tool.h"

namespace bezier {

using objects::NodeMode;
using tools::ActiveTool;

namespace {

bool in_selection(const objects::ObjectList& list, std::size_t j, std::size_t k) {
  return std::find(list.node_selection.begin(), list.node_selection.end(), objects::NodeRef{j, k}) !=
         list.node_selection.end();
}

bool is_node(HandleKind k) { return k == HandleKind::Node || k == HandleKind::EndNode; }

}  // namespace

std::vector<HandleSpot> handle_spots(const objects::ObjectList& list, ActiveTool tool, bool freehand_on) {
  std::vector<HandleSpot> out;
  if (tool != ActiveTool::Pen && tool != ActiveTool::Edit) return out;
  const objects::DesignObject* o = list.primary();
  if (!o || o->shape) return out;
  const bool freehand = freehand_in_charge(list, tool, freehand_on);
  for (std::size_t j = 0; j < o->subpaths.size(); ++j) {
    const objects::Subpath& sp = o->subpaths[j];
    const std::size_t n = sp.segments.size();
    // `node_modes` may be shorter than the node count; a node without an entry counts as not
    // sharp.
    auto sharp = [&](std::size_t k) { return k < sp.node_modes.size() && sp.node_modes[k] == NodeMode::Sharp; };
    for (std::size_t k = 0; k < n; ++k) {
      const objects::CubicSegment& s = sp.segments[k];
      // The node ending segment k: with three segments, the last one ends at node 0 when closed
      // and at node 3 when open.
      const std::size_t next = sp.closed && k + 1 == n ? 0 : k + 1;
      out.push_back({{j, k, HandleKind::Node}, s.p0});
      // Selecting either end shows both control points of the segment; a segment between two sharp
      // nodes shows none.
      const bool shown = !freehand && !(sharp(k) && sharp(next)) &&
                         (in_selection(list, j, k) || in_selection(list, j, next));
      if (shown) {
        out.push_back({{j, k, HandleKind::ControlOut}, s.p1});
        out.push_back({{j, k, HandleKind::ControlIn}, s.p2});
      }
      // An open path has one node more than it has segments, so the end node shares index k with
      // the last segment's start and only its kind tells them apart.
      if (k + 1 == n && !sp.closed) out.push_back({{j, k, HandleKind::EndNode}, s.p3});
    }
  }
  return out;
}

float handle_sprite_pixels(HandleKind kind) { return is_node(kind) ? 8.0f : 6.0f; }

// `at` is scaled by kUnitsPerMm, while `size` is already in canvas units.
void spawn_handle_sprite(engine::Ctx& ctx, objects::Vec2 at, engine::Color colour, float size, float z,
                         BezierHandle handle) {
  engine::Sprite sprite;
  sprite.tint = colour;
  sprite.custom_size = engine::Vec2{size, size};
  ctx.commands().spawn(std::move(sprite), engine::Transform::from_xyz(at.x * kUnitsPerMm, at.y * kUnitsPerMm, z),
                       handle);
}

void sync_handle_visuals(engine::Ctx& ctx) {
  auto list = ctx.try_res_mut<objects::ObjectList>();
  // The flag is used up here, so later calls return early until something sets it again.
  if (!list || !list.get().changed) return;
  list->changed = false;
  const std::vector<engine::Entity> old = ctx.query<const BezierHandle>().entities();
  for (const engine::Entity e : old) ctx.commands().despawn(e);
  const auto* tool = ctx.try_res<ActiveTool>();
  const auto* freehand = ctx.try_res<freehand::FreehandSettings>();
  if (!tool) return;
  for (const HandleSpot& s : handle_spots(list.get(), *tool, freehand && freehand->freehand)) {
    // Node sprites are fully transparent; control points are visible and lie above them, at z 5
    // against 4.
    if (is_node(s.handle.kind))
      spawn_handle_sprite(ctx, s.at, engine::Color::linear_rgba(0, 0, 0, 0), 8.0f, 4.0f, s.handle);
    else
      spawn_handle_sprite(ctx, s.at, engine::Color::srgba(0.2f, 0.8f, 1.0f, 1.0f), 6.0f, 5.0f, s.handle);
  }
}

void update_handle_sprite_sizes(engine::Ctx& ctx) {
  float zoom = 1.0f;
  {
    auto q = ctx.query<const engine::OrthographicProjection>().with<canvas::MainCamera>();
    if (auto one = q.single()) zoom = std::get<1>(*one).scale;
  }
  const std::vector<engine::Entity> sprites = ctx.query<const BezierHandle>().entities();
  for (const engine::Entity e : sprites) {
    const BezierHandle* h = ctx.get<BezierHandle>(e);
    auto sprite = ctx.get_mut<engine::Sprite>(e);
    if (!h || !sprite) continue;
    // At a scale of 0.5 a node sprite is 4 units wide and a control point 3, which keeps their
    // size on screen constant.
    const float d = handle_sprite_pixels(h->kind) * zoom;
    sprite->custom_size = engine::Vec2{d, d};
  }
}

}  // namespace bezier
