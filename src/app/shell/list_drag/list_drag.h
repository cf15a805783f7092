#pragma once
// Drag reordering of list rows, shared by every list of the side panel: the
// lists hand in the rectangles of their rows, a row starts to follow the
// pointer after a short move (after a still press of 0.35 s in the touch
// layout), the list scrolls near its edges, and a release reports the drop
// (row f into gap s; gap k lies in front of row k, the row count is the gap
// after the last row). Escape cancels.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace list_drag {

inline constexpr float kStartDistance = 6.0f;     // points
inline constexpr double kLongPress = 0.35;        // seconds (touch layout)
inline constexpr float kScrollZone = 36.0f;       // points from an edge
inline constexpr float kScrollSpeed = 700.0f;     // points per second
inline constexpr float kMaxStep = 0.1f;           // longest frame counted (s)

struct RowRect {
  float x0 = 0, top = 0, x1 = 0, bottom = 0;
  bool droppable = true;
};

// The drag in progress (`label` set) and the press that started the last one.
struct RowDrag {
  std::optional<double> press_time;
  std::optional<std::string> label;
  std::uint64_t list_id = 0;
  std::size_t from_row = 0;
  float grab_offset = 0.0f;
  float row_height = 0.0f;
  float last_pointer_y = 0.0f;
  bool operator==(const RowDrag&) const = default;
};

struct Drop {
  std::size_t from = 0;
  std::size_t slot = 0;
  bool operator==(const Drop&) const = default;
};

// Whether a press at (px, py), held `held` seconds with the pointer now at
// (x, y), starts a drag: with a mouse a move of more than 6 points; in the
// touch layout a press that moved no more than 6 points and lasted 0.35 s.
bool starts_drag(bool touch, float px, float py, float x, float y, double held);

// The scroll of one frame with the pointer at y in a visible area from top
// to bottom, dt capped at 0.1 s: negative scrolls up (toward the start).
float auto_scroll(float top, float bottom, float y, float dt);

// The gap nearest to y among the gaps in front of droppable rows and the end
// gap (a tie goes to the earlier gap; the end gap only when strictly nearer).
std::size_t drop_slot(std::span<const RowRect> rows, float y);

// A release in `slot` of the row `from`: a drop unless it lands in its own
// place (the gap in front of it or the one after it).
std::optional<Drop> release(std::size_t from, std::size_t slot);

// Where a row dropped from f into gap s lands in a list of `count` items that
// moves one item: s - 1 after itself, else s, limited to the last index.
std::size_t landing_index(std::size_t from, std::size_t slot, std::size_t count);

// Moves the item at `from` to `to` (both below the size).
template <class V>
void move_item(V& items, std::size_t from, std::size_t to) {
  if (from >= items.size() || to >= items.size() || from == to) return;
  auto item = std::move(items[from]);
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(from));
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(to), std::move(item));
}

// GUI side, called inside a list's scroll area. check_drag_start is called
// for every draggable row right after it is drawn while no drag is in
// progress, and starts the drag itself; finish_list once per list per frame
// after its last row paints the drag and gives the drop.
bool check_drag_start(RowDrag& drag, bool touch, const RowRect& row, std::size_t row_index,
                      std::uint64_t list_id, const std::string& label);
std::optional<Drop> finish_list(RowDrag& drag, std::span<const RowRect> rows, std::uint64_t list_id);

}  // namespace list_drag
