// The wizard's preview: the picture at the view's pan and zoom, from the
// second step on split into the working picture ("Original") and the colour
// result side by side, with the crop tool, the brush, the colour pick and
// the Stitching step's overlays, and under it the "Split view" switch and
// the step's gesture hint.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "app/generators/convert_image/brush.h"
#include "app/generators/convert_image/outline_view.h"
#include "app/generators/convert_image/state.h"
#include "app/generators/convert_image/view.h"
#include "app/generators/convert_image/wizard_parts.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/ui_widgets/pinch.h"
#include "engine/ctx.h"

namespace convert_image {

namespace {

enum class PaneKind { Original, Result };

// Where source pixels show in one pane: `ctr` is the pane's centre, where
// the state's `view_pan` lies.
struct PaneView {
  ImVec2 min, max, ctr;
  float zoom = 1.0f;
  std::pair<float, float> pan;

  ImVec2 screen(std::pair<float, float> p) const {
    return {ctr.x + (p.first - pan.first) * zoom, ctr.y + (p.second - pan.second) * zoom};
  }
  std::pair<float, float> source(ImVec2 q) const {
    return {(q.x - ctr.x) / zoom + pan.first, (q.y - ctr.y) / zoom + pan.second};
  }
  // Whether a screen point shows a source point of the visible area (the
  // mapping keeps the order of coordinates, so the pane's rectangle on
  // screen answers it without mapping back).
  bool shows(ImVec2 q) const { return q.x >= min.x && q.x <= max.x && q.y >= min.y && q.y <= max.y; }
  bool meets(ImVec2 a, ImVec2 b) const { return a.x <= max.x && b.x >= min.x && a.y <= max.y && b.y >= min.y; }
};

// Working pixels straight to screen points (through grid_source_rect()).
struct WorkToScreen {
  float ox = 0.0f, oy = 0.0f, sx = 0.0f, sy = 0.0f;  // screen = o + w · s
  WorkToScreen(const ConvertImageState& s, const PaneView& v) {
    const CropRect r = grid_source_rect(s);
    const ImVec2 o = v.screen({r.x, r.y});
    ox = o.x;
    oy = o.y;
    if (s.work.width > 0 && s.work.height > 0) {
      sx = r.width / float(s.work.width) * v.zoom;
      sy = r.height / float(s.work.height) * v.zoom;
    }
  }
  ImVec2 operator()(float x, float y) const { return {ox + x * sx, oy + y * sy}; }
};

// The working picture over the part of the picture its grid covers.
void draw_working(const ConvertImageState& s, const WizardTextures& tex, const PaneView& v, ImU32 tint) {
  if (!tex.work || s.work.width == 0 || s.work.height == 0) return;
  const WorkToScreen at(s, v);
  ImGui::GetWindowDrawList()->AddImage(tex.work.id(), at(0, 0), at(float(s.work.width), float(s.work.height)),
                                       ImVec2(0, 0), ImVec2(1, 1), tint);
}

void draw_paint(const ConvertImageState& s, const WizardTextures& tex, const PaneView& v) {
  if (!tex.paint || s.work.width == 0 || s.work.height == 0) return;
  const WorkToScreen at(s, v);
  ImGui::GetWindowDrawList()->AddImage(tex.paint.id(), at(0, 0), at(float(s.work.width), float(s.work.height)));
}

// On the Prepare step: the picture outside the crop darkened, the crop
// outlined, and a primary drag choosing a new crop.
void crop_tool(ConvertImageState& s, const PaneView& v, std::optional<ImVec2> pointer, Instant now) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float iw = float(s.source->width), ih = float(s.source->height);
  const ImVec2 i0 = v.screen({0.0f, 0.0f}), i1 = v.screen({iw, ih});
  const ImVec2 c0 = v.screen({s.crop.x, s.crop.y});
  const ImVec2 c1 = v.screen({s.crop.x + s.crop.width, s.crop.y + s.crop.height});
  const ImU32 shade = IM_COL32(0, 0, 0, 140);
  if (c0.y > i0.y && i1.x > i0.x) draw->AddRectFilled(i0, ImVec2(i1.x, c0.y), shade);
  if (i1.y > c1.y && i1.x > i0.x) draw->AddRectFilled(ImVec2(i0.x, c1.y), i1, shade);
  if (c1.y > c0.y && c0.x > i0.x) draw->AddRectFilled(ImVec2(i0.x, c0.y), ImVec2(c0.x, c1.y), shade);
  if (c1.y > c0.y && i1.x > c1.x) draw->AddRectFilled(ImVec2(c1.x, c0.y), ImVec2(i1.x, c1.y), shade);
  draw->AddRect(c0, c1, IM_COL32(240, 240, 240, 255), 0.0f, 0, 1.5f);
  // A press starts afresh, so a drag that ended unseen leaves nothing behind.
  if (ImGui::IsItemActivated() && ImGui::IsMouseDown(ImGuiMouseButton_Left)) s.crop_drag_start.reset();
  if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left) && !s.crop_drag_start) {
    const ImVec2 d = ImGui::GetMouseDragDelta(ImGuiMouseButton_Left);
    const ImVec2 m = ImGui::GetIO().MousePos;
    s.crop_drag_start = v.source(ImVec2(m.x - d.x, m.y - d.y));
  }
  if (!s.crop_drag_start || !pointer) return;
  const auto p = v.source(*pointer);
  const auto& a = *s.crop_drag_start;
  draw->AddRect(v.screen({std::min(a.first, p.first), std::min(a.second, p.second)}),
                v.screen({std::max(a.first, p.first), std::max(a.second, p.second)}), IM_COL32(120, 200, 255, 255),
                0.0f, 0, 1.5f);
  if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
    finish_crop_drag(s, a, p, now);
    s.crop_drag_start.reset();
  }
}

// On the Refine step's result pane a primary drag brushes the labels.
void brush_tool(ConvertImageState& s, const PaneView& v, std::optional<ImVec2> pointer, Instant now) {
  if (s.work.width == 0 || s.work.height == 0) return;
  if (ImGui::IsItemActivated() && ImGui::IsMouseDown(ImGuiMouseButton_Left)) begin_stroke(s);
  if (pointer && ImGui::IsItemActive() && ImGui::IsMouseDown(ImGuiMouseButton_Left) &&
      ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
    const auto w = source_to_working(s, v.source(*pointer));
    move_stroke(s, w.first, w.second);
  }
  if (ImGui::IsItemDeactivated()) end_stroke(s, now);
  if (!pointer) return;
  const CropRect r = grid_source_rect(s);
  const float radius_src = s.brush_mm / 2.0f * (float(s.work.width) / std::max(s.width_mm, 0.0001f)) * r.width /
                           float(s.work.width);
  ImGui::GetWindowDrawList()->AddCircle(*pointer, std::max(radius_src * v.zoom, 2.0f), IM_COL32(240, 240, 240, 255),
                                        0, 1.0f);
}

// On the Colours step: the colour under the pointer shown beside it, and
// taken into the palette on a click.
void colour_pick(ConvertImageState& s, const PaneView& v, std::optional<ImVec2> pointer, bool clicked, Instant now) {
  if (!pointer) return;
  const auto w = source_to_working(s, v.source(*pointer));
  // Far outside the grid is simply outside (and stays a whole number).
  const auto cell = [](float c) { return std::int64_t(std::floor(std::clamp(c, -1.0f, 1e9f))); };
  if (!std::isfinite(w.first) || !std::isfinite(w.second)) return;
  const int radius = pick_radius(s, ImGui::GetIO().DisplayFramebufferScale.x);
  const auto colour = pick_colour_at(s.work, cell(w.first), cell(w.second), radius);
  if (!colour) return;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 a(pointer->x + 14.0f, pointer->y + 14.0f), b(pointer->x + 36.0f, pointer->y + 36.0f);
  draw->AddRectFilled(a, b, IM_COL32((*colour)[0], (*colour)[1], (*colour)[2], 255), 3.0f);
  draw->AddRect(a, b, IM_COL32(255, 255, 255, 255), 3.0f, 0, 1.0f);
  if (clicked) add_picked_colour(s, *colour, now);
}

// Outline points looked at a frame while the overlay of a new view is
// built, and the fewest thinned points a frame may draw; the cap grows with
// the vertex budget below (a point takes at least two vertices), so a view
// with more points is drawn whole a few frames later.
constexpr std::size_t kOverlayPointsPerFrame = 600000;
constexpr std::size_t kOverlayDrawnPoints = 150000;
// The overlay's vertices: room for this many is set aside in the draw list
// before the first are added (so it never grows by copying a full buffer),
// and a frame draws at most a step more than the most any frame drew before,
// since writing fresh memory for hundreds of thousands of vertices at once
// takes longer than a frame.
constexpr int kOverlayVertexRoom = 1 << 20;
constexpr std::size_t kOverlayVertexStep = 60000;

void reserve_overlay_room(ImDrawList* draw) {
  const int vertices = draw->VtxBuffer.Size + kOverlayVertexRoom;
  if (draw->VtxBuffer.Capacity < vertices) draw->VtxBuffer.reserve(vertices + vertices / 4);
  // A point of an outline takes up to three vertices and twelve indices, a
  // marked run four and six.
  const int indices = draw->IdxBuffer.Size + 3 * kOverlayVertexRoom;
  if (draw->IdxBuffer.Capacity < indices) draw->IdxBuffer.reserve(indices + indices / 4);
}

// The traced outlines that reach into the pane, as thin dark lines: thinned
// to what the pane shows at its zoom (outlines under a screen point as
// marked pixels), built a share a frame and kept while the view stays.
void outline_overlay(ConvertImageState& s, const PaneView& v) {
  const WorkToScreen at(s, v);
  if (!(at.sx > 0.0f) || !(at.sy > 0.0f)) return;
  const OutlineViewKey key{s.trace_generation, at.ox, at.oy, at.sx, at.sy, v.min.x, v.min.y, v.max.x, v.max.y};
  OutlineView& view = s.outline_view;
  build_outline_view(view, *s.trace, key, kOverlayPointsPerFrame);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  reserve_overlay_room(draw);
  // Lines end inside the picture: the joins of a sharp turn at its edge
  // would otherwise reach past it.
  draw->PushClipRect(at(0.0f, 0.0f), at(float(s.work.width), float(s.work.height)), true);
  const int first = draw->VtxBuffer.Size;
  const std::size_t allowed = s.overlay_vertices + kOverlayVertexStep;
  const std::size_t most_points = std::max(kOverlayDrawnPoints, allowed / 2);
  const auto full = [&] { return std::size_t(draw->VtxBuffer.Size - first) >= allowed; };
  const ImU32 colour = IM_COL32(30, 30, 30, 255);
  std::size_t drawn = 0;
  // Whether this frame stopped short of drawing all the view holds: the
  // frames go on (with a larger budget) until one draws it whole.
  bool cut = false;
  for (std::size_t i = 0; i < view.lines() && !cut; ++i) {
    const std::size_t a = view.starts[i], b = view.starts[i + 1];
    static_assert(sizeof(ScreenPoint) == sizeof(ImVec2));
    draw->AddPolyline(reinterpret_cast<const ImVec2*>(view.points.data() + a), int(b - a), colour, ImDrawFlags_Closed,
                      1.0f);
    drawn += b - a;
    cut = i + 1 < view.lines() && (full() || drawn >= most_points);
  }
  for (std::uint32_t row = 0; row < view.height && !cut; ++row)
    for (const auto& [x0, x1] : dot_runs(view, row)) {
      if (full()) {
        cut = true;
        break;
      }
      draw->AddRectFilled(ImVec2(v.min.x + float(x0), v.min.y + float(row)),
                          ImVec2(v.min.x + float(x1 + 1), v.min.y + float(row + 1)), colour);
    }
  draw->PopClipRect();
  s.overlay_vertices = std::max(s.overlay_vertices, std::size_t(draw->VtxBuffer.Size - first));
  s.overlay_cut = cut;
}

// The selected traced region, tinted one run of equal cells per row; only
// the rows in view are looked at.
void selected_region_overlay(const ConvertImageState& s, const PaneView& v) {
  if (!s.selected_layer || s.work.width == 0 || s.work.height == 0) return;
  const auto& map = s.trace->layer_map;
  const std::int32_t wanted = std::int32_t(*s.selected_layer);
  const WorkToScreen at(s, v);
  const auto top = source_to_working(s, v.source(v.min)), bottom = source_to_working(s, v.source(v.max));
  const auto row_at = [&](float y) {
    return std::uint32_t(std::clamp(y, 0.0f, float(s.work.height)));
  };
  const std::uint32_t y0 = row_at(std::floor(top.second)), y1 = row_at(std::ceil(bottom.second));
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const auto owned = [&](std::size_t i) { return i < map.size() && map[i] == wanted; };
  for (std::uint32_t y = y0; y < y1; ++y) {
    const std::size_t row = std::size_t(y) * s.work.width;
    for (std::uint32_t x = 0; x < s.work.width;) {
      if (!owned(row + x)) {
        ++x;
        continue;
      }
      std::uint32_t end = x + 1;
      while (end < s.work.width && owned(row + end)) ++end;
      draw->AddRectFilled(at(float(x), float(y)), at(float(end), float(y + 1)), IM_COL32(120, 200, 255, 90));
      x = end;
    }
  }
}

// What the satin check found, where it reaches into the pane: the narrow
// regions that stay fills in orange, and the rungs of those that convert.
void satin_overlay(const ConvertImageState& s, const PaneView& v) {
  if (s.work.width == 0 || s.work.height == 0) return;
  const WorkToScreen at(s, v);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  for (const PixelRun& run : s.satin->kept_runs) {
    const ImVec2 a = at(float(run.start), float(run.row)), b = at(float(run.end), float(run.row + 1));
    if (v.meets(a, b)) draw->AddRectFilled(a, b, IM_COL32(255, 140, 0, 110));
  }
  for (const RungLine& rung : s.satin->rung_lines) {
    const ImVec2 a = at(rung.ax, rung.ay), b = at(rung.bx, rung.by);
    if (v.shows(a) || v.shows(b))
      draw->AddLine(a, b, rung.dark ? IM_COL32(255, 255, 255, 190) : IM_COL32(0, 0, 0, 170), 1.0f);
  }
}

struct PaneInput {
  bool hovered = false;
  std::optional<ImVec2> pointer;  // screen points
  bool clicked = false;           // a primary click without a drag
};

// The pane's item: senses clicks and drags of all three buttons over its
// whole rectangle; the pointer counts while the pane is hovered or dragged.
PaneInput pane_item(int index, const char* record_as, ImVec2 min, ImVec2 max) {
  ImGui::SetCursorScreenPos(min);
  ImGui::PushID("convert_image_pane");
  ImGui::PushID(index);
  ImGui::InvisibleButton("##pane", ImVec2(std::max(max.x - min.x, 1.0f), std::max(max.y - min.y, 1.0f)),
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonMiddle |
                             ImGuiButtonFlags_MouseButtonRight);
  ImGui::PopID();
  ImGui::PopID();
  gui::record_item(kWizardId, record_as);
  PaneInput in;
  in.hovered = ImGui::IsItemHovered();
  const bool interacting = ImGui::IsItemActive() || ImGui::IsItemDeactivated();
  if ((in.hovered || interacting) && ImGui::IsMousePosValid()) in.pointer = ImGui::GetIO().MousePos;
  // The drag delta stays 0 for a release that never went past the drag
  // threshold.
  const ImVec2 moved = ImGui::GetMouseDragDelta(ImGuiMouseButton_Left);
  in.clicked = in.hovered && ImGui::IsItemDeactivated() && ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
               moved.x == 0.0f && moved.y == 0.0f;
  return in;
}

// Wheel, two fingers and drags move the shared view.
void steer_view(engine::Ctx& ctx, ConvertImageState& s, const PaneInput& in, ImVec2 min, ImVec2 max, ImVec2 ctr,
                bool primary_tool) {
  const ImGuiIO& io = ImGui::GetIO();
  if (in.hovered && in.pointer && io.MouseWheel != 0.0f)
    wheel_zoom(s, {in.pointer->x - ctr.x, in.pointer->y - ctr.y}, io.MouseWheel * 120.0f);
  if (const auto g = ui_widgets::canvas_pinch_gesture(ctx, gui::Rect{min.x, min.y, max.x, max.y}))
    pinch_zoom(s, g->zoom, {g->pan_delta.x, g->pan_delta.y}, {g->centre.x - ctr.x, g->centre.y - ctr.y});
  if (ImGui::IsItemActive() &&
      (ImGui::IsMouseDown(ImGuiMouseButton_Middle) || ImGui::IsMouseDown(ImGuiMouseButton_Right) ||
       (!primary_tool && ImGui::IsMouseDragging(ImGuiMouseButton_Left))))
    drag_pan(s, {io.MouseDelta.x, io.MouseDelta.y});
}

}  // namespace

void pane_tag(ImVec2 pane_min, std::string_view text) {
  ImFont* font = ImGui::GetFont();
  const float size = 11.0f;
  const ImVec2 t = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  const ImVec2 a(pane_min.x + 8.0f, pane_min.y + 6.0f), b(a.x + t.x + 8.0f, a.y + t.y + 4.0f);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(a, b, IM_COL32(0, 0, 0, 120), 3.0f);
  draw->AddText(font, size, ImVec2(a.x + 4.0f, a.y + 2.0f), IM_COL32(235, 235, 235, 255), text.data(),
                text.data() + text.size());
}

// The picture in one or two panes at the view's pan and zoom (fitted to the
// first pane at first): the wheel and two fingers zoom, a middle or
// secondary drag pans (a primary one too where the primary button has no
// tool), a primary drag on the Prepare step chooses the crop and one on the
// Refine step's result brushes, a click on the Colours step takes the colour
// under the pointer and one on the Stitching step's result picks a region.
void preview_pane(engine::Ctx& ctx, ConvertImageState& s, const WizardTextures& tex, ImVec2 size,
                  ImU32 background, Instant now) {
  if (!s.has_source) return;
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 r0 = ImGui::GetCursorScreenPos();
  const float footer = ImGui::GetFrameHeight() + style.ItemSpacing.y;
  const ImVec2 r1(r0.x + std::max(size.x, 1.0f), r0.y + std::max(size.y - footer, 1.0f));
  ImGui::BeginGroup();

  const bool split = s.step != WizardStep::Prepare && s.split_view;
  const float half = std::max((r1.x - r0.x - style.ItemSpacing.x) / 2.0f, 1.0f);
  struct Pane {
    PaneKind kind;
    ImVec2 min, max;
  };
  Pane panes[2];
  int count = 0;
  if (split) {
    panes[count++] = {PaneKind::Original, r0, ImVec2(r0.x + half, r1.y)};
    panes[count++] = {PaneKind::Result, ImVec2(r1.x - half, r0.y), r1};
  } else {
    panes[count++] = {PaneKind::Result, r0, r1};
  }
  fit_view(s, panes[0].max.x - panes[0].min.x, panes[0].max.y - panes[0].min.y);

  ImDrawList* draw = ImGui::GetWindowDrawList();
  for (int i = 0; i < count; ++i) {
    const Pane& pane = panes[i];
    const bool original = pane.kind == PaneKind::Original;
    const ImVec2 ctr((pane.min.x + pane.max.x) / 2.0f, (pane.min.y + pane.max.y) / 2.0f);
    const PaneInput in = pane_item(i, original ? "Original pane" : "Picture", pane.min, pane.max);
    const bool primary_tool =
        s.step == WizardStep::Prepare || (s.step == WizardStep::Refine && !original);
    steer_view(ctx, s, in, pane.min, pane.max, ctr, primary_tool);
    const PaneView v{pane.min, pane.max, ctr, s.view_zoom, s.view_pan};

    draw->PushClipRect(pane.min, pane.max, true);
    draw->AddRectFilled(pane.min, pane.max, background, 4.0f);
    if (s.step == WizardStep::Prepare) {
      if (tex.preview)
        draw->AddImage(tex.preview.id(), v.screen({0.0f, 0.0f}),
                       v.screen({float(s.source->width), float(s.source->height)}));
      crop_tool(s, v, in.pointer, now);
    } else if (original) {
      draw_working(s, tex, v, IM_COL32_WHITE);
      pane_tag(pane.min, "Original");
      if (s.step == WizardStep::Colours) colour_pick(s, v, in.pointer, in.clicked, now);
    } else {
      // With the original shown in place of the result (one pane, before
      // the last step) the working picture shows alone and undimmed.
      const bool dim = s.step != WizardStep::Stitching && s.show_original && !split;
      draw_working(s, tex, v, dim ? IM_COL32_WHITE : IM_COL32(70, 70, 70, 255));
      if (!dim) draw_paint(s, tex, v);
      if (split) pane_tag(pane.min, fmt::format("{} colours", s.colours.size()));
      switch (s.step) {
        case WizardStep::Colours:
          colour_pick(s, v, in.pointer, in.clicked, now);
          break;
        case WizardStep::Refine:
          brush_tool(s, v, in.pointer, now);
          break;
        case WizardStep::Stitching:
          if (s.trace) {
            outline_overlay(s, v);
            selected_region_overlay(s, v);
          }
          if (s.narrow_to_satin && satin_current(s)) satin_overlay(s, v);
          if (in.clicked && in.pointer && s.trace) {
            const auto w = source_to_working(s, v.source(*in.pointer));
            pick_region(s, w.first, w.second);
          }
          break;
        case WizardStep::Prepare:
          break;
      }
    }
    draw->PopClipRect();
  }

  // The footer row: the split switch (from the second step on) and the hint.
  ImGui::SetCursorScreenPos(ImVec2(r0.x, r1.y + style.ItemSpacing.y));
  if (s.step != WizardStep::Prepare) {
    // Both panes change size: the view fits them anew on the next frame.
    if (gui::checkbox("Split view", &s.split_view)) s.view_zoom = 0.0f;
    gui::record_item(kWizardId, "Split view");
    gui::hover_text("Show the original beside the result");
    ImGui::SameLine();
  }
  ImFont* small = gui::font(gui::TextStyle::Small);
  if (small) ImGui::PushFont(small);
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  const std::string hint = footer_hint(s.step);
  ImGui::AlignTextToFramePadding();
  ImGui::PushTextWrapPos(r1.x - ImGui::GetWindowPos().x + ImGui::GetScrollX());
  ImGui::TextUnformatted(hint.c_str());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  if (small) ImGui::PopFont();
  gui::record_item(kWizardId, "Hint");
  ImGui::EndGroup();
}

}  // namespace convert_image
