#pragma once
// The row that turns narrow shapes into satin columns: a check box and,
// beside it, the widest shape to convert in millimetres.

namespace convert_image {

inline constexpr float kMinSatinWidthMm = 0.5f;
inline constexpr float kMaxSatinWidthMm = 12.0f;
// Name under which the row's check box and width field are recorded.
inline constexpr const char* kNarrowRowId = "narrow_to_satin";

// Draws "Narrow shapes to satin columns" bound to `enabled` and the width
// (0.5 to 12 mm) bound to `max_width_mm`, greyed out while the box is
// unticked (its value stays). Returns whether either changed this frame.
bool narrow_to_satin_row(bool* enabled, float* max_width_mm);

}  // namespace convert_image
