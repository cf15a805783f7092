/*
 * Paints one layer row and the panel's small icon buttons, and reports which part of them the
 * mouse has hit. Both follow one pattern: an ImGui invisible button claims the space and senses
 * the mouse, then the look is painted over its rectangle with the window's draw list. Painting is
 * skipped while the item is scrolled out of view, but the click result is still returned. Icons go
 * through draw_icon, which takes a loaded texture when there is one and otherwise draws a simple
 * shape. The code keeps no state of its own, so the caller supplies the look and acts on the
 * returned hit.
 */
#include "app/panel/ui_side_panel/rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/ui_mode/ui_mode.h"
#include "app/panel/ui_side_panel/stitch_icons.h"
#include "model/objects/object.h"

namespace ui_side_panel {

namespace {

constexpr ImU32 kText = IM_COL32(32, 25, 20, 255);
constexpr ImU32 kWeak = IM_COL32(110, 103, 96, 255);
// Besides lines and frames, this is the pale tint of hidden layers and of an arrow that is not
// hovered, so a change here shows in those places too.
constexpr ImU32 kRule = IM_COL32(220, 215, 207, 255);
constexpr ImU32 kHover = IM_COL32(245, 239, 230, 255);
constexpr ImU32 kSelected = IM_COL32(252, 222, 211, 255);
constexpr ImU32 kAccent = IM_COL32(255, 135, 117, 255);
// Shared by the hit test and the painting of the eye and cross, so the sensitive zones stay under
// their icons when it changes.
constexpr float kZone = 28.0f;

ImU32 col(objects::Rgb c) { return IM_COL32(c.r, c.g, c.b, 255); }


// The drawn eye has lids about 7 units to each side of c, and only its lower lid when closed.
void eye(ImDrawList* dl, ImVec2 c, bool open, ImU32 tint) {
  if (const gui::Texture* t = icon_texture(open ? "eye" : "eye_closed")) {
    draw_icon_texture(*t, c, 16.0f, tint);
    return;
  }
  const float r = 7.0f;
  if (open) {
    // Screen y grows downward, so negative angles give the upper lid. Its circle is centred 6.3
    // below c with radius 9.45, which puts its ends at about c.y. It runs left to right and the
    // next arc runs right to left, so together they form one closed outline; reversing either
    // would make the path cross itself.
    dl->PathArcTo(ImVec2(c.x, c.y + r * 0.9f), r * 1.35f, -2.4f, -0.74f, 10);
    dl->PathArcTo(ImVec2(c.x, c.y - r * 0.9f), r * 1.35f, 0.74f, 2.4f, 10);
    dl->PathStroke(tint, ImDrawFlags_Closed, 1.3f);
    dl->AddCircleFilled(c, 2.3f, tint);
  } else {
    dl->PathArcTo(ImVec2(c.x, c.y - r * 0.9f), r * 1.35f, 0.74f, 2.4f, 10);
    dl->PathStroke(tint, 0, 1.3f);
  }
}

void cross(ImDrawList* dl, ImVec2 c, float half, ImU32 tint) {
  if (const gui::Texture* t = icon_texture("cross")) {
    draw_icon_texture(*t, c, half * 2.0f + 4.0f, tint);
    return;
  }
  dl->AddLine(ImVec2(c.x - half, c.y - half), ImVec2(c.x + half, c.y + half), tint, 1.4f);
  dl->AddLine(ImVec2(c.x - half, c.y + half), ImVec2(c.x + half, c.y - half), tint, 1.4f);
}

}  // namespace

// In a row 200 wide, x below 28 is the eye, 172 and above is the cross, and the rest is the row.
// The eye is tested first, so it wins where the two zones overlap in a row narrower than 56.
RowHit zone_at(float x, float width) {
  if (x < kZone) return RowHit::Eye;
  if (x >= width - kZone) return RowHit::Cross;
  return RowHit::Row;
}

float row_height() { return ui_mode::large_controls_flag() ? 44.0f : 38.0f; }

const char* style_icon_name(const objects::DesignObject& o) {
  using K = objects::StitchKind;
  // Tested before the style, so lettering shows the text icon whatever stitch it uses.
  if (o.text_box_id) return "type_text";
  const auto& s = o.stitch_style;
  switch (s.kind()) {
    // The result of get_if is used without a null check because kind() has just named the same
    // alternative.
    case K::Running: return s.get_if<objects::StitchStyle::Running>()->redwork.enabled ? "stitch_redwork" : "stitch_running";
    case K::Bean: return s.get_if<objects::StitchStyle::Bean>()->redwork.enabled ? "stitch_redwork" : "stitch_bean";
    case K::Zigzag: return "stitch_zigzag";
    case K::WideRun: return "stitch_wide_run";
    case K::Fill: return "stitch_fill";
    case K::Guide: return "type_guide";
    case K::Stop: return "type_stop";
    case K::SatinColumn: return "type_satin_column";
    case K::Manual: return "type_manual";
    case K::Applique: return "stitch_applique";
    case K::Decorative: return "stitch_decorative";
    case K::Motif: return "stitch_motif";
  }
  // Reached only for a kind that has no case above. The switch has no default label, so compiler
  // switch warnings can point out a newly added kind.
  return "stitch_running";
}

// The hit depends on position alone, not on what the look shows, so RowHit::Cross can come back
// while look.cross is false. The caller has to decide what each zone means for its row.
RowHit layer_row(const char* id_name, int id_number, const RowLook& look) {
  const float h = row_height();
  if (look.indent > 0.0f) {
    ImGui::Dummy(ImVec2(look.indent, h));
    ImGui::SameLine(0, 0);
  }
  // ImGui asserts on an invisible button of zero width, which a very narrow panel could otherwise
  // ask for.
  const float w = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  // Both ids are pushed so that equal numbers in differently named lists remain separate items.
  ImGui::PushID(id_name);
  ImGui::PushID(id_number);
  // Read before the button is placed, because placing it moves the cursor on.
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const bool pressed = ImGui::InvisibleButton("row", ImVec2(w, h));
  const bool hovered = ImGui::IsItemHovered();
  ImGui::PopID();
  ImGui::PopID();
  const ImGuiIO& io = ImGui::GetIO();
  // A press that turned into a drag is not a click. ImGui holds the greatest squared distance
  // since the press, so the threshold is squared as well: with a threshold of 6, a 5 pixel wobble
  // (25 < 36) still clicks and 7 pixels (49) does not.
  const bool clicked = pressed && io.MouseDragMaxDistanceSqr[0] < io.MouseDragThreshold * io.MouseDragThreshold;
  RowHit hit = RowHit::Nothing;
  // The zone comes from where the button went down, not from where it was released.
  if (clicked) hit = zone_at(io.MouseClickedPos[0].x - p.x, w);

  if (!ImGui::IsItemVisible()) return hit;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 q(p.x + w, p.y + h);
  if (look.selected) {
    dl->AddRectFilled(p, q, kSelected);
    dl->AddRectFilled(p, ImVec2(p.x + 3.0f, q.y), kAccent);
  } else if (hovered) {
    dl->AddRectFilled(p, q, kHover);
  }
  dl->AddLine(ImVec2(p.x, q.y - 0.5f), ImVec2(q.x, q.y - 0.5f), kRule, 1.0f);
  const float cy = p.y + h * 0.5f;
  eye(dl, ImVec2(p.x + kZone * 0.5f, cy), look.visible, look.visible ? kText : kRule);
  // The eye zone plus a gap of 6. From here x is a running pen position: each optional part that
  // is drawn moves it on, and an absent part leaves no gap.
  float x = p.x + 34.0f;
  if (look.thumbnail != ImTextureID()) {
    // A square of (row height - 8), framed unless it stands beside a light
    // solid swatch (whose picture then has the dark background).
    const float side = h - 8.0f;
    const ImVec2 a(x, cy - side * 0.5f), b(x + side, cy + side * 0.5f);
    dl->AddImageRounded(look.thumbnail, a, b, ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE, 3.0f);
    const objects::Rgb c = look.swatch.color;
    // Weighted brightness from 0 to 1: a grey of 200 gives 0.78 and counts as light, a grey of 160
    // gives 0.63 and does not.
    const bool light = look.swatch.kind == RowSwatch::Kind::Solid && (0.299 * c.r + 0.587 * c.g + 0.114 * c.b) / 255.0 > 0.65;
    if (!light) dl->AddRect(a, b, kRule, 3.0f, 0, 0.8f);
    x += side + 8.0f;
  }
  if (look.swatch.kind == RowSwatch::Kind::Solid) {
    dl->AddRectFilled(ImVec2(x, cy - 6.0f), ImVec2(x + 12.0f, cy + 6.0f), col(look.swatch.color), 3.0f);
    dl->AddRect(ImVec2(x, cy - 6.0f), ImVec2(x + 12.0f, cy + 6.0f), kRule, 3.0f, 0, 0.8f);
    x += 12.0f + 5.0f;
  } else if (look.swatch.kind == RowSwatch::Kind::Gradient && !look.swatch.stops.empty()) {
    const auto& stops = look.swatch.stops;
    // Written as k + 1 < size so that a single stop draws no band and only the frame remains.
    for (std::size_t k = 0; k + 1 < stops.size(); ++k) {
      const float a = x + 12.0f * std::clamp(stops[k].pos, 0.0f, 1.0f);
      const float b = x + 12.0f * std::clamp(stops[k + 1].pos, 0.0f, 1.0f);
      // The colours go clockwise from the upper left corner, so each stop's colour fills one
      // vertical edge. The std::max turns stops that are out of order into a band of no width
      // instead of an inverted one.
      dl->AddRectFilledMultiColor(ImVec2(a, cy - 6.0f), ImVec2(std::max(a, b), cy + 6.0f), col(stops[k].color),
                                  col(stops[k + 1].color), col(stops[k + 1].color), col(stops[k].color));
    }
    dl->AddRect(ImVec2(x, cy - 6.0f), ImVec2(x + 12.0f, cy + 6.0f), kRule, 3.0f, 0, 0.8f);
    x += 12.0f + 5.0f;
  }
  if (look.style_icon) {
    draw_icon(look.style_icon, ImVec2(x + 8.0f, cy), 16.0f, look.visible ? kWeak : kRule);
    x += 16.0f + 5.0f;
  }
  if (look.text_marker) {
    dl->AddText(ImGui::GetFont(), 10.0f, ImVec2(x, cy - 5.0f), kWeak, "T");
    x += ImGui::GetFont()->CalcTextSizeA(10.0f, FLT_MAX, 0.0f, "T").x + 3.0f;
  }
  // The cross zone is kept free even when no cross is drawn, so the label does not change length
  // on hover. The std::max keeps the right limit from falling left of the text start in a narrow
  // row.
  gui::draw_text_elided(dl, ImVec2(x, cy - 6.0f), std::max(x, q.x - kZone - 4.0f), look.label,
                        look.visible ? kText : kRule, 12.0f);
  if (look.cross && (look.selected || hovered || ui_mode::large_controls_flag())) {
    const bool on_cross = hovered && io.MousePos.x >= q.x - kZone;
    cross(dl, ImVec2(q.x - kZone * 0.5f, cy), 4.5f, on_cross ? kText : kWeak);
  }
  return hit;
}

void draw_arrow(ImVec2 c, bool expanded, bool hovered) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImU32 tint = hovered ? kText : kRule;
  if (const gui::Texture* t = icon_texture(expanded ? "tri_down" : "tri_right")) {
    draw_icon_texture(*t, c, 14.0f, tint);
    return;
  }
  if (expanded)
    dl->AddTriangleFilled(ImVec2(c.x - 5, c.y - 3), ImVec2(c.x + 5, c.y - 3), ImVec2(c.x, c.y + 4), tint);
  else
    dl->AddTriangleFilled(ImVec2(c.x - 3, c.y - 5), ImVec2(c.x - 3, c.y + 5), ImVec2(c.x + 4, c.y), tint);
}

// Tries the texture, then a shape known by name, then the fallback text, and last a plain ring.
// The name must not be null, since it is compared with strcmp; icon_button checks that before
// calling.
void draw_icon(const char* icon, ImVec2 c, float size, ImU32 tint, const char* fallback) {
  if (const gui::Texture* t = icon_texture(icon)) {
    draw_icon_texture(*t, c, size, tint);
    return;
  }
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float h = size * 0.5f;
  auto is = [&](const char* name) { return std::strcmp(icon, name) == 0; };
  if (is("op_move_up")) {
    dl->AddTriangleFilled(ImVec2(c.x - h * 0.6f, c.y + h * 0.3f), ImVec2(c.x + h * 0.6f, c.y + h * 0.3f),
                          ImVec2(c.x, c.y - h * 0.5f), tint);
  } else if (is("op_move_down")) {
    dl->AddTriangleFilled(ImVec2(c.x - h * 0.6f, c.y - h * 0.3f), ImVec2(c.x + h * 0.6f, c.y - h * 0.3f),
                          ImVec2(c.x, c.y + h * 0.5f), tint);
  } else if (is("stitch_running") || is("stitch_bean") || is("type_guide")) {
    // At size 16 the dashes start at -8, -2.24 and 3.52 from the centre and are 3.6 long.
    for (int k = 0; k < 3; ++k) {
      const float x0 = c.x - h + float(k) * h * 0.72f;
      dl->AddLine(ImVec2(x0, c.y), ImVec2(x0 + h * 0.45f, c.y), tint, 1.5f);
    }
  } else if (is("stitch_zigzag") || is("type_satin_column")) {
    dl->PathLineTo(ImVec2(c.x - h, c.y + h * 0.5f));
    // Four steps of half h cover the full width. Even steps go up and odd ones down, so the line
    // starts and ends at the bottom.
    for (int k = 0; k < 4; ++k)
      dl->PathLineTo(ImVec2(c.x - h + float(k + 1) * h * 0.5f, c.y + (k % 2 == 0 ? -h * 0.5f : h * 0.5f)));
    dl->PathStroke(tint, 0, 1.3f);
  } else if (is("stitch_fill")) {
    dl->AddRect(ImVec2(c.x - h * 0.8f, c.y - h * 0.8f), ImVec2(c.x + h * 0.8f, c.y + h * 0.8f), tint, 2.0f, 0, 1.3f);
    dl->AddLine(ImVec2(c.x - h * 0.5f, c.y + h * 0.5f), ImVec2(c.x + h * 0.5f, c.y - h * 0.5f), tint, 1.2f);
  } else if (is("cross")) {
    cross(dl, c, h * 0.55f, tint);
  } else if (is("type_stop")) {
    dl->AddNgonFilled(c, h * 0.8f, tint, 8);
  } else if (is("type_text")) {
    dl->AddText(ImGui::GetFont(), size * 0.8f, ImVec2(c.x - size * 0.25f, c.y - size * 0.4f), tint, "T");
  } else if (fallback) {
    const ImVec2 ts = ImGui::GetFont()->CalcTextSizeA(10.0f, FLT_MAX, 0.0f, fallback);
    dl->AddText(ImGui::GetFont(), 10.0f, ImVec2(c.x - ts.x * 0.5f, c.y - ts.y * 0.5f), tint, fallback);
  } else {
    dl->AddCircle(c, h * 0.6f, tint, 12, 1.3f);
  }
}

// The margin m is what a 16 unit icon leaves on each side: 5 in a square of 26, 9 in one of 34.
IconButton icon_button(const char* icon, std::string_view label, bool enabled) {
  const float s = ui_mode::large_controls_flag() ? 34.0f : 26.0f;
  const float m = (s - 16.0f) / 2.0f;
  const float w = label.empty() ? s : s + m + ImGui::CalcTextSize(label.data(), label.data() + label.size()).x;
  // The inner label is constant, so the icon name alone tells buttons apart. Two buttons with the
  // same icon, or two without one, need different ids pushed by the caller.
  ImGui::PushID(icon ? icon : "icon_button");
  ImGui::BeginDisabled(!enabled);
  const bool pressed = ImGui::InvisibleButton("##button", ImVec2(w, s));
  ImGui::EndDisabled();
  ImGui::PopID();
  gui::record_item("ui_side_panel.icon_button", icon ? icon : "");
  IconButton out;
  out.clicked = pressed && enabled;
  out.hovered = enabled && ImGui::IsItemHovered();
  if (!ImGui::IsItemVisible()) return out;
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  ImDrawList* d = ImGui::GetWindowDrawList();
  const ImU32 tint = enabled ? kText : kWeak;
  if (out.hovered) {
    d->AddRectFilled(lo, hi, kHover, 4.0f);
    d->AddRect(lo, hi, kRule, 4.0f, 0, 1.0f);
  }
  const ImVec2 c(lo.x + s * 0.5f, (lo.y + hi.y) * 0.5f);
  if (icon) draw_icon(icon, c, 16.0f, tint);
  if (!label.empty()) {
    const float th = ImGui::GetTextLineHeight();
    // The end pointer is passed because a string_view need not end in a null character.
    d->AddText(ImVec2(lo.x + s - 2.0f, c.y - th * 0.5f), tint, label.data(), label.data() + label.size());
  }
  return out;
}

}  // namespace ui_side_panel
