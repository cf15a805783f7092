#pragma once
// SVG drawings brought into a design: every drawn path becomes one object
// (two when it is both filled and stroked) with a stitch style chosen from
// its paint, its colour as thread, and its outline in millimetres. A stroke
// draws its dots (subpaths of no length) as its caps do: a filled disc or
// square of the stroke's width in the stroke's colour, sewn as a fill. The new
// objects go to the back of the list, are placed around a point or by a
// transform, and may have the parts hidden under other shapes removed.

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Runs body(0) ... body(tasks - 1), in parallel (on the task pool) or in
// turn, and returns when all have ended; each call touches only its own
// slot.
using ParallelFor = std::function<void(std::size_t tasks, const std::function<void(std::size_t)>& body)>;

struct SvgImportOptions {
  float max_satin_width_mm = 5.0f;
  bool narrow_to_satin = false;
  bool remove_overlaps = false;
  // Analyses the shapes for satin columns side by side when given; the
  // objects are the same either way.
  ParallelFor parallel;
};

// Work bounds of one import. A path of more segments than
// kMaxImportSegmentsPerObject, or whose stitches would number more than
// kMaxImportStitchesPerObject by a quick estimate (outline length and area
// over the imported styles' spacings), is left out with a note; so is a path
// with a coordinate that is not finite or lies beyond the loader's range
// once placed. Paths past kMaxImportStitches in all are left out too.
inline constexpr std::size_t kMaxImportSegmentsPerObject = 20'000;
inline constexpr double kMaxImportStitchesPerObject = 250'000;
inline constexpr double kMaxImportStitches = 2'000'000;
// The design after an import must open again: its objects' saved form stays
// below kImportDesignShare of the design reader's cap, else the import is
// undone.

// What an import left out, one line per kind of reason.
struct SvgImportReport {
  std::vector<std::string> notes;
};

// Parses the document and adds its objects to the list: behind the objects
// already there, the drawing's first path sewn first, ids above every id in
// use, placed, trimmed when asked, the first new object selected alone.
// A document that does not parse changes nothing and fails with "Failed to
// parse SVG: {}"; one whose objects would make the design too large to
// open again changes nothing and fails with "SVG import refused: {}".
// `progress`, when given, is called on the caller's thread now and then with
// the fraction done (0 to 1, rising); returning false stops the import, which
// then leaves the list exactly as it was and fails with kImportCancelled.
inline constexpr std::string_view kImportCancelled = "Import cancelled";
base::Result<SvgImportReport> import_svg(std::string_view bytes, objects::ObjectList& list,
                                         const SvgPlacement& placement, const SvgImportOptions& options,
                                         const std::function<bool(float)>& progress = {});

// Appends the objects of every drawn path, in drawing order, to the list,
// taking ids from `next_id` one per object. A stroke gives a Zigzag object
// along its subpaths with a length and, after it, a Fill object of the caps
// of those without (discs for round caps, squares for square caps, nothing
// for butt caps), both named "SVG Path {} Stroke".
void svg_tree_to_objects(const svg::Drawing& drawing, objects::ObjectList& list, std::uint32_t& next_id);

// Trims the Fill objects (topmost first) by the union of the Fill objects
// before them; returns the positions of the wholly hidden ones, ascending.
// Other styles are neither trimmed nor trim. `progress` (optional) is told
// the fraction done before each object and stops the work by returning
// false (the objects are then partly trimmed: the caller drops them).
std::vector<std::size_t> remove_overlapped_areas(std::span<objects::DesignObject> objects,
                                                 const std::function<bool(float)>& progress = {});

// When enabled, every object from `first` on (taken by id, in list order)
// that the satin conversion accepts at this widest width (mm) is rewritten
// as satin columns; the selection is kept, and the list is marked changed
// when at least one object converted. Returns the number converted.
// `progress` as for remove_overlapped_areas; a stop leaves the objects after
// it unconverted. `parallel`, when given, analyses batches of objects side
// by side; the result is the same. An object whose fill rule and segments
// are exactly an earlier one's (one shape repeated on one spot) is not
// analysed again: it takes the earlier one's result.
std::size_t auto_satin_new_objects(float widest, bool enabled, objects::ObjectList& list, std::size_t first,
                                   const ParallelFor& parallel = {},
                                   const std::function<bool(float)>& progress = {});

}  // namespace io
