#pragma once
// What the canvas asks the GUI about places on the screen: the rectangle
// the panels leave free, the whole screen, whether the pointer is over the
// GUI, which layer lies topmost at a point, and the pointer's shape. All
// in logical pixels, origin top-left, y down. Without an open GUI pass the
// rectangles are none and nothing is over the GUI.

#include <cstdint>
#include <optional>

namespace gui {

struct Rect {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  float width() const { return max_x - min_x; }
  float height() const { return max_y - min_y; }
  float centre_x() const { return (min_x + max_x) * 0.5f; }
  float centre_y() const { return (min_y + max_y) * 0.5f; }
  // Borders count as inside.
  bool contains(float x, float y) const { return x >= min_x && x <= max_x && y >= min_y && y <= max_y; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The part of the window not taken by the panels drawn so far this frame.
std::optional<Rect> free_rect();
// The whole window.
std::optional<Rect> screen_rect();
// Marks the current window (between Begin and End) as a fixed panel: it
// belongs to the background layer, not to the floating windows.
void mark_background_window();

// A fixed panel along the left edge of the window, `width` points wide, that
// takes its strip out of the free rect; its content follows when true.
// end_left_panel(id) is called either way (it ends only a begun panel).
bool begin_left_panel(const char* id, float width);
void end_left_panel(const char* id);

// The menu bar across the top of the window, at least 20 points high; it
// takes its strip out of the free rect. Its menus follow when true; then
// end_menu_bar() is called.
bool begin_menu_bar();
void end_menu_bar();

// The GUI wants the pointer, or the pointer lies outside the free rect.
bool pointer_over_gui();

enum class Layer : std::uint8_t { Background, Floating };
// The topmost GUI layer at a point: a floating window (window, menu,
// popup, tooltip) or a fixed panel of the background; none over bare canvas.
std::optional<Layer> layer_at(float x, float y);

enum class Cursor : std::uint8_t { Arrow, Grab, Grabbing };
// The pointer shape for this frame (applied at the next frame's start).
void set_cursor(Cursor c);

}  // namespace gui
