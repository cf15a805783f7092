// The panel beside the preview: the sections of the current step. It reads
// the state every frame and writes the user's edits straight back; what an
// edit arms is worked out by the functions of palette_list.h and state.h.
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "app/generators/convert_image/brush.h"
#include "app/generators/convert_image/narrow_row.h"
#include "app/generators/convert_image/palette_list.h"
#include "app/generators/convert_image/satin_check.h"
#include "app/generators/convert_image/state.h"
#include "app/generators/convert_image/wizard_parts.h"
#include "app/shell/gui/widgets.h"
#include "app/panel/ui_side_panel/side_panel.h"

namespace convert_image {

namespace {

constexpr ImU32 kAmber = IM_COL32(200, 140, 60, 255);
constexpr float kPaletteListMax = 320.0f;

void heading(const char* text) { ui_side_panel::section_heading(text); }
void weak(std::string_view text) { gui::weak_text(gui::TextStyle::Body, text); }

// Dimmed text that stays on its row (no wrapping).
void weak_inline(const std::string& text) {
  // The push and the pop must stay paired within the function, or the dimmed colour would leak
  // into whatever is drawn next. TextUnformatted prints the string as it is, so the percent sign
  // of a share is not read as a format code.
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopStyleColor();
}

void warning(const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, kAmber);
  // A wrap position of 0 wraps at the right edge of the window, so long warnings break over
  // several lines instead of being cut off.
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

// A button filled in the selection colour while `selected` (the theme draws
// pressed buttons like the others); true when clicked.
bool toggle_button(const char* label, bool selected) {
  if (selected) {
    // The same fill goes to the normal, hovered and pressed states, so a selected button does not
    // change colour under the mouse.
    const ImVec4 fill = ImGui::GetStyleColorVec4(ImGuiCol_Header);
    ImGui::PushStyleColor(ImGuiCol_Button, fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, fill);
  }
  const bool clicked = gui::button(label);
  // The pop count matches the three pushes above. Both tests read the by-value parameter, so they
  // agree even though a click makes the caller change the state behind it.
  if (selected) ImGui::PopStyleColor(3);
  return clicked;
}

// A button that takes no clicks unless enabled (its hover text still shows).
bool button_if(const char* label, bool enabled, const char* hover) {
  // The disabled scope covers the button alone and must be closed on every path. Pass null for
  // hover when a button needs no explanation.
  ImGui::BeginDisabled(!enabled);
  const bool clicked = gui::button(label);
  ImGui::EndDisabled();
  if (hover) gui::hover_text(hover);
  gui::record_item(kWizardId, label);
  return clicked && enabled;
}

// A slider on a value held to multiples of `step`; true when it changed.
bool stepped_slider(const char* id, float* v, float min, float max, float step, const char* format) {
  ImGui::SetNextItemWidth(-1.0f);
  // The slider writes a free value first, which is then snapped to the nearest step and clamped.
  // With a step of 0.05, 0.37 becomes 7.4 steps, rounds to 7 and ends as 0.35. The clamp keeps
  // rounding from leaving the range.
  if (!ImGui::SliderFloat(id, v, min, max, format)) return false;
  *v = std::clamp(std::round(*v / step) * step, min, max);
  return true;
}

// Draws the role picker for one colour and writes the choice straight into colour_roles, without
// setting a due time. The combo id is the same for each colour, so the caller must have pushed an
// id of its own.
void role_combo(std::size_t colour, ConvertImageState& s) {
  // colour_roles can be shorter than the colour list. A colour without an entry shows as
  // TatamiFill, and a choice made for it is dropped by the size test in the loop, so nothing is
  // written out of bounds.
  const ConvertRole current = colour < s.colour_roles.size() ? s.colour_roles[colour] : ConvertRole::TatamiFill;
  ImGui::SetNextItemWidth(108.0f);
  if (ImGui::BeginCombo("##convert_role", std::string(role_label(current)).c_str())) {
    for (ConvertRole r : kRoleChoices)
      if (ImGui::Selectable(std::string(role_label(r)).c_str(), r == current) && colour < s.colour_roles.size())
        s.colour_roles[colour] = r;
    // ImGui wants EndCombo only when BeginCombo returned true, hence its place inside the branch.
    ImGui::EndCombo();
  }
}

void show_original_box(ConvertImageState& s, float gap, const char* hover) {
  // In split view no box is drawn, and show_original keeps the value it had.
  if (s.split_view) return;
  gui::space(gap);
  gui::checkbox("Show the original", &s.show_original);
  gui::hover_text(hover);
  gui::record_item(kWizardId, "Show the original");
}

void prepare_step(ConvertImageState& s, Instant now) {
  heading("Finished size");
  // The fields edit local copies. The state takes a new size only through set_finished_size, which
  // gets both values and the time together, even when just one field was typed in.
  float width = s.width_mm, height = s.height_mm;
  if (ui_side_panel::proportional_size_fields({"Width", &width, 1.0f, 2000.0f}, {"Height", &height, 1.0f, 2000.0f},
                                              0.5, &s.keep_proportions))
    set_finished_size(s, width, height, now);
  heading("Crop");
  weak("Drag on the image to keep just part of it. Everything outside is discarded before anything else runs.");
  gui::space(4.0f);
  if (button_if("Use the whole image", whole_image_enabled(s), nullptr)) use_whole_image(s, now);
  heading("Detail available");
  weak(detail_text(s));
  // While regrid_due is set the step says a rebuild is waiting; nothing here clears it.
  if (s.regrid_due) {
    gui::space(4.0f);
    weak("Rebuilding\u2026");
  }
}

// One row per colour entry: its thread colour (a click opens the picker),
// its share of the picture, Skip and Remove. Collects what was clicked.
PaletteEdits palette_rows(ConvertImageState& s) {
  // Thread and skip edits are written into the entries at once and only flagged here. A removal is
  // just noted, because erasing an entry inside the loop would shift the indices of the rows still
  // to be drawn.
  PaletteEdits edits;
  const std::vector<double> shares = colour_shares(s);
  // The area takes the rows' height measured in the frame before (a frame
  // is asked for when it changed), at most kPaletteListMax.
  const ImGuiID height_key = gui::id("convert_image.palette_list_height");
  std::optional<float> measured;
  if (const float* stored = gui::memory().get<float>(height_key)) measured = *stored;
  // Before any measurement exists, 32 pixels a row is assumed: 3 colours give 96, while 12 give
  // 384, which the cap cuts to 320 so the list scrolls.
  const float rows_height = measured.value_or(float(s.colours.size()) * 32.0f);
  ImGui::BeginChild("##palette_list", ImVec2(0.0f, std::min(rows_height, kPaletteListMax)), false);
  for (std::size_t i = 0; i < s.colours.size(); ++i) {
    // Each row uses the same labels, so the row index on the id stack is what keeps their buttons
    // and popups apart. The popup must be opened and begun under the same id.
    ImGui::PushID(int(i));
    ColourEntry& c = s.colours[i];
    const ImVec4 thread(c.thread[0] / 255.0f, c.thread[1] / 255.0f, c.thread[2] / 255.0f, 1.0f);
    if (ImGui::ColorButton("##thread", thread, ImGuiColorEditFlags_NoTooltip | ImGuiColorEditFlags_NoAlpha,
                           ImVec2(18.0f, 18.0f)))
      ImGui::OpenPopup("##thread_picker");
    gui::record_item(kWizardId, "Swatch " + std::to_string(i + 1));
    if (ImGui::BeginPopup("##thread_picker")) {
      float rgb[3] = {thread.x, thread.y, thread.z};
      if (ImGui::ColorPicker3("##picker", rgb,
                              ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_Uint8 |
                                  ImGuiColorEditFlags_DisplayRGB | ImGuiColorEditFlags_InputRGB)) {
        Rgb picked;
        // Rounds to the nearest byte instead of truncating, so an untouched channel survives the
        // trip through float: 200 becomes about 0.784 and comes back as 200. The comparison below
        // then flags only a real change of colour.
        for (std::size_t k = 0; k < 3; ++k)
          picked[k] = std::uint8_t(std::lround(std::clamp(rgb[k], 0.0f, 1.0f) * 255.0f));
        if (picked != c.thread) {
          c.thread = picked;
          edits.changed = true;
        }
      }
      ImGui::EndPopup();
    }
    // The shares right-aligned in a column as wide as the widest one.
    ImGui::SameLine();
    const std::string share = share_text(i < shares.size() ? shares[i] : 0.0);
    // The cursor moves right by the difference between the widest possible text and this one, so
    // the percentages end at the same place and the Skip buttons line up. The lower bound of 0
    // stops a wider text from pulling the cursor back.
    const float column = ImGui::CalcTextSize("100.0%").x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, column - ImGui::CalcTextSize(share.c_str()).x));
    weak_inline(share);
    ImGui::SameLine();
    if (toggle_button("Skip", c.skip != 0)) {
      c.skip = c.skip ? 0 : 1;
      edits.changed = true;
    }
    gui::hover_text("Leave this colour unstitched");
    gui::record_item(kWizardId, "Skip " + std::to_string(i + 1));
    ImGui::SameLine();
    // Only one index is kept per frame; the row itself stays until apply_palette_edits runs after
    // the list.
    if (gui::button("Remove")) edits.removal = i;
    gui::hover_text("Take this colour out. Its pixels move to whichever colour is next closest.");
    gui::record_item(kWizardId, "Remove " + std::to_string(i + 1));
    ImGui::PopID();
  }
  // Read before EndChild, while the cursor still belongs to the list. ImGui counts this position
  // in content coordinates, so scrolling does not alter it.
  const float content = ImGui::GetCursorPosY();
  // EndChild is due whatever BeginChild returned, unlike the popup and combo calls.
  ImGui::EndChild();
  // Stores the height and asks for another frame only when it differs from the last one, so
  // repainting stops once the layout has settled.
  if (!measured || *measured != content) {
    gui::memory().insert(height_key, content);
    gui::request_repaint();
  }
  return edits;
}

void colours_step(ConvertImageState& s, Instant now) {
  heading("Thread colours");
  weak("Click the image to take a colour. Every pixel is sewn in whichever picked colour it is nearest. Zoom in "
       "first to land on the shade you mean rather than a blend of two.");
  gui::space(6.0f);
  // Needs a working image with some area. The click only raises a flag; the palette is not
  // replaced here.
  if (button_if("Suggest", s.work.width > 0 && s.work.height > 0,
                "Replace the palette with an automatic split of the image"))
    s.suggest_requested = true;
  ImGui::SameLine();
  // The field edits a 64-bit copy, which is narrowed back only after an edit, within 2 to
  // kPaletteLimit.
  std::uint64_t count = s.suggest_count;
  if (gui::drag_value("##suggest_count", &count, 0.2, 2, kPaletteLimit, " colours", 110.0f))
    s.suggest_count = std::uint32_t(count);
  ImGui::SameLine();
  // Empties the picked palette and marks the assignment as due at once. The entries in s.colours
  // are not touched here, so they can still be listed below.
  if (button_if("Clear", !s.palette.empty(), "Empty the palette and pick every colour yourself")) {
    s.palette.clear();
    s.assign_due = now;
  }
  show_original_box(s, 4.0f, "Hide the colour reduction to compare, and to pick off the true colours");
  if (!s.undo_strokes.empty() || !s.redo_strokes.empty())
    warning("Changing the palette re-reads the image and clears your brushwork.");
  if (const std::string full = palette_full_warning(s.palette.size()); !full.empty()) warning(full);
  if (s.assign_due || s.suggest_requested) weak("Reading colours\u2026");
  heading("Palette");
  // Tests the colour entries, not the palette. With no entries there are no rows and so no edits,
  // which makes it fine to return before apply_palette_edits.
  if (s.colours.empty()) {
    weak("Nothing picked yet \u2014 click the image, or press Suggest.");
    return;
  }
  weak("Click a swatch to change the thread. Skip a colour to leave it unsewn.");
  gui::space(4.0f);
  const PaletteEdits edits = palette_rows(s);
  // Compared after the rows are drawn, so a thread changed in this frame already counts.
  const std::vector<NearPair> pairs = near_duplicate_pairs(s.colours);
  if (!pairs.empty()) {
    gui::space(4.0f);
    warning(near_duplicate_warning(pairs));
  }
  // Comes last because it receives the removal, and the shares, rows and pairs above all rely on
  // the list staying as it was.
  apply_palette_edits(s, edits, now);
}

// Edits the brush settings, steps through the stroke history and sets the clean-up values. The
// keyboard shortcuts are read here too, so this code answers them only while the step is shown.
void refine_step(ConvertImageState& s, Instant now) {
  heading("Brush");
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
    if (toggle_button(kModes[i].label, s.brush_mode == kModes[i].mode)) s.brush_mode = kModes[i].mode;
    gui::hover_text(kModes[i].hover);
    gui::record_item(kWizardId, kModes[i].label);
  }
  if (s.brush_mode == BrushMode::Paint) {
    gui::space(4.0f);
    // Tracks the first swatch drawn, not index 0. If colour 0 is skipped, colour 1 has to start
    // the row, and a SameLine before it would put it beside the mode buttons.
    bool first = true;
    for (std::size_t i = 0; i < s.colours.size(); ++i) {
      if (s.colours[i].skip) continue;
      if (!first) ImGui::SameLine();
      first = false;
      ImGui::PushID(int(i));
      const Rgb t = s.colours[i].thread;
      // Taken before the button, which moves the cursor on; the swatch is painted over the
      // button's area afterwards.
      const ImVec2 at = ImGui::GetCursorScreenPos();
      // Stores the index into s.colours, not the place among the visible swatches: with colour 0
      // skipped, the first swatch stores 1.
      if (ImGui::InvisibleButton("##paint_colour", ImVec2(18, 18))) s.selected_colour = std::uint32_t(i);
      ImDrawList* draw = ImGui::GetWindowDrawList();
      draw->AddRectFilled(at, ImVec2(at.x + 18, at.y + 18), IM_COL32(t[0], t[1], t[2], 255), 3.0f);
      // Evaluated after the click, so the thick outline moves in the same frame.
      const bool picked = s.selected_colour == i;
      draw->AddRect(at, ImVec2(at.x + 18, at.y + 18), picked ? IM_COL32(240, 240, 240, 255) : IM_COL32(90, 90, 90, 255),
                    3.0f, 0, picked ? 2.5f : 1.0f);
      ImGui::PopID();
    }
  }
  gui::space(6.0f);
  ImGui::TextUnformatted("Brush size");
  ImGui::SetNextItemWidth(-1.0f);
  // The logarithmic scale gives small brushes more of the track: halfway along is about 2.7 mm,
  // not 12.7. The size is written directly and arms no work.
  ImGui::SliderFloat("##brush_mm", &s.brush_mm, 0.3f, 25.0f, "%.1f mm", ImGuiSliderFlags_Logarithmic);
  gui::space(6.0f);
  if (button_if("Undo", !s.undo_strokes.empty(), nullptr)) undo_stroke(s, now);
  ImGui::SameLine();
  if (button_if("Redo", !s.redo_strokes.empty(), nullptr)) redo_stroke(s, now);
  const ImGuiIO& io = ImGui::GetIO();
  if (io.KeyCtrl) {
    // Key repeat is off, so holding the key moves one stroke, not a run of them.
    const bool z = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Z), false);
    const bool y = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Y), false);
    // Redo is tested first, since Ctrl+Shift+Z also counts as a press of Z and would otherwise
    // undo. Ctrl+Y redoes as well.
    if ((z && io.KeyShift) || y) {
      redo_stroke(s, now);
    } else if (z) {
      undo_stroke(s, now);
    }
  }
  heading("Clean-up");
  ImGui::TextUnformatted("Smallest feature");
  if (stepped_slider("##smallest_feature", &s.smallest_feature_mm, 0.0f, 5.0f, 0.1f, "%.1f mm")) {
    // The feature size arms both the clean-up and the trace, while smoothing below arms only the
    // trace.
    s.cleanup_due = now;
    s.trace_due = now;
  }
  gui::hover_text(
      "Absorb anything smaller than this into what surrounds it. Kills speckle and closes pinholes in one go "
      "\u2014 both are just runs too small to sew.");
  ImGui::TextUnformatted("Smoothing");
  if (stepped_slider("##smoothing", &s.smoothing, 0.0f, 100.0f, 1.0f, "%.0f")) s.trace_due = now;
  gui::hover_text("Low follows the pixels and keeps corners; high rounds the outlines off.");
  show_original_box(s, 6.0f, "Hide the colour reduction for a moment to compare");
  if (s.cleanup_due) weak("Cleaning up\u2026");
}

void stitching_step(ConvertImageState& s, Instant now) {
  if (s.trace_pending || s.trace_due) weak("Tracing\u2026");
  heading("By colour");
  for (std::size_t i = 0; i < s.colours.size(); ++i) {
    if (s.colours[i].skip) continue;
    ImGui::PushID(int(i));
    const Rgb t = s.colours[i].thread;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Dummy only reserves the space, so this swatch takes no clicks, unlike those of the brush.
    ImGui::Dummy(ImVec2(18, 18));
    ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + 18, at.y + 18), IM_COL32(t[0], t[1], t[2], 255),
                                              3.0f);
    ImGui::SameLine();
    role_combo(i, s);
    const ConvertRole role = i < s.colour_roles.size() ? s.colour_roles[i] : ConvertRole::TatamiFill;
    // Only the two fill roles show an angle. The size test guards against colour_angles being
    // shorter than the colour list.
    if ((role == ConvertRole::TatamiFill || role == ConvertRole::SatinFill) && i < s.colour_angles.size()) {
      ImGui::SameLine();
      // Edited as a copy and handed to set_colour_angle, so the stored angle is not changed behind
      // that function's back.
      float angle = s.colour_angles[i];
      if (gui::drag_value("##angle", &angle, 1.0, 0.0f, 179.0f, "\u00b0", 0, 60.0f)) set_colour_angle(s, i, angle);
      gui::hover_text("Stitch direction for this colour");
    }
    ImGui::PopID();
  }
  heading("This region");
  // The selected index can outlive the trace it was taken from, so it is checked against the
  // current layers before use. Without a match the hint is shown instead.
  if (s.trace && s.selected_layer && *s.selected_layer < s.trace->layers.size()) {
    const std::uint32_t layer = *s.selected_layer;
    const TracedLayer& traced = s.trace->layers[layer];
    const double ppm = px_per_mm(s.work.width, s.width_mm);
    // Pixels become square millimetres by dividing by the scale squared: at 10 pixels per mm, 2500
    // pixels are 25 mm². A scale of zero gives an area of 0 instead of a division by zero.
    const double area = ppm > 0.0 ? double(traced.area_px) / (ppm * ppm) : 0.0;
    weak(fmt::format("{:.1f} mm\u00b2 \u00b7 colour {}", area, int(traced.colour) + 1));
    gui::record_item(kWizardId, "Region");
    const ConvertRole effective = layer_role(s, layer, traced.colour);
    for (ConvertRole r : kRoleChoices) {
      const std::string name(role_label(r));
      // The suffix changes the ImGui id but not the visible text. The highlight follows the role
      // in effect, so a region without its own choice still shows one.
      if (toggle_button((name + "##region").c_str(), r == effective)) set_layer_role(s, layer, r);
      gui::record_item(kWizardId, "Region " + name);
    }
    // The button is drawn only while this region has an entry of its own, and a click erases that
    // entry.
    if (s.layer_roles.contains(layer) && gui::button("Follow the colour")) s.layer_roles.erase(layer);
    if (const std::string_view satin_text = region_satin_text(s); !satin_text.empty()) weak(satin_text);
  } else {
    weak("Click a region on the image to change just that one.");
  }
  heading("Finishing");
  ImGui::TextUnformatted("Overlap");
  // Overlap feeds the outlines, so a change arms a new trace; the checkbox for removing overlaps
  // arms nothing here.
  if (stepped_slider("##overlap", &s.overlap_mm, 0.0f, 1.0f, 0.05f, "%.2f mm")) s.trace_due = now;
  gui::hover_text(
      "How far each shape reaches under the shapes stitched on top of it. Closes the gaps along colour boundaries "
      "and covers the fabric pulling neighbouring fills apart. 0 leaves neighbours edge to edge.");
  gui::checkbox("Remove overlapping areas", &s.remove_overlaps);
  gui::hover_text(
      "Clip each filled shape by the shapes stacked on top of it, so overlapping regions are stitched once instead "
      "of once per layer.\n\nClipped shapes become polygons \u2014 their curves are flattened \u2014 and shapes "
      "hidden completely are dropped.");
  narrow_to_satin_row(&s.narrow_to_satin, &s.satin_max_width_mm);
  if (s.narrow_to_satin) {
    const std::string status = satin_status(s);
    if (!status.empty()) weak(status);
    gui::record_item(kWizardId, "Satin status");
  }
  if (s.trace) {
    // Counts layers by the role layer_role reports, the same source as the region buttons, so the
    // message agrees with what they highlight.
    std::size_t unsewn = 0;
    for (std::size_t i = 0; i < s.trace->layers.size(); ++i)
      if (layer_role(s, std::uint32_t(i), s.trace->layers[i].colour) == ConvertRole::Skip) ++unsewn;
    if (unsewn > 0) {
      gui::space(4.0f);
      weak(fmt::format("{} region(s) will not be sewn.", unsewn));
    }
  }
}

}  // namespace

// Runs only the current step's function and passes it the frame's time, which the steps use to
// mark work as due. A new WizardStep needs a case here, or its panel stays empty.
void step_panel(ConvertImageState& s, Instant now) {
  switch (s.step) {
    case WizardStep::Prepare: prepare_step(s, now); break;
    case WizardStep::Colours: colours_step(s, now); break;
    case WizardStep::Refine: refine_step(s, now); break;
    case WizardStep::Stitching: stitching_step(s, now); break;
  }
}

}  // namespace convert_image
