/*
 * Draws a row of buttons from a fixed table and reports a click that would change the kind. It
 * keeps no state: the caller passes the current kind in each frame and applies the result itself.
 */
#include "app/shell/ui_widgets/node_kind_picker.h"

#include <imgui.h>

#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"

namespace ui_widgets {

std::optional<objects::NodeKind> node_kind_picker(std::optional<objects::NodeKind> current,
                                                  std::string_view record_id) {
  struct KindButton {
    objects::NodeKind kind;
    const char* label;
    const char* hover;
  };
  static constexpr KindButton kKinds[] = {
      {objects::NodeKind::Corner, "Corner", "No handles: the line turns sharply here"},
      {objects::NodeKind::Smooth, "Smooth", "Handles in line: the curve passes smoothly through"},
      {objects::NodeKind::Free, "Free", "Handles move on their own, for a curved corner"},
  };
  std::optional<objects::NodeKind> chosen;
  for (const auto& k : kKinds) {
    ImGui::BeginDisabled(!current);
    const bool selected = current == k.kind;
    // `selected` is fixed before the button runs, so the push and the pop match even in the frame
    // of a click.
    if (selected) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    if (gui::button(k.label) && !selected) chosen = k.kind;
    if (selected) ImGui::PopStyleColor();
    ImGui::EndDisabled();
    gui::record_item(record_id, k.label);
    gui::hover_text(k.hover, "Select a node");
    // Runs after the last button too, so the caller's next item continues the same row.
    ImGui::SameLine();
  }
  return chosen;
}

}  // namespace ui_widgets
