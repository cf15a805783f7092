/*
 * Turns a press on a list row into a drag and the release into a request to move that row.
 * check_drag_start() watches rows until a press qualifies and then fills the caller's RowDrag,
 * whose label doubles as the sign that a drag is running. From then on finish_list() runs once per
 * frame with the list's row rectangles: it scrolls near the edges, picks the gap, paints the
 * feedback and returns a Drop at the end. The small functions before them hold the arithmetic and
 * touch no GUI state.
 */
#include "app/shell/list_drag/list_drag.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/shell/gui/areas.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"

namespace list_drag {

// Touch and mouse use opposite tests: a finger must stay within the start distance for the long
// press, while a mouse must move beyond it. Distances are compared squared, which spares a root.
bool starts_drag(bool touch, float px, float py, float x, float y, double held) {
  const float dx = x - px, dy = y - py;
  const float dist2 = dx * dx + dy * dy;
  const float limit2 = kStartDistance * kStartDistance;
  if (touch) return dist2 <= limit2 && held >= kLongPress;
  return dist2 > limit2;
}

float auto_scroll(float top, float bottom, float y, float dt) {
  // Capping the time step keeps one slow frame from making the list jump.
  dt = std::min(dt, kMaxStep);
  // The share runs from 0 at the zone's inner border to 1 at the edge, so halfway in scrolls at
  // half speed, upward as a negative step.
  const float u = (top + kScrollZone - y) / kScrollZone;
  if (u > 0) return -dt * std::min(u, 1.0f) * kScrollSpeed;
  const float v = (y - (bottom - kScrollZone)) / kScrollZone;
  if (v > 0) return dt * std::min(v, 1.0f) * kScrollSpeed;
  return 0.0f;
}

// Slot k is the gap above row k, and slot n lies below the last row. With rows 0-20 and 20-40, y =
// 12 is 12, 8 and 28 from the gaps, giving slot 1.
std::size_t drop_slot(std::span<const RowRect> rows, float y) {
  const std::size_t n = rows.size();
  auto gap_y = [&](std::size_t k) {
    if (k == 0) return rows[0].top;
    if (k == n) return rows[n - 1].bottom;
    return (rows[k - 1].bottom + rows[k].top) * 0.5f;
  };
  std::optional<std::size_t> best;
  float best_d = 0.0f;
  for (std::size_t k = 0; k < n; ++k) {
    if (!rows[k].droppable) continue;
    const float d = std::fabs(gap_y(k) - y);
    if (!best || d < best_d) {
      best = k;
      best_d = d;
    }
  }
  if (!best || n == 0) return n;
  if (std::fabs(gap_y(n) - y) < best_d) return n;
  return *best;
}

std::optional<Drop> release(std::size_t from, std::size_t slot) {
  // The gaps directly above and below the dragged row leave it in place.
  if (slot == from || slot == from + 1) return std::nullopt;
  return Drop{from, slot};
}

std::size_t landing_index(std::size_t from, std::size_t slot, std::size_t count) {
  // Taking the row out shifts later ones up: from 1 to slot 4 lands at index 3.
  const std::size_t to = from < slot ? slot - 1 : slot;
  return count == 0 ? 0 : std::min(to, count - 1);
}

bool check_drag_start(RowDrag& drag, bool touch, const RowRect& row, std::size_t row_index,
                      std::uint64_t list_id, const std::string& label) {
  if (drag.label || !gui::context_ready()) return false;
  const ImGuiIO& io = ImGui::GetIO();
  if (!io.MouseDown[0]) return false;
  const double press = io.MouseClickedTime[0];
  // One press starts at most one drag, so after Escape a still-held button cannot pick the row up
  // again.
  if (drag.press_time && *drag.press_time == press) return false;
  const ImVec2 p = io.MouseClickedPos[0];
  if (p.x < row.x0 || p.x > row.x1 || p.y < row.top || p.y > row.bottom) return false;
  const auto clip = gui::visible_content_rect();
  if (!clip || !clip->contains(p.x, p.y)) return false;
  const double held = ImGui::GetTime() - press;
  if (!starts_drag(touch, p.x, p.y, io.MousePos.x, io.MousePos.y, held)) {
    // A resting finger may cause no new frame, so one is requested for when the hold completes.
    if (touch && held < kLongPress) gui::request_repaint_after(kLongPress - held);
    return false;
  }
  drag.press_time = press;
  drag.label = label;
  drag.list_id = list_id;
  drag.from_row = row_index;
  drag.grab_offset = p.y - row.top;
  drag.row_height = row.bottom - row.top;
  drag.last_pointer_y = p.y;
  return true;
}

std::optional<Drop> finish_list(RowDrag& drag, std::span<const RowRect> rows, std::uint64_t list_id) {
  if (!drag.label || !gui::context_ready()) return std::nullopt;
  if (drag.list_id != list_id || drag.from_row >= rows.size()) {
    drag.label.reset();
    return std::nullopt;
  }
  const ImGuiIO& io = ImGui::GetIO();
  const bool cancelled = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
  // The second test also ends the drag when no button is down but the release itself was not seen.
  const bool released = ImGui::IsMouseReleased(0) || !ImGui::IsAnyMouseDown();
  float y = drag.last_pointer_y;
  if (ImGui::IsMousePosValid()) {
    y = io.MousePos.y;
    drag.last_pointer_y = y;
  }
  const auto visible = gui::visible_content_rect();
  const float step = visible ? auto_scroll(visible->min_y, visible->max_y, y, io.DeltaTime) : 0.0f;
  if (step != 0.0f) ImGui::SetScrollY(std::clamp(ImGui::GetScrollY() + step, 0.0f, ImGui::GetScrollMaxY()));

  const std::size_t slot = drop_slot(rows, y);
  const RowRect& from = rows[drag.from_row];
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(ImVec2(from.x0, from.top), ImVec2(from.x1, from.bottom), IM_COL32(188, 185, 179, 191));
  if (slot != drag.from_row && slot != drag.from_row + 1) {
    const std::size_t n = rows.size();
    const float gy = slot == 0 ? rows[0].top
                     : slot == n ? rows[n - 1].bottom
                                 : (rows[slot - 1].bottom + rows[slot].top) * 0.5f;
    dl->AddLine(ImVec2(from.x0, gy), ImVec2(from.x1, gy), IM_COL32(32, 25, 20, 255), 2.5f);
  }
  // The ghost row follows the pointer over every panel.
  ImDrawList* fg = ImGui::GetForegroundDrawList();
  const ImVec2 g0(from.x0 + 6.0f, y - drag.grab_offset);
  const ImVec2 g1(from.x1 - 6.0f, y - drag.grab_offset + drag.row_height);
  fg->AddRectFilled(g0, g1, IM_COL32(232, 204, 194, 235), 3.0f);
  fg->AddRect(g0, g1, IM_COL32(32, 25, 20, 255), 3.0f, 0, 1.0f);
  const float width = std::max(0.0f, from.x1 - from.x0 - 36.0f);
  const ImVec2 text_pos(from.x0 + 18.0f, (g0.y + g1.y) * 0.5f - 6.0f);
  gui::draw_text_elided(fg, text_pos, text_pos.x + width, *drag.label, IM_COL32(32, 25, 20, 255), 12.0f);
  gui::set_cursor(gui::Cursor::Grabbing);
  gui::request_repaint();

  // Cancelling is tested first, so Escape wins over a release in the same frame.
  if (cancelled) {
    drag.label.reset();
    return std::nullopt;
  }
  if (released) {
    drag.label.reset();
    return release(drag.from_row, slot);
  }
  return std::nullopt;
}

}  // namespace list_drag
