#pragma once
// SVG drawings brought into a design: every drawn path becomes one object
// (two when it is both filled and stroked) with a stitch style chosen from
// its paint, its colour as thread, and its outline in millimetres. The new
// objects go to the back of the list, are placed around a point or by a
// transform, and may have the parts hidden under other shapes removed.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "files/svg/svg.h"
#include "model/objects/object_list.h"

namespace io {

// SVG user units (pixels at 96 per inch) per millimetre.
inline constexpr double kSvgPixelsPerMm = 3.7795;

// Centre the new objects on a point (mm).
struct SvgCenterOn {
  objects::Vec2 point;
};
// Map the new objects: p -> R(angle) · ((p − origin) scaled) + offset.
struct SvgTransform {
  objects::Vec2 origin;
  objects::Vec2 scale{1.0f, 1.0f};
  float angle_rad = 0.0f;
  objects::Vec2 offset;
};
using SvgPlacement = std::variant<SvgCenterOn, SvgTransform>;

struct SvgImportOptions {
  float max_satin_width_mm = 5.0f;
  bool narrow_to_satin = false;
  bool remove_overlaps = false;
  // Set from another thread to stop the import at the next shape; a
  // cancelled import changes nothing and fails with "Import cancelled".
  const std::atomic<bool>* cancel = nullptr;
};

// Parses the document and adds its objects to the list: behind the objects
// already there, the drawing's first path sewn first, ids above every id in
// use, placed, trimmed when asked, the first new object selected alone.
// A document that does not parse changes nothing and fails with "Failed to
// parse SVG: {}".
base::Result<void> import_svg(std::string_view bytes, objects::ObjectList& list, const SvgPlacement& placement,
                              const SvgImportOptions& options);

// Appends the objects of every drawn path, in drawing order, to the list,
// taking ids from `next_id` one per object.
void svg_tree_to_objects(const svg::Drawing& drawing, objects::ObjectList& list, std::uint32_t& next_id);

// Trims the Fill objects (topmost first) by the union of the Fill objects
// before them; returns the positions of the wholly hidden ones, ascending.
// Other styles are neither trimmed nor trim.
// A set `cancel` stops it at the next shape.
std::vector<std::size_t> remove_overlapped_areas(std::span<objects::DesignObject> objects,
                                                 const std::atomic<bool>* cancel = nullptr);

// When enabled, every object from `first` on (taken by id, in list order)
// that the satin conversion accepts at this widest width (mm) is rewritten
// as satin columns; the selection is kept, and the list is marked changed
// when at least one object converted. Returns the number converted. A set
// `cancel` stops it at the next object.
std::size_t auto_satin_new_objects(float widest, bool enabled, objects::ObjectList& list, std::size_t first,
                                   const std::atomic<bool>* cancel = nullptr);

}  // namespace io
