// The panel beside the preview: the sections of the current step. It reads
// the state every frame and writes the user's edits straight back.
#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/convert_image/brush.h"
#include "app/convert_image/narrow_row.h"
#include "app/convert_image/satin_check.h"
#include "app/convert_image/state.h"
#include "app/convert_image/wizard_parts.h"
#include "app/gui/widgets.h"

namespace convert_image {

namespace {

// Edits role in place. The caller pushes an id of its own first, because its rows all pass the
// same id text.
void role_combo(const char* id, ConvertRole& role) {
  ImGui::SetNextItemWidth(108.0f);
  // The label is copied into a std::string to give ImGui a terminated C string. EndCombo may be
  // called only when the popup is open.
  if (ImGui::BeginCombo(id, std::string(role_label(role)).c_str())) {
    for (ConvertRole r : kRoleChoices)
      if (ImGui::Selectable(std::string(role_label(r)).c_str(), r == role)) role = r;
    ImGui::EndCombo();
  }
}

}  // namespace

// Draws the current step's widgets and applies their results in the same pass. Where a value feeds
// the assignment, clean-up or trace, the panel only stamps a due time with now, and a dragged
// value renews its stamp on each change.
void step_panel(ConvertImageState& s, Instant now) {
  switch (s.step) {
    case WizardStep::Prepare: {
      gui::text(gui::TextStyle::Heading, "Finished size");
      // The widget edits a copy, so the new width reaches the state through set_finished_width
      // alone, and the height line below shows whatever height that call leaves.
      float width = s.width_mm;
      if (gui::drag_value("##width_mm", &width, 0.5, 1.0f, 2000.0f, " mm", 1, 120.0f))
        set_finished_width(s, width, now);
      gui::record_item(kWizardId, "Width");
      ImGui::Text("Height %.1f mm", double(s.height_mm));
      gui::checkbox("Keep proportions", &s.keep_proportions);
      gui::weak_text(gui::TextStyle::Small, "The whole picture is converted.");
      break;
    }
    case WizardStep::Colours: {
      gui::weak_text(gui::TextStyle::Small, "Click the picture to pick thread colours, or let Suggest pick them.");
      std::uint64_t count = s.suggest_count;
      if (gui::drag_value("##suggest_count", &count, 0.2, 1, 255, " colours", 110.0f))
        s.suggest_count = std::uint32_t(count);
      ImGui::SameLine();
      if (gui::button("Suggest")) s.suggest_requested = true;
      gui::record_item(kWizardId, "Suggest");
      for (std::size_t i = 0; i < s.colours.size(); ++i) {
        ImGui::PushID(int(i));
        const ColourEntry& c = s.colours[i];
        ImGui::ColorButton("##swatch", ImVec4(c.thread[0] / 255.0f, c.thread[1] / 255.0f, c.thread[2] / 255.0f, 1),
                           ImGuiColorEditFlags_NoTooltip);
        ImGui::SameLine();
        // The field is not a bool, so the checkbox gets a converted copy and the change goes
        // through set_colour_skip.
        bool skip = c.skip != 0;
        const std::string label = "Skip##" + std::to_string(i);
        if (gui::checkbox(label.c_str(), &skip)) set_colour_skip(s, i, skip, now);
        gui::record_item(kWizardId, "Skip " + std::to_string(i + 1));
        ImGui::PopID();
      }
      // Undone strokes count too: with the undo stack empty, a stroke waiting for redo would still
      // be lost.
      if (!s.undo_strokes.empty() || !s.redo_strokes.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(230, 170, 40, 255));
        ImGui::TextWrapped("Changing the palette re-reads the image and clears your brushwork.");
        ImGui::PopStyleColor();
      }
      // Only the picked palette is emptied here; s.colours is not touched, and the stamp asks for
      // a new assignment.
      if (!s.palette.empty() && gui::button("Clear colours")) {
        s.palette.clear();
        s.assign_due = now;
      }
      break;
    }
    case WizardStep::Refine: {
      gui::text(gui::TextStyle::Heading, "Brush");
      struct ModeChoice {
        const char* label;
        BrushMode mode;
        const char* hover;
      };
      constexpr ModeChoice kModes[] = {
          {"Erase", BrushMode::Erase, "Mark as background \u2014 not sewn"},
          {"Paint", BrushMode::Paint, "Sew this area in the picked colour"},
          {"Restore", BrushMode::Restore, "Put back what the colours step decided"},
      };
      for (std::size_t i = 0; i < std::size(kModes); ++i) {
        if (i > 0) ImGui::SameLine();
        // Taken before the button, which can change brush_mode: push and pop must see the same
        // answer or the style stack goes out of balance.
        const bool chosen = s.brush_mode == kModes[i].mode;
        if (chosen) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
        if (gui::button(kModes[i].label)) s.brush_mode = kModes[i].mode;
        if (chosen) ImGui::PopStyleColor();
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", kModes[i].hover);
        gui::record_item(kWizardId, kModes[i].label);
      }
      if (s.brush_mode == BrushMode::Paint) {
        ImGui::Dummy(ImVec2(0, 4));
        // The index cannot tell which swatch starts the row, since skipped colours draw nothing:
        // with colour 0 skipped, colour 1 comes first and colour 2 goes beside it.
        bool first = true;
        for (std::size_t i = 0; i < s.colours.size(); ++i) {
          if (s.colours[i].skip) continue;
          if (!first) ImGui::SameLine();
          first = false;
          ImGui::PushID(int(i));
          const Rgb t = s.colours[i].thread;
          // Read before the button moves the cursor on, so that the swatch is painted exactly over
          // its click area.
          const ImVec2 at = ImGui::GetCursorScreenPos();
          // Stores the index in s.colours, not the place in the row: with colour 0 skipped, the
          // first swatch stores 1.
          if (ImGui::InvisibleButton("##paint_colour", ImVec2(18, 18))) s.selected_colour = std::uint32_t(i);
          ImDrawList* draw = ImGui::GetWindowDrawList();
          draw->AddRectFilled(at, ImVec2(at.x + 18, at.y + 18), IM_COL32(t[0], t[1], t[2], 255), 3.0f);
          const bool picked = s.selected_colour == i;
          draw->AddRect(at, ImVec2(at.x + 18, at.y + 18), picked ? IM_COL32(240, 240, 240, 255) : IM_COL32(90, 90, 90, 255),
                        3.0f, 0, picked ? 2.5f : 1.0f);
          ImGui::PopID();
        }
      }
      ImGui::Dummy(ImVec2(0, 6));
      ImGui::TextUnformatted("Brush size");
      ImGui::SetNextItemWidth(160.0f);
      // This is the brush's diameter in finished millimetres, which the preview halves for its
      // circle. The logarithmic scale gives small brushes finer control.
      ImGui::SliderFloat("##brush_mm", &s.brush_mm, 0.3f, 25.0f, "%.1f mm", ImGuiSliderFlags_Logarithmic);
      ImGui::Dummy(ImVec2(0, 6));
      // The test is made once, so BeginDisabled and EndDisabled stay paired even when Undo empties
      // the stack in between.
      ImGui::BeginDisabled(s.undo_strokes.empty());
      if (gui::button("Undo")) undo_stroke(s, now);
      ImGui::EndDisabled();
      gui::record_item(kWizardId, "Undo");
      ImGui::SameLine();
      ImGui::BeginDisabled(s.redo_strokes.empty());
      if (gui::button("Redo")) redo_stroke(s, now);
      ImGui::EndDisabled();
      gui::record_item(kWizardId, "Redo");
      const ImGuiIO& io = ImGui::GetIO();
      if (io.KeyCtrl) {
        const bool z = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Z), false);
        const bool y = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Y), false);
        // Redo is tested first because z is also true for Ctrl+Shift+Z; in the other order that
        // shortcut would undo.
        if ((z && io.KeyShift) || y) {
          redo_stroke(s, now);
        } else if (z) {
          undo_stroke(s, now);
        }
      }
      gui::text(gui::TextStyle::Heading, "Clean-up");
      if (gui::drag_value("##smallest", &s.smallest_feature_mm, 0.05, 0.0f, 20.0f, " mm", 2, 120.0f)) {
        // The feature size makes both the clean-up and the trace due, while Smoothing on the
        // Stitching step asks only for the trace.
        s.cleanup_due = now;
        s.trace_due = now;
      }
      ImGui::SameLine();
      ImGui::TextUnformatted("Smallest feature");
      ImGui::Dummy(ImVec2(0, 6));
      // Only the view changes: the preview leaves out the label overlay and its dimming, while the
      // brush goes on working on the labels.
      gui::checkbox("Show the original", &s.show_original);
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("Hide the colour reduction for a moment to compare");
      break;
    }
    case WizardStep::Stitching: {
      if (s.trace_pending || s.trace_due || s.cleanup_due || s.cleanup_pending) gui::weak_text(gui::TextStyle::Body, "Tracing\u2026");
      gui::record_item(kWizardId, "Tracing");
      if (gui::drag_value("##smoothing", &s.smoothing, 0.5, 0.0f, 100.0f, "", 0, 120.0f)) s.trace_due = now;
      ImGui::SameLine();
      ImGui::TextUnformatted("Smoothing");
      gui::text(gui::TextStyle::Heading, "By colour");
      for (std::size_t i = 0; i < s.colours.size(); ++i) {
        if (s.colours[i].skip) continue;
        ImGui::PushID(int(i));
        const Rgb t = s.colours[i].thread;
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ImVec2(18, 18));
        ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + 18, at.y + 18), IM_COL32(t[0], t[1], t[2], 255),
                                                  3.0f);
        ImGui::SameLine();
        // Grows the list on demand, before a reference to the element is handed out. With an empty
        // list and colours 0 and 1 skipped, i = 2 makes three entries, all TatamiFill.
        if (s.colour_roles.size() <= i) s.colour_roles.resize(i + 1, ConvertRole::TatamiFill);
        role_combo("##convert_role", s.colour_roles[i]);
        // Read after the combo, so the angle field appears or goes in the same frame as the role
        // changes.
        const ConvertRole role = s.colour_roles[i];
        if ((role == ConvertRole::TatamiFill || role == ConvertRole::SatinFill) && i < s.colour_angles.size()) {
          ImGui::SameLine();
          float angle = s.colour_angles[i];
          if (gui::drag_value("##angle", &angle, 1.0, 0.0f, 179.0f, "\u00b0", 0, 60.0f)) set_colour_angle(s, i, angle);
          if (ImGui::IsItemHovered()) ImGui::SetTooltip("Stitch direction for this colour");
        }
        ImGui::PopID();
      }
      gui::text(gui::TextStyle::Heading, "This region");
      // The selection is an index into the trace, so it is checked against the present layer
      // count; one left over from a larger trace falls through to the hint.
      if (s.trace && s.selected_layer && *s.selected_layer < s.trace->layers.size()) {
        const std::uint32_t layer = *s.selected_layer;
        const TracedLayer& traced = s.trace->layers[layer];
        const double ppm = px_per_mm(s.work.width, s.width_mm);
        // Pixels turn into square millimetres through the square of the scale: at 10 px per mm,
        // 2500 px make 2500 / 100 = 25.0 mm². A zero scale gives 0 instead of a division by zero.
        const double area = ppm > 0.0 ? double(traced.area_px) / (ppm * ppm) : 0.0;
        char line[96];
        std::snprintf(line, sizeof line, "%.1f mm\u00b2 \u00b7 colour %d", area, int(traced.colour) + 1);
        gui::weak_text(gui::TextStyle::Body, line);
        gui::record_item(kWizardId, "Region");
        // Looked up once before the buttons, so a click shows its highlight from the next frame
        // and each push keeps its pop.
        const ConvertRole effective = layer_role(s, layer, traced.colour);
        for (ConvertRole r : kRoleChoices) {
          const std::string name(role_label(r));
          const bool chosen = r == effective;
          if (chosen) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
          if (gui::button((name + "##region").c_str())) set_layer_role(s, layer, r);
          if (chosen) ImGui::PopStyleColor();
          gui::record_item(kWizardId, "Region " + name);
        }
        // Erasing the entry, rather than storing the colour's present role, lets later changes of
        // the colour's role reach this region.
        if (s.layer_roles.contains(layer) && gui::button("Follow the colour")) s.layer_roles.erase(layer);
        const std::string_view satin_text = region_satin_text(s);
        if (!satin_text.empty()) {
          ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
          ImGui::TextWrapped("%.*s", int(satin_text.size()), satin_text.data());
          ImGui::PopStyleColor();
        }
      } else {
        gui::weak_text(gui::TextStyle::Body, "Click a region on the image to change just that one.");
      }
      gui::text(gui::TextStyle::Heading, "Finishing");
      ImGui::TextUnformatted("Overlap");
      ImGui::SetNextItemWidth(160.0f);
      if (ImGui::SliderFloat("##overlap", &s.overlap_mm, 0.0f, 1.0f, "%.2f mm")) {
        // Snaps to steps of 0.05 mm: 0.37 / 0.05 is 7.4, which rounds to 7 and gives 0.35.
        s.overlap_mm = std::round(s.overlap_mm / 0.05f) * 0.05f;
        s.trace_due = now;
      }
      if (ImGui::IsItemHovered())
        ImGui::SetTooltip("How far each shape reaches under the shapes stitched on top of it. Closes the gaps along "
                          "colour boundaries and covers the fabric pulling neighbouring fills apart. 0 leaves "
                          "neighbours edge to edge.");
      gui::checkbox("Remove overlapping areas", &s.remove_overlaps);
      if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Clip each filled shape by the shapes stacked on top of it, so overlapping regions are "
                          "stitched once instead of once per layer.\n\nClipped shapes become polygons \u2014 their "
                          "curves are flattened \u2014 and shapes hidden completely are dropped.");
      narrow_to_satin_row(&s.narrow_to_satin, &s.satin_max_width_mm);
      if (s.narrow_to_satin) {
        const std::string status = satin_status(s);
        if (!status.empty()) gui::weak_text(gui::TextStyle::Body, status.c_str());
        gui::record_item(kWizardId, "Satin status");
      }
      if (s.trace) {
        // Counts by each layer's own role rather than by colour, so a region set to Skip by itself
        // is included.
        std::size_t unsewn = 0;
        for (std::size_t i = 0; i < s.trace->layers.size(); ++i)
          if (layer_role(s, std::uint32_t(i), s.trace->layers[i].colour) == ConvertRole::Skip) ++unsewn;
        if (unsewn > 0) {
          ImGui::Dummy(ImVec2(0, 4));
          gui::weak_text(gui::TextStyle::Body, std::to_string(unsewn) + " region(s) will not be sewn.");
        }
      }
      break;
    }
  }
}

}  // namespace convert_image
