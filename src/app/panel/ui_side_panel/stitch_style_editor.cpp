/*
 * Draws the stitch-style controls for the primary object and turns what the user did into edits.
 * stitch_style_section gathers keys, the preset library, swatch caches and pattern libraries from
 * the engine context and calls stitch_style_editor, which draws the presets area, the kind picker,
 * the section of the current kind and the marker row. Requests gathered in PresetRequests and
 * Frame are carried out after the controls that raise them, so that a list is not altered while
 * its rows are being drawn. The result travels back as flags that the section turns into panel
 * requests and a designer message.
 */
#include "app/panel/ui_side_panel/stitch_style_editor.h"

#include "app/panel/ui_side_panel/stitch_style_parts.h"

namespace ui_side_panel {

namespace style_parts {

// ---- Presets area -----------------------------------------------------------

struct PresetRequests {
  std::optional<std::size_t> apply;
  std::optional<std::pair<std::size_t, std::string>> remove;  // row index and the name it showed
  bool save = false;
  bool cancel = false;
};

// Draws the two buttons and, while it is open, the popup of matching presets. Clicks on a row only
// fill `req`; Save preset opens the dialog by giving the library an empty name, which save_dialog
// sees in the same frame.
void presets_row(const std::vector<std::size_t>& matching, stitch_presets::StitchPresetLibrary& lib,
                 PresetRequests& req) {
  const float h = ui_mode::large_controls_flag() ? 34.0f : 26.0f;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // Two equal buttons share the width less one gap: 300 wide with a gap of 8 gives 146 each, and a
  // panel too narrow for that still gets 60.
  const float w = std::max(60.0f, (ImGui::GetContentRegionAvail().x - spacing) / 2.0f);
  ImGui::BeginDisabled(matching.empty());
  const bool open = gui::button("Presets", {w, h});
  ImGui::EndDisabled();
  gui::record_item("stitch_style", "Presets");
  gui::hover_text("Apply a saved stitch style", "No saved presets for this kind of stitch yet");
  // Taken here because the item rectangle belongs to the last item drawn; after the next button it
  // would place the popup under Save preset.
  const ImVec2 below{ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y};
  if (open && !matching.empty()) ImGui::OpenPopup("stitch_presets_popup");
  ImGui::SameLine();
  if (gui::button("Save preset", {w, h})) {
    lib.new_preset_name = std::string();
    lib.focus_name_field = true;
  }
  gui::record_item("stitch_style", "Save preset");
  gui::hover_text("Save every setting of this stitch style under a name");
  const float popup_w = std::clamp(ImGui::GetMainViewport()->Size.x / 2.0f, 160.0f, 420.0f);
  // These two calls apply to the next window begun, and BeginPopup uses them up even while the
  // popup is closed, so they cannot move another window. A height of 0 fits the rows.
  ImGui::SetNextWindowPos(below);
  ImGui::SetNextWindowSize({popup_w, 0.0f});
  if (ImGui::BeginPopup("stitch_presets_popup")) {
    for (std::size_t idx : matching) {
      if (idx >= lib.presets.size()) continue;
      const stitch_presets::StitchPreset& p = lib.presets[idx];
      const StitchStyle live = io::saved_to_stitch_style(p.style);
      // The library index keeps widget identities apart, since the delete buttons look the same in
      // each row.
      ImGui::PushID(static_cast<int>(idx));
      // The kind's icon before the name, when loaded.
      objects::DesignObject kind_of;
      kind_of.stitch_style = live;
      if (const gui::Texture* icon = icon_texture(style_icon_name(kind_of))) {
        const float side = 16.0f;
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const float h = ImGui::GetFrameHeight();
        ImGui::Dummy({side, h});
        draw_icon_texture(*icon, ImVec2(at.x + side * 0.5f, at.y + h * 0.5f), side, ImGui::GetColorU32(ImGuiCol_Text));
        ImGui::SameLine();
      }
      const float del = ui_mode::large_controls_flag() ? 34.0f : 26.0f;
      const float name_w = std::max(80.0f, ImGui::GetContentRegionAvail().x - del - spacing);
      if (ImGui::Button(p.name.c_str(), {name_w, 0.0f})) {
        req.apply = idx;
        ImGui::CloseCurrentPopup();
      }
      gui::record_item("stitch_style", "Apply " + std::to_string(idx));
      gui::hover_text("Apply \"" + p.name + "\" (" + std::string(live.kind_name()) + ")");
      ImGui::SameLine();
      // Removal is left to presets_area, since erasing here would invalidate `p` and shift the
      // indices still to be drawn.
      if (icon_button("cross", {}, true).clicked) req.remove = std::pair{idx, p.name};
      gui::record_item("stitch_style", "Delete " + std::to_string(idx));
      gui::hover_text("Delete this preset");
      ImGui::PopID();
    }
    ImGui::EndPopup();
  }
}

void save_dialog(stitch_presets::StitchPresetLibrary& lib, PresetRequests& req, bool escape, bool enter) {
  // The optional name is also the dialog's open state: no value means closed, an empty string
  // means open with nothing typed.
  if (!lib.new_preset_name) return;
  ImGui::PushID("save_preset_dialog");
  ImGui::SetNextItemWidth(std::max(80.0f, ImGui::GetContentRegionAvail().x - 150.0f));
  // Focus goes to the next widget, so this has to come before the text field, and the flag is
  // dropped so that the focus is not grabbed again each frame.
  if (lib.focus_name_field) {
    ImGui::SetKeyboardFocusHere();
    lib.focus_name_field = false;
  }
  ImGui::InputTextWithHint("##name", "Preset name", &*lib.new_preset_name);
  const bool field_left = ImGui::IsItemDeactivated();
  const bool has_name = !stitch_presets::trim(*lib.new_preset_name).empty();
  const bool exists = stitch_presets::find_preset_by_name(lib.presets, *lib.new_preset_name).has_value();
  ImGui::SameLine();
  ImGui::BeginDisabled(!has_name);
  const bool clicked = gui::button(exists ? "Replace" : "Save");
  ImGui::EndDisabled();
  gui::record_item("stitch_style", "Save");
  gui::hover_text(exists ? "A preset with this name exists; saving replaces it" : "Save this stitch style as a preset");
  ImGui::SameLine();
  const bool cancel = gui::button("Cancel");
  gui::record_item("stitch_style", "Cancel");
  // Enter counts only in the frame in which the name field gives up focus, so Enter pressed
  // elsewhere does not save, nor does leaving the field by a click. A blank name saves by neither
  // route.
  if (has_name && (clicked || (field_left && enter))) req.save = true;
  if (cancel || escape) req.cancel = true;
  ImGui::PopID();
}

// Draws the row and the dialog first, then acts in the order save, delete, apply. A save wins over
// a cancel in the same frame.
void presets_area(objects::ObjectList& list, const StitchStyle& style, stitch_presets::StitchPresetLibrary& lib,
                  const std::filesystem::path& file, std::vector<std::string>& warnings, Frame& f, bool escape,
                  bool enter) {
  const auto matching = stitch_presets::matching_presets(lib, style);
  PresetRequests req;
  presets_row(matching, lib, req);
  save_dialog(lib, req, escape, enter);
  if (req.save && lib.new_preset_name) {
    // Copied out because the reset that closes the dialog destroys the string.
    const std::string name = *lib.new_preset_name;
    lib.new_preset_name.reset();
    if (stitch_presets::save_preset(lib, name, style)) stitch_presets::save_presets_file(lib, file, warnings);
  } else if (req.cancel) {
    lib.new_preset_name.reset();
  }
  if (req.remove && stitch_presets::delete_preset(lib, req.remove->first, req.remove->second))
    stitch_presets::save_presets_file(lib, file, warnings);
  if (lib.error) colored_line(kRed, *lib.error);
  // The index was taken before the save and the delete, so it is checked against the list as it is
  // now.
  if (req.apply && *req.apply < lib.presets.size()) {
    if (stitch_presets::apply_preset(list, lib.presets[*req.apply]) > 0) f.changed = true;
  }
}

}  // namespace style_parts


// Draws the editor from top to bottom for the primary object, then carries out the requests left
// in `f`. Presets and the kind picker run before the sections, so a preset or a new kind shows its
// own controls in the same frame.
StitchStyleEditorResult stitch_style_editor(objects::ObjectList& list, stitch_presets::StitchPresetLibrary& presets,
                                            const std::filesystem::path& presets_file,
                                            std::vector<std::string>& warnings, const EditorKeys& keys,
                                            const EditorServices& services) {
  using namespace style_parts;
  StitchStyleEditorResult result;
  objects::DesignObject* primary = list.primary();
  if (!primary) {
    ImGui::TextUnformatted("No object selected.");
    return result;
  }
  Frame f;
  const std::uint32_t id = primary->id;
  const bool escape = keys.escape;
  const bool enter = keys.enter;
  ImGui::PushID("stitch_style_editor");

  // Presets area.
  if (style_edit::preset_family(primary->stitch_style.kind()) != style_edit::PresetFamily::None) {
    // A copy, because applying a preset can overwrite the object's style while presets_area still
    // holds its argument.
    const StitchStyle style = primary->stitch_style;
    presets_area(list, style, presets, presets_file, warnings, f, escape, enter);
    gui::space(6.0f);
  }
  // Applying a preset may have replaced styles: find the object again.
  primary = list.primary();
  // Without the same object as before, the rest would edit another one; the ID scope is closed and
  // only the preset's change is reported.
  if (!primary || primary->id != id) {
    ImGui::PopID();
    result.style_changed = f.changed;
    return result;
  }
  objects::DesignObject& o = *primary;
  f.services = services;
  f.thread = o.thread_color;
  f.seed = o.random_seed;

  f.guide_choices.emplace_back(std::nullopt, "None");
  for (const auto& g : list.objects)
    if (g.is_guide()) f.guide_choices.emplace_back(g.id, g.name);

  const StitchKind kind = o.stitch_style.kind();
  // Objects of these four kinds get no kind picker, so a tile cannot turn them into another kind.
  if (kind != StitchKind::Guide && kind != StitchKind::Stop && kind != StitchKind::SatinColumn &&
      kind != StitchKind::Manual) {
    if (stitch_kind_picker(o.stitch_style)) {
      o.stale = true;
      f.changed = true;
    }
  }
  gui::space(4.0f);

  bool c = false;
  auto& style = o.stitch_style;
  // The style holds one kind at a time and is read after the picker, so a newly picked kind gets
  // its section at once. Guide and Stop match no branch and draw nothing here; Manual returns no
  // flag and reports through `f`.
  if (auto* r = style.get_if<S::Running>()) c = running_section(*r, f);
  else if (auto* b = style.get_if<S::Bean>()) c = bean_section(*b, f);
  else if (auto* z = style.get_if<S::Zigzag>()) c = zigzag_section(*z, f);
  else if (auto* w = style.get_if<S::WideRun>()) c = wide_run_section(*w, f);
  else if (auto* fi = style.get_if<S::Fill>()) c = fill_section(*fi, o, f);
  else if (auto* sc = style.get_if<S::SatinColumn>()) c = satin_column_section(*sc, o, f);
  else if (auto* a = style.get_if<S::Applique>()) c = applique_section(*a, f);
  else if (auto* d = style.get_if<S::Decorative>()) c = decorative_section(*d, f);
  else if (auto* m = style.get_if<S::Motif>()) c = motif_section(*m, o, f);
  else if (style.is<S::Manual>()) manual_section(o, f);
  f.changed |= c;

  // Start and end markers, only where the style takes them.
  if (style_edit::takes_start_end_points(o.stitch_style)) {
    gui::space(6.0f);
    start_end_marker_row(o.start_point.has_value(), o.end_point.has_value(), f);
    if (!o.start_point && !o.end_point) {
      gui::weak_text(gui::TextStyle::Small, "Place with the Meta tool.", true);
    }
  }

  // Deferred actions.
  if (f.clear_start && o.start_point) {
    o.start_point.reset();
    f.changed = true;
  }
  if (f.clear_end && o.end_point) {
    o.end_point.reset();
    f.changed = true;
  }
  if (f.reseed) {
    o.random_seed = style_edit::new_random_seed();
    f.changed = true;
  }
  if (f.reverse) {
    for (objects::Subpath& s : o.subpaths) objects::reverse_subpath(s);
    f.changed = true;
  }
  if (f.changed) o.stale = true;

  if (o.stitch_style.is<S::SatinColumn>()) {
    // Only the first two subpaths count as rails, and each needs a segment: two subpaths with the
    // second one empty still give the amber hint.
    const bool rails = o.subpaths.size() >= 2 && !o.subpaths[0].segments.empty() && !o.subpaths[1].segments.empty();
    if (const auto* placing = std::get_if<bezier::pen::SatinRails>(&list.pen_state)) {
      // A rung is being placed with the pen.
      colored_line(kBlue, ui_mode::large_controls_flag() ? "Drag across the column to add a rung"
                          : !placing->first_rail_next    ? "Click left edge"
                                                         : "Click right edge");
    } else if (rails) {
      colored_line(kGreen, "Both rails defined");
    } else {
      colored_line(kAmber, ui_mode::large_controls_flag()
                               ? "Use the Satin Column tool: drag across the column for each rung"
                               : "Use the Satin Column tool to draw rungs");
    }
  }
  // Written on each full pass, so the selection is cleared as soon as no section sets a stop.
  list.selected_gradient_stop = f.gradient_stop ? std::optional<std::uint64_t>(*f.gradient_stop) : std::nullopt;

  if (f.convert_manual && objects::manual_points_to_path(o)) {
    list.changed = true;
    result.list_changed = true;
    f.changed = true;
  }
  if (o.stitch_style.is<S::Fill>() && style_edit::has_open_subpath(o))
    colored_line(kAmber, "Open path: fill uses a straight closing edge.");
  // Last, because splitting alters the object list that `o` refers into; `o` is not used after
  // this.
  if (f.split && style_edit::split_applique(list)) {
    result.list_changed = true;
    f.changed = true;
  }
  ImGui::PopID();
  if (f.underlay_tab) result.tab = PropertyTabRequest::Underlay;
  result.designer = f.designer;
  result.style_changed = f.changed;
  return result;
}

namespace {

// Two check boxes side by side on copies of the flags; `second_on` runs when
// the second one is ticked, `first_on` when the first one is.
bool check_pair(const char* a, const char* a_hover, bool& fa, const char* b, const char* b_hover, bool& fb,
                void (*first_on)(bool&, bool&) = nullptr, void (*second_on)(bool&, bool&) = nullptr) {
  bool changed = false;
  bool va = fa;
  if (gui::checkbox(a, &va)) {
    fa = va;
    if (va && first_on) first_on(fa, fb);
    changed = true;
  }
  gui::hover_text(a_hover);
  ImGui::SameLine();
  // Read only now, so that a flag cleared by `first_on` shows at once: with Double zigzag on,
  // ticking Zigzag draws the second box unticked in this same frame.
  bool vb = fb;
  if (gui::checkbox(b, &vb)) {
    fb = vb;
    if (vb && second_on) second_on(fa, fb);
    changed = true;
  }
  gui::hover_text(b_hover);
  return changed;
}

}  // namespace

bool fill_underlay_row(objects::style::UnderlaySettings& u) {
  return check_pair("Contour", "A running stitch just inside the outline", u.contour, "Tatami",
                    "A loose fill laid across the top stitching", u.tatami);
}

bool satin_runs_row(objects::style::SatinUnderlaySettings& u) {
  return check_pair("Center walk", "One run down the middle of the column", u.center_walk, "Edge run",
                    "A run just inside each rail, out and back", u.edge_run);
}

// Ticking one box clears the other flag; unticking runs no callback, so both can be off.
bool satin_zigzags_row(objects::style::SatinUnderlaySettings& u) {
  return check_pair(
      "Zigzag", "One zigzag across the column", u.zigzag, "Double zigzag",
      "A zigzag out and a second one back, half a spacing apart. More body under a wide column", u.double_zigzag,
      [](bool&, bool& second) { second = false; }, [](bool& first, bool&) { first = false; });
}

// Collects what the editor needs and hands on its result. Without a preset library or a primary
// object it draws nothing; a missing keyboard leaves both keys false, and a missing cache or
// library leaves its pointer null.
void stitch_style_section(SectionContext& c) {
  auto presets = c.ctx.try_res_mut<stitch_presets::StitchPresetLibrary>();
  if (!presets || !c.list.primary()) return;
  std::vector<std::string> warnings;
  const std::filesystem::path file = stitch_presets::presets_path(resource::app_data_dir());
  EditorKeys keys;
  if (const auto* k = c.ctx.try_res<engine::ButtonInput<engine::KeyCode>>()) {
    keys.escape = k->just_pressed(engine::KeyCode::Escape);
    keys.enter = k->just_pressed(engine::KeyCode::Enter) || k->just_pressed(engine::KeyCode::NumpadEnter);
  }
  EditorServices services;
  // Cache access bypasses change detection, since drawing swatches would otherwise mark the caches
  // changed each frame.
  if (auto m = c.ctx.try_res_mut<satin_preview::SatinSwatchCache>()) services.satin = &m.bypass_change_detection();
  if (auto m = c.ctx.try_res_mut<tatami_preview::TatamiSwatchCache>()) services.tatami = &m.bypass_change_detection();
  services.tatami_library = c.ctx.try_res<tatami::TatamiLibrary>();
  if (auto m = c.ctx.try_res_mut<meander_preview::MeanderSwatchCache>()) services.meander = &m.bypass_change_detection();
  services.meander_library = c.ctx.try_res<meander_pattern::MeanderLibrary>();
  services.deco_library = c.ctx.try_res<decorative::DecoLibrary>();
  if (auto m = c.ctx.try_res_mut<decorative_preview::DecoSwatchCache>()) services.deco = &m.bypass_change_detection();
  if (auto m = c.ctx.try_res_mut<motif_preview::MotifSwatchCache>()) services.motif = &m.bypass_change_detection();
  services.motif_library = c.ctx.try_res<motif::MotifLibrary>();
  auto view = c.ctx.try_res_mut<swatch_picker::PatternView>();
  swatch_picker::PatternView view_before;
  if (view) {
    // A copy from before drawing, to compare with afterwards, because the editor writes through
    // the bypassed pointer.
    view_before = view.get();
    services.view = &view.bypass_change_detection();
  }
  const StitchStyleEditorResult result =
      stitch_style_editor(c.list, presets.bypass_change_detection(), file, warnings, keys, services);
  // The list/grid choice is a stored preference: mark it only when it moved.
  if (view && view.get() != view_before) view.set_changed();
  for (const std::string& w : warnings) std::fprintf(stderr, "[warning] %s\n", w.c_str());
  if (result.style_changed || result.list_changed) c.edited = true;
  if (result.tab == PropertyTabRequest::Underlay) c.section_request = PropertySection::Underlay;
  if (result.designer != DesignerRequest::None)
    c.ctx.write(meander_authoring::MeanderDesignerRequest{result.designer == DesignerRequest::EditMeander
                                                               ? meander_authoring::MeanderDesignerRequest::Mode::Edit
                                                               : meander_authoring::MeanderDesignerRequest::Mode::New});
}

}  // namespace ui_side_panel
