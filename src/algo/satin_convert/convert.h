#pragma once
// Shape-to-satin conversion of one filled object: its region is split into
// sections, each section gets one satin column chosen along its skeleton,
// every column must pass the quality check, and the columns are put into
// sewing order. Writing the columns into the design replaces the object by
// satin-column objects. Everything but `apply_to_object` is a pure function
// and may run on any thread.

#include <cstddef>
#include <optional>
#include <vector>

#include "algo/satin_convert/raster.h"
#include "algo/satin_convert/records.h"
#include "model/objects/style.h"

namespace objects {
struct DesignObject;
struct ObjectList;
}  // namespace objects

namespace satin_convert {

// Taper floor of the automatic conversion (mm).
inline constexpr float kAutoTaperFloor = 0.4f;

// Whether the object can be sewn as satin columns no wider than `widest`
// (mm), and if so the columns in sewing order. The object is not changed.
Analysis analyze(const objects::DesignObject& object, float widest);

// The best column candidate of one section: its start and end rungs.
std::optional<ColumnEnds> build_columns(const DistanceField& field, float taper_floor);

// Puts the columns into the order with the least travel between them,
// reversing some (both rails turned around): a greedy nearest-next tour from
// every column in both directions, the shortest kept, for up to
// kExactTourColumns columns; above that, one greedy tour from the longest
// column (forward), so the work grows with the square of the count.
inline constexpr std::size_t kExactTourColumns = 64;
void order_columns(std::vector<SatinColumn>& columns);

// The satin-column style written into converted objects.
objects::StitchStyle converted_satin_style();

// Turns object `index` into a satin column on the first column's rails
// (named "name 1" when there are more) and puts one more satin-column object
// for every further column in front of it, so that the list reads [column m,
// ..., column 2, the object] from the object's old place on; the design is
// sewn from the end of the list, so the columns are sewn in the given order.
// The selection becomes [the object, column 2, ..., column m] (node-edit
// state reset) and the list is marked changed. Returns the number of columns written: 0 when
// the index is out of range or there is no column (nothing changes).
std::size_t apply_to_object(objects::ObjectList& list, std::size_t index, std::vector<SatinColumn> columns);

}  // namespace satin_convert
