/*
 * Builds text box records, does the rectangle arithmetic for placing and resizing them, and writes
 * edits back into the object list. The geometry functions keep no state: `box_rect` turns a signed
 * size into a min/max rectangle, and the handle points and the resize share one handle numbering.
 * The list functions mark the list as changed, and an edited box is only flagged for layout, not
 * laid out here.
 */
#include "model/text_box/edit.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace text_box {

void TextBox::set_color_override(std::size_t i, std::optional<objects::SlotColor> entry) {
  if (color_overrides.size() < i + 1) color_overrides.resize(i + 1);
  // Trimming after the write keeps one form for each set of overrides, so comparing boxes sees no
  // false difference. With one override held, resetting slot 3 grows the list to 4 entries and
  // trims it back to 1.
  color_overrides[i] = std::move(entry);
  while (!color_overrides.empty() && !color_overrides.back()) color_overrides.pop_back();
}

TextBox new_text_box(std::uint32_t id, float x, float y, float width, float height,
                     const std::vector<std::filesystem::path>& stitch_font_files) {
  TextBox b;
  b.id = id;
  b.rect_origin = {x, y};
  b.rect_size = {width, height};
  b.font = font::Bundled{true};
  for (const auto& f : stitch_font_files) {
    std::string stem = f.stem().string();
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::tolower(c); });
    if (stem == "orbit") {
      b.font = font::Custom{f.string()};
      break;
    }
  }
  return b;
}

Rect box_rect(const TextBox& box) {
  const float x0 = box.rect_origin.x, y0 = box.rect_origin.y;
  const float x1 = x0 + box.rect_size.x, y1 = y0 + box.rect_size.y;
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

std::pair<objects::Vec2, objects::Vec2> placed_box(objects::Vec2 p, objects::Vec2 q) {
  const float dx = std::fabs(q.x - p.x), dy = std::fabs(q.y - p.y);
  // Both axes must reach 2 mm: a 30 x 1 drag counts as a click and gives 80 x 12 from p.
  if (dx >= 2.0f && dy >= 2.0f) return {{std::min(p.x, q.x), std::min(p.y, q.y)}, {dx, dy}};
  return {p, {80.0f, 12.0f}};
}

std::array<objects::Vec2, 8> handle_positions(const Rect& r) {
  const float mx = (r.min_x + r.max_x) * 0.5f, my = (r.min_y + r.max_y) * 0.5f;
  return {objects::Vec2{r.min_x, r.max_y}, {mx, r.max_y}, {r.max_x, r.max_y}, {r.min_x, my},
          {r.max_x, my},                   {r.min_x, r.min_y}, {mx, r.min_y}, {r.max_x, r.min_y}};
}

// The four tables follow the order of `handle_positions`, so the two must change together. A side
// dragged past its opposite swaps with it: pulling the right side of 0..10 to -6 gives origin -6
// and width 6.
std::pair<objects::Vec2, objects::Vec2> resized_box(std::uint8_t h, const Rect& start, objects::Vec2 q) {
  float xa = start.min_x, xb = start.max_x, ya = start.min_y, yb = start.max_y;
  // Which sides follow the pointer, per handle.
  static constexpr bool kMinX[8] = {true, false, false, true, false, true, false, false};
  static constexpr bool kMaxX[8] = {false, false, true, false, true, false, false, true};
  static constexpr bool kMinY[8] = {false, false, false, false, false, true, true, true};
  static constexpr bool kMaxY[8] = {true, true, true, false, false, false, false, false};
  // A handle number above 7 acts as 7, which keeps the table lookups in range.
  const std::size_t i = std::min<std::size_t>(h, 7);
  if (kMinX[i]) xa = q.x;
  if (kMaxX[i]) xb = q.x;
  if (kMinY[i]) ya = q.y;
  if (kMaxY[i]) yb = q.y;
  return {{std::min(xa, xb), std::min(ya, yb)},
          {std::max(std::fabs(xb - xa), 5.0f), std::max(std::fabs(yb - ya), 5.0f)}};
}

}  // namespace text_box

#include "model/objects/object_list.h"

namespace text_box {

bool set_thread_color(TextBox& box, objects::Rgb color) {
  if (box.thread_color == color) return false;
  box.thread_color = color;
  box.thread_color_source.reset();
  return true;
}

bool apply_text_box_edit(objects::ObjectList& list, const TextBox& edited) {
  for (auto& b : list.text_boxes) {
    if (b.id != edited.id) continue;
    if (b == edited) return false;
    b = edited;
    // Set after the assignment, which has just overwritten the flag with the edited copy's value.
    b.needs_layout = true;
    list.changed = true;
    return true;
  }
  return false;
}

}  // namespace text_box

namespace text_box {

std::vector<std::uint32_t> convert_text_box(objects::ObjectList& list, std::uint32_t id) {
  std::vector<std::uint32_t> ids;
  for (auto& o : list.objects) {
    // An object without a box id never equals `id`, so ordinary objects are passed over.
    if (o.text_box_id != id) continue;
    o.text_box_id.reset();
    ids.push_back(o.id);
  }
  std::erase_if(list.text_boxes, [&](const TextBox& b) { return b.id == id; });
  if (list.editing_text_box == id) list.editing_text_box.reset();
  list.selected = ids;
  list.changed = true;
  return ids;
}

std::string ttf_request_key(std::uint32_t id) { return "side-panel.text-ttf." + std::to_string(id); }

}  // namespace text_box
