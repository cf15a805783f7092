// The tatami designer's window: tool bar, row canvas, notes, thread preview,
// settings, save row and close row. Drawing collects what was clicked; the
// edits are the model's functions.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/shell/gui/colour_button.h"
#include "app/shell/gui/controls.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/hdri/hdri.h"
#include "app/designers/tatami_authoring/tatami_authoring.h"
#include "app/pickers/tatami_preview/tatami_preview.h"
#include "app/shell/theme/fabric_color.h"
#include "app/shell/thread_preview/thread_preview.h"
#include "app/shell/ui_widgets/long_touch.h"
#include "app/shell/ui_widgets/pinch.h"
#include "engine/input.h"
#include "model/objects/resources.h"

namespace tatami_authoring {

namespace {

using engine::KeyCode;

constexpr const char* kId = "tatami_designer";
// Height of the ruler strip above the rows. Row 0 starts below it at no vertical pan, and a press
// inside it belongs to no row.
constexpr float kRulerPx = 18.0f;
// Grab distance in screen pixels. It is divided by the zoom before use, so it feels the same at
// any scale: at 40 px per mm it is 0.15 mm.
constexpr float kHitPx = 6.0f;
// Bounds the loops over ruler ticks, grid lines, repeats and rows, so an extreme pan or zoom
// cannot make one frame draw without end.
constexpr int kMaxPasses = 512;
constexpr ImU32 kWarning = IM_COL32(176, 111, 0, 255);

// The key here is just text for the tooltip. The letters that switch tools are tested in
// take_window_keys, so a change has to be made in both places.
struct ToolInfo {
  TatamiTool tool;
  const char* label;
  char key;
  const char* description;
};
// The tool bar's layout relies on there being three entries, the last at index 2.
constexpr ToolInfo kTools[] = {
    {TatamiTool::Pencil, "Pencil", 'P',
     "Drag out a stitch as long as you draw it \u2014 whatever it covers is absorbed into it"},
    {TatamiTool::Move, "\u2194  Move", 'M',
     "Drag a penetration to move it (the stitches either side resize) \u00b7 drag a stitch's body to slide it along"},
    {TatamiTool::Cut, "Cut", 'C', "Click a stitch to drop a penetration in it, splitting it into two"},
};

// Resources the window reads besides its state.
struct Inputs {
  ImU32 fabric = 0;
  // Stands when there are no display settings to read the thickness from.
  float thread_width_mm = 0.4f;
  bool needle_crosses = false;
  // Thread is drawn when both this and env are set. With either null the strip still shows the
  // fabric, the crosses if wanted, and the label.
  const objects::LightingSettings* lighting = nullptr;
  const hdri::EnvironmentLighting* env = nullptr;
  // Null turns off pinch and long touch; the mouse gestures work without it.
  engine::Ctx* ctx = nullptr;
  ui_widgets::LongTouch* touch = nullptr;
  // Null makes the strip sew into a cache of its own that lasts one call.
  TatamiPreviewCache* preview = nullptr;
  bool space_held = false;
};

// Converting NaN or infinity to long is undefined, so such a bound becomes 0.
long floor_bound(float v) { return std::isfinite(v) ? static_cast<long>(std::floor(v)) : 0; }
long ceil_bound(float v) { return std::isfinite(v) ? static_cast<long>(std::ceil(v)) : 0; }

// v mod n, non-negative.
long mod_rows(long v, long n) {
  // The % operator keeps the sign of v: -1 % 4 is -1, which becomes row 3. n must be above zero;
  // row_canvas passes at least 1.
  const long r = v % n;
  return r < 0 ? r + n : r;
}

ImU32 with_alpha(ImU32 c, float a) {
  // Scales the alpha already there instead of setting it: 255 at 0.3 gives 77. Keep a between 0
  // and 1, as a larger result would not fit the eight alpha bits.
  const auto alpha = static_cast<unsigned>(std::lround(((c >> IM_COL32_A_SHIFT) & 0xFF) * a));
  return (c & ~IM_COL32_A_MASK) | (alpha << IM_COL32_A_SHIFT);
}

void small_text(ImDrawList* dl, float size, ImVec2 pos, ImU32 colour, const char* text) {
  dl->AddText(ImGui::GetFont(), size, pos, colour, text);
}

// A thin upright line between two items of a row.
void vertical_separator() {
  ImGui::SameLine();
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const float h = ImGui::GetFrameHeight();
  ImGui::GetWindowDrawList()->AddLine(ImVec2(p.x + 0.5f, p.y), ImVec2(p.x + 0.5f, p.y + h),
                                      ImGui::GetColorU32(ImGuiCol_Separator), 1.0f);
  // A draw list line takes no room in the layout, so the Dummy claims the pixel it stands in. The
  // SameLine calls on both sides keep the row going, so an item must come before and after.
  ImGui::Dummy(ImVec2(1.0f, h));
  ImGui::SameLine();
}

void tool_bar(TatamiDesignerState& s) {
  for (const ToolInfo& t : kTools) {
    const bool active = s.tool == t.tool;
    if (active) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_Header));
    const bool clicked = gui::button(t.label);
    if (active) ImGui::PopStyleColor();
    gui::record_item(kId, t.label);
    gui::hover_text(std::string(t.description) + "\n\nShortcut: " + t.key);
    if (clicked) {
      s.tool = t.tool;
      // A gesture begun with the old tool must not carry on under the new one.
      s.drag.reset();
    }
    // Every button but the last is followed by another on its line. The test compares addresses,
    // so adding a tool means changing the index.
    if (&t != &kTools[2]) ImGui::SameLine();
  }
  vertical_separator();
  ImGui::AlignTextToFramePadding();
  // A second pass, after the clicks are handled, so the description already fits a tool chosen
  // this frame.
  for (const ToolInfo& t : kTools)
    if (t.tool == s.tool) gui::weak_text(gui::TextStyle::Small, t.description);
}

// The row canvas: the pattern drawn repeat after repeat, the primary block
// framed, and the gestures of the tools.
void row_canvas(TatamiDesignerState& s, float width, float height, const Inputs& in) {
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  // One invisible item covers the whole canvas and takes all three mouse buttons, so a middle
  // press makes it active too and can pan. The item queries below refer to the item submitted last
  // and must stay ahead of any other widget.
  ImGui::InvisibleButton("##tatami_rows", ImVec2(width, height),
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                             ImGuiButtonFlags_MouseButtonMiddle);
  gui::record_item(kId, "Rows");
  const bool hovered = ImGui::IsItemHovered();
  const bool active = ImGui::IsItemActive();
  const bool secondary = ImGui::IsItemClicked(ImGuiMouseButton_Right);
  const ImVec2 p1(p0.x + width, p0.y + height);
  const float top = p0.y + kRulerPx;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PushClipRect(p0, p1, true);
  dl->AddRectFilled(p0, p1, in.fabric, 4.0f);

  const float w = repeat_width(s);
  // With no rows n is still 1, which keeps mod_rows from dividing by zero.
  const long n = static_cast<long>(std::max<std::size_t>(s.rows.size(), 1));
  // The fit waits for the drawing because the canvas size is known here, and it comes before
  // anything reads pan or zoom.
  if (s.fit_pending) fit_view(s, width, p1.y - top);

  const ImGuiIO& io = ImGui::GetIO();
  const bool pointer_known = ImGui::IsMousePosValid();
  // Scroll: Shift pans sideways, Ctrl sets the row height, else zoom about
  // the pointer.
  if (hovered && io.MouseWheel != 0.0f) {
    // One wheel step is 50, a zoom factor of exp(0.075), about 1.08. A step back is the exact
    // inverse, so up and down return to the same scale unless a limit was met.
    const float amount = io.MouseWheel * 50.0f;
    if (io.KeyShift) {
      s.pan_x_mm -= amount / s.zoom;
    } else if (!io.KeyCtrl && !io.KeySuper && pointer_known) {
      const float z0 = s.zoom;
      const float z1 = std::clamp(z0 * std::exp(0.0015f * amount), 2.0f, 400.0f);
      // Holds the millimetre under the pointer still. With the pointer 100 px in and the zoom
      // going from 10 to 20, the pan grows by 10 - 5 = 5 mm, and 5 + 100 / 20 is again 10. At a
      // zoom limit z1 equals z0 and nothing shifts.
      s.pan_x_mm += (io.MousePos.x - p0.x) / z0 - (io.MousePos.x - p0.x) / z1;
      s.zoom = z1;
    } else if (io.KeyCtrl || io.KeySuper) {
      s.row_height_px = std::clamp(s.row_height_px * std::exp(0.0015f * amount), 9.0f, 44.0f);
    }
  }
  if (in.ctx) {
    if (const auto g = ui_widgets::canvas_pinch_gesture(*in.ctx, gui::Rect{p0.x, p0.y, p1.x, p1.y})) {
      const float z0 = s.zoom;
      const float z1 = std::clamp(z0 * g->zoom, 2.0f, 400.0f);
      s.pan_y_rows -= g->pan_delta.y / s.row_height_px;
      // The finger travel is turned into millimetres at the old zoom, then the pinch centre is
      // held still as the pointer is for the wheel.
      s.pan_x_mm = s.pan_x_mm - g->pan_delta.x / z0 + (g->centre.x - p0.x) / z0 - (g->centre.x - p0.x) / z1;
      s.zoom = z1;
    }
  }
  const bool panning = s.drag && std::holds_alternative<drag::Pan>(*s.drag);
  if (active && (ImGui::IsMouseDown(ImGuiMouseButton_Middle) || panning)) {
    // Subtracting makes the rows follow the pointer: 20 px to the right at zoom 10 lowers the left
    // edge by 2 mm. Horizontal pan is in millimetres, vertical pan in rows, hence the two
    // divisors.
    s.pan_x_mm -= io.MouseDelta.x / s.zoom;
    s.pan_y_rows -= io.MouseDelta.y / s.row_height_px;
  }

  // sx and to_mm are inverses: at pan 2 and zoom 10, 5 mm lies 30 px from the left edge, and 30 px
  // gives 5 mm back. Both read the state live, but x_left and x_right are copies, so pan and zoom
  // must be settled above.
  const auto sx = [&](float x) { return (x - s.pan_x_mm) * s.zoom + p0.x; };
  const auto to_mm = [&](float px) { return (px - p0.x) / s.zoom + s.pan_x_mm; };
  const float x_left = s.pan_x_mm;
  const float x_right = s.pan_x_mm + width / s.zoom;
  const auto row_top = [&](long r) { return top + (static_cast<float>(r) - s.pan_y_rows) * s.row_height_px; };

  // Ruler, grid and repeat boundaries.
  const float u = ruler_step(s.zoom);
  const ImU32 grey = IM_COL32(140, 140, 140, 255);
  dl->AddLine(ImVec2(p0.x, top), ImVec2(p1.x, top), IM_COL32(58, 58, 58, 255), 1.0f);
  {
    const long first = floor_bound(x_left / u);
    const long last = std::min(ceil_bound(x_right / u), first + kMaxPasses);
    for (long i = first; i <= last; ++i) {
      // Each tick is computed from its index, so no rounding error builds up along the ruler.
      const float x = sx(static_cast<float>(i) * u);
      dl->AddLine(ImVec2(x, top - 4.0f), ImVec2(x, top), grey, 1.0f);
      char label[32];
      std::snprintf(label, sizeof label, u < 1.0f ? "%.1f" : "%.0f", static_cast<double>(static_cast<float>(i) * u));
      small_text(dl, 9.0f, ImVec2(x + 2.0f, p0.y + 1.0f), grey, label);
    }
    const float m = u / 5.0f;
    // Five fine lines to a ruler step, left out when closer than 5 px. A 1 mm step at zoom 20
    // would put them 4 px apart, so none would be drawn.
    if (m * s.zoom >= 5.0f) {
      const long g0 = floor_bound(x_left / m);
      const long g1 = std::min(ceil_bound(x_right / m), g0 + kMaxPasses);
      for (long i = g0; i <= g1; ++i) {
        const float x = sx(static_cast<float>(i) * m);
        dl->AddLine(ImVec2(x, top), ImVec2(x, p1.y), IM_COL32(58, 58, 58, 128), 1.0f);
      }
    }
    if (w * s.zoom >= 3.0f) {
      const long k0 = floor_bound(x_left / w);
      const long k1 = std::min(ceil_bound(x_right / w), k0 + kMaxPasses);
      for (long k = k0; k <= k1; ++k) {
        const float x = sx(static_cast<float>(k) * w);
        dl->AddLine(ImVec2(x, top), ImVec2(x, p1.y), IM_COL32(125, 125, 125, 255), k == 0 ? 1.5f : 1.0f);
      }
    }
  }

  // Stitch bars.
  const long r0 = floor_bound(s.pan_y_rows);
  const long r1 = std::min(ceil_bound(s.pan_y_rows + (p1.y - top) / s.row_height_px), r0 + kMaxPasses);
  // The 5 px taken off the row height are split by the 2.5 px offset of bt, which leaves an even
  // gap above and below the bar.
  const float band_h = std::max(s.row_height_px - 5.0f, 3.0f);
  const float radius = std::clamp(std::round(band_h * 0.25f), 0.0f, 255.0f);
  for (long r = r0; r <= r1; ++r) {
    const long p = mod_rows(r, n);
    // Skips the stand-alone row 0 of an empty pattern as well as rows without penetrations. The
    // o[0] read below needs at least one.
    if (p >= static_cast<long>(s.rows.size()) || s.rows[static_cast<std::size_t>(p)].empty()) continue;
    const std::vector<float>& o = s.rows[static_cast<std::size_t>(p)];
    const float bt = row_top(r) + 2.5f;
    if (bt + band_h < top || bt > p1.y) continue;
    // One more repeat on either side, because a row's last stitch can reach over the edge of its
    // repeat into the view.
    const long k0 = floor_bound(x_left / w) - 1;
    const long k1 = std::min(ceil_bound(x_right / w) + 1, k0 + 512);
    const bool primary_row = r >= 0 && r < n;
    for (long k = k0; k <= k1; ++k) {
      for (std::size_t j = 0; j < o.size(); ++j) {
        const float start = static_cast<float>(k) * w + o[j];
        // The last stitch runs on to the first penetration of the next repeat. Offsets 1 and 3 in
        // a 4 mm repeat give stitches from 1 to 3 and from 3 to 5; a single offset gives one
        // stitch as long as the repeat.
        const float end = j + 1 < o.size() ? static_cast<float>(k) * w + o[j + 1] : static_cast<float>(k + 1) * w + o[0];
        if (start > x_right || end < x_left) continue;
        const bool primary = k == 0 && primary_row;
        // Adding the row number shifts the colours by one from row to row, so equal stitch numbers
        // in neighbouring rows differ in shade.
        ImU32 c = (j + static_cast<std::size_t>(p)) % 2 == 0 ? IM_COL32(0, 158, 224, 255) : IM_COL32(150, 214, 240, 255);
        if (!primary) c = with_alpha(c, 0.3f);
        // Long bars are cut 2 px outside the canvas, so their rounded ends fall beyond the clip
        // and the bar appears to run on.
        const float a = std::max(sx(start), p0.x - 2.0f);
        const float b = std::min(sx(end), p1.x + 2.0f);
        // Half a pixel off each end leaves a thin gap between neighbouring stitches. Bars under
        // half a pixel wide are not drawn.
        if (b - a >= 0.5f) dl->AddRectFilled(ImVec2(a + 0.5f, bt), ImVec2(b - 0.5f, bt + band_h), c, radius);
        // The selection names a pattern row and a stitch, which is on screen many times; the
        // outline goes on the copy in the primary block.
        if (primary && s.selected == Selection{static_cast<std::size_t>(p), j})
          dl->AddRect(ImVec2(a + 1.5f, bt + 1.0f), ImVec2(b - 1.5f, bt + band_h - 1.0f), IM_COL32(255, 200, 60, 255),
                      radius, 0, 2.0f);
        if (primary_row && s.zoom > 6.0f) {
          const ImU32 mark = k == 0 ? IM_COL32(230, 230, 230, 255) : IM_COL32(230, 230, 230, 77);
          dl->AddLine(ImVec2(sx(start), bt), ImVec2(sx(start), bt + band_h), mark, 1.5f);
        }
      }
    }
  }
  // Frame of the primary block and the row numbers.
  const float fy0 = std::max(row_top(0), top);
  const float fy1 = std::min(top + (static_cast<float>(n) - s.pan_y_rows) * s.row_height_px, p1.y);
  dl->AddRect(ImVec2(std::max(sx(0.0f), p0.x) + 0.5f, fy0 + 0.5f), ImVec2(std::min(sx(w), p1.x) - 0.5f, fy1 - 0.5f),
              IM_COL32(125, 125, 125, 255));
  if (s.row_height_px >= 12.0f) {
    // A nearly opaque strip of fabric colour covers the bars, so the row numbers stay readable
    // over them.
    dl->AddRectFilled(ImVec2(p0.x, fy0), ImVec2(std::min(p0.x + 17.0f, p1.x), fy1), with_alpha(in.fabric, 0.85f));
    for (long i = 0; i < n; ++i) {
      const float cy = row_top(i) + s.row_height_px / 2.0f;
      if (cy < top || cy > p1.y) continue;
      const std::string label = std::to_string(i + 1);
      small_text(dl, 10.0f, ImVec2(p0.x + 4.0f, cy - 5.0f), grey, label.c_str());
    }
  }
  // The pencil stroke being drawn.
  if (s.drag)
    if (const auto* d = std::get_if<drag::Draw>(&*s.drag)) {
      // A stroke drawn to the left has from_mm above to_mm: from 6 to 2 gives lo = 2 and a length
      // of 4. The length shown stops at one repeat.
      const float lo = std::min(d->from_mm, d->to_mm);
      const float len = std::min(std::fabs(d->to_mm - d->from_mm), w);
      char label[32];
      std::snprintf(label, sizeof label, "%.1f mm", static_cast<double>(len));
      // The stroke appears in each visible copy of its row, since an edit to the pattern row
      // changes them all.
      for (long r = r0; r <= r1; ++r) {
        if (mod_rows(r, n) != static_cast<long>(d->row)) continue;
        const float bt = row_top(r) + 2.5f;
        dl->AddRectFilled(ImVec2(sx(lo), bt), ImVec2(sx(lo + len), bt + band_h), IM_COL32(255, 200, 60, 204), radius);
        small_text(dl, 11.0f, ImVec2(sx(lo + len) + 6.0f, bt + band_h / 2.0f - 6.0f), IM_COL32(255, 200, 60, 255),
                   label);
      }
    }
  dl->PopClipRect();

  // Gestures: what the press, drag and clicks did to the rows.
  const auto row_under = [&](float y) -> std::optional<std::size_t> {
    if (s.rows.empty() || y < top) return std::nullopt;
    // Wraps to the pattern row, so a press on any repeat down the canvas edits the same row: with
    // 4 rows, canvas row 5 is row 1. The x position is not wrapped here and goes to the model
    // functions as it is.
    const long r = floor_bound((y - top) / s.row_height_px + s.pan_y_rows);
    return static_cast<std::size_t>(mod_rows(r, n));
  };
  const float hit_mm = kHitPx / s.zoom;
  Modifiers mods;
  mods.shift = io.KeyShift;
  mods.command = io.KeyCtrl || io.KeySuper;
  mods.alt = io.KeyAlt;
  mods.space = in.space_held;
  // ImGui reports a drag once the pointer has passed a threshold, when it may already have left
  // the stitch that was pressed. The gesture therefore starts from where the button went down.
  const ImVec2 press = io.MouseClickedPos[ImGuiMouseButton_Left];
  // A finger held still is the secondary click; its press then drags nothing.
  const bool long_touch = in.ctx && in.touch && ui_widgets::canvas_long_touch(*in.ctx, *in.touch, active);
  // A press taken by the long touch counts as released, which also ends a drag that is under way.
  const bool primary_down =
      ImGui::IsMouseDown(ImGuiMouseButton_Left) && !(in.touch && ui_widgets::press_taken(*in.touch));
  const bool dragging = active && primary_down && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
  // The first frame of a drag starts the gesture at the press point.
  bool& drag_live = *ImGui::GetStateStorage()->GetBoolRef(ImGui::GetID("##tatami_drag_live"), false);
  if (dragging && !drag_live) {
    drag_live = true;
    drag_started(s, row_under(press.y), to_mm(press.x), mods, hit_mm);
  }
  // Also runs in the frame the drag starts, so the distance covered up to the threshold is applied
  // at once.
  if (dragging && pointer_known) dragged(s, to_mm(io.MousePos.x));
  // Ends on the button and not on hovering, so a release outside the canvas still finishes the
  // edit.
  if (drag_live && !primary_down) {
    drag_live = false;
    drag_stopped(s);
  } else if (!drag_live && ImGui::IsItemDeactivated() && pointer_known && !mods.space &&
             !(in.touch && ui_widgets::press_taken(*in.touch))) {
    // Both sides are squared, so a threshold of 6 px compares with 36. The largest distance of the
    // whole press counts: a pointer that went away and came back is no click. The release test
    // leaves out the right and middle buttons, which also deactivate the item.
    if (io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] < io.MouseDragThreshold * io.MouseDragThreshold &&
        ImGui::IsMouseReleased(ImGuiMouseButton_Left))
      primary_click(s, row_under(io.MousePos.y), to_mm(io.MousePos.x));
  }
  if ((secondary || long_touch) && pointer_known) secondary_click(s, row_under(io.MousePos.y), to_mm(io.MousePos.x), hit_mm);

  if (hovered && pointer_known && !s.rows.empty() && io.MousePos.y >= top) {
    ImGuiMouseCursor cursor = ImGuiMouseCursor_Arrow;
    if (s.drag) {
      if (std::holds_alternative<drag::MovePenetration>(*s.drag))
        cursor = ImGuiMouseCursor_ResizeEW;
      else if (std::holds_alternative<drag::Draw>(*s.drag))
        cursor = ImGuiMouseCursor_Arrow;
      else
        cursor = ImGuiMouseCursor_ResizeAll;
    } else if (s.tool == TatamiTool::Cut) {
      cursor = ImGuiMouseCursor_TextInput;
    } else if (s.tool == TatamiTool::Move) {
      const auto q = row_under(io.MousePos.y);
      // Uses the same hit distance that drag_started is given, so the cursor and the press judge
      // nearness by one measure.
      cursor = q && nearest_penetration(s.rows[*q], w, to_mm(io.MousePos.x), hit_mm) ? ImGuiMouseCursor_ResizeEW
                                                                                    : ImGuiMouseCursor_Hand;
    }
    ImGui::SetMouseCursor(cursor);
  }
}

void preview_strip(const TatamiDesignerState& s, float width, float height, const Inputs& in) {
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  // The space is claimed before the size is tested, so the layout below does not move when there
  // is no preview to draw.
  ImGui::Dummy(ImVec2(width, height));
  const auto size = preview_sizing(width, height, s.row_spacing_mm);
  if (!size) return;
  const ImVec2 p1(p0.x + width, p0.y + height);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PushClipRect(p0, p1, true);
  dl->AddRectFilled(p0, p1, in.fabric, 4.0f);
  // Declared out here because stitches may refer into it until the end of the function.
  TatamiPreviewCache scratch;
  const auto& stitches = preview_stitches(in.preview ? *in.preview : scratch, current_pattern(s), *size);
  const ImVec2 centre((p0.x + p1.x) / 2.0f, (p0.y + p1.y) / 2.0f);
  const objects::Rgb t = s.thread_colour;
  if (in.lighting && in.env) {
    thread_preview::RibbonMeshBuilder builder;
    builder.origin_x = centre.x;
    builder.origin_y = centre.y;
    // Points are handed to the builder multiplied by kCanvasPerMm, so the scale divides it out
    // again and a millimetre comes out size->scale pixels long.
    builder.scale = size->scale / thread_preview::kCanvasPerMm;
    const float px = thread_preview::kCanvasPerMm;
    const engine::Color full = engine::Color::srgb_u8(t.r, t.g, t.b);
    const engine::Color dim = engine::Color::srgba(t.r * 0.62f / 255.0f, t.g * 0.62f / 255.0f, t.b * 0.62f / 255.0f);
    // Thread runs from the previous stitch to this one, so the first has none. A jump draws
    // nothing itself, yet its end is where the next thread begins.
    for (std::size_t k = 1; k < stitches.size(); ++k) {
      if (stitches[k].jump) continue;
      thread_preview::paint_stitch_thread(builder, stitches[k - 1].x * px, stitches[k - 1].y * px, stitches[k].x * px,
                                          stitches[k].y * px, dim, full, in.thread_width_mm * px, *in.lighting,
                                          *in.env);
    }
    thread_preview::add_mesh_if_any(std::move(builder.mesh), dl);
  }
  std::size_t sewn = 0;
  const float arm = 1.5f * size->scale / thread_preview::kCanvasPerMm;
  for (const auto& st : stitches) {
    if (st.jump) continue;
    // Travel stitches are counted in the label although they get no cross; jumps are neither
    // counted nor marked.
    ++sewn;
    if (!in.needle_crosses || st.travel) continue;
    // Stitch y grows upwards and screen y downwards, hence the minus.
    const ImVec2 c(centre.x + size->scale * st.x, centre.y - size->scale * st.y);
    dl->AddLine(ImVec2(c.x - arm, c.y), ImVec2(c.x + arm, c.y), IM_COL32(t.r, t.g, t.b, 255));
    dl->AddLine(ImVec2(c.x, c.y - arm), ImVec2(c.x, c.y + arm), IM_COL32(t.r, t.g, t.b, 255));
  }
  char label[128];
  std::snprintf(label, sizeof label, "%.0f \u00d7 %.0f mm of fill \u00b7 %.2f mm rows \u00b7 %zu stitches",
                static_cast<double>(size->width_mm), static_cast<double>(size->height_mm),
                static_cast<double>(size->spacing_mm), sewn);
  const ImVec2 extent = ImGui::GetFont()->CalcTextSizeA(9.0f, FLT_MAX, 0.0f, label);
  small_text(dl, 9.0f, ImVec2(p1.x - 6.0f - extent.x, p1.y - 4.0f - extent.y), IM_COL32(140, 140, 140, 255), label);
  dl->PopClipRect();
}

void label(const char* text) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(text);
  ImGui::SameLine();
}

std::string snap_text(float snap) {
  // The same tolerance picks the marked entry in the combo, so a value shown as Off also has the
  // Off entry selected.
  if (snap <= 0.000001f) return "Off";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f mm", static_cast<double>(snap));
  return buf;
}

void settings_panel(TatamiDesignerState& s) {
  label("Rows");
  // The control edits a copy, and set_row_count makes the change to the rows themselves. A pattern
  // without rows shows 1, the lowest value of the range.
  std::uint64_t rows = std::max<std::size_t>(s.rows.size(), 1);
  if (gui::drag_value("##rows", &rows, 0.1, 1, 24, {}, 60.0f)) set_row_count(s, static_cast<std::size_t>(rows));
  vertical_separator();
  label("Repeat");
  // A copy again, so set_repeat_width still finds the old width in the state when it gets the new
  // one.
  float width = s.width_mm;
  if (gui::drag_value("##repeat", &width, 0.05, 0.2f, 60.0f, " mm", 1, 80.0f)) set_repeat_width(s, width);
  gui::hover_text("Width of one horizontal repeat");
  vertical_separator();
  label("Snap");
  ImGui::SetNextItemWidth(90.0f);
  const std::string current = snap_text(s.snap_mm);
  if (gui::begin_combo("##snap", current.c_str())) {
    for (float choice : {0.0f, 0.1f, 0.25f, 0.5f, 1.0f})
      if (ImGui::Selectable(snap_text(choice).c_str(), std::fabs(choice - s.snap_mm) <= 0.000001f)) s.snap_mm = choice;
    ImGui::EndCombo();
  }
  vertical_separator();
  label("Row spacing");
  gui::drag_value("##row_spacing", &s.row_spacing_mm, 0.01, 0.1f, 2.0f, " mm", 2, 80.0f);
  gui::hover_text(
      "Row spacing the preview is sewn at. Not saved with the pattern \u2014 the fill it is applied to owns this");
  vertical_separator();
  label("Thread");
  gui::colour_button("##thread", s.thread_colour);
  gui::hover_text("Colour the preview is sewn in. Not saved with the pattern");
  ImGui::SameLine();
  // The canvas is already drawn by now, so the fit takes effect in the next frame.
  if (gui::button("Fit")) s.fit_pending = true;
  gui::hover_text("Frame the repeat again");
}

void save_row(TatamiDesignerState& s, tatami::TatamiLibrary& library) {
  ImGui::SetNextItemWidth(110.0f);
  if (gui::begin_combo("##load", "Load\u2026")) {
    for (std::size_t i = 0; i < library.patterns.size(); ++i) {
      // ImGui tells items apart by label and id, so the index keeps two patterns of the same name
      // separate.
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::Selectable(library.patterns[i].name.c_str())) {
        s.load_pattern(library.patterns[i]);
        s.error.reset();
        s.notice.reset();
      }
      gui::record_item(kId, library.patterns[i].name);
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  gui::record_item(kId, "Load");
  ImGui::SameLine();
  label("Name");
  ImGui::SetNextItemWidth(160.0f);
  ImGui::InputText("##name", &s.name);
  gui::record_item(kId, "Name");
  ImGui::SameLine();
  // Taken after the name field, so the button and the save use what was typed this frame.
  const objects::TatamiPattern pattern = current_pattern(s);
  // The target is looked up when the name differs from the one last checked, not on each frame. If
  // the lookup fails, the button keeps the plain Save label.
  if (s.replace_checked_for != pattern.name) {
    auto target = tatami::pattern_file_target(pattern.name, user_tatami_folder());
    s.save_replaces = target.ok() && !target.value().replaced.empty();
    s.replace_checked_for = pattern.name;
  }
  // A save that takes the place of the user's pattern says so on its button.
  const char* save_label = s.save_replaces ? "Replace pattern" : "Save pattern";
  ImGui::BeginDisabled(pattern.name.empty());
  const bool save = gui::button(save_label);
  ImGui::EndDisabled();
  gui::record_item(kId, save_label);
  if (pattern.name.empty()) gui::hover_text("Name the pattern first");
  if (s.save_replaces) gui::hover_text("Your pattern of this name (letter case aside) is replaced");
  if (save) {
    show_save_result(s, save_pattern(pattern, library));
    // Forgetting the checked name forces a new lookup: after a first save the file exists, and the
    // button has to change to Replace.
    s.replace_checked_for.reset();
  }
}

// Draws the window's contents; true when Close was clicked.
bool designer_body(TatamiDesignerState& s, tatami::TatamiLibrary& library, const WindowSizes& sizes,
                   const Inputs& in) {
  const float y0 = ImGui::GetCursorPosY();
  // An item of no height that holds the window open at the full content width.
  ImGui::Dummy(ImVec2(sizes.content_width, 0.0f));
  gui::text(gui::TextStyle::Heading, "Design tatami pattern");
  tool_bar(s);
  gui::weak_text(gui::TextStyle::Small,
                 "Shift-drag offsets the whole row \u00b7 Ctrl-drag borrows the Move tool \u00b7 right-click removes a "
                 "boundary \u00b7 Del merges the selected stitch backwards");
  gui::weak_text(gui::TextStyle::Small,
                 "Scroll to zoom \u00b7 middle-drag, Space-drag or Shift-scroll to pan \u00b7 Ctrl-scroll for row "
                 "height");
  gui::space(3.0f);
  ImGui::Separator();
  gui::space(3.0f);
  row_canvas(s, sizes.content_width, sizes.canvas_height, in);
  gui::space(4.0f);
  // Built after the canvas has handled its gestures, so the notes show this frame's edit.
  const objects::TatamiPattern pattern = current_pattern(s);
  gui::weak_text(gui::TextStyle::Small, "At the machine");
  draw_stitch_length_notes(pattern, std::nullopt);
  preview_strip(s, sizes.content_width, sizes.strip_height, in);
  gui::space(6.0f);
  settings_panel(s);
  gui::space(6.0f);
  save_row(s, library);
  if (s.error) {
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 0, 0, 255));
    // The message goes in as an argument, not as the format, so a percent sign in a path or name
    // is printed as it is.
    ImGui::TextWrapped("%s", s.error->c_str());
    ImGui::PopStyleColor();
    gui::record_item(kId, "Error");
  }
  if (s.notice) {
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(120, 200, 120, 255));
    ImGui::TextWrapped("%s", s.notice->c_str());
    ImGui::PopStyleColor();
    gui::record_item(kId, "Notice");
  }
  gui::space(3.0f);
  ImGui::Separator();
  gui::space(3.0f);
  const bool close = gui::button("Close");
  gui::record_item(kId, "Close");
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  gui::weak_text(gui::TextStyle::Body, "Saved patterns are picked from the Fill properties panel.");
  const float used = ImGui::GetCursorPosY() - y0;
  // What the window needs besides canvas and strip, handed to window_sizes in the next frame. If
  // 900 px were used with a canvas of 400 and a strip of 150, 350 remain. An error or notice line
  // adds to it, so the sizes adapt one frame later.
  s.chrome_height_px = std::max(used - sizes.canvas_height - sizes.strip_height, 0.0f);
  return close;
}

}  // namespace

void draw_stitch_length_notes(const objects::TatamiPattern& pattern, std::optional<float> max_stitch_mm) {
  for (const NoteLine& line : stitch_length_notes(pattern, max_stitch_mm)) {
    if (line.warning) {
      ImGui::PushStyleColor(ImGuiCol_Text, kWarning);
      ImGui::TextWrapped("%s", line.text.c_str());
      ImGui::PopStyleColor();
    } else {
      gui::weak_text(gui::TextStyle::Small, line.text);
    }
  }
}

void render_designer_modal(engine::Ctx& ctx) {
  auto state = ctx.res_mut<TatamiDesignerState>();
  // The test reads through get(); get_mut() is called once the window is known to be drawn.
  if (!state.get().open || !gui::context_ready()) return;
  auto library = ctx.res_mut<tatami::TatamiLibrary>();
  TatamiDesignerState& s = state.get_mut();

  Inputs in;
  const auto bg = theme::fabric_srgba(ctx.try_res<theme::FabricColor>());
  in.fabric = IM_COL32(bg[0], bg[1], bg[2], 255);
  if (const auto* display = ctx.try_res<objects::DisplaySettings>()) in.thread_width_mm = display->thread_thickness_mm;
  if (const auto* view = ctx.try_res<objects::ViewSettings>()) in.needle_crosses = view->show_needle_crosses;
  const hdri::PreviewLighting lighting = hdri::preview_lighting(ctx);
  in.lighting = lighting.lighting;
  in.env = lighting.env;
  in.ctx = &ctx;
  // This handle and the preview's below must live until the body is drawn, as the inputs keep
  // pointers into what they hold.
  auto touch = ctx.try_res_mut<TatamiCanvasTouch>();
  if (touch) in.touch = &touch.get_mut().long_touch;
  auto preview = ctx.try_res_mut<TatamiPreviewCache>();
  // Filling the cache is bookkeeping of the drawing, so it is not reported as a change to the
  // resource.
  if (preview) in.preview = &preview.bypass_change_detection();
  if (const auto* keys = ctx.try_res<engine::ButtonInput<KeyCode>>()) in.space_held = keys->pressed(KeyCode::Space);

  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  // Uses the height measured in the previous frame, since this frame's is known after the body is
  // drawn.
  const WindowSizes sizes = window_sizes(screen.x, screen.y, s.chrome_height_px);
  gui::ModalOptions options;
  // Neither a click outside nor Escape closes the window; the Close button does.
  options.close_on_backdrop = false;
  options.close_on_escape = false;
  bool ignored = false;
  gui::begin_modal(kId, options, &ignored);
  const bool close = designer_body(s, library.get_mut(), sizes, in);
  gui::end_modal();

  // Applied after the drawing, so the canvas shows the result in the next frame. Resetting t makes
  // each press act once.
  if (auto taken = ctx.try_res_mut<TatamiWindowKeys>()) {
    TatamiWindowKeys& t = taken.get_mut();
    if (t.remove) remove_selected(s);
    if (t.tool) {
      s.tool = *t.tool;
      // As with a click on the tool bar, a gesture under way ends with the tool it belonged to.
      s.drag.reset();
    }
    t = {};
  }
  if (close) {
    // Keys held while the window closes are let go, so none stays down
    // for the editor behind it.
    if (auto keys = ctx.try_res_mut<engine::ButtonInput<KeyCode>>()) keys.get_mut().release_all();
    s.open = false;
  }
}

}  // namespace tatami_authoring
