/*
 * Declares the drawing functions that the editor combines and the Frame they share for one call. A
 * section edits the fields passed to it and returns whether one changed, while actions on the
 * whole object are raised as flags in Frame, which stitch_style_editor reads once the controls are
 * drawn. A function that takes Frame as const can read choices, services, colour and seed but
 * cannot raise a request. count_card, the one body here, puts a whole number on a float card.
 */
#pragma once
// The stitch-style editor's pieces shared by its files: the per-call
// working state, the common rows and pickers, and one section per stitch
// kind. Only the editor's own files include this header.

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
#include "app/shell/gui/controls.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/resource/resource.h"
#include "algo/stitches/row_pattern.h"
#include "app/pickers/decorative_preview/decorative_preview.h"
#include "app/designers/meander_authoring/designer.h"
#include "app/pickers/meander_preview/meander_preview.h"
#include "app/designers/motif_authoring/motif_authoring.h"
#include "app/pickers/motif_preview/motif_preview.h"
#include "app/pickers/satin_preview/satin_preview.h"
#include "app/pickers/swatch_picker/picker.h"
#include "app/designers/tatami_authoring/tatami_authoring.h"
#include "app/pickers/tatami_preview/tatami_preview.h"
#include "files/tatami/library_file.h"
#include "app/panel/ui_side_panel/rows.h"
#include "app/panel/ui_side_panel/side_panel.h"
#include "app/panel/ui_side_panel/stitch_icons.h"
#include "app/shell/ui_mode/ui_mode.h"
#include "app/shell/ui_widgets/cards.h"
#include "engine/app.h"
#include "engine/input.h"
#include "files/io/convert.h"
#include "files/stitch_presets/presets.h"
#include "model/bezier/pen_state.h"
#include "model/decorative/library.h"
#include "model/objects/manual_path.h"
#include "model/objects/object_list.h"
#include "model/objects/path_ops.h"
#include "model/objects/style_ranges.h"
#include "model/objects/thread_colors.h"

#include "app/panel/ui_side_panel/stitch_style_editor.h"

namespace ui_side_panel::style_parts {

using objects::StitchStyle;
using S = objects::StitchStyle;
using objects::FillAlgorithm;
using objects::FillKind;
using objects::StitchKind;
namespace R = objects::style_range;

constexpr ImU32 kInk = IM_COL32(32, 25, 20, 255);
constexpr ImU32 kMuted = IM_COL32(110, 103, 96, 255);
// Amber is used for geometry that still lacks something: undefined rails and open fill paths.
constexpr ImU32 kAmber = IM_COL32(176, 111, 0, 255);
constexpr ImU32 kGreen = IM_COL32(46, 125, 79, 255);
// Prompts for the next step while a rung is being placed.
constexpr ImU32 kBlue = IM_COL32(42, 107, 181, 255);
constexpr ImU32 kRed = IM_COL32(176, 58, 46, 255);

// The per-call working state of the editor.
struct Frame {
  // Once set it stays set for the call: section results are merged in with OR, a preset applied at
  // the top counts too, and the editor reports it as style_changed.
  bool changed = false;
  bool clear_start = false;
  bool clear_end = false;
  // Asks for a new random seed on the object; `seed` below keeps the old value until the next
  // call.
  bool reseed = false;
  bool reverse = false;
  // Counts as a change only if manual_points_to_path reports success; the list is then marked
  // changed as well.
  bool convert_manual = false;
  // Carried out last in the call, since the split changes the object list.
  bool split = false;
  // Leaves the editor as PropertyTabRequest::Underlay, which stitch_style_section turns into a
  // section request.
  bool underlay_tab = false;
  // Empty at the start of each call and copied to the list's selected_gradient_stop near the end,
  // so a section that leaves it empty clears the selection.
  std::optional<std::size_t> gradient_stop;
  DesignerRequest designer = DesignerRequest::None;
  std::vector<std::pair<std::optional<std::uint32_t>, std::string>> guide_choices;  // "None" first
  // Pointers borrowed from the caller for this call; a null one means the cache or library is
  // absent.
  EditorServices services;
  objects::Rgb thread;       // the object's thread colour, for the swatches
  std::uint32_t seed = 0;    // the object's random seed, for the stipple swatch
};

void colored_line(ImU32 color, std::string_view text);
void small_note(std::string_view text);
bool float_card(std::string_view caption, float* v, float lo, float hi, double speed, std::string_view suffix);
// A card over a style field, with the range the loader also clamps it to.
bool float_card(std::string_view caption, float* v, R::Range range, double speed, std::string_view suffix);
ui_widgets::FloatCard card(std::string_view caption, float* v, R::Range range, double speed,
                           std::string_view suffix);
bool float_pair(ui_widgets::FloatCard a, ui_widgets::FloatCard b);
bool optional_length_field(const char* label, std::optional<float>& length, float start, R::Range range,
                           double speed);
bool redwork_options(objects::style::Redwork& r);
bool reseed_button(bool enabled);
bool random_length_row(float& fraction, Frame& f);
bool wiggle_row(float& wiggle, Frame& f);
bool band_align_rows(float& align);
bool stagger_pair(float& fraction, std::uint32_t& repeats);
bool satin_pattern_picker(std::optional<objects::SatinPattern>& pattern, bool zigzag, const Frame& f);
bool needle_drop_editor(objects::SatinPattern& pattern, float spacing_mm, bool zigzag);
bool tatami_pattern_picker(std::optional<objects::TatamiPattern>& pattern, float stitch_mm, float stagger_fraction,
                           std::uint32_t stagger_repeats, const Frame& f);
bool meander_pattern_picker(std::optional<objects::MeanderPattern>& pattern, float spacing_mm, float wiggle,
                            const Frame& f);
void meander_pattern_buttons(Frame& f);
bool motif_repeat_rows(objects::SatinMotif& m, objects::Rgb column_color, bool zigzag);
bool satin_motif_picker(std::optional<objects::SatinMotif>& motif, objects::Rgb column_color, bool zigzag,
                        const Frame& f);
void underlay_button(const std::string& summary, Frame& f);
bool stitch_kind_tile(const char* label, const gui::Texture* icon, bool selected, float width);
// Takes the whole style because a pick can replace the kind held in it; pointers into the old kind
// must not be used afterwards.
bool stitch_kind_picker(StitchStyle& style);
bool fill_type_picker(S::Fill& fill);
bool running_section(S::Running& r, Frame& f);
bool bean_section(S::Bean& b, Frame& f);
bool zigzag_section(S::Zigzag& z, const Frame& f);
bool row_pattern_fields(std::optional<objects::TatamiPattern>& pattern, float& stitch_mm, float& pattern_scale,
                        std::uint32_t& row_repeat, std::optional<float> max_stitch_mm);
bool wide_run_section(S::WideRun& w, const Frame& f);
bool fill_guide_combo(const Frame& f, std::optional<std::uint32_t>& guide_id);
bool cut_lines_section(const Frame& f, std::vector<std::uint32_t>& ids);
bool fill_rule_combo(objects::FillRule& rule);
void gradient_preview_strip(ImDrawList* d, ImVec2 lo, ImVec2 hi, const std::vector<objects::GradientStop>& stops);
bool gradient_ramp(std::vector<objects::GradientStop>& stops, std::size_t& selected);
bool gradient_stop_row(std::vector<objects::GradientStop>& stops, std::size_t& selected);
bool gradient_direction_row(objects::FillGradient& g, std::size_t& selected);
bool gradient_rows(S::Fill& fill, const objects::DesignObject& o, Frame& f);
// `fill` is part of the style of `o`, so edits through `fill` show through `o` at once.
bool fill_section(S::Fill& fill, const objects::DesignObject& o, Frame& f);
bool satin_column_section(S::SatinColumn& s, const objects::DesignObject& o, Frame& f);
bool applique_section(S::Applique& a, Frame& f);
bool decorative_picker(S::Decorative& d, const Frame& f);
bool decorative_section(S::Decorative& d, const Frame& f);
bool motif_section(S::Motif& m, const objects::DesignObject& o, const Frame& f);
// The object is const and there is no result, so what the user asks for can only leave through
// `f`.
void manual_section(const objects::DesignObject& o, Frame& f);
void start_end_marker_row(bool has_start, bool has_end, Frame& f);

// A whole-number card over a working float copy, rounded and stored.
template <class Int>
bool count_card(std::string_view caption, Int* v, std::uint32_t lo, std::uint32_t hi, double speed,
                std::string_view suffix) {
  // The card edits a float, which holds whole numbers exactly up to 16,777,216; counts above that
  // could be rounded.
  float work = static_cast<float>(*v);
  if (!float_card(caption, &work, static_cast<float>(lo), static_cast<float>(hi), speed, suffix)) return false;
  const auto next = static_cast<Int>(style_edit::round_count(work, lo, hi));
  // A move that rounds back to the stored number is no change: 3 dragged to 3.4 stays 3 and
  // returns false, while 3.6 stores 4 and returns true.
  if (next == *v) return false;
  *v = next;
  return true;
}

}  // namespace ui_side_panel::style_parts
