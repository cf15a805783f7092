// The stitch-style editor's common rows, pattern pickers and kind tiles.

#include "app/panel/ui_side_panel/stitch_style_parts.h"

namespace ui_side_panel::style_parts {

// Draws wrapped text in one colour. TextUnformatted gets an explicit end pointer, so the view
// needs no terminating NUL and a % in the text prints as it stands. A wrap position of 0 wraps at
// the right edge of the content region. Both pushes must be popped before returning, or the colour
// and the wrapping leak into whatever is drawn next.
void colored_line(ImU32 color, std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, color);
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

void small_note(std::string_view text) { gui::weak_text(gui::TextStyle::Small, text); }

bool float_card(std::string_view caption, float* v, float lo, float hi, double speed, std::string_view suffix) {
  return ui_widgets::section_card(ui_widgets::FloatCard{caption, v, lo, hi, speed, suffix});
}

// Unpacks a Range into the plain lo/hi overload, so both forms draw the same card. The edited
// value goes straight through v, and the result is what section_card reports.
bool float_card(std::string_view caption, float* v, R::Range range, double speed, std::string_view suffix) {
  return float_card(caption, v, range.lo, range.hi, speed, suffix);
}

// Only describes a card; nothing is drawn until the result reaches float_pair. The description
// carries the pointer v, so the float must stay alive and in place until then.
ui_widgets::FloatCard card(std::string_view caption, float* v, R::Range range, double speed,
                           std::string_view suffix) {
  return ui_widgets::FloatCard{caption, v, range.lo, range.hi, speed, suffix};
}

// Draws two cards as one pair and gives one result for both, so a caller can't tell from it which
// side was edited. Callers that pass a float copy of a count therefore compare the count
// themselves afterwards.
bool float_pair(ui_widgets::FloatCard a, ui_widgets::FloatCard b) { return ui_widgets::section_card_pair(a, b); }


// ---- Common rows ----------------------------------------------------------

bool optional_length_field(const char* label, std::optional<float>& length, float start, R::Range range,
                           double speed) {
  bool changed = false;
  bool on = length.has_value();
  ImGui::PushID(label);
  // The checkbox works on a copy of has_value(). Ticking it fills in the start value, and
  // unticking throws the length away, so a length of 12 mm edited to 8 comes back as 12 after off
  // and on.
  if (gui::checkbox(label, &on)) {
    if (on) {
      length = start;
    } else {
      length.reset();
    }
    changed = true;
  }
  // Tested after the checkbox, so a length that was just switched on shows its card in the same
  // frame and one just cleared is not dereferenced. The caption is empty because the checkbox
  // above already carries the label.
  if (length) changed |= float_card("", &*length, range, speed, " mm");
  ImGui::PopID();
  return changed;
}

// Shared by the running and bean sections. The join gap and the crossings option are hidden while
// routing is off, but their stored values are left alone and reappear when it is switched on
// again.
bool redwork_options(objects::style::Redwork& r) {
  bool changed = false;
  gui::space(6.0f);
  // Results are gathered with |= rather than ||, here and in the other rows. Once something had
  // changed, || would skip the call on its right, and that widget would vanish from the window for
  // a frame.
  changed |= gui::checkbox("Redwork routing", &r.enabled);
  gui::hover_text(
      "Sew the whole object as one continuous line, doubling back only where the line work leaves no alternative, "
      "instead of stitching each subpath on its own");
  if (r.enabled) {
    gui::space(6.0f);
    changed |= float_card("Join gap", &r.join_gap_mm, R::kJoinGap, 0.05, " mm");
    gui::weak_text(gui::TextStyle::Body, "Ends closer than this join into one path");
    gui::space(6.0f);
    changed |= gui::checkbox("Split at crossings", &r.split_at_crossings);
    gui::hover_text("Sew through the point where two lines cross, instead of routing around it");
  }
  return changed;
}

// Draws a dice image when the icon is loaded and a text button otherwise. It only reports the
// click; the caller raises the reseed request. Callers wrap it in their own ID scope because the
// fixed ID "reseed" would otherwise clash when two such buttons share a window.
bool reseed_button(bool enabled) {
  ImGui::BeginDisabled(!enabled);
  bool clicked = false;
  if (const gui::Texture* dice = icon_texture("dice")) {
    ImGui::PushID("reseed");
    // The padding of -1 means the style's own frame padding. The last colour tints the image: dark
    // ink when enabled, a lighter brown-grey when disabled.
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

bool random_length_row(float& fraction, Frame& f) {
  ImGui::PushID("random_length");
  const bool changed = float_card("Random length", &fraction, R::kFraction, 0.05, "×");
  ImGui::SameLine();
  // The fraction is read after the card has been drawn, so raising it from 0 enables the button in
  // the same frame. At zero there is no randomness for a new seed to alter, hence the small
  // threshold.
  if (reseed_button(fraction > 0.000001f)) f.reseed = true;
  ImGui::PopID();
  return changed;
}

// Works like random_length_row, except that the reseed button stays enabled at a wiggle of zero.
bool wiggle_row(float& wiggle, Frame& f) {
  ImGui::PushID("wiggle");
  const bool changed = float_card("Wiggle", &wiggle, R::kFraction, 0.05, "×");
  ImGui::SameLine();
  if (reseed_button(true)) f.reseed = true;
  ImGui::PopID();
  return changed;
}

// Offers two ways to set one number: three buttons for the exact positions 1, 0 and -1, and a
// percentage card for anything between. At an align of 0.5 no button is lit, and clicking Centre
// then stores 0.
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
    // A Selectable without a width would stretch across the rest of the row and push the next
    // button out of reach, so each is sized to its label plus 8 pixels. The second test keeps a
    // click on the lit button from counting as a change.
    const ImVec2 size = ImGui::CalcTextSize(b.label);
    if (ImGui::Selectable(b.label, align == b.value, 0, {size.x + 8.0f, 0}) && align != b.value) {
      align = b.value;
      changed = true;
    }
    gui::hover_text(b.hover);
  }
  float percent = style_edit::align_percent(align);
  // The percentage is a temporary. It is converted back only when the card reports an edit, so
  // rounding in the trip from align to percent and back can't shift the stored value merely
  // because the row was drawn.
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

// The card edits floats while the row count is an integer, so the count goes through a float copy
// and round_count, using the same limits of 2 and 8 as the card.
bool stagger_pair(float& fraction, std::uint32_t& repeats) {
  float work = static_cast<float>(repeats);
  bool changed = float_pair(card("Stagger offset", &fraction, R::kStaggerFraction, 0.05, "×"),
                            ui_widgets::FloatCard{"Repeat rows", &work, 2.0f, 8.0f, 1.0, ""});
  const std::uint32_t next = style_edit::round_count(work, 2, 8);
  // Checked on every draw, not only after an edit. Any stored count that round_count alters is
  // thus written back and reported as a change, even if nobody touched the card.
  if (next != repeats) {
    repeats = next;
    changed = true;
  }
  return changed;
}

// Passes the frame's satin swatch service, thread and view setting on to the shared picker. An
// empty pattern is the plain stitch, so callers test the optional after this call and only then
// open needle_drop_editor on it.
bool satin_pattern_picker(std::optional<objects::SatinPattern>& pattern, bool zigzag, const Frame& f) {
  return satin_preview::satin_pattern_picker(f.services.satin, f.thread, pattern, f.services.view,
                                             icon_texture("view_list"), icon_texture("view_grid"), zigzag);
}

// Widgets below work on copies and record what was asked for in a DropEdits; apply_drop_edits then
// changes the pattern once, after the loop. Adding or removing a drop while the offsets are being
// walked would invalidate the indices. The pattern must already exist, which callers ensure by
// testing their optional.
bool needle_drop_editor(objects::SatinPattern& pattern, float spacing_mm, bool zigzag) {
  ImGui::PushID("needle_drops");
  style_edit::DropEdits edits;
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Repeat");
  gui::hover_text(
      "Sew each stitch of the pattern this many times side by side, each one still a step further along. The "
      "pattern's cells get this many times longer, and its stitches lean this many times further so that every "
      "drop keeps its own hole.");
  ImGui::SameLine();
  // The stored repeat is clamped for display and compared with the original below. A stored 0 is
  // shown as 1, differs from the 0 in the pattern, and so is sent as an edit without any dragging.
  std::uint64_t repeat = std::clamp<std::uint32_t>(pattern.repeat, 1, style_edit::kMaxPatternRepeat);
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
      // Wraps the cells by hand. SameLine has already moved the cursor to where this cell would
      // start, and a cell is 56 wide. With a right edge of 300, a cell starting at 200 ends at 256
      // and stays, while one starting at 264 would end at 320 and moves to a new line.
      if (ImGui::GetCursorPosX() + 56.0f > right) ImGui::NewLine();
    }
    float v = pattern.offsets[i];
    if (gui::drag_value("drop", &v, 0.05, -style_edit::kDropLimit, style_edit::kDropLimit, "", 1, 56.0f))
      edits.drops.emplace_back(i, v);
    gui::hover_text(style_edit::drop_hover_text(i));
    ImGui::PopID();
  }
  // One count, taken before any edit is applied, governs both buttons. Adding stops at kMaxDrops,
  // and removing stops at a single drop, so the button can't empty the pattern.
  const std::size_t count = pattern.offsets.size();
  ImGui::BeginDisabled(count >= style_edit::kMaxDrops);
  edits.add = gui::button("Add drop");
  ImGui::EndDisabled();
  ImGui::SameLine();
  ImGui::BeginDisabled(count <= 1);
  edits.remove = gui::button("Remove drop");
  ImGui::EndDisabled();
  const bool changed = style_edit::apply_drop_edits(pattern, edits);
  // The warning and the fade note are worked out after the edits are applied, so they describe the
  // pattern as it now stands and not as it was when the frame began.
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
  // The plain entry's swatch is generated from the fill's present stitch length and stagger, so it
  // follows those settings, whereas each library swatch is made from its own pattern.
  const objects::TatamiPattern plain = stitches::stagger_pattern(stitch_mm, stagger_fraction, stagger_repeats);
  std::vector<swatch_picker::SwatchEntry> list{
      {cache ? tatami_preview::swatch_texture(*cache, "(plain)", plain, f.thread) : nullptr, "None", detail, !pattern}};
  const std::vector<objects::TatamiPattern> none;
  const std::vector<objects::TatamiPattern>& library = f.services.tatami_library ? f.services.tatami_library->patterns : none;
  for (const objects::TatamiPattern& p : library) {
    char d[96];
    const std::size_t rows = p.rows.size();
    std::snprintf(d, sizeof d, "%.1f mm repeat · %zu row%s", static_cast<double>(p.width), rows, rows == 1 ? "" : "s");
    list.push_back({cache ? tatami_preview::swatch_texture(*cache, p.name, p, f.thread) : nullptr, p.name, d,
                    pattern && pattern->name == p.name});
  }
  const std::string header = pattern ? pattern->name : "None";
  const auto clicked =
      swatch_picker::picker_frame({"Tatami pattern", "fill_tatami_patterns", header, ImVec2(56.0f, 56.0f)}, list,
                                  f.services.view, icon_texture("view_list"), icon_texture("view_grid"));
  if (!clicked) return false;
  // Entry 0 is the plain fill and entry n is library pattern n - 1, so a click on 3 copies
  // library[2]. Selection goes by name alone, so clicking the marked entry still copies the
  // library's rows over those in the style.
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
  // The stipple swatch uses the fill's own spacing, wiggle and seed, so it shows what the fill
  // would sew. Tiles further down use fixed values instead and look the same whatever the fill is
  // set to.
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
  // True when the library has a tile with the name of the fill's pattern. Only when it is false
  // does the fill's own pattern get an entry, which moves the first tile from index 1 to index 2.
  const bool own_listed = pattern && library && library->find(pattern->name);
  std::size_t first_tile = 1;
  if (pattern && !own_listed) {
    meander_preview::SwatchSource own{f.thread, 2.5f, 0.5f, 0, pattern};
    // The "(own) " prefix gives this swatch a different cache key from a library tile of the same
    // name.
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
    if (!pattern) return false;
    pattern.reset();
    return true;
  }
  // With the fill's own entry listed, a click on 3 gives tile 3 - 2 = 1. A click on the own entry
  // itself, index 1, is below first_tile, so it falls through and changes nothing.
  if (library && *clicked >= first_tile && *clicked - first_tile < library->patterns.size()) {
    const auto& tile = library->patterns[*clicked - first_tile];
    // The whole pattern is compared here, although the marked entry is found by name. A fill
    // holding an altered pattern under a tile's name can therefore still take the library's
    // version by clicking that tile.
    if (pattern && *pattern == tile) return false;
    pattern = tile;
    return true;
  }
  return false;
}

// Nothing in the fill changes here. A click only leaves a designer request in the frame, which is
// why there is no result to merge into the section's changed flag.
void meander_pattern_buttons(Frame& f) {
  if (gui::button("Edit pattern…")) f.designer = DesignerRequest::EditMeander;
  gui::record_item("ui_side_panel.meander", "Edit pattern…");
  gui::hover_text("Change this pattern in the designer; saving updates this fill");
  ImGui::SameLine();
  if (gui::button("New pattern…")) f.designer = DesignerRequest::NewMeander;
  gui::record_item("ui_side_panel.meander", "New pattern…");
  gui::hover_text("Draw a new pattern for this fill");
}

// Edits the settings of a motif that is already chosen; satin_motif_picker calls it once the
// optional holds one. The zigzag flag changes only the wording of the option for the layer
// underneath.
bool motif_repeat_rows(objects::SatinMotif& m, objects::Rgb column_color, bool zigzag) {
  bool changed = false;
  changed |= float_card("Repeat length", &m.length_scale, R::kMotifLengthScale, 0.01, "×");
  gui::hover_text(
      "How long each repeat is, relative to the motif's own proportions. Repeats are always whole, so the column "
      "fits a whole number of them.");
  changed |= float_card("Spacing", &m.spacing_mm, R::kMotifSpacing, 0.05, " mm");
  gui::hover_text("Bare column left between one repeat and the next. The column still                  starts and "
                  "ends on a repeat; the repeats stretch to fit.");
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Fit");
  ImGui::SameLine();
  // Taken once before the combo opens, so both entries are judged against the fit at the start of
  // the frame. Picking the one already in use reports no change.
  const bool even = m.fit == objects::MotifFit::EvenLength;
  if (gui::begin_combo("##fit", even ? "Even length" : "Keep proportions")) {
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
  if (m.objects) {
    std::vector<objects::DesignObject> sewing;
    // Hidden objects, guides and stops sew nothing, so their colours must not take up a slot. The
    // index of a colour in the list built here is also its index in color_overrides; changing this
    // filter would shift existing overrides onto other colours.
    for (const auto& o : *m.objects)
      if (o.visible && !o.is_guide() && !o.is_stop()) sewing.push_back(o);
    colours = objects::distinct_thread_colours(sewing);
  }
  if (colours.empty()) {
    colored_line(kMuted, "This motif has nothing that sews.");
    return changed;
  }
  gui::space(4.0f);
  gui::weak_text(gui::TextStyle::Body, "Motif colours");
  for (std::size_t i = 0; i < colours.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    // The override list may be shorter than the colour list or hold empty places, so both the size
    // and the optional are checked. This is read before the buttons below, so after the first
    // override Reset appears on the next frame.
    const bool has = i < m.color_overrides.size() && m.color_overrides[i].has_value();
    const objects::Rgb shown = has ? m.color_overrides[i]->color : colours[i].color;
    float f[3] = {shown.r / 255.0f, shown.g / 255.0f, shown.b / 255.0f};
    if (ImGui::ColorEdit3("##colour", f,
                          ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel | ImGuiColorEditFlags_Uint8)) {
      // Rounding, not truncation, brings each channel back to its byte: 200 / 255 * 255 may come
      // out a hair under 200, and a plain cast would then give 199. The comparison below drops
      // edits that leave all three bytes unchanged, so no needless override is stored.
      const objects::Rgb picked{static_cast<std::uint8_t>(std::lround(f[0] * 255.0f)),
                                static_cast<std::uint8_t>(std::lround(f[1] * 255.0f)),
                                static_cast<std::uint8_t>(std::lround(f[2] * 255.0f))};
      if (!(picked == shown)) {
        style_edit::set_color_override(m.color_overrides, i, objects::SlotColor{picked, std::nullopt});
        changed = true;
      }
    }
    ImGui::SameLine();
    ImGui::TextUnformatted(("Colour " + std::to_string(i + 1)).c_str());
    ImGui::SameLine();
    if (gui::button("Column")) {
      // Stores the column's present colour as a value, not a link to the object's thread.
      style_edit::set_color_override(m.color_overrides, i, objects::SlotColor{column_color, std::nullopt});
      changed = true;
    }
    gui::hover_text("Sew this part in the column's own thread");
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
  // The lengths are given because construction from a plain literal would stop at the leading NUL
  // and yield an empty string. Each counts the NUL as well: 1 + 4 = 5 for "none". Change the
  // length along with the text, and don't let the text start with a digit from 0 to 7, which would
  // be read as part of the escape.
  static const std::string kPlainKey("\0none", 5);
  static const std::string kCurrentKey("\0current", 8);
  static const std::string kLibraryKey("\0library:", 9);
  motif_preview::MotifSwatchCache* cache = f.services.motif;
  const std::vector<motif::MotifEntry> no_motifs;
  const std::vector<motif::MotifEntry>& library = f.services.motif_library ? f.services.motif_library->motifs : no_motifs;
  const auto from_library = [&](const motif::MotifEntry& e) { return motif && motif->objects == e.motif.objects; };
  // Here the name means that the style's own motif gets an entry of its own, because no library
  // motif has the same objects. In meander_pattern_picker the same name means nearly the opposite:
  // the pattern was found in the library.
  const bool own_listed = motif && std::none_of(library.begin(), library.end(), from_library);
  const gui::Texture* plain = cache ? motif_preview::motif_swatch_texture(*cache, kPlainKey, std::nullopt, f.thread)
                                    : nullptr;
  std::vector<swatch_picker::SwatchEntry> list{{plain, "None", zigzag ? "Plain zigzag" : "Plain satin", !motif}};
  if (own_listed) {
    const gui::Texture* own = cache ? motif_preview::motif_swatch_texture(*cache, kCurrentKey, motif, f.thread) : nullptr;
    list.push_back({own, motif->name, "Saved in this design", true});
  }
  // The list has one entry before the library, or two when the own motif is shown, so the offset
  // is taken from the list itself. A click on the own entry lies below it and does nothing.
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
  if (clicked && *clicked == 0 && motif) {
    motif.reset();
    changed = true;
  } else if (clicked && *clicked >= first_library && *clicked - first_library < library.size()) {
    const objects::SatinMotif& picked = library[*clicked - first_library].motif;
    if (!motif || motif->objects != picked.objects) {
      // Color overrides are deliberately not among the fields carried over: they are matched to a
      // motif's colours by index, and those indices mean something else in another motif.
      objects::SatinMotif next = picked;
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
  // Runs after the click is handled, so a newly picked motif shows its rows at once and a motif
  // just removed isn't dereferenced.
  if (motif) changed |= motif_repeat_rows(*motif, column_color, zigzag);
  return changed;
}

// A click only sets f.underlay_tab; the underlay isn't edited here. Without the icon an ordinary
// button does the job. With it, the button is drawn blank and the icon and text are painted over
// it, since a button label can't hold an image.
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
    // Width is both margins, the 16-pixel icon, the gap and the text, but at least the minimum
    // interactive size. With a margin of 10, a gap of 4 and a text of 90 that is 20 + 16 + 4 + 90
    // = 130. The drawing below uses the same parts, so change them together.
    const ImVec2 size(std::max(margin * 2 + 16.0f + st.ItemInnerSpacing.x + label.x, gui::metrics().min_interactive.x),
                      std::max(label.y + 2 * gui::metrics().button_margin.y, gui::metrics().min_interactive.y));
    ImGui::PushID("underlay_summary");
    if (ImGui::Button("##underlay", size)) f.underlay_tab = true;
    ImGui::PopID();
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
  // The label is also the ID, so labels must differ within the caller's ID scope. ImGui doesn't
  // accept a zero-sized button, hence the minimum width of 1. When scrolled out of view, the tile
  // still takes up its space and only the painting is skipped.
  const bool clicked = ImGui::InvisibleButton(label, {std::max(width, 1.0f), 60.0f});
  if (!ImGui::IsItemVisible()) return clicked;
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  ImDrawList* d = ImGui::GetWindowDrawList();
  d->AddRectFilled(lo, hi, selected ? IM_COL32(251, 246, 238, 255) : IM_COL32(245, 239, 230, 255), 5.0f);
  d->AddRect(lo, hi, selected ? kInk : IM_COL32(220, 215, 207, 255), 5.0f, 0, selected ? 2.0f : 0.8f);
  const ImVec2 wlo{lo.x + 5.0f, lo.y + 5.0f}, whi{hi.x - 5.0f, hi.y - 23.0f};
  d->AddRectFilled(wlo, whi, IM_COL32(251, 246, 238, 255), 4.0f);
  d->AddRect(wlo, whi, IM_COL32(220, 215, 207, 255), 4.0f, 0, 0.8f);
  if (icon) {
    const float side = std::min(whi.x - wlo.x, whi.y - wlo.y) - 6.0f;
    if (side > 0.0f) draw_icon_texture(*icon, {(wlo.x + whi.x) * 0.5f, (wlo.y + whi.y) * 0.5f}, side, kInk);
  }
  ImFont* font = ImGui::GetFont();
  float size = 12.0f;
  const float w = font->CalcTextSizeA(size, FLT_MAX, 0.0f, label).x;
  const float card_w = hi.x - lo.x;
  // Shrinks the label to fit, leaving 3 pixels on each side, but not below 8. On a tile 60 wide, a
  // label measuring 72 at size 12 gets 12 * 54 / 72 = 9. It is measured again below because
  // centring needs the width at the final size.
  if (w > card_w - 6.0f && w > 0.0f) size = std::max(8.0f, 12.0f * (card_w - 6.0f) / w);
  const ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, 0.0f, label);
  d->AddText(font, size, {(lo.x + hi.x - ts.x) * 0.5f, hi.y - 9.0f - ts.y * 0.5f}, kInk, label);
  return clicked;
}

// One tile of stitch_kind_picker. The icon field is a name to look up with icon_texture; when that
// gives no texture, the tile is drawn with its label alone.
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
  // Four tiles leave three gaps of 4, the spacing pushed above, so 12 is taken off first: 260
  // available gives (260 - 12) / 4 = 62 per tile.
  const float width = (ImGui::GetContentRegionAvail().x - 12.0f) * 0.25f;
  for (const auto& row : kRows) {
    for (std::size_t i = 0; i < 4; ++i) {
      if (i) ImGui::SameLine();
      // style.kind() is asked anew for each tile, so after a click the tiles drawn later in this
      // frame already compare against the new kind.
      if (stitch_kind_tile(row[i].label, icon_texture(row[i].icon), style.kind() == row[i].kind, width)) {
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
  const float width = (ImGui::GetContentRegionAvail().x - 12.0f) * 0.25f;
  const float x0 = ImGui::GetCursorPosX();
  // Places a row's first tile relative to the starting x and rounds the shift to 1/32 pixel. Five
  // tiles sit as three over two, each row centred under the same width as the four-column grid.
  auto lead = [&](float v) { ImGui::SetCursorPosX(x0 + std::round(v * 32.0f) / 32.0f); };
  for (std::size_t i = 0; i < 5; ++i) {
    // With 260 available and tiles of 62, the first row is 3 * 62 + 8 = 194 wide, leaving 33 on
    // each side, which is (4 + 62) / 2. The second row is 128 wide and leaves 66, which is 4 + 62.
    // A different number of tiles per row needs new shifts.
    if (i == 0) lead((4.0f + width) / 2.0f);
    if (i == 3) {
      gui::space(4.0f);
      lead(4.0f + width);
    }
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

}  // namespace ui_side_panel::style_parts
