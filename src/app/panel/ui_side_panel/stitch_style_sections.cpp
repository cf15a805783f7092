// The stitch-style editor's sections, one per stitch kind.

#include "app/panel/ui_side_panel/stitch_style_parts.h"

namespace ui_side_panel::style_parts {

// ---- Sections ---------------------------------------------------------------

bool running_section(S::Running& r, Frame& f) {
  // The result covers only fields of the style itself. A click on the reseed button inside
  // random_length_row travels through f, so the caller has to look at both.
  bool c = float_card("Spacing", &r.spacing_mm, R::kRunSpacing, 0.05, " mm");
  c |= random_length_row(r.random_fraction, f);
  c |= redwork_options(r.redwork);
  return c;
}

// The repeat count is a small integer, so the card edits a float copy. It is rounded back with the
// card's own limits, 1 to 5, and compared on every draw, so a stored count that rounding alters is
// corrected and reported without an edit.
bool bean_section(S::Bean& b, Frame& f) {
  float repeat = static_cast<float>(b.repeat_count);
  bool c = float_pair(card("Spacing", &b.spacing_mm, R::kRunSpacing, 0.05, " mm"),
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
  bool c = float_pair(card("Spacing", &z.spacing_mm, R::kZigzagSpacing, 0.05, " mm"),
                      card("Width", &z.width_mm, R::kZigzagWidth, 0.1, " mm"));
  c |= float_card("Pull comp", &z.pull_comp_mm, R::kPullComp, 0.01, " mm");
  c |= band_align_rows(z.align);
  // The 6 mm is only the value a newly ticked limit starts with; while unticked the optional is
  // empty and no limit is stored.
  c |= optional_length_field("Max stitch length", z.max_stitch_mm, 6.0f, R::kZigzagMaxStitch, 0.1);
  gui::space(6.0f);
  c |= satin_pattern_picker(z.pattern, true, f);
  // Must follow the picker. Choosing a pattern there shows its drops in the same frame, and
  // choosing the plain entry empties the optional before it would be dereferenced here.
  if (z.pattern) c |= needle_drop_editor(*z.pattern, z.spacing_mm, true);
  return c;
}

// Shared by the wide run and the parallel fill. A plain fill is set by its stitch length; a
// patterned one by scale and row repeat, since its stitches come from the pattern. The field that
// isn't shown keeps its value, so removing the pattern brings the old stitch length back.
bool row_pattern_fields(std::optional<objects::TatamiPattern>& pattern, float& stitch_mm, float& pattern_scale,
                        std::uint32_t& row_repeat, std::optional<float> max_stitch_mm) {
  bool c = false;
  if (!pattern) {
    c |= float_card("Stitch length", &stitch_mm, R::kStitchLength, 0.05, " mm");
  } else {
    // The row repeat takes the same route as other counts: a float copy for the card, then
    // rounding with the limits 1 and 20, then a write only if the integer differs.
    float work = static_cast<float>(row_repeat);
    c |= float_pair(card("Pattern scale", &pattern_scale, R::kPatternScale, 0.01, "×"),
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
  // The row count is stored back before the width note below is made, so the note already matches
  // the count that was just entered. The limits 1 and 64 stand both on the card and in round_count
  // and must stay equal.
  float rows = static_cast<float>(w.rows);
  bool c = float_pair(ui_widgets::FloatCard{"Rows", &rows, 1.0f, 64.0f, 1.0, ""},
                      card("Row spacing", &w.row_spacing_mm, R::kWideRunRowSpacing, 0.05, " mm"));
  const std::uint32_t next = style_edit::round_count(rows, 1, 64);
  if (next != w.rows) {
    w.rows = next;
    c = true;
  }
  small_note(style_edit::band_width_note(w.rows, w.row_spacing_mm));
  gui::space(4.0f);
  c |= tatami_pattern_picker(w.pattern, w.stitch_mm, w.stagger_fraction, w.stagger_repeats, f);
  gui::space(4.0f);
  // The length notes inside use the maximum as it is now. The field that edits it is drawn two
  // lines further down, so a new maximum reaches the notes on the next frame.
  c |= row_pattern_fields(w.pattern, w.stitch_mm, w.pattern_scale, w.pattern_row_repeat, w.max_stitch_mm);
  // Stagger shapes only the plain rows, so the pair is hidden while a pattern supplies its own
  // rows. The stored stagger values aren't touched.
  if (!w.pattern) c |= stagger_pair(w.stagger_fraction, w.stagger_repeats);
  c |= optional_length_field("Max stitch length", w.max_stitch_mm, 12.0f, R::kMaxStitch, 0.1);
  return c;
}

// Each choice pairs an optional id with a name, and a choice with an empty id stands for no guide.
// If the stored id matches none of the choices, the box reads "None", but the id is left as it is
// until the user picks an entry.
bool fill_guide_combo(const Frame& f, std::optional<std::uint32_t>& guide_id) {
  bool c = false;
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
      // Optionals are compared whole: two empty ones are equal, so the empty choice is marked when
      // no guide is set. Picking the marked entry isn't a change. The index serves as the ID
      // because two guides may have the same name.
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
  // Only the part from ### on counts for the ID. The visible header is built from the number of
  // lines, and without this fixed part the node would become a new one, losing its open state,
  // whenever that text changed.
  const std::string title = style_edit::cut_lines_header(ids.size()) + "###cut_lines";
  // Decides the state only the first time the node is seen: open if lines are already chosen,
  // closed otherwise. From then on the user's own opening and closing holds, even when the last
  // line is unticked.
  ImGui::SetNextItemOpen(!ids.empty(), ImGuiCond_Once);
  if (ImGui::TreeNodeEx(title.c_str(), ImGuiTreeNodeFlags_SpanAvailWidth)) {
    ImGui::TextWrapped("Stitches crossing a cut line are split on it.");
    // Starts at 1 because the first choice is the one without a guide. Every later choice must
    // carry an id, since it is dereferenced without a test; whoever fills guide_choices has to
    // keep that order.
    for (std::size_t i = 1; i < f.guide_choices.size(); ++i) {
      const std::uint32_t id = *f.guide_choices[i].first;
      bool on = std::find(ids.begin(), ids.end(), id) != ids.end();
      ImGui::PushID(static_cast<int>(id));
      // The box works on a copy, and set_cut_line makes the change in the list. It isn't called
      // unless the box was clicked, so drawing the section leaves the list as it is.
      if (gui::checkbox(f.guide_choices[i].second.c_str(), &on)) c |= style_edit::set_cut_line(ids, id, on);
      ImGui::PopID();
    }
    ImGui::TreePop();
  }
  return c;
}

// The rule is read once before the combo is drawn, and each entry acts only if it isn't the
// current one, so picking the same rule again doesn't report a change.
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

// Paints the ramp as 96 slices with the colour worked out at each of the 97 edges, from t = 0 to t
// = 1; the renderer blends between neighbouring edges. Writing the vertices directly lets each
// edge have its own colour within a single mesh.
void gradient_preview_strip(ImDrawList* d, ImVec2 lo, ImVec2 hi, const std::vector<objects::GradientStop>& stops) {
  // The mesh shares the font texture with the text, so every vertex points at its white pixel;
  // elsewhere the colours would be multiplied by glyph data.
  const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
  // Reserves exactly what the loops write: 96 * 6 = 576 indices and 97 * 2 = 194 vertices. If the
  // number of slices changes, these counts and both loops must change together, or the draw list
  // is left with unwritten or overrun entries.
  d->PrimReserve(96 * 6, 97 * 2);
  // Has to be read after the reservation, which can start a new vertex offset and reset the
  // counter, and before the vertices are written, since each write advances it.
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
    // Edge i owns vertices 2i (top) and 2i + 1 (bottom). The first slice thus starts at base and
    // forms the triangles 0, 1, 2 and 1, 2, 3, which together fill the rectangle between two
    // edges.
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

// Draws the strip and one handle per stop, and handles selecting, dragging and inserting.
// Positions run from 0 to 1 along the strip. The caller clamps selected beforehand and keeps it
// between frames; this function changes it when a handle is pressed or dragged.
bool gradient_ramp(std::vector<objects::GradientStop>& stops, std::size_t& selected) {
  bool changed = false;
  ImGui::PushID("gradient_ramp");
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 16.0f);
  // The ramp is inset by half a handle, 7.5 pixels, at both ends, so the handles at 0 and 1 stay
  // within the width. At a width of 215 the span is 200, and a stop at 0.25 has its centre 50
  // pixels from left.
  const float left = top.x + 7.5f, span = std::max(width - 15.0f, 1.0f);
  ImGui::InvisibleButton("strip", {width, 30.0f});
  const bool strip_hovered = ImGui::IsItemHovered();
  const bool strip_double = strip_hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
  ImDrawList* d = ImGui::GetWindowDrawList();
  gradient_preview_strip(d, {left, top.y}, {left + span, top.y + 30.0f}, stops);
  if (strip_hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  const float hy = top.y + 30.0f + 2.0f;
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
    if (ImGui::IsItemActivated()) selected = i;
    if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
      selected = i;
      // The mouse position is turned into a fraction of the span with no clamping here: dragging
      // past the left end passes a negative number, and past the right end one above 1. Limiting
      // it is left to move_stop.
      changed |= style_edit::move_stop(stops, i, (ImGui::GetIO().MousePos.x - left) / span);
    }
    // Computed again because the drag may just have moved the stop. The hit area was placed from
    // the old position, but the handle is painted at the new one in the same frame.
    const float cx = left + stops[i].pos * span;
    const ImU32 fill = IM_COL32(stops[i].color.r, stops[i].color.g, stops[i].color.b, 255);
    d->AddTriangleFilled({cx, hy}, {cx - 7.5f, hy + 5.0f}, {cx + 7.5f, hy + 5.0f}, fill);
    d->AddRectFilled({cx - 7.5f, hy + 5.0f}, {cx + 7.5f, hy + 15.0f}, fill, 2.0f);
    const bool sel = i == selected;
    d->AddRect({cx - 7.5f, hy + 5.0f}, {cx + 7.5f, hy + 15.0f}, sel ? kInk : IM_COL32(220, 215, 207, 255), 2.0f, 0,
               sel ? 2.0f : 1.0f);
    ImGui::PopID();
  }
  // Placing the handles moved the cursor about, so it is set below them again. The Dummy submits
  // an item there, which makes the layout count the space; moving the cursor alone wouldn't
  // reliably do that.
  ImGui::SetCursorScreenPos({top.x, hy + 17.0f});
  ImGui::Dummy({width, 0.0f});
  // Insertion waits until the loop is over, since growing the list inside it would shift the
  // indices being used as IDs. A double click doesn't insert while a handle is hovered or held, so
  // working on a handle can't add a stop as well.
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
  // The strip above may have changed the list, so the index is brought back into range before it
  // is used to take a reference.
  selected = style_edit::clamp_stop_index(selected, stops.size());
  ImGui::PushID("gradient_stop_row");
  // Refers into the vector, so it is good only until a stop is added or removed, either of which
  // may move the elements. All uses of s must stay above the + button.
  objects::GradientStop& s = stops[selected];
  float f[3] = {s.color.r / 255.0f, s.color.g / 255.0f, s.color.b / 255.0f};
  if (ImGui::ColorEdit3("##stop_colour", f,
                        ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel | ImGuiColorEditFlags_Uint8)) {
    const objects::Rgb picked{static_cast<std::uint8_t>(std::lround(f[0] * 255.0f)),
                              static_cast<std::uint8_t>(std::lround(f[1] * 255.0f)),
                              static_cast<std::uint8_t>(std::lround(f[2] * 255.0f))};
    if (!(picked == s.color)) {
      s.color = picked;
      // The source belongs to the previous colour, so it is dropped once the colour is changed by
      // hand. This happens only if a byte really differs, so a report from the editor without a
      // real change keeps it.
      s.source.reset();
      changed = true;
    }
  }
  ImGui::SameLine();
  // The position is edited in percent but stored as a fraction, so 0.25 shows as 25 %. The limits
  // come from stop_range for this stop, scaled by the same 100.
  const auto [lo, hi] = style_edit::stop_range(stops, selected);
  float percent = s.pos * 100.0f;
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
  // A ramp keeps at least two stops, so removal is disabled at two. The size is read after the +
  // button, so a stop added in this frame already counts.
  ImGui::BeginDisabled(stops.size() <= 2);
  const bool minus = gui::button("−");
  ImGui::EndDisabled();
  gui::hover_text("Remove the selected stop");
  if (minus) changed |= style_edit::remove_stop(stops, selected);
  ImGui::PopID();
  return changed;
}

// Changes the shape at once, so the caller, which draws the angle only for a linear gradient,
// shows or hides it in the same frame. Reverse is given the selected index along with the stops,
// because turning the ramp round changes which index a stop has.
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

// Draws the toggle and, while a gradient exists, its editor. The optional in the fill is the
// toggle's state: switching on builds a default ramp from the fill and the object's thread colour,
// and switching off discards the ramp with all its stops.
bool gradient_rows(S::Fill& fill, const objects::DesignObject& o, Frame& f) {
  bool changed = false;
  bool on = fill.gradient.has_value();
  const bool enabled = style_edit::gradient_toggle_enabled(fill);
  ImGui::BeginDisabled(!enabled);
  if (gui::checkbox("Gradient", &on) && enabled) {
    if (on) {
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
  // A gradient can still be present when the fill's algorithm has no rows. The ramp isn't removed
  // in that case; the warning is shown and the editor stays usable.
  if (!style_edit::fill_has_rows(fill.algorithm)) {
    ImGui::PushFont(gui::font(gui::TextStyle::Small));
    colored_line(kAmber,
                 "This fill has no rows for the ramp to follow, so every pass sews as scattered arcs with a trim "
                 "between them. Use a parallel or satin fill, or turn the gradient off.");
    ImGui::PopFont();
  }
  objects::FillGradient& g = *fill.gradient;
  // The selected stop is interface state, not part of the design, so it is kept in the gui memory
  // under a key that includes the object's id. Each object thus remembers its own selection.
  const ImGuiID key = gui::id("fill_gradient_stop", o.id);
  const std::size_t* stored = gui::memory().get<std::size_t>(key);
  // With nothing stored, the first stop is selected. A stored index may also be too large by now,
  // because the stops can have changed since it was saved, so it is clamped before the rows use
  // it.
  std::size_t selected = style_edit::clamp_stop_index(stored ? *stored : 0, g.stops.size());
  changed |= gradient_ramp(g.stops, selected);
  gui::space(4.0f);
  changed |= gradient_stop_row(g.stops, selected);
  gui::space(4.0f);
  changed |= gradient_direction_row(g, selected);
  if (g.shape == objects::GradientShape::Linear)
    changed |= float_card("Angle", &g.angle_deg, -180.0f, 180.0f, 1.0, "°");
  changed |= float_card("Blend", &g.blend, R::kFraction, 0.01, "×");
  small_note(style_edit::blend_note(g.blend));
  // Adding, removing or reversing may have changed the list, so the index is clamped once more
  // before it is stored and handed out through f. When the fill has no gradient the function has
  // already returned, and f.gradient_stop isn't written.
  selected = style_edit::clamp_stop_index(selected, g.stops.size());
  gui::memory().insert(key, selected);
  f.gradient_stop = selected;
  return changed;
}

bool fill_section(S::Fill& fill, const objects::DesignObject& o, Frame& f) {
  bool c = false;
  ui_widgets::bold_text("Fill type");
  gui::space(2.0f);
  // Comes before anything that looks at the algorithm. Switching the type replaces what
  // fill.algorithm holds, so the pointers taken by get_if below would no longer be valid if the
  // picker ran after them.
  c |= fill_type_picker(fill);
  if (fill.algorithm.is<FillAlgorithm::Parallel>()) c |= fill_guide_combo(f, fill.guide_id);
  gui::space(2.0f);
  // The list counts the empty choice too, so more than one entry means that there is at least one
  // real guide.
  if (f.guide_choices.size() > 1) {
    c |= cut_lines_section(f, fill.cut_guide_ids);
  } else {
    small_note("Add a Guide to cut seams into this fill.");
  }
  gui::space(2.0f);
  // From here exactly the fields of the algorithm held now are drawn. Each get_if gives null
  // unless its type is the one held, and the pointer edits the fill in place.
  if (auto* p = fill.algorithm.get_if<FillAlgorithm::Parallel>()) {
    c |= float_pair(card("Row spacing", &p->spacing_mm, R::kFillSpacing, 0.05, " mm"),
                    ui_widgets::FloatCard{"Angle", &p->angle_deg, -180.0f, 180.0f, 1.0, "°"});
    gui::space(4.0f);
    c |= tatami_pattern_picker(p->pattern, p->stitch_mm, p->stagger_fraction, p->stagger_repeats, f);
    gui::space(4.0f);
    c |= row_pattern_fields(p->pattern, p->stitch_mm, p->pattern_scale, p->pattern_row_repeat, p->max_stitch_mm);
    c |= optional_length_field("Min stitch length", p->min_stitch_mm, 0.5f, R::kMinStitch, 0.05);
    c |= optional_length_field("Max stitch length", p->max_stitch_mm, 12.0f, R::kMaxStitch, 0.1);
    c |= float_card("Max link length", &p->max_link_mm, R::kMaxLink, 0.1, " mm");
    small_note("Row-to-row moves longer than this jump");
    // Stagger and random length apply to plain rows, so both disappear while a pattern is chosen.
    // The picker above runs first, which lets this follow a new choice in the same frame.
    if (!p->pattern) {
      gui::space(6.0f);
      ImGui::Separator();
      gui::space(6.0f);
      c |= stagger_pair(p->stagger_fraction, p->stagger_repeats);
      c |= random_length_row(p->random_fraction, f);
    }
  } else if (auto* ci = fill.algorithm.get_if<FillAlgorithm::Circular>()) {
    c |= float_pair(card("Ring spacing", &ci->spacing_mm, R::kFillSpacing, 0.05, " mm"),
                    card("Stitch length", &ci->stitch_mm, R::kStitchLength, 0.05, " mm"));
    c |= float_card("Seam offset per ring", &ci->seam_offset_deg, 0.0f, 360.0f, 1.0, "°");
    c |= optional_length_field("Min stitch length", ci->min_stitch_mm, 0.5f, R::kMinStitch, 0.05);
    c |= optional_length_field("Max stitch length", ci->max_stitch_mm, 12.0f, R::kMaxStitch, 0.1);
  } else if (auto* sp = fill.algorithm.get_if<FillAlgorithm::Spiral>()) {
    c |= float_pair(card("Ring spacing", &sp->spacing_mm, R::kFillSpacing, 0.05, " mm"),
                    card("Stitch length", &sp->stitch_mm, R::kStitchLength, 0.05, " mm"));
    c |= optional_length_field("Min stitch length", sp->min_stitch_mm, 0.5f, R::kMinStitch, 0.05);
    c |= optional_length_field("Max stitch length", sp->max_stitch_mm, 12.0f, R::kMaxStitch, 0.1);
  } else if (auto* m = fill.algorithm.get_if<FillAlgorithm::Meander>()) {
    gui::space(4.0f);
    // The designer's buttons come first: below the picker they would sit at
    // the foot of a short window, out of sight.
    meander_pattern_buttons(f);
    gui::space(4.0f);
    c |= meander_pattern_picker(m->pattern, m->spacing_mm, m->wiggle, f);
    gui::space(4.0f);
    // Without a tile the fill is the stipple, shaped by line spacing and wiggle. A tile brings its
    // own shape, so scale, angle and the longest link are offered instead. The stitch length is
    // used by both and is one and the same field.
    if (!m->pattern) {
      c |= float_pair(card("Line spacing", &m->spacing_mm, R::kMeanderSpacing, 0.05, " mm"),
                      card("Stitch length", &m->stitch_mm, R::kMeanderStitch, 0.05, " mm"));
      c |= wiggle_row(m->wiggle, f);
    } else {
      c |= float_pair(card("Pattern scale", &m->pattern_scale, R::kMeanderScale, 0.01, "×"),
                      ui_widgets::FloatCard{"Angle", &m->angle_deg, -180.0f, 180.0f, 1.0, "°"});
      c |= float_card("Stitch length", &m->stitch_mm, R::kMeanderStitch, 0.05, " mm");
      small_note("Tight curves get shorter stitches so the line keeps its shape.");
      c |= float_card("Max link length", &m->max_link_mm, R::kMeanderMaxLink, 0.5, " mm");
      small_note(
          "Moves between pieces longer than this jump. Raise it for fewer trims, lower it for less thread along "
          "the edge.");
    }
  } else if (auto* sa = fill.algorithm.get_if<FillAlgorithm::Satin>()) {
    c |= float_pair(card("Spacing", &sa->spacing_mm, R::kSatinSpacing, 0.02, " mm"),
                    card("Pull comp", &sa->pull_comp_mm, R::kPullComp, 0.01, " mm"));
    c |= float_card("Angle", &sa->angle_deg, -180.0f, 180.0f, 1.0, "°");
    c |= float_card("Max stitch", &sa->max_stitch_mm, R::kSatinMaxStitch, 0.1, " mm");
    small_note("0 = off");
  }
  // The distance has its own flag, so switching the inset off hides the card but keeps the number
  // for the next time.
  c |= gui::checkbox("Inset from boundary", &fill.use_inset);
  if (fill.use_inset) c |= float_card("Inset", &fill.inset_mm, R::kInset, 0.05, " mm");
  c |= fill_rule_combo(fill.fill_rule);
  gui::space(6.0f);
  ImGui::Separator();
  gui::space(6.0f);
  c |= gradient_rows(fill, o, f);
  gui::space(6.0f);
  underlay_button(style_edit::fill_underlay_summary(fill.underlay), f);
  return c;
}

// The motif and the needle-drop pattern are separate optionals, each with its own picker, and both
// are passed false so that their texts speak of satin. Requests to reverse the column or open the
// underlay tab go through f and aren't part of the result.
bool satin_column_section(S::SatinColumn& s, const objects::DesignObject& o, Frame& f) {
  bool c = float_pair(card("Spacing", &s.spacing_mm, R::kSatinSpacing, 0.02, " mm"),
                      card("Pull comp", &s.pull_comp_mm, R::kPullComp, 0.01, " mm"));
  c |= float_card("Max stitch", &s.max_stitch_mm, R::kSatinMaxStitch, 0.1, " mm");
  small_note("0 = off");
  gui::space(6.0f);
  c |= satin_motif_picker(s.motif, o.thread_color, false, f);
  gui::space(6.0f);
  c |= satin_pattern_picker(s.pattern, false, f);
  if (s.pattern) c |= needle_drop_editor(*s.pattern, s.spacing_mm, false);
  gui::space(4.0f);
  // Evaluated after the pattern picker and the drop editor, so it reflects their edits. A pattern
  // without offsets doesn't block the option; only one that has_offsets accepts does.
  const bool short_ok = !s.pattern || !stitches::satin_pattern::has_offsets(*s.pattern);
  ImGui::BeginDisabled(!short_ok);
  // The checkbox edits a copy that is stored only when the option is allowed. While a pattern
  // blocks it, the saved setting stays as it was and returns once the pattern is gone.
  bool short_on = s.short_stitches;
  if (gui::checkbox("Short stitches", &short_on) && short_ok) {
    s.short_stitches = short_on;
    c = true;
  }
  ImGui::EndDisabled();
  if (!short_ok) gui::hover_text("Not used with a satin pattern");
  gui::space(6.0f);
  // A single marker is enough to fix the direction, so either one disables the button. The click
  // merely sets f.reverse; the column isn't turned round here.
  const bool markers = o.start_point || o.end_point;
  ImGui::BeginDisabled(markers);
  if (gui::button("Reverse direction") && !markers) f.reverse = true;
  ImGui::EndDisabled();
  gui::hover_text("Swap the start and end of the column", "Start/end markers set the direction");
  gui::space(6.0f);
  underlay_button(style_edit::satin_underlay_summary(s.underlay), f);
  return c;
}

// The fields follow the order of sewing: placement, tackdown, border. Switching tackdown off hides
// its two cards but leaves their values alone.
bool applique_section(S::Applique& a, Frame& f) {
  bool c = float_card("Placement spacing", &a.placement_spacing_mm, R::kPlacementSpacing, 0.1, " mm");
  gui::space(6.0f);
  c |= gui::checkbox("Tackdown", &a.tackdown);
  if (a.tackdown)
    c |= float_pair(card("Tackdown spacing", &a.tackdown_spacing_mm, R::kTackdownSpacing, 0.1, " mm"),
                    card("Tackdown width", &a.tackdown_width_mm, R::kTackdownWidth, 0.1, " mm"));
  gui::space(6.0f);
  ui_widgets::bold_text("Border");
  c |= float_pair(card("Border spacing", &a.border_spacing_mm, R::kBorderSpacing, 0.02, " mm"),
                  card("Border width", &a.border_width_mm, R::kBorderWidth, 0.1, " mm"));
  c |= float_card("Border pull comp", &a.border_pull_comp_mm, R::kPullComp, 0.01, " mm");
  colored_line(kMuted, "Stops after placement & tackdown for fabric placement / trim");
  gui::space(6.0f);
  // Splitting makes several objects out of one, which can't be done through a reference to this
  // style, so the click is only recorded in f and isn't counted as a change.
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
  // With no library, or an empty one, there is nothing to choose from, so the stored name and a
  // hint are shown instead. The style's own nodes stay untouched.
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
    // Name and nodes must both match. If the library's stitch was changed after it was copied into
    // the style, no entry is marked, though the header still shows the stored name, and clicking
    // the entry brings in the new nodes.
    const bool chosen = p.name == d.pattern_name && p.nodes == d.pattern;
    // The index is part of the cache key, so two stitches with the same name get separate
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
  // Runs first because the rest depends on the nodes: the curve step, the node count and the
  // prompt below all describe the pattern just picked.
  bool c = decorative_picker(d, f);
  gui::space(4.0f);
  c |= gui::checkbox("Follow path curve", &d.interpolate);
  gui::hover_text("On: points follow the path's bends. Off: each tile is pasted straight between its endpoints.");
  c |= gui::checkbox("Mirror", &d.flip);
  gui::hover_text("Flip the pattern to the other side of the path");
  c |= float_card("Size", &d.size_mm, R::kDecorativeSize, 0.5, " mm");
  c |= float_card("Width ×", &d.width_mult, R::kDecorativeWidth, 0.05, "");
  c |= float_card("Spacing", &d.gap_mm, R::kDecorativeGap, 0.1, " mm");
  // One node with a handle on either side makes the pattern curved. The curve step is offered only
  // then, because straight segments have no curve to divide up.
  const bool bezier = std::any_of(d.pattern.begin(), d.pattern.end(),
                                  [](const objects::PatternNode& n) { return n.h_in || n.h_out; });
  if (bezier) c |= float_card("Curve step", &d.curve_step_mm, R::kCurveStep, 0.05, " mm");
  c |= optional_length_field("Min stitch length", d.min_stitch_mm, 0.5f, R::kMinStitch, 0.05);
  // A tile needs two nodes to form even one line, so with fewer the count gives way to a prompt.
  if (d.pattern.size() >= 2) {
    colored_line(kMuted, std::to_string(d.pattern.size()) + " pattern nodes" + (bezier ? " (Bézier)" : ""));
  } else {
    colored_line(kAmber, "Pick a decorative pattern");
  }
  return c;
}

// Uses the same motif picker as the satin column but passes true, so its texts speak of a zigzag.
// Width and alignment describe the band the motif is laid along and are shown whether or not a
// motif is chosen.
bool motif_section(S::Motif& m, const objects::DesignObject& o, const Frame& f) {
  bool c = float_card("Width", &m.width_mm, R::kMotifWidth, 0.1, " mm");
  c |= band_align_rows(m.align);
  small_note("Meta nodes widen, narrow and lean the band as on a zigzag.");
  gui::space(6.0f);
  c |= satin_motif_picker(m.motif, o.thread_color, true, f);
  return c;
}

// Reads the object and changes nothing in it; the conversion is only requested through f. The
// button appears from two points up, since a single point gives no path.
void manual_section(const objects::DesignObject& o, Frame& f) {
  ImGui::TextUnformatted(("Manual stitches: " + std::to_string(o.manual_points.size()) + " points").c_str());
  colored_line(kMuted, "Pen: add point · Edit: move point · Del: remove");
  if (o.manual_points.size() >= 2) {
    gui::space(4.0f);
    if (gui::button("Convert to Bézier path")) f.convert_manual = true;
    gui::record_item("stitch_style", "Convert to Bézier path");
    gui::hover_text("Turn these points into an editable path with sharp corners (Running stitch)");
  }
}

// Each chip carries a pointer to its own request flag in the frame, so one loop serves both and a
// click sets the right one. The flags are only ever set to true here; clearing the marker itself
// is up to whoever reads them.
void start_end_marker_row(bool has_start, bool has_end, Frame& f) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Start / end");
  const struct {
    const char* chip;
    bool set;
    const char* hover;
    bool* request;
  } chips[] = {{"Start", has_start, "Clear the start marker", &f.clear_start},
               {"End", has_end, "Clear the end marker", &f.clear_end}};
  for (const auto& c : chips) {
    ImGui::SameLine();
    // Both remove buttons are labelled "x", so without a scope per chip they would share an ID and
    // ImGui couldn't tell them apart.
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

}  // namespace ui_side_panel::style_parts
