// The wizard's window: frame, step panels and preview. It draws, collects
// what was clicked and hands that to the state functions.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/canvas/canvas.h"
#include "app/convert_image/brush.h"
#include "app/convert_image/narrow_row.h"
#include "app/convert_image/view.h"
#include "app/ui_widgets/pinch.h"
#include "app/convert_image/plugin.h"
#include "app/convert_image/state.h"
#include "app/file_dialog/native.h"
#include "app/file_dialog/results.h"
#include "app/gui/gui.h"
#include "app/gui/ui_set.h"
#include "app/gui/widgets.h"
#include "app/ui_widgets/keys.h"
#include "engine/components.h"
#include "engine/input.h"
#include "model/objects/object_list.h"

namespace convert_image {

namespace {

// Names the modal and is also the first argument of each record_item call here.
constexpr const char* kId = "convert_image";
// The file picker is started under this key and its answer is collected under it in
// handle_open_convert_image, so both calls must use the same one.
constexpr const char* kDialogKey = "convert-image.open";
constexpr ImU32 kErrorRed = IM_COL32(200, 60, 60, 255);
// Indexed by the step's number, so the order must match WizardStep. The same strings are the names
// the tabs are recorded under.
constexpr const char* kStepNames[] = {"1. Prepare", "2. Colours", "3. Refine", "4. Stitching"};

// Textures of the open wizard; they follow the state's versions.
struct WizardTextures {
  gui::Texture preview;
  // The state's version that `preview` was made from; render_convert_modal makes the texture again
  // when the two differ.
  std::uint64_t preview_version = 0;
  // The colour labels over the picture on the Refine step: rebuilt whole
  // when the labels changed otherwise than by the brush, patched where the
  // brush went.
  gui::Texture paint;
  // Empty means the texture stands for no labels at all, which differs from every real version and
  // so forces a rebuild.
  std::optional<std::uint64_t> paint_labels_version;
  // paint_step is the number of work pixels per texel along each side; the work size is the grid
  // the texture was made for, not the texture's own size.
  std::uint32_t paint_step = 1, paint_work_width = 0, paint_work_height = 0;
};

// Brings the label texture in line with the labels in one of three ways: drop it when there is
// nothing to show, patch the brushed rectangle, or build it anew. Each of these also clears
// dirty_rect, so an old rectangle cannot make a later full change pass for a small one.
void update_paint(ConvertImageState& s, WizardTextures& t) {
  const std::uint32_t w = s.work.width, h = s.work.height;
  // There must be exactly one label per work pixel. The product is taken in size_t because w * h
  // could wrap in 32 bits.
  const bool usable = !s.colours.empty() && w > 0 && h > 0 && s.labels.size() == std::size_t(w) * h;
  if (!usable) {
    t.paint = {};
    t.paint_labels_version.reset();
    s.dirty_rect.reset();
    return;
  }
  // A patch can only go into a texture made for the same grid; after a change of size the texel
  // positions would no longer fit.
  const bool same_grid = t.paint && t.paint_work_width == w && t.paint_work_height == h;
  if (same_grid && t.paint_labels_version == s.labels_version) return;
  if (same_grid && s.dirty_rect) {
    // Copied before the reset, since a reference into the optional would not survive it.
    const DirtyRect changed = *s.dirty_rect;
    s.dirty_rect.reset();
    // Noted before the upload, so a rectangle that touches no texel still counts as handled and is
    // not tried again next frame.
    t.paint_labels_version = s.labels_version;
    if (const auto texels = texels_of(changed, w, h, t.paint_step)) {
      // x1 and y1 are exclusive: texels 10 to 14 make an update 4 wide. The step stored with the
      // texture is used, not a fresh one, so that the patch lines up with it.
      const auto rgba = paint_texels(s.labels, s.colours, w, h, t.paint_step, texels->x0, texels->y0, texels->x1,
                                     texels->y1);
      t.paint.update(int(texels->x0), int(texels->y0), int(texels->x1 - texels->x0), int(texels->y1 - texels->y0),
                     rgba);
    }
    return;
  }
  s.dirty_rect.reset();
  const std::uint32_t step = paint_step(w, h, std::uint32_t(std::max(gui::max_texture_side(), 1)));
  // Rounded up so that a last partial column or row still gets a texel: 1001 pixels at step 2 give
  // 501 texels.
  const std::uint32_t tw = (w + step - 1) / step, th = (h + step - 1) / step;
  // A full build shows the cleaned labels when they are valid and match the grid. The patch above
  // reads the raw labels instead.
  const auto& shown = s.clean_valid && s.clean_labels.size() == s.labels.size() ? s.clean_labels : s.labels;
  const auto rgba = paint_texels(shown, s.colours, w, h, step, 0, 0, tw, th);
  gui::TextureOptions options;
  // Texels hold labels turned into colours, so blending between neighbours when zoomed in would
  // show colours that no label has.
  options.mag = gui::TextureFilter::Nearest;
  t.paint = gui::Texture::create("convert_image_paint", int(tw), int(th), rgba, options);
  t.paint_step = step;
  t.paint_work_width = w;
  t.paint_work_height = h;
  t.paint_labels_version = s.labels_version;
}

// A Dialogs resource that carries its own implementation takes precedence; the desktop's dialogs
// are used when there is no resource or its pointer is empty.
std::shared_ptr<file_dialog::NativeDialogs> dialogs(engine::Ctx& ctx) {
  if (const auto* d = ctx.try_res<file_dialog::Dialogs>(); d && d->native) return d->native;
  return file_dialog::desktop_dialogs();
}

// What was clicked during one frame. It is filled while drawing and carried out by
// render_convert_modal afterwards, so the step cannot change halfway and leave the panel and the
// footer showing different steps.
struct Outcome {
  std::optional<WizardStep> step;
  bool create = false;
  bool cancel = false;
};

// A tab can be clicked only if every step before it lets the user go on. `reachable` never turns
// true again: if Colours is not finished, Refine and Stitching are both disabled while Prepare and
// Colours stay open.
void step_tabs(const ConvertImageState& s, Outcome& out) {
  bool reachable = true;
  for (int i = 0; i < 4; ++i) {
    const auto step = WizardStep(i);
    if (i > 0) {
      ImGui::SameLine(0.0f, 2.0f);
      reachable = reachable && next_enabled(s, WizardStep(i - 1)) &&
                  (i - 1 != int(WizardStep::Stitching));
    }
    // Kept for the whole pass of the loop, so that the style colour is popped exactly when it was
    // pushed.
    const bool selected = s.step == step;
    if (selected) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    ImGui::BeginDisabled(!reachable);
    if (gui::button(kStepNames[i])) out.step = step;
    ImGui::EndDisabled();
    if (selected) ImGui::PopStyleColor();
    gui::record_item(kId, kStepNames[i]);
  }
}

// On the Refine step the labels lie over the cropped part of the picture
// (origin: screen point of source (0, 0); zoom: screen points per source
// pixel), and a primary drag over the pane (the last item) brushes them.
void brush_on_picture(ConvertImageState& s, const WizardTextures& tex, ImVec2 origin, float zoom, Instant now) {
  // These three ask about ImGui's last item, so no widget may be submitted between the pane's
  // button and this call. The pane also reacts to the middle and right buttons, hence the extra
  // test for the left one.
  const bool held = ImGui::IsItemActive() && ImGui::IsMouseDown(ImGuiMouseButton_Left);
  const bool pressed = ImGui::IsItemActivated() && ImGui::IsMouseDown(ImGuiMouseButton_Left);
  // This carries no button, so end_stroke is also called after a middle or right drag that began
  // no stroke.
  const bool released = ImGui::IsItemDeactivated();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 crop_min{origin.x + s.crop.x * zoom, origin.y + s.crop.y * zoom};
  const ImVec2 crop_max{crop_min.x + s.crop.width * zoom, crop_min.y + s.crop.height * zoom};
  if (tex.paint && !s.show_original) draw->AddImage(tex.paint.id(), crop_min, crop_max);
  // Guards the divisions below. The labels are already drawn by then, as that needs no work grid.
  if (s.work.width == 0 || s.work.height == 0 || s.crop.width <= 0 || s.crop.height <= 0) return;
  const ImVec2 m = ImGui::GetIO().MousePos;
  const float px_per_source = float(s.work.width) / s.crop.width;
  // From screen to source pixel, then into the work grid. With a crop starting at 100 and 400
  // wide, on a grid 200 wide, source pixel 300 becomes (300 - 100) * 0.5 = 100. The result is not
  // limited to the grid and may be negative.
  const float wx = ((m.x - origin.x) / zoom - s.crop.x) * px_per_source;
  const float wy = ((m.y - origin.y) / zoom - s.crop.y) * (float(s.work.height) / s.crop.height);
  if (pressed) begin_stroke(s);
  // Positions are passed on only once ImGui counts the movement as a drag; the press itself hands
  // over none.
  if (held && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) move_stroke(s, wx, wy);
  if (released) end_stroke(s, now);
  if ((ImGui::IsItemHovered() || held) && ImGui::IsMousePosValid()) {
    // Millimetres to work pixels to source pixels. A 5 mm brush on 200 work pixels over 100 mm has
    // a radius of 5 work pixels; at 0.5 work pixels per source pixel that is 10 source pixels,
    // drawn 20 points wide at zoom 2. Below 2 points the circle would be hard to see.
    const float radius_src = s.brush_mm / 2.0f * (s.work.width / std::max(s.width_mm, 0.0001f)) / px_per_source;
    draw->AddCircle(m, std::max(radius_src * zoom, 2.0f), IM_COL32(240, 240, 240, 255), 0, 1.0f);
  }
}

// What the satin check found, over the cropped part of the picture: the
// narrow regions that stay fills in orange, and the rungs of those that
// convert.
void satin_overlay(const ConvertImageState& s, ImVec2 origin, float zoom) {
  if (s.work.width == 0 || s.work.height == 0) return;
  // Screen points per work pixel: a crop of 400 source pixels on a grid of 200, at zoom 2, gives
  // 4.
  const float sx = s.crop.width / float(s.work.width) * zoom, sy = s.crop.height / float(s.work.height) * zoom;
  const auto at = [&](float x, float y) {
    return ImVec2(origin.x + s.crop.x * zoom + x * sx, origin.y + s.crop.y * zoom + y * sy);
  };
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // s.satin is used without a test here, so the caller must first make sure that satin_current
  // holds. A run's end is exclusive, while its row needs the + 1 to get a height.
  for (const PixelRun& run : s.satin->kept_runs)
    draw->AddRectFilled(at(float(run.start), float(run.row)), at(float(run.end), float(run.row + 1)),
                        IM_COL32(255, 140, 0, 110));
  for (const RungLine& rung : s.satin->rung_lines)
    draw->AddLine(at(rung.ax, rung.ay), at(rung.bx, rung.by),
                  rung.dark ? IM_COL32(255, 255, 255, 190) : IM_COL32(0, 0, 0, 170), 1.0f);
}

// The selected traced region, tinted one run of equal cells per row.
void selected_region_overlay(const ConvertImageState& s, ImVec2 origin, float zoom) {
  // Without a trace or a selection there is nothing to tint, and an empty grid would divide by
  // zero below.
  if (!s.trace || !s.selected_layer || s.work.width == 0 || s.work.height == 0) return;
  const auto& map = s.trace->layer_map;
  const std::int32_t wanted = std::int32_t(*s.selected_layer);
  const float sx = s.crop.width / float(s.work.width) * zoom, sy = s.crop.height / float(s.work.height) * zoom;
  const float ox = origin.x + s.crop.x * zoom, oy = origin.y + s.crop.y * zoom;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // A cell past the end of the map counts as not owned, so a map shorter than the work grid is
  // never read beyond its end.
  const auto owned = [&](std::size_t i) { return i < map.size() && map[i] == wanted; };
  for (std::uint32_t y = 0; y < s.work.height; ++y) {
    const std::size_t row = std::size_t(y) * s.work.width;
    // The loop header has no step because both branches move x on themselves. If cells 3 to 6 are
    // owned, one rectangle goes from 3 to 7 and the search resumes at 7.
    for (std::uint32_t x = 0; x < s.work.width;) {
      if (!owned(row + x)) {
        ++x;
        continue;
      }
      std::uint32_t end = x + 1;
      while (end < s.work.width && owned(row + end)) ++end;
      draw->AddRectFilled(ImVec2(ox + float(x) * sx, oy + float(y) * sy), ImVec2(ox + float(end) * sx, oy + float(y + 1) * sy),
                          IM_COL32(120, 200, 255, 90));
      x = end;
    }
  }
}

// The picture in the pane at the view's pan and zoom (fitted at first):
// the wheel and two fingers zoom, a middle or secondary drag pans (a primary
// one too where the primary button has no tool), a primary drag on the
// Prepare step chooses the crop, one on Refine brushes, and a click on the
// Colours step adds the clicked source pixel's exact colour.
void preview_pane(engine::Ctx& ctx, ConvertImageState& s, const WizardTextures& tex, ImVec2 size, Instant now) {
  ImGui::BeginChild("##convert_preview", size, true);
  if (tex.preview && s.has_source) {
    const ImVec2 p0 = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ImVec2 p1{p0.x + avail.x, p0.y + avail.y};
    const ImVec2 ctr{(p0.x + p1.x) / 2.0f, (p0.y + p1.y) / 2.0f};
    // Must come before the zoom is used below: to_source divides by it, and the gestures ignore a
    // zoom that is not set.
    fit_view(s, avail.x, avail.y);
    // ImGui does not accept an invisible button of zero size, hence the floor of 1. Being one
    // item, the pane stays active while a drag that began in it leaves it.
    ImGui::InvisibleButton("##convert_pane", ImVec2(std::max(avail.x, 1.0f), std::max(avail.y, 1.0f)),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonMiddle |
                               ImGuiButtonFlags_MouseButtonRight);
    gui::record_item(kId, "Picture");
    const bool hovered = ImGui::IsItemHovered();
    const bool active = ImGui::IsItemActive();
    const ImGuiIO& io = ImGui::GetIO();
    const bool pointer = ImGui::IsMousePosValid();
    const ImVec2 m = io.MousePos;
    // ImGui reports the wheel in notches and wheel_zoom takes points, so a notch counts as 120.
    // That is a factor of exp(0.18), about 1.2.
    if (hovered && pointer && io.MouseWheel != 0.0f)
      wheel_zoom(s, {m.x - ctr.x, m.y - ctr.y}, io.MouseWheel * 120.0f);
    if (const auto g = ui_widgets::canvas_pinch_gesture(ctx, gui::Rect{p0.x, p0.y, p1.x, p1.y}))
      pinch_zoom(s, g->zoom, {g->pan_delta.x, g->pan_delta.y}, {g->centre.x - ctr.x, g->centre.y - ctr.y});
    const bool primary_tool = s.step == WizardStep::Prepare || s.step == WizardStep::Refine;
    // Middle and right pan from the first movement. The left button has to pass ImGui's drag
    // threshold first, so that a slightly shaky click on Colours or Stitching does not shift the
    // picture.
    if (active && (ImGui::IsMouseDown(ImGuiMouseButton_Middle) || ImGui::IsMouseDown(ImGuiMouseButton_Right) ||
                   (!primary_tool && ImGui::IsMouseDragging(ImGuiMouseButton_Left))))
      drag_pan(s, {io.MouseDelta.x, io.MouseDelta.y});

    // Read after all gestures of this frame, so the picture, the overlays and the pointer mapping
    // share one view.
    const float zoom = s.view_zoom;
    // The screen position of source pixel (0, 0). With the centre at 300, pan 400 and zoom 0.5 it
    // is 100, and to_source turns screen 300 back into (300 - 100) / 0.5 = 400.
    const ImVec2 origin{ctr.x - s.view_pan.first * zoom, ctr.y - s.view_pan.second * zoom};
    const auto to_source = [&](ImVec2 p) { return std::pair{(p.x - origin.x) / zoom, (p.y - origin.y) / zoom}; };
    const float iw = float(s.source->width), ih = float(s.source->height);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // A zoomed picture can be far larger than the pane. The overlays below rely on this clip too,
    // so it is popped only after them.
    draw->PushClipRect(p0, p1, true);
    // Under the labels of the Refine step the picture is dimmed, so that
    // erased pixels show dark.
    draw->AddImage(tex.preview.id(), origin, ImVec2(origin.x + iw * zoom, origin.y + ih * zoom), ImVec2(0, 0),
                   ImVec2(1, 1), s.step == WizardStep::Refine && tex.paint && !s.show_original ? IM_COL32(70, 70, 70, 255) : IM_COL32_WHITE);

    if (s.step == WizardStep::Prepare) {
      const ImVec2 c0{origin.x + s.crop.x * zoom, origin.y + s.crop.y * zoom};
      const ImVec2 c1{c0.x + s.crop.width * zoom, c0.y + s.crop.height * zoom};
      const ImVec2 i0 = origin, i1{origin.x + iw * zoom, origin.y + ih * zoom};
      const ImU32 shade = IM_COL32(0, 0, 0, 140);
      // The top and bottom bands span the full width and the side bands only the crop's height.
      // They do not overlap, which would darken the corners twice. Each test drops a band that
      // would be empty or turned inside out.
      if (c0.y > i0.y && i1.x > i0.x) draw->AddRectFilled(i0, ImVec2(i1.x, c0.y), shade);
      if (i1.y > c1.y && i1.x > i0.x) draw->AddRectFilled(ImVec2(i0.x, c1.y), i1, shade);
      if (c1.y > c0.y && c0.x > i0.x) draw->AddRectFilled(ImVec2(i0.x, c0.y), ImVec2(c0.x, c1.y), shade);
      if (c1.y > c0.y && i1.x > c1.x) draw->AddRectFilled(ImVec2(c1.x, c0.y), ImVec2(i1.x, c1.y), shade);
      draw->AddRect(c0, c1, IM_COL32(240, 240, 240, 255), 0.0f, 0, 1.5f);
      // Taken once per drag, and only if the press began in the pane. By now the pointer has moved
      // past the threshold, so the drag distance is subtracted to get back to the press: pointer
      // 150 with a delta of 10 gives 140.
      if (active && pointer && ImGui::IsMouseDragging(ImGuiMouseButton_Left) && !s.crop_drag_start) {
        const ImVec2 start{m.x - ImGui::GetMouseDragDelta(ImGuiMouseButton_Left).x,
                           m.y - ImGui::GetMouseDragDelta(ImGuiMouseButton_Left).y};
        // Kept in source pixels, so zooming during the drag leaves this corner on the same spot of
        // the picture.
        s.crop_drag_start = to_source(start);
      }
      if (s.crop_drag_start) {
        const auto p = to_source(m);
        const ImVec2 d0{origin.x + std::min(p.first, s.crop_drag_start->first) * zoom,
                        origin.y + std::min(p.second, s.crop_drag_start->second) * zoom};
        const ImVec2 d1{origin.x + std::max(p.first, s.crop_drag_start->first) * zoom,
                        origin.y + std::max(p.second, s.crop_drag_start->second) * zoom};
        draw->AddRect(d0, d1, IM_COL32(120, 200, 255, 255), 0.0f, 0, 1.5f);
        // Tests the button and not `active`, so the drag also ends if the pane lost the item. The
        // result is not needed: a rectangle that is too small leaves the crop as it was, and the
        // start is cleared either way.
        if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
          finish_crop_drag(s, *s.crop_drag_start, p, now);
          s.crop_drag_start.reset();
        }
      }
    }
    // Drawn after the picture, so the labels lie on top of it, and before the clip is popped.
    if (s.step == WizardStep::Refine) brush_on_picture(s, tex, origin, zoom, now);
    if (s.step == WizardStep::Stitching) selected_region_overlay(s, origin, zoom);
    // satin_current guards the dereference of s.satin inside satin_overlay.
    if (s.step == WizardStep::Stitching && s.narrow_to_satin && satin_current(s)) satin_overlay(s, origin, zoom);
    draw->PopClipRect();
    // ImGui gives a drag delta of exactly zero until the pointer has passed its threshold. A
    // release with a zero delta is therefore a click, and the end of a pan adds no colour.
    if (s.step == WizardStep::Colours && hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
        ImGui::GetMouseDragDelta(ImGuiMouseButton_Left).x == 0.0f &&
        ImGui::GetMouseDragDelta(ImGuiMouseButton_Left).y == 0.0f) {
      const auto [sx, sy] = to_source(m);
      // Checked before the casts, as turning a negative float into an unsigned integer is
      // undefined, and the index below has no test of its own.
      if (sx >= 0.0f && sy >= 0.0f && sx < iw && sy < ih) {
        const auto x = std::uint32_t(sx), y = std::uint32_t(sy);
        // Four bytes per pixel, row by row: x = 10, y = 2 in a picture 800 wide starts at byte
        // 6440. The source is read and not the preview texture, which may be scaled down.
        const std::uint8_t* p = &s.source->pixels[(std::size_t(y) * s.source->width + x) * 4];
        // Pixels less than about half opaque are passed over, so clicking a transparent area adds
        // nothing.
        if (p[3] >= 128) add_palette_colour(s, {p[0], p[1], p[2]}, now);
      }
    }
    // On the Stitching step a click picks the traced region under it.
    if (s.step == WizardStep::Stitching && hovered && pointer && ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
        ImGui::GetMouseDragDelta(ImGuiMouseButton_Left).x == 0.0f &&
        ImGui::GetMouseDragDelta(ImGuiMouseButton_Left).y == 0.0f && s.crop.width > 0.0f && s.crop.height > 0.0f) {
      const auto [sx, sy] = to_source(m);
      // Source pixels to work pixels relative to the crop. A click outside the crop gives a value
      // below zero or past the grid and is handed on as it is.
      pick_region(s, (sx - s.crop.x) * float(s.work.width) / s.crop.width,
                  (sy - s.crop.y) * float(s.work.height) / s.crop.height);
    }
  }
  ImGui::EndChild();
}

// Writes `role` only when an entry is chosen. Callers use the same id on each row, so they must
// set an ID scope around the call.
void role_combo(const char* id, ConvertRole& role) {
  ImGui::SetNextItemWidth(108.0f);
  if (ImGui::BeginCombo(id, std::string(role_label(role)).c_str())) {
    for (ConvertRole r : kRoleChoices)
      if (ImGui::Selectable(std::string(role_label(r)).c_str(), r == role)) role = r;
    ImGui::EndCombo();
  }
}

// Draws the controls of the current step. They change the state directly, but slow work is only
// scheduled through the `_due` times. handle_pipeline runs before the drawing in the same frame,
// so it meets a time set here in a later frame at the earliest.
void step_panel(ConvertImageState& s, Instant now) {
  switch (s.step) {
    case WizardStep::Prepare: {
      gui::text(gui::TextStyle::Heading, "Finished size");
      // The field edits a copy, so s.width_mm still holds the old width when set_finished_width is
      // called.
      float width = s.width_mm;
      if (gui::drag_value("##width_mm", &width, 0.5, 1.0f, 2000.0f, " mm", 1, 120.0f))
        set_finished_width(s, width, now);
      gui::record_item(kId, "Width");
      ImGui::Text("Height %.1f mm", double(s.height_mm));
      gui::checkbox("Keep proportions", &s.keep_proportions);
      gui::weak_text(gui::TextStyle::Small, "The whole picture is converted.");
      break;
    }
    case WizardStep::Colours: {
      gui::weak_text(gui::TextStyle::Small, "Click the picture to pick thread colours, or let Suggest pick them.");
      // The field works on a 64-bit copy; its limits of 1 to 255 make the cast back lossless.
      std::uint64_t count = s.suggest_count;
      if (gui::drag_value("##suggest_count", &count, 0.2, 1, 255, " colours", 110.0f))
        s.suggest_count = std::uint32_t(count);
      ImGui::SameLine();
      // Only raises a flag, so the drawing does not wait for the colours to be found.
      if (gui::button("Suggest")) s.suggest_requested = true;
      gui::record_item(kId, "Suggest");
      for (std::size_t i = 0; i < s.colours.size(); ++i) {
        ImGui::PushID(int(i));
        const ColourEntry& c = s.colours[i];
        ImGui::ColorButton("##swatch", ImVec4(c.thread[0] / 255.0f, c.thread[1] / 255.0f, c.thread[2] / 255.0f, 1),
                           ImGuiColorEditFlags_NoTooltip);
        ImGui::SameLine();
        // The stored value is not a bool, so the checkbox gets a copy and the change goes through
        // set_colour_skip.
        bool skip = c.skip != 0;
        // ImGui hides what follows ## but uses it for the widget's ID. The recorded names count
        // from 1, so index 0 is "Skip 1".
        const std::string label = "Skip##" + std::to_string(i);
        if (gui::checkbox(label.c_str(), &skip)) set_colour_skip(s, i, skip, now);
        gui::record_item(kId, "Skip " + std::to_string(i + 1));
        ImGui::PopID();
      }
      // Strokes that were undone count as well, since changing the palette would cost the user
      // those too.
      if (!s.undo_strokes.empty() || !s.redo_strokes.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(230, 170, 40, 255));
        ImGui::TextWrapped("Changing the palette re-reads the image and clears your brushwork.");
        ImGui::PopStyleColor();
      }
      // Empties the palette and makes a new assignment due at once; s.colours is not touched here.
      if (!s.palette.empty() && gui::button("Clear colours")) {
        s.palette.clear();
        s.assign_due = now;
      }
      break;
    }
    case WizardStep::Refine: {
      gui::text(gui::TextStyle::Heading, "Brush");
      struct ModeChoice {
        const char* label;
        BrushMode mode;
        const char* hover;
      };
      constexpr ModeChoice kModes[] = {
          {"Erase", BrushMode::Erase, "Mark as background \u2014 not sewn"},
          {"Paint", BrushMode::Paint, "Sew this area in the picked colour"},
          {"Restore", BrushMode::Restore, "Put back what the colours step decided"},
      };
      for (std::size_t i = 0; i < std::size(kModes); ++i) {
        if (i > 0) ImGui::SameLine();
        // Taken before the button, because a click changes brush_mode. Testing the mode again for
        // the pop would leave the style stack unbalanced in that frame.
        const bool chosen = s.brush_mode == kModes[i].mode;
        if (chosen) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
        if (gui::button(kModes[i].label)) s.brush_mode = kModes[i].mode;
        if (chosen) ImGui::PopStyleColor();
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", kModes[i].hover);
        gui::record_item(kId, kModes[i].label);
      }
      if (s.brush_mode == BrushMode::Paint) {
        ImGui::Dummy(ImVec2(0, 4));
        // Needed because colour 0 may be skipped: a test for i > 0 would then put the first swatch
        // beside the spacer above.
        bool first = true;
        for (std::size_t i = 0; i < s.colours.size(); ++i) {
          // Skipped colours get no swatch, but i stays the index into s.colours. With colour 1 of
          // 0, 1 and 2 skipped, the second swatch selects 2.
          if (s.colours[i].skip) continue;
          if (!first) ImGui::SameLine();
          first = false;
          ImGui::PushID(int(i));
          const Rgb t = s.colours[i].thread;
          // Read before the invisible button moves the cursor on; the swatch is painted over the
          // button at this place.
          const ImVec2 at = ImGui::GetCursorScreenPos();
          if (ImGui::InvisibleButton("##paint_colour", ImVec2(18, 18))) s.selected_colour = std::uint32_t(i);
          ImDrawList* draw = ImGui::GetWindowDrawList();
          draw->AddRectFilled(at, ImVec2(at.x + 18, at.y + 18), IM_COL32(t[0], t[1], t[2], 255), 3.0f);
          const bool picked = s.selected_colour == i;
          draw->AddRect(at, ImVec2(at.x + 18, at.y + 18), picked ? IM_COL32(240, 240, 240, 255) : IM_COL32(90, 90, 90, 255),
                        3.0f, 0, picked ? 2.5f : 1.0f);
          ImGui::PopID();
        }
      }
      ImGui::Dummy(ImVec2(0, 6));
      ImGui::TextUnformatted("Brush size");
      ImGui::SetNextItemWidth(160.0f);
      // On a logarithmic slider small sizes get more of the travel, which makes fine brushes
      // between 0.3 mm and a few millimetres easier to set.
      ImGui::SliderFloat("##brush_mm", &s.brush_mm, 0.3f, 25.0f, "%.1f mm", ImGuiSliderFlags_Logarithmic);
      ImGui::Dummy(ImVec2(0, 6));
      ImGui::BeginDisabled(s.undo_strokes.empty());
      if (gui::button("Undo")) undo_stroke(s, now);
      ImGui::EndDisabled();
      gui::record_item(kId, "Undo");
      ImGui::SameLine();
      ImGui::BeginDisabled(s.redo_strokes.empty());
      if (gui::button("Redo")) redo_stroke(s, now);
      ImGui::EndDisabled();
      gui::record_item(kId, "Redo");
      const ImGuiIO& io = ImGui::GetIO();
      // Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo. Redo is tested first because Z is pressed in
      // both Z shortcuts. Holding a key does not repeat. Unlike the buttons, the keys call the
      // stroke functions even when the stacks are empty.
      if (io.KeyCtrl) {
        const bool z = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Z), false);
        const bool y = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Y), false);
        if ((z && io.KeyShift) || y) {
          redo_stroke(s, now);
        } else if (z) {
          undo_stroke(s, now);
        }
      }
      gui::text(gui::TextStyle::Heading, "Clean-up");
      // The new size makes both the cleaned labels and the trace out of date, so both are made
      // due.
      if (gui::drag_value("##smallest", &s.smallest_feature_mm, 0.05, 0.0f, 20.0f, " mm", 2, 120.0f)) {
        s.cleanup_due = now;
        s.trace_due = now;
      }
      ImGui::SameLine();
      ImGui::TextUnformatted("Smallest feature");
      ImGui::Dummy(ImVec2(0, 6));
      // Changes only the view: brush_on_picture leaves out the labels and preview_pane stops
      // dimming the picture.
      gui::checkbox("Show the original", &s.show_original);
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("Hide the colour reduction for a moment to compare");
      break;
    }
    case WizardStep::Stitching: {
      // The word also shows while a clean-up is due or pending, not only a trace.
      if (s.trace_pending || s.trace_due || s.cleanup_due || s.cleanup_pending) gui::weak_text(gui::TextStyle::Body, "Tracing\u2026");
      gui::record_item(kId, "Tracing");
      if (gui::drag_value("##smoothing", &s.smoothing, 0.5, 0.0f, 100.0f, "", 0, 120.0f)) s.trace_due = now;
      ImGui::SameLine();
      ImGui::TextUnformatted("Smoothing");
      gui::text(gui::TextStyle::Heading, "By colour");
      for (std::size_t i = 0; i < s.colours.size(); ++i) {
        if (s.colours[i].skip) continue;
        ImGui::PushID(int(i));
        const Rgb t = s.colours[i].thread;
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ImVec2(18, 18));
        ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + 18, at.y + 18), IM_COL32(t[0], t[1], t[2], 255),
                                                  3.0f);
        ImGui::SameLine();
        // The list of roles may be shorter than the list of colours. It is grown before a
        // reference to an element is taken, since growing could move the elements: one role and i
        // = 3 make it 4 long, the new ones TatamiFill.
        if (s.colour_roles.size() <= i) s.colour_roles.resize(i + 1, ConvertRole::TatamiFill);
        role_combo("##convert_role", s.colour_roles[i]);
        const ConvertRole role = s.colour_roles[i];
        // Only the two fills have an angle here. The list of angles is not grown, so a colour
        // without an entry shows no field.
        if ((role == ConvertRole::TatamiFill || role == ConvertRole::SatinFill) && i < s.colour_angles.size()) {
          ImGui::SameLine();
          float angle = s.colour_angles[i];
          // Ends at 179 because a direction of 180 degrees is the same line as 0.
          if (gui::drag_value("##angle", &angle, 1.0, 0.0f, 179.0f, "\u00b0", 0, 60.0f)) set_colour_angle(s, i, angle);
          if (ImGui::IsItemHovered()) ImGui::SetTooltip("Stitch direction for this colour");
        }
        ImGui::PopID();
      }
      gui::text(gui::TextStyle::Heading, "This region");
      // The selected index is checked against the layers of the current trace before it is used.
      if (s.trace && s.selected_layer && *s.selected_layer < s.trace->layers.size()) {
        const std::uint32_t layer = *s.selected_layer;
        const TracedLayer& traced = s.trace->layers[layer];
        const double ppm = px_per_mm(s.work.width, s.width_mm);
        // Pixels to square millimetres: at 10 pixels per millimetre, 2500 pixels are 25 mm². A
        // scale of zero gives 0 instead of a division by zero.
        const double area = ppm > 0.0 ? double(traced.area_px) / (ppm * ppm) : 0.0;
        char line[96];
        std::snprintf(line, sizeof line, "%.1f mm\u00b2 \u00b7 colour %d", area, int(traced.colour) + 1);
        gui::weak_text(gui::TextStyle::Body, line);
        gui::record_item(kId, "Region");
        // Fetched once before the loop, so a click does not move the highlight among buttons still
        // to be drawn; it moves in the next frame.
        const ConvertRole effective = layer_role(s, layer, traced.colour);
        for (ConvertRole r : kRoleChoices) {
          const std::string name(role_label(r));
          const bool chosen = r == effective;
          if (chosen) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
          // The hidden suffix keeps the button's ID apart from other widgets with the same visible
          // name.
          if (gui::button((name + "##region").c_str())) set_layer_role(s, layer, r);
          if (chosen) ImGui::PopStyleColor();
          gui::record_item(kId, "Region " + name);
        }
        // Shown only while this region has a role of its own. Erasing the entry, rather than
        // storing the colour's present role, lets later changes to the colour reach the region
        // again.
        if (s.layer_roles.contains(layer) && gui::button("Follow the colour")) s.layer_roles.erase(layer);
        const std::string_view satin_text = region_satin_text(s);
        if (!satin_text.empty()) {
          ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
          // A string_view need not end in a zero, so the length is passed along. The text is an
          // argument and not the format, so a percent sign in it is harmless.
          ImGui::TextWrapped("%.*s", int(satin_text.size()), satin_text.data());
          ImGui::PopStyleColor();
        }
      } else {
        gui::weak_text(gui::TextStyle::Body, "Click a region on the image to change just that one.");
      }
      gui::text(gui::TextStyle::Heading, "Finishing");
      ImGui::TextUnformatted("Overlap");
      ImGui::SetNextItemWidth(160.0f);
      if (ImGui::SliderFloat("##overlap", &s.overlap_mm, 0.0f, 1.0f, "%.2f mm")) {
        // Snaps to steps of 0.05 mm: 0.23 / 0.05 = 4.6 rounds to 5, which gives 0.25.
        s.overlap_mm = std::round(s.overlap_mm / 0.05f) * 0.05f;
        s.trace_due = now;
      }
      if (ImGui::IsItemHovered())
        ImGui::SetTooltip("How far each shape reaches under the shapes stitched on top of it. Closes the gaps along "
                          "colour boundaries and covers the fabric pulling neighbouring fills apart. 0 leaves "
                          "neighbours edge to edge.");
      // Unlike the overlap slider above, this box makes no new trace due.
      gui::checkbox("Remove overlapping areas", &s.remove_overlaps);
      if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Clip each filled shape by the shapes stacked on top of it, so overlapping regions are "
                          "stitched once instead of once per layer.\n\nClipped shapes become polygons \u2014 their "
                          "curves are flattened \u2014 and shapes hidden completely are dropped.");
      narrow_to_satin_row(&s.narrow_to_satin, &s.satin_max_width_mm);
      if (s.narrow_to_satin) {
        const std::string status = satin_status(s);
        if (!status.empty()) gui::weak_text(gui::TextStyle::Body, status.c_str());
        gui::record_item(kId, "Satin status");
      }
      if (s.trace) {
        // Counts regions and not colours, by the role that applies to each one, so a region with
        // its own role is counted by that.
        std::size_t unsewn = 0;
        for (std::size_t i = 0; i < s.trace->layers.size(); ++i)
          if (layer_role(s, std::uint32_t(i), s.trace->layers[i].colour) == ConvertRole::Skip) ++unsewn;
        if (unsewn > 0) {
          ImGui::Dummy(ImVec2(0, 4));
          gui::weak_text(gui::TextStyle::Body, std::to_string(unsewn) + " region(s) will not be sewn.");
        }
      }
      break;
    }
  }
}

// Lays out the whole modal and reports the clicks on tabs and footer buttons through `out`. The
// controls in the preview and the step panel change the state directly.
void draw_wizard(engine::Ctx& ctx, ConvertImageState& s, const WizardTextures& tex, Instant now, Outcome& out) {
  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  // On a 1280 x 800 display w is 1212 and h is 732 - 190 = 542. The floors keep a tiny window
  // usable, even if the modal then reaches past the display.
  const float w = std::max(screen.x - 68.0f, 420.0f);
  const float h = std::max(std::max(screen.y - 68.0f, 420.0f) - 190.0f, 260.0f);
  gui::ModalOptions options;
  // A stray click outside or an Escape would throw away the work in progress, so neither closes
  // the wizard and the flag begin_modal takes is not read. Leaving goes through the footer
  // buttons.
  options.close_on_backdrop = false;
  options.close_on_escape = false;
  options.min_width = w - 2.0f * ImGui::GetStyle().WindowPadding.x;
  bool ignored = false;
  gui::begin_modal(kId, options, &ignored);
  gui::text(gui::TextStyle::Heading, "Convert image to stitches");
  step_tabs(s, out);
  ImGui::Separator();
  if (s.error) {
    ImGui::PushStyleColor(ImGuiCol_Text, kErrorRed);
    ImGui::TextUnformatted(s.error->c_str());
    ImGui::PopStyleColor();
    gui::record_item(kId, "Error");
    ImGui::Separator();
  }
  if (!s.has_source) {
    ImGui::TextUnformatted("No image loaded.");
  } else {
    const ImGuiStyle& style = ImGui::GetStyle();
    // The preview gets what the step column leaves. The 296 must equal the width of the column's
    // child window below. With padding and spacing of 8, a w of 1212 leaves 892.
    const float p = std::max(w - 2.0f * style.WindowPadding.x - 296.0f - style.ItemSpacing.x, 240.0f);
    // The preview with the step's gesture hint under it.
    ImGui::BeginGroup();
    // Taken off the preview's height so that the preview and its hint together are as tall as the
    // step column.
    const float hint_h = ImGui::GetTextLineHeightWithSpacing();
    preview_pane(ctx, s, tex, ImVec2(p, std::max(h - hint_h, 120.0f)), now);
    gui::weak_text(gui::TextStyle::Small, footer_hint(s.step));
    gui::record_item(kId, "Hint");
    ImGui::EndGroup();
    // The group counts as a single item, so the column starts beside the top of the preview and
    // not beside the hint.
    ImGui::SameLine();
    ImGui::BeginChild("##convert_steps", ImVec2(296.0f, h), false);
    step_panel(s, now);
    ImGui::EndChild();
  }
  ImGui::Separator();
  gui::weak_text(gui::TextStyle::Small, status_line(s));
  ImGui::SameLine();
  // The buttons sit at the right edge: Back, then Next or "Create stitches",
  // then Cancel.
  const ImGuiStyle& style = ImGui::GetStyle();
  auto width_of = [&](const char* label) { return ImGui::CalcTextSize(label).x + 2.0f * style.FramePadding.x; };
  // Adds up the footer buttons before they are drawn, each as its text plus padding on both sides.
  // It must name the same labels under the same conditions as the code below, or the row misses
  // the right edge.
  float buttons = width_of(s.step == WizardStep::Stitching ? "Create stitches" : "Next") + width_of("Cancel") +
                  style.ItemSpacing.x;
  if (s.step != WizardStep::Prepare) buttons += width_of("Back") + style.ItemSpacing.x;
  // The larger of the two positions wins, so a long status line pushes the buttons to the right
  // instead of being covered by them.
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), w - style.WindowPadding.x - buttons));
  if (s.step != WizardStep::Prepare) {
    // Prepare is the first step and has no Back, so the number cannot fall below it. In the same
    // way Next is not drawn on Stitching, the last one.
    if (gui::button("Back")) out.step = WizardStep(int(s.step) - 1);
    gui::record_item(kId, "Back");
    ImGui::SameLine();
  }
  if (s.step == WizardStep::Stitching) {
    ImGui::BeginDisabled(!create_enabled(s));
    // A disabled button never reports a click, so `create` stays false while create_enabled does
    // not hold.
    out.create = gui::button("Create stitches");
    ImGui::EndDisabled();
    gui::record_item(kId, "Create stitches");
  } else {
    ImGui::BeginDisabled(!next_enabled(s, s.step));
    if (gui::button("Next")) out.step = WizardStep(int(s.step) + 1);
    ImGui::EndDisabled();
    gui::record_item(kId, "Next");
  }
  ImGui::SameLine();
  out.cancel = gui::button("Cancel");
  gui::record_item(kId, "Cancel");
  gui::end_modal();
}

// While the wizard is open the editor behind it takes no key.
void hold_editor_keys(engine::Ctx& ctx) {
  const auto* state = ctx.try_res<ConvertImageState>();
  if (!state || !state->open) return;
  // Runs in PreUpdate after the input has been read, so the keys of this frame are gone before the
  // systems of Update look at them.
  ui_widgets::clear_frame_keys(ctx);
}

}  // namespace

// Collects pictures from two sources and then opens them in order. A request with a path is taken
// at once; one without a path starts the file picker, whose answer is fetched by a later
// take_result. A picked file has no placement.
void handle_open_convert_image(engine::Ctx& ctx) {
  std::vector<std::pair<std::string, std::optional<Placement>>> work;
  {
    // The reader lives only in this block, so it is gone before the state is borrowed for writing
    // below.
    auto requests = ctx.read<ConvertImageRequest>();
    for (const auto& r : requests) {
      if (r.path) {
        work.emplace_back(*r.path, r.placement);
        continue;
      }
      file_dialog::pick_file_for_key(*dialogs(ctx), {"Image", {"png", "jpg", "jpeg", "bmp", "webp"}}, kDialogKey);
      // While the dialog has the focus, key releases may go to it and not to this window. Without
      // this, the Ctrl of a shortcut could stay held down here.
      if (auto keys = ctx.try_res_mut<engine::ButtonInput<engine::KeyCode>>()) keys->release_all();
    }
  }
  // Asked in each run, with or without a request, because the answer may come many frames after
  // the dialog was opened.
  if (auto chosen = file_dialog::take_result(kDialogKey)) work.emplace_back(chosen->string(), std::nullopt);
  if (work.empty()) return;
  auto state = ctx.res_mut<ConvertImageState>();
  const Instant now = Clock::now();
  for (auto& [path, placement] : work) open_picture(state.get_mut(), load_picture(path), placement, now);
}

// Moves the wizard's background work on by one round per frame while it is open. The read-only
// look at `open` comes first, so a closed wizard is not borrowed for writing.
void handle_pipeline(engine::Ctx& ctx) {
  auto state = ctx.res_mut<ConvertImageState>();
  if (!state.get().open) return;
  ConvertImageState& s = state.get_mut();
  // Handed to both lanes before run_pipeline, so that work started there already has it. Without
  // the resource the lanes get an empty value.
  std::optional<engine::LoopWake> wake;
  if (const auto* w = ctx.try_res<engine::LoopWake>()) wake = *w;
  s.trace_lane->set_wake(wake);
  s.stage_lanes->set_wake(wake);
  run_pipeline(s, Clock::now());
  // Asks for another frame while the state wants one, so that work that is due does not have to
  // wait for the next input.
  if (wants_redraw(s)) ctx.write(engine::RequestRedraw{});
}

// Refreshes the textures, draws, and only then acts on what was clicked. The textures come first
// because the drawing takes them as const.
void render_convert_modal(engine::Ctx& ctx) {
  auto state = ctx.res_mut<ConvertImageState>();
  if (!state.get().open || !gui::context_ready()) return;
  ConvertImageState& s = state.get_mut();
  auto tex = ctx.res_mut<WizardTextures>();
  WizardTextures& t = tex.get_mut();
  // Made from the whole picture and not from the crop, so a change of crop needs no new texture.
  // Without a source it stays empty, and preview_pane then draws no picture.
  if (t.preview_version != s.preview_version) {
    t.preview_version = s.preview_version;
    t.preview = {};
    if (s.has_source) {
      const CropRect whole{0, 0, float(s.source->width), float(s.source->height)};
      // The longer side is limited to kPreviewLongSide, and smaller pictures keep their size. The
      // view still works in source pixels, because the texture is stretched over the source's full
      // extent.
      const RgbaImage small = resample_crop(s.source->pixels, s.source->width, s.source->height, whole,
                                            std::min(std::max(s.source->width, s.source->height), kPreviewLongSide));
      gui::TextureOptions options;
      options.mag = gui::TextureFilter::Nearest;
      t.preview = gui::Texture::create("convert_image_preview", int(small.width), int(small.height), small.pixels,
                                       options);
    }
  }
  // Runs before the drawing, so a brush stroke made in this frame reaches the texture in the next
  // one.
  update_paint(s, t);
  const Instant now = Clock::now();
  Outcome out;
  draw_wizard(ctx, s, t, now, out);
  // Done after the drawing, so every part of this frame was drawn for the same step.
  if (out.step) go_to_step(s, *out.step, now);
  if (out.create) {
    if (auto design = ctx.try_res_mut<objects::ObjectList>()) {
      // Where the new objects go, in millimetres. The camera's position is in engine units and is
      // divided by kUnitsPerMm; without a single main camera it stays at the origin.
      std::pair<float, float> centre{0.0f, 0.0f};
      auto q = ctx.query<const engine::Transform>().with<canvas::MainCamera>();
      if (auto one = q.single()) {
        const engine::Transform& tr = std::get<1>(*one);
        centre = {float(tr.translation.x / kUnitsPerMm), float(tr.translation.y / kUnitsPerMm)};
      }
      create_objects(s, design.get_mut(), centre);
    }
    // Closes whether or not there was an object list to fill. It comes after create_objects, which
    // still needs the state of the wizard.
    close_wizard(s);
  } else if (out.cancel) {
    close_wizard(s);
  }
  // Tests the state and not the button, so the textures are released by whatever closed the wizard
  // in this frame.
  if (!s.open) t = {};
}

// Registers the state, the textures, the request message and the systems. The chain opens
// pictures, then runs the pipeline, then draws, so a newly opened picture passes through all three
// in one frame. They run on the main thread, where ImGui, its textures and native dialogs are
// usually required to be used.
void ConvertImagePlugin::build(engine::App& app) {
  ui_widgets::add_touch_gestures(app);
  // Inserted only if absent, so a state put in before this plugin is built is kept.
  app.insert_resource_if_absent(reset_state())
      .insert_resource_if_absent(WizardTextures{})
      .add_message<ConvertImageRequest>()
      .add_systems(engine::Schedule::PreUpdate, engine::system("convert_image::hold_editor_keys", &hold_editor_keys)
                                                    .on_main_thread()
                                                    .after(engine::InputSystems::Update))
      .add_systems(engine::Schedule::Update,
                   engine::chain(engine::system("convert_image::handle_open_convert_image", &handle_open_convert_image)
                                     .on_main_thread(),
                                 engine::system("convert_image::handle_pipeline", &handle_pipeline).on_main_thread(),
                                 engine::system("convert_image::render_convert_modal", &render_convert_modal)
                                     .on_main_thread())
                       .in_set(UiSet::Menu));
}

}  // namespace convert_image
