/*
 * Draws one row of two linked controls and reports an edit to either, writing straight into the
 * caller's values.
 */
#include "app/generators/convert_image/narrow_row.h"

#include <imgui.h>

#include "app/shell/gui/widgets.h"

namespace convert_image {

bool narrow_to_satin_row(bool* enabled, float* max_width_mm) {
  bool changed = gui::checkbox("Narrow shapes to satin columns", enabled);
  gui::hover_text(
      "Rebuild every filled shape narrower than this as satin columns, the same as Convert to satin column would."
      "\n\nEach one is sewn and checked first: a shape that branches, or that the automatic rungs do not cover "
      "cleanly, stays a fill. Use Convert to satin column on it afterwards to cut it up by hand.");
  gui::record_item(kNarrowRowId, "Narrow shapes to satin columns");
  ImGui::SameLine();
  // The check box has already written its new state, so the width field follows it within the same
  // frame.
  ImGui::BeginDisabled(!*enabled);
  // The |= still draws the field when the box has just changed; a short-circuiting || would skip
  // it.
  changed |= gui::drag_value("##narrow_to_satin_width", max_width_mm, 0.1, kMinSatinWidthMm, kMaxSatinWidthMm, " mm",
                             1, 80.0f);
  gui::hover_text("The widest shape to convert", "The widest shape to convert");
  gui::record_item(kNarrowRowId, "Widest shape");
  ImGui::EndDisabled();
  return changed;
}

}  // namespace convert_image
