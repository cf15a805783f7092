#include "app/drawing/bezier/handle_sprites.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "app/drawing/bezier/overlays.h"
#include "app/document/canvas/canvas.h"
#include "engine/components.h"
#include "engine/render.h"
#include "engine/render_camera.h"
#include "model/bezier/tolerance.h"
#include "model/freehand/freehand_settings.h"
#include "model/objects/list_lookup.h"
#include "model/objects/object_list.h"
#include "model/tools/active_tool.h"

namespace bezier {

using objects::NodeMode;
using tools::ActiveTool;

namespace {

bool is_node(HandleKind k) { return k == HandleKind::Node || k == HandleKind::EndNode; }

}  // namespace

std::vector<HandleSpot> handle_spots(const objects::ObjectList& list, ActiveTool tool, bool freehand_on) {
  std::vector<HandleSpot> out;
  if (tool != ActiveTool::Pen && tool != ActiveTool::Edit) return out;
  const objects::DesignObject* o = list.primary();
  if (!o || o->shape) return out;
  const bool freehand = freehand_in_charge(list, tool, freehand_on);
  const objects::NodeSet nodes(list.node_selection);
  auto in_selection = [&nodes](std::size_t j, std::size_t k) { return nodes.contains(j, k); };
  for (std::size_t j = 0; j < o->subpaths.size(); ++j) {
    const objects::Subpath& sp = o->subpaths[j];
    const std::size_t n = sp.segments.size();
    auto sharp = [&](std::size_t k) { return k < sp.node_modes.size() && sp.node_modes[k] == NodeMode::Sharp; };
    for (std::size_t k = 0; k < n; ++k) {
      const objects::CubicSegment& s = sp.segments[k];
      const std::size_t next = sp.closed && k + 1 == n ? 0 : k + 1;
      out.push_back({{j, k, HandleKind::Node}, s.p0});
      const bool shown = !freehand && !(sharp(k) && sharp(next)) &&
                         (in_selection(j, k) || in_selection(j, next));
      if (shown) {
        out.push_back({{j, k, HandleKind::ControlOut}, s.p1});
        out.push_back({{j, k, HandleKind::ControlIn}, s.p2});
      }
      if (k + 1 == n && !sp.closed) out.push_back({{j, k, HandleKind::EndNode}, s.p3});
    }
  }
  return out;
}

float handle_sprite_pixels(HandleKind kind) { return is_node(kind) ? 8.0f : 6.0f; }

void spawn_handle_sprite(engine::Ctx& ctx, objects::Vec2 at, engine::Color colour, float size, float z,
                         BezierHandle handle) {
  engine::Sprite sprite;
  sprite.tint = colour;
  sprite.custom_size = engine::Vec2{size, size};
  ctx.commands().spawn(std::move(sprite), engine::Transform::from_xyz(at.x * kUnitsPerMm, at.y * kUnitsPerMm, z),
                       handle);
}

namespace {

float camera_zoom(engine::Ctx& ctx) {
  auto q = ctx.query<const engine::OrthographicProjection>().with<canvas::MainCamera>();
  if (auto one = q.single()) return std::get<1>(*one).scale;
  return 1.0f;
}

// The sprites as the last sync left them (entities in query order and the
// spot each shows), so that a sync changes only the sprites whose spot
// changed and, of a sprite that only moved, only its place.
struct SpriteMemo {
  std::vector<engine::Entity> entities;
  std::vector<HandleSpot> spots;
};

// The size the zoom change sync last sized sprites for.
struct SizedFor {
  std::optional<float> zoom;
};

}  // namespace

void sync_handle_visuals(engine::Ctx& ctx) {
  auto list = ctx.try_res_mut<objects::ObjectList>();
  if (!list || !list.get().changed) return;
  list->changed = false;
  SpriteMemo& memo = ctx.local<SpriteMemo>();
  const std::vector<engine::Entity> old = ctx.query<const BezierHandle>().entities();
  const auto* tool = ctx.try_res<ActiveTool>();
  const auto* freehand = ctx.try_res<freehand::FreehandSettings>();
  std::vector<HandleSpot> spots;
  if (tool) spots = handle_spots(list.get(), *tool, freehand && freehand->freehand);
  const float zoom = camera_zoom(ctx);
  const bool remembered = memo.entities == old && memo.spots.size() >= std::min(old.size(), spots.size());
  bool replaced = false;
  // The sprites already there take the first spots (a node drag moves every
  // one of thousands each frame: changed in place, not despawned and made
  // again); the rest are spawned or despawned.
  const std::size_t kept = std::min(old.size(), spots.size());
  for (std::size_t k = 0; k < kept; ++k) {
    const engine::Entity e = old[k];
    const HandleSpot& s = spots[k];
    const bool node = is_node(s.handle.kind);
    const engine::Transform place =
        engine::Transform::from_xyz(s.at.x * kUnitsPerMm, s.at.y * kUnitsPerMm, node ? 4.0f : 5.0f);
    if (remembered) {
      if (memo.spots[k] == s) continue;
      if (memo.spots[k].handle == s.handle) {
        if (auto t = ctx.get_mut<engine::Transform>(e)) {
          *t = place;
          continue;
        }
      }
    }
    const engine::Color tint = node ? engine::Color::linear_rgba(0, 0, 0, 0) : engine::Color::srgba(0.2f, 0.8f, 1.0f, 1.0f);
    const float size = handle_sprite_pixels(s.handle.kind) * zoom;
    const auto* handle = ctx.get<BezierHandle>(e);
    const auto* sprite = ctx.get<engine::Sprite>(e);
    const auto* transform = ctx.get<engine::Transform>(e);
    if (!handle || !sprite || !transform) {
      ctx.commands().despawn(e);
      spawn_handle_sprite(ctx, s.at, tint, size, node ? 4.0f : 5.0f, s.handle);
      replaced = true;
      continue;
    }
    if (!(*handle == s.handle)) *ctx.get_mut<BezierHandle>(e) = s.handle;
    if (sprite->tint != tint || is_node(handle->kind) != node) {
      auto m = ctx.get_mut<engine::Sprite>(e);
      m->tint = tint;
      m->custom_size = engine::Vec2{size, size};
    }
    if (!(*transform == place)) *ctx.get_mut<engine::Transform>(e) = place;
  }
  for (std::size_t k = kept; k < old.size(); ++k) ctx.commands().despawn(old[k]);
  for (std::size_t k = kept; k < spots.size(); ++k) {
    const HandleSpot& s = spots[k];
    const float size = handle_sprite_pixels(s.handle.kind) * zoom;
    if (is_node(s.handle.kind))
      spawn_handle_sprite(ctx, s.at, engine::Color::linear_rgba(0, 0, 0, 0), size, 4.0f, s.handle);
    else
      spawn_handle_sprite(ctx, s.at, engine::Color::srgba(0.2f, 0.8f, 1.0f, 1.0f), size, 5.0f, s.handle);
  }
  // Sprites spawned or despawned: the next sync finds other entities and
  // goes through them all once.
  if (replaced || old.size() != spots.size()) {
    memo.entities.clear();
    memo.spots.clear();
  } else {
    memo.entities = old;
    memo.spots = std::move(spots);
  }
}

void update_handle_sprite_sizes(engine::Ctx& ctx) {
  // The sync sizes the sprites it makes or changes for the zoom of their
  // frame; the rest are sized again only when the zoom changes.
  const float zoom = camera_zoom(ctx);
  SizedFor& sized = ctx.local<SizedFor>();
  if (sized.zoom == zoom) return;
  sized.zoom = zoom;
  const std::vector<engine::Entity> sprites = ctx.query<const BezierHandle>().entities();
  for (const engine::Entity e : sprites) {
    const BezierHandle* h = ctx.get<BezierHandle>(e);
    auto sprite = ctx.get_mut<engine::Sprite>(e);
    if (!h || !sprite) continue;
    const float d = handle_sprite_pixels(h->kind) * zoom;
    // Written only when it differs, so that still frames leave the sprites be.
    const engine::Vec2 size{d, d};
    if (sprite.get().custom_size != size) sprite->custom_size = size;
  }
}

}  // namespace bezier
