/*
 * Draws the stitch-style panel for the primary object and edits that style through immediate-mode
 * widgets. Row functions draw their controls, write accepted values straight into the style and
 * return whether something changed. Actions that reach beyond the style are noted in a shared
 * Frame while drawing and carried out by stitch_style_editor afterwards, so the style is not
 * replaced under a section that still points into it. Presets are handled first, and the object is
 * looked up again after them. stitch_style_section gathers caches, libraries and keys from the
 * engine's resources and passes the results on.
 */
#include "app/ui_side_panel/stitch_style_editor.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "algo/satin_convert/gradient_color.h"
#include "algo/stitches/satin_pattern.h"
#include "algo/style_edit/style_edit.h"
#include "app/gui/controls.h"
#include "app/gui/gui.h"
#include "app/gui/widgets.h"
#include "app/resource/resource.h"
#include "algo/stitches/row_pattern.h"
#include "app/decorative_preview/decorative_preview.h"
#include "app/meander_authoring/designer.h"
#include "app/meander_preview/meander_preview.h"
#include "app/motif_authoring/motif_authoring.h"
#include "app/motif_preview/motif_preview.h"
#include "app/satin_preview/satin_preview.h"
#include "app/swatch_picker/picker.h"
#include "app/tatami_authoring/tatami_authoring.h"
#include "app/tatami_preview/tatami_preview.h"
#include "files/tatami/library_file.h"
#include "app/ui_side_panel/rows.h"
#include "app/ui_side_panel/side_panel.h"
#include "app/ui_side_panel/stitch_icons.h"
#include "app/ui_mode/ui_mode.h"
#include "app/ui_widgets/cards.h"
#include "engine/app.h"
#include "engine/input.h"
#include "files/io/convert.h"
#include "files/stitch_presets/presets.h"
#include "model/bezier/pen_state.h"
#include "model/decorative/library.h"
#include "model/objects/manual_path.h"
#include "model/objects/object_list.h"
#include "model/objects/path_ops.h"
#include "model/objects/thread_colors.h"

namespace ui_side_panel {

namespace {

using objects::StitchStyle;
using S = objects::StitchStyle;
using objects::FillAlgorithm;
using objects::FillKind;
using objects::StitchKind;

constexpr ImU32 kInk = IM_COL32(32, 25, 20, 255);
constexpr ImU32 kMuted = IM_COL32(110, 103, 96, 255);
constexpr ImU32 kAmber = IM_COL32(176, 111, 0, 255);
constexpr ImU32 kGreen = IM_COL32(46, 125, 79, 255);
constexpr ImU32 kBlue = IM_COL32(42, 107, 181, 255);
constexpr ImU32 kRed = IM_COL32(176, 58, 46, 255);

// The per-call working state of the editor.
struct Frame {
  // Collects the edits of the whole call. stitch_style_editor marks the object stale when it is
  // set and reports it as a style change.
  bool changed = false;
  bool clear_start = false;
  bool clear_end = false;
  // This and the requests around it are only noted by the buttons. The section functions see the
  // style, or the object as const, so the changes to seed, markers and subpaths happen later in
  // stitch_style_editor.
  bool reseed = false;
  bool reverse = false;
  bool convert_manual = false;
  bool split = false;
  bool underlay_tab = false;
  // Filled by gradient_rows alone. For other styles it stays empty, which clears the list's
  // selected gradient stop at the end of the call.
  std::optional<std::size_t> gradient_stop;
  DesignerRequest designer = DesignerRequest::None;
  // Entry 0 has no id; the entries from 1 on have one, and cut_lines_section relies on that when
  // it starts at 1 and dereferences the id.
  std::vector<std::pair<std::optional<std::uint32_t>, std::string>> guide_choices;  // "None" first
  EditorServices services;
  objects::Rgb thread;       // the object's thread colour, for the swatches
  std::uint32_t seed = 0;    // the object's random seed, for the stipple swatch
};

void colored_line(ImU32 color, std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, color);
  // Position 0 wraps at the right edge of the window. The text is passed as a begin/end pair
  // because a string_view need not end in a NUL.
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

void small_note(std::string_view text) { gui::weak_text(gui::TextStyle::Small, text); }

bool float_card(std::string_view caption, float* v, float lo, float hi, double speed, std::string_view suffix) {
  return ui_widgets::section_card(ui_widgets::FloatCard{caption, v, lo, hi, speed, suffix});
}

bool float_pair(ui_widgets::FloatCard a, ui_widgets::FloatCard b) { return ui_widgets::section_card_pair(a, b); }

// A whole-number card over a working float copy, rounded and stored.
template <class Int>
bool count_card(std::string_view caption, Int* v, std::uint32_t lo, std::uint32_t hi, double speed,
                std::string_view suffix) {
  float work = static_cast<float>(*v);
  if (!float_card(caption, &work, static_cast<float>(lo), static_cast<float>(hi), speed, suffix)) return false;
  const auto next = static_cast<Int>(style_edit::round_count(work, lo, hi));
  if (next == *v) return false;
  *v = next;
  return true;
}

// ---- Common rows ----------------------------------------------------------

bool optional_length_field(const char* label, std::optional<float>& length, float start, float lo, float hi,
                           double speed) {
  // An empty optional means the limit is off. Ticking stores `start`, for example 12 mm for a
  // fill's longest stitch, and the card appears in the same frame. Unticking drops the number, so
  // the next tick begins at `start` again and not at the value set before.
  bool changed = false;
  bool on = length.has_value();
  // The card below has an empty caption, so the label's ID scope is what keeps the cards of a
  // "Min" and a "Max" field in one section apart.
  ImGui::PushID(label);
  if (gui::checkbox(label, &on)) {
    if (on) {
      length = start;
    } else {
      length.reset();
    }
    changed = true;
  }
  if (length) changed |= float_card("", &*length, lo, hi, speed, " mm");
  ImGui::PopID();
  return changed;
}

// The join gap and the crossing choice are hidden while routing is off but keep their values, so
// switching it on again brings them back.
bool redwork_options(objects::style::Redwork& r) {
  bool changed = false;
  gui::space(6.0f);
  changed |= gui::checkbox("Redwork routing", &r.enabled);
  gui::hover_text(
      "Sew the whole object as one continuous line, doubling back only where the line work leaves no alternative, "
      "instead of stitching each subpath on its own");
  if (r.enabled) {
    gui::space(6.0f);
    changed |= float_card("Join gap", &r.join_gap_mm, 0.05f, 3.0f, 0.05, " mm");
    gui::weak_text(gui::TextStyle::Body, "Ends closer than this join into one path");
    gui::space(6.0f);
    changed |= gui::checkbox("Split at crossings", &r.split_at_crossings);
    gui::hover_text("Sew through the point where two lines cross, instead of routing around it");
  }
  return changed;
}

bool reseed_button(bool enabled) {
  ImGui::BeginDisabled(!enabled);
  bool clicked = false;
  // The text button stands in while the dice texture is not available. Both forms give the same
  // result to the caller.
  if (const gui::Texture* dice = icon_texture("dice")) {
    ImGui::PushID("reseed");
    // A padding of -1 makes ImGui use the style's frame padding. The last argument tints the
    // picture: ink when enabled, muted grey when not.
    clicked = ImGui::ImageButton(dice->id(), ImVec2(14.0f, 14.0f), ImVec2(0, 0), ImVec2(1, 1), -1, ImVec4(0, 0, 0, 0),
                                 enabled ? ImVec4(32 / 255.0f, 25 / 255.0f, 20 / 255.0f, 1.0f)
                                         : ImVec4(110 / 255.0f, 103 / 255.0f, 96 / 255.0f, 1.0f));
    ImGui::PopID();
  } else {
    clicked = gui::button("Reseed");
  }
  ImGui::EndDisabled();
  if (enabled) gui::hover_text("Generate a new random seed");
  return clicked && enabled;
}

// The return value covers the fraction alone. A reseed goes through f.reseed, and
// stitch_style_editor sets the changed flag when it draws the new seed.
bool random_length_row(float& fraction, Frame& f) {
  ImGui::PushID("random_length");
  const bool changed = float_card("Random length", &fraction, 0.0f, 1.0f, 0.05, "×");
  ImGui::SameLine();
  // With a fraction of practically zero there is nothing random to reseed, so the button is
  // disabled below 0.000001.
  if (reseed_button(fraction > 0.000001f)) f.reseed = true;
  ImGui::PopID();
  return changed;
}

bool wiggle_row(float& wiggle, Frame& f) {
  ImGui::PushID("wiggle");
  const bool changed = float_card("Wiggle", &wiggle, 0.0f, 1.0f, 0.05, "×");
  ImGui::SameLine();
  // The button stays enabled at zero wiggle, unlike the one beside the random length.
  if (reseed_button(true)) f.reseed = true;
  ImGui::PopID();
  return changed;
}

// `align` runs from 1 (whole band left of the path) through 0 (centred) to -1 (whole band right).
// Three fixed choices and a percentage card edit the same number.
bool band_align_rows(float& align) {
  bool changed = false;
  ImGui::PushID("band_align");
  gui::space(4.0f);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Align");
  const struct {
    const char* label;
    float value;
    const char* hover;
  } buttons[] = {
      {"Left", 1.0f,
       "The whole band on the left of the path, looking along the way it was drawn: the path is its right edge"},
      {"Centre", 0.0f, "The band centred on the path"},
      {"Right", -1.0f,
       "The whole band on the right of the path, looking along the way it was drawn: the path is its left edge"},
  };
  for (const auto& b : buttons) {
    ImGui::SameLine();
    // The Selectable gets its text width plus 8 px. Left at the default width it would stretch
    // over the rest of the line and leave no room for the next choice.
    const ImVec2 size = ImGui::CalcTextSize(b.label);
    // Exact float comparison works here because the buttons store these very constants. A value
    // such as 0.3 from the card lights none of the three. Clicking the choice already set reports
    // no change.
    if (ImGui::Selectable(b.label, align == b.value, 0, {size.x + 8.0f, 0}) && align != b.value) {
      align = b.value;
      changed = true;
    }
    gui::hover_text(b.hover);
  }
  // Read after the buttons, so a click on "Left" already shows in the card on this frame.
  float percent = style_edit::align_percent(align);
  if (ui_widgets::section_card(ui_widgets::FloatCard{"Left of path", &percent, 0.0f, 100.0f, 1.0, " %"})) {
    const float next = style_edit::align_from_percent(percent);
    if (next != align) {
      align = next;
      changed = true;
    }
  }
  ImGui::PopID();
  return changed;
}

bool stagger_pair(float& fraction, std::uint32_t& repeats) {
  // Cards edit floats, so the row count goes through a float copy, and round_count turns it back
  // into a whole number from 2 to 8 before it is stored.
  float work = static_cast<float>(repeats);
  bool changed = float_pair(ui_widgets::FloatCard{"Stagger offset", &fraction, 0.05f, 1.0f, 0.05, "×"},
                            ui_widgets::FloatCard{"Repeat rows", &work, 2.0f, 8.0f, 1.0, ""});
  const std::uint32_t next = style_edit::round_count(work, 2, 8);
  if (next != repeats) {
    repeats = next;
    changed = true;
  }
  return changed;
}

bool satin_pattern_picker(std::optional<objects::SatinPattern>& pattern, bool zigzag, const Frame& f) {
  return satin_preview::satin_pattern_picker(f.services.satin, f.thread, pattern, f.services.view,
                                             icon_texture("view_list"), icon_texture("view_grid"), zigzag);
}

bool needle_drop_editor(objects::SatinPattern& pattern, float spacing_mm, bool zigzag) {
  ImGui::PushID("needle_drops");
  // The widgets only gather edits here. They are applied together after the loop, so the offsets
  // are not resized or changed while the loop walks over them.
  style_edit::DropEdits edits;
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Repeat");
  gui::hover_text(
      "Sew each stitch of the pattern this many times side by side, each one still a step further along. The "
      "pattern's cells get this many times longer, and its stitches lean this many times further so that every "
      "drop keeps its own hole.");
  ImGui::SameLine();
  // The stored repeat may lie outside the allowed range; the field shows it clamped.
  std::uint64_t repeat = std::clamp<std::uint32_t>(pattern.repeat, 1, style_edit::kMaxPatternRepeat);
  // The second test repairs such a value without a drag: a stored 0 is shown as 1, differs from
  // the pattern, and is written back as 1.
  if (gui::drag_value("repeat", &repeat, 0.05, 1, style_edit::kMaxPatternRepeat, "×", 80.0f) ||
      repeat != pattern.repeat)
    edits.repeat = static_cast<std::uint32_t>(repeat);
  gui::space(4.0f);
  ui_widgets::bold_text("Needle drops");
  gui::hover_text(zigzag ? "How many spacings along the path each drop lands, compared with a plain zigzag. Drops "
                           "alternate edge to edge, starting on the path's left."
                         : "How many rungs along the column each drop lands, compared with a plain satin. Drops "
                           "alternate rail 1, rail 2, rail 1…");
  const float right = ImGui::GetContentRegionMax().x;
  for (std::size_t i = 0; i < pattern.offsets.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    if (i > 0) {
      ImGui::SameLine();
      // Wraps the 56 px fields by hand: with the right edge at 300 and the cursor at 250, the
      // field would end at 306, so it moves to a new line. The first field needs no test.
      if (ImGui::GetCursorPosX() + 56.0f > right) ImGui::NewLine();
    }
    float v = pattern.offsets[i];
    // Only drops that were dragged are recorded, as index and new value; `v` is a copy and the
    // pattern itself is still untouched.
    if (gui::drag_value("drop", &v, 0.05, -style_edit::kDropLimit, style_edit::kDropLimit, "", 1, 56.0f))
      edits.drops.emplace_back(i, v);
    gui::hover_text(style_edit::drop_hover_text(i));
    ImGui::PopID();
  }
  const std::size_t count = pattern.offsets.size();
  // The two disabled states keep the count between 1 and kMaxDrops as far as these buttons go.
  ImGui::BeginDisabled(count >= style_edit::kMaxDrops);
  edits.add = gui::button("Add drop");
  ImGui::EndDisabled();
  ImGui::SameLine();
  ImGui::BeginDisabled(count <= 1);
  edits.remove = gui::button("Remove drop");
  ImGui::EndDisabled();
  // Applied before the warnings below, so they describe the pattern as it now is and not as it was
  // at the start of the frame.
  const bool changed = style_edit::apply_drop_edits(pattern, edits);
  if (style_edit::drops_share_hole(pattern))
    colored_line(kAmber,
                 "Two drops share a needle hole on one rail: the needle goes back through thread already laid, and "
                 "another hole is left empty.");
  const std::string fade = style_edit::fade_note(pattern, spacing_mm, zigzag);
  if (!fade.empty()) gui::weak_text(gui::TextStyle::Body, fade);
  ImGui::PopID();
  return changed;
}

// The tatami picker: the plain entry (the fill's own stagger), then every
// pattern of the tatami library, each with its swatch. A library entry is
// selected when the style's pattern has its name; picking one copies it
// into the style.
bool tatami_pattern_picker(std::optional<objects::TatamiPattern>& pattern, float stitch_mm, float stagger_fraction,
                           std::uint32_t stagger_repeats, const Frame& f) {
  char detail[96];
  std::snprintf(detail, sizeof detail, "Plain tatami · %.1f mm stitches", static_cast<double>(stitch_mm));
  auto* cache = f.services.tatami;
  // The plain entry is turned into a pattern from the current stitch length and stagger, so its
  // swatch is drawn the same way as the library's and follows those settings.
  const objects::TatamiPattern plain = stitches::stagger_pattern(stitch_mm, stagger_fraction, stagger_repeats);
  // Without a swatch cache the entries carry no texture but are still listed and can still be
  // picked.
  std::vector<swatch_picker::SwatchEntry> list{
      {cache ? tatami_preview::swatch_texture(*cache, "(plain)", plain, f.thread) : nullptr, "None", detail, !pattern}};
  // An empty list for the missing-library case; it must outlive the reference below, which may be
  // bound to it.
  const std::vector<objects::TatamiPattern> none;
  const std::vector<objects::TatamiPattern>& library = f.services.tatami_library ? f.services.tatami_library->patterns : none;
  for (const objects::TatamiPattern& p : library) {
    char d[96];
    const std::size_t rows = p.rows.size();
    // "%zu row%s" takes care of the plural: one row gives "1 row", four give "4 rows".
    std::snprintf(d, sizeof d, "%.1f mm repeat · %zu row%s", static_cast<double>(p.width), rows, rows == 1 ? "" : "s");
    list.push_back({cache ? tatami_preview::swatch_texture(*cache, p.name, p, f.thread) : nullptr, p.name, d,
                    pattern && pattern->name == p.name});
  }
  const std::string header = pattern ? pattern->name : "None";
  const auto clicked =
      swatch_picker::picker_frame({"Tatami pattern", "fill_tatami_patterns", header, ImVec2(56.0f, 56.0f)}, list,
                                  f.services.view, icon_texture("view_list"), icon_texture("view_grid"));
  if (!clicked) return false;
  // Entry 0 is the plain tatami and entry i + 1 is library pattern i, so a click on entry 3 copies
  // library[2]. The copy keeps the style independent of later changes to the library.
  if (*clicked == 0)
    pattern.reset();
  else if (*clicked - 1 < library.size())
    pattern = library[*clicked - 1];
  return true;
}

// The meander picker: the stipple, the fill's own pattern when the library
// has no tile of that name, then the library's tiles, each with its swatch.
// Choosing a tile copies it into the fill.
bool meander_pattern_picker(std::optional<objects::MeanderPattern>& pattern, float spacing_mm, float wiggle,
                            const Frame& f) {
  auto* cache = f.services.meander;
  // The stipple swatch takes the fill's own spacing, wiggle and seed, so it changes along with the
  // fill and after a reseed.
  meander_preview::SwatchSource stipple{f.thread, spacing_mm, wiggle, f.seed, std::nullopt};
  std::vector<swatch_picker::SwatchEntry> list{
      {cache ? meander_preview::swatch_texture(*cache, "(stipple)", stipple) : nullptr, "Stipple",
       "One wandering line, never crossing itself", !pattern}};
  auto detail = [](const objects::MeanderPattern& p) {
    char d[128];
    std::snprintf(d, sizeof d, "%.1f mm repeat · rows %.1f mm apart", static_cast<double>(meander_pattern::repeat_width(p)),
                  static_cast<double>(p.row_pitch_mm));
    return std::string(d);
  };
  // Entry i of the list beyond the stipple (and the fill's own) is tile i.
  const auto* library = f.services.meander_library;
  // True when the library has a tile of the fill's pattern name, even if the contents differ; the
  // fill's pattern then gets no entry of its own.
  const bool own_listed = pattern && library && library->find(pattern->name);
  // List position of the library's first tile: 1 after the stipple alone, 2 when the fill's own
  // pattern sits between them. In the second case a click on entry 3 means tile 1.
  std::size_t first_tile = 1;
  if (pattern && !own_listed) {
    // Tile swatches use fixed spacing, wiggle and seed, so they stay the same whatever the fill's
    // settings are.
    meander_preview::SwatchSource own{f.thread, 2.5f, 0.5f, 0, pattern};
    list.push_back({cache ? meander_preview::swatch_texture(*cache, "(own) " + pattern->name, own) : nullptr,
                    pattern->name, detail(*pattern), true});
    first_tile = 2;
  }
  if (library) {
    for (const auto& tile : library->patterns) {
      meander_preview::SwatchSource source{f.thread, 2.5f, 0.5f, 0, tile};
      const bool chosen = pattern && own_listed && pattern->name == tile.name;
      list.push_back({cache ? meander_preview::swatch_texture(*cache, tile.name, source) : nullptr, tile.name,
                      detail(tile), chosen});
    }
  }
  const std::string header = pattern ? pattern->name : "Stipple";
  const auto clicked =
      swatch_picker::picker_frame({"Meander pattern", "fill_meander_patterns", header, ImVec2(56.0f, 56.0f)}, list,
                                  f.services.view, icon_texture("view_list"), icon_texture("view_grid"));
  if (!clicked) return false;
  if (*clicked == 0) {
    // Clicking the stipple when it is already in use is not an edit, so the object is not marked
    // stale for it.
    if (!pattern) return false;
    pattern.reset();
    return true;
  }
  // The lower bound has to be tested before the subtraction, which is unsigned and would wrap. A
  // click on the fill's own entry, position 1 with first_tile 2, fails this test and changes
  // nothing.
  if (library && *clicked >= first_tile && *clicked - first_tile < library->patterns.size()) {
    const auto& tile = library->patterns[*clicked - first_tile];
    // Compares the whole pattern and not just its name: a tile whose library version differs from
    // the fill's copy is shown as chosen, yet clicking it still brings in the library's version.
    if (pattern && *pattern == tile) return false;
    pattern = tile;
    return true;
  }
  return false;
}

// Both buttons only leave a request in the frame. It travels through the editor's result, and
// stitch_style_section turns it into the message for the designer. Nothing in the fill changes
// here.
void meander_pattern_buttons(Frame& f) {
  if (gui::button("Edit pattern…")) f.designer = DesignerRequest::EditMeander;
  gui::record_item("ui_side_panel.meander", "Edit pattern…");
  gui::hover_text("Change this pattern in the designer; saving updates this fill");
  ImGui::SameLine();
  if (gui::button("New pattern…")) f.designer = DesignerRequest::NewMeander;
  gui::record_item("ui_side_panel.meander", "New pattern…");
  gui::hover_text("Draw a new pattern for this fill");
}

bool motif_repeat_rows(objects::SatinMotif& m, objects::Rgb column_color, bool zigzag) {
  bool changed = false;
  changed |= float_card("Repeat length", &m.length_scale, 0.1f, 10.0f, 0.01, "×");
  gui::hover_text(
      "How long each repeat is, relative to the motif's own proportions. Repeats are always whole, so the column "
      "fits a whole number of them.");
  changed |= float_card("Spacing", &m.spacing_mm, 0.0f, 100.0f, 0.05, " mm");
  gui::hover_text("Bare column left between one repeat and the next. The column still                  starts and "
                  "ends on a repeat; the repeats stretch to fit.");
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Fit");
  ImGui::SameLine();
  // Read once before the combo opens, so both choices are compared with the same state even if the
  // first of them changes m.fit.
  const bool even = m.fit == objects::MotifFit::EvenLength;
  if (gui::begin_combo("##fit", even ? "Even length" : "Keep proportions")) {
    // Selectable also reports a click on the current choice; the extra test keeps that from
    // counting as an edit.
    if (ImGui::Selectable("Keep proportions", !even) && even) {
      m.fit = objects::MotifFit::Proportional;
      changed = true;
    }
    gui::hover_text("Repeats get shorter where the column narrows, so they keep their shape");
    if (ImGui::Selectable("Even length", even) && !even) {
      m.fit = objects::MotifFit::EvenLength;
      changed = true;
    }
    gui::hover_text("Every repeat is the same length; narrow stretches squash it");
    ImGui::EndCombo();
  }
  changed |= gui::checkbox("Flip", &m.flip);
  gui::hover_text("Turn the motif over onto the other side");
  ImGui::SameLine();
  changed |= gui::checkbox("Alternate", &m.alternate);
  gui::hover_text("Flip every other repeat");
  changed |= gui::checkbox(zigzag ? "Zigzag underneath" : "Satin underneath", &m.base_satin);
  gui::hover_text(zigzag ? "Sew the band as a plain zigzag in this object's thread first, and the motif on top"
                         : "Sew the column as plain satin in this object's thread first (with its underlay), and the "
                           "motif on top");
  // The motif's colours, each replaceable for this object.
  std::vector<objects::SlotColor> colours;
  // `objects` can be empty; the motif then ends up with no colours and gets the "nothing that
  // sews" line.
  if (m.objects) {
    std::vector<objects::DesignObject> sewing;
    // Hidden objects, guides and stops are left out, so they do not take up a colour slot. The
    // position in the resulting list is the slot number that color_overrides uses.
    for (const auto& o : *m.objects)
      if (o.visible && !o.is_guide() && !o.is_stop()) sewing.push_back(o);
    colours = objects::distinct_thread_colours(sewing);
  }
  // The repeat settings above were already drawn and may have changed, so `changed` is returned
  // and not false.
  if (colours.empty()) {
    colored_line(kMuted, "This motif has nothing that sews.");
    return changed;
  }
  gui::space(4.0f);
  gui::weak_text(gui::TextStyle::Body, "Motif colours");
  for (std::size_t i = 0; i < colours.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    // color_overrides may be shorter than the colour list, and an entry may be empty. Both mean
    // that the motif's own colour applies.
    const bool has = i < m.color_overrides.size() && m.color_overrides[i].has_value();
    const objects::Rgb shown = has ? m.color_overrides[i]->color : colours[i].color;
    // ColorEdit3 works on floats from 0 to 1. A stored 200 becomes 0.784 and lround of 0.784 * 255
    // gives 200 again, so showing a colour does not alter it.
    float f[3] = {shown.r / 255.0f, shown.g / 255.0f, shown.b / 255.0f};
    if (ImGui::ColorEdit3("##colour", f,
                          ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel | ImGuiColorEditFlags_Uint8)) {
      const objects::Rgb picked{static_cast<std::uint8_t>(std::lround(f[0] * 255.0f)),
                                static_cast<std::uint8_t>(std::lround(f[1] * 255.0f)),
                                static_cast<std::uint8_t>(std::lround(f[2] * 255.0f))};
      // Only a colour that differs from the shown one creates an override.
      if (!(picked == shown)) {
        style_edit::set_color_override(m.color_overrides, i, objects::SlotColor{picked, std::nullopt});
        changed = true;
      }
    }
    ImGui::SameLine();
    ImGui::TextUnformatted(("Colour " + std::to_string(i + 1)).c_str());
    ImGui::SameLine();
    if (gui::button("Column")) {
      // Stores the column's present colour as a fixed override; it does not follow the thread if
      // that is changed later.
      style_edit::set_color_override(m.color_overrides, i, objects::SlotColor{column_color, std::nullopt});
      changed = true;
    }
    gui::hover_text("Sew this part in the column's own thread");
    // `has` was read before the picker and the "Column" button, so after the first override
    // "Reset" appears on the next frame.
    if (has) {
      ImGui::SameLine();
      if (gui::button("Reset")) {
        style_edit::set_color_override(m.color_overrides, i, std::nullopt);
        changed = true;
      }
      gui::hover_text("Back to the motif's own colour");
    }
    ImGui::PopID();
  }
  return changed;
}

// The motif picker: "None" (the plain band), the style's own motif as
// "Saved in this design" unless it is a library motif as loaded, then the
// library's motifs. Picking a library motif copies it into the style and
// keeps the repeat settings; its colours start from the motif's own. The
// key texts start with a NUL byte so that no motif name can equal them.
bool satin_motif_picker(std::optional<objects::SatinMotif>& motif, objects::Rgb column_color, bool zigzag,
                        const Frame& f) {
  bool changed = false;
  // The lengths are given explicitly because a string built from the bare literal would stop at
  // the leading NUL, leaving all three keys empty and equal. They count the NUL: 1 + 4 for "none",
  // 1 + 7 for "current", 1 + 8 for "library:".
  static const std::string kPlainKey("\0none", 5);
  static const std::string kCurrentKey("\0current", 8);
  static const std::string kLibraryKey("\0library:", 9);
  motif_preview::MotifSwatchCache* cache = f.services.motif;
  const std::vector<motif::MotifEntry> no_motifs;
  const std::vector<motif::MotifEntry>& library = f.services.motif_library ? f.services.motif_library->motifs : no_motifs;
  // A motif is matched by its objects and not by its name. Different repeat settings or colour
  // overrides do not break the match, while a motif of the same name with other objects counts as
  // the design's own.
  const auto from_library = [&](const motif::MotifEntry& e) { return motif && motif->objects == e.motif.objects; };
  const bool own_listed = motif && std::none_of(library.begin(), library.end(), from_library);
  const gui::Texture* plain = cache ? motif_preview::motif_swatch_texture(*cache, kPlainKey, std::nullopt, f.thread)
                                    : nullptr;
  // The plain entry is selected exactly when the style has no motif.
  std::vector<swatch_picker::SwatchEntry> list{{plain, "None", zigzag ? "Plain zigzag" : "Plain satin", !motif}};
  if (own_listed) {
    const gui::Texture* own = cache ? motif_preview::motif_swatch_texture(*cache, kCurrentKey, motif, f.thread) : nullptr;
    list.push_back({own, motif->name, "Saved in this design", true});
  }
  // Position of the first library motif: 2 when the design's own motif is listed, otherwise 1.
  const std::size_t first_library = list.size();
  for (const motif::MotifEntry& e : library) {
    const gui::Texture* t =
        cache ? motif_preview::motif_swatch_texture(*cache, kLibraryKey + e.motif.name, e.motif, f.thread) : nullptr;
    const std::string size = motif_authoring::size_summary(e.motif);
    list.push_back({t, e.motif.name, size, from_library(e), size});
  }
  const std::string header = motif ? motif->name : "None";
  const auto clicked = swatch_picker::picker_frame({"Motif", "satin_motifs", header, ImVec2(100.0f, 44.0f)}, list,
                                                   f.services.view, icon_texture("view_list"),
                                                   icon_texture("view_grid"));
  // A click on the design's own entry satisfies neither branch, as its position 1 is below
  // first_library, so it leaves the motif alone.
  if (clicked && *clicked == 0 && motif) {
    motif.reset();
    changed = true;
  } else if (clicked && *clicked >= first_library && *clicked - first_library < library.size()) {
    const objects::SatinMotif& picked = library[*clicked - first_library].motif;
    // Picking the motif already in use is ignored; otherwise the colour overrides would be lost
    // for nothing.
    if (!motif || motif->objects != picked.objects) {
      objects::SatinMotif next = picked;
      // The repeat settings belong to the column, so they survive a change of motif. The overrides
      // are not carried over: they are stored by slot number and would land on unrelated colours
      // of the new motif.
      if (motif) {
        next.length_scale = motif->length_scale;
        next.spacing_mm = motif->spacing_mm;
        next.fit = motif->fit;
        next.flip = motif->flip;
        next.alternate = motif->alternate;
        next.base_satin = motif->base_satin;
      }
      motif = std::move(next);
      changed = true;
    }
  }
  if (library.empty()) gui::weak_text(gui::TextStyle::Body, "Make one: select some objects, then Tools → Create motif…");
  // Tested after the pick, so a motif chosen on this frame shows its rows at once and "None" hides
  // them at once.
  if (motif) changed |= motif_repeat_rows(*motif, column_color, zigzag);
  return changed;
}

void underlay_button(const std::string& summary, Frame& f) {
  // The summary with the underlay icon before it, when the icon is loaded.
  const std::string text = "Underlay: " + summary;
  const gui::Texture* icon = icon_texture("prop_underlay");
  if (!icon) {
    if (gui::button(text.c_str())) f.underlay_tab = true;
  } else {
    const ImGuiStyle& st = ImGui::GetStyle();
    const ImVec2 label = ImGui::CalcTextSize(text.c_str());
    const float margin = gui::metrics().button_margin.x;
    // Room for margin, 16 px icon, gap, text and margin, but at least the minimum interactive
    // size. With margins of 8, a gap of 4 and a 100 px text: 16 + 16 + 4 + 100 = 136.
    const ImVec2 size(std::max(margin * 2 + 16.0f + st.ItemInnerSpacing.x + label.x, gui::metrics().min_interactive.x),
                      std::max(label.y + 2 * gui::metrics().button_margin.y, gui::metrics().min_interactive.y));
    ImGui::PushID("underlay_summary");
    // The button has no visible label; icon and text are painted over it below. The ID scope keeps
    // its name local to this row.
    if (ImGui::Button("##underlay", size)) f.underlay_tab = true;
    ImGui::PopID();
    // This refers to the last item drawn, so no other widget may come between the button and this
    // line.
    const ImVec2 a = ImGui::GetItemRectMin();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
    const float cy = a.y + size.y * 0.5f;
    dl->AddImage(icon->id(), ImVec2(a.x + margin, cy - 8.0f), ImVec2(a.x + margin + 16.0f, cy + 8.0f), ImVec2(0, 0),
                 ImVec2(1, 1), ink);
    dl->AddText(ImVec2(a.x + margin + 16.0f + st.ItemInnerSpacing.x, cy - label.y * 0.5f), ink, text.c_str());
  }
  gui::hover_text("Edit underlay in the Underlay tab");
}

// ---- Kind tiles -------------------------------------------------------------

bool stitch_kind_tile(const char* label, const gui::Texture* icon, bool selected, float width) {
  // ImGui does not accept a zero-sized invisible button, so a very narrow panel still gets a width
  // of 1.
  const bool clicked = ImGui::InvisibleButton(label, {std::max(width, 1.0f), 60.0f});
  // A tile scrolled out of view skips the painting but still passes on the button's result.
  if (!ImGui::IsItemVisible()) return clicked;
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  ImDrawList* d = ImGui::GetWindowDrawList();
  d->AddRectFilled(lo, hi, selected ? IM_COL32(251, 246, 238, 255) : IM_COL32(245, 239, 230, 255), 5.0f);
  d->AddRect(lo, hi, selected ? kInk : IM_COL32(220, 215, 207, 255), 5.0f, 0, selected ? 2.0f : 0.8f);
  // The picture area leaves 5 px at the top and 23 px at the bottom for the label, so in a 60 px
  // tile it is 32 px high.
  const ImVec2 wlo{lo.x + 5.0f, lo.y + 5.0f}, whi{hi.x - 5.0f, hi.y - 23.0f};
  d->AddRectFilled(wlo, whi, IM_COL32(251, 246, 238, 255), 4.0f);
  d->AddRect(wlo, whi, IM_COL32(220, 215, 207, 255), 4.0f, 0, 0.8f);
  if (icon) {
    // The icon is a square with 3 px to spare on each side: in a 32 px high area at most 26 px. On
    // a tile too narrow for that the side can fall to zero or below, and nothing is drawn.
    const float side = std::min(whi.x - wlo.x, whi.y - wlo.y) - 6.0f;
    if (side > 0.0f) draw_icon_texture(*icon, {(wlo.x + whi.x) * 0.5f, (wlo.y + whi.y) * 0.5f}, side, kInk);
  }
  ImFont* font = ImGui::GetFont();
  float size = 12.0f;
  const float w = font->CalcTextSizeA(size, FLT_MAX, 0.0f, label).x;
  const float card_w = hi.x - lo.x;
  // Shrinks a label that is too wide for the card, down to 8 px at the least. A label 80 px wide
  // at size 12 on a 70 px card gets 12 * 64 / 80 = 9.6.
  if (w > card_w - 6.0f && w > 0.0f) size = std::max(8.0f, 12.0f * (card_w - 6.0f) / w);
  // Measured again at the final size, as the centring below would be off with the width taken at
  // size 12.
  const ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, 0.0f, label);
  d->AddText(font, size, {(lo.x + hi.x - ts.x) * 0.5f, hi.y - 9.0f - ts.y * 0.5f}, kInk, label);
  return clicked;
}

struct Tile {
  const char* label;
  const char* icon;
  StitchKind kind;
};

bool stitch_kind_picker(StitchStyle& style) {
  static constexpr Tile kRows[2][4] = {
      {{"Running", "stitch_running", StitchKind::Running},
       {"Bean", "stitch_bean", StitchKind::Bean},
       {"Wide run", "stitch_wide_run", StitchKind::WideRun},
       {"Zigzag", "stitch_zigzag", StitchKind::Zigzag}},
      {{"Fill", "stitch_fill", StitchKind::Fill},
       {"Appliqué", "stitch_applique", StitchKind::Applique},
       {"Decorative", "stitch_decorative", StitchKind::Decorative},
       {"Motif", "stitch_motif", StitchKind::Motif}},
  };
  bool changed = false;
  ImGui::PushID("stitch_kind_tiles");
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {4.0f, 4.0f});
  // Four tiles with three 4 px gaps: 300 px of room gives (300 - 12) / 4 = 72 px a tile.
  const float width = (ImGui::GetContentRegionAvail().x - 12.0f) * 0.25f;
  for (const auto& row : kRows) {
    for (std::size_t i = 0; i < 4; ++i) {
      if (i) ImGui::SameLine();
      if (stitch_kind_tile(row[i].label, icon_texture(row[i].icon), style.kind() == row[i].kind, width)) {
        // The whole style is replaced here. Pointers into the old one would no longer hold, which
        // is why stitch_style_editor looks up the section's style only after this picker. The
        // tiles still to be drawn already compare against the new kind.
        style = objects::switch_kind(style, row[i].kind);
        changed = true;
      }
      gui::record_item("stitch_style", row[i].label);
    }
    gui::space(4.0f);
  }
  ImGui::PopStyleVar();
  ImGui::PopID();
  return changed;
}

bool fill_type_picker(S::Fill& fill) {
  static constexpr struct {
    const char* label;
    const char* icon;
    FillKind kind;
  } kTiles[] = {{"Parallel", "fill_parallel", FillKind::Parallel},
                {"Circular", "fill_circular", FillKind::Circular},
                {"Spiral", "fill_spiral", FillKind::Spiral},
                {"Satin", "fill_satin", FillKind::Satin},
                {"Meander", "fill_meander", FillKind::Meander}};
  bool changed = false;
  ImGui::PushID("fill_type_tiles");
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {4.0f, 4.0f});
  // A quarter of the width, as in the kind tiles above, so both pickers have tiles of the same
  // size although these rows hold three and two.
  const float width = (ImGui::GetContentRegionAvail().x - 12.0f) * 0.25f;
  const float x0 = ImGui::GetCursorPosX();
  // Moves the cursor to an offset from the row's start, rounded to 1/32 of a pixel.
  auto lead = [&](float v) { ImGui::SetCursorPosX(x0 + std::round(v * 32.0f) / 32.0f); };
  for (std::size_t i = 0; i < 5; ++i) {
    // Centres three tiles: they leave one tile and one gap free, and half of that goes to the
    // left. With 72 px tiles the offset is 38.
    if (i == 0) lead((4.0f + width) / 2.0f);
    if (i == 3) {
      gui::space(4.0f);
      // Two tiles leave two tiles and two gaps free, so the offset is one of each: 76 px with 72
      // px tiles.
      lead(4.0f + width);
    }
    // Tiles 0 and 3 begin a row; the others continue the current one.
    if (i != 0 && i != 3) ImGui::SameLine();
    if (stitch_kind_tile(kTiles[i].label, icon_texture(kTiles[i].icon), objects::fill_kind(fill.algorithm) == kTiles[i].kind,
                         width)) {
      objects::switch_fill_algorithm(fill, kTiles[i].kind);
      changed = true;
    }
    gui::record_item("stitch_style", kTiles[i].label);
  }
  ImGui::PopStyleVar();
  ImGui::PopID();
  return changed;
}

// ---- Sections ---------------------------------------------------------------

bool running_section(S::Running& r, Frame& f) {
  bool c = float_card("Spacing", &r.spacing_mm, 0.1f, 10.0f, 0.05, " mm");
  // The results are joined with |= and not with ||, which would stop calling, and so stop drawing,
  // the later rows as soon as one had changed.
  c |= random_length_row(r.random_fraction, f);
  c |= redwork_options(r.redwork);
  return c;
}

bool bean_section(S::Bean& b, Frame& f) {
  // The count is a small integer edited through a float copy; it is rounded into 1 to 5 first, so
  // the narrowing cast cannot overflow.
  float repeat = static_cast<float>(b.repeat_count);
  bool c = float_pair(ui_widgets::FloatCard{"Spacing", &b.spacing_mm, 0.1f, 10.0f, 0.05, " mm"},
                      ui_widgets::FloatCard{"Repeat Count", &repeat, 1.0f, 5.0f, 1.0, ""});
  const auto next = static_cast<std::uint8_t>(style_edit::round_count(repeat, 1, 5));
  if (next != b.repeat_count) {
    b.repeat_count = next;
    c = true;
  }
  c |= random_length_row(b.random_fraction, f);
  c |= redwork_options(b.redwork);
  return c;
}

bool zigzag_section(S::Zigzag& z, const Frame& f) {
  bool c = float_pair(ui_widgets::FloatCard{"Spacing", &z.spacing_mm, 0.2f, 20.0f, 0.05, " mm"},
                      ui_widgets::FloatCard{"Width", &z.width_mm, 0.5f, 20.0f, 0.1, " mm"});
  c |= float_card("Pull comp", &z.pull_comp_mm, 0.0f, 1.0f, 0.01, " mm");
  c |= band_align_rows(z.align);
  c |= optional_length_field("Max stitch length", z.max_stitch_mm, 6.0f, 1.0f, 20.0f, 0.1);
  gui::space(6.0f);
  c |= satin_pattern_picker(z.pattern, true, f);
  // The drop editor needs a pattern to work on. It follows the picker, so it opens on the frame in
  // which the pattern is chosen and vanishes on the one in which it is removed.
  if (z.pattern) c |= needle_drop_editor(*z.pattern, z.spacing_mm, true);
  return c;
}

bool row_pattern_fields(std::optional<objects::TatamiPattern>& pattern, float& stitch_mm, float& pattern_scale,
                        std::uint32_t& row_repeat, std::optional<float> max_stitch_mm) {
  bool c = false;
  // Without a pattern the stitch length is set directly. With one, the rows come from the pattern,
  // so the length field gives way to a scale and a row repeat; stitch_mm keeps its value in the
  // meantime.
  if (!pattern) {
    c |= float_card("Stitch length", &stitch_mm, 0.3f, 20.0f, 0.05, " mm");
  } else {
    float work = static_cast<float>(row_repeat);
    c |= float_pair(ui_widgets::FloatCard{"Pattern scale", &pattern_scale, 0.1f, 10.0f, 0.01, "×"},
                    ui_widgets::FloatCard{"Row repeat", &work, 1.0f, 20.0f, 1.0, "×"});
    const std::uint32_t next = style_edit::round_count(work, 1, 20);
    if (next != row_repeat) {
      row_repeat = next;
      c = true;
    }
    // The stitches the pattern makes at its scale, against the style's max.
    tatami_authoring::draw_stitch_length_notes(stitches::scale_row_pattern(*pattern, pattern_scale), max_stitch_mm);
  }
  return c;
}

bool wide_run_section(S::WideRun& w, const Frame& f) {
  float rows = static_cast<float>(w.rows);
  bool c = float_pair(ui_widgets::FloatCard{"Rows", &rows, 1.0f, 64.0f, 1.0, ""},
                      ui_widgets::FloatCard{"Row spacing", &w.row_spacing_mm, 0.1f, 3.0f, 0.05, " mm"});
  const std::uint32_t next = style_edit::round_count(rows, 1, 64);
  if (next != w.rows) {
    w.rows = next;
    c = true;
  }
  // Placed after the rounding above, so the width is worked out from the whole number of rows that
  // is stored.
  small_note(style_edit::band_width_note(w.rows, w.row_spacing_mm));
  gui::space(4.0f);
  c |= tatami_pattern_picker(w.pattern, w.stitch_mm, w.stagger_fraction, w.stagger_repeats, f);
  gui::space(4.0f);
  // Follows the picker, so the fields match a pattern chosen or removed just now. Max stitch
  // length is passed by value, as it only feeds the notes about the stitches the pattern makes.
  c |= row_pattern_fields(w.pattern, w.stitch_mm, w.pattern_scale, w.pattern_row_repeat, w.max_stitch_mm);
  // The stagger shapes the plain rows only, so the pair is hidden when a pattern sets them.
  if (!w.pattern) c |= stagger_pair(w.stagger_fraction, w.stagger_repeats);
  c |= optional_length_field("Max stitch length", w.max_stitch_mm, 12.0f, 0.5f, 20.0f, 0.1);
  return c;
}

bool fill_guide_combo(const Frame& f, std::optional<std::uint32_t>& guide_id) {
  bool c = false;
  // An id that matches none of the listed guides is shown as "None"; the stored id stays until an
  // entry is picked.
  std::string shown = "None";
  for (const auto& [id, name] : f.guide_choices)
    if (id && guide_id && *id == *guide_id) shown = name;
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Guide");
  ImGui::SameLine();
  if (gui::begin_combo("##fill_guide", shown.c_str())) {
    for (std::size_t i = 0; i < f.guide_choices.size(); ++i) {
      const auto& [id, name] = f.guide_choices[i];
      ImGui::PushID(static_cast<int>(i));
      // Entry 0 has an empty id, which equals an empty guide_id, so "None" needs no special case.
      // The index pushed above keeps guides that share a name apart.
      if (ImGui::Selectable(name.c_str(), id == guide_id) && id != guide_id) {
        guide_id = id;
        c = true;
      }
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  return c;
}

bool cut_lines_section(const Frame& f, std::vector<std::uint32_t>& ids) {
  bool c = false;
  // ImGui takes the ID from the part after "###" alone. The count in the visible title can
  // therefore change without the node being treated as a new one and losing its open state.
  const std::string title = style_edit::cut_lines_header(ids.size()) + "###cut_lines";
  // Applies the first time only: the node starts open if the fill has cut lines, and after that
  // the user's own opening and closing counts.
  ImGui::SetNextItemOpen(!ids.empty(), ImGuiCond_Once);
  if (ImGui::TreeNodeEx(title.c_str(), ImGuiTreeNodeFlags_SpanAvailWidth)) {
    ImGui::TextWrapped("Stitches crossing a cut line are split on it.");
    // Starts at 1 to skip the "None" entry, the only one without an id.
    for (std::size_t i = 1; i < f.guide_choices.size(); ++i) {
      const std::uint32_t id = *f.guide_choices[i].first;
      bool on = std::find(ids.begin(), ids.end(), id) != ids.end();
      ImGui::PushID(static_cast<int>(id));
      if (gui::checkbox(f.guide_choices[i].second.c_str(), &on)) c |= style_edit::set_cut_line(ids, id, on);
      ImGui::PopID();
    }
    ImGui::TreePop();
  }
  return c;
}

bool fill_rule_combo(objects::FillRule& rule) {
  bool c = false;
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Fill rule");
  ImGui::SameLine();
  const bool nonzero = rule == objects::FillRule::NonZero;
  if (gui::begin_combo("##fill_rule", nonzero ? "Non-zero" : "Even-odd")) {
    if (ImGui::Selectable("Even-odd", !nonzero) && nonzero) {
      rule = objects::FillRule::EvenOdd;
      c = true;
    }
    if (ImGui::Selectable("Non-zero", nonzero) && !nonzero) {
      rule = objects::FillRule::NonZero;
      c = true;
    }
    ImGui::EndCombo();
  }
  gui::space(6.0f);
  return c;
}

void gradient_preview_strip(ImDrawList* d, ImVec2 lo, ImVec2 hi, const std::vector<objects::GradientStop>& stops) {
  // Texture position of a plain white pixel, so the vertex colours come out unchanged.
  const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
  // 96 quads of 6 indices and 97 columns of 2 vertices. The writes below must add up to exactly
  // these 576 indices and 194 vertices.
  d->PrimReserve(96 * 6, 97 * 2);
  // Read after the reservation, which may restart the numbering for a large draw list, and before
  // the first vertex, since each write moves the counter on.
  const auto base = static_cast<ImDrawIdx>(d->_VtxCurrentIdx);
  for (int i = 0; i <= 96; ++i) {
    const float t = static_cast<float>(i) / 96.0f;
    const objects::Rgb c = satin_convert::gradient_color_at(stops, t);
    const ImU32 col = IM_COL32(c.r, c.g, c.b, 255);
    const float x = lo.x + t * (hi.x - lo.x);
    d->PrimWriteVtx({x, lo.y}, uv, col);
    d->PrimWriteVtx({x, hi.y}, uv, col);
  }
  for (int i = 1; i <= 96; ++i) {
    // First vertex of the quad's left column: `a` and a + 1 are its top and bottom, a + 2 and a +
    // 3 those of the right column. The two triangles share the diagonal from a + 1 to a + 2.
    const auto a = static_cast<ImDrawIdx>(base + 2 * i - 2);
    d->PrimWriteIdx(a);
    d->PrimWriteIdx(static_cast<ImDrawIdx>(a + 1));
    d->PrimWriteIdx(static_cast<ImDrawIdx>(a + 2));
    d->PrimWriteIdx(static_cast<ImDrawIdx>(a + 1));
    d->PrimWriteIdx(static_cast<ImDrawIdx>(a + 2));
    d->PrimWriteIdx(static_cast<ImDrawIdx>(a + 3));
  }
  d->AddRect(lo, hi, IM_COL32(220, 215, 207, 255));
}

// Draws the ramp with one handle a stop below it. Pressing a handle selects its stop, dragging
// moves it, and a double click on the strip inserts a new one.
bool gradient_ramp(std::vector<objects::GradientStop>& stops, std::size_t& selected) {
  bool changed = false;
  ImGui::PushID("gradient_ramp");
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 16.0f);
  // The ramp is inset by half a handle on both sides, so the handles at 0 and 1 stay inside the
  // row. With a width of 215 the span is 200, and a stop at 0.25 sits 50 px from the left end.
  const float left = top.x + 7.5f, span = std::max(width - 15.0f, 1.0f);
  ImGui::InvisibleButton("strip", {width, 30.0f});
  const bool strip_hovered = ImGui::IsItemHovered();
  const bool strip_double = strip_hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
  ImDrawList* d = ImGui::GetWindowDrawList();
  gradient_preview_strip(d, {left, top.y}, {left + span, top.y + 30.0f}, stops);
  if (strip_hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  const float hy = top.y + 30.0f + 2.0f;
  // Set when a handle is hovered or held, so that a double click meant for a handle does not also
  // insert a stop.
  bool handle_took = false;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const float x = left + stops[i].pos * span;
    ImGui::SetCursorScreenPos({x - 7.5f, hy});
    ImGui::PushID(static_cast<int>(i));
    ImGui::InvisibleButton("handle", {15.0f, 15.0f});
    if (ImGui::IsItemHovered() || ImGui::IsItemActive()) {
      ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
      handle_took = true;
    }
    // A press selects the stop even when no drag follows.
    if (ImGui::IsItemActivated()) selected = i;
    if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
      selected = i;
      // The inverse of the placement above: the mouse position as a fraction of the span. It can
      // fall outside 0 to 1 when the mouse leaves the ramp.
      changed |= style_edit::move_stop(stops, i, (ImGui::GetIO().MousePos.x - left) / span);
    }
    // Worked out again after the move, so the handle is painted where the stop now is.
    const float cx = left + stops[i].pos * span;
    const ImU32 fill = IM_COL32(stops[i].color.r, stops[i].color.g, stops[i].color.b, 255);
    d->AddTriangleFilled({cx, hy}, {cx - 7.5f, hy + 5.0f}, {cx + 7.5f, hy + 5.0f}, fill);
    d->AddRectFilled({cx - 7.5f, hy + 5.0f}, {cx + 7.5f, hy + 15.0f}, fill, 2.0f);
    const bool sel = i == selected;
    d->AddRect({cx - 7.5f, hy + 5.0f}, {cx + 7.5f, hy + 15.0f}, sel ? kInk : IM_COL32(220, 215, 207, 255), 2.0f, 0,
               sel ? 2.0f : 1.0f);
    ImGui::PopID();
  }
  // The handles were placed at absolute positions. Moving the cursor below them and adding an
  // empty item gives the layout the true height, 30 + 2 + 17 = 49 px.
  ImGui::SetCursorScreenPos({top.x, hy + 17.0f});
  ImGui::Dummy({width, 0.0f});
  // The insertion waits until the handle loop is over, because it needs handle_took from all
  // handles and would shift the loop's indices.
  if (strip_double && !handle_took) {
    style_edit::insert_stop_at(stops, (ImGui::GetIO().MousePos.x - left) / span, selected);
    changed = true;
  }
  ImGui::PopID();
  return changed;
}

bool gradient_stop_row(std::vector<objects::GradientStop>& stops, std::size_t& selected) {
  bool changed = false;
  if (stops.empty()) return false;
  // The ramp drawn just before may have changed the stops, so the index is brought into range
  // before it is used.
  selected = style_edit::clamp_stop_index(selected, stops.size());
  ImGui::PushID("gradient_stop_row");
  // A reference into the vector: adding or removing a stop further down can make it invalid, so
  // those steps come last and use the index.
  objects::GradientStop& s = stops[selected];
  float f[3] = {s.color.r / 255.0f, s.color.g / 255.0f, s.color.b / 255.0f};
  if (ImGui::ColorEdit3("##stop_colour", f,
                        ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel | ImGuiColorEditFlags_Uint8)) {
    const objects::Rgb picked{static_cast<std::uint8_t>(std::lround(f[0] * 255.0f)),
                              static_cast<std::uint8_t>(std::lround(f[1] * 255.0f)),
                              static_cast<std::uint8_t>(std::lround(f[2] * 255.0f))};
    if (!(picked == s.color)) {
      s.color = picked;
      // A colour mixed by hand no longer comes from the recorded source, so that link is dropped.
      s.source.reset();
      changed = true;
    }
  }
  ImGui::SameLine();
  const auto [lo, hi] = style_edit::stop_range(stops, selected);
  float percent = s.pos * 100.0f;
  // Shown in percent, stored as a fraction: a stop at 0.25 reads 25 %. stop_range supplies the
  // limits for this stop.
  if (gui::drag_value("stop_pos", &percent, 0.5, lo * 100.0f, hi * 100.0f, " %", -1, 90.0f)) {
    s.pos = percent / 100.0f;
    changed = true;
  }
  ImGui::SameLine();
  if (gui::button("+")) {
    style_edit::add_stop_beside(stops, selected);
    changed = true;
  }
  gui::hover_text("Add a stop beside the selected one");
  ImGui::SameLine();
  // With two stops left the button is disabled, so a ramp cannot be taken below two from here.
  ImGui::BeginDisabled(stops.size() <= 2);
  const bool minus = gui::button("−");
  ImGui::EndDisabled();
  gui::hover_text("Remove the selected stop");
  if (minus) changed |= style_edit::remove_stop(stops, selected);
  ImGui::PopID();
  return changed;
}

bool gradient_direction_row(objects::FillGradient& g, std::size_t& selected) {
  bool changed = false;
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Direction");
  ImGui::SameLine();
  const bool radial = g.shape == objects::GradientShape::Radial;
  ImGui::SetNextItemWidth(100.0f);
  if (gui::begin_combo("##gradient_shape", radial ? "Radial" : "Linear")) {
    if (ImGui::Selectable("Linear", !radial) && radial) {
      g.shape = objects::GradientShape::Linear;
      changed = true;
    }
    if (ImGui::Selectable("Radial", radial) && !radial) {
      g.shape = objects::GradientShape::Radial;
      changed = true;
    }
    ImGui::EndCombo();
  }
  ImGui::SameLine();
  if (gui::button("Reverse")) {
    style_edit::reverse_stops(g.stops, selected);
    changed = true;
  }
  gui::hover_text("Flip the ramp end for end");
  return changed;
}

bool gradient_rows(S::Fill& fill, const objects::DesignObject& o, Frame& f) {
  bool changed = false;
  bool on = fill.gradient.has_value();
  // Governs the check box alone. A gradient the fill already has is still drawn and edited below,
  // whatever this says.
  const bool enabled = style_edit::gradient_toggle_enabled(fill);
  ImGui::BeginDisabled(!enabled);
  if (gui::checkbox("Gradient", &on) && enabled) {
    if (on) {
      // The new ramp is built from the fill and the object's own thread colour.
      fill.gradient = objects::default_fill_gradient(fill, o.thread_color, o.thread_color_source);
    } else {
      fill.gradient.reset();
    }
    changed = true;
  }
  ImGui::EndDisabled();
  gui::hover_text("Blend this fill through several thread colours",
                  "Only fills sewn in rows — parallel and satin — can be blended through several colours");
  if (!fill.gradient) return changed;
  // Possible when the fill type was switched while a gradient was set: the gradient is kept and
  // the warning explains the result.
  if (!style_edit::fill_has_rows(fill.algorithm)) {
    ImGui::PushFont(gui::font(gui::TextStyle::Small));
    colored_line(kAmber,
                 "This fill has no rows for the ramp to follow, so every pass sews as scattered arcs with a trim "
                 "between them. Use a parallel or satin fill, or turn the gradient off.");
    ImGui::PopFont();
  }
  objects::FillGradient& g = *fill.gradient;
  // The key includes the object's id, so each object has its own remembered stop from one frame to
  // the next.
  const ImGuiID key = gui::id("fill_gradient_stop", o.id);
  const std::size_t* stored = gui::memory().get<std::size_t>(key);
  // Nothing stored yet means stop 0. The stored index may be past the end if the stops have
  // changed since the last frame.
  std::size_t selected = style_edit::clamp_stop_index(stored ? *stored : 0, g.stops.size());
  changed |= gradient_ramp(g.stops, selected);
  gui::space(4.0f);
  changed |= gradient_stop_row(g.stops, selected);
  gui::space(4.0f);
  changed |= gradient_direction_row(g, selected);
  if (g.shape == objects::GradientShape::Linear)
    changed |= float_card("Angle", &g.angle_deg, -180.0f, 180.0f, 1.0, "°");
  changed |= float_card("Blend", &g.blend, 0.0f, 1.0f, 0.01, "×");
  small_note(style_edit::blend_note(g.blend));
  // The rows above may have added or removed stops, so the index is checked once more before it is
  // remembered and handed to the list.
  selected = style_edit::clamp_stop_index(selected, g.stops.size());
  gui::memory().insert(key, selected);
  f.gradient_stop = selected;
  return changed;
}

bool fill_section(S::Fill& fill, const objects::DesignObject& o, Frame& f) {
  bool c = false;
  ui_widgets::bold_text("Fill type");
  gui::space(2.0f);
  // Comes first because it can replace the algorithm; the branches below then read the new one,
  // and no pointer into the old one is held.
  c |= fill_type_picker(fill);
  if (fill.algorithm.is<FillAlgorithm::Parallel>()) c |= fill_guide_combo(f, fill.guide_id);
  gui::space(2.0f);
  // "None" is always in the list, so a size above 1 means that the design has at least one guide.
  if (f.guide_choices.size() > 1) {
    c |= cut_lines_section(f, fill.cut_guide_ids);
  } else {
    small_note("Add a Guide to cut seams into this fill.");
  }
  gui::space(2.0f);
  if (auto* p = fill.algorithm.get_if<FillAlgorithm::Parallel>()) {
    c |= float_pair(ui_widgets::FloatCard{"Row spacing", &p->spacing_mm, 0.1f, 10.0f, 0.05, " mm"},
                    ui_widgets::FloatCard{"Angle", &p->angle_deg, -180.0f, 180.0f, 1.0, "°"});
    gui::space(4.0f);
    c |= tatami_pattern_picker(p->pattern, p->stitch_mm, p->stagger_fraction, p->stagger_repeats, f);
    gui::space(4.0f);
    // Gets the maximum as it stood before its own field below is drawn; a change to it reaches the
    // notes on the next frame.
    c |= row_pattern_fields(p->pattern, p->stitch_mm, p->pattern_scale, p->pattern_row_repeat, p->max_stitch_mm);
    c |= optional_length_field("Min stitch length", p->min_stitch_mm, 0.5f, 0.1f, 5.0f, 0.05);
    c |= optional_length_field("Max stitch length", p->max_stitch_mm, 12.0f, 0.5f, 20.0f, 0.1);
    c |= float_card("Max link length", &p->max_link_mm, 0.0f, 12.0f, 0.1, " mm");
    small_note("Row-to-row moves longer than this jump");
    // Stagger and random length belong to the plain rows, so both are hidden while a pattern is
    // set.
    if (!p->pattern) {
      gui::space(6.0f);
      ImGui::Separator();
      gui::space(6.0f);
      c |= stagger_pair(p->stagger_fraction, p->stagger_repeats);
      c |= random_length_row(p->random_fraction, f);
    }
  } else if (auto* ci = fill.algorithm.get_if<FillAlgorithm::Circular>()) {
    c |= float_pair(ui_widgets::FloatCard{"Ring spacing", &ci->spacing_mm, 0.1f, 10.0f, 0.05, " mm"},
                    ui_widgets::FloatCard{"Stitch length", &ci->stitch_mm, 0.3f, 20.0f, 0.05, " mm"});
    c |= float_card("Seam offset per ring", &ci->seam_offset_deg, 0.0f, 360.0f, 1.0, "°");
    c |= optional_length_field("Min stitch length", ci->min_stitch_mm, 0.5f, 0.1f, 5.0f, 0.05);
    c |= optional_length_field("Max stitch length", ci->max_stitch_mm, 12.0f, 0.5f, 20.0f, 0.1);
  } else if (auto* sp = fill.algorithm.get_if<FillAlgorithm::Spiral>()) {
    c |= float_pair(ui_widgets::FloatCard{"Ring spacing", &sp->spacing_mm, 0.1f, 10.0f, 0.05, " mm"},
                    ui_widgets::FloatCard{"Stitch length", &sp->stitch_mm, 0.3f, 20.0f, 0.05, " mm"});
    c |= optional_length_field("Min stitch length", sp->min_stitch_mm, 0.5f, 0.1f, 5.0f, 0.05);
    c |= optional_length_field("Max stitch length", sp->max_stitch_mm, 12.0f, 0.5f, 20.0f, 0.1);
  } else if (auto* m = fill.algorithm.get_if<FillAlgorithm::Meander>()) {
    gui::space(4.0f);
    // The designer's buttons come first: below the picker they would sit at
    // the foot of a short window, out of sight.
    meander_pattern_buttons(f);
    gui::space(4.0f);
    c |= meander_pattern_picker(m->pattern, m->spacing_mm, m->wiggle, f);
    gui::space(4.0f);
    // The stipple and a tile pattern read different settings. Those of the other mode are hidden
    // and keep their values, so changing back and forth loses nothing.
    if (!m->pattern) {
      c |= float_pair(ui_widgets::FloatCard{"Line spacing", &m->spacing_mm, 0.5f, 15.0f, 0.05, " mm"},
                      ui_widgets::FloatCard{"Stitch length", &m->stitch_mm, 0.5f, 6.0f, 0.05, " mm"});
      c |= wiggle_row(m->wiggle, f);
    } else {
      c |= float_pair(ui_widgets::FloatCard{"Pattern scale", &m->pattern_scale, 0.2f, 5.0f, 0.01, "×"},
                      ui_widgets::FloatCard{"Angle", &m->angle_deg, -180.0f, 180.0f, 1.0, "°"});
      c |= float_card("Stitch length", &m->stitch_mm, 0.5f, 6.0f, 0.05, " mm");
      small_note("Tight curves get shorter stitches so the line keeps its shape.");
      c |= float_card("Max link length", &m->max_link_mm, 0.0f, 300.0f, 0.5, " mm");
      small_note(
          "Moves between pieces longer than this jump. Raise it for fewer trims, lower it for less thread along "
          "the edge.");
    }
  } else if (auto* sa = fill.algorithm.get_if<FillAlgorithm::Satin>()) {
    c |= float_pair(ui_widgets::FloatCard{"Spacing", &sa->spacing_mm, 0.05f, 5.0f, 0.02, " mm"},
                    ui_widgets::FloatCard{"Pull comp", &sa->pull_comp_mm, 0.0f, 1.0f, 0.01, " mm"});
    c |= float_card("Angle", &sa->angle_deg, -180.0f, 180.0f, 1.0, "°");
    // Here 0 switches the limit off, unlike the optional lengths of the other fills, which use an
    // empty value for that.
    c |= float_card("Max stitch", &sa->max_stitch_mm, 0.0f, 12.0f, 0.1, " mm");
    small_note("0 = off");
  }
  // The distance keeps its value while the box is off.
  c |= gui::checkbox("Inset from boundary", &fill.use_inset);
  if (fill.use_inset) c |= float_card("Inset", &fill.inset_mm, 0.0f, 10.0f, 0.05, " mm");
  c |= fill_rule_combo(fill.fill_rule);
  gui::space(6.0f);
  ImGui::Separator();
  gui::space(6.0f);
  c |= gradient_rows(fill, o, f);
  gui::space(6.0f);
  underlay_button(style_edit::fill_underlay_summary(fill.underlay), f);
  return c;
}

bool satin_column_section(S::SatinColumn& s, const objects::DesignObject& o, Frame& f) {
  bool c = float_pair(ui_widgets::FloatCard{"Spacing", &s.spacing_mm, 0.05f, 5.0f, 0.02, " mm"},
                      ui_widgets::FloatCard{"Pull comp", &s.pull_comp_mm, 0.0f, 1.0f, 0.01, " mm"});
  c |= float_card("Max stitch", &s.max_stitch_mm, 0.0f, 12.0f, 0.1, " mm");
  small_note("0 = off");
  gui::space(6.0f);
  c |= satin_motif_picker(s.motif, o.thread_color, false, f);
  gui::space(6.0f);
  c |= satin_pattern_picker(s.pattern, false, f);
  if (s.pattern) c |= needle_drop_editor(*s.pattern, s.spacing_mm, false);
  gui::space(4.0f);
  // Short stitches apply without a satin pattern, or with one that has no offsets. Otherwise the
  // box is disabled, and the stored choice stays for when the pattern is removed.
  const bool short_ok = !s.pattern || !stitches::satin_pattern::has_offsets(*s.pattern);
  ImGui::BeginDisabled(!short_ok);
  // The box works on a copy, so the style is written only when the setting may be used.
  bool short_on = s.short_stitches;
  if (gui::checkbox("Short stitches", &short_on) && short_ok) {
    s.short_stitches = short_on;
    c = true;
  }
  ImGui::EndDisabled();
  if (!short_ok) gui::hover_text("Not used with a satin pattern");
  gui::space(6.0f);
  // One marker is enough to fix the direction, so the button is disabled until both are cleared.
  const bool markers = o.start_point || o.end_point;
  ImGui::BeginDisabled(markers);
  // The subpaths are reversed later by stitch_style_editor, since this section sees the object as
  // const.
  if (gui::button("Reverse direction") && !markers) f.reverse = true;
  ImGui::EndDisabled();
  gui::hover_text("Swap the start and end of the column", "Start/end markers set the direction");
  gui::space(6.0f);
  underlay_button(style_edit::satin_underlay_summary(s.underlay), f);
  return c;
}

bool applique_section(S::Applique& a, Frame& f) {
  bool c = float_card("Placement spacing", &a.placement_spacing_mm, 0.5f, 10.0f, 0.1, " mm");
  gui::space(6.0f);
  c |= gui::checkbox("Tackdown", &a.tackdown);
  if (a.tackdown)
    c |= float_pair(ui_widgets::FloatCard{"Tackdown spacing", &a.tackdown_spacing_mm, 1.0f, 20.0f, 0.1, " mm"},
                    ui_widgets::FloatCard{"Tackdown width", &a.tackdown_width_mm, 0.5f, 6.0f, 0.1, " mm"});
  gui::space(6.0f);
  ui_widgets::bold_text("Border");
  c |= float_pair(ui_widgets::FloatCard{"Border spacing", &a.border_spacing_mm, 0.2f, 4.0f, 0.02, " mm"},
                  ui_widgets::FloatCard{"Border width", &a.border_width_mm, 1.0f, 12.0f, 0.1, " mm"});
  c |= float_card("Border pull comp", &a.border_pull_comp_mm, 0.0f, 1.0f, 0.01, " mm");
  colored_line(kMuted, "Stops after placement & tackdown for fabric placement / trim");
  gui::space(6.0f);
  // Splitting changes the object list, so it is only requested here and done as the last action of
  // the editor.
  if (gui::button("Split into components")) f.split = true;
  gui::hover_text(
      "Break this into separate placement, tackdown and border objects, each still an editable stitch style. The "
      "pauses between phases are lost unless you give the components different thread colours.");
  return c;
}

// The library's stitches as a list; picking one copies its name and nodes
// into the style.
bool decorative_picker(S::Decorative& d, const Frame& f) {
  const auto* library = f.services.deco_library;
  // Without patterns to choose from, the name the style carries is shown and the style stays as it
  // is; its nodes are its own copy and need no library.
  if (!library || library->patterns.empty()) {
    ui_widgets::bold_text("Decorative pattern");
    ImGui::SameLine();
    gui::weak_text(gui::TextStyle::Body, d.pattern_name.empty() ? std::string_view("None") : d.pattern_name);
    colored_line(kMuted, "No decorative patterns installed.");
    small_note("Draw one with Tools → Create decorative stitch…");
    return false;
  }
  std::vector<swatch_picker::SwatchEntry> list;
  for (std::size_t i = 0; i < library->patterns.size(); ++i) {
    const auto& p = library->patterns[i];
    // Name and nodes must both agree. A style whose pattern was later changed in the library shows
    // no entry as chosen, and clicking the entry of that name brings in the new nodes.
    const bool chosen = p.name == d.pattern_name && p.nodes == d.pattern;
    // The cache key starts with the list index, so two patterns of the same name get separate
    // swatches.
    const gui::Texture* swatch =
        f.services.deco ? decorative_preview::swatch_texture(*f.services.deco, std::to_string(i) + " " + p.name,
                                                             p.nodes, f.thread)
                        : nullptr;
    list.push_back({swatch, p.name, std::to_string(p.nodes.size()) + " nodes", chosen});
  }
  const std::string header = d.pattern_name.empty() ? std::string("None") : d.pattern_name;
  const auto clicked = swatch_picker::picker_frame({"Decorative pattern", "decorative_patterns", header, ImVec2(56.0f, 56.0f)},
                                                   list, f.services.view, icon_texture("view_list"),
                                                   icon_texture("view_grid"));
  if (!clicked || *clicked >= library->patterns.size()) return false;
  const auto& picked = library->patterns[*clicked];
  if (picked.name == d.pattern_name && picked.nodes == d.pattern) return false;
  d.pattern_name = picked.name;
  d.pattern = picked.nodes;
  return true;
}

bool decorative_section(S::Decorative& d, const Frame& f) {
  bool c = decorative_picker(d, f);
  gui::space(4.0f);
  c |= gui::checkbox("Follow path curve", &d.interpolate);
  gui::hover_text("On: points follow the path's bends. Off: each tile is pasted straight between its endpoints.");
  c |= gui::checkbox("Mirror", &d.flip);
  gui::hover_text("Flip the pattern to the other side of the path");
  c |= float_card("Size", &d.size_mm, 1.0f, 100.0f, 0.5, " mm");
  c |= float_card("Width ×", &d.width_mult, 0.1f, 5.0f, 0.05, "");
  c |= float_card("Spacing", &d.gap_mm, 0.0f, 50.0f, 0.1, " mm");
  // Curve step matters only for nodes with handles, so a pattern made of straight lines does not
  // offer it.
  const bool bezier = std::any_of(d.pattern.begin(), d.pattern.end(),
                                  [](const objects::PatternNode& n) { return n.h_in || n.h_out; });
  if (bezier) c |= float_card("Curve step", &d.curve_step_mm, 0.2f, 5.0f, 0.05, " mm");
  c |= optional_length_field("Min stitch length", d.min_stitch_mm, 0.5f, 0.1f, 5.0f, 0.05);
  // Fewer than two nodes make no line to sew, so the line asks for a pattern instead of giving a
  // count.
  if (d.pattern.size() >= 2) {
    colored_line(kMuted, std::to_string(d.pattern.size()) + " pattern nodes" + (bezier ? " (Bézier)" : ""));
  } else {
    colored_line(kAmber, "Pick a decorative pattern");
  }
  return c;
}

bool motif_section(S::Motif& m, const objects::DesignObject& o, const Frame& f) {
  bool c = float_card("Width", &m.width_mm, 0.5f, 40.0f, 0.1, " mm");
  c |= band_align_rows(m.align);
  small_note("Meta nodes widen, narrow and lean the band as on a zigzag.");
  gui::space(6.0f);
  // Passing true selects the zigzag wording, as the band under a motif is a zigzag here and a
  // satin column in the other caller. The thread colour is what the "Column" button assigns.
  c |= satin_motif_picker(m.motif, o.thread_color, true, f);
  return c;
}

void manual_section(const objects::DesignObject& o, Frame& f) {
  ImGui::TextUnformatted(("Manual stitches: " + std::to_string(o.manual_points.size()) + " points").c_str());
  colored_line(kMuted, "Pen: add point · Edit: move point · Del: remove");
  // A path needs two points, so the button is missing below that. The conversion replaces the
  // style and is therefore left to stitch_style_editor.
  if (o.manual_points.size() >= 2) {
    gui::space(4.0f);
    if (gui::button("Convert to Bézier path")) f.convert_manual = true;
    gui::record_item("stitch_style", "Convert to Bézier path");
    gui::hover_text("Turn these points into an editable path with sharp corners (Running stitch)");
  }
}

void start_end_marker_row(bool has_start, bool has_end, Frame& f) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Start / end");
  const struct {
    const char* chip;
    bool set;
    const char* hover;
    // Points at the matching flag in the Frame, so that one loop serves both chips. A click sets
    // the flag, and the marker itself is cleared later.
    bool* request;
  } chips[] = {{"Start", has_start, "Clear the start marker", &f.clear_start},
               {"End", has_end, "Clear the end marker", &f.clear_end}};
  for (const auto& c : chips) {
    ImGui::SameLine();
    ImGui::PushID(c.chip);
    if (c.set) {
      ImGui::TextColored(ImColor(kGreen), "%s", c.chip);
      ImGui::SameLine();
      if (ImGui::SmallButton("x")) *c.request = true;
      gui::hover_text(c.hover);
    } else {
      ImGui::TextDisabled("%s", c.chip);
    }
    ImGui::PopID();
  }
}

// ---- Presets area -----------------------------------------------------------

struct PresetRequests {
  // Requests are gathered while the popup walks through the library and carried out afterwards, as
  // saving or deleting would change the list during the walk.
  std::optional<std::size_t> apply;
  std::optional<std::pair<std::size_t, std::string>> remove;  // row index and the name it showed
  bool save = false;
  bool cancel = false;
};

void presets_row(const std::vector<std::size_t>& matching, stitch_presets::StitchPresetLibrary& lib,
                 PresetRequests& req) {
  const float h = ui_mode::large_controls_flag() ? 34.0f : 26.0f;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // Two buttons share the line with one gap: 268 px with a gap of 8 gives 130 px each, and never
  // less than 60.
  const float w = std::max(60.0f, (ImGui::GetContentRegionAvail().x - spacing) / 2.0f);
  ImGui::BeginDisabled(matching.empty());
  const bool open = gui::button("Presets", {w, h});
  ImGui::EndDisabled();
  gui::record_item("stitch_style", "Presets");
  gui::hover_text("Apply a saved stitch style", "No saved presets for this kind of stitch yet");
  // Must be taken before "Save preset" is drawn, because the item rectangle is that of the last
  // item.
  const ImVec2 below{ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y};
  if (open && !matching.empty()) ImGui::OpenPopup("stitch_presets_popup");
  ImGui::SameLine();
  if (gui::button("Save preset", {w, h})) {
    // A name that is present, even an empty one, is what keeps the save dialog open; an empty
    // optional closes it.
    lib.new_preset_name = std::string();
    lib.focus_name_field = true;
  }
  gui::record_item("stitch_style", "Save preset");
  gui::hover_text("Save every setting of this stitch style under a name");
  const float popup_w = std::clamp(ImGui::GetMainViewport()->Size.x / 2.0f, 160.0f, 420.0f);
  ImGui::SetNextWindowPos(below);
  ImGui::SetNextWindowSize({popup_w, 0.0f});
  if (ImGui::BeginPopup("stitch_presets_popup")) {
    for (std::size_t idx : matching) {
      // The indices were worked out before drawing, so they are tested against the library before
      // use.
      if (idx >= lib.presets.size()) continue;
      const stitch_presets::StitchPreset& p = lib.presets[idx];
      const StitchStyle live = io::saved_to_stitch_style(p.style);
      ImGui::PushID(static_cast<int>(idx));
      // The kind's icon before the name, when loaded.
      objects::DesignObject kind_of;
      // A throwaway object that exists only because style_icon_name takes an object and not a
      // style.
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
        // Applying closes the popup; deleting, below, leaves it open so that several presets can
        // be removed in turn.
        req.apply = idx;
        ImGui::CloseCurrentPopup();
      }
      gui::record_item("stitch_style", "Apply " + std::to_string(idx));
      gui::hover_text("Apply \"" + p.name + "\" (" + std::string(live.kind_name()) + ")");
      ImGui::SameLine();
      if (icon_button("cross", {}, true).clicked) req.remove = std::pair{idx, p.name};
      gui::record_item("stitch_style", "Delete " + std::to_string(idx));
      gui::hover_text("Delete this preset");
      ImGui::PopID();
    }
    ImGui::EndPopup();
  }
}

void save_dialog(stitch_presets::StitchPresetLibrary& lib, PresetRequests& req, bool escape, bool enter) {
  // Save and cancel can only be requested while the dialog is open.
  if (!lib.new_preset_name) return;
  ImGui::PushID("save_preset_dialog");
  ImGui::SetNextItemWidth(std::max(80.0f, ImGui::GetContentRegionAvail().x - 150.0f));
  // The focus is asked for once, on the frame after the button. Asking each frame would pull the
  // keyboard back to the field for as long as the dialog is open.
  if (lib.focus_name_field) {
    ImGui::SetKeyboardFocusHere();
    lib.focus_name_field = false;
  }
  ImGui::InputTextWithHint("##name", "Preset name", &*lib.new_preset_name);
  // Enter ends the editing of the field. Requiring both on the same frame tells an Enter typed
  // here from one pressed elsewhere, and from leaving the field with a mouse click.
  const bool field_left = ImGui::IsItemDeactivated();
  // A name made of blanks alone counts as empty.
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
  // has_name is tested here as well, since disabling the button does not stop the Enter key.
  if (has_name && (clicked || (field_left && enter))) req.save = true;
  if (cancel || escape) req.cancel = true;
  ImGui::PopID();
}

void presets_area(objects::ObjectList& list, const StitchStyle& style, stitch_presets::StitchPresetLibrary& lib,
                  const std::filesystem::path& file, std::vector<std::string>& warnings, Frame& f, bool escape,
                  bool enter) {
  // These are positions in lib.presets, worked out before the save and delete below; a row's
  // request refers to the library as it was drawn.
  const auto matching = stitch_presets::matching_presets(lib, style);
  PresetRequests req;
  presets_row(matching, lib, req);
  save_dialog(lib, req, escape, enter);
  // If both are requested on one frame, saving wins over cancelling.
  if (req.save && lib.new_preset_name) {
    // Copied before the reset, which closes the dialog and destroys the string.
    const std::string name = *lib.new_preset_name;
    lib.new_preset_name.reset();
    // The file is written only after the library has really changed; the same holds for a deletion
    // below.
    if (stitch_presets::save_preset(lib, name, style)) stitch_presets::save_presets_file(lib, file, warnings);
  } else if (req.cancel) {
    lib.new_preset_name.reset();
  }
  // The row's name goes along with its index, so the deletion can be checked against the preset
  // that was shown.
  if (req.remove && stitch_presets::delete_preset(lib, req.remove->first, req.remove->second))
    stitch_presets::save_presets_file(lib, file, warnings);
  if (lib.error) colored_line(kRed, *lib.error);
  // Tested again, as a deletion just above may have shortened the library.
  if (req.apply && *req.apply < lib.presets.size()) {
    // The result is a number of affected objects or similar count; zero means that the style is
    // unchanged and nothing has to be marked.
    if (stitch_presets::apply_preset(list, lib.presets[*req.apply]) > 0) f.changed = true;
  }
}

}  // namespace

// Works through a fixed order: presets, kind tiles, the section of the current kind, markers, then
// the requests noted on the way. Actions that can replace the style or the object list come last,
// because the sections hold pointers into both. The caller learns from the result what changed and
// which tab or designer was asked for.
StitchStyleEditorResult stitch_style_editor(objects::ObjectList& list, stitch_presets::StitchPresetLibrary& presets,
                                            const std::filesystem::path& presets_file,
                                            std::vector<std::string>& warnings, const EditorKeys& keys,
                                            const EditorServices& services) {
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
    // A copy, because applying a preset can overwrite the very style that the presets are compared
    // with.
    const StitchStyle style = primary->stitch_style;
    presets_area(list, style, presets, presets_file, warnings, f, escape, enter);
    gui::space(6.0f);
  }
  // Applying a preset may have replaced styles: find the object again.
  primary = list.primary();
  if (!primary || primary->id != id) {
    // The early return has to balance the ID pushed above. An edit made by the preset is still
    // reported.
    ImGui::PopID();
    result.style_changed = f.changed;
    return result;
  }
  objects::DesignObject& o = *primary;
  f.services = services;
  f.thread = o.thread_color;
  f.seed = o.random_seed;

  // "None" goes in first, so that the guides begin at index 1 for the combo and the cut lines.
  f.guide_choices.emplace_back(std::nullopt, "None");
  for (const auto& g : list.objects)
    if (g.is_guide()) f.guide_choices.emplace_back(g.id, g.name);

  const StitchKind kind = o.stitch_style.kind();
  // Guides, stops, satin columns and manual objects are not converted by the tiles, so the tiles
  // are left out for them.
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
  // The pointers are fetched only now, after the picker may have replaced the style. Exactly one
  // branch can match, and a guide or a stop matches none.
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
  // Joined to the flag and not assigned, so a preset or kind change from earlier in the call is
  // kept.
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
    // Turns each subpath round, the rails of the column included, so that its start and end change
    // places.
    for (objects::Subpath& s : o.subpaths) objects::reverse_subpath(s);
    f.changed = true;
  }
  // Covers the edits made so far, so that the object's stitches are taken as out of date.
  if (f.changed) o.stale = true;

  if (o.stitch_style.is<S::SatinColumn>()) {
    // The first two subpaths are the rails; both need at least one segment to count as defined.
    const bool rails = o.subpaths.size() >= 2 && !o.subpaths[0].segments.empty() && !o.subpaths[1].segments.empty();
    // While the pen is placing a rung its hint takes precedence, even if the rails are already
    // complete.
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
  // Written on each call that gets this far, so the selection disappears as soon as the object has
  // no gradient.
  list.selected_gradient_stop = f.gradient_stop ? std::optional<std::uint64_t>(*f.gradient_stop) : std::nullopt;

  // This changes what kind of object `o` is, so it waits until the section has been drawn. The
  // list is marked too, as more than the style is affected.
  if (f.convert_manual && objects::manual_points_to_path(o)) {
    list.changed = true;
    result.list_changed = true;
    f.changed = true;
  }
  if (o.stitch_style.is<S::Fill>() && style_edit::has_open_subpath(o))
    colored_line(kAmber, "Open path: fill uses a straight closing edge.");
  // Comes last because it can change the list that `o` refers into; `o` must not be used after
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
    // Runs after the flag is stored and only on ticking, never on unticking, and may change both
    // flags.
    if (va && first_on) first_on(fa, fb);
    changed = true;
  }
  gui::hover_text(a_hover);
  ImGui::SameLine();
  // Read only after the first box has been handled, so a flag cleared by first_on is drawn
  // unticked on the same frame.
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
  // No callbacks are passed, so the two flags are independent and both can be on.
  return check_pair("Contour", "A running stitch just inside the outline", u.contour, "Tatami",
                    "A loose fill laid across the top stitching", u.tatami);
}

bool satin_runs_row(objects::style::SatinUnderlaySettings& u) {
  return check_pair("Center walk", "One run down the middle of the column", u.center_walk, "Edge run",
                    "A run just inside each rail, out and back", u.edge_run);
}

bool satin_zigzags_row(objects::style::SatinUnderlaySettings& u) {
  // Ticking one clears the other: with Zigzag on, ticking "Double zigzag" leaves double_zigzag
  // true and zigzag false. Unticking touches only its own flag, so both can be off.
  return check_pair(
      "Zigzag", "One zigzag across the column", u.zigzag, "Double zigzag",
      "A zigzag out and a second one back, half a spacing apart. More body under a wide column", u.double_zigzag,
      [](bool&, bool& second) { second = false; }, [](bool& first, bool&) { first = false; });
}

void stitch_style_section(SectionContext& c) {
  auto presets = c.ctx.try_res_mut<stitch_presets::StitchPresetLibrary>();
  // Without a preset library or a primary object the section draws nothing at all.
  if (!presets || !c.list.primary()) return;
  std::vector<std::string> warnings;
  const std::filesystem::path file = stitch_presets::presets_path(resource::app_data_dir());
  EditorKeys keys;
  // If the keyboard resource is missing, both keys stay at their defaults and the dialog works by
  // mouse alone.
  if (const auto* k = c.ctx.try_res<engine::ButtonInput<engine::KeyCode>>()) {
    keys.escape = k->just_pressed(engine::KeyCode::Escape);
    keys.enter = k->just_pressed(engine::KeyCode::Enter) || k->just_pressed(engine::KeyCode::NumpadEnter);
  }
  EditorServices services;
  // Drawing fills the swatch caches, which is not a change other systems need to see; a normal
  // mutable access could mark them as changed on each frame. A missing cache leaves its pointer at
  // the default and the entries are listed without swatches.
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
    // The picker writes through a pointer that goes round change detection, so the value before is
    // kept for the comparison after drawing.
    view_before = view.get();
    services.view = &view.bypass_change_detection();
  }
  const StitchStyleEditorResult result =
      stitch_style_editor(c.list, presets.bypass_change_detection(), file, warnings, keys, services);
  // The list/grid choice is a stored preference: mark it only when it moved.
  if (view && view.get() != view_before) view.set_changed();
  for (const std::string& w : warnings) std::fprintf(stderr, "[warning] %s\n", w.c_str());
  // Both kinds of result count as one edit for the panel: a changed style and a changed object
  // list.
  if (result.style_changed || result.list_changed) c.edited = true;
  if (result.tab == PropertyTabRequest::Underlay) c.section_request = PropertySection::Underlay;
  // Sent after the editor has finished. With None already ruled out, whatever is not EditMeander
  // is a request for a new pattern.
  if (result.designer != DesignerRequest::None)
    c.ctx.write(meander_authoring::MeanderDesignerRequest{result.designer == DesignerRequest::EditMeander
                                                               ? meander_authoring::MeanderDesignerRequest::Mode::Edit
                                                               : meander_authoring::MeanderDesignerRequest::Mode::New});
}

}  // namespace ui_side_panel
