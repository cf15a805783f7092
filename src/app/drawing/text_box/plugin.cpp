/*
 * Lets the user place, choose, move and resize text boxes on the canvas, and keeps their lettering
 * and frames up to date. The pointer systems edit boxes in the ObjectList and mark them with
 * needs_layout; the regenerate system runs after the interaction and lays out marked boxes.
 * text_box_pointer_claimed records that a frame's pointer input was used here, which is why these
 * systems run before the select tool. Boxes tied to a guide are chosen through their lettering
 * only and get no frame, handles or drag.
 */
#include "app/drawing/text_box/plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include <imgui.h>

#include "app/document/canvas/canvas.h"
#include "app/document/font_library/library.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "app/document/io/design_files.h"
#include "app/shell/lines/lines.h"
#include "app/document/pointer/pointer.h"
#include "app/drawing/text_box/relayout.h"
#include "app/drawing/text_box/section.h"
#include "app/drawing/font_preview/cache.h"
#include "app/panel/ui_side_panel/side_panel.h"
#include "engine/components.h"
#include "engine/input.h"
#include "engine/render_camera.h"
#include "files/font/store.h"
#include "model/bezier/pick.h"
#include "model/hoop/hoops.h"
#include "model/objects/object_list.h"
#include "model/swatch_picker/pattern_view.h"
#include "model/text_box/edit.h"
#include "model/text_box/placement.h"
#include "model/tools/active_tool.h"

namespace text_box {

using engine::MouseButton;
using objects::ObjectList;
using objects::Vec2;

namespace {

// Canvas units per millimetre. Box positions are in millimetres and are multiplied by this only
// for drawing.
constexpr float kUnitsPerMm = 3.7795f;

// Canvas units per screen pixel, or 1 when there is no single main camera.
float camera_scale(engine::Ctx& ctx) {
  auto q = ctx.query<const engine::OrthographicProjection>().with<canvas::MainCamera>();
  auto one = q.single();
  return one ? std::get<1>(*one).scale : 1.0f;
}

bool gui_wants_pointer() { return gui::context_ready() && gui::wants_pointer(); }

tools::ActiveTool active_tool(engine::Ctx& ctx) {
  const auto* t = ctx.try_res<tools::ActiveTool>();
  return t ? *t : tools::ActiveTool::Select;
}

// Returns null when the box no longer exists. The pointer is good only until text_boxes grows or
// shrinks.
TextBox* find_box(ObjectList& list, std::uint32_t id) {
  for (auto& b : list.text_boxes)
    if (b.id == id) return &b;
  return nullptr;
}

// Refusals already shown, per box, so that a drag does not repeat them.
struct ShownRefusals {
  // Keyed by the message text. Entries are never removed, so the same text is shown once.
  std::map<std::string, bool> lines;
};

}  // namespace

// Takes one of two routes. A box marked needs_layout is laid out at once, even in the middle of a
// drag. With only guides to watch, the work waits until the button is up and a guide's fingerprint
// differs from the one stored in its box.
void regenerate_text_boxes_system(engine::Ctx& ctx) {
  auto list = ctx.try_res_mut<ObjectList>();
  if (!list) return;
  // Checks read through this const view, because dereferencing the list for writing flags it as
  // changed.
  const ObjectList& cur = list.get();
  const bool any_guide = std::any_of(cur.text_boxes.begin(), cur.text_boxes.end(),
                                     [](const TextBox& b) { return b.guide_id.has_value(); });
  const bool any_marked = std::any_of(cur.text_boxes.begin(), cur.text_boxes.end(),
                                      [](const TextBox& b) { return b.needs_layout; });
  if (!any_guide && !any_marked) return;
  const auto* ptr = ctx.try_res<pointer::CanvasPointer>();
  const bool held = ptr && ptr->buttons.pressed(MouseButton::Left);
  // Stands in when there is no FontStore resource; static, so it is built once.
  static const ::font::FontStore empty_store;
  const auto* store = ctx.try_res<::font::FontStore>();
  auto& fonts = ctx.local<layout::LayoutFonts>();
  if (!any_marked) {
    // Only guides to check, read-only, so that an unchanged list is not written.
    if (held) return;
    const bool moved = std::any_of(cur.text_boxes.begin(), cur.text_boxes.end(), [&](const TextBox& b) {
      return b.guide_id && guide_fingerprint(cur, *b.guide_id) != b.guide_hash;
    });
    if (!moved) return;
  }
  const auto problems = regenerate_text_boxes(*list, store ? *store : empty_store, held, fonts);
  auto& shown = ctx.local<ShownRefusals>();
  for (const auto& p : problems) {
    // The lookup inserts false for a new message, which then falls through to be shown.
    if (shown.lines[p]) continue;
    shown.lines[p] = true;
    io::show_message_box("Font not used", p);
  }
}

void sync_text_box_selection_system(engine::Ctx& ctx) {
  auto list = ctx.try_res_mut<ObjectList>();
  if (!list || list.get().selected.empty()) return;
  // Written only when the edited box changes.
  const ObjectList& cur = list.get();
  const auto it = std::find_if(cur.objects.begin(), cur.objects.end(),
                               [&](const objects::DesignObject& o) { return o.id == cur.selected.front(); });
  // Two empty values also compare equal, so an ordinary object with no box being edited stops
  // here. An ordinary object selected while a box is edited goes on to the sync.
  if (it == cur.objects.end() || it->text_box_id == cur.editing_text_box) return;
  ObjectList& l = *list;
  sync_text_box_selection(l);
}

// State 0 is idle, 1 waits for the press and 2 for the release; this system moves 1 to 2 and 2
// back to 0. A pointer over the GUI or without a canvas position is ignored.
void handle_text_box_placement(engine::Ctx& ctx) {
  auto placement = ctx.try_res_mut<TextBoxPlacement>();
  const auto* ptr = ctx.try_res<pointer::CanvasPointer>();
  if (!placement || !ptr || placement.get().state == 0) return;
  if (gui_wants_pointer() || !ptr->world) return;
  const Vec2 q{ptr->world->x, ptr->world->y};
  // The pressed corner is kept in the system's own storage between frames, not in the placement
  // resource.
  auto& press = ctx.local<Vec2>();
  if (placement.get().state == 1) {
    if (ptr->buttons.just_pressed(MouseButton::Left)) {
      press = q;
      placement->state = 2;
    }
    return;
  }
  if (!ptr->buttons.just_released(MouseButton::Left)) return;
  auto list = ctx.try_res_mut<ObjectList>();
  if (!list) return;
  const auto [origin, size] = placed_box(press, q);
  const std::uint32_t id = list->take_id();
  list->text_boxes.push_back(new_text_box(id, origin.x, origin.y, size.x, size.y, ::font::list_font_files()));
  // The new box becomes the edited one, so its handles are drawn under the Select tool.
  list->editing_text_box = id;
  list->changed = true;
  placement->state = 0;
}

// Runs the drag: kind 0 is none, 1 moves a box and 2 resizes it by a handle. When idle, a press is
// tried in a fixed order: lettering of a guided box, handles of the edited box, other lettering,
// then box areas. While a drag is on, the held button applies it and the release ends it.
void handle_text_box_interaction(engine::Ctx& ctx) {
  auto list_mut = ctx.try_res_mut<ObjectList>();
  auto drag_mut = ctx.try_res_mut<TextBoxDrag>();
  if (!list_mut || !drag_mut) return;
  // Last frame's claim is dropped before any early return, so it lasts one frame. Reading first
  // avoids flagging the list when there is nothing to clear.
  if (list_mut.get().text_box_pointer_claimed) list_mut->text_box_pointer_claimed = false;
  if (active_tool(ctx) != tools::ActiveTool::Select) {
    drag_mut.set_if_neq(TextBoxDrag{});
    return;
  }
  // A press the hoop drag took this frame is the hoop's alone.
  if (const auto* hoop_drag = ctx.try_res<hoop::HoopDrag>(); hoop_drag && hoop_drag->took_pointer) return;
  const auto* ptr = ctx.try_res<pointer::CanvasPointer>();
  if (!ptr || gui_wants_pointer() || !ptr->world) return;
  const Vec2 q{ptr->world->x, ptr->world->y};
  // The pick radius in millimetres, from screen pixels. A finger at scale 2 gets 2 * 18 / 3.7795,
  // about 9.5 mm; a mouse at scale 1 gets about 1.6 mm.
  const float radius = camera_scale(ctx) *
                       (ptr->source == pointer::PointerSource::Finger ? 18.0f
                        : ptr->source == pointer::PointerSource::Pen  ? 9.0f
                                                                       : 6.0f) /
                       kUnitsPerMm;
  // A copy, so the writes to drag_mut below do not alter the values this frame works with.
  const TextBoxDrag drag = drag_mut.get();
  if (drag.kind == 0) {
    if (!ptr->buttons.just_pressed(MouseButton::Left)) return;
    const ObjectList& cur = list_mut.get();
    std::optional<std::uint32_t> lettering;
    if (const auto hit = bezier::pick_object_at(cur, q, radius)) {
      if (const auto k = cur.objects[*hit].text_box_id) {
        const auto it = std::find_if(cur.text_boxes.begin(), cur.text_boxes.end(),
                                     [&](const TextBox& b) { return b.id == *k; });
        if (it != cur.text_boxes.end() && it->guide_id) {
          // A guided box is opened for editing and the press claimed, but no drag starts.
          ObjectList& l = *list_mut;
          l.editing_text_box = *k;
          l.selected.clear();
          l.text_box_pointer_claimed = true;
          l.changed = true;
          return;
        }
        // Only remembered for now, because the handles of the edited box come first even where
        // lettering lies under them.
        lettering = *k;
      }
    }
    if (const auto a = cur.editing_text_box) {
      const auto it = std::find_if(cur.text_boxes.begin(), cur.text_boxes.end(),
                                   [&](const TextBox& b) { return b.id == *a && !b.guide_id; });
      if (it != cur.text_boxes.end()) {
        const Rect r = box_rect(*it);
        const auto hs = handle_positions(r);
        for (std::uint8_t h = 0; h < 8; ++h) {
          // On a small box several handles may be in reach; the first in order wins, not the
          // nearest.
          if (objects::distance(hs[h], q) > radius) continue;
          // The rectangle at the press is stored, as resizing is worked out from it and not from
          // the box's current size.
          drag_mut.set_if_neq(TextBoxDrag{2, h, *a, q, {r.min_x, r.min_y, r.max_x, r.max_y}});
          list_mut->text_box_pointer_claimed = true;
          return;
        }
      }
    }
    std::optional<std::uint32_t> chosen = lettering;
    if (!chosen) {
      std::vector<std::uint32_t> candidates;
      for (const auto& b : cur.text_boxes)
        if (!b.guide_id) candidates.push_back(b.id);
      if (cur.editing_text_box) {
        const auto it = std::find(candidates.begin(), candidates.end(), *cur.editing_text_box);
        // Moves the edited box to the front and keeps the rest in order, so it wins where boxes
        // overlap: ids 3, 5, 8 with 8 edited become 8, 3, 5.
        if (it != candidates.end()) std::rotate(candidates.begin(), it, it + 1);
      }
      for (auto id : candidates) {
        const auto it = std::find_if(cur.text_boxes.begin(), cur.text_boxes.end(),
                                     [&](const TextBox& b) { return b.id == id; });
        const Rect r = box_rect(*it);
        if (q.x >= r.min_x && q.x <= r.max_x && q.y >= r.min_y && q.y <= r.max_y) {
          chosen = id;
          break;
        }
      }
    }
    // A press on empty canvas ends the editing but is not claimed, so it remains available to the
    // select tool.
    if (!chosen) {
      if (cur.editing_text_box) {
        list_mut->editing_text_box.reset();
        list_mut->changed = true;
      }
      return;
    }
    // An object under the pointer that is not this box's lettering takes precedence over the box
    // area, and the press is left unclaimed. An object without any text box counts as different
    // too.
    if (const auto hit = bezier::pick_object_at(cur, q, radius))
      if (cur.objects[*hit].text_box_id != chosen) return;
    ObjectList& l = *list_mut;
    l.editing_text_box = *chosen;
    // Choosing a box empties the object selection, so the two are not active together after this
    // press.
    l.selected.clear();
    l.text_box_pointer_claimed = true;
    l.changed = true;
    drag_mut.set_if_neq(TextBoxDrag{1, 0, *chosen, q, {}});
    return;
  }
  if (ptr->buttons.pressed(MouseButton::Left)) {
    ObjectList& l = *list_mut;
    if (drag.kind == 1) {
      // Moving adds the step since the last frame. From (10, 10) to (12, 9) the step is (2, -1),
      // and an origin of (5, 5) becomes (7, 4).
      const Vec2 d{q.x - drag.last.x, q.y - drag.last.y};
      // A pointer held still causes no new layout.
      if (d.x != 0.0f || d.y != 0.0f) {
        if (TextBox* b = find_box(l, drag.box)) {
          b->rect_origin = {b->rect_origin.x + d.x, b->rect_origin.y + d.y};
          b->needs_layout = true;
        }
        drag_mut->last = q;
      }
    } else if (TextBox* b = find_box(l, drag.box)) {
      // Each frame starts again from the rectangle at the press, so rounding does not build up and
      // the size depends only on where the pointer is now.
      const Rect start{drag.start[0], drag.start[1], drag.start[2], drag.start[3]};
      const auto [origin, size] = resized_box(drag.handle, start, q);
      b->rect_origin = origin;
      b->rect_size = size;
      b->needs_layout = true;
    }
    l.text_box_pointer_claimed = true;
  }
  if (ptr->buttons.just_released(MouseButton::Left)) {
    drag_mut.set_if_neq(TextBoxDrag{});
    // The release is claimed as well, since it ends a drag that began here.
    list_mut->text_box_pointer_claimed = true;
  }
}

void draw_text_box_handles(engine::Ctx& ctx) {
  if (active_tool(ctx) != tools::ActiveTool::Select) return;
  const auto* list = ctx.try_res<ObjectList>();
  const auto* drag = ctx.try_res<TextBoxDrag>();
  if (!list || list->text_boxes.empty()) return;
  auto lines = ctx.try_res_mut<lines::Lines2d>();
  if (!lines) return;
  // One screen pixel in canvas units, so lines and handles look the same size at any zoom.
  const float s = camera_scale(ctx);
  const auto frame = engine::Color::srgba(0.4f, 0.4f, 0.9f, 0.4f);
  const auto edited = engine::Color::srgba(0.35f, 0.65f, 1.0f, 0.85f);
  const auto handle = engine::Color::srgba(0.0f, 0.0f, 0.0f, 1.0f);
  const auto dragged = engine::Color::srgba(0.35f, 0.65f, 1.0f, 1.0f);
  auto square = [&](float x0, float y0, float x1, float y1, engine::Color c) {
    lines->add_segment({x0, y0}, {x1, y0}, 3.0f, s, c);
    lines->add_segment({x1, y0}, {x1, y1}, 3.0f, s, c);
    lines->add_segment({x1, y1}, {x0, y1}, 3.0f, s, c);
    lines->add_segment({x0, y1}, {x0, y0}, 3.0f, s, c);
  };
  for (const auto& b : list->text_boxes) {
    if (b.guide_id) continue;
    const Rect r = box_rect(b);
    const bool is_edited = list->editing_text_box == b.id;
    square(r.min_x * kUnitsPerMm, r.min_y * kUnitsPerMm, r.max_x * kUnitsPerMm, r.max_y * kUnitsPerMm,
           is_edited ? edited : frame);
    if (!is_edited) continue;
    const auto hs = handle_positions(r);
    for (std::uint8_t h = 0; h < 8; ++h) {
      const float cx = hs[h].x * kUnitsPerMm, cy = hs[h].y * kUnitsPerMm, half = 4.0f * s;
      // The kind has to be checked because handle is also 0 when idle or moving, which would
      // otherwise highlight the first handle.
      const bool active = drag && drag->kind == 2 && drag->handle == h;
      square(cx - half, cy - half, cx + half, cy + half, active ? dragged : handle);
    }
  }
}

void TextBoxPlugin::build(engine::App& app) {
  // The chain runs after the hoop drag so that took_pointer is current, and before the select tool
  // so that the claim is already set. Layout follows the interaction and precedes the stitch
  // resampling, so a dragged box is stitched from its new outlines in the same frame.
  app.insert_resource_if_absent(TextBoxPlacement{})
      .insert_resource_if_absent(TextBoxDrag{})
      .add_systems(engine::Schedule::Update,
                   engine::chain(engine::system("text_box::handle_text_box_placement", &handle_text_box_placement),
                                 engine::system("text_box::handle_text_box_interaction",
                                                &handle_text_box_interaction))
                       .after("hoop::handle_hoop_drag")
                       .before("bezier::handle_select_tool"))
      .add_systems(engine::Schedule::Update,
                   engine::system("text_box::regenerate_text_boxes", &regenerate_text_boxes_system)
                       .before("stitches::resample_stitches")
                       .after("text_box::handle_text_box_interaction"))
      .add_systems(engine::Schedule::Update,
                   engine::system("text_box::sync_text_box_selection", &sync_text_box_selection_system))
      .add_systems(engine::Schedule::Update, engine::system("text_box::draw_text_box_handles", &draw_text_box_handles));
  // Added only if absent, so a copy that is already there keeps its contents.
  app.insert_resource_if_absent(font_preview::FontSwatchCache{});
  app.insert_resource_if_absent(swatch_picker::PatternView{});
  // The edited box is shown in the side panel's "Text box" section.
  ui_side_panel::register_section_body(app, ui_side_panel::PropertySection::TextBox, &text_box_section);
}

}  // namespace text_box
