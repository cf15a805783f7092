// The pixel-art window: the body with its start page, the Draw and Stitch
// side panels, the two canvases and their shared view. Drawing happens
// here; everything else is reported to the systems through the state's
// flags and the body's answer.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include "algo/pixel_art/generate.h"
#include "app/shell/gui/colour_button.h"
#include "app/shell/gui/controls.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "app/generators/pixel_art/canvas_view.h"
#include "app/generators/pixel_art/pixel_art.h"
#include "app/generators/pixel_art/stitch_rows.h"
#include "app/shell/ui_widgets/keys.h"
#include "app/shell/ui_widgets/pinch.h"
#include "engine/input.h"
#include "model/objects/object_list.h"

namespace pixel_art {

namespace {

// Serves both as the modal's id in render_modal and as the group under which the window's widgets
// are recorded.
constexpr const char* kId = "pixel_art";
constexpr ImU32 kErrorRed = IM_COL32(200, 60, 60, 255);
constexpr float kSideWidth = 320.0f;
// Above this many sewn cells editor_body warns about satin; it does not block Generate.
constexpr std::uint64_t kSatinWarning = 2500;
// Above this many sewn cells the Stitch canvas shows the result texture instead of drawing lines,
// which take two or four calls per cell.
constexpr std::uint64_t kMaxVectorCrosses = 40000;

// What the drawing functions share during one frame. render_modal fills it afresh each time and
// the pointers are borrowed, so nothing may keep a Frame after the body returns. The functions use
// s and t without a null check; place_grid alone tests ctx.
struct Frame {
  engine::Ctx* ctx = nullptr;
  PixelArtState* s = nullptr;
  PixelArtTextures* t = nullptr;
  bool space = false;
  float scale = 1.0f;  // physical pixels per point
};

// Pick leaves the switch and uses the final return, so the function gives a valid string for every
// value.
const char* tool_hint(PixelTool t) {
  switch (t) {
    case PixelTool::Pencil:
      return "Draw in the current colour. Right-drag erases; Alt-click picks a colour.";
    case PixelTool::Eraser:
      return "Clear pixels so they aren't stitched.";
    case PixelTool::Fill:
      return "Fill the touching area of one colour. Right-click fills with transparent.";
    case PixelTool::Pick:
      break;
  }
  return "Take the colour of a pixel, then go back to the pencil.";
}

// Two hex digits per channel, so 200, 60, 60 gives #C83C3C; with the terminator that takes 8 of
// the 16 bytes.
std::string colour_code(objects::Rgb c) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
  return text;
}

ImU32 opaque(objects::Rgb c) { return IM_COL32(c.r, c.g, c.b, 255); }

// The text goes through TextUnformatted, so a percent sign in an error message is shown as it is.
// A wrap position of 0 wraps at the edge of the window's content.
void red_line(const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, kErrorRed);
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

// Starts a new item on this row when it fits, else on the next.
void wrap_row(float item_width, bool first) {
  // The first item must not call SameLine, or it would join the heading above it.
  if (first) return;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  ImGui::SameLine();
  // SameLine has already moved the cursor past the previous item, so this tests where the new item
  // would end. NewLine takes the SameLine back when it would stick out; half a spacing of
  // overshoot is let through.
  if (ImGui::GetCursorPosX() + item_width > ImGui::GetContentRegionMax().x + spacing * 0.5f) ImGui::NewLine();
}

// A Selectable without a size stretches across the whole row. Giving it the text's size plus the
// frame padding lets several stand side by side, as the tools and the step tabs do.
bool selectable_button(const char* label, bool selected) {
  const ImVec2 size = ImGui::CalcTextSize(label);
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  return ImGui::Selectable(label, selected, 0, ImVec2(size.x + 2 * pad.x, size.y + 2 * pad.y));
}

// ---- view -------------------------------------------------------------

// The frame's pointer and gesture facts for the canvas view.
gui::Rect place_grid(Frame& f, const ImVec2& p0, const ImVec2& p1, bool hovered, bool dragged, bool primary_pans) {
  const ImGuiIO& io = ImGui::GetIO();
  CanvasInput in;
  in.scale = f.scale;
  in.area = {p0.x, p0.y, p1.x, p1.y};
  in.hovered = hovered;
  in.dragged = dragged;
  // Without a valid mouse position the pointer stays empty, and wheel zoom then works around the
  // middle of the canvas.
  if (ImGui::IsMousePosValid()) in.pointer = engine::Vec2{io.MousePos.x, io.MousePos.y};
  // One wheel notch gives 50 points against the 40 a zoom step costs, so it zooms one step and
  // leaves 10 over; four notches give 200, which is five steps.
  in.wheel_points = io.MouseWheel * 50.0f;
  if (f.ctx) in.pinch = ui_widgets::canvas_pinch_gesture(*f.ctx, in.area);
  in.middle_down = ImGui::IsMouseDown(ImGuiMouseButton_Middle);
  in.primary_down = ImGui::IsMouseDown(ImGuiMouseButton_Left);
  in.space = f.space;
  in.primary_pans = primary_pans;
  in.pointer_delta = engine::Vec2{io.MouseDelta.x, io.MouseDelta.y};
  // Without art the grid is 0 by 0, which layout_canvas treats as one cell when it divides.
  in.grid_w = f.s->art ? f.s->art->w : 0;
  in.grid_h = f.s->art ? f.s->art->h : 0;
  // This uses up the frame's wheel and drag and changes the view, so a canvas calls it once a
  // frame. The two canvases share one view and editor_body draws just one of them, so zoom and pan
  // carry over between the steps.
  return layout_canvas(f.s->view, in);
}

void fit_button(CanvasView& view) {
  // An empty cell_px means the grid is already fitted, so there is nothing to reset.
  ImGui::BeginDisabled(!view.cell_px);
  if (gui::button("Fit")) view.fit();
  ImGui::EndDisabled();
  gui::hover_text("Scroll or pinch to zoom; middle-drag, Space+drag or two fingers to pan");
}

// Converting a float outside the int32 range is undefined in C++, so the ends are caught first.
// The largest int32 becomes 2147483648 as a float, which is itself out of range, hence the test
// with >=. NaN becomes 0.
std::int32_t saturate(float v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<float>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (v >= static_cast<float>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

// ---- Draw canvas -------------------------------------------------------

void draw_canvas(Frame& f, float width, float height) {
  PixelArtState& s = *f.s;
  // The 26 points taken off are for the row with the hint and the Fit button. ImGui does not
  // accept an invisible button of zero size, so at least 1 point remains.
  const ImVec2 size(width, std::max(height - 26.0f, 1.0f));
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  // One invisible item takes all three buttons, so a press that began here keeps the canvas active
  // while the pointer leaves it. Strokes and panning both rely on that through held.
  ImGui::InvisibleButton("##pixel_canvas", size,
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                             ImGuiButtonFlags_MouseButtonMiddle);
  gui::record_item(kId, "Canvas");
  const bool hovered = ImGui::IsItemHovered();
  const bool held = ImGui::IsItemActive();
  const ImVec2 p1(p0.x + size.x, p0.y + size.y);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(p0, p1, ImGui::GetColorU32(ImGuiCol_FrameBg), 4.0f);
  dl->PushClipRect(p0, p1, true);
  if (s.art) {
    const ArtImage& art = *s.art;
    // primary_pans is false here because the left button draws; a left drag moves the view just
    // while Space is down. The view is settled before anything is drawn, so picture, lines and
    // pointer cells use the same rectangle.
    const gui::Rect g = place_grid(f, p0, p1, hovered,
                                   held && (ImGui::IsMouseDragging(ImGuiMouseButton_Middle, 0.0f) ||
                                            ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0.0f)),
                                   false);
    // The width of a cell in points, not physical pixels; the tests below multiply by the scale
    // where pixels matter.
    const float cell = g.width() / static_cast<float>(std::max<std::uint32_t>(art.w, 1));
    if (f.t->source) dl->AddImage(f.t->source.id(), ImVec2(g.min_x, g.min_y), ImVec2(g.max_x, g.max_y));
    const bool dark = f.s->source_dark.value_or(false);
    // Grid lines appear from 6 physical pixels per cell, as they would swamp smaller ones. A cell
    // of 4 points shows them at scale 2, where it has 8 pixels, but not at scale 1.
    if (s.show_grid && cell * f.scale >= 6.0f) {
      const ImU32 line = dark ? IM_COL32(255, 255, 255, 28) : IM_COL32(0, 0, 0, 36);
      const float px = 1.0f / f.scale;
      for (std::uint32_t i = 1; i < art.w; ++i) {
        const float x = g.min_x + static_cast<float>(i) * cell;
        dl->AddRectFilled(ImVec2(x, g.min_y), ImVec2(x + px, g.max_y), line);
      }
      for (std::uint32_t j = 1; j < art.h; ++j) {
        const float y = g.min_y + static_cast<float>(j) * cell;
        dl->AddRectFilled(ImVec2(g.min_x, y), ImVec2(g.max_x, y + px), line);
      }
    }
    dl->AddRect(ImVec2(g.min_x - 1, g.min_y - 1), ImVec2(g.max_x + 1, g.max_y + 1),
                ImGui::GetColorU32(ImGuiCol_Separator));
    const ImU32 teal = IM_COL32(0, 170, 170, 255);
    const float w = static_cast<float>(art.w), h = static_cast<float>(art.h);
    // Turns cell coordinates into screen points; whole numbers are cell edges, so at(0, 0) is the
    // grid's top-left corner.
    auto at = [&](float x, float y) { return ImVec2(g.min_x + x * cell, g.min_y + y * cell); };
    const MirrorLines& m = s.mirror;
    if (m.vertical) {
      // The offset counts half cells. With 10 columns, offset 0 puts the line at 5, between two
      // columns, and offset 1 at 5.5, through the middle of a column.
      const float x = (w + static_cast<float>(m.vertical_offset)) / 2;
      dl->AddLine(at(x, 0), at(x, h), teal, 1.5f);
    }
    if (m.horizontal) {
      const float y = (h + static_cast<float>(m.horizontal_offset)) / 2;
      dl->AddLine(at(0, y), at(w, y), teal, 1.5f);
    }
    // Both diagonals are drawn this far out to each side, past the grid's edges; the canvas's clip
    // rectangle cuts off what sticks out.
    const float K = w + h;
    if (m.diagonal) {
      // The line runs through y = x + L. A grid 10 wide and 15 high gives L = 2, the half cell
      // being dropped, and the offset then moves it by whole cells.
      const float L = std::floor((h - w) / 2) + static_cast<float>(m.diagonal_offset);
      dl->AddLine(at(-K, L - K), at(K, L + K), teal, 1.5f);
    }
    if (m.anti_diagonal) {
      // The line runs through x + y = G. For a 10 by 10 grid G is 10, which joins the bottom-left
      // corner to the top-right one.
      const float G = std::floor((w + h) / 2) + static_cast<float>(m.anti_diagonal_offset);
      dl->AddLine(at(-K, G + K), at(K, G - K), teal, 1.5f);
    }

    const ImGuiIO& io = ImGui::GetIO();
    const bool pointer = ImGui::IsMousePosValid();
    // Rounding down matters left of and above the grid: half a cell outside gives -1, where a
    // plain cast would give 0 and hit the first cell. saturate takes care of far-off positions.
    auto cell_at = [&](ImVec2 q) {
      return CellPos{saturate(std::floor((q.x - g.min_x) / cell)), saturate(std::floor((q.y - g.min_y) / cell))};
    };
    // Cell positions are signed 32-bit, so the grid's unsigned sides are capped before they go to
    // mirror_cells.
    const auto gw = static_cast<std::int32_t>(std::min<std::uint32_t>(art.w, INT32_MAX));
    const auto gh = static_cast<std::int32_t>(std::min<std::uint32_t>(art.h, INT32_MAX));
    if (hovered && pointer) {
      const CellPos c = cell_at(io.MousePos);
      if (on_grid(art, c.first, c.second))
        for (const CellPos& mc : mirror_cells(m, gw, gh, c.first, c.second)) {
          // A moved mirror line can send a copy off the grid, so each copy is tested by itself.
          if (!on_grid(art, mc.first, mc.second)) continue;
          const ImVec2 a = at(static_cast<float>(mc.first), static_cast<float>(mc.second));
          // The inset is half the line's thickness, which keeps the outline inside its cell.
          dl->AddRect(ImVec2(a.x + 0.75f, a.y + 0.75f), ImVec2(a.x + cell - 0.75f, a.y + cell - 0.75f),
                      ImGui::GetColorU32(ImGuiCol_ButtonActive), 0.0f, 0, 1.5f);
        }
    }

    // Strokes.
    const bool primary = ImGui::IsMouseDown(ImGuiMouseButton_Left), secondary = ImGui::IsMouseDown(ImGuiMouseButton_Right);
    // Ends the stroke on release, or when Space turns the drag into a pan. Taking the snapshot out
    // of the state makes this happen once per stroke, and one that changed nothing leaves no undo
    // step. If Space is let go with the button still down, a new stroke begins.
    if (f.space || !held || (!primary && !secondary)) {
      std::optional<ArtImage> snapshot = std::exchange(s.stroke_snapshot, std::nullopt);
      if (snapshot && s.stroke_changed) s.history.push(std::move(*snapshot));
    } else if (pointer) {
      const CellPos c = cell_at(io.MousePos);
      const bool in_stroke = s.stroke_snapshot.has_value();
      // Must run before the first edit, since the copy of the art it takes is what undo returns
      // to. The erase flag is also fixed here for the whole stroke; with both buttons down,
      // erasing wins. stroke_snapshot having a value is what marks a stroke as under way.
      auto start = [&](std::optional<CellPos> last) {
        s.stroke_snapshot = *s.art;
        s.stroke_erase = secondary;
        s.stroke_changed = false;
        s.stroke_last = last;
      };
      bool changed = false;
      // Picks once per press: start(c) marks the press as used even when the cell gave no colour.
      // After the Pick tool has switched to the pencil, a drag in the same press goes on as a line
      // from the picked cell, which is why c is passed as the last position.
      if (s.tool == PixelTool::Pick || (s.tool == PixelTool::Pencil && io.KeyAlt)) {
        if (!in_stroke) {
          if (const auto picked = pick_cell(*s.art, c.first, c.second)) {
            s.current_color = *picked;
            if (s.tool == PixelTool::Pick) s.tool = PixelTool::Pencil;
          }
          start(c);
        }
      } else {
        if (!in_stroke) start(std::nullopt);
        if (s.tool == PixelTool::Fill) {
          // A fill runs on the first frame of a press; holding the button does not repeat it.
          if (!in_stroke) changed = flood_fill(*s.art, c.first, c.second, s.current_color, !s.stroke_erase, m);
        } else {
          const bool paint = s.tool == PixelTool::Pencil && !s.stroke_erase;
          // Joins the last cell to this one, so a fast pointer leaves no gaps. On the first frame
          // there is no last cell and the line is the single cell c. The eraser and the right
          // button both come here with paint false.
          changed = paint_line(*s.art, s.stroke_last.value_or(c), c, s.current_color, paint, m);
          s.stroke_last = c;
        }
      }
      if (changed) {
        // The art was edited in place, so the higher version is what tells of the change.
        // stroke_changed makes the end of the stroke keep its snapshot.
        s.stroke_changed = true;
        ++s.art_version;
        s.hand_edited = true;
      }
    }
  }
  dl->PopClipRect();
  ImGui::AlignTextToFramePadding();
  gui::weak_text(gui::TextStyle::Small, tool_hint(s.tool));
  ImGui::SameLine();
  const float fit_w = ImGui::CalcTextSize("Fit").x + 2 * gui::metrics().button_margin.x;
  // Puts the Fit button against the canvas's right edge, in the row of the hint.
  ImGui::SetCursorScreenPos(ImVec2(p1.x - fit_w, ImGui::GetCursorScreenPos().y));
  fit_button(s.view);
}

// ---- Stitch canvas -----------------------------------------------------

void stitch_canvas(Frame& f, float width, float height) {
  PixelArtState& s = *f.s;
  const float row_x = ImGui::GetCursorPosX();
  if (selectable_button("Result", s.stitch_view == 0)) s.stitch_view = 0;
  ImGui::SameLine();
  if (selectable_button("Original art", s.stitch_view == 1)) s.stitch_view = 1;
  ImGui::SameLine();
  const float fit_w = ImGui::CalcTextSize("Fit").x + 2 * gui::metrics().button_margin.x;
  // Aligns Fit to the right, but never further left than the end of the two view buttons, so a
  // narrow canvas does not make them overlap.
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), row_x + width - fit_w));
  fit_button(s.view);

  const ImVec2 size(width, std::max(height - 26.0f, 1.0f));
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  ImGui::InvisibleButton("##pixel_result", size, ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonMiddle);
  const bool hovered = ImGui::IsItemHovered();
  const bool dragged = ImGui::IsItemActive() && (ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0.0f) ||
                                                 ImGui::IsMouseDragging(ImGuiMouseButton_Middle, 0.0f));
  const ImVec2 p1(p0.x + size.x, p0.y + size.y);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(p0, p1, ImGui::GetColorU32(ImGuiCol_FrameBg), 4.0f);
  // Leaves before the clip rectangle is pushed, so that push and pop stay paired.
  if (!s.art) return;
  dl->PushClipRect(p0, p1, true);
  const ArtImage& art = *s.art;
  const gui::Rect g = place_grid(f, p0, p1, hovered, dragged, true);
  if (s.stitch_view == 1) {
    if (f.t->source) dl->AddImage(f.t->source.id(), ImVec2(g.min_x, g.min_y), ImVec2(g.max_x, g.max_y));
  } else {
    const std::uint64_t sewn = s.stitched_cells();
    // Satin is shown from the result texture whatever the count. If that texture is not there yet,
    // the canvas stays empty but for its background.
    if (s.stitch == CellStitch::Satin || sewn > kMaxVectorCrosses) {
      if (f.t->result) dl->AddImage(f.t->result.id(), ImVec2(g.min_x, g.min_y), ImVec2(g.max_x, g.max_y));
    } else if (art.w > 0 && art.h > 0 && s.quantised()) {
      const float cs = g.width() / static_cast<float>(art.w);
      // Thread thickness is 12 percent of the cell within limits: a cell of 10 points gets 1.2,
      // one of 40 gets 3 rather than 4.8, and one of 2 gets 0.5.
      const float line = std::clamp(0.12f * cs, 0.5f, 3.0f);
      // The two conditions overlap: Cross draws diagonals, Plus draws upright lines, and a kind
      // that is neither draws both.
      const bool cross = s.stitch != CellStitch::Plus, plus = s.stitch != CellStitch::Cross;
      for (std::size_t i = 0; i < s.indices.size(); ++i) {
        const auto& index = s.indices[i];
        // Passes over cells with no colour, cells whose index lies outside the palette, and
        // colours the user chose to skip. The range test has to come before the palette is read.
        if (!index || *index >= s.palette.size() || s.palette[*index].skip) continue;
        const ImU32 c = opaque(s.palette[*index].target);
        // The indices run row by row: with 10 columns, index 23 is column 3 of row 2.
        const float u = g.min_x + static_cast<float>(i % art.w) * cs, v = g.min_y + static_cast<float>(i / art.w) * cs;
        if (cross) {
          dl->AddLine(ImVec2(u, v), ImVec2(u + cs, v + cs), c, line);
          dl->AddLine(ImVec2(u, v + cs), ImVec2(u + cs, v), c, line);
        }
        if (plus) {
          dl->AddLine(ImVec2(u, v + cs / 2), ImVec2(u + cs, v + cs / 2), c, line);
          dl->AddLine(ImVec2(u + cs / 2, v), ImVec2(u + cs / 2, v + cs), c, line);
        }
      }
    }
  }
  dl->PopClipRect();
}

// ---- side panels -------------------------------------------------------

void swatch_row(PixelArtState& s, const std::vector<objects::Rgb>& colours, bool with_menu,
                std::optional<std::pair<bool, objects::Rgb>>& action) {
  // The smaller spacing also counts in wrap_row, which reads it from the style, so it must be
  // pushed before the loop.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(3.0f, 3.0f));
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const objects::Rgb c = colours[i];
    wrap_row(20.0f, i == 0);
    // Every swatch uses the same widget names, so its position in the list tells them apart.
    ImGui::PushID(static_cast<int>(i));
    const ImVec2 a = ImGui::GetCursorScreenPos();
    if (ImGui::InvisibleButton("##swatch", ImVec2(20, 20))) s.current_color = c;
    gui::hover_text(colour_code(c));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(a, ImVec2(a.x + 20, a.y + 20), opaque(c), 3.0f);
    if (c == s.current_color)
      dl->AddRect(ImVec2(a.x + 1, a.y + 1), ImVec2(a.x + 19, a.y + 19), ImGui::GetColorU32(ImGuiCol_Text), 3.0f, 0,
                  2.0f);
    else
      dl->AddRect(a, ImVec2(a.x + 20, a.y + 20), ImGui::GetColorU32(ImGuiCol_Border), 3.0f);
    // The popup belongs to the swatch's invisible button, the last item made. A choice is just
    // noted in action, so the art does not change while the swatches are being drawn.
    if (with_menu && ImGui::BeginPopupContextItem("##swatch_menu")) {
      if (ImGui::Button("Replace with the current colour")) {
        // The first value tells the two choices apart: true replaces the colour, false erases it.
        action = std::pair{true, c};
        ImGui::CloseCurrentPopup();
      }
      if (ImGui::Button("Erase everywhere")) {
        action = std::pair{false, c};
        ImGui::CloseCurrentPopup();
      }
      ImGui::EndPopup();
    }
    ImGui::PopID();
  }
  ImGui::PopStyleVar();
}

// Draws one table row for a mirror line. The offset is stored as an integer in steps of 1/scale
// pixel but shown in pixels: with scale 2 a stored 3 reads +1.5 px.
void mirror_row(const char* label, bool& flag, const char* flag_hover, std::int32_t& offset, int scale,
                const char* offset_hover) {
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  gui::checkbox(label, &flag);
  gui::hover_text(flag_hover);
  ImGui::TableNextColumn();
  ImGui::BeginDisabled(!flag);
  float shown = static_cast<float>(offset) / static_cast<float>(scale);
  ImGui::SetNextItemWidth(90.0f);
  // The field is named ##offset on every row, so the label makes its id unique.
  ImGui::PushID(label);
  // Equal limits of 0 mean no limits to ImGui, so the range has to be kept below.
  if (ImGui::DragFloat("##offset", &shown, 0.15f, 0.0f, 0.0f, "%+g px")) {
    // Rounds to the nearest step that can be stored: 1.6 px at scale 2 gives 3.2, so 3, which
    // shows as 1.5 px. NaN would pass through the clamp, so it is tested first, and the clamp
    // keeps the cast within int32.
    const double stored = std::round(static_cast<double>(shown) * scale);
    if (std::isnan(stored))
      offset = 0;
    else
      offset = static_cast<std::int32_t>(std::clamp(stored, -2147483648.0, 2147483647.0));
  }
  ImGui::PopID();
  ImGui::EndDisabled();
  gui::hover_text(offset_hover);
}

}  // namespace

// Shared by the start page and the Draw panel. The drag fields work on 64-bit copies that are
// written back afterwards. The values are just a wish: the art keeps its size until New canvas or
// Resize is pressed.
bool canvas_size_fields(std::uint32_t& new_w, std::uint32_t& new_h) {
  std::uint64_t w = new_w, h = new_h;
  bool changed = gui::drag_value("##new_w", &w, 0.25, 1, kMaxSavedSide, " px", 70.0f);
  gui::record_item(kId, "Width");
  ImGui::SameLine();
  ImGui::TextUnformatted("\u00D7");
  ImGui::SameLine();
  // The |= still calls the second field when the first has changed; a short-circuiting || would
  // leave it out for that frame.
  changed |= gui::drag_value("##new_h", &h, 0.25, 1, kMaxSavedSide, " px", 70.0f);
  new_w = static_cast<std::uint32_t>(w);
  new_h = static_cast<std::uint32_t>(h);
  return changed;
}

namespace {

// Draws the side panel of the Draw step. Edits to the whole art go through replace_art with true
// as the second argument, unlike strokes, which change the art in place and push their own undo
// step.
void draw_panel(PixelArtState& s, const std::vector<objects::Rgb>& design_colours) {
  ImGui::TextUnformatted("Tool");
  struct ToolButton {
    PixelTool tool;
    const char* label;
  };
  static constexpr ToolButton kTools[] = {
      {PixelTool::Pencil, "Pencil"}, {PixelTool::Eraser, "Eraser"}, {PixelTool::Fill, "Fill"}, {PixelTool::Pick, "Pick"}};
  for (std::size_t i = 0; i < 4; ++i) {
    wrap_row(ImGui::CalcTextSize(kTools[i].label).x + 2 * ImGui::GetStyle().FramePadding.x, i == 0);
    if (selectable_button(kTools[i].label, s.tool == kTools[i].tool)) s.tool = kTools[i].tool;
    gui::hover_text(tool_hint(kTools[i].tool));
  }

  ImGui::BeginDisabled(s.history.undo.empty());
  if (gui::button("Undo")) s.undo();
  ImGui::EndDisabled();
  gui::hover_text(ui_widgets::shortcut_text(ui_widgets::kShortcutPlain, "Z", "+"));
  ImGui::SameLine();
  ImGui::BeginDisabled(s.history.redo.empty());
  if (gui::button("Redo")) s.redo();
  ImGui::EndDisabled();
  gui::hover_text(ui_widgets::shortcut_text(ui_widgets::kShortcutPlain, "Y", "+"));
  ImGui::SameLine();
  gui::checkbox("Grid", &s.show_grid);

  gui::space(8.0f);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Mirror");
  if (s.mirror.any()) {
    ImGui::SameLine();
    if (ImGui::SmallButton("Centre"))
      s.mirror.vertical_offset = s.mirror.horizontal_offset = s.mirror.diagonal_offset =
          s.mirror.anti_diagonal_offset = 0;
    gui::hover_text("Move every mirror line back to the middle of the canvas");
  }
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5.0f, 2.0f));
  if (ImGui::BeginTable("##mirror", 2, ImGuiTableFlags_SizingFixedFit)) {
    MirrorLines& m = s.mirror;
    // The upright and level lines move in half pixels, so they can lie between two cells or
    // through the middle of one; the diagonals below use scale 1 and move by whole pixels.
    mirror_row("Vertical", m.vertical, "Mirror left and right across a vertical line", m.vertical_offset, 2,
               "Offset from centre: + moves the line right");
    mirror_row("Horizontal", m.horizontal, "Mirror top and bottom across a horizontal line", m.horizontal_offset, 2,
               "Offset from centre: + moves the line down");
    mirror_row("Diagonal \\", m.diagonal, "Mirror across the top-left to bottom-right diagonal", m.diagonal_offset,
               1, "Offset from centre: + moves the line down");
    mirror_row("Diagonal /", m.anti_diagonal, "Mirror across the bottom-left to top-right diagonal",
               m.anti_diagonal_offset, 1, "Offset from centre: + moves the line down");
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();

  gui::space(8.0f);
  ImGui::TextUnformatted("Colour");
  gui::colour_button("##current_colour", s.current_color);
  ImGui::SameLine();
  gui::text(gui::TextStyle::Monospace, colour_code(s.current_color));

  gui::space(6.0f);
  ImGui::TextUnformatted("In this art");
  std::optional<std::pair<bool, objects::Rgb>> action;
  if (s.art_colors.empty()) {
    gui::weak_text(gui::TextStyle::Body, "Nothing drawn yet.");
  } else {
    gui::text(gui::TextStyle::Small, "Right-click a colour to replace it everywhere.");
    // A copy, because swatch_row also gets the whole state to change and should not walk a list
    // that belongs to it.
    const std::vector<objects::Rgb> colours = s.art_colors;
    swatch_row(s, colours, true, action);
  }
  // Runs once the swatches are done. Erasing passes no new colour to recoloured; an empty answer
  // from it leaves the art and its history alone.
  if (action && s.art) {
    const auto [replace, target] = *action;
    if (auto next = recoloured(*s.art, target, replace ? std::optional(s.current_color) : std::nullopt))
      s.replace_art(std::move(*next), true);
  }
  gui::space(6.0f);
  ImGui::TextUnformatted("In this design");
  if (design_colours.empty()) {
    gui::weak_text(gui::TextStyle::Body, "No other thread colours yet.");
  } else {
    // The design's swatches have no menu, so this stays empty and just fills the parameter.
    std::optional<std::pair<bool, objects::Rgb>> none;
    // Both swatch rows number their items from 0, so without this id the second row would clash
    // with the first.
    ImGui::PushID("design");
    swatch_row(s, design_colours, false, none);
    ImGui::PopID();
  }

  gui::space(10.0f);
  ImGui::Separator();
  ImGui::TextUnformatted("Canvas");
  canvas_size_fields(s.new_w, s.new_h);
  ImGui::SameLine();
  // Stays grey while the fields match the art's size, so pressing it cannot store a step that
  // changes nothing.
  ImGui::BeginDisabled(!s.art || (s.new_w == s.art->w && s.new_h == s.art->h));
  if (gui::button("Resize") && s.art) s.replace_art(resized(*s.art, s.new_w, s.new_h), true);
  ImGui::EndDisabled();
  gui::record_item(kId, "Resize");
  gui::hover_text("Grow or crop from the bottom-right; the top-left stays put.");
  // Clearing takes two presses. The flag lives in the state, so the question stays up over the
  // following frames, and since one branch is drawn at a time the two Clear buttons never meet.
  if (!s.confirm_clear) {
    ImGui::BeginDisabled(s.painted_cells == 0);
    if (gui::button("Clear")) s.confirm_clear = true;
    ImGui::EndDisabled();
    gui::hover_text("Erase every pixel");
    ImGui::SameLine();
    if (gui::button("Import image\u2026")) s.import_requested = true;
    gui::hover_text("Replace the art with an image file");
  } else {
    ImGui::TextUnformatted("Clear the whole canvas?");
    if (gui::button("Clear")) {
      s.confirm_clear = false;
      // The blank canvas keeps the present size, whatever the size fields say.
      if (s.art) s.replace_art(blank_art(s.art->w, s.art->h), true);
    }
    ImGui::SameLine();
    if (gui::button("Cancel")) s.confirm_clear = false;
  }
}

void stitch_panel(PixelArtState& s) {
  // Counts the cells of each palette row anew every frame. Cells without a colour or with an index
  // past the palette are left out; rows marked skip still show their count.
  std::vector<std::uint64_t> counts(s.palette.size(), 0);
  for (const auto& i : s.indices)
    if (i && *i < counts.size()) ++counts[*i];

  ImGui::TextUnformatted("Colours");
  // Moving the slider just raises a flag; the palette in use below stays as it is for this frame.
  if (gui::slider_u64("##max_colors", &s.max_colors, 2, 64, "%llu", 160.0f)) s.requantize_requested = true;
  ImGui::SameLine();
  ImGui::TextUnformatted("max");

  gui::space(4.0f);
  ImGui::TextUnformatted("Colour mapping");
  gui::weak_text(gui::TextStyle::Small, "Set two rows to the same target to merge them into one thread.");
  bool mapping_changed = false;
  for (std::size_t i = 0; i < s.palette.size(); ++i) {
    PixelPaletteEntry& e = s.palette[i];
    ImGui::PushID(static_cast<int>(i));
    const ImVec2 a = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(18, 18));
    ImGui::GetWindowDrawList()->AddRectFilled(a, ImVec2(a.x + 18, a.y + 18), opaque(e.source), 2.0f);
    ImGui::SameLine();
    ImGui::TextUnformatted("\u2192");
    ImGui::SameLine();
    // Collects changes over all rows, with every widget still drawn after one has changed.
    mapping_changed |= gui::colour_button("##target", e.target);
    ImGui::SameLine();
    mapping_changed |= gui::checkbox("skip", &e.skip);
    ImGui::SameLine();
    gui::weak_text(gui::TextStyle::Body, std::to_string(counts[i]) + " px");
    ImGui::PopID();
  }
  // A new target or skip leaves the cells' indices valid, so it marks the result as stale and asks
  // for no new palette.
  if (mapping_changed) s.result_dirty = true;

  gui::space(6.0f);
  stitch_kind_row(s.stitch, "pixel");
  gui::space(4.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6.0f, 3.0f));
  if (ImGui::BeginTable("##pixel_stitch", 2, ImGuiTableFlags_SizingFixedFit)) {
    // Starts a row and fills its first column; the caller has to move to the next column before
    // drawing the field.
    auto label = [](const char* text) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted(text);
    };
    label("Pixel size");
    ImGui::TableNextColumn();
    gui::drag_value("##pixel_size", &s.module_mm, 0.05, kCellMin, kCellMax, " mm", -1, 120.0f);
    // The table's rows depend on the stitch: passes per leg for crosses and pluses, spacing and
    // pull compensation for satin. Values of the hidden rows stay in the state.
    if (s.stitch != CellStitch::Satin) {
      passes_per_leg_row(s.cross_passes, "pixel");
    } else {
      label("Satin spacing");
      ImGui::TableNextColumn();
      gui::drag_value("##spacing", &s.spacing_mm, 0.02, kSpacingMin, kSpacingMax, " mm", -1, 120.0f);
      label("Pull compensation");
      gui::hover_text("Over-stitch each pixel by this much at the satin rung ends so it stays full-size \u2014 and "
                      "grid-adjacent pixels keep touching \u2014 after the fabric pulls in. 0 = off.");
      ImGui::TableNextColumn();
      gui::drag_value("##pull", &s.pull_comp_mm, 0.01, kPullCompMin, kPullCompMax, " mm", -1, 120.0f);
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
  if (s.stitch == CellStitch::Satin) {
    gui::checkbox("Checkerboard satin direction", &s.checkerboard);
    gui::hover_text("Alternate each pixel's satin between horizontal and vertical for texture.");
  }
}

void start_page(PixelArtState& s, float width, float height) {
  ImGui::BeginGroup();
  // An empty item of full width makes the group as wide as the body even though its contents are
  // narrower.
  ImGui::Dummy(ImVec2(width, 0.0f));
  const float top = ImGui::GetCursorPosY();
  // Leaves a quarter of the height above, at most 160 points: 500 gives 125, 800 gives 160. The
  // result is rounded to a 32nd of a point.
  gui::space(std::round(std::min(height * 0.25f, 160.0f) * 32.0f) / 32.0f);
  // Moves the cursor right by half the spare room, so it must come straight before the item it
  // centres. An item of 290 in a width of 900 starts 305 in; one wider than the page starts at the
  // left edge.
  auto centred = [&](float item_width) {
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::round(std::max((width - item_width) / 2, 0.0f) * 32.0f) / 32.0f);
  };
  // CalcTextSize measures in the current font while the heading is drawn in its own style, so the
  // factor estimates its width.
  centred(ImGui::CalcTextSize("Start from a blank canvas").x * 1.3f);
  gui::text(gui::TextStyle::Heading, "Start from a blank canvas");
  centred(290.0f);
  canvas_size_fields(s.new_w, s.new_h);
  ImGui::SameLine();
  if (gui::button("New canvas")) s.new_canvas();
  gui::record_item(kId, "New canvas");
  gui::space(18.0f);
  centred(ImGui::CalcTextSize("or bring in existing pixel art").x * 1.3f);
  gui::text(gui::TextStyle::Heading, "or bring in existing pixel art");
  centred(120.0f);
  if (gui::button("Import image\u2026")) s.import_requested = true;
  gui::record_item(kId, "Import image");
  gui::space(18.0f);
  const char* note =
      "Every pixel is sewn as its own square, so keep the art small \u2014 tens of pixels a side rather than hundreds.";
  centred(std::min(ImGui::CalcTextSize(note).x, width));
  gui::weak_text(gui::TextStyle::Small, note);
  const float used = ImGui::GetCursorPosY() - top;
  // Fills up the rest of the height, so the line of buttons below does not move up when the page
  // is short.
  if (used < height) ImGui::Dummy(ImVec2(width, height - used));
  ImGui::EndGroup();
}

void info_line(PixelArtState& s, std::uint64_t n, bool editing, BodyAnswer& answer, float width) {
  ImGui::AlignTextToFramePadding();
  gui::weak_text(gui::TextStyle::Small, info_line_text(s, n));
  const float row_y = ImGui::GetCursorPosY();
  const ImGuiStyle& st = ImGui::GetStyle();
  const float margin = 2 * gui::metrics().button_margin.x;
  // Buttons from the right edge leftwards.
  float right = ImGui::GetCursorStartPos().x + width;
  // Lays buttons out from right to left, so the order of the calls is the reverse of what is seen:
  // Cancel, Generate, Back reads Back, Generate, Cancel. The label passed must be that of the
  // button drawn next, as its width sets the position.
  auto place = [&](const char* label) {
    right -= ImGui::CalcTextSize(label).x + margin;
    ImGui::SameLine();
    ImGui::SetCursorPosX(right);
    right -= st.ItemSpacing.x;
  };
  (void)row_y;
  place("Cancel");
  // A press is just noted in the answer; render_modal acts on it after the window has been drawn.
  if (gui::button("Cancel")) answer.cancel = true;
  gui::record_item(kId, "Cancel");
  if (s.step == PixelArtStep::Stitch) {
    const char* go = editing ? "Update" : "Generate";
    place(go);
    // Greyed out when no cell would be sewn or a side is over the limit that can be saved.
    ImGui::BeginDisabled(n == 0 || s.too_large());
    if (gui::button(go)) answer.generate = true;
    ImGui::EndDisabled();
    // Recorded as Generate even when the button reads Update, so the recorded name does not depend
    // on the mode.
    gui::record_item(kId, "Generate");
    place("Back");
    if (gui::button("Back")) answer.step = PixelArtStep::Draw;
    gui::record_item(kId, "Back");
  } else {
    place("Next");
    ImGui::BeginDisabled(!s.art);
    if (gui::button("Next")) answer.step = PixelArtStep::Stitch;
    ImGui::EndDisabled();
    gui::record_item(kId, "Next");
  }
}

// Lays out the window's contents from top to bottom and returns what was pressed. It never sets
// s.step itself, so canvas, side panel and buttons agree on the step throughout the frame.
BodyAnswer editor_body(Frame& f, float width, float height, bool editing, const std::vector<objects::Rgb>& colours) {
  PixelArtState& s = *f.s;
  BodyAnswer answer;
  ImGui::Dummy(ImVec2(width, 0.0f));
  const float top = ImGui::GetCursorPosY();
  gui::text(gui::TextStyle::Heading, editing ? "Edit pixel art" : "Generate pixel art");
  if (selectable_button("1. Draw", s.step == PixelArtStep::Draw)) answer.step = PixelArtStep::Draw;
  ImGui::SameLine();
  ImGui::BeginDisabled(!s.art);
  if (selectable_button("2. Stitch", s.step == PixelArtStep::Stitch)) answer.step = PixelArtStep::Stitch;
  ImGui::EndDisabled();
  ImGui::Separator();
  if (s.import_error) red_line(*s.import_error);
  // The message reads the art's size directly, so too_large() may be true just when there is art.
  if (s.too_large())
    red_line("This picture is " + std::to_string(s.art->w) + "\u00D7" + std::to_string(s.art->h) +
             " px; a design part keeps at most " + std::to_string(kMaxSavedSide) + " a side. Use Resize to crop it "
             "before generating.");

  // The canvas gets what the side panel leaves, but at least 240 points, even if the two are then
  // wider than the window.
  const float canvas_w = std::max(width - kSideWidth - ImGui::GetStyle().ItemSpacing.x, 240.0f);
  if (!s.art) {
    start_page(s, width, height);
  } else {
    ImGui::BeginGroup();
    if (s.step == PixelArtStep::Draw)
      draw_canvas(f, canvas_w, height);
    else
      stitch_canvas(f, canvas_w, height);
    ImGui::EndGroup();
    ImGui::SameLine();
    // Separate names for the two steps let ImGui keep a scroll position for each panel.
    ImGui::BeginChild(s.step == PixelArtStep::Draw ? "##side_draw" : "##side_stitch", ImVec2(kSideWidth, height),
                      false);
    if (s.art) {
      if (s.step == PixelArtStep::Draw)
        draw_panel(s, colours);
      else
        stitch_panel(s);
    }
    ImGui::EndChild();
  }
  gui::space(4.0f);
  // Counted after the panel has run, so a skip ticked in this frame already shows in the warning,
  // the info line and the Generate button.
  const std::uint64_t n = s.stitched_cells();
  if (n > kSatinWarning && s.step == PixelArtStep::Stitch && s.stitch == CellStitch::Satin)
    red_line(std::to_string(n) +
             " squares \u2014 each pixel becomes its own object. This may make the app slow or unresponsive. "
             "Consider a smaller image or skipping the background colour.");
  ImGui::Separator();
  info_line(s, n, editing, answer, width);
  // Measures everything above and below the canvas. render_modal takes it off the height on the
  // next frame, so a warning that appears makes the canvas shorter one frame later. The start page
  // leaves the last value alone.
  if (s.art) s.chrome_height = std::max(ImGui::GetCursorPosY() - top - height, 0.0f);
  return answer;
}

// While the window is open the editor behind it takes no key; the undo
// keys are kept for the window.
void take_window_keys(engine::Ctx& ctx) {
  const auto* state = ctx.try_res<PixelArtState>();
  // While the window is closed the keys pass on untouched.
  if (!state || !state->open) return;
  auto keys = ctx.try_res_mut<engine::ButtonInput<engine::KeyCode>>();
  auto logical = ctx.try_res_mut<engine::ButtonInput<engine::LogicalKey>>();
  auto taken = ctx.try_res_mut<PixelArtKeys>();
  if (!keys || !taken) return;
  using engine::KeyCode;
  // Space is copied as it stands now, while undo and redo are counters that add up until
  // render_modal takes them.
  PixelArtKeys& t = taken.get_mut();
  const auto& k = keys.get();
  t.space = k.pressed(KeyCode::Space);
  // While a text field has the keyboard, Ctrl+Z and Ctrl+Y are left to it. Space is read before
  // this test, so it is noted either way.
  if (!(gui::context_ready() && gui::wants_keyboard()) && logical) {
    const bool ctrl = k.pressed(KeyCode::ControlLeft) || k.pressed(KeyCode::ControlRight);
    const bool shift = k.pressed(KeyCode::ShiftLeft) || k.pressed(KeyCode::ShiftRight);
    // Logical keys follow the letter the layout produces, so Z and Y work where they are printed.
    const auto pressed = logical.get().get_just_pressed();
    if (ctrl && ui_widgets::letter_key_pressed(pressed, 'z'))
      ++(shift ? t.redo : t.undo);
    else if (ctrl && ui_widgets::letter_key_pressed(pressed, 'y'))
      ++t.redo;
  }
  // Has to come last: once cleared, neither the tests above nor later systems can read these keys,
  // which is why render_modal gets Space from PixelArtKeys.
  keys.get_mut().clear();
  if (logical) logical.get_mut().clear();
}

}  // namespace

void render_modal(engine::Ctx& ctx) {
  auto state = ctx.res_mut<PixelArtState>();
  if (!state.get().open || !gui::context_ready()) return;
  auto design = ctx.try_res_mut<objects::ObjectList>();
  if (!design) return;
  auto textures = ctx.res_mut<PixelArtTextures>();
  PixelArtState& s = state.get_mut();
  // The colours are taken as a list of their own before drawing, since apply_answer may change the
  // design at the end.
  const std::vector<objects::Rgb> colours = design_colors(design.get());

  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  const float width = std::max(screen.x - 68.0f, 420.0f);
  // The outer limit leaves 34 points above and below. A screen 1000 high with 150 of chrome gives
  // the canvas 782; it never gets less than 240.
  const float height = std::max(std::max(screen.y - 68.0f, 420.0f) - s.chrome_height, 240.0f);

  Frame f;
  f.ctx = &ctx;
  f.s = &s;
  f.t = &textures.get_mut();
  f.scale = std::max(ImGui::GetIO().DisplayFramebufferScale.x, 0.01f);
  PixelArtKeys taken;
  if (auto k = ctx.try_res_mut<PixelArtKeys>()) {
    taken = k.get();
    // Emptied every time, even if the keys are not used below, so an undo pressed on the Stitch
    // step is dropped and does not take effect later on the Draw step.
    k.get_mut() = PixelArtKeys{};
  }
  f.space = taken.space;

  gui::ModalOptions options;
  // A stray click or Escape must not throw the drawing away. The window closes through an answer
  // instead, so the flag that begin_modal asks for is not read.
  options.close_on_backdrop = false;
  options.close_on_escape = false;
  options.min_width = width;
  bool ignored = false;
  gui::begin_modal(kId, options, &ignored);
  const BodyAnswer answer = editor_body(f, width, height, s.editing.has_value(), colours);
  gui::end_modal();

  // Runs after the body, so the art does not change between the canvas and the panel within a
  // frame. The counted undos all go before the redos, whichever was pressed first.
  if (s.step == PixelArtStep::Draw && s.art && !gui::wants_keyboard()) {
    for (std::uint32_t i = 0; i < taken.undo; ++i) s.undo();
    for (std::uint32_t i = 0; i < taken.redo; ++i) s.redo();
  }
  // The design is taken for change just when there is something to do, and last, so nothing is
  // drawn from state that the answer has altered.
  if (answer.generate || answer.cancel || answer.step) apply_answer(s, textures.get_mut(), answer, design.get_mut());
}

// Keys are taken in PreUpdate, right after input is read, so systems in Update no longer see them.
// The window is the last link of the Update chain: it draws what the handlers before it prepared,
// and the flags it raises reach them on the next frame.
void PixelArtPlugin::build(engine::App& app) {
  ui_widgets::add_touch_gestures(app);
  app.insert_resource_if_absent(PixelArtState{})
      .insert_resource_if_absent(PixelArtTextures{})
      .insert_resource_if_absent(PixelArtKeys{})
      .add_message<GeneratePixelArtRequest>()
      .add_systems(engine::Schedule::PreUpdate, engine::system("pixel_art::take_window_keys", &take_window_keys)
                                                    .on_main_thread()
                                                    .after(engine::InputSystems::Update))
      .add_systems(engine::Schedule::Update,
                   // Opening drops the textures of the last picture, which only
                   // the main thread may do.
                   engine::chain(engine::system("pixel_art::handle_open", &handle_open).on_main_thread(),
                                 engine::system("pixel_art::handle_edit", &handle_edit).on_main_thread(),
                                 engine::system("pixel_art::handle_import", &handle_import).on_main_thread(),
                                 engine::system("pixel_art::handle_art_texture", &handle_art_texture).on_main_thread(),
                                 engine::system("pixel_art::handle_requantize", &handle_requantize),
                                 engine::system("pixel_art::handle_result_texture", &handle_result_texture)
                                     .on_main_thread(),
                                 engine::system("pixel_art::render_modal", &render_modal).on_main_thread())
                       .in_set(UiSet::Menu));
}

}  // namespace pixel_art
