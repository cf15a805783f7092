/*
 * Asks the user what to do with fonts whose copy in the design differs from the library or is
 * absent from it, and carries out the answer. FontReconcile holds the open questions and the names
 * of fonts not found; there is no open flag, the dialog shows while either list has content. Each
 * frame font_reconcile_modal draws it, takes back at most one action and passes it to
 * apply_answer, which updates the text boxes, the font store and the list. A failure is kept in
 * ReconcileNotice and appears from the next frame on. An earlier system withholds keys from the
 * editor meanwhile.
 */
#include "app/windows/font_reconcile/font_reconcile.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <cstdio>
#include <system_error>
#include <variant>

#include "app/document/font_library/library.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/ui_widgets/keys.h"
#include "engine/input.h"
#include "files/font/library.h"
#include "files/font/store.h"
#include "model/objects/object_list.h"
#include "model/text_box/fonts.h"

namespace font_reconcile {

namespace {

constexpr const char* kId = "font_reconcile";

// Later entries move down by one, so an index taken before the call must not be used after it.
void remove_entry(FontReconcile& reconcile, std::size_t i) {
  reconcile.entries.erase(reconcile.entries.begin() + static_cast<std::ptrdiff_t>(i));
}

void separator() {
  gui::space(6.0f);
  ImGui::Separator();
  gui::space(6.0f);
}

// Writes typed names straight into the entries and reports that through edited; everything else
// comes back as an answer. The action carries the entry's index in this frame's list, so it has to
// be applied before the list changes.
ReconcileAnswer draw_dialog(FontReconcile& reconcile, const ReconcileNotice& notice,
                            const std::filesystem::path& user_fonts, bool& edited) {
  ReconcileAnswer answer;
  gui::ModalOptions options;
  options.close_on_backdrop = false;
  options.close_on_escape = false;
  bool ignored = false;
  gui::begin_modal(kId, options, &ignored);
  ImGui::Dummy(ImVec2(420.0f, 0.0f));
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 420.0f);
  gui::text(gui::TextStyle::Heading, "Fonts in this design");
  gui::space(4.0f);
  for (std::size_t i = 0; i < reconcile.entries.size(); ++i) {
    // The same button texts repeat for each entry, and the pushed index gives them distinct ids.
    ImGui::PushID(static_cast<int>(i));
    separator();
    if (auto* missing = std::get_if<NotInLibrary>(&reconcile.entries[i])) {
      ImGui::TextWrapped("\u201c%s\u201d isn't in your library. The design is using the copy saved in the file.",
                         missing->font.name.c_str());
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted("Save as:");
      ImGui::SameLine();
      ImGui::SetNextItemWidth(260.0f);
      // Accumulates with |=, so an edit in one entry is not erased by the unchanged fields of the
      // entries after it.
      edited |= ImGui::InputText("##save_as", &missing->save_name);
      gui::record_item(kId, "Save as " + std::to_string(i));
      // Worked out anew each frame, so the overwrite warning and the Save button follow the name
      // as it is typed. A name that gives no target disables saving.
      const auto target = save_target(user_fonts, missing->save_name);
      // With the error code, a failed lookup does not throw and counts as no existing file.
      std::error_code ec;
      if (target && std::filesystem::exists(*target, ec)) {
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(200, 140, 40, 255));
        ImGui::TextWrapped("A font with this name already exists and will be overwritten.");
        ImGui::PopStyleColor();
      }
      ImGui::BeginDisabled(!target);
      if (gui::button("Save to my fonts")) answer.action = ReconcileAction{ReconcileAction::Kind::SaveToMyFonts, i};
      ImGui::EndDisabled();
      gui::record_item(kId, "Save to my fonts " + std::to_string(i));
      ImGui::SameLine();
      if (gui::button("Keep in file only")) answer.action = ReconcileAction{ReconcileAction::Kind::Keep, i};
    } else {
      const auto& other = std::get<DifferentVersion>(reconcile.entries[i]);
      ImGui::TextWrapped(
          "\u201c%s\u201d is in your library but a different version. The design is using the copy saved in the file.",
          other.name.c_str());
      if (gui::button("Use my version")) answer.action = ReconcileAction{ReconcileAction::Kind::UseMyVersion, i};
      ImGui::SameLine();
      if (gui::button("Keep the file's version")) answer.action = ReconcileAction{ReconcileAction::Kind::Keep, i};
    }
    ImGui::PopID();
  }
  if (!reconcile.missing.empty()) {
    separator();
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(210, 80, 80, 255));
    ImGui::TextWrapped("Some fonts used in this design could not be found:");
    ImGui::PopStyleColor();
    for (const std::string& name : reconcile.missing) ImGui::Text("\u2022 %s", name.c_str());
    ImGui::TextWrapped("Their text will be missing until the font is available.");
  }
  if (notice.error) {
    separator();
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 0, 0, 255));
    // The message is passed as an argument, so a percent sign in it is not read as a format.
    ImGui::TextWrapped("%s", notice.error->c_str());
    ImGui::PopStyleColor();
    gui::record_item(kId, "Error");
  }
  separator();
  // Both parts are needed to end the dialog: KeepAll empties the entries, and close empties the
  // list of missing fonts.
  if (gui::button("Close")) {
    answer.action = ReconcileAction{ReconcileAction::Kind::KeepAll, 0};
    answer.close = true;
  }
  ImGui::PopTextWrapPos();
  gui::end_modal();
  return answer;
}

// While the dialog shows, the editor behind it takes no key: a Delete typed
// into the name field would otherwise remove the selected objects.
void hold_editor_keys(engine::Ctx& ctx) {
  const auto* reconcile = ctx.try_res<FontReconcile>();
  if (!reconcile || (reconcile->entries.empty() && reconcile->missing.empty())) return;
  ui_widgets::clear_frame_keys(ctx);
}

}  // namespace

// The dialog and apply_answer both go through this function, so the file the user was warned about
// is the one that gets written.
std::optional<std::filesystem::path> save_target(const std::filesystem::path& user_fonts,
                                                 const std::string& save_name) {
  return font::user_font_target(user_fonts, save_name);
}

// Returns an error text only when writing a font fails. An index out of range, or one naming an
// entry of the other kind, changes nothing.
std::optional<std::string> apply_answer(const ReconcileAnswer& answer, FontReconcile& reconcile,
                                        font::FontStore& store, objects::ObjectList& design,
                                        const std::filesystem::path& user_fonts) {
  std::optional<std::string> error;
  if (answer.action) {
    const ReconcileAction& a = *answer.action;
    // KeepAll carries index 0 even when there are no entries, so validity is computed here but
    // tested only in the cases that use the index.
    const bool valid = a.index < reconcile.entries.size();
    switch (a.kind) {
      case ReconcileAction::Kind::UseMyVersion:
        if (const auto* other = valid ? std::get_if<DifferentVersion>(&reconcile.entries[a.index]) : nullptr) {
          text_box::retarget_font_path(design.text_boxes, other->ref_path, other->library_path);
          // The file's copy may sit under the library's own path, which the
          // retarget leaves alone: every box on the library font is laid
          // out again with the library's glyphs.
          for (text_box::TextBox& box : design.text_boxes) {
            const auto* custom = std::get_if<text_box::font::Custom>(&box.font);
            if (custom && text_box::same_path(custom->path, other->library_path)) box.needs_layout = true;
          }
          store.remove(other->ref_path);
          // Comes last because other points into the entry being erased; its paths are needed by
          // the steps above.
          remove_entry(reconcile, a.index);
        }
        break;
      case ReconcileAction::Kind::SaveToMyFonts:
        if (const auto* missing = valid ? std::get_if<NotInLibrary>(&reconcile.entries[a.index]) : nullptr) {
          const auto target = save_target(user_fonts, missing->save_name);
          if (!target) break;
          // Saving precedes all other changes. If it fails, the boxes still refer to the file's
          // copy, that copy stays in the store, and the entry remains for another try under a
          // different name.
          if (auto saved = font::save_user_font(missing->font, *target); !saved) {
            error = "Could not save font: " + saved.error().message;
            break;
          }
          text_box::retarget_font_path(design.text_boxes, missing->ref_path, target->string());
          store.remove(missing->ref_path);
          remove_entry(reconcile, a.index);
        }
        break;
      case ReconcileAction::Kind::Keep:
        // Keeping removes just the question; the text boxes and the store stay as they are, so the
        // design goes on using its own copy.
        if (valid) remove_entry(reconcile, a.index);
        break;
      case ReconcileAction::Kind::KeepAll:
        reconcile.entries.clear();
        break;
    }
  }
  if (answer.close) reconcile.missing.clear();
  return error;
}

void font_reconcile_modal(engine::Ctx& ctx) {
  auto reconcile = ctx.try_res_mut<FontReconcile>();
  if (!reconcile) return;
  auto notice = ctx.res_mut<ReconcileNotice>();
  if (reconcile.get().entries.empty() && reconcile.get().missing.empty()) {
    // A failure belongs to the dialog it was shown in.
    if (notice.get().error) notice.get_mut().error.reset();
    return;
  }
  if (!gui::context_ready()) return;
  const std::filesystem::path user_fonts = font::user_fonts_folder();
  // The record is changed only by an edit of a name or an answer.
  bool edited = false;
  const ReconcileAnswer answer =
      draw_dialog(reconcile.bypass_change_detection(), notice.get(), user_fonts, edited);
  if (edited) reconcile.set_changed();
  if (!answer.action && !answer.close) return;
  auto store = ctx.try_res_mut<font::FontStore>();
  auto design = ctx.try_res_mut<objects::ObjectList>();
  // Without a store or a design the answer is dropped and the entries stay, so the dialog shows
  // again next frame.
  if (!store || !design) return;
  auto error = apply_answer(answer, reconcile.get_mut(), store.get_mut(), design.get_mut(), user_fonts);
  if (error) std::fprintf(stderr, "%s\n", error->c_str());
  // A successful answer returns no error and so clears an earlier message; an unchanged one is not
  // written again.
  if (notice.get().error != error) notice.get_mut().error = std::move(error);
}

void FontReconcilePlugin::build(engine::App& app) {
  app.insert_resource_if_absent(font::FontStore{})
      .insert_resource_if_absent(FontReconcile{})
      .insert_resource_if_absent(ReconcileNotice{})
      .add_systems(engine::Schedule::PreUpdate, engine::system("font_reconcile::hold_editor_keys", &hold_editor_keys)
                                                    .on_main_thread()
                                                    .after(engine::InputSystems::Update))
      .add_systems(engine::Schedule::Update,
                   engine::system("font_reconcile::font_reconcile_modal", &font_reconcile_modal).on_main_thread());
}

}  // namespace font_reconcile
