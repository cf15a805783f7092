// The QR-code window: draws the settings, reports the buttons.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <cmath>
#include <string>

#include "app/shell/gui/colour_button.h"
#include "app/shell/gui/controls.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "app/generators/pixel_art/stitch_rows.h"
#include "app/generators/qr/qr.h"
#include "app/shell/ui_widgets/keys.h"
#include "engine/input.h"
#include "model/objects/object_list.h"

namespace qr {

namespace {

// Serves both as the modal's id and as the group under which its items are recorded.
constexpr const char* kId = "qr";
constexpr ImU32 kErrorRed = IM_COL32(200, 60, 60, 255);

// Starts a new row and fills its first column. The caller must be inside a table and move to the
// second column itself.
void label_cell(const char* label) {
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(label);
}

// Edits go directly into the state's settings, so they outlive Cancel. The encoding was made
// before the fields are drawn, so text typed in this frame reaches the result line in the next
// one.
WindowAnswer draw_window(QrState& state, const base::Result<QrModules>& encoded) {
  WindowAnswer answer;
  QrParams& p = state.settings;
  gui::ModalOptions options;
  // Neither a click outside nor Escape closes the window, so the flag passed to begin_modal is not
  // read; the buttons at the bottom are the way out.
  options.close_on_backdrop = false;
  options.close_on_escape = false;
  options.min_width = 360.0f;
  bool ignored = false;
  gui::begin_modal(kId, options, &ignored);
  gui::text(gui::TextStyle::Heading, state.editing ? "Edit QR code" : "Generate QR code");
  ImGui::Separator();

  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Content");
  ImGui::SameLine();
  // Takes the rest of the row, but at least 200 wide, so the field stays usable in a narrow
  // window.
  ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x, 200.0f));
  ImGui::InputTextWithHint("##qr_text", "URL or text", &p.text);
  gui::record_item(kId, "Content");
  gui::space(6.0f);

  pixel_art::stitch_kind_row(p.stitch, "module");
  // Read after the stitch row, so a click there shows or hides this note in the same frame.
  if (p.stitch != CellStitch::Satin) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 360.0f);
    gui::weak_text(gui::TextStyle::Small,
                   "Cross stitch covers less of each module than satin, so the code has less contrast to scan \u2014 "
                   "use larger modules and test-scan a sew-out.");
    ImGui::PopTextWrapPos();
  }
  gui::space(6.0f);

  // Popped after the table block and not inside it, so the style stack stays balanced even when
  // BeginTable returns false.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6.0f, 3.0f));
  if (ImGui::BeginTable("##qr_settings", 2, ImGuiTableFlags_SizingFixedFit)) {
    label_cell("Module size");
    ImGui::TableNextColumn();
    gui::drag_value("##module", &p.module_mm, 0.1, kModuleMin, kModuleMax, " mm", -1, 120.0f);
    // Cross kinds have legs to repeat, satin has rungs to space and widen, so only the fields that
    // apply are shown. The values of the hidden fields are kept.
    if (p.stitch != CellStitch::Satin) {
      pixel_art::passes_per_leg_row(p.cross_passes, "module");
    } else {
      label_cell("Satin spacing");
      ImGui::TableNextColumn();
      gui::drag_value("##spacing", &p.spacing_mm, 0.02, kSpacingMin, kSpacingMax, " mm", -1, 120.0f);
      label_cell("Pull compensation");
      // Stands directly after the label, before the move to the next column, so that the hint
      // belongs to the label and not to the drag field.
      gui::hover_text("Over-stitch each module by this much at the satin rung ends so it stays full-width \u2014 and "
                      "adjacent modules keep touching \u2014 after the fabric pulls in. 0 = off.");
      ImGui::TableNextColumn();
      gui::drag_value("##pull", &p.pull_comp_mm, 0.01, kPullCompMin, kPullCompMax, " mm", -1, 120.0f);
    }
    label_cell("Error correction");
    ImGui::TableNextColumn();
    ImGui::SetNextItemWidth(160.0f);
    // EndCombo may only be called when the combo is open, hence its place inside the block. The
    // loop index is the stored level itself, 0 to 3.
    if (gui::begin_combo("##ec_level", ec_level_text(p.ec_level))) {
      for (std::uint8_t level = 0; level < 4; ++level) {
        if (ImGui::Selectable(ec_level_text(level), p.ec_level == level)) p.ec_level = level;
        gui::record_item(kId, ec_level_text(level));
      }
      ImGui::EndCombo();
    }
    gui::record_item(kId, "Error correction");
    label_cell("Foreground");
    ImGui::TableNextColumn();
    gui::colour_button("##dark", p.dark);
    ImGui::SameLine();
    ImGui::TextUnformatted("dark modules");
    label_cell("Background");
    ImGui::TableNextColumn();
    gui::colour_button("##light", p.light);
    ImGui::SameLine();
    ImGui::TextUnformatted("light modules");
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();

  gui::checkbox("Stitch background colour", &p.stitch_light);
  gui::hover_text("On: a fully-embroidered patch (foreground + background). Off: only the dark modules are "
                  "stitched \u2014 e.g. black on white, leaving the fabric as the background.");
  // The order only matters when both colours are sewn, so it is greyed out while the background is
  // left as fabric.
  ImGui::BeginDisabled(!p.stitch_light);
  // The group makes label and combo one item, so the hint after it covers both.
  ImGui::BeginGroup();
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Stitch order");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(220.0f);
  const char* order = p.foreground_first ? "Foreground, then background" : "Background, then foreground";
  if (gui::begin_combo("##stitch_order", order)) {
    if (ImGui::Selectable("Foreground, then background", p.foreground_first)) p.foreground_first = true;
    if (ImGui::Selectable("Background, then foreground", !p.foreground_first)) p.foreground_first = false;
    ImGui::EndCombo();
  }
  ImGui::EndGroup();
  ImGui::EndDisabled();
  gui::hover_text("Each colour is stitched as one block (a single colour change), spiralling out from the centre "
                  "within the block to keep registration tight.");
  gui::space(6.0f);

  // Shows either the summary of the code or the reason it could not be encoded, such as the prompt
  // for empty text. Both are recorded under the same name.
  if (encoded.ok()) {
    ImGui::TextUnformatted(result_line(p, encoded.value()).c_str());
  } else {
    ImGui::PushStyleColor(ImGuiCol_Text, kErrorRed);
    ImGui::TextUnformatted(encoded.error().message.c_str());
    ImGui::PopStyleColor();
  }
  gui::record_item(kId, "Result");
  ImGui::Separator();

  // Without an encoding there is nothing to sew, so the button is disabled; render_modal checks
  // the encoding again before it applies the answer.
  ImGui::BeginDisabled(!encoded.ok());
  answer.generate = gui::button(state.editing ? "Update" : "Generate");
  ImGui::EndDisabled();
  // Recorded as "Generate" even when the button reads "Update", so the name is the same in both
  // modes.
  gui::record_item(kId, "Generate");
  ImGui::SameLine();
  answer.cancel = gui::button("Cancel");
  gui::record_item(kId, "Cancel");
  gui::end_modal();
  return answer;
}

// While the window is open the editor behind it takes no key: a Delete
// meant for nothing would otherwise remove the selected object.
void hold_editor_keys(engine::Ctx& ctx) {
  const auto* state = ctx.try_res<QrState>();
  // A closed window leaves the keys to the editor.
  if (!state || !state->open) return;
  ui_widgets::clear_frame_keys(ctx);
}

}  // namespace

// Runs each frame and draws only while the window is open: fetch the encoding, draw, then act on
// the answer. The encoding lives in the system's local storage, which lasts from frame to frame
// and so makes the cache work.
void render_modal(engine::Ctx& ctx) {
  auto state = ctx.res_mut<QrState>();
  if (!state.get().open || !gui::context_ready()) return;
  auto design = ctx.try_res_mut<objects::ObjectList>();
  // Without a design nothing is drawn, but the state stays open, so the window appears once a
  // design exists.
  if (!design) return;
  QrState& s = state.get_mut();
  // Encoded when the text or the level changed, so the result line follows
  // the text as it is typed and a frame that changed neither costs nothing.
  const base::Result<QrModules>& encoded = encoded_for(ctx.local<QrEncoding>(), s.settings.text, s.settings.ec_level);
  // Drawing may change the text, but not the cached encoding, so the reference stays valid until
  // the answer has been applied.
  const WindowAnswer answer = draw_window(s, encoded);
  // The design is written only when something is generated.
  if (answer.generate && encoded.ok())
    apply_answer(s, answer, encoded, design.get_mut());
  else if (answer.cancel)
    close_window(s);
}

// Keys are cleared after the input update has filled them and before the Update systems read them.
// The chain applies requests before drawing, so a window opens in the frame its request is read;
// an edit request handled in the same frame as a new one wins. The systems that touch ImGui or the
// keys are pinned to the main thread.
void QrPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(QrState{})
      .add_message<GenerateQrRequest>()
      .add_systems(engine::Schedule::PreUpdate, engine::system("qr::hold_editor_keys", &hold_editor_keys)
                                                    .on_main_thread()
                                                    .after(engine::InputSystems::Update))
      .add_systems(engine::Schedule::Update,
                   engine::chain(engine::system("qr::handle_open", &handle_open),
                                 engine::system("qr::handle_edit", &handle_edit),
                                 engine::system("qr::render_modal", &render_modal).on_main_thread())
                       .in_set(UiSet::Menu));
}

}  // namespace qr
