#pragma once
// The common row of every layer list (a visibility eye at the left, a
// colour mark and style icon, an elided label and a remove cross at the
// right), the panel's icon buttons, and the small drawn icons.

#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/objects/style.h"

namespace objects {
struct DesignObject;
}

namespace ui_side_panel {

enum class RowHit : std::uint8_t { Row, Eye, Cross, Nothing };

struct RowSwatch {
  enum class Kind : std::uint8_t { None, Solid, Gradient } kind = Kind::None;
  objects::Rgb color;
  std::vector<objects::GradientStop> stops;
  static RowSwatch solid(objects::Rgb c) { return RowSwatch{Kind::Solid, c, {}}; }
  static RowSwatch gradient(const objects::FillGradient& g) { return RowSwatch{Kind::Gradient, {}, g.stops}; }
};

struct RowLook {
  std::string label;
  bool selected = false;
  bool visible = true;
  RowSwatch swatch;
  ImTextureID thumbnail = ImTextureID();  // the stitch picture, if any
  const char* style_icon = nullptr;
  bool text_marker = false;
  bool cross = false;
  float indent = 0.0f;  // empty space before the row (branch members)
};

// Which zone of a row of `width` a click at x (relative to the row's left
// edge) hit: the eye (leftmost 28), the cross (rightmost 28) or the label.
RowHit zone_at(float x, float width);

// Row height: 44 with large controls, else 38.
float row_height();

// Paints one row under the ids (name, number) and reports the zone clicked.
RowHit layer_row(const char* id_name, int id_number, const RowLook& look);

// The icon name of an object's row: its text box, else its stitch style.
const char* style_icon_name(const objects::DesignObject& o);

// The small square button of the side panel: the named icon (16 points) in
// a square of 26 points (34 with large controls), optionally followed by a
// label; it senses clicks only while enabled and is tinted grey when not.
// A null icon draws none.
struct IconButton {
  bool clicked = false;
  bool hovered = false;
};
IconButton icon_button(const char* icon, std::string_view label, bool enabled);

// Draws a named icon centred at c, `size` points, tinted; icons without a
// drawing show `fallback` text.
void draw_icon(const char* icon, ImVec2 c, float size, ImU32 tint, const char* fallback = nullptr);
// The expand arrow of a branch group.
void draw_arrow(ImVec2 c, bool expanded, bool hovered);

}  // namespace ui_side_panel
