/*
 * Keeps a sprite on the canvas for each reference picture and handles its loading, its frame
 * handles and its keys. A record in ReferenceImageList names its sprite by entity bits, and the
 * sprite's ReferenceImageMarker holds the record's index; the steps here keep these two links in
 * agreement. handle_reference_ops applies removals, takes in new files, collects finished decodes
 * and spawns sprites, and sync_reference_visuals then copies placement, visibility and opacity
 * onto them. Refusals gather in PendingRefusals until tell_refusals shows them from the main
 * thread.
 */
#include "app/document/reference/plugin.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <vector>

#include "app/document/canvas/canvas.h"
#include "app/document/edit_requests/requests.h"
#include "app/shell/gui/gui.h"
#include "app/document/incoming/incoming.h"
#include "app/document/io/design_files.h"
#include "app/shell/lines/lines.h"
#include "app/shell/ui_mode/layer_panel_tab.h"
#include "base/regular_file.h"
#include "engine/components.h"
#include "engine/input.h"
#include "engine/render.h"
#include "engine/render_camera.h"
#include "engine/tasks.h"
#include "model/reference/drag.h"
#include "model/reference/ops.h"
#include "model/reference/reference.h"
#include "model/tools/active_tool.h"

namespace reference {

using geom::Vec2;

namespace {

// Refusals waiting to be told, shown from the main thread.
struct PendingRefusals {
  // One full sentence per refused picture, added by handle_reference_ops and emptied by
  // tell_refusals.
  std::vector<std::string> lines;
};

float canvas_scale(engine::Ctx& ctx) {
  auto q = ctx.query<const engine::OrthographicProjection>().with<canvas::MainCamera>();
  auto one = q.single();
  // Falls back to 1 unless there is exactly one main camera.
  return one ? std::get<1>(*one).scale : 1.0f;
}

// Gates the handles and both key systems: the Select tool and the References tab must both be
// active, and a missing resource counts as no.
bool on_reference_tab(engine::Ctx& ctx) {
  const auto* tool = ctx.try_res<tools::ActiveTool>();
  const auto* tab = ctx.try_res<ui_mode::LayerPanelTab>();
  return tool && *tool == tools::ActiveTool::Select && tab && *tab == ui_mode::LayerPanelTab::References;
}

bool gui_wants_keyboard() { return gui::context_ready() && gui::wants_keyboard(); }

engine::Transform sprite_transform(const ReferenceImage& r, std::size_t i) {
  // Earlier records lie in front. Above the stitches, record 0 sits at 5.0 and record 3 at 4.97;
  // below them, record 3 sits at -2.03.
  const float z = (r.above_stitches ? 5.0f : -2.0f) - 0.01f * float(i);
  engine::Transform t = engine::Transform::from_xyz(r.position_mm.x * kPixelsPerMm, r.position_mm.y * kPixelsPerMm, z);
  t.rotation = r.rotation;
  t.scale = {r.scale.x, r.scale.y, 1.0f};
  return t;
}

}  // namespace

base::Result<engine::RgbaImage, PictureRefusal> load_picture(const std::filesystem::path& path) {
  // A refusal carries a short reason for the record and a full sentence with the path for the
  // message box, such as "a.png does not exist."
  const auto refused = [&path](std::string reason, std::string sentence) {
    return PictureRefusal{std::move(reason), path.string() + " " + sentence + "."};
  };
  auto bytes = base::read_regular_file(path, kMaxPictureFileBytes);
  if (!bytes) {
    const std::string& why = bytes.error().message;
    switch (bytes.error().kind) {
      case base::ReadFailure::TooLarge:
        // The limit is spelled out in the text, so a change to kMaxPictureFileBytes has to be
        // matched here.
        return refused("larger than 256 MB", "is larger than 256 MB, so it is not read");
      case base::ReadFailure::NotRegular:
        return refused(why, "is not a regular file, so it is not read (" + why + ")");
      // Leaves the switch so the code below can tell a missing file from one that cannot be read.
      case base::ReadFailure::Unreadable: break;
    }
    std::error_code ec;
    // symlink_status does not follow links, so a link to a missing target counts as existing and
    // gets the "cannot be read" text.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
      return refused("the file does not exist", "does not exist");
    return refused("the file cannot be read: " + why, "cannot be read (" + why + ")");
  }
  auto decoded = engine::decode_picture(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
  if (!decoded)
    return refused(decoded.error().message,
                   "is not a picture the editor can show (" + decoded.error().message + ")");
  return std::move(decoded).value();
}

void handle_reference_ops(engine::Ctx& ctx) {
  auto list_mut = ctx.try_res_mut<ReferenceImageList>();
  if (!list_mut) return;
  // Taken before anything is spawned or despawned, so it holds the sprites as they were on entry.
  const std::vector<engine::Entity> sprites = ctx.query<const ReferenceImageMarker>().entities();

  // Sprites of removed records go; the markers behind them move up.
  if (!list_mut.get().remove_queue.empty()) {
    // Moved out and then cleared, because a moved-from vector is not guaranteed to be empty.
    const auto queue = std::move(list_mut->remove_queue);
    list_mut->remove_queue.clear();
    // Removals run in queue order, so each index must count the list as it stood after the
    // removals before it. Removing record 1 of four turns markers 2 and 3 into 1 and 2.
    for (const auto& [bits, removed] : queue) {
      const engine::Entity gone = engine::Entity::from_bits(bits);
      if (ctx.contains(gone)) ctx.commands().despawn(gone);
      for (const engine::Entity e : sprites) {
        // The removed sprite is still in `sprites`, which was gathered before the despawn.
        if (e == gone) continue;
        if (auto m = ctx.get_mut<ReferenceImageMarker>(e); m && m.get().index > removed) --m->index;
      }
    }
  }
  // Marker repair.
  const ReferenceImageList& list = list_mut.get();
  // The record's position decides: a marker that disagrees with it is rewritten, and one that
  // agrees is left alone.
  for (std::size_t i = 0; i < list.images.size(); ++i) {
    if (!list.images[i].sprite) continue;
    const engine::Entity e = engine::Entity::from_bits(*list.images[i].sprite);
    if (!ctx.contains(e)) continue;
    if (auto m = ctx.get_mut<ReferenceImageMarker>(e); m && m.get().index != i) m->index = i;
  }
  // Pictures dropped on the window or handed over at start; other files
  // are left to their own readers.
  for (const auto& f : ctx.read<engine::FileDragAndDrop>())
    if (f.kind == engine::FileDragAndDrop::Kind::DroppedFile && is_picture_path(f.path))
      list_mut->images.push_back(record_from_path(f.path));
  for (const auto& f : ctx.read<incoming::OpenIncomingFile>()) {
    const std::string path = f.path.string();
    if (is_picture_path(path)) list_mut->images.push_back(record_from_path(path));
  }
  // Decoded pictures go to their sprites; a record deleted meanwhile drops
  // its picture.
  if (auto loads = ctx.try_res_mut<PictureLoads>(); loads && !loads.get().by_sprite.empty()) {
    // The finished keys are collected first, since erasing from the map while looping over it
    // would invalidate the iterator.
    std::vector<std::uint64_t> finished;
    for (const auto& [bits, load] : loads.get().by_sprite)
      if (load->done.load()) finished.push_back(bits);
    for (const std::uint64_t bits : finished) {
      // This copy keeps the load alive after its map entry is erased.
      std::shared_ptr<PictureLoad> load = loads->by_sprite[bits];
      loads->by_sprite.erase(bits);
      auto& images = list_mut->images;
      // Looked up by sprite and not by index, as records may have been moved or removed while the
      // picture was decoding.
      const auto at = std::find_if(images.begin(), images.end(), [bits](const auto& r) { return r.sprite == bits; });
      const engine::Entity e = engine::Entity::from_bits(bits);
      if (at == images.end() || !ctx.contains(e) || !load->result) continue;
      auto& picture = *load->result;
      if (!picture) {
        // The short reason stays on the record; the full sentence goes to the message box.
        at->refusal = picture.error().reason;
        ctx.res_mut<PendingRefusals>()->lines.push_back(picture.error().message);
        continue;
      }
      engine::Image img;
      img.width = picture->width;
      img.height = picture->height;
      img.levels.push_back(std::move(picture->pixels));
      // Read from `img` before it is moved into the assets below. A set pixel size is also what
      // allows sync_reference_visuals to show the sprite.
      at->pixel_size = std::pair{img.width, img.height};
      at->refusal.reset();
      if (auto sprite = ctx.get_mut<engine::Sprite>(e)) {
        sprite->custom_size = engine::Vec2{float(img.width), float(img.height)};
        sprite->image = ctx.res_mut<engine::Assets<engine::Image>>()->add(std::move(img));
      }
    }
  }
  // Load and show new records: on the pool when asked, else at once.
  const engine::ComputePool* pool = ctx.try_res<engine::ComputePool>();
  // Background decoding needs both the pool and the DecodeOnPool resource; without either,
  // pictures are loaded in this call.
  const bool on_pool = pool && ctx.try_res<DecodeOnPool>();
  std::optional<engine::LoopWake> wake;
  if (const auto* w = ctx.try_res<engine::LoopWake>()) wake = *w;
  for (std::size_t i = 0; i < list_mut.get().images.size(); ++i) {
    // A refused picture gets a sprite too, so a failed load is not tried again every frame.
    if (list_mut.get().images[i].sprite) continue;
    ReferenceImage& r = list_mut->images[i];
    engine::Sprite sprite;
    sprite.tint = engine::Color::srgba(1, 1, 1, r.opacity);
    if (on_pool) {
      r.pixel_size.reset();  // hidden until the picture is there
      // Spawned before the decode starts, because its bits are the key under which the result is
      // collected.
      r.sprite = ctx.commands()
                     .spawn(std::move(sprite), sprite_transform(r, i), engine::Visibility::Hidden,
                            ReferenceImageMarker{i})
                     .id()
                     .to_bits();
      // Shared by the map and the worker, so the worker still has a valid place to write if the
      // map entry goes away.
      auto load = std::make_shared<PictureLoad>();
      ctx.res_mut<PictureLoads>()->by_sprite[*r.sprite] = load;
      // Everything is captured by value: a reference to the record could dangle once the list
      // changes.
      pool->launch([load, path = std::filesystem::path(r.path), wake] {
        try {
          load->result.emplace(load_picture(path));
        } catch (const std::exception& e) {
          // An exception becomes a refusal instead of leaving the worker, so the load still
          // finishes and can be collected.
          load->result.emplace(PictureRefusal{
              e.what(), path.string() + " is not a picture the editor can show (" + e.what() + ")."});
        }
        // Set only after the result is written, as the collecting loop reads the result once it
        // sees this flag. The wake comes last, so the woken loop finds the load done.
        load->done = true;
        if (wake) wake->wake();
      });
      continue;
    }
    // This path reads and decodes within the frame, so a large picture holds the frame up.
    auto picture = load_picture(std::filesystem::path(r.path));
    if (picture) {
      engine::Image img;
      img.width = picture->width;
      img.height = picture->height;
      img.levels.push_back(std::move(picture->pixels));
      r.pixel_size = std::pair{img.width, img.height};
      r.refusal.reset();
      sprite.custom_size = engine::Vec2{float(img.width), float(img.height)};
      sprite.image = ctx.res_mut<engine::Assets<engine::Image>>()->add(std::move(img));
    } else {
      // An empty pixel size keeps the refused record's sprite hidden.
      r.pixel_size.reset();
      r.refusal = picture.error().reason;
      ctx.res_mut<PendingRefusals>()->lines.push_back(picture.error().message);
    }
    // Starts hidden; sync_reference_visuals reveals it if the record is visible and has a pixel
    // size.
    r.sprite = ctx.commands()
                   .spawn(std::move(sprite), sprite_transform(r, i), engine::Visibility::Hidden,
                          ReferenceImageMarker{i})
                   .id()
                   .to_bits();
  }
}

// Rebuilds the links from the list as it now stands: markers are written afresh from the record
// positions instead of being shifted by the queued indices.
void resync_sprites(engine::Ctx& ctx, ReferenceImageList& list) {
  for (const auto& queued : list.remove_queue) {
    const engine::Entity gone = engine::Entity::from_bits(queued.first);
    if (ctx.contains(gone)) ctx.commands().despawn(gone);
  }
  // Emptied so that handle_reference_ops does not work through the same removals a second time.
  list.remove_queue.clear();
  for (std::size_t i = 0; i < list.images.size(); ++i) {
    if (!list.images[i].sprite) continue;
    const engine::Entity e = engine::Entity::from_bits(*list.images[i].sprite);
    if (ctx.contains(e)) ctx.commands().insert(e, ReferenceImageMarker{i});
  }
}

void sync_reference_visuals(engine::Ctx& ctx) {
  const auto* list = ctx.try_res<ReferenceImageList>();
  if (!list) return;
  const std::vector<engine::Entity> sprites = ctx.query<const ReferenceImageMarker>().entities();
  for (const engine::Entity e : sprites) {
    const std::size_t i = ctx.get<ReferenceImageMarker>(e)->index;
    // A marker may point past the end after the list has shrunk; such a sprite is left as it is.
    if (i >= list->images.size()) continue;
    const ReferenceImage& r = list->images[i];
    const engine::Transform t = sprite_transform(r, i);
    const engine::Visibility v =
        r.visible && r.pixel_size ? engine::Visibility::Inherited : engine::Visibility::Hidden;
    // Each component is compared first and written only when it is missing or different.
    if (const auto* have = ctx.get<engine::Transform>(e); !have || !(*have == t)) ctx.commands().insert(e, t);
    if (const auto* have = ctx.get<engine::Visibility>(e); !have || *have != v) ctx.commands().insert(e, v);
    if (auto s = ctx.get_mut<engine::Sprite>(e); s && s.get().tint.alpha != r.opacity) s->tint.alpha = r.opacity;
  }
}

void draw_reference_handles(engine::Ctx& ctx) {
  const auto* list = ctx.try_res<ReferenceImageList>();
  // The selection is an index and is checked against the list's size before use.
  if (!list || !list->selected || *list->selected >= list->images.size() || !on_reference_tab(ctx)) return;
  const ReferenceImage& r = list->images[*list->selected];
  // A hidden picture, or one for which frame_of gives no frame, shows no handles.
  const auto frame = r.visible ? frame_of(r) : std::nullopt;
  if (!frame) return;
  auto lines = ctx.try_res_mut<lines::Lines2d>();
  if (!lines) return;
  const float q = canvas_scale(ctx);
  // In front of the picture in either case, whose depth is at most 5 above the stitches and -2
  // below them.
  const float depth = r.above_stitches ? 6.0f : 3.0f;
  const engine::Color frame_color = engine::Color::srgba(0.35f, 0.65f, 1.0f, 0.85f);
  const engine::Color rest = engine::Color::srgba(0, 0, 0, 1);
  const engine::Color dragged = engine::Color::srgba(0.35f, 0.65f, 1.0f, 1.0f);
  const auto* drag = ctx.try_res<RefDrag>();
  const auto* resizing = drag ? std::get_if<DragResizing>(&drag->state) : nullptr;
  const bool rotating = drag && std::holds_alternative<DragRotating>(drag->state);
  auto seg = [&](Vec2 a, Vec2 b, engine::Color c) {
    lines->add_segment({a.x * kPixelsPerMm, a.y * kPixelsPerMm}, {b.x * kPixelsPerMm, b.y * kPixelsPerMm}, depth, q,
                       c);
  };
  const Vec2 c00{frame->min_x, frame->min_y}, c10{frame->max_x, frame->min_y}, c11{frame->max_x, frame->max_y},
      c01{frame->min_x, frame->max_y};
  seg(c00, c10, frame_color);
  seg(c10, c11, frame_color);
  seg(c11, c01, frame_color);
  seg(c01, c00, frame_color);
  // Sizes built on this stay constant on screen at any zoom: at scale 2 one pixel is 2 / 3.7795,
  // about 0.53 mm.
  const float px = q / kPixelsPerMm;  // one screen pixel in mm
  if (!list->rotate_handles) {
    const auto hs = resize_handles(*frame);
    // Half the side, so the squares are 8 screen pixels wide.
    const float h = 4 * px;
    for (int i = 0; i < 8; ++i) {
      const Vec2 p = hs[std::size_t(i)];
      // The drag stores the handle as an index in the order of resize_handles, so only the grabbed
      // square is highlighted.
      const engine::Color col = resizing && resizing->start.handle == i ? dragged : rest;
      const Vec2 a{p.x - h, p.y - h}, b{p.x + h, p.y - h}, c{p.x + h, p.y + h}, d{p.x - h, p.y + h};
      seg(a, b, col);
      seg(b, c, col);
      seg(c, d, col);
      seg(d, a, col);
    }
  } else {
    for (const Vec2 p : rotation_handles(*frame, 10 * px)) {
      // Each handle is a ten-sided ring of radius 5 pixels; the step of 0.6283 is a tenth of a
      // full turn in radians. While rotating, all rings are highlighted, not just the one grabbed.
      for (int k = 0; k < 10; ++k) {
        const float a0 = float(k) * 0.62831853f, a1 = float(k + 1) * 0.62831853f;
        seg(p + Vec2{std::cos(a0), std::sin(a0)} * (5 * px), p + Vec2{std::cos(a1), std::sin(a1)} * (5 * px),
            rotating ? dragged : rest);
      }
    }
  }
}

void handle_reference_delete_key(engine::Ctx& ctx) {
  // The command bar's Delete acts like the key, even while a text field has
  // the keyboard; its requests are consumed whether or not they delete.
  bool requested = false;
  if (ctx.world().has_message_type<edit_requests::DeleteRequest>()) {
    auto requests = ctx.read<edit_requests::DeleteRequest>();
    requested = !requests.empty();
    requests.clear();
  }
  if (!requested) {
    const auto* keys = ctx.try_res<engine::ButtonInput<engine::KeyCode>>();
    // With the keyboard in a text field, Delete and Backspace belong to the text.
    if (!keys || gui_wants_keyboard()) return;
    if (!keys->any_just_pressed({engine::KeyCode::Delete, engine::KeyCode::Backspace})) return;
  }
  // Tested only after the requests are cleared, so a request made elsewhere does not wait and
  // delete a picture later.
  if (!on_reference_tab(ctx)) return;
  auto list = ctx.try_res_mut<ReferenceImageList>();
  if (list && list.get().selected) delete_selected(*list);
}

void handle_reference_reorder_key(engine::Ctx& ctx) {
  const auto* keys = ctx.try_res<engine::ButtonInput<engine::KeyCode>>();
  if (!keys || gui_wants_keyboard() || !on_reference_tab(ctx)) return;
  int step = 0;
  // Page Up wins if both keys go down in the same frame.
  if (keys->just_pressed(engine::KeyCode::PageUp))
    step = -1;
  else if (keys->just_pressed(engine::KeyCode::PageDown))
    step = 1;
  if (step == 0) return;
  auto list = ctx.try_res_mut<ReferenceImageList>();
  if (!list || !list.get().selected) return;
  // The sprites' markers follow the records they show.
  const std::size_t from = *list.get().selected;
  // The move is tried on a copy, so the live list is not written when move_selected refuses it.
  ReferenceImageList next = list.get();
  if (!move_selected(next, step)) return;
  const std::size_t to = *next.selected;
  *list = std::move(next);
  const std::vector<engine::Entity> sprites = ctx.query<const ReferenceImageMarker>().entities();
  // The two markers trade places. With a move from 2 to 1, marker 2 becomes 1 and marker 1 becomes
  // 2; the `else` keeps a marker just changed from being turned back.
  for (const engine::Entity e : sprites) {
    auto m = ctx.get_mut<ReferenceImageMarker>(e);
    if (m.get().index == from)
      m->index = to;
    else if (m.get().index == to)
      m->index = from;
  }
}

namespace {

// Tells the user about pictures that were not shown.
void tell_refusals(engine::Ctx& ctx) {
  auto pending = ctx.try_res_mut<PendingRefusals>();
  if (!pending || pending.get().lines.empty()) return;
  std::string text;
  for (const auto& l : pending.get().lines) text += (text.empty() ? "" : "\n") + l;
  // Emptied before the box is shown, so the same lines are not told twice.
  pending->lines.clear();
  io::show_message_box("Reference image not shown", text);
}

}  // namespace

void ReferencePlugin::build(engine::App& app) {
  // The chain fixes the order within a frame: records get their sprites before these are synced,
  // and the keys come last, so a reordered picture takes its new depth in the next frame.
  app.insert_resource_if_absent(ReferenceImageList{})
      .insert_resource_if_absent(PendingRefusals{})
      .insert_resource_if_absent(PictureLoads{})
      .insert_resource_if_absent(engine::Assets<engine::Image>{})
      .add_message<engine::FileDragAndDrop>()
      .add_message<incoming::OpenIncomingFile>()
      .add_message<edit_requests::DeleteRequest>()
      .add_systems(engine::Schedule::Update,
                   engine::chain(engine::system("reference::handle_reference_ops", &handle_reference_ops),
                                 engine::system("reference::sync_reference_visuals", &sync_reference_visuals),
                                 engine::system("reference::draw_reference_handles", &draw_reference_handles),
                                 engine::system("reference::handle_reference_delete_key",
                                                &handle_reference_delete_key),
                                 engine::system("reference::handle_reference_reorder_key",
                                                &handle_reference_reorder_key)))
      .add_systems(engine::Schedule::Update,
                   engine::system("reference::tell_refusals", &tell_refusals).on_main_thread());
}

}  // namespace reference
