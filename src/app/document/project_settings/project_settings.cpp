/*
 * Draws the project settings dialog and applies its edits to the open design. handle_open turns
 * request messages into the open flag, and render_modal, chained after it, draws the controls on a
 * copy of the design's settings. apply_edits then compares that copy with the live record and
 * writes it back. ties_section and alignment_marks_checkbox edit whatever record they are handed,
 * so they also work outside the dialog. Controls are recorded by label under one modal id, which
 * is how item_rect finds them again.
 */
#include "app/document/project_settings/project_settings.h"

#include <imgui.h>

#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/ui_widgets/cards.h"
#include "engine/ctx.h"
#include "engine/input.h"
#include "model/objects/object_list.h"

namespace project_settings {

namespace {

// The dialog, the recorded controls and item_rect share this id; with differing ids the lookups
// would find nothing.
constexpr char kModalId[] = "project_settings";
constexpr float kMinWidth = 380.0f;
constexpr float kMaxBodyHeight = 520.0f;
constexpr float kPreviewHeight = 46.0f;
constexpr float kNoteSize = 11.0f;
constexpr float kComboWidth = 160.0f;

// Each call follows the control it names, before the next one is drawn.
void record(std::string_view label) { gui::record_item(kModalId, label); }

// An 11-point, dimmed note.
void note(std::string_view text) {
  ImFont* f = engine::gui_host::font(engine::kProportional, kNoteSize);
  // The font may be missing. The push and the pop hang on the same test, so ImGui's font stack
  // stays balanced.
  if (f) ImGui::PushFont(f);
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  // Zero wraps at the right edge of the window's content.
  ImGui::PushTextWrapPos(0.0f);
  // Both ends are passed because a string_view need not end in a null character.
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  if (f) ImGui::PopFont();
}

// A combo box of display names; returns the picked index, if any.
template <class T, std::size_t N>
std::optional<T> combo(const char* id, T current, const T (&values)[N]) {
  // Stays empty unless an entry is clicked in this frame; a click on the current entry returns it
  // as well.
  std::optional<T> picked;
  ImGui::SetNextItemWidth(kComboWidth);
  // Applies to the next window begun, so it must come before BeginCombo. It caps the list's height
  // and leaves its width free to grow.
  ImGui::SetNextWindowSizeConstraints(ImVec2(kComboWidth, 0), ImVec2(FLT_MAX, gui::metrics().combo_height));
  const std::string preview(display_name(current));
  if (ImGui::BeginCombo(id, preview.c_str())) {
    for (T v : values) {
      const std::string name(display_name(v));
      if (ImGui::Selectable(name.c_str(), v == current)) picked = v;
      record(name);
    }
    // ImGui wants EndCombo only when BeginCombo returned true.
    ImGui::EndCombo();
  }
  return picked;
}

void preview_strip(const TieSettings& ties, bool enabled) {
  // At least one pixel, so a squeezed layout still gives the strip a positive width.
  const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  // Read before the Dummy, which moves the cursor past the strip.
  const ImVec2 lo = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(width, kPreviewHeight));  // senses hovering only
  record("preview");
  const ImVec2 hi(lo.x + width, lo.y + kPreviewHeight);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // Intersected with the clip already in force, so a strip scrolled partly out of the dialog is
  // still cut at its edge.
  draw->PushClipRect(lo, hi, true);
  const float cy = (lo.y + hi.y) / 2.0f;
  const ImU32 base = IM_COL32(220, 215, 207, 255);
  draw->AddLine(ImVec2(lo.x + 3.0f, cy), ImVec2(hi.x - 3.0f, cy), base, 1.0f);
  const TiePreview p = tie_preview(ties.pattern, ties.repeats, lo.x, lo.y, hi.x, hi.y);
  // While both ties are off the line keeps its colour at 102 of 255 opacity, that is 40 percent.
  const ImU32 line = enabled ? IM_COL32(154, 79, 104, 255) : IM_COL32(154, 79, 104, 102);
  // Each segment starts where the last one ended. If the preview has no points, only the base line
  // and the start dot are drawn.
  ImVec2 pen(p.start.x, p.start.y);
  for (const objects::Vec2& q : p.points) {
    const ImVec2 next(q.x, q.y);
    draw->AddLine(pen, next, line, 1.4f);
    pen = next;
  }
  draw->AddCircleFilled(ImVec2(p.start.x, p.start.y), 1.8f, enabled ? IM_COL32(32, 25, 20, 255) : base);
  draw->PopClipRect();
}


}  // namespace

void ties_section(TieSettings& ties) {
  gui::checkbox("Tie in", &ties.tie_in);
  record("Tie in");
  gui::hover_text("Lock the thread where a run starts on a cut end");
  ImGui::SameLine();
  gui::checkbox("Tie off", &ties.tie_off);
  record("Tie off");
  gui::hover_text("Lock the thread where a run is cut off");
  // Worked out after the two check boxes, so a click on either one enables or greys the rest in
  // the same frame.
  const bool enabled = ties.tie_in || ties.tie_off;
  ImGui::BeginDisabled(!enabled);
  gui::space(4.0f);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Pattern");
  ImGui::SameLine();
  // The choice goes through pick_pattern rather than straight into the field, as that function
  // takes the whole tie record.
  if (auto picked = combo("##tie_pattern", ties.pattern, kAllTiePatterns)) pick_pattern(ties, *picked);
  record("Pattern");
  gui::space(4.0f);
  preview_strip(ties, enabled);
  gui::space(4.0f);
  // The cards hold pointers into `ties`, so their edits land directly in the caller's record.
  ui_widgets::section_card_pair(ui_widgets::FloatCard{"Size", &ties.scale_mm, 0.1f, 3.0f, 0.05, " mm"},
                                ui_widgets::CountCard{"Repeats", &ties.repeats, 1, 5, 0.05, ""});
  note("Gaps the trim rule carries the thread across are left untied.");
  ImGui::EndDisabled();
}

void alignment_marks_checkbox(ProjectSettings& settings) {
  gui::checkbox("Sew alignment marks between hoops", &settings.hoop_alignment_marks);
  // Repeats the check box's label letter for letter, since item_rect looks controls up by this
  // text.
  record("Sew alignment marks between hoops");
  gui::hover_text(
      "Bastes two small crosses where consecutive hoops overlap: at the end of one hoop's file and again at the "
      "start of the next, so the fabric can be lined up when it is re-hooped. Needs an overlap at least 16 mm wide.");
}

void apply_edits(const ProjectSettingsEdits& edits, ProjectSettings& live, ProjectSettingsState& state) {
  // Runs whether or not the dialog is closing, so an edit made in the closing frame is kept.
  if (live != edits.settings) live = edits.settings;
  if (edits.close) state.open = false;
}

std::optional<ItemRect> item_rect(std::string_view label) {
  const auto r = gui::item_rect(kModalId, label);
  if (!r) return std::nullopt;
  return ItemRect{r->min_x, r->min_y, r->max_x, r->max_y};
}

void handle_open(engine::Ctx& ctx) {
  auto requests = ctx.read<OpenProjectSettings>();
  // Several requests in one frame open the dialog once, and requests that arrive while it is open
  // are used up without effect.
  if (requests.empty()) return;
  requests.clear();
  if (!ctx.res<ProjectSettingsState>().open) ctx.res_mut<ProjectSettingsState>()->open = true;
}

void render_modal(engine::Ctx& ctx) {
  const auto* state = ctx.try_res<ProjectSettingsState>();
  if (!state || !state->open || !gui::context_ready()) return;
  // The dialog holds the design for writing on every frame it shows.
  auto list = ctx.res_mut<objects::ObjectList>();
  // The controls work on this copy; the design itself is untouched until apply_edits.
  ProjectSettingsEdits e{list.get().settings};

  const auto* keys = ctx.try_res<engine::ButtonInput<engine::KeyCode>>();
  // Without a keyboard resource Escape counts as not pressed.
  const bool escape = keys && keys->just_pressed(engine::KeyCode::Escape);
  // The body lambda fills `e.settings` by reference, while the call's result tells whether the
  // dialog should close.
  e.close = gui::settings_dialog(kModalId, kMinWidth, escape, "Project settings", "Saved inside the design file.",
                                 kMaxBodyHeight, [&] {
    ui_widgets::bold_text("Ties");
    gui::space(6.0f);
    ties_section(e.settings.ties);
    gui::space(14.0f);
    ui_widgets::bold_text("Trims");
    gui::space(6.0f);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Cut after each object");
    gui::hover_text("A colour change always cuts, whichever of these is set");
    ImGui::SameLine();
    if (auto picked = combo("##trim_after", e.settings.trim.after, kAllTrimAfter)) e.settings.trim.after = *picked;
    record("Cut after each object");
    gui::space(4.0f);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Cut jumps over");
    ImGui::SameLine();
    // The jump length is edited in place on the copy, between 0 and 25 mm.
    gui::drag_value("jump_mm", &e.settings.trim.jump_mm, 0.1, 0.0f, 25.0f, " mm", -1, 100.0f);
    record("Cut jumps over");
    gui::hover_text("Applies to gaps inside an object as well as the travel to the next one. 0 cuts every jump.");
    // Drawn after both trim controls, so the summary already reflects an edit made in this frame.
    note(trim_rule_summary(e.settings.trim));
    gui::space(14.0f);
    ui_widgets::bold_text("Hoops");
    gui::space(6.0f);
    alignment_marks_checkbox(e.settings);
  });

  // The state was taken for reading only, so the edits go to a copy, and the resource is opened
  // for writing only when the flag has changed.
  ProjectSettingsState next = *state;
  apply_edits(e, list.get_mut().settings, next);
  if (next.open != state->open) ctx.res_mut<ProjectSettingsState>()->open = next.open;
}

void ProjectSettingsPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(ProjectSettingsState{});
  app.add_message<OpenProjectSettings>();
  // The chain makes a request open and draw the dialog within the same frame.
  app.add_systems(engine::Schedule::Update,
                  engine::chain(engine::system("project_settings::handle_open", &handle_open),
                                engine::system("project_settings::render_modal", &render_modal))
                      .in_set(UiSet::Menu));
}

}  // namespace project_settings
