#pragma once
// Widgets drawn the house way over Dear ImGui: buttons with the theme's
// margin, minimum size and state outlines; check boxes with the theme's
// icon size; drag values with range, clamp and suffix; vertical space;
// framed cards; modal dialogs over a dimmed backdrop; and the places where
// a scope's items were drawn (read back by tests and tools).

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/shell/gui/areas.h"
#include "app/shell/gui/gui.h"

namespace gui {

// A button at least the minimum interactive size, with the button margin
// around its label and an outline while hovered or held.
bool button(const char* label, ImVec2 size = ImVec2(0, 0));

// A check box whose box is the theme's icon size, the gap after it the
// theme's gap.
bool checkbox(const char* label, bool* v);

// Text in one of the text styles.
void text(TextStyle style, std::string_view s);
// Dimmed text in a text style, wrapped at the available width.
void weak_text(TextStyle style, std::string_view s, bool italic_look = false);

// A clickable label in the link colour, underlined, with the hand pointer
// while hovered; true when clicked.
bool link(const char* label);

// Text that can be selected and copied but not edited, drawn like a label.
void selectable_text(const char* id, const std::string& text);

// Moves the cursor down by `points` (no item spacing added).
void space(float points);

// Drag values: the value is clamped into [min, max] first (a clamp counts
// as a change), then dragged `speed` per point or typed, clamped again.
// `decimals` < 0 picks them from the speed (ceil(-log10 speed), 0..3).
// Returns whether the value changed this frame.
bool drag_value(const char* id, float* v, double speed, float min, float max, std::string_view suffix = {},
                int decimals = -1, float width = 0.0f);
bool drag_value(const char* id, std::uint64_t* v, double speed, std::uint64_t min, std::uint64_t max,
                std::string_view suffix = {}, float width = 0.0f);

// The format text a drag value shows: prefix, "%.{d}f" (or "%d"), suffix,
// with "%" doubled.
std::string drag_format(std::string_view suffix, int decimals);
int decimals_for_speed(double speed);

// A framed card: fill, border, corner radius and margins of its own
// (never the theme's).
struct FrameStyle {
  ImU32 fill = 0;
  ImU32 border = 0;
  float border_width = 0.0f;
  float rounding = 0.0f;
  float margin_left = 0, margin_right = 0, margin_top = 0, margin_bottom = 0;
};
void begin_frame(const FrameStyle& style);
void end_frame();

// Modal dialogs: a dimmed backdrop over the whole window that takes the
// clicks missing the dialog, and the dialog centred in front of it.
// `escape` says whether Escape went down this frame. should_close is set
// when the backdrop was clicked or Escape went down while this modal is the
// topmost one and no pop-up is open. The owner closes it. end_modal() is
// called whatever begin_modal returned.
struct ModalOptions {
  bool close_on_backdrop = true;
  bool close_on_escape = true;
  bool escape = false;
  float min_width = 0.0f;
};
void begin_modal(std::string_view id, const ModalOptions& options, bool* should_close);
void end_modal();
// Whether this modal was the topmost one drawn last frame.
bool modal_is_topmost(std::string_view id);

// Where the items of a scope were drawn in the last frame that drew them:
// record_item() right after an item stores its rectangle under its label.
void record_item(std::string_view scope, std::string_view label);
std::optional<Rect> item_rect(std::string_view scope, std::string_view label);

// A settings dialog: a modal with a heading, a dimmed note, a body that
// scrolls inside at most max_body points (sized to its content one frame
// late) and a Close row, recorded under `id` as "Close". True when Close was
// clicked or the modal asked to close (backdrop, Escape).
bool settings_dialog(std::string_view id, float min_width, bool escape, std::string_view title,
                     std::string_view note, float max_body, const std::function<void()>& body);

}  // namespace gui

namespace gui {

// The visible part of the current window's content (its inner clip
// rectangle); none outside a window.
std::optional<Rect> visible_content_rect();

// One line of text at `pos` in the draw list, cut with "…" at max_x, in the
// current font at `size` points (0: the current size).
void draw_text_elided(ImDrawList* list, ImVec2 pos, float max_x, std::string_view text, ImU32 color,
                      float size = 0.0f);

// A fixed panel along the right or bottom edge of the window that takes its
// strip out of the free rect; its content follows when true. The matching
// end call is made either way. The right panel can be resized by dragging
// its left edge between min and max (its width kept in GUI memory under id).
bool begin_right_panel(const char* id, float default_width, float min_width, float max_width);
void end_right_panel(const char* id);
bool begin_bottom_panel(const char* id, float height);
void end_bottom_panel(const char* id);

// Resizable windows: the toolkit sizes its own corner grips from the font
// alone and its edges are a few points wide whatever the layout. A left
// press within the style's corner grab reach of a resizable window's lower
// corner (measured inwards; the toolkit's hover margin outwards) hands the
// drag to the toolkit's resize of that corner, so the corner follows the
// pointer as from its own grip. Where the toolkit resizes from edges, a
// press within the style's side grab inside an edge (away from the corners)
// does the same for the nearest edge. A press some item takes is left to
// the item. Called once a pass, before any window is submitted.
void grab_resize_grips();

// A horizontal scroll offset carried across frames: set before a child
// window begins.
void set_next_scroll_x(float x);

}  // namespace gui
