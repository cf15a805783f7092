#pragma once
// Operations on the reference image list and the geometry of a picture on
// the canvas: its selection frame, the handles around it, and what dragging
// a handle does. Lengths are design millimetres. A picture's size on the
// canvas is its natural size (one pixel per 1/96 inch) times its unitless
// scale, turned by its rotation about its centre.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "model/reference/reference.h"

namespace reference {

inline constexpr float kPixelsPerMm = 3.7795f;

// Whether a path names a picture the editor shows: its extension (after the
// last dot of the last component, a leading dot not counting) is png, jpg,
// jpeg, bmp, gif or webp in any case.
bool is_picture_path(std::string_view path);

// The name a path gives an image: the last component up to its last dot (a
// leading dot not counting); "image" when that is empty.
std::string stem_name_for(std::string_view path);

// A new record for a picture file: centred on the design origin, natural
// size, half transparent, visible, below the stitches.
ReferenceImage record_from_path(std::string_view path);

// The natural size in millimetres once the picture's pixel size is known.
std::optional<geom::Vec2> size_mm(const ReferenceImage& image);

// Points image `index` at another picture file: its sprite is queued for
// removal and its picture size cleared, so that the picture is loaded again
// and sized anew; name, position, scale, rotation, opacity and flags stay.
// False for an index outside the list.
bool replace_picture(ReferenceImageList& list, std::size_t index, std::string_view path);

// Sets the picture's size on the canvas (mm) through its scale: scale =
// size / natural size per axis. False, changing nothing, while the natural
// size is unknown or not above 1e-6 on either side.
bool set_size_mm(ReferenceImage& image, geom::Vec2 size);

// Removes the selected image (its sprite queued for removal) and clears the
// selection; false when nothing is selected.
bool delete_selected(ReferenceImageList& list);

// Swaps the selected image with its neighbour `step` places on (-1 towards
// the front, +1 towards the back) and keeps it selected; false at either end
// of the list or without a selection.
bool move_selected(ReferenceImageList& list, int step);

// The axis-aligned box around the turned picture.
struct Frame {
  float min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  geom::Vec2 centre() const { return {(min_x + max_x) / 2, (min_y + max_y) / 2}; }
  bool operator==(const Frame&) const = default;
};
std::optional<Frame> frame_of(const ReferenceImage& image);

// The eight resize handles in their numbered order: top-left, top, top-right,
// left, right, bottom-left, bottom, bottom-right (y grows upwards).
std::array<geom::Vec2, 8> resize_handles(const Frame& frame);
// The four rotation handles, `offset` beyond each corner along its outward
// diagonal: top-left, top-right, bottom-left, bottom-right.
std::array<geom::Vec2, 4> rotation_handles(const Frame& frame, float offset);

// The handle under p: the nearest within `radius` of the handles the image
// shows (resize handles, or rotation handles `rotation_offset` beyond the
// corners when `rotate_mode`); none for a picture of unknown size.
std::optional<int> hit_handle(const ReferenceImage& image, geom::Vec2 p, float radius, bool rotate_mode,
                              float rotation_offset);

// Whether p lies on the turned picture.
bool hit_image(const ReferenceImage& image, geom::Vec2 p);

// A resize in progress, as captured at the press.
struct ResizeStart {
  int handle = 0;
  geom::Vec2 position;
  geom::Vec2 scale{1, 1};
  float rotation = 0;
  geom::Vec2 anchor;  // the frame point opposite the handle
  geom::Vec2 handle_point;
};
ResizeStart begin_resize(const ReferenceImage& image, int handle);

// The position and scale after dragging the handle to p. `about_centre`
// scales about the frame's centre; `uniform` keeps the proportion; the
// list's aspect lock applies to the corner handles only (an edge handle
// changes one axis).
void apply_resize(ReferenceImage& image, const ResizeStart& start, geom::Vec2 p, bool about_centre, bool uniform,
                  bool lock_aspect);

}  // namespace reference
