// The "Add to font" window: the glyph canvas with its guides, the letter
// and join fields, the font target and the colour slots. Controls edit the
// state in place; "Done", "Cancel" and a slot move are carried out after
// the window is drawn.
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/windows/font_authoring/add_to_font.h"
#include "app/document/font_library/library.h"
#include "app/shell/gui/controls.h"
#include "app/shell/gui/fixed_modal.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/resource/resource.h"
#include "app/shell/theme/fabric_color.h"
#include "app/shell/ui_mode/ui_mode.h"
#include "app/shell/ui_widgets/cards.h"
#include "app/shell/ui_widgets/colour_swatch.h"
#include "app/shell/ui_widgets/keys.h"
#include "app/shell/ui_widgets/pinch.h"
#include "files/io/codec.h"
#include "model/objects/object_list.h"

namespace font_authoring {

namespace {

// Lets the user turn the selected objects into a glyph or a join, drawing one modal window from
// `AddToFontState` each frame while its `open` flag is set. A request read by the opening system
// fills that state and restarts the count of drawn frames, and the render system then draws the
// sections from top to bottom. Controls write straight into the state, so a later section sees
// what an earlier one changed in the same frame. Clicks on the buttons at the bottom travel back
// in a `WindowAnswer` and are acted on once the modal has ended. A third system runs early in the
// frame and clears the keys while the window is open.
constexpr const char* kId = "add_to_font";
constexpr float kWidth = 560.0f;
constexpr float kCanvasHeight = 240.0f;

// What the window asked for this frame, carried out after drawing.
struct WindowAnswer {
  bool done = false;
  bool cancel = false;
  // The two row indices to exchange, set by "Up" or "Down". It is applied only after the loop over
  // the rows, so no row changes place while the loop is still indexing them.
  std::optional<std::pair<std::size_t, std::size_t>> move;
};

// ImGui calls this when the text needs a buffer of another length. Resizing may move the string's
// storage, so the new pointer must go back through `Buf`, or ImGui would keep writing to the old
// one. `BufTextLen` does not count the terminating zero, which `std::string` keeps room for
// itself.
int grow_string(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* s = static_cast<std::string*>(data->UserData);
    s->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = s->data();
  }
  return 0;
}

// A one-line text field on `text`; true when edited.
bool text_field(const char* id, std::string& text, float width) {
  ImGui::SetNextItemWidth(width);
  text.reserve(text.size() + 1);
  // The buffer size is the capacity plus one because a string's storage has a place for the
  // terminator beyond its capacity. The string itself goes along as user data for the callback, so
  // it must not be moved or replaced during the call.
  const bool changed =
      ImGui::InputText(id, text.data(), text.capacity() + 1, ImGuiInputTextFlags_CallbackResize, &grow_string, &text);
  // Cuts the string at its first zero byte, so that `size()` agrees with the text shown in the
  // field.
  text.resize(std::char_traits<char>::length(text.c_str()));
  return changed;
}

// Lowers the text to line up with a framed control and ends with `SameLine`, so the next item
// submitted lands beside it.
void label(const char* text) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(text);
  ImGui::SameLine();
}

// Gives the file name without folder and extension, or "?" when the index is past the list or the
// path has no file name. The target's index can therefore be passed in without a check.
std::string shown_name(const std::vector<std::filesystem::path>& files, std::size_t i) {
  if (i >= files.size() || !files[i].has_filename()) return "?";
  const std::string stem = files[i].stem().string();
  return stem.empty() ? "?" : stem;
}

// Dimming scales the alpha along with the colour channels: a channel of 200 becomes 70 and the
// alpha of 255 becomes 89, so a marked piece also lets the fabric show through.
ImU32 piece_colour(const objects::DesignObject& p, bool dimmed) {
  if (!dimmed) return IM_COL32(p.thread_color.r, p.thread_color.g, p.thread_color.b, 255);
  const auto d = [](int c) { return static_cast<int>(std::lround(c * 0.35)); };
  return IM_COL32(d(p.thread_color.r), d(p.thread_color.g), d(p.thread_color.b), d(255));
}

// The glyph canvas: pieces, guides, pan and zoom, separate marks.
void glyph_editor_canvas(engine::Ctx& ctx, AddToFontState& s, const std::array<std::uint8_t, 4>& fabric) {
  // The window's fixed width: a new window's first frame, sized before its
  // content is known, reports no room, and the first fit would use it.
  const ImVec2 size(kWidth, kCanvasHeight);
  const ImVec2 lo = ImGui::GetCursorScreenPos();
  // One invisible item covers the canvas and takes both the left and the middle button, so a press
  // stays with the canvas even when the pointer leaves it.
  ImGui::InvisibleButton("##glyph_canvas", size, ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonMiddle);
  gui::record_item(kId, "Canvas");
  // These four queries are about the item submitted last, so they have to be read before any other
  // widget is drawn.
  const bool hovered = ImGui::IsItemHovered();
  const bool active = ImGui::IsItemActive();
  const bool activated = ImGui::IsItemActivated();
  const bool deactivated = ImGui::IsItemDeactivated();
  const ImVec2 hi(lo.x + size.x, lo.y + size.y);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // Pieces and guides may reach far outside the canvas after a zoom or pan; the clip cuts them at
  // its edge until the matching pop below.
  draw->PushClipRect(lo, hi, true);
  draw->AddRectFilled(lo, hi, IM_COL32(fabric[0], fabric[1], fabric[2], 255), 4.0f);
  const engine::Vec2 centre{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f};
  // Has to come before the panning and the view, which divide by the zoom.
  if (s.zoom <= 0.0f) fit_glyph_view(s, size.x, size.y);

  const ImGuiIO& io = ImGui::GetIO();
  const bool pointer_known = ImGui::IsMousePosValid();
  const engine::Vec2 mouse{io.MousePos.x, io.MousePos.y};
  // The exponential makes steps multiply evenly: one wheel unit up gives exp(0.15), about 1.16,
  // one down about 0.86, and the two cancel out unless the zoom limit cuts in.
  if (hovered && pointer_known && io.MouseWheel != 0.0f)
    zoom_glyph_view(s, centre, mouse, std::exp(0.0015f * io.MouseWheel * 100.0f));
  // Dividing by the zoom turns screen points into millimetres: 30 points to the right at zoom 10
  // lower `pan.x` by 3, which shifts the drawing right by the same 30 points. The sign differs for
  // y because screen y grows downwards and glyph y upwards.
  if (active && ImGui::IsMouseDown(ImGuiMouseButton_Middle)) {
    s.pan.x -= io.MouseDelta.x / s.zoom;
    s.pan.y += io.MouseDelta.y / s.zoom;
  }
  if (const auto g = ui_widgets::canvas_pinch_gesture(ctx, gui::Rect{lo.x, lo.y, hi.x, hi.y}))
    zoom_glyph_view(s, centre, g->centre, g->zoom, g->pan_delta);

  // Built after the frame's zooming and panning, so that drawing, hit tests and guide dragging all
  // use the same mapping.
  const GlyphView view{centre, s.pan, s.zoom};
  // `points[i]` belongs to `pieces[i]`; the hit tests return an index into this list that is then
  // used for the pieces.
  std::vector<std::vector<engine::Vec2>> points;
  points.reserve(s.pieces.size());
  for (const objects::DesignObject& p : s.pieces) points.push_back(piece_screen_points(p, view));

  // With large controls a piece is caught within 18 points instead of 6, and a guide within 36
  // instead of 12.
  const float reach = ui_mode::large_controls_flag() ? 3.0f : 1.0f;
  const bool marking = marking_enabled(s);
  // Worked out anew each frame, so the highlight and the tooltip vanish as soon as the pointer
  // leaves, marking is off or a guide is held.
  s.hovered_piece.reset();
  if (hovered && pointer_known && marking && s.drag_guide == kNoGuide)
    s.hovered_piece = piece_at(points, mouse, 6.0f * reach);
  // A click is a press and release without a drag in between.
  const float threshold = io.MouseDragThreshold;
  // The distance is kept squared, hence the squared threshold: with a threshold of 6, a wobble of
  // 5 points (25 < 36) still counts as a click. `drag_guide` still holds what the press grabbed,
  // because it is reset only further down; a press and release on a guide therefore does not also
  // flip the piece beneath it.
  if (marking && hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Left) && pointer_known &&
      io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] < threshold * threshold && s.drag_guide == kNoGuide)
    if (const auto hit = piece_at(points, mouse, 6.0f * reach)) toggle_separate_mark(s, *hit);

  for (std::size_t i = 0; i < s.pieces.size(); ++i) {
    // `detached` may be shorter than `pieces`, so the index is checked first; a missing entry
    // means the piece is not marked.
    const bool dimmed = marking && i < s.detached.size() && s.detached[i];
    const ImU32 colour = piece_colour(s.pieces[i], dimmed);
    const float width = s.hovered_piece == i ? 2.5f : 1.0f;
    const auto& pts = points[i];
    // The test has to match the one `piece_screen_points` uses to choose the kind of list: with
    // two or more stitches the points form one continuous line, otherwise they are pairs.
    if (s.pieces[i].stitches.size() >= 2) {
      std::vector<ImVec2> line;
      line.reserve(pts.size());
      for (const engine::Vec2& p : pts) line.emplace_back(p.x, p.y);
      draw->AddPolyline(line.data(), static_cast<int>(line.size()), colour, 0, width);
    } else {
      for (std::size_t k = 0; k + 1 < pts.size(); k += 2)
        draw->AddLine(ImVec2(pts[k].x, pts[k].y), ImVec2(pts[k + 1].x, pts[k + 1].y), colour, width);
    }
  }
  // Each guide needs one coordinate only, so the other argument is an arbitrary 0. The lines are
  // drawn before the drag below is applied and so trail the pointer by one frame.
  const float xl = view.to_screen(s.left_bound, 0.0f).x, xr = view.to_screen(s.right_bound, 0.0f).x;
  const float yb = view.to_screen(0.0f, s.baseline_y).y;
  draw->AddLine(ImVec2(xl, lo.y), ImVec2(xl, hi.y), IM_COL32(173, 216, 230, 255), 1.5f);
  draw->AddLine(ImVec2(xr, lo.y), ImVec2(xr, hi.y), IM_COL32(144, 238, 144, 255), 1.5f);
  draw->AddLine(ImVec2(lo.x, yb), ImVec2(hi.x, yb), IM_COL32(255, 255, 0, 255), 1.5f);
  draw->PopClipRect();

  // The guide is chosen once, at the press, so passing over another guide during the drag does not
  // switch to it. The button is tested because a middle press activates the canvas too.
  if (activated && ImGui::IsMouseDown(ImGuiMouseButton_Left) && pointer_known)
    s.drag_guide = guide_at(s, view, mouse, 12.0f * reach);
  // A drag threshold of 0 leaves no dead zone: the grabbed guide goes to the pointer from the
  // press on.
  if (active && ImGui::IsMouseDown(ImGuiMouseButton_Left) && s.drag_guide != kNoGuide && pointer_known &&
      ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0.0f))
    drag_guide_to(s, view, mouse);
  // Must stay after the click test above, which relies on the guide still being set in the frame
  // of the release.
  if (deactivated || !active) s.drag_guide = kNoGuide;

  // The mark is read after a possible click has flipped it, so the text already describes the new
  // state.
  if (s.hovered_piece && *s.hovered_piece < s.pieces.size()) {
    const std::size_t i = *s.hovered_piece;
    const bool mark = i < s.detached.size() && s.detached[i];
    ImGui::SetTooltip("%s: %s", s.pieces[i].name.c_str(),
                      mark ? "separate mark, stitched once the whole word is done. Click to put it back in the "
                             "joined stroke."
                           : "part of the joined stroke. Click to make it a separate mark (like an i's dot), "
                             "stitched once the whole word is done.");
  }
}

// The fields edit the same values as the canvas guides, and their limits are wide enough to let
// the left guide pass the right one. For a letter, `done_enabled` then keeps "Done" disabled.
void metrics_row(AddToFontState& s) {
  label("Left");
  gui::drag_value("##left", &s.left_bound, 0.1, -1e9f, 1e9f, " mm", 2, 90.0f);
  ImGui::SameLine();
  label("Right");
  gui::drag_value("##right", &s.right_bound, 0.1, -1e9f, 1e9f, " mm", 2, 90.0f);
  ImGui::SameLine();
  label("Baseline");
  gui::drag_value("##baseline", &s.baseline_y, 0.1, -1e9f, 1e9f, " mm", 2, 90.0f);
  ImGui::SameLine();
  if (gui::button("Auto-fit")) auto_fit_guides(s);
  gui::record_item(kId, "Auto-fit");
  gui::hover_text("Snap left, right and baseline to the bounds of the stitches");
}

void character_row(AddToFontState& s, bool focus) {
  label("Character");
  // Sixteen bytes and a terminator: more than the one UTF-8 sequence the state holds, so a second
  // character can be typed and is then dropped by `first_character`, as in "ab" giving "a".
  char buffer[17] = {};
  std::snprintf(buffer, sizeof buffer, "%s", s.character.c_str());
  ImGui::SetNextItemWidth(40.0f);
  // Applies to the next item submitted, so it has to stand directly before the input field.
  if (focus) ImGui::SetKeyboardFocusHere();
  if (ImGui::InputText("##character", buffer, sizeof buffer)) s.character = first_character(buffer);
  gui::record_item(kId, "Character");
}

void form_combo_items(AddToFontState& s) {
  for (const font::GlyphForm f :
       {font::GlyphForm::Isolated, font::GlyphForm::Initial, font::GlyphForm::Medial, font::GlyphForm::Final})
    if (ImGui::Selectable(form_name(f), s.form == f) && s.form != f) s.form = f;
}

// Switching between "Letter" and "Join" clears nothing, so the values typed for the one are still
// there after a look at the other. The join branch returns early because form, alternate and
// separate marks concern letters only.
void joining_section(AddToFontState& s) {
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kWidth - 16.0f);
  ImGui::TextUnformatted(
      "A joining font saves each letter in up to four forms (on its own, starting a word, mid-word, ending a word) "
      "and the strokes between letters as joins. The join sewn between two letters is the one from the first's "
      "exit class into the second's entry class. Letter spacing is fixed, so a join drawn against two letters "
      "meets them exactly.");
  ImGui::PopTextWrapPos();
  label("Save as");
  if (ImGui::RadioButton("Letter", !s.is_join)) s.is_join = false;
  ImGui::SameLine();
  if (ImGui::RadioButton("Join", s.is_join)) s.is_join = true;
  if (s.is_join) {
    label("From exit class");
    text_field("##join_from", s.join_from, 48.0f);
    ImGui::SameLine();
    label("into entry class");
    text_field("##join_to", s.join_to, 48.0f);
    gui::weak_text(gui::TextStyle::Small,
                   "Put the left guide and the baseline on the origin of the letter the join leads into: the join is "
                   "placed there, and sewn just before that letter.");
    return;
  }
  label("Form");
  ImGui::SetNextItemWidth(110.0f);
  if (gui::begin_combo("##form", form_name(s.form))) {
    form_combo_items(s);
    ImGui::EndCombo();
  }
  ImGui::SameLine();
  label("Entry class");
  text_field("##entry", s.entry_class, 48.0f);
  gui::hover_text("Picks the join into this letter, with the exit class of the letter before");
  ImGui::SameLine();
  label("Exit class");
  text_field("##exit", s.exit_class, 48.0f);
  gui::hover_text("Picks the join out of this letter, with the entry class of the letter after");
  label("Alternate after exit class");
  text_field("##after", s.after, 48.0f);
  gui::hover_text(
      "Leave empty for the plain form. A class here makes this a second shape of the form, sewn only straight after "
      "a letter exiting by that class");
  // With a single piece there is no joined stroke left to separate it from, so the list of marks
  // is not shown.
  if (s.pieces.size() < 2) return;
  const std::vector<std::string> names = marked_piece_names(s);
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) list += (i ? ", " : "") + names[i];
  ImGui::TextUnformatted("Separate marks (i dots, accents):");
  ImGui::SameLine();
  ui_widgets::bold_text(names.empty() ? "none" : list);
  gui::weak_text(gui::TextStyle::Small,
                 std::string(names.empty() ? "Every piece is part of the joined stroke."
                                           : "Stitched once the whole word is done, so the thread doesn't jump off "
                                             "mid-word.") +
                     " Click a piece in the preview to change this.");
}

// Picking a file or "New font…" only changes the target; the colour slots are brought in line
// afterwards by `keep_slot_rows_in_step`.
void font_target_rows(AddToFontState& s) {
  label("Font target");
  const bool is_new = s.target.kind == FontTarget::Kind::NewFont;
  const std::string closed = is_new ? "New font\u2026" : shown_name(s.font_files, s.target.index);
  ImGui::SetNextItemWidth(220.0f);
  if (gui::begin_combo("##font_target", closed.c_str())) {
    for (std::size_t i = 0; i < s.font_files.size(); ++i) {
      // Two files in different folders can share a stem and so a label; the pushed index keeps
      // their ImGui ids apart.
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::Selectable(shown_name(s.font_files, i).c_str(), !is_new && s.target.index == i))
        s.target = FontTarget::existing(i);
      ImGui::PopID();
    }
    if (ImGui::Selectable("New font\u2026", is_new)) s.target = FontTarget::new_font();
    ImGui::EndCombo();
  }
  gui::record_item(kId, "Font target");
  // Asks the state again instead of using `is_new`, which was read before the combo box and is out
  // of date if the target was changed just now.
  if (s.target.kind != FontTarget::Kind::NewFont) return;
  label("Font name");
  text_field("##font_name", s.new_font_name, 160.0f);
  gui::record_item(kId, "Font name");
  label("Em size (mm)");
  gui::drag_value("##em", &s.em_mm, 0.1, 0.1f, 200.0f, " mm", 1, 120.0f);
}

void colour_slot_row(AddToFontState& s, std::size_t i, bool used, WindowAnswer& answer) {
  ImGui::PushID(static_cast<int>(i));
  SlotRow& row = s.slot_rows[i];
  const objects::Rgb before = row.color;
  const auto swatch = ui_widgets::colour_swatch("swatch", row.color, ImGui::GetFrameHeight());
  if (swatch.hovered) ImGui::SetTooltip("The thread this slot sews in unless a text box overrides it");
  // A newly picked colour no longer matches the source recorded for the old one, so the source is
  // dropped; an untouched swatch keeps it.
  if (row.color != before) row.source.reset();
  ImGui::SameLine();
  text_field("##slot_name", row.name, 140.0f);
  ImGui::SameLine();
  // Disabling "Up" on the first row keeps `i - 1` from wrapping below zero, and the check on
  // "Down" keeps `i + 1` inside the list.
  ImGui::BeginDisabled(i == 0);
  if (gui::button("Up")) answer.move = std::pair{i, i - 1};
  ImGui::EndDisabled();
  ImGui::SameLine();
  ImGui::BeginDisabled(i + 1 >= s.slot_rows.size());
  if (gui::button("Down")) answer.move = std::pair{i, i + 1};
  ImGui::EndDisabled();
  if (used) {
    ImGui::SameLine();
    gui::weak_text(gui::TextStyle::Small, "this glyph");
  }
  ImGui::PopID();
}

// Loads the target font's palette when the rows were built for another
// target; a font that does not load counts as one without palette.
void keep_slot_rows_in_step(AddToFontState& s) {
  // Leaving early keeps renamed, recoloured and reordered rows from being overwritten each frame,
  // and spares reading the font file while the target stays the same.
  if (!slots_need_rebuild(s)) return;
  std::vector<font::FontColor> palette;
  if (s.target.kind == FontTarget::Kind::Existing && s.target.index < s.font_files.size())
    if (auto loaded = font::load_font_file(s.font_files[s.target.index].string())) palette = loaded->palette;
  rebuild_slot_rows(s, palette);
}

// `first_frame` is true for more than one frame after opening, so whatever depends on it must bear
// being repeated.
WindowAnswer draw_window(engine::Ctx& ctx, AddToFontState& s, const std::array<std::uint8_t, 4>& fabric,
                         bool first_frame) {
  WindowAnswer answer;
  gui::begin_fixed_modal(kId, kWidth);
  gui::text(gui::TextStyle::Heading, "Add to font");
  gui::weak_text(gui::TextStyle::Body, "Drag the guides to set the glyph metrics. Middle-drag to pan, scroll to zoom.");
  gui::space(6.0f);
  ImGui::Separator();
  gui::space(6.0f);
  ImGui::PushItemWidth(kWidth);
  ImGui::BeginGroup();
  ImGui::Dummy(ImVec2(kWidth, 0.0f));
  glyph_editor_canvas(ctx, s, fabric);
  ImGui::EndGroup();
  ImGui::PopItemWidth();
  gui::space(6.0f);
  metrics_row(s);
  char advance[64];
  std::snprintf(advance, sizeof advance, "Advance width: %.2f mm", static_cast<double>(s.right_bound - s.left_bound));
  ImGui::TextUnformatted(advance);
  gui::space(6.0f);
  character_row(s, first_frame);
  gui::space(6.0f);
  const bool joining = s.is_join || !s.entry_class.empty() || !s.exit_class.empty();
  // The section starts unfolded when the prefilled state already describes a join or has an entry
  // or exit class. Forcing this on later frames would undo the user's own folding.
  if (first_frame) ImGui::SetNextItemOpen(joining);
  if (ImGui::CollapsingHeader("Cursive joining")) joining_section(s);
  gui::space(6.0f);
  font_target_rows(s);
  // Stands between the target choice and the colour controls, so that a newly chosen font's rows
  // and "Colour font" setting are in place before they are drawn in the same frame.
  keep_slot_rows_in_step(s);
  gui::space(6.0f);
  ImGui::BeginDisabled(s.font_has_palette);
  gui::checkbox("Colour font", &s.colour_font);
  ImGui::EndDisabled();
  gui::hover_text(
      "Keep each object's thread colour. The font gets named colour slots that text boxes can recolour, and "
      "lettering sews one slot at a time.");
  if (s.colour_font) {
    gui::weak_text(gui::TextStyle::Small, "Font colours, in sewing order");
    for (std::size_t i = 0; i < s.slot_rows.size(); ++i) {
      // A row counts as used when at least one piece colour links to it; the remaining rows are
      // slots this glyph does not sew in.
      const bool used =
          std::any_of(s.slot_map.begin(), s.slot_map.end(), [&](const SlotLink& l) { return l.row == i; });
      colour_slot_row(s, i, used, answer);
    }
    if (answer.move) move_slot_row(s, answer.move->first, answer.move->second);
  }
  if (s.error) {
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 0, 0, 255));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kWidth);
    ImGui::TextUnformatted(s.error->c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    gui::record_item(kId, "Error");
  }
  gui::space(6.0f);
  ImGui::Separator();
  gui::space(6.0f);
  // A disabled button cannot be clicked, so `done` is reported only for a state that
  // `done_enabled` accepts.
  ImGui::BeginDisabled(!done_enabled(s));
  answer.done = gui::button("Done");
  ImGui::EndDisabled();
  gui::record_item(kId, "Done");
  ImGui::SameLine();
  answer.cancel = gui::button("Cancel");
  gui::record_item(kId, "Cancel");
  gui::end_modal();
  return answer;
}

// Frames the window has been drawn since its opening: the "Character"
// field takes the keyboard in the first ones (a new window may stay hidden
// for its first frame).
struct AddToFontWindowFrame {
  // Stops counting at 2 and goes back to 0 each time the dialog is opened.
  int drawn = 0;
};

// Scheduled after the input update, so it clears the keys that have just arrived; run earlier, it
// would miss them and the editor could act on what is typed into the window.
void hold_editor_keys_while_adding(engine::Ctx& ctx) {
  const auto* state = ctx.try_res<AddToFontState>();
  if (!state || !state->open) return;
  ui_widgets::clear_frame_keys(ctx);
}

}  // namespace

void handle_open_add_to_font(engine::Ctx& ctx) {
  auto requests = ctx.read<AddToFontRequest>();
  if (requests.empty()) return;
  // Several requests in one frame open the dialog once, and they are used up even when there is no
  // design to open it on.
  requests.clear();
  const auto* design = ctx.try_res<objects::ObjectList>();
  if (!design) return;
  const LastImportedGlyph* last = ctx.try_res<LastImportedGlyph>();
  // The library is listed afresh for each opening. When nothing is selected the call returns
  // false, and the frame count is left alone.
  if (open_add_to_font(ctx.res_mut<AddToFontState>().get_mut(), *design, last ? *last : LastImportedGlyph{},
                       font::list_font_files()))
    ctx.res_mut<AddToFontWindowFrame>().get_mut().drawn = 0;
}

void render_add_to_font_modal(engine::Ctx& ctx) {
  auto state = ctx.res_mut<AddToFontState>();
  if (!state.get().open || !gui::context_ready()) return;
  std::array<std::uint8_t, 4> fabric{255, 255, 255, 255};
  if (const auto* f = ctx.try_res<theme::FabricColor>()) fabric = f->color.to_srgba_u8();
  AddToFontState& s = state.get_mut();
  auto frame = ctx.res_mut<AddToFontWindowFrame>();
  // Read before it is raised, so the frames that see 0 and 1 both count as first ones and ask for
  // the keyboard focus.
  const int drawn = frame.get().drawn;
  if (drawn < 2) frame.get_mut().drawn = drawn + 1;
  const WindowAnswer answer = draw_window(ctx, s, fabric, drawn < 2);
  if (answer.done) {
    const FontFolders folders{resource::resource_path("assets/fonts"), font::user_fonts_folder()};
    // A failure stays in the window, in red, until the next "Done".
    if (save_add_to_font(s, folders)) ui_widgets::release_held_keys(ctx);
  } else if (answer.cancel) {
    s.open = false;
  }
}

// Resources that already exist are kept, not reset. Opening and drawing are not registered here;
// the plugin has to add those two systems itself.
void add_add_to_font(engine::App& app) {
  app.insert_resource_if_absent(AddToFontState{})
      .insert_resource_if_absent(AddToFontWindowFrame{})
      .add_systems(engine::Schedule::PreUpdate,
                   engine::system("font_authoring::hold_editor_keys_while_adding", &hold_editor_keys_while_adding)
                       .on_main_thread()
                       .after(engine::InputSystems::Update));
  ui_widgets::add_touch_gestures(app);
}

}  // namespace font_authoring
