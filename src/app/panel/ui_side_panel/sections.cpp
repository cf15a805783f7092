/*
 * Draws the bodies of the side panel's property sections and carries out the edits they ask for. A
 * body usually takes the primary object from the SectionContext's list, edits it in place through
 * ImGui fields, and sets s.edited when the design was changed. The Modify section is different:
 * its buttons only set fields in s.modify, and apply_modify_requests runs those operations on the
 * list as a separate step. Width and height fields share a ratio lock through keep_ratio, and a
 * resized or moved selection goes through move_and_scale_selection. install_builtin_sections
 * connects the bodies to the panel's section slots.
 */
#include "app/panel/ui_side_panel/sections.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "algo/boolean/ops.h"
#include "algo/objects/path_conversions.h"
#include "algo/satin_convert/convert.h"
#include "app/shell/gui/controls.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/file_dialog/results.h"
#include "app/document/objects/design_memo.h"
#include "app/document/project_settings/project_settings.h"
#include "app/panel/ui_side_panel/requests.h"
#include "app/panel/ui_side_panel/side_panel.h"
#include "app/panel/ui_side_panel/stitch_icons.h"
#include "engine/app.h"
#include "files/multi_hoop/assign.h"
#include "model/branching/branching.h"
#include "model/hoop/hoops.h"
#include "model/objects/bounds.h"
#include "model/objects/combine.h"
#include "model/objects/mirror.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"
#include "model/objects/style_ranges.h"
#include "model/objects/translate.h"
#include "model/project_settings/edits.h"
#include "model/reference/ops.h"
#include "model/reference/reference.h"
#include "model/shape/transform.h"
#include "model/validation/validation.h"

namespace ui_side_panel {

using objects::DesignObject;
using objects::ObjectList;
using objects::StitchStyle;

namespace {

constexpr ImU32 kSectionWeak = IM_COL32(110, 103, 96, 255);
constexpr ImU32 kWarn = IM_COL32(192, 57, 43, 255);
constexpr ImU32 kCardFill = IM_COL32(245, 239, 230, 255);
constexpr ImU32 kCardRule = IM_COL32(220, 215, 207, 255);

gui::FrameStyle card_style() {
  gui::FrameStyle s;
  s.fill = kCardFill;
  s.border = kCardRule;
  s.border_width = 0.8f;
  s.rounding = 5.0f;
  // number_card takes these two side margins, 16 in all, off its field width, so both places must
  // change together.
  s.margin_left = s.margin_right = 8.0f;
  s.margin_top = s.margin_bottom = 4.0f;
  return s;
}

void weak_note(const std::string& text, float size = 0.0f) {
  (void)size;
  ImGui::PushStyleColor(ImGuiCol_Text, kSectionWeak);
  ImGui::PushTextWrapPos(0.0f);
  // Printed without format handling, so a percent sign in a hoop or pattern name appears as it is.
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

// A labelled number card; true when the value changed.
bool number_card(const char* label, float* v, float min, float max, double speed, const char* unit, float width) {
  // The group makes label and card a single item, which lets card_pair put the second card beside
  // the whole of the first.
  ImGui::BeginGroup();
  ImGui::TextUnformatted(label);
  gui::begin_frame(card_style());
  // The field itself has the same hidden name in each card, so the label supplies the identity.
  // Two cards with equal labels need different ids around them.
  ImGui::PushID(label);
  const bool changed = gui::drag_value("##v", v, speed, min, max, unit, -1, std::max(40.0f, width - 16.0f));
  ImGui::PopID();
  gui::end_frame();
  ImGui::EndGroup();
  return changed;
}

// Two cards side by side in equal columns.
bool card_pair(const char* a, float* va, float amin, float amax, double aspeed, const char* aunit, const char* b,
               float* vb, float bmin, float bmax, double bspeed, const char* bunit) {
  // A region 208 wide gives two cards of 100 with a gap of 8.
  const float w = (ImGui::GetContentRegionAvail().x - 8.0f) * 0.5f;
  bool changed = number_card(a, va, amin, amax, aspeed, aunit, w);
  ImGui::SameLine(0, 8.0f);
  // The |= always draws the second card. A short-circuiting || would make it vanish for the frame
  // in which the first one changes.
  changed |= number_card(b, vb, bmin, bmax, bspeed, bunit, w);
  return changed;
}

// The property sections' action button: `width` x 24 points, its icon (when
// loaded) and label at the left, greyed while unavailable. An unavailable
// button takes no clicks; its hover shows the caller's explanation.
bool action_button(const char* label, const char* icon, bool enabled, float width) {
  // ImGui asserts on an invisible button of zero width, and the computed widths can reach zero or
  // less in a narrow panel.
  const ImVec2 size(std::max(width, 1.0f), 24.0f);
  ImGui::BeginDisabled(!enabled);
  const bool clicked = ImGui::InvisibleButton(label, size);
  ImGui::EndDisabled();
  gui::record_item("ui_side_panel.modify", label);
  // The look is painted only for a visible button, while the click found above is returned either
  // way.
  if (ImGui::IsItemVisible()) {
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const bool hot = enabled && ImGui::IsItemHovered();
    dl->AddRectFilled(a, b, hot ? IM_COL32(251, 246, 238, 255) : IM_COL32(245, 239, 230, 255), 4.0f);
    dl->AddRect(a, b, IM_COL32(220, 215, 207, 255), 4.0f, 0, 0.8f);
    const ImU32 ink = enabled ? IM_COL32(32, 25, 20, 255) : IM_COL32(110, 103, 96, 255);
    float x = a.x + 5.0f;
    const float y = (a.y + b.y) * 0.5f;
    if (const gui::Texture* t = icon ? icon_texture(icon) : nullptr) {
      dl->AddImage(t->id(), ImVec2(x, y - 8.0f), ImVec2(x + 16.0f, y + 8.0f), ImVec2(0, 0), ImVec2(1, 1), ink);
      x += 21.0f;
    }
    ImFont* font = ImGui::GetFont();
    const ImVec2 ts = font->CalcTextSizeA(11.0f, FLT_MAX, 0.0f, label);
    // A label longer than the button is cut at its edge instead of running into the neighbouring
    // one.
    dl->PushClipRect(a, b, true);
    dl->AddText(font, 11.0f, ImVec2(x, y - ts.y * 0.5f), ink, label);
    dl->PopClipRect();
  }
  return clicked && enabled;
}

bool full_button(const char* label, bool enabled, const char* hover, const char* disabled_hover = nullptr,
                 const char* icon = nullptr) {
  const bool clicked = action_button(label, icon, enabled, ImGui::GetContentRegionAvail().x);
  // The hover text belongs to the item placed last, so this must directly follow the button.
  if (hover) gui::hover_text(hover, disabled_hover ? disabled_hover : "");
  return clicked;
}

// ---------------------------------------------------------------- Object

void hoop_block(SectionContext& s, hoop::HoopFrame& h) {
  // The fields write straight into the hoop and do not set s.edited.
  section_heading("Hoop Frame");
  ImGui::TextUnformatted("Name");
  ImGui::SetNextItemWidth(-1);
  ImGui::InputTextWithHint("##hoop_name", "Hoop name", &h.name);
  card_pair("Width", &h.width_mm, 10.0f, 2000.0f, 1.0, " mm", "Height", &h.height_mm, 10.0f, 2000.0f, 1.0, " mm");
  card_pair("Position X", &h.center_mm.x, -100000.0f, 100000.0f, 0.1, " mm", "Position Y", &h.center_mm.y, -100000.0f,
            100000.0f, 0.1, " mm");
  ImGui::TextUnformatted("Colour");
  ImGui::SameLine();
  // ImGui edits colours as floats from 0 to 1. Rounding on the way back restores the same byte:
  // 128 becomes 0.50196 and returns as 128, where truncation could lose one step.
  float c[3] = {h.color[0] / 255.0f, h.color[1] / 255.0f, h.color[2] / 255.0f};
  if (ImGui::ColorEdit3("##hoop_colour", c, ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel |
                                                ImGuiColorEditFlags_Uint8 | ImGuiColorEditFlags_DisplayRGB |
                                                ImGuiColorEditFlags_InputRGB))
    for (int k = 0; k < 3; ++k) h.color[std::size_t(k)] = static_cast<std::uint8_t>(std::lround(c[k] * 255.0f));
  gui::space(2.0f);
  if (s.hoop_defaults) {
    // Exact comparison works because the button copies the very same floats. The result is stored
    // before the button is drawn, so BeginDisabled and EndDisabled stay paired even though a press
    // makes the sizes equal in between.
    const bool same = h.width_mm == s.hoop_defaults->width_mm && h.height_mm == s.hoop_defaults->height_mm;
    if (same) ImGui::BeginDisabled();
    if (gui::button("Set as default size")) {
      s.hoop_defaults->width_mm = h.width_mm;
      s.hoop_defaults->height_mm = h.height_mm;
    }
    if (same) ImGui::EndDisabled();
    gui::hover_text("Use this hoop's size for new hoop frames (saved to preferences)");
  }
}

// "Replace image…" and "Convert to stitches…" under a reference image.
void reference_image_buttons(SectionContext& s, std::size_t index) {
  auto& refs = *s.references;
  // The path is part of the key, so an answer reaches the picture it was requested for even if
  // another one has been selected since.
  const std::string key = "side-panel.replace-reference." + refs.images[index].path;
  const float w = std::max(40.0f, (ImGui::GetContentRegionAvail().x - 8.0f) * 0.5f);
  if (gui::button("Replace image\xE2\x80\xA6", ImVec2(w, 0))) pick_picture_for_key(s.ctx, key);
  gui::record_item("ui_side_panel.reference", "Replace image\xE2\x80\xA6");
  ImGui::SameLine(0, 8.0f);
  // The wizard opens on this picture and later places the design where the
  // reference lies.
  if (gui::button("Convert to stitches\xE2\x80\xA6", ImVec2(w, 0))) {
    const auto& r = refs.images[index];
    s.ctx.write(ConvertReferenceRequest{r.path, r.position_mm.x, r.position_mm.y, r.scale.x, r.scale.y, r.rotation});
  }
  gui::record_item("ui_side_panel.reference", "Convert to stitches\xE2\x80\xA6");
  gui::hover_text("Open the image-to-stitches wizard on this picture");
  // The pick answers in a later frame; this block is drawn in each of them
  // while the picture stays selected (the dialog holds the rest of the
  // editor meanwhile).
  if (auto path = file_dialog::take_result(key)) reference::replace_picture(refs, index, path->string());
}

void reference_block(SectionContext& s, std::size_t index) {
  auto& refs = *s.references;
  auto& ref = refs.images[index];
  section_heading("Reference Image");
  ImGui::TextUnformatted("Name");
  ImGui::SetNextItemWidth(-1);
  ImGui::InputTextWithHint("##ref_name", "Reference name", &ref.name);
  ImGui::TextUnformatted("Opacity");
  gui::slider_float("##opacity", &ref.opacity, 0.0f, 1.0f, "%.2f", gui::metrics().slider_width + 40.0f);
  gui::checkbox("Show in front of stitches", &ref.above_stitches);
  card_pair("Position X", &ref.position_mm.x, -100000.0f, 100000.0f, 0.1, " mm", "Position Y", &ref.position_mm.y,
            -100000.0f, 100000.0f, 0.1, " mm");
  // The size on the canvas, once the picture's natural size is known.
  if (const auto natural = reference::size_mm(ref); natural && natural->x > 1e-6f && natural->y > 1e-6f) {
    // The fields show scale times natural size: a picture 200 mm wide at scale 0.5 shows 100. Both
    // values are kept as they were before the edit, because keep_ratio needs the old sizes as well
    // as the new ones.
    const float a = ref.scale.x * natural->x, b = ref.scale.y * natural->y;
    SizeField fw{a, 0.01f, 100000.0f}, fh{b, 0.01f, 100000.0f};
    const bool locked = refs.lock_aspect;
    if (card_pair("Width", &fw.value, fw.min, fw.max, 0.1, " mm", "Height", &fh.value, fh.min, fh.max, 0.1, " mm")) {
      if (locked) keep_ratio(a, b, fw, fh);
      reference::set_size_mm(ref, {fw.value, fh.value});
    }
    gui::checkbox("Lock ratio", &refs.lock_aspect);
    gui::hover_text("Keep both fields in proportion when either one changes");
  }
  gui::space(4.0f);
  reference_image_buttons(s, index);
}

// Shows the box around the whole selection and turns a change in the fields into one scale about
// the box's centre and one shift. Widening 40 mm to 60 mm gives a factor of 1.5, moves each side
// out by 10 mm and leaves the centre where it was.
void size_and_position(SectionContext& s) {
  // Shared with the canvas unless this frame's panel already wrote the design.
  const auto bounds = s.edited || s.list.changed ? objects::selection_bounds(s.list)
                                                 : objects::memo_selection_bounds(s.ctx.world());
  // A selection without bounds gets no size or position fields.
  if (!bounds) return;
  gui::space(4.0f);
  const float w = bounds->max_x - bounds->min_x, h = bounds->max_y - bounds->min_y;
  const objects::Vec2 c{(bounds->min_x + bounds->max_x) * 0.5f, (bounds->min_y + bounds->max_y) * 0.5f};
  float nw = w, nh = h;
  // The lock lives in the interface's memory, not in the design, and starts switched on. After the
  // first insert the pointer is fetched again, since the earlier lookup returned null.
  const ImGuiID lock_key = gui::id("ui_side_panel.size_lock");
  bool* lock = gui::memory().get<bool>(lock_key);
  if (!lock) {
    gui::memory().insert(lock_key, true);
    lock = gui::memory().get<bool>(lock_key);
  }
  const bool locked = *lock;
  bool sized = card_pair("Width", &nw, 0.1f, 100000.0f, 0.1, " mm", "Height", &nh, 0.1f, 100000.0f, 0.1, " mm");
  if (sized && locked) {
    SizeField fw{nw, 0.1f, 100000.0f}, fh{nh, 0.1f, 100000.0f};
    keep_ratio(w, h, fw, fh);
    nw = fw.value;
    nh = fh.value;
  }
  gui::checkbox("Lock ratio", lock);
  gui::hover_text("Keep both fields in proportion when either one changes");
  float px = c.x, py = c.y;
  const bool moved = card_pair("Position X", &px, -100000.0f, 100000.0f, 0.1, " mm", "Position Y", &py, -100000.0f,
                               100000.0f, 0.1, " mm");
  // A side of almost no length, such as the width of a vertical line, keeps a factor of 1;
  // dividing by it would give a huge or infinite scale.
  objects::Vec2 scale{w > 0.001f ? nw / w : 1.0f, h > 0.001f ? nh / h : 1.0f};
  // Differences this small are rounding in the fields, and acting on them would mark the design as
  // edited for nothing. The squared limit for the move below stands for one millionth of a
  // millimetre.
  const bool do_scale = sized && (std::fabs(scale.x - 1) > 1e-6f || std::fabs(scale.y - 1) > 1e-6f);
  const objects::Vec2 d{px - c.x, py - c.y};
  const bool do_move = moved && d.x * d.x + d.y * d.y > 1e-12f;
  if (!do_scale && !do_move) return;
  // Scale and shift go in together because c is the centre before either of them. The part that
  // was not edited is passed as its neutral value.
  move_and_scale_selection(s.list, c, do_scale ? scale : objects::Vec2{1, 1}, do_move ? d : objects::Vec2{0, 0});
  s.edited = true;
}

// Guides and stops share these fields with sewn objects. The two flags change the wording, and the
// hoop row further down is left out for both.
void object_block(SectionContext& s, DesignObject& o) {
  const bool guide = o.is_guide(), stop = o.is_stop();
  ImGui::TextUnformatted("Name");
  ImGui::SetNextItemWidth(-1);
  // The field edits the whole name, however long: no fixed buffer that
  // would cut a long name in the middle of a character.
  const char* hint = guide ? "Guide name" : stop ? "e.g. change to gold thread" : "Object name";
  if (ImGui::InputTextWithHint("##object_name", hint, &o.name)) s.edited = true;
  gui::record_item("ui_side_panel.object", "Name");
  if (stop)
    weak_note("The machine pauses here, between the object below this one                      "
              "in the list and the one above. Sews nothing itself.");
  gui::space(4.0f);
  // The thread colour card: a colour set by hand names no palette colour.
  gui::begin_frame(card_style());
  // These floats are used twice: the swatch edits them here, and the click on the card below
  // passes them to the picker.
  float c[3] = {o.thread_color.r / 255.0f, o.thread_color.g / 255.0f, o.thread_color.b / 255.0f};
  if (ImGui::ColorEdit3("##thread_colour", c, ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel |
                                                  ImGuiColorEditFlags_Uint8 | ImGuiColorEditFlags_DisplayRGB |
                                                  ImGuiColorEditFlags_InputRGB)) {
    const objects::Rgb next{static_cast<std::uint8_t>(std::lround(c[0] * 255.0f)),
                            static_cast<std::uint8_t>(std::lround(c[1] * 255.0f)),
                            static_cast<std::uint8_t>(std::lround(c[2] * 255.0f))};
    // Compared after rounding to bytes, so a movement in the picker too small to change a byte
    // does not detach the object from its palette colour.
    if (next != o.thread_color) {
      o.thread_color = next;
      o.thread_color_source.reset();
      s.edited = true;
    }
  }
  gui::record_item("ui_side_panel.object", "Thread colour swatch");
  ImGui::SameLine();
  ImGui::BeginGroup();
  ImGui::TextUnformatted(guide ? "Guide colour" : stop ? "Marker colour" : "Thread colour");
  if (const auto* fill = o.stitch_style.get_if<StitchStyle::Fill>())
    if (fill->gradient && fill->gradient->stops.size() >= 2) weak_note("Overridden by this fill's gradient stops.");
  ImGui::EndGroup();
  gui::end_frame();
  // The whole card opens the colour picker, not only its swatch (a press on
  // the swatch is the swatch's own and does not reach here).
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
    // ColorEdit3 opens its popup under its own label followed by "picker". Pushing the same label
    // here reaches that same popup, so this string and the one given to ColorEdit3 must stay
    // equal.
    ImGui::PushID("##thread_colour");
    // This is the colour the picker offers as the original one. ColorEdit3 sets it when its own
    // swatch is pressed, so opening the popup from here has to set it too.
    GImGui->ColorPickerRef = ImVec4(c[0], c[1], c[2], 1.0f);
    ImGui::OpenPopup("picker");
    ImGui::PopID();
  }
  gui::record_item("ui_side_panel.object", "Thread colour");

  size_and_position(s);

  // The hoop row.
  DesignObject* p = s.list.primary();
  // A choice of hoop only makes sense with at least two hoops, and guides and stops are left out.
  // Without an assignment result there is nothing to build the automatic caption from.
  if (p && s.assignment && s.hoops.hoops.size() >= 2 && !p->is_guide() && !p->is_stop()) {
    gui::space(4.0f);
    const auto& a = *s.assignment;
    // The caption tells what the automatic choice came to: "Auto (Left)" when the object went to a
    // hoop named Left, "Auto (fits no hoop)" when it is listed as unassigned, and plain "Auto"
    // otherwise. The stored hoop index is checked against the present list before it is used.
    std::string automatic = "Auto";
    const bool unfit = std::find(a.unassigned.begin(), a.unassigned.end(), p->id) != a.unassigned.end();
    if (auto it = a.assigned_hoop.find(p->id); it != a.assigned_hoop.end() && it->second < s.hoops.hoops.size())
      automatic = "Auto (" + s.hoops.hoops[it->second].name + ")";
    else if (unfit)
      automatic = "Auto (fits no hoop)";
    const hoop::HoopFrame* chosen = nullptr;
    // An id that matches none of the present hoops leaves chosen null, and the box then shows the
    // automatic caption.
    for (const auto& h : s.hoops.hoops)
      if (p->hoop_id == h.id) chosen = &h;
    ImGui::TextUnformatted("Hoop");
    ImGui::SameLine();
    ImGui::PushID("object_hoop");
    // The object's id keeps the box's open state from carrying over when another object becomes
    // the primary one.
    ImGui::PushID(static_cast<int>(p->id));
    ImGui::SetNextItemWidth(-1);
    if (gui::begin_combo("##hoop", chosen ? chosen->name.c_str() : automatic.c_str())) {
      if (ImGui::Selectable(automatic.c_str(), !p->hoop_id)) {
        p->hoop_id.reset();
        s.edited = true;
      }
      for (const auto& h : s.hoops.hoops) {
        // Hoops may share a name, so the id and not the caption tells the entries apart.
        ImGui::PushID(static_cast<int>(h.id));
        if (ImGui::Selectable(h.name.c_str(), p->hoop_id == h.id)) {
          p->hoop_id = h.id;
          s.edited = true;
        }
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
    ImGui::PopID();
    ImGui::PopID();
    if (unfit) {
      ImGui::PushStyleColor(ImGuiCol_Text, kWarn);
      ImGui::TextWrapped("%s", chosen ? "This object doesn't fit inside the hoop it's set to."
                                      : "This object doesn't fit wholly inside any hoop.");
      ImGui::PopStyleColor();
    }
  }

  if (p) {
    // Only objects for which generator_button finds a generator get this button. It just writes a
    // request; the object is not changed here.
    if (const auto button = generator_button(s.list, p->id)) {
      gui::space(4.0f);
      if (full_button(button->label.c_str(), true,
                      "Reopen this generated design's settings and regenerate it in place.", nullptr, "pencil"))
        s.ctx.write(objects::EditGeneratorRequest{button->generator});
    }
    gui::space(4.0f);
    // The counts come from a resource that may not exist, in which case the line is left out.
    const auto* stats = s.ctx.try_res<validation::ValidationResults>();
    if (stats) {
      // Large enough for the longer wording: 38 characters of text and four counts of up to 20
      // digits make 118.
      char line[160];
      if (stats->primary_jumps > 0 || stats->design_jumps > 0)
        std::snprintf(line, sizeof line, "Stitches: %llu (+%llu jumps) (total %llu + %llu jumps)",
                      (unsigned long long)stats->primary_stitches, (unsigned long long)stats->primary_jumps,
                      (unsigned long long)stats->design_stitches, (unsigned long long)stats->design_jumps);
      else
        std::snprintf(line, sizeof line, "Stitches: %llu (total %llu)", (unsigned long long)stats->primary_stitches,
                      (unsigned long long)stats->design_stitches);
      weak_note(line);
    }
  }
}

// A reference image, a hoop frame and an object can be active together, and their blocks are then
// drawn one below the other. The flag any only decides whether the "Nothing selected." note is
// needed.
void object_section(SectionContext& s) {
  section_heading("Object");
  bool any = false;
  // The stored selection is an index, so it is checked against the present number of images before
  // use.
  if (s.references && s.references->selected && *s.references->selected < s.references->images.size()) {
    any = true;
    // The blocks repeat labels such as "Position X", which number_card uses as ids. A separate id
    // scope for the image and the hoop keeps their fields apart from each other and from the
    // object's.
    ImGui::PushID("reference_image");
    reference_block(s, *s.references->selected);
    ImGui::PopID();
  }
  if (auto a = s.hoops.active_index()) {
    any = true;
    ImGui::PushID("hoop_frame");
    hoop_block(s, s.hoops.hoops[*a]);
    ImGui::PopID();
  }
  DesignObject* p = s.list.primary();
  if (!p) {
    if (!any) weak_note("Nothing selected.");
    return;
  }
  object_block(s, *p);
}

// ---------------------------------------------------------------- Underlay

void underlay_section(SectionContext& s) {
  namespace R = objects::style_range;
  // Offers the fields that the object's stitch style can use and hides spacing and inset cards
  // until an underlay needing them is on. The checks are made after the checkboxes are drawn, so a
  // card appears in the same frame as the click.
  section_heading("Underlay");
  DesignObject* p = s.list.primary();
  if (!p) return;
  bool changed = false;
  if (auto* fill = p->stitch_style.get_if<StitchStyle::Fill>()) {
    auto& u = fill->underlay;
    changed |= gui::checkbox("Contour", &u.contour);
    gui::hover_text("A running stitch just inside the outline");
    ImGui::SameLine();
    changed |= gui::checkbox("Tatami", &u.tatami);
    gui::hover_text("A loose fill laid across the top stitching");
    if (u.contour || u.tatami)
      changed |= number_card("Underlay inset", &u.inset_mm, R::kInset.lo, R::kInset.hi, 0.05, " mm",
                             ImGui::GetContentRegionAvail().x);
    if (u.tatami) {
      changed |= card_pair("Tatami spacing", &u.tatami_spacing_mm, R::kUnderlaySpacing.lo, R::kUnderlaySpacing.hi,
                           0.1, " mm", "Tatami angle", &u.tatami_angle_deg, -180.0f, 180.0f, 1.0, "\xC2\xB0");
      const auto kind = objects::fill_kind(fill->algorithm);
      if (kind == objects::FillKind::Circular || kind == objects::FillKind::Spiral || kind == objects::FillKind::Meander) {
        weak_note("This fill sews in rings, so the angle is absolute");
      } else {
        // The note shows the sum of the two angles: rows at 45 with a tatami angle of 90 read as
        // 135. Fills that are neither Parallel nor Satin count as having rows at 0.
        float rows = 0.0f;
        if (const auto* par = std::get_if<objects::style::Parallel>(&fill->algorithm)) rows = par->angle_deg;
        if (const auto* sat = std::get_if<objects::style::Satin>(&fill->algorithm)) rows = sat->angle_deg;
        char angle[32];
        std::snprintf(angle, sizeof angle, "%g", double(rows + u.tatami_angle_deg));
        weak_note(std::string("Angle is measured off the fill's rows \xE2\x80\x94 sews at ") + angle + "\xC2\xB0");
      }
    }
  } else if (auto* satin = p->stitch_style.get_if<StitchStyle::SatinColumn>()) {
    auto& u = satin->underlay;
    changed |= gui::checkbox("Center walk", &u.center_walk);
    gui::hover_text("One run down the middle of the column");
    ImGui::SameLine();
    changed |= gui::checkbox("Edge run", &u.edge_run);
    gui::hover_text("A run just inside each rail, out and back");
    // The two zigzag kinds exclude each other. Switching one on clears the other, while switching
    // one off leaves the other alone, so both can be off.
    if (gui::checkbox("Zigzag", &u.zigzag)) {
      changed = true;
      if (u.zigzag) u.double_zigzag = false;
    }
    gui::hover_text("One zigzag across the column");
    ImGui::SameLine();
    if (gui::checkbox("Double zigzag", &u.double_zigzag)) {
      changed = true;
      if (u.double_zigzag) u.zigzag = false;
    }
    gui::hover_text("A zigzag out and a second one back, half a spacing apart. More body under a wide column");
    const float w = ImGui::GetContentRegionAvail().x;
    if (u.center_walk || u.edge_run || u.zigzag || u.double_zigzag)
      changed |= number_card("Underlay inset", &u.inset_mm, R::kInset.lo, R::kInset.hi, 0.05, " mm", w);
    if (u.center_walk || u.edge_run)
      changed |= number_card("Run spacing", &u.run_spacing_mm, R::kUnderlaySpacing.lo, R::kUnderlaySpacing.hi, 0.1,
                             " mm", w);
    if (u.zigzag || u.double_zigzag)
      changed |= number_card("Zigzag spacing", &u.zigzag_spacing_mm, R::kUnderlaySpacing.lo, R::kUnderlaySpacing.hi,
                             0.1, " mm", w);
    if (u.double_zigzag) weak_note("Each pass sews at this spacing; the two interleave");
  } else {
    weak_note("Only fills and satin columns use an underlay.");
  }
  // An underlay change marks the object stale as well as edited, whereas a new name or thread
  // colour sets only s.edited.
  if (changed) {
    p->stale = true;
    s.edited = true;
  }
}

// ---------------------------------------------------------------- Ties & trims

void ties_section(SectionContext& s) {
  section_heading("Ties & trims");
  DesignObject* p = s.list.primary();
  if (!p) return;
  // Copies from before the controls are drawn. The tie editor and the trim checkbox write into the
  // object directly, and the comparison at the end of the section finds any change they made.
  const auto before_ties = p->tie_override;
  const bool before_trim = p->force_trim_after;
  bool override_on = p->tie_override.has_value();
  if (gui::checkbox("Override tie-in and tie-off", &override_on)) {
    // The override begins as a copy of the project's ties, so switching it on alters nothing until
    // one of its fields is changed. Switching it off discards the object's own values.
    if (override_on) p->tie_override = s.list.settings.ties;
    else p->tie_override.reset();
  }
  gui::hover_text("Give this object its own lock stitches \xE2\x80\x94 pattern, size and which ends are tied \xE2\x80\x94 "
                  "independent of the rest of the design");
  gui::space(6.0f);
  // Tested after the checkbox, so the summary and the editor swap in the same frame as the click.
  if (!p->tie_override) {
    const auto& t = s.list.settings.ties;
    const std::string name(project_settings::display_name(t.pattern));
    std::string line;
    if (t.tie_in && t.tie_off) line = "Follows the project: " + name + " ties at both ends of every run.";
    else if (t.tie_in || t.tie_off)
      line = "Follows the project: " + name + " ties at the " + (t.tie_in ? "start" : "end") + " of every run.";
    else line = "Follows the project, which ties neither end.";
    weak_note(line);
  } else {
    project_settings::ties_section(*p->tie_override);
  }
  gui::space(10.0f);
  ImGui::Separator();
  gui::checkbox("Cut the thread after this object", &p->force_trim_after);
  gui::hover_text("Cut here whatever the design's rule says. It can add a cut, not take one away \xE2\x80\x94 an object "
                  "that wants to stay attached would be deciding for the object after it.");
  if (!p->force_trim_after) weak_note("The design's rule: " + project_settings::trim_rule_summary(s.list.settings.trim));
  gui::space(8.0f);
  // Only raises a flag in the context; the settings are opened elsewhere.
  if (gui::button("Open project settings\xE2\x80\xA6")) s.open_project_settings = true;
  gui::hover_text("The ties and cut rules every object in this design follows");
  // Looks for the first branch group that contains the object and stops there.
  for (const auto& g : s.list.branch_groups) {
    if (std::find(g.member_ids.begin(), g.member_ids.end(), p->id) == g.member_ids.end()) continue;
    // The first visible member in the group's order stands for the start of the thread. With
    // members 4, 7 and 9 where 4 is hidden, that is 7, so the note appears for 4 and 9 but not for
    // 7. With no visible member the value stays empty, which also differs from the object's id,
    // and the note is shown.
    std::optional<std::uint32_t> first_visible;
    for (std::uint32_t id : g.member_ids)
      if (auto at = s.list.index_of(id); at && s.list.objects[*at].visible) {
        first_visible = id;
        break;
      }
    if (first_visible != p->id) {
      gui::space(8.0f);
      weak_note("This object is branched: the whole group sews as one thread and is tied by whichever member it "
                "starts on, so these settings won't be used here.");
    }
    break;
  }
  if (p->tie_override != before_ties || p->force_trim_after != before_trim) s.edited = true;
}

// ---------------------------------------------------------------- Shape

// A pair of size cards kept in proportion by the shared ratio lock.
bool proportional_pair(const char* a, float* va, const char* b, float* vb, float min, float max, bool* lock) {
  // Both sides share one range and a drag speed of 0.1.
  return proportional_size_fields({a, va, min, max}, {b, vb, min, max}, 0.1, lock);
}

// A whole number in a card; true when it changed.
bool whole_number_field(const char* label, std::uint32_t* v, std::uint32_t min, std::uint32_t max) {
  ImGui::TextUnformatted(label);
  gui::begin_frame(card_style());
  ImGui::PushID(label);
  // The drag field works on a 64 bit number, so the value is copied over and written back only
  // after a change.
  std::uint64_t value = *v;
  const bool changed = gui::drag_value("##n", &value, 0.1, min, max);
  ImGui::PopID();
  gui::end_frame();
  if (changed) *v = static_cast<std::uint32_t>(value);
  return changed;
}

// Edits the parameters of an object that still has a parametric shape; for any other object just
// the heading appears. Each kind of shape has its own fields, and rotation is common to them all.
void shape_section(SectionContext& s) {
  section_heading("Shape");
  DesignObject* p = s.list.primary();
  if (!p || !p->shape) return;
  shape::ShapeDef& sh = *p->shape;
  // One lock serves all the shape kinds here, so switching it off for a rectangle also leaves it
  // off for an ellipse. It is separate from the lock of the selection's size fields and starts
  // switched on.
  const ImGuiID lock_key = gui::id("shape.size_ratio_lock");
  bool* lock = gui::memory().get<bool>(lock_key);
  if (!lock) {
    gui::memory().insert(lock_key, true);
    lock = gui::memory().get<bool>(lock_key);
  }
  bool changed = false;
  const float w = ImGui::GetContentRegionAvail().x;
  if (auto* r = std::get_if<shape::kind::Rectangle>(&sh.kind)) {
    changed |= proportional_pair("Width", &r->w, "Height", &r->h, 0.5f, 500.0f, lock);
    // A corner can round off at most half the shorter side: a 40 by 20 rectangle allows 10.
    const float m = std::max(std::min(r->w, r->h) / 2.0f, 0.0f);
    changed |= number_card("Corner", &r->corner_radius, 0.0f, m, 0.1, " mm", w);
    // Shrinking a side can leave the radius above its new limit without the corner card being
    // touched. Taking 40 by 20 with radius 10 down to a height of 12 lowers the limit to 6, and
    // the radius follows in the same frame.
    if (r->corner_radius > m) {
      r->corner_radius = m;
      changed = true;
    }
  } else if (auto* e = std::get_if<shape::kind::Ellipse>(&sh.kind)) {
    changed |= proportional_pair("Radius X", &e->rx, "Radius Y", &e->ry, 0.5f, 250.0f, lock);
  } else if (auto* st = std::get_if<shape::kind::Star>(&sh.kind)) {
    if (whole_number_field("Points", &st->points, 2, 50)) {
      // Holds the lower bound independently of the field's own range.
      st->points = std::max<std::uint32_t>(st->points, 2);
      changed = true;
    }
    changed |= proportional_pair("Inner R", &st->inner_r, "Outer R", &st->outer_r, 0.1f, 250.0f, lock);
  } else if (auto* pg = std::get_if<shape::kind::RegularPolygon>(&sh.kind)) {
    if (whole_number_field("Sides", &pg->sides, 3, 50)) {
      pg->sides = std::max<std::uint32_t>(pg->sides, 3);
      changed = true;
    }
    changed |= number_card("Radius", &pg->radius, 0.5f, 250.0f, 0.1, " mm", w);
  } else if (auto* hs = std::get_if<shape::kind::Heart>(&sh.kind)) {
    changed |= proportional_pair("Width", &hs->w, "Height", &hs->h, 0.5f, 500.0f, lock);
  }
  // The shape stores radians and the field shows degrees, so 90 is stored as about 1.5708. The
  // value is converted back only after a change; doing it in each frame would let rounding alter
  // the rotation.
  float deg = sh.rotation * 57.29578f;
  if (number_card("Rotation", &deg, -180.0f, 180.0f, 0.5, "\xC2\xB0", w)) {
    sh.rotation = deg * 0.017453292f;
    changed = true;
  }
  // Here shape_dirty is set and stale is not, unlike in the underlay section.
  if (changed) {
    p->shape_dirty = true;
    s.edited = true;
  }
  gui::space(6.0f);
  if (gui::button("Bake to bezier")) {
    // Dropping the parameters leaves the subpaths as they stand, and these fields no longer appear
    // for the object. The reference sh points into the value being reset, so it must not be used
    // after this line.
    p->shape.reset();
    p->shape_dirty = false;
    s.list.changed = true;
    s.edited = true;
  }
}

// ---------------------------------------------------------------- Modify

void modify_section(SectionContext& s) {
  // Decides which operations are available and records the pressed one in s.modify. The list is
  // read through a const reference and stays as it is while the section is drawn.
  section_heading("Modify");
  const ObjectList& list = s.list;
  const DesignObject* p = list.primary();
  const bool two = list.selected.size() >= 2;
  const float w2 = (ImGui::GetContentRegionAvail().x - 4.0f) * 0.5f;
  auto half = [&](const char* label, const char* icon, bool enabled, std::string hover, const char* disabled,
                  bool& field) {
    // A press sets the field to true and nothing in this section clears it, so emptying the
    // requests between uses is up to their owner.
    if (action_button(label, icon, enabled, w2)) field = true;
    gui::hover_text(hover, disabled);
  };
  half("Combine", "op_combine", two, "Merge selected objects into one (Ctrl+K)", "Select 2+ objects to combine",
       s.modify.combine);
  ImGui::SameLine(0, 4.0f);
  half("Break Apart", "op_break_apart", p && p->subpaths.size() >= 2, "Split into separate objects (Ctrl+Shift+K)",
       "Select an object with multiple subpaths", s.modify.break_apart);
  // Manual objects are offered neither the outline operations, nor mirroring, nor branching.
  const bool manual = p && p->stitch_style.is<StitchStyle::Manual>();
  if (!manual) {
    gui::space(4.0f);
    // One selected object with a path segment is enough to enable the three outline operations, as
    // long as two or more objects are selected.
    bool any_path = false;
    for (std::size_t i : objects::selected_indices(list))
      for (const auto& sp : list.objects[i].subpaths) any_path |= !sp.segments.empty();
    const bool boolean_ok = two && any_path;
    const float w3 = (ImGui::GetContentRegionAvail().x - 8.0f) / 3.0f;
    auto third = [&](const char* label, const char* icon, std::string hover, const char* disabled, bool& field) {
      if (action_button(label, icon, boolean_ok, w3)) field = true;
      gui::hover_text(hover, disabled);
    };
    third("Union", "op_union", "Merge selected shapes into one outline (Ctrl+Shift+=)",
          "Select 2+ objects with paths to union", s.modify.union_);
    ImGui::SameLine(0, 4.0f);
    third("Difference", "op_difference", "Cut the top object from the lower objects",
          "Select 2+ objects with paths to difference", s.modify.difference);
    ImGui::SameLine(0, 4.0f);
    third("Intersect", "op_intersection", "Keep only the region shared by all selected shapes",
          "Select 2+ objects with paths to intersect", s.modify.intersect);
    gui::space(4.0f);
    const bool any = !list.selected.empty();
    half("Mirror H", "op_mirror_h", any, "Flip selection left-to-right", "Select an object to mirror",
         s.modify.mirror_h);
    ImGui::SameLine(0, 4.0f);
    half("Mirror V", "op_mirror_v", any, "Flip selection top-to-bottom", "Select an object to mirror",
         s.modify.mirror_v);
    gui::space(4.0f);
    // One place serves two buttons: a selection that belongs to a branch group offers to split it,
    // and any other offers to form one if branch_check agrees. The group found here is stored in
    // the request, so the later step splits exactly that one.
    if (auto g = branching::find_selected_branch_group(list)) {
      if (full_button("Unbranch", true, "Split branch group back into individual objects", nullptr, "op_branch"))
        s.modify.unbranch = *g;
    } else if (full_button("Branch", branch_check(list), "Group selected same-color objects into a branch",
                           "Select 2+ same-color touching objects to branch", "op_branch")) {
      s.modify.branch = true;
    }
  }
  gui::space(8.0f);
  ImGui::Separator();
  gui::space(4.0f);
  // A zigzag object without any path segment has no band to convert. It falls through to the fill
  // conversion button, which is then greyed for the same reason.
  bool zigzag_paths = false;
  if (p && p->stitch_style.is<StitchStyle::Zigzag>())
    for (const auto& sp : p->subpaths) zigzag_paths |= !sp.segments.empty();
  if (zigzag_paths) {
    static const std::string hover = std::string("Rebuild this zigzag as a two-rail satin column that sews the same band:") +
                                     std::string(18, ' ') +
                                     "its width, meta-node width and angle overrides, alignment, pattern and" +
                                     std::string(18, ' ') + "spacing all carry over. Each subpath becomes its own column.";
    if (gui::button("Convert zigzag to satin column", ImVec2(ImGui::GetContentRegionAvail().x, 24.0f)))
      s.modify.convert_zigzag_to_satin = true;
    gui::record_item("ui_side_panel.modify", "Convert zigzag to satin column");
    gui::hover_text(hover, "");
    gui::space(4.0f);
  } else {
    bool any_segment = false;
    if (p)
      for (const auto& sp : p->subpaths) any_segment |= !sp.segments.empty();
    // Despite the label, a fill is not required. Any object with a path segment qualifies unless
    // it is manual, a guide or already a satin column.
    const bool convertible = p && !manual && !p->is_guide() && !p->stitch_style.is<StitchStyle::SatinColumn>() &&
                             any_segment;
    if (full_button("Convert fill to satin column", convertible, kFillToSatinHover, kFillToSatinDisabledHover))
      s.modify.convert_fill_to_satin = true;
    gui::record_item("ui_side_panel.modify", "Convert fill to satin column");
    gui::space(4.0f);
  }
  // Baking to manual points copies the present stitches, so without them the object would end up
  // with no points at all.
  const bool has_stitches = p && !p->stitches.empty();
  if (full_button("Bake to manual stitches", p && !manual && !p->is_guide() && has_stitches,
                  "Freeze current stitches into editable points",
                  "Select an object that has stitches and isn't already manual"))
    s.modify.bake_to_manual = true;
  gui::space(4.0f);
  const auto* deco = p ? p->stitch_style.get_if<StitchStyle::Decorative>() : nullptr;
  // A pattern counts as curved as soon as one of its nodes has a handle on either side. A pattern
  // of straight lines has no curves worth keeping as paths.
  const bool curved = deco && std::any_of(deco->pattern.begin(), deco->pattern.end(),
                                          [](const objects::PatternNode& n) { return n.h_in || n.h_out; });
  if (full_button("Bake to Bézier paths", curved && has_stitches,
                  "Freeze the tiled pattern into editable Bézier paths (Running stitch)",
                  "Select a decorative-stitch object whose pattern has curves to keep"))
    s.modify.bake_to_bezier = true;
}

}  // namespace

// Draws two size cards and, under them, the lock they share. A null lock gives two independent
// cards without a checkbox. The result reports changed sizes only; toggling the lock does not
// count.
bool proportional_size_fields(SizeFieldEdit first, SizeFieldEdit second, double speed, bool* lock) {
  // The cards write through the pointers, so the old sizes must be saved first. keep_ratio needs
  // them to see which side was edited and what the proportion was.
  const float old_first = *first.value, old_second = *second.value;
  const bool changed = card_pair(first.label, first.value, first.min, first.max, speed, " mm", second.label,
                                 second.value, second.min, second.max, speed, " mm");
  if (changed && lock && *lock) {
    SizeField a{*first.value, first.min, first.max}, b{*second.value, second.min, second.max};
    keep_ratio(old_first, old_second, a, b);
    *first.value = a.value;
    *second.value = b.value;
  }
  if (lock) {
    gui::checkbox("Lock ratio", lock);
    gui::hover_text("Keep both fields in proportion when either one changes");
  }
  return changed;
}


// Turns the primary zigzag into satin columns that take over its settings. Returns false when
// there is no primary object, it is not a zigzag, or no column could be applied.
bool convert_zigzag_to_satin(ObjectList& list) {
  const DesignObject* p = list.primary();
  if (!p) return false;
  const auto* z = p->stitch_style.get_if<StitchStyle::Zigzag>();
  if (!z) return false;
  // The zigzag's settings are copied out before apply_to_object runs, because z points into the
  // list that call works on.
  StitchStyle::SatinColumn satin;
  satin.spacing_mm = z->spacing_mm;
  satin.pull_comp_mm = z->pull_comp_mm;
  // A zigzag without a maximum stitch length is carried over as 0.
  satin.max_stitch_mm = z->max_stitch_mm.value_or(0.0f);
  satin.short_stitches = false;
  satin.underlay = objects::style::SatinUnderlaySettings{};
  satin.pattern = z->pattern;
  satin.motif.reset();
  std::vector<satin_convert::SatinColumn> columns;
  // A view of the subpaths still to be converted. The loop ends when the call finds no further
  // rails, which relies on the call moving this view past what it has used.
  std::span<const objects::Subpath> remaining(p->subpaths);
  while (auto rails = objects::zigzag_to_satin_rails(remaining, z->width_mm, z->spacing_mm, z->align))
    columns.push_back({std::move(rails->first), std::move(rails->second)});
  const auto index = list.index_of(p->id);
  if (!index || satin_convert::apply_to_object(list, *index, std::move(columns)) == 0) return false;
  const StitchStyle style{satin};
  // The new style goes to whatever is selected after apply_to_object, so this counts on the new
  // columns being the selection. Objects are looked up again by id because earlier positions and
  // pointers may no longer hold. Each one receives its own clone of the style.
  for (const std::uint32_t id : list.selected)
    if (const auto at = list.index_of(id)) {
      list.objects[*at].stitch_style = style.clone();
      list.objects[*at].end_point.reset();
    }
  return true;
}

bool branch_check(const ObjectList& list) {
  if (list.selected.size() < 2) return false;
  const auto at = objects::selected_indices(list);
  // Counted a second time because selected holds ids, and an id without an object in the list
  // yields no index.
  if (at.size() < 2) return false;
  // The first object's colour is the measure for all the others. A fill with two or more gradient
  // stops is turned down below, because its stops override the thread colour compared here.
  const objects::Rgb c = list.objects[at.front()].thread_color;
  for (std::size_t i : at) {
    const DesignObject& o = list.objects[i];
    if (o.thread_color != c) return false;
    if (const auto* fill = o.stitch_style.get_if<StitchStyle::Fill>())
      if (fill->gradient && fill->gradient->stops.size() >= 2) return false;
  }
  return true;
}

// Scales the selected objects about c, then moves them by d. With c.x at 10, a factor of 2 and a
// shift of 5, a point at 13 goes to 16 and ends at 21. The order matters because c is given in
// coordinates from before the move.
void move_and_scale_selection(ObjectList& list, objects::Vec2 c, objects::Vec2 s, objects::Vec2 d) {
  const bool scaling = std::fabs(s.x - 1.0f) > 1e-6f || std::fabs(s.y - 1.0f) > 1e-6f;
  const bool moving = d.x != 0.0f || d.y != 0.0f;
  std::vector<std::uint32_t> touched;
  for (std::size_t i : objects::selected_indices(list)) {
    DesignObject& o = list.objects[i];
    if (scaling) {
      auto map = [&](objects::Vec2& p) { p = objects::Vec2{c.x + (p.x - c.x) * s.x, c.y + (p.y - c.y) * s.y}; };
      // A width has no direction, so it grows by the geometric mean of the two factors: stretching
      // by 4 in x and 1 in y doubles it. The absolute values keep the root defined for negative
      // factors.
      const float f = std::sqrt(std::fabs(s.x) * std::fabs(s.y));
      if (auto* z = o.stitch_style.get_if<StitchStyle::Zigzag>()) z->width_mm *= f;
      // Mapping all four control points maps the whole Bézier curve, so the segments need no
      // resampling. Stitch widths stored on anchors and meta nodes are lengths and take the factor
      // f instead.
      for (auto& sp : o.subpaths) {
        for (auto& seg : sp.segments)
          for (auto* p : {&seg.p0, &seg.p1, &seg.p2, &seg.p3}) map(*p);
        for (auto& a : sp.anchor_props)
          if (a.width_mm) *a.width_mm *= f;
        for (auto& m : sp.meta_nodes)
          if (m.props.width_mm) *m.props.width_mm *= f;
      }
      // These points are optional, and one that is unset stays unset.
      for (auto* p : {&o.fill_center, &o.start_point, &o.end_point})
        if (*p) map(**p);
      for (auto& m : o.manual_points) {
        m.x = c.x + (m.x - c.x) * s.x;
        m.y = c.y + (m.y - c.y) * s.y;
      }
      // The parameters must keep describing the scaled outline. Where scaled_shape has no answer,
      // they are dropped and the object lives on as plain paths, which have already been scaled
      // above.
      if (o.shape) {
        if (auto next = shape::scaled_shape(*o.shape, c, s.x, s.y)) {
          o.shape = *next;
          o.shape_dirty = true;
        } else {
          o.shape.reset();
        }
      }
      o.stale = true;
    }
    if (moving) {
      objects::translate(o, d.x, d.y);
      o.stale = true;
    }
    touched.push_back(o.id);
  }
  list.changed = true;
  // A branch group depends on its members, so one touched member is enough to mark it stale.
  for (auto& g : list.branch_groups)
    for (std::uint32_t id : g.member_ids)
      if (std::find(touched.begin(), touched.end(), id) != touched.end()) {
        g.stale = true;
        break;
      }
}

// Runs the requests recorded by the Modify section. The tests are independent and their order is
// fixed, so if several are set, each works on the list the one before it left behind.
void apply_modify_requests(ObjectList& list, const ModifyRequests& m, engine::Ctx& ctx) {
  if (m.combine) objects::combine_selected(list);
  if (m.break_apart) (void)objects::break_apart_selected(list);
  if (m.union_) (void)boolean::union_selected(list);
  if (m.difference) (void)boolean::difference_selected(list);
  if (m.intersect) (void)boolean::intersect_selected(list);
  if (m.mirror_h) objects::mirror_selected(list, true, false);
  if (m.mirror_v) objects::mirror_selected(list, false, true);
  if (m.branch) branching::branch_selected(list, list.selected);
  if (m.unbranch) branching::unbranch_group(list, *m.unbranch);
  if (m.convert_zigzag_to_satin) (void)convert_zigzag_to_satin(list);
  // The only request that leaves the list alone: it is passed on as a message, and a window takes
  // over from there.
  if (m.convert_fill_to_satin) ctx.write(ConvertFillToSatinRequest{});
  // The stitches become the object's editable points, jumps included. They are copied before the
  // style changes and the paths, fill centre, start and end points are cleared, since from then on
  // the points alone describe the object.
  if (m.bake_to_manual)
    if (DesignObject* p = list.primary()) {
      p->manual_points.clear();
      for (const auto& st : p->stitches) p->manual_points.push_back(objects::ManualPoint{st.x, st.y, st.jump});
      p->stitch_style = StitchStyle::Manual{};
      p->subpaths.clear();
      p->fill_center.reset();
      p->start_point.reset();
      p->end_point.reset();
      p->stale = true;
      list.changed = true;
    }
  // The list counts as changed only when the conversion reports success.
  if (m.bake_to_bezier)
    if (DesignObject* p = list.primary(); p && objects::bake_decorative_to_bezier(*p)) list.changed = true;
}

// Must not displace bodies that are already there: a slot is filled only while it is empty, so a
// body registered earlier wins over the built-in one.
void install_builtin_sections(SectionBodies& bodies) {
  auto fill = [&](PropertySection s, SectionBody body) {
    auto& slot = bodies.bodies[static_cast<std::size_t>(s)];
    if (!slot) slot = std::move(body);
  };
  fill(PropertySection::Object, object_section);
  fill(PropertySection::Underlay, underlay_section);
  fill(PropertySection::TiesTrims, ties_section);
  fill(PropertySection::Shape, shape_section);
  fill(PropertySection::Modify, modify_section);
  // The stitch-style editor, the text-box section and the meta-node editors
  // come from their own modules (register_section_body); until then those
  // sections show only their heading.
}

}  // namespace ui_side_panel
