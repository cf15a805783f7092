/*
 * Edits the reference image list and works out where a picture, its frame and its handles lie.
 * Most of the geometry starts from size_mm, so a picture without a pixel size has no frame, no
 * handles and no hit area. A resize goes from hit_handle through begin_resize, which captures the
 * start, to apply_resize, which computes each result from that start and not from the previous
 * one. Operations that drop a sprite put it in remove_queue together with its list position.
 */
#include "model/reference/ops.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace reference {

using geom::Vec2;

namespace {

std::string_view last_component(std::string_view path) {
  const auto cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// The position of the extension's dot in the last component, if any.
std::optional<std::size_t> extension_dot(std::string_view last) {
  // Without this the second dot would count as an extension's dot and leave "." as the stem.
  if (last == "..") return std::nullopt;
  const auto dot = last.find_last_of('.');
  // A name such as ".png" has no extension, so it is not a picture path and its stem is ".png".
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return dot;
}

// These numbers follow the order of resize_handles.
bool is_corner(int handle) { return handle == 0 || handle == 2 || handle == 5 || handle == 7; }

}  // namespace

bool is_picture_path(std::string_view path) {
  const std::string_view last = last_component(path);
  const auto dot = extension_dot(last);
  if (!dot) return false;
  std::string ext(last.substr(*dot + 1));
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "bmp" || ext == "gif" || ext == "webp";
}

std::string stem_name_for(std::string_view path) {
  const std::string_view last = last_component(path);
  const auto dot = extension_dot(last);
  const std::string_view stem = dot ? last.substr(0, *dot) : last;
  // The stem is empty when the path is empty or ends in a separator; "scan.v2.png" gives
  // "scan.v2".
  return stem.empty() ? std::string("image") : std::string(stem);
}

ReferenceImage record_from_path(std::string_view path) {
  ReferenceImage r;
  r.name = stem_name_for(path);
  r.path = std::string(path);
  r.opacity = 0.5f;
  return r;
}

std::optional<Vec2> size_mm(const ReferenceImage& image) {
  if (!image.pixel_size) return std::nullopt;
  return Vec2{float(image.pixel_size->first) / kPixelsPerMm, float(image.pixel_size->second) / kPixelsPerMm};
}

bool replace_picture(ReferenceImageList& list, std::size_t index, std::string_view path) {
  if (index >= list.images.size()) return false;
  ReferenceImage& r = list.images[index];
  // The old sprite goes; the loader gives the record a new one with the new
  // picture. The removal queue's marker shift is undone by the marker repair
  // that follows it, since the record itself stays at its place.
  if (r.sprite) list.remove_queue.emplace_back(*r.sprite, index);
  r.sprite.reset();
  r.pixel_size.reset();
  r.path = std::string(path);
  return true;
}

bool set_size_mm(ReferenceImage& image, Vec2 size) {
  const auto natural = size_mm(image);
  // Written as negated comparisons so that NaN is refused too, before the divisions below.
  if (!natural || !(natural->x > 1e-6f) || !(natural->y > 1e-6f)) return false;
  // The size is measured along the picture's own axes, before rotation: 50 mm over a natural 200
  // mm gives 0.25.
  image.scale = {size.x / natural->x, size.y / natural->y};
  return true;
}

bool delete_selected(ReferenceImageList& list) {
  if (!list.selected || *list.selected >= list.images.size()) return false;
  const std::size_t i = *list.selected;
  // Queued before the erase, while the sprite and its position can still be read.
  if (list.images[i].sprite) list.remove_queue.emplace_back(*list.images[i].sprite, i);
  list.images.erase(list.images.begin() + static_cast<std::ptrdiff_t>(i));
  list.selected.reset();
  return true;
}

bool move_selected(ReferenceImageList& list, int step) {
  if (!list.selected || *list.selected >= list.images.size()) return false;
  const std::size_t from = *list.selected;
  // Stops the unsigned index from wrapping below zero.
  if (step < 0 && from == 0) return false;
  // Only the sign of step counts: -3 moves one place down in index, and 0 acts like +1.
  const std::size_t to = step < 0 ? from - 1 : from + 1;
  if (to >= list.images.size()) return false;
  std::swap(list.images[from], list.images[to]);
  list.selected = to;
  return true;
}

std::optional<Frame> frame_of(const ReferenceImage& image) {
  const auto size = size_mm(image);
  if (!size) return std::nullopt;
  const float hx = size->x / 2 * image.scale.x, hy = size->y / 2 * image.scale.y;
  const float c = std::cos(image.rotation), s = std::sin(image.rotation);
  Frame f{INFINITY, -INFINITY, INFINITY, -INFINITY};
  // All four corners are turned and enclosed, so a 100 by 50 picture at a quarter turn gets a
  // frame 50 wide and 100 high. Taking the minimum and maximum also covers negative scales.
  for (const Vec2 q : {Vec2{-hx, -hy}, Vec2{hx, -hy}, Vec2{hx, hy}, Vec2{-hx, hy}}) {
    const Vec2 p = image.position_mm + Vec2{q.x * c - q.y * s, q.x * s + q.y * c};
    f.min_x = std::min(f.min_x, p.x);
    f.max_x = std::max(f.max_x, p.x);
    f.min_y = std::min(f.min_y, p.y);
    f.max_y = std::max(f.max_y, p.y);
  }
  return f;
}

// Handles i and 7 - i must stay opposite each other, since begin_resize finds the anchor that way.
std::array<Vec2, 8> resize_handles(const Frame& f) {
  const Vec2 m = f.centre();
  return {Vec2{f.min_x, f.max_y}, Vec2{m.x, f.max_y}, Vec2{f.max_x, f.max_y}, Vec2{f.min_x, m.y},
          Vec2{f.max_x, m.y},     Vec2{f.min_x, f.min_y}, Vec2{m.x, f.min_y}, Vec2{f.max_x, f.min_y}};
}

std::array<Vec2, 4> rotation_handles(const Frame& f, float offset) {
  // The offset is split over both axes, so the handle lies that far from the corner: 10 gives
  // about 7.07 each way.
  const float k = offset * 0.70711f;
  return {Vec2{f.min_x - k, f.max_y + k}, Vec2{f.max_x + k, f.max_y + k}, Vec2{f.min_x - k, f.min_y - k},
          Vec2{f.max_x + k, f.min_y - k}};
}

std::optional<int> hit_handle(const ReferenceImage& image, Vec2 p, float radius, bool rotate_mode,
                              float rotation_offset) {
  const auto f = frame_of(image);
  if (!f) return std::nullopt;
  std::optional<int> best;
  float best_d = radius;
  auto consider = [&](int i, Vec2 h) {
    const float d = geom::distance(h, p);
    // A handle exactly at the radius counts, and between equally near ones the lower number is
    // kept.
    if (d <= best_d && (!best || d < best_d)) {
      best = i;
      best_d = d;
    }
  };
  if (rotate_mode) {
    const auto hs = rotation_handles(*f, rotation_offset);
    for (int i = 0; i < 4; ++i) consider(i, hs[std::size_t(i)]);
  } else {
    const auto hs = resize_handles(*f);
    for (int i = 0; i < 8; ++i) consider(i, hs[std::size_t(i)]);
  }
  return best;
}

bool hit_image(const ReferenceImage& image, Vec2 p) {
  const auto size = size_mm(image);
  if (!size) return false;
  const Vec2 d = p - image.position_mm;
  const float c = std::cos(image.rotation), s = std::sin(image.rotation);
  // Turns the point back by the rotation, so the test becomes a plain box test in the picture's
  // axes.
  const Vec2 local{d.x * c + d.y * s, -d.x * s + d.y * c};
  return std::abs(local.x) <= size->x / 2 * std::abs(image.scale.x) &&
         std::abs(local.y) <= size->y / 2 * std::abs(image.scale.y);
}

ResizeStart begin_resize(const ReferenceImage& image, int handle) {
  ResizeStart st;
  st.handle = handle;
  st.position = image.position_mm;
  st.scale = image.scale;
  st.rotation = image.rotation;
  // A handle number from hit_handle implies a frame, so both points are then filled in.
  if (const auto f = frame_of(image)) {
    const auto hs = resize_handles(*f);
    st.handle_point = hs[std::size_t(handle)];
    st.anchor = hs[std::size_t(7 - handle)];  // the opposite handle
  }
  return st;
}

void apply_resize(ReferenceImage& image, const ResizeStart& start, Vec2 p, bool about_centre, bool uniform,
                  bool lock_aspect) {
  // The point held fixed: the middle between two opposite handles is the frame's centre.
  const Vec2 s = about_centre ? (start.anchor + start.handle_point) * 0.5f : start.anchor;
  const Vec2 v = start.handle_point - s;
  float fx = 1, fy = 1;
  if (uniform || (lock_aspect && is_corner(start.handle))) {
    const float vv = geom::dot(v, v);
    // Projects the pointer onto the line from the fixed point to the handle. With v = (100, 50)
    // and the pointer at (200, 0) from the fixed point, the factor is 20000 / 12500 = 1.6.
    fx = fy = vv > 1e-12f ? geom::dot(p - s, v) / vv : 1.0f;
  } else {
    const int h = start.handle;
    const bool changes_x = h != 1 && h != 6;
    const bool changes_y = h != 3 && h != 4;
    // A frame with almost no extent on an axis keeps factor 1 there, which avoids dividing by
    // nearly zero.
    if (changes_x && std::abs(v.x) > 1e-6f) fx = (p.x - s.x) / v.x;
    if (changes_y && std::abs(v.y) > 1e-6f) fy = (p.y - s.y) / v.y;
  }
  image.position_mm = s + Vec2{fx * (start.position.x - s.x), fy * (start.position.y - s.y)};
  const float c = std::cos(start.rotation), sn = std::sin(start.rotation);
  // Converts the frame's factors to the picture's own axes: at a quarter turn, fx = 2 and fy = 1
  // double scale.y and leave scale.x. The length drops the sign, so dragging past the fixed point
  // does not mirror the picture, and the floor keeps 1% of the starting scale.
  image.scale = {start.scale.x * std::max(std::hypot(fx * c, fy * sn), 0.01f),
                 start.scale.y * std::max(std::hypot(fx * sn, fy * c), 0.01f)};
}

}  // namespace reference
