// The wizard's preview pane: the picture at the view's pan and zoom, the
// crop tool, the brush, the colour pick and the Stitching step's overlays.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/convert_image/brush.h"
#include "app/convert_image/state.h"
#include "app/convert_image/view.h"
#include "app/convert_image/wizard_parts.h"
#include "app/gui/widgets.h"
#include "app/ui_widgets/pinch.h"
#include "engine/ctx.h"

namespace convert_image {

namespace {

// On the Refine step the labels lie over the cropped part of the picture
// (origin: screen point of source (0, 0); zoom: screen points per source
// pixel), and a primary drag over the pane (the last item) brushes them.
void brush_on_picture(ConvertImageState& s, const WizardTextures& tex, ImVec2 origin, float zoom, Instant now) {
  const bool held = ImGui::IsItemActive() && ImGui::IsMouseDown(ImGuiMouseButton_Left);
  const bool pressed = ImGui::IsItemActivated() && ImGui::IsMouseDown(ImGuiMouseButton_Left);
  const bool released = ImGui::IsItemDeactivated();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 crop_min{origin.x + s.crop.x * zoom, origin.y + s.crop.y * zoom};
  const ImVec2 crop_max{crop_min.x + s.crop.width * zoom, crop_min.y + s.crop.height * zoom};
  if (tex.paint && !s.show_original) draw->AddImage(tex.paint.id(), crop_min, crop_max);
  if (s.work.width == 0 || s.work.height == 0 || s.crop.width <= 0 || s.crop.height <= 0) return;
  const ImVec2 m = ImGui::GetIO().MousePos;
  const float px_per_source = float(s.work.width) / s.crop.width;
  const float wx = ((m.x - origin.x) / zoom - s.crop.x) * px_per_source;
  const float wy = ((m.y - origin.y) / zoom - s.crop.y) * (float(s.work.height) / s.crop.height);
  if (pressed) begin_stroke(s);
  if (held && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) move_stroke(s, wx, wy);
  if (released) end_stroke(s, now);
  if ((ImGui::IsItemHovered() || held) && ImGui::IsMousePosValid()) {
    const float radius_src = s.brush_mm / 2.0f * (s.work.width / std::max(s.width_mm, 0.0001f)) / px_per_source;
    draw->AddCircle(m, std::max(radius_src * zoom, 2.0f), IM_COL32(240, 240, 240, 255), 0, 1.0f);
  }
}

// What the satin check found, over the cropped part of the picture: the
// narrow regions that stay fills in orange, and the rungs of those that
// convert.
void satin_overlay(const ConvertImageState& s, ImVec2 origin, float zoom) {
  if (s.work.width == 0 || s.work.height == 0) return;
  const float sx = s.crop.width / float(s.work.width) * zoom, sy = s.crop.height / float(s.work.height) * zoom;
  const auto at = [&](float x, float y) {
    return ImVec2(origin.x + s.crop.x * zoom + x * sx, origin.y + s.crop.y * zoom + y * sy);
  };
  ImDrawList* draw = ImGui::GetWindowDrawList();
  for (const PixelRun& run : s.satin->kept_runs)
    draw->AddRectFilled(at(float(run.start), float(run.row)), at(float(run.end), float(run.row + 1)),
                        IM_COL32(255, 140, 0, 110));
  for (const RungLine& rung : s.satin->rung_lines)
    draw->AddLine(at(rung.ax, rung.ay), at(rung.bx, rung.by),
                  rung.dark ? IM_COL32(255, 255, 255, 190) : IM_COL32(0, 0, 0, 170), 1.0f);
}

// The selected traced region, tinted one run of equal cells per row.
void selected_region_overlay(const ConvertImageState& s, ImVec2 origin, float zoom) {
  if (!s.trace || !s.selected_layer || s.work.width == 0 || s.work.height == 0) return;
  const auto& map = s.trace->layer_map;
  const std::int32_t wanted = std::int32_t(*s.selected_layer);
  const float sx = s.crop.width / float(s.work.width) * zoom, sy = s.crop.height / float(s.work.height) * zoom;
  const float ox = origin.x + s.crop.x * zoom, oy = origin.y + s.crop.y * zoom;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const auto owned = [&](std::size_t i) { return i < map.size() && map[i] == wanted; };
  for (std::uint32_t y = 0; y < s.work.height; ++y) {
    const std::size_t row = std::size_t(y) * s.work.width;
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

}  // namespace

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
    fit_view(s, avail.x, avail.y);
    ImGui::InvisibleButton("##convert_pane", ImVec2(std::max(avail.x, 1.0f), std::max(avail.y, 1.0f)),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonMiddle |
                               ImGuiButtonFlags_MouseButtonRight);
    gui::record_item(kWizardId, "Picture");
    const bool hovered = ImGui::IsItemHovered();
    const bool active = ImGui::IsItemActive();
    const ImGuiIO& io = ImGui::GetIO();
    const bool pointer = ImGui::IsMousePosValid();
    const ImVec2 m = io.MousePos;
    if (hovered && pointer && io.MouseWheel != 0.0f)
      wheel_zoom(s, {m.x - ctr.x, m.y - ctr.y}, io.MouseWheel * 120.0f);
    if (const auto g = ui_widgets::canvas_pinch_gesture(ctx, gui::Rect{p0.x, p0.y, p1.x, p1.y}))
      pinch_zoom(s, g->zoom, {g->pan_delta.x, g->pan_delta.y}, {g->centre.x - ctr.x, g->centre.y - ctr.y});
    const bool primary_tool = s.step == WizardStep::Prepare || s.step == WizardStep::Refine;
    if (active && (ImGui::IsMouseDown(ImGuiMouseButton_Middle) || ImGui::IsMouseDown(ImGuiMouseButton_Right) ||
                   (!primary_tool && ImGui::IsMouseDragging(ImGuiMouseButton_Left))))
      drag_pan(s, {io.MouseDelta.x, io.MouseDelta.y});

    const float zoom = s.view_zoom;
    const ImVec2 origin{ctr.x - s.view_pan.first * zoom, ctr.y - s.view_pan.second * zoom};
    const auto to_source = [&](ImVec2 p) { return std::pair{(p.x - origin.x) / zoom, (p.y - origin.y) / zoom}; };
    const float iw = float(s.source->width), ih = float(s.source->height);
    ImDrawList* draw = ImGui::GetWindowDrawList();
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
      if (c0.y > i0.y && i1.x > i0.x) draw->AddRectFilled(i0, ImVec2(i1.x, c0.y), shade);
      if (i1.y > c1.y && i1.x > i0.x) draw->AddRectFilled(ImVec2(i0.x, c1.y), i1, shade);
      if (c1.y > c0.y && c0.x > i0.x) draw->AddRectFilled(ImVec2(i0.x, c0.y), ImVec2(c0.x, c1.y), shade);
      if (c1.y > c0.y && i1.x > c1.x) draw->AddRectFilled(ImVec2(c1.x, c0.y), ImVec2(i1.x, c1.y), shade);
      draw->AddRect(c0, c1, IM_COL32(240, 240, 240, 255), 0.0f, 0, 1.5f);
      if (active && pointer && ImGui::IsMouseDragging(ImGuiMouseButton_Left) && !s.crop_drag_start) {
        const ImVec2 start{m.x - ImGui::GetMouseDragDelta(ImGuiMouseButton_Left).x,
                           m.y - ImGui::GetMouseDragDelta(ImGuiMouseButton_Left).y};
        s.crop_drag_start = to_source(start);
      }
      if (s.crop_drag_start) {
        const auto p = to_source(m);
        const ImVec2 d0{origin.x + std::min(p.first, s.crop_drag_start->first) * zoom,
                        origin.y + std::min(p.second, s.crop_drag_start->second) * zoom};
        const ImVec2 d1{origin.x + std::max(p.first, s.crop_drag_start->first) * zoom,
                        origin.y + std::max(p.second, s.crop_drag_start->second) * zoom};
        draw->AddRect(d0, d1, IM_COL32(120, 200, 255, 255), 0.0f, 0, 1.5f);
        if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
          finish_crop_drag(s, *s.crop_drag_start, p, now);
          s.crop_drag_start.reset();
        }
      }
    }
    if (s.step == WizardStep::Refine) brush_on_picture(s, tex, origin, zoom, now);
    if (s.step == WizardStep::Stitching) selected_region_overlay(s, origin, zoom);
    if (s.step == WizardStep::Stitching && s.narrow_to_satin && satin_current(s)) satin_overlay(s, origin, zoom);
    draw->PopClipRect();
    if (s.step == WizardStep::Colours && hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
        ImGui::GetMouseDragDelta(ImGuiMouseButton_Left).x == 0.0f &&
        ImGui::GetMouseDragDelta(ImGuiMouseButton_Left).y == 0.0f) {
      const auto [sx, sy] = to_source(m);
      if (sx >= 0.0f && sy >= 0.0f && sx < iw && sy < ih) {
        const auto x = std::uint32_t(sx), y = std::uint32_t(sy);
        const std::uint8_t* p = &s.source->pixels[(std::size_t(y) * s.source->width + x) * 4];
        if (p[3] >= 128) add_palette_colour(s, {p[0], p[1], p[2]}, now);
      }
    }
    // On the Stitching step a click picks the traced region under it.
    if (s.step == WizardStep::Stitching && hovered && pointer && ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
        ImGui::GetMouseDragDelta(ImGuiMouseButton_Left).x == 0.0f &&
        ImGui::GetMouseDragDelta(ImGuiMouseButton_Left).y == 0.0f && s.crop.width > 0.0f && s.crop.height > 0.0f) {
      const auto [sx, sy] = to_source(m);
      pick_region(s, (sx - s.crop.x) * float(s.work.width) / s.crop.width,
                  (sy - s.crop.y) * float(s.work.height) / s.crop.height);
    }
  }
  ImGui::EndChild();
}

}  // namespace convert_image
