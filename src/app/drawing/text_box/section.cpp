/*
 * Draws the side panel's section for the text box being edited and writes the user's edits back to
 * it. text_box_section takes a copy of the box, and the rows change that copy and raise a shared
 * `changed` flag. If the flag is up at the end, the copy replaces the box in the list and is
 * marked for layout, which happens elsewhere. The rows run in an order that matters: the font is
 * settled first, because its colour slots and joined letters decide what the later rows offer.
 * Focus tracking and the font swatch cache live on between frames.
 */
#include "app/drawing/text_box/section.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/file_dialog/native.h"
#include "app/shell/file_dialog/results.h"
#include "app/drawing/font_preview/cache.h"
#include "app/document/font_library/library.h"
#include "app/shell/gui/controls.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "app/document/io/design_files.h"
#include "app/pickers/swatch_picker/picker.h"
#include "app/panel/ui_side_panel/side_panel.h"
#include "app/panel/ui_side_panel/stitch_icons.h"
#include "engine/input.h"
#include "files/font/store.h"
#include "model/objects/object_list.h"
#include "model/swatch_picker/pattern_view.h"
#include "model/text_box/edit.h"
#include "model/text_box/fonts.h"

namespace text_box {

namespace {

constexpr const char* kScope = "text_box";
constexpr float kLabelWidth = 110.0f;

// A row's label, with its widget to the right filling the width.
void label(const char* text) {
  // Lowers the text to the height of the framed widget that follows on the same line.
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(text);
  ImGui::SameLine(kLabelWidth);
  // The width is never below 60, so a narrow panel still leaves something to grab.
  ImGui::SetNextItemWidth(std::max(60.0f, ImGui::GetContentRegionAvail().x));
}

// A drag value that changes the field only when the user edits it: a value
// outside the range (from a file) is shown clamped but kept as it is, so
// that showing the section never changes the box.
bool ranged_drag(const char* id, float* v, double speed, float min, float max, float width = 0.0f) {
  float shown = std::clamp(*v, min, max);
  const float before = shown;
  // A size of 150 from a file with a maximum of 120 shows as 120 and stays 150 in the box;
  // dragging it down to 119.5 stores 119.5.
  if (!gui::drag_value(id, &shown, speed, min, max, " mm", -1, width) || shown == before) return false;
  *v = shown;
  return true;
}

// Rounds to the nearest byte, so a channel that went through c / 255 comes back as the same byte:
// 0.5 gives 127.5 and then 128. colour_button relies on this to tell a real pick from an unchanged
// colour.
std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// A colour button on `c`; the picked colour when it differs from `c`.
std::optional<objects::Rgb> colour_button(const char* id, objects::Rgb c) {
  float v[3] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f};
  if (!ImGui::ColorEdit3(id, v, ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel)) return std::nullopt;
  const objects::Rgb picked{to_byte(v[0]), to_byte(v[1]), to_byte(v[2])};
  if (picked == c) return std::nullopt;
  return picked;
}

// ImGui calls this when the edited text needs another length. Resizing can move the string's
// storage, so Buf must point at the new data before ImGui writes on.
int resize_text(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* s = static_cast<std::string*>(data->UserData);
    s->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = s->data();
  }
  return 0;
}

// Which box's Text field was drawn in which GUI frame, so that a box that
// has just become the edited one (or is shown again) takes the typing.
struct FocusedBox {
  std::optional<std::uint32_t> id;
  // Frame counts start at 0, so -2 can never pass for the frame before the current one.
  int frame = -2;
};

// A dialog provider set as a resource takes precedence over the desktop's own.
std::shared_ptr<file_dialog::NativeDialogs> dialogs(engine::Ctx& ctx) {
  if (const auto* d = ctx.try_res<file_dialog::Dialogs>(); d && d->native) return d->native;
  return file_dialog::desktop_dialogs();
}

// Called while the section is drawn, so the scan of the font folders is held to once in two
// seconds. A newly installed font can take that long to appear.
void refresh_font_files(font_preview::FontSwatchCache& cache) {
  const auto now = std::chrono::steady_clock::now();
  if (cache.font_files_scanned_at && now - *cache.font_files_scanned_at < std::chrono::seconds(2)) return;
  cache.font_files = list_font_files();
  sort_font_files(cache.font_files);
  cache.font_files_scanned_at = now;
}

font_preview::Rgb8 rgb8(objects::Rgb c) { return {c.r, c.g, c.b}; }

// The font list, shown through the shared picker frame: one entry per
// choice, its swatch with its name and description; the hover text adds
// the font it is based on. A click on another font than the current one
// picks it. The list/grid view is the one shared with the other pickers.
void font_list(engine::Ctx& ctx, TextBox& box, bool& changed) {
  auto cache = ctx.try_res_mut<font_preview::FontSwatchCache>();
  if (!cache) return;
  // Static because `store` below is a reference and needs something to refer to when no font store
  // resource exists.
  static const ::font::FontStore empty_store;
  const auto* store_res = ctx.try_res<::font::FontStore>();
  const ::font::FontStore& store = store_res ? *store_res : empty_store;
  // Filling the cache is not a change others should react to, so it goes round change detection.
  font_preview::FontSwatchCache& c = cache.bypass_change_detection();
  refresh_font_files(c);
  // The box's own font is passed in along with the files found by the scan.
  const auto choices = font_choices(c.font_files, box.font);
  // The swatches hold their textures alive while the frame draws them.
  std::vector<font_preview::FontSwatch> swatches;
  swatches.reserve(choices.size());
  for (const auto& choice : choices) swatches.push_back(font_preview::font_swatch(c, choice, store, rgb8(box.thread_color)));
  std::vector<swatch_picker::SwatchEntry> entries;
  entries.reserve(choices.size());
  // The entries keep pointers to the textures inside `swatches`, so that vector must be complete
  // before this loop and must not grow or move until the picker has drawn.
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const font_preview::SwatchInfo& info = swatches[i].info;
    std::string detail = info.label;
    if (info.based_on) detail += "\nBased on " + *info.based_on;
    entries.emplace_back(swatches[i].texture ? &swatches[i].texture : nullptr, font_display_name(choices[i]),
                         std::move(detail), same_font(choices[i], box.font), info.label);
  }
  auto view = ctx.try_res_mut<swatch_picker::PatternView>();
  // The picker works on a copy of the view, which is written back after it just when the grid
  // setting differs, so that drawing alone does not touch the shared resource. Without that
  // resource the picker gets no view at all.
  swatch_picker::PatternView shown = view ? view.get() : swatch_picker::PatternView{};
  const std::string header = font_display_name(box.font);
  const auto clicked =
      swatch_picker::picker_frame({"Font", "text_box_fonts", header, ImVec2(100.0f, 44.0f)}, entries,
                                  view ? &shown : nullptr, ui_side_panel::icon_texture("view_list"),
                                  ui_side_panel::icon_texture("view_grid"));
  if (view && shown.grid != view.get().grid) view->grid = shown.grid;
  // Clicking the current font is ignored, which spares the box a needless layout.
  if (clicked && *clicked < choices.size() && !same_font(choices[*clicked], box.font)) {
    box.font = choices[*clicked];
    changed = true;
  }
}

// A font without colour slots, or a box with font colours switched off, gets the single thread
// colour row. Otherwise there is one row per slot, showing the box's override if it has one and
// the font's colour if not.
void colour_rows(TextBox& box, const font_preview::SwatchInfo& font, bool& changed) {
  if (!font.slots.empty()) {
    changed |= gui::checkbox("Use font colours", &box.use_font_colors);
    gui::record_item(kScope, "Use font colours");
    gui::hover_text("Sew each part of the lettering in the font's own colours. Off sews the whole text in one thread.");
  }
  if (font.slots.empty() || !box.use_font_colors) {
    thread_colour_row(box, changed);
    return;
  }
  for (std::size_t i = 0; i < font.slots.size(); ++i) {
    const auto& slot = font.slots[i];
    // The override list may be shorter than the font's slot list; a slot beyond its end counts as
    // not overridden.
    const bool over = i < box.color_overrides.size() && box.color_overrides[i].has_value();
    const objects::Rgb shown = over ? box.color_overrides[i]->color
                                    : objects::Rgb{slot.color.r, slot.color.g, slot.color.b};
    // Each row uses the same "##slot" and "Reset" labels, so the index has to be part of the ImGui
    // id or the rows would clash.
    ImGui::PushID(static_cast<int>(i));
    if (const auto picked = colour_button("##slot", shown)) {
      box.set_color_override(i, objects::SlotColor{*picked, std::nullopt});
      changed = true;
    }
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(slot.name.c_str());
    // `over` was read before the button ran, so Reset shows up in the frame after the first pick.
    if (over) {
      ImGui::SameLine();
      if (ImGui::SmallButton("Reset")) {
        box.set_color_override(i, std::nullopt);
        changed = true;
      }
      gui::record_item(kScope, "Reset " + std::to_string(i));
      gui::hover_text("Back to the font's own colour for this part");
    }
    ImGui::PopID();
  }
}

// Two labelled drag values side by side.
bool field_pair(const char* a, float* va, const char* b, float* vb, float min, float max) {
  // The two fields share what the 8 pixel gap leaves: 208 pixels give 100 each.
  const float w = (ImGui::GetContentRegionAvail().x - 8.0f) * 0.5f;
  bool changed = false;
  ImGui::BeginGroup();
  ImGui::TextUnformatted(a);
  changed |= ranged_drag(a, va, 0.1, min, max, w);
  gui::record_item(kScope, a);
  ImGui::EndGroup();
  ImGui::SameLine(0, 8.0f);
  ImGui::BeginGroup();
  ImGui::TextUnformatted(b);
  changed |= ranged_drag(b, vb, 0.1, min, max, w);
  gui::record_item(kScope, b);
  ImGui::EndGroup();
  return changed;
}

}  // namespace

std::vector<std::string> list_font_files() {
  std::vector<std::string> out;
  for (const auto& p : ::font::list_font_files()) out.push_back(p.string());
  return out;
}

void size_row(TextBox& box, bool& changed) {
  label("Size");
  changed |= ranged_drag("##Size", &box.size_mm, 0.5, 1.0f, 120.0f);
  gui::record_item(kScope, "Size");
}

void align_row(TextBox& box, bool& changed) {
  label("Align");
  const char* names[] = {"Left", "Center", "Right"};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) ImGui::SameLine();
    // The loop index is both the place in `names` and the value of TextAlign, so the two orders
    // must stay the same. A click on the alignment already set also counts as a change.
    if (ImGui::Selectable(names[i], static_cast<int>(box.align) == i, 0, ImVec2(50, 0))) {
      box.align = static_cast<TextAlign>(i);
      changed = true;
    }
    gui::record_item(kScope, names[i]);
  }
}

void line_spacing_row(TextBox& box, bool& changed) {
  label("Line spacing");
  changed |= ranged_drag("##Line spacing", &box.line_spacing_mm, 0.1, -5.0f, 20.0f);
  gui::record_item(kScope, "Line spacing");
}

void letter_spacing_row(TextBox& box, bool joined, bool& changed) {
  label("Letter spacing");
  // Disabling stops the editing but keeps the stored spacing, which is there again when a font
  // with separate letters is chosen.
  ImGui::BeginDisabled(joined);
  changed |= ranged_drag("##Letter spacing", &box.letter_spacing_mm, 0.1, -3.0f, 10.0f);
  ImGui::EndDisabled();
  gui::record_item(kScope, "Letter spacing");
  // ImGui reports no hover for a disabled item unless asked to, and this is just when the
  // explanation is needed.
  if (joined && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("This font's letters join up, so their spacing is fixed. It only applies between words.");
}

void pull_comp_row(TextBox& box, bool& changed) {
  label("Pull comp");
  changed |= ranged_drag("##Pull comp", &box.pull_comp_mm, 0.01, 0.0f, 1.0f);
  gui::record_item(kScope, "Pull comp");
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip(
        "Widens every satin and zigzag column in the lettering outward at both edges, to counter the fabric "
        "pulling it narrow. Added on top of any pull comp the font itself has.");
}

void wrap_row(TextBox& box, bool& changed) {
  // Text along a guide does not use the wrap setting, so the box keeps it but it cannot be changed
  // until the guide is set back to "None".
  ImGui::BeginDisabled(box.guide_id.has_value());
  changed |= gui::checkbox("Wrap text", &box.wrap);
  ImGui::EndDisabled();
  gui::record_item(kScope, "Wrap text");
}

void thread_colour_row(TextBox& box, bool& changed) {
  // The row itself does not decide what counts as a change: set_thread_color's result does.
  if (const auto picked = colour_button("##thread", box.thread_color)) changed |= set_thread_color(box, *picked);
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Thread colour");
  gui::record_item(kScope, "Thread colour");
}

// The "Curve along" row: "None", then every Guide object by name.
void curve_along_row(const objects::ObjectList& list, TextBox& box, bool& changed) {
  // "None" carries an empty id, so it matches a box without a guide through the same comparison as
  // the real guides.
  std::vector<std::pair<std::optional<std::uint32_t>, std::string>> entries{{std::nullopt, "None"}};
  for (const auto& o : list.objects)
    if (o.is_guide()) entries.emplace_back(o.id, o.name);
  // Stays "None" when the box names a guide that is no longer in the list. Showing the row does
  // not clear that id.
  std::string current = "None";
  for (const auto& e : entries)
    if (e.first == box.guide_id) current = e.second;
  label("Curve along");
  if (gui::begin_combo("##Curve along", current.c_str())) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // Two guides may share a name, so the index keeps their ImGui ids apart.
      ImGui::PushID(static_cast<int>(i));
      const bool on = entries[i].first == box.guide_id;
      if (ImGui::Selectable(entries[i].second.c_str(), on) && !on) {
        box.guide_id = entries[i].first;
        changed = true;
      }
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  gui::record_item(kScope, "Curve along");
  // A single entry is "None" alone, which means the design has no guide.
  if (entries.size() == 1) gui::weak_text(gui::TextStyle::Small, "Add a Guide object to curve text along it.");
}

void text_box_section(ui_side_panel::SectionContext& c) {
  objects::ObjectList& list = c.list;
  auto& focused = c.ctx.local<FocusedBox>();
  if (!list.editing_text_box) {
    // Forgetting the box here makes its Text field take the focus again when the same box is next
    // edited.
    focused.id.reset();
    return;
  }
  const auto it = std::find_if(list.text_boxes.begin(), list.text_boxes.end(),
                               [&](const TextBox& b) { return b.id == *list.editing_text_box; });
  if (it == list.text_boxes.end()) return;
  ui_side_panel::section_heading("Text box");
  // The rows work on this copy, and the list is left alone until the end unless the text is
  // converted.
  TextBox box = *it;
  bool changed = false;

  // Text.
  ImGui::TextUnformatted("Text");
  const int frame = ImGui::GetFrameCount();
  // Focus is asked for when another box is shown or when the field was not drawn in the previous
  // frame. With 41 stored, frame 42 goes on undisturbed and frame 43 takes the focus again. The
  // call applies to the next widget, so it must stay ahead of the text input.
  if (focused.id != box.id || focused.frame + 1 != frame) ImGui::SetKeyboardFocusHere();
  focused = {box.id, frame};
  std::string text = box.text;
  text.reserve(text.size() + 1);
  const float rows = ImGui::GetTextLineHeight() * 3.0f + ImGui::GetStyle().FramePadding.y * 2.0f;
  // ImGui's size includes the terminating zero, which std::string keeps beyond its capacity, hence
  // the + 1. The resize callback lets the text outgrow this buffer.
  if (ImGui::InputTextMultiline("##text", text.data(), text.capacity() + 1, ImVec2(-1.0f, rows),
                                ImGuiInputTextFlags_CallbackResize, &resize_text, &text)) {
    // Takes the length from the terminator, so that the comparison with box.text covers just the
    // text itself.
    text.resize(std::strlen(text.c_str()));
    if (text != box.text) box.text = text, changed = true;
  }
  gui::record_item(kScope, "Text");

  // Font.
  gui::space(4.0f);
  font_list(c.ctx, box, changed);
  if (gui::button("Use a TTF file\xE2\x80\xA6")) {
    // The chosen path arrives in a later frame. The key holds the box id, so the answer reaches
    // the box that asked even if another one is edited in between.
    file_dialog::pick_file_for_key(*dialogs(c.ctx), {"Font", {"ttf", "otf"}}, ttf_request_key(box.id));
    // A key released while the dialog has the focus may never be reported here, and the app would
    // go on treating it as held.
    if (auto keys = c.ctx.try_res_mut<engine::ButtonInput<engine::KeyCode>>()) keys->release_all();
  }
  gui::record_item(kScope, "Use a TTF file\xE2\x80\xA6");
  gui::hover_text(
      "Set this text in a TrueType/OpenType font. Its letter outlines are filled in automatically, which works but "
      "gives less control than a stitch font drawn for embroidery.");
  // Checked on each draw, since nothing else here announces that the dialog has finished.
  if (auto path = file_dialog::take_result(ttf_request_key(box.id))) {
    box.font = font::File{path->string()};
    changed = true;
  }
  // Looked up after the list and the dialog, so a font chosen in this frame already governs the
  // rows below. Without a swatch cache it stays at its defaults: with no slots, colour_rows then
  // shows the plain thread colour.
  font_preview::SwatchInfo current;
  if (auto cache = c.ctx.try_res_mut<font_preview::FontSwatchCache>()) {
    static const ::font::FontStore empty_store;
    const auto* store = c.ctx.try_res<::font::FontStore>();
    current = font_preview::font_swatch(cache.bypass_change_detection(), box.font, store ? *store : empty_store,
                                        rgb8(box.thread_color))
                  .info;
  }
  if (current.license) {
    gui::space(2.0f);
    gui::weak_text(gui::TextStyle::Small, "License: " + *current.license);
  }

  // Typography.
  gui::space(4.0f);
  size_row(box, changed);
  align_row(box, changed);
  curve_along_row(list, box, changed);
  line_spacing_row(box, changed);
  letter_spacing_row(box, current.joined, changed);
  pull_comp_row(box, changed);
  wrap_row(box, changed);
  colour_rows(box, current, changed);

  // Conversion works on the list directly. Returning at once keeps the copy from being written
  // back over a list that has just changed.
  if (gui::button("Convert to objects")) {
    convert_text_box(list, box.id);
    c.edited = true;
    return;
  }
  gui::record_item(kScope, "Convert to objects");
  gui::hover_text(
      "Break this text into individual, independently editable stitch objects. The text box is removed and the text "
      "can no longer be re-typed.");

  ImGui::Separator();
  changed |= field_pair("Position X", &box.rect_origin.x, "Position Y", &box.rect_origin.y, -100000.0f, 100000.0f);
  changed |= field_pair("Width", &box.rect_size.x, "Height", &box.rect_size.y, 5.0f, 500.0f);

  // A row that reports a change asks for a layout even when the value stayed
  // (a click on the alignment already set).
  if (!changed) return;
  // Finds the box by id again and replaces it as a whole. needs_layout is set after the
  // assignment, which would otherwise overwrite it with the copy's older value;
  // regenerate_text_boxes then picks the box up.
  for (auto& b : list.text_boxes) {
    if (b.id != box.id) continue;
    b = box;
    b.needs_layout = true;
    list.changed = true;
    c.edited = true;
  }
}

}  // namespace text_box
